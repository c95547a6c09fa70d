// The engine's error type: seven kinds, each made in one place so its display text stays exact.
#pragma once

#include <string>

#include "error/os_error.h"

namespace vellora::error {

class VelloraError {
 public:
  enum class Kind : unsigned char {
    NoPageTemplate,
    FlowableTooLarge,
    NoDocuments,
    InconsistentPageSizes,
    InvalidConfig,
    Asset,
    Io,
  };

  static VelloraError no_page_template() { return VelloraError(Kind::NoPageTemplate, {}); }
  static VelloraError flowable_too_large(std::string what) {
    return VelloraError(Kind::FlowableTooLarge, std::move(what));
  }
  static VelloraError no_documents() { return VelloraError(Kind::NoDocuments, {}); }
  static VelloraError inconsistent_page_sizes() { return VelloraError(Kind::InconsistentPageSizes, {}); }
  static VelloraError invalid_config(std::string what) { return VelloraError(Kind::InvalidConfig, std::move(what)); }
  // The page-geometry refusals of engine construction (InvalidConfig kind, fixed texts).
  static VelloraError page_size_out_of_range();
  static VelloraError margins_out_of_range();
  static VelloraError margins_leave_no_room();
  // A file stem for written pages that holds a path separator (InvalidConfig kind).
  static VelloraError stem_names_a_path();
  static VelloraError asset(std::string what) { return VelloraError(Kind::Asset, std::move(what)); }
  static VelloraError io(base::IoError e) { return VelloraError(std::move(e)); }

  // An I/O error converts into the Io kind unchanged.
  VelloraError(base::IoError e) : kind_(Kind::Io), io_(std::move(e)) {}

  Kind kind() const { return kind_; }
  // The payload string of FlowableTooLarge, InvalidConfig and Asset; empty for the others.
  const std::string& message() const { return message_; }
  // The I/O error of the Io kind; empty for the others.
  const base::IoError& io_error() const { return io_; }

  // The display text, e.g. "invalid configuration: x" or "io error: No such file or directory (os error 2)".
  std::string to_string() const;

  bool operator==(const VelloraError&) const = default;

 private:
  VelloraError(Kind k, std::string m) : kind_(k), message_(std::move(m)) {}

  Kind kind_;
  std::string message_;
  base::IoError io_;
};

}  // namespace vellora::error
