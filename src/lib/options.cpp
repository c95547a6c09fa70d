// Constructors and words of the engine's option records.
#include "lib/options.h"

#include <utility>

namespace vellora {

// Any value other than Lazy, including one cast from an out-of-range number, gives "eager".
const char* to_word(LayoutStrategy s) { return s == LayoutStrategy::Lazy ? "lazy" : "eager"; }

const char* to_word(JitMode m) {
  switch (m) {
    case JitMode::Off:
      return "off";
    case JitMode::PlanOnly:
      return "plan";
    case JitMode::PlanAndReplay:
      return "replay";
  }
  // Reached only by a value outside the three enumerators, which the switch leaves unmatched; such
  // a value reads as "off".
  return "off";
}

namespace {
// Every other field keeps its member-initialiser default, so the three factories differ only in
// kind and value.
WatermarkSpec make_watermark(WatermarkKind kind, std::string value) {
  WatermarkSpec spec;
  spec.kind = kind;
  spec.value = std::move(value);
  return spec;
}
}  // namespace

WatermarkSpec WatermarkSpec::text(std::string value) { return make_watermark(WatermarkKind::Text, std::move(value)); }
WatermarkSpec WatermarkSpec::html(std::string value) { return make_watermark(WatermarkKind::Html, std::move(value)); }
WatermarkSpec WatermarkSpec::image(std::string value) {
  return make_watermark(WatermarkKind::Image, std::move(value));
}

}  // namespace vellora
