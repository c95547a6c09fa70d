// Watermark words and the two ways a watermark is configured. The object way reads the semantics only when the
// object carries one; the keyword way always reads them. Their colour messages differ in one underscore.
#include "python/engine/watermark_options.h"

#include <string>

#include "base/debug_quote.h"
#include "python/bind/errors.h"
#include "python/engine/option_parsers.h"

namespace vellora::python {

namespace {

// NaN passes unchanged.
float clamp_opacity(float v) {
  // Values outside [0, 1] are pinned to the nearest end, for example 1.5 gives 1.0 and -0.2 gives
  // 0.0.
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

}  // namespace

// The word is trimmed and lower-cased before matching, so " BG " selects Background. The error
// quotes the text exactly as given.
bool parse_watermark_layer(std::string_view text, WatermarkLayer& out) {
  std::string w = trim_lower(text);
  if (w == "background" || w == "back" || w == "bg") {
    out = WatermarkLayer::Background;
  } else if (w == "overlay" || w == "front" || w == "fg") {
    out = WatermarkLayer::Overlay;
  } else {
    raise_value_error("Invalid watermark layer: " + base::debug_quote(text) + ". Expected 'background' or 'overlay'.");
    return false;
  }
  return true;
}

// Unlike the layer words, there are no aliases here: only the three exact words (after trimming
// and lower-casing) are accepted.
bool parse_watermark_semantics(std::string_view text, WatermarkSemantics& out) {
  std::string w = trim_lower(text);
  if (w == "visual") {
    out = WatermarkSemantics::Visual;
  } else if (w == "artifact") {
    out = WatermarkSemantics::Artifact;
  } else if (w == "ocg") {
    out = WatermarkSemantics::Ocg;
  } else {
    raise_value_error("Invalid watermark semantics: " + base::debug_quote(text) +
                ". Expected 'visual', 'artifact', or 'ocg'.");
    return false;
  }
  return true;
}

// The checks run in the order layer, kind, semantics, colour, so with several bad words the layer
// error is the one raised. Opacity is clamped, and rotation is copied without any range check.
bool watermark_spec_from_py(const WatermarkFields& spec, WatermarkSpec& out) {
  WatermarkLayer layer = WatermarkLayer::Overlay;
  if (!parse_watermark_layer(spec.layer, layer)) return false;
  float opacity = clamp_opacity(spec.opacity);
  std::string kind = trim_lower(spec.kind);
  if (kind == "text") {
    out = WatermarkSpec::text(spec.value);
  } else if (kind == "html") {
    out = WatermarkSpec::html(spec.value);
  } else if (kind == "image" || kind == "img") {
    out = WatermarkSpec::image(spec.value);
  } else {
    raise_value_error("Invalid watermark kind: " + base::debug_quote(spec.kind) +
                ". Expected 'text', 'html', or 'image'.");
    return false;
  }
  // Artifact is used when the object carries no semantics; the keyword watermark_semantics is not
  // consulted on this path.
  WatermarkSemantics semantics = WatermarkSemantics::Artifact;
  if (spec.semantics && !parse_watermark_semantics(*spec.semantics, semantics)) return false;
  out.layer = layer;
  out.semantics = semantics;
  out.opacity = opacity;
  out.rotation = spec.rotation_deg;
  if (spec.font_name) out.font_name = *spec.font_name;
  if (spec.font_size) out.font_size = types::Pt::from_f32(*spec.font_size);
  if (spec.color) {
    std::optional<types::Color> color = parse_color_hex(*spec.color);
    if (!color) {
      raise_value_error("Invalid watermark color: " + base::debug_quote(*spec.color) + ". Expected '#RRGGBB'.");
      return false;
    }
    out.color = *color;
  }
  return true;
}

// `out` is emptied first, so it holds no stale watermark on any return. The keyword semantics word
// is checked before anything else, so a bad word fails construction even when a WatermarkSpec
// object is given or no watermark is configured. A WatermarkSpec object takes precedence over all
// the keyword options.
bool watermark_from_options(const EngineOptions& o, std::optional<WatermarkSpec>& out) {
  out.reset();
  WatermarkSemantics semantics = WatermarkSemantics::Artifact;
  if (!parse_watermark_semantics(o.watermark_semantics, semantics)) return false;
  if (o.watermark) {
    WatermarkSpec spec;
    if (!watermark_spec_from_py(*o.watermark, spec)) return false;
    out = std::move(spec);
    return true;
  }
  // With no text, html or image given, there is no watermark, and watermark_layer and
  // watermark_color go unchecked.
  if (!o.watermark_text && !o.watermark_html && !o.watermark_image) return true;
  WatermarkLayer layer = WatermarkLayer::Overlay;
  if (!parse_watermark_layer(o.watermark_layer, layer)) return false;
  // When more than one content option is given, text wins over html and html over image; the
  // others are ignored.
  WatermarkSpec spec = o.watermark_text   ? WatermarkSpec::text(*o.watermark_text)
                       : o.watermark_html ? WatermarkSpec::html(*o.watermark_html)
                                          : WatermarkSpec::image(*o.watermark_image);
  spec.layer = layer;
  spec.semantics = semantics;
  spec.opacity = clamp_opacity(o.watermark_opacity);
  spec.rotation = o.watermark_rotation;
  if (o.watermark_font_name) spec.font_name = *o.watermark_font_name;
  if (o.watermark_font_size) spec.font_size = types::Pt::from_f32(*o.watermark_font_size);
  if (o.watermark_color) {
    std::optional<types::Color> color = parse_color_hex(*o.watermark_color);
    if (!color) {
      // The message names the keyword option `watermark_color`, while the object path's message
      // says "watermark color".
      raise_value_error("Invalid watermark_color: " + base::debug_quote(*o.watermark_color) + ". Expected '#RRGGBB'.");
      return false;
    }
    spec.color = *color;
  }
  out = std::move(spec);
  return true;
}

}  // namespace vellora::python
