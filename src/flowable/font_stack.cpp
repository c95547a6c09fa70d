// Font variant and stack resolution against the font registry, and the font-resolution markers of drawn runs.
#include "flowable/font_stack.h"

#include <array>
#include <string>

#include "base/ascii.h"
#include "canvas/canvas.h"
#include "font/registry.h"

namespace vellora::flowable {

namespace {

// Lowercase keys, matched with ASCII case folding against the name after font::trim_font_name, so
// " HELVETICA-BOLD " matches "helvetica-bold".
constexpr std::array<std::string_view, 14> kBase14Keys = {
    "courier",   "courier-bold",   "courier-oblique",   "courier-boldoblique",
    "helvetica", "helvetica-bold", "helvetica-oblique", "helvetica-boldoblique",
    "times-roman", "times-bold",   "times-italic",      "times-bolditalic",
    "symbol",    "zapfdingbats"};

// The standard families whose faces are fixed: italic only, bold only, bold and italic.
struct StandardFaces {
  std::string_view family;
  std::string_view italic;
  std::string_view bold;
  std::string_view bold_italic;
};
// A family that matches here gets its fixed face directly, without asking the registry, so this
// works even when the registry pointer is null.
constexpr std::array<StandardFaces, 3> kStandardFaces = {{
    {"helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique"},
    {"times-roman", "Times-Italic", "Times-Bold", "Times-BoldItalic"},
    {"courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique"},
}};

SharedString shared(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// The face of a text none of whose families is known: the Helvetica face sans-serif gives at the same weight and
// slant, so an unknown family prints like the generic that would end its stack.
SharedString unknown_family_face(const font::FontRegistry* registry, const TextStyle& style, bool italic) {
  return resolve_font_variant_name(registry, default_font_name(), style.font_weight, italic);
}

}  // namespace

bool is_base14_name(std::string_view name) {
  // Asked per measured run, so compared in place rather than through a lowered copy.
  const std::string_view key = font::trim_font_name(name);
  if (key.empty()) return false;
  for (std::string_view k : kBase14Keys) {
    if (base::ascii_iequals(k, key)) return true;
  }
  return false;
}

SharedString resolve_font_variant_name(const font::FontRegistry* registry, const SharedString& family,
                                       uint16_t weight, bool italic) {
  // Weight 600 counts as bold and 599 does not; only the boolean is used from here on, so 700 and
  // 900 pick the same face.
  const bool bold = weight >= kBoldWeightThreshold;
  // A regular upright request or a null family returns the very same shared pointer, with no
  // allocation.
  if ((!bold && !italic) || !family) return family;
  const std::string_view key = font::trim_font_name(*family);
  for (const StandardFaces& f : kStandardFaces) {
    if (base::ascii_iequals(f.family, key)) {
      // For example, "times-roman" asked bold and italic gives "Times-BoldItalic", bold only gives
      // "Times-Bold", and italic only gives "Times-Italic".
      return shared(std::string(bold && italic ? f.bold_italic : bold ? f.bold : f.italic));
    }
  }
  // With no registry, families outside the three standard ones are never given a variant spelling.
  if (registry == nullptr) return family;
  const std::string& n = *family;
  std::vector<std::string> candidates;
  // Candidates are tried in push order: the combined bold-italic spellings first, then the bold
  // ones, then the italic ones. For a bold italic "Foo", "Foo Bold Italic" is tried before "Foo
  // Bold", and a bold-only face wins over an italic-only one.
  if (bold && italic) {
    for (const char* suffix : {" Bold Italic", " BoldItalic", "-BoldItalic", " Italic Bold"}) {
      candidates.push_back(n + suffix);
    }
  }
  if (bold) {
    for (const char* suffix : {" Bold", " SemiBold", "-Bold"}) candidates.push_back(n + suffix);
  }
  if (italic) {
    for (const char* suffix : {" Italic", " Oblique", "-Italic"}) candidates.push_back(n + suffix);
  }
  for (std::string& c : candidates) {
    // The first spelling the registry resolves is returned; if none resolves, the family comes
    // back unchanged.
    if (registry->resolve(c) != nullptr) return shared(std::move(c));
  }
  return family;
}

ResolvedFontStack resolve_font_stack(const font::FontRegistry* registry, const TextStyle& style) {
  const bool italic = style.font_style == style::FontStyleMode::Italic;
  std::vector<SharedString> names;
  names.reserve(style.fallback_families.size() + 1);
  // The primary is pushed first and each fallback after it, so stack order is kept through the
  // filtering below.
  names.push_back(resolve_font_variant_name(registry, style.font_name, style.font_weight, italic));
  for (const SharedString& f : style.fallback_families) {
    names.push_back(resolve_font_variant_name(registry, f, style.font_weight, italic));
  }
  if (registry != nullptr) {
    std::vector<SharedString> kept;
    for (SharedString& n : names) {
      // This drops null names and names that are neither registered nor base-14, while keeping the
      // relative order of the rest.
      if (n && (registry->resolve(*n) != nullptr || is_base14_name(*n))) kept.push_back(std::move(n));
    }
    // When nothing is usable, the stack becomes that one face with an empty fallback list.
    if (kept.empty()) return {unknown_family_face(registry, style, italic), {}};
    names = std::move(kept);
  }
  // Names always holds at least the primary here. Without a registry nothing is filtered, so the
  // primary may be null or unknown.
  SharedString primary = std::move(names.front());
  names.erase(names.begin());
  return {std::move(primary), std::move(names)};
}

const std::string& resolve_single_font_name(const font::FontRegistry& registry, const TextStyle& style,
                                            SharedString& hold) {
  const bool italic = style.font_style == style::FontStyleMode::Italic;
  const std::string* name = style.font_name.get();
  // The variant is only built for bold or italic styles; otherwise `hold` is left as it was and
  // the style's own string is used.
  if (name != nullptr && (italic || style.font_weight >= kBoldWeightThreshold)) {
    hold = resolve_font_variant_name(&registry, style.font_name, style.font_weight, italic);
    name = hold.get();
  }
  // The returned reference points into either style.font_name or `hold`, so both must outlive its
  // use.
  if (name == nullptr || (registry.resolve(*name) == nullptr && !is_base14_name(*name))) {
    hold = unknown_family_face(&registry, style, italic);
    return *hold;
  }
  return *name;
}

void emit_font_resolution_meta(canvas::Canvas& canvas, const font::FontRegistry& registry,
                               const SharedString& requested, std::string_view run_font, std::string_view primary) {
  const std::string_view req = requested ? std::string_view(*requested) : std::string_view();
  // A run drawn in the requested font, which is also the primary, writes no markers.
  if (req == run_font && req == primary) return;
  canvas.meta("font.requested_name", std::string(req));
  const bool usable = req == primary || registry.resolve(req) != nullptr || is_base14_name(req);
  const bool on_primary = run_font == primary;
  // The reason depends on whether the request was usable and whether the run used the primary.
  // Requested "Times-Roman" bold with primary "Times-Bold" drawn on the primary gives
  // "variant_resolution". An unregistered request whose run falls to another font gives
  // "unregistered_primary_glyph_fallback".
  const char* reason = usable ? (on_primary ? "variant_resolution" : "glyph_fallback")
                              : (on_primary ? "unregistered_primary_fallback" : "unregistered_primary_glyph_fallback");
  canvas.meta("font.fallback_reason", reason);
}

}  // namespace vellora::flowable
