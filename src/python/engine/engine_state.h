// What a PdfEngine owns on the engine side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "lib/vellora.h"

namespace vellora::python {

struct EngineState {
  EngineState(Vellora e, VelloraBuilder b) : engine(std::move(e)), builder(std::move(b)) {}

  Vellora engine;
  VelloraBuilder builder;  // the builder the engine was built from, kept for rebuilds
  // Bumped by every stored change of the builder: a rebuild made from an older copy must not land.
  std::uint64_t builder_changes = 0;
  std::optional<std::string> document_css_href;
  std::optional<std::string> document_css_source_path;
  std::optional<std::string> document_css_media = std::string("all");
  bool document_css_required = false;
};

}  // namespace vellora::python
