// Display texts of the engine error kinds.
#include "error/error.h"

namespace vellora::error {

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
  return {};
}

}  // namespace vellora::error
