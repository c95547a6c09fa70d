// Display texts of the engine error kinds.
#include "error/error.h"

namespace vellora::error {

// These refusals are InvalidConfig errors, so to_string shows them as "invalid configuration: page
// size must be between 1 and 14400 pt".
VelloraError VelloraError::page_size_out_of_range() {
  return invalid_config("page size must be between 1 and 14400 pt");
}

VelloraError VelloraError::margins_out_of_range() { return invalid_config("margins must be finite and not negative"); }

VelloraError VelloraError::margins_leave_no_room() { return invalid_config("margins leave no room on the page"); }

VelloraError VelloraError::stem_names_a_path() { return invalid_config("stem must name a file, not a path"); }

// NoPageTemplate, NoDocuments and InconsistentPageSizes ignore message_, and Io shows only the
// IoError's text.
std::string VelloraError::to_string() const {
  switch (kind_) {
    case Kind::NoPageTemplate:
      return "no page template available";
    case Kind::FlowableTooLarge:
      return "flowable cannot fit on any page: " + message_;
    case Kind::NoDocuments:
      return "no documents provided to merge";
    case Kind::InconsistentPageSizes:
      return "documents have inconsistent page sizes";
    case Kind::InvalidConfig:
      return "invalid configuration: " + message_;
    case Kind::Asset:
      return "asset error: " + message_;
    case Kind::Io:
      return "io error: " + io_.message;
  }
  // Reached only for a kind value outside the enumerators.
  return {};
}

}  // namespace vellora::error
