// The watermark of engine construction: from a WatermarkSpec object, or assembled from the keyword options.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <optional>
#include <string_view>

#include "lib/options.h"
#include "python/engine/engine_options.h"

namespace vellora::python {

bool parse_watermark_layer(std::string_view text, WatermarkLayer& out);
bool parse_watermark_semantics(std::string_view text, WatermarkSemantics& out);
// The engine's record from the fields of a WatermarkSpec object; checks layer, kind, semantics, colour in order.
bool watermark_spec_from_py(const WatermarkFields& spec, WatermarkSpec& out);

// Construction steps 13 and 14: the keyword semantics (always checked), then the object or the keyword watermark.
// `out` stays empty when no watermark is configured.
bool watermark_from_options(const EngineOptions& o, std::optional<WatermarkSpec>& out);

}  // namespace vellora::python
