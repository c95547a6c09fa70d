// Known-loss diagnostics: five checks per declaration, each writing at most one line and raising its counter.
// Nothing here changes a style.
#include "style/declarations/known_loss.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "debug/json.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_effects.h"
#include "style/values/value_gradient.h"

namespace vellora::style {

namespace {

using K = css::PropertyKind;

// Matched only against by-name declarations, in check_multicol.
constexpr std::array<std::string_view, 9> kMulticolNames = {
    "columns",    "column-count",      "column-width",      "column-fill",      "column-span",
    "column-rule", "column-rule-width", "column-rule-style", "column-rule-color"};

// Backs is_filters_effects_fallback_property_name. check_effects consults it only after its
// earlier, more specific branches have declined.
constexpr std::array<std::string_view, 9> kEffectNames = {
    "mask", "filter", "opacity", "clip-path", "isolation", "mask-image", "mix-blend-mode", "mask-composite",
    "backdrop-filter"};

// Known kinds that parse but have no effect.
constexpr std::array<std::string_view, 16> kNoEffectKinds = {
    "justify-self",      "justify-items",      "grid-template-rows", "grid-auto-columns",
    "grid-auto-rows",    "grid-auto-flow",     "grid-template-areas", "grid-template",
    "grid",              "grid-row-start",     "grid-row-end",       "grid-column-start",
    "grid-column-end",   "grid-row",           "grid-column",        "grid-area"};

// Unknown names that are read elsewhere or reported by another check.
constexpr std::array<std::string_view, 111> kHandledNames = {
    "align-content", "align-items", "align-self", "backdrop-filter", "block-size", "border", "border-block-end",
    "border-block-start", "border-bottom", "border-bottom-color", "border-bottom-style", "border-bottom-width",
    "border-collapse", "border-color", "border-inline-end", "border-inline-start", "border-left",
    "border-left-color", "border-left-style", "border-left-width", "border-radius", "border-right",
    "border-right-color", "border-right-style", "border-right-width", "border-spacing", "border-style",
    "border-top", "border-top-color", "border-top-style", "border-top-width", "border-width", "bottom",
    "box-shadow", "box-sizing", "break-after", "break-before", "break-inside", "caption-side", "clip-path",
    "column-count", "column-fill", "column-gap", "column-rule", "column-rule-color", "column-rule-style",
    "column-rule-width", "column-span", "column-width", "columns", "content", "display", "filter",
    "flex-direction", "flex-flow", "flex-wrap", "gap", "inline-size", "inset", "inset-block", "inset-block-end",
    "inset-block-start", "inset-inline", "inset-inline-end", "inset-inline-start", "isolation",
    "justify-content", "left", "margin", "margin-block", "margin-block-end", "margin-block-start",
    "margin-bottom", "margin-inline", "margin-inline-end", "margin-inline-start", "margin-left", "margin-right",
    "margin-top", "mask", "mask-composite", "mask-image", "max-block-size", "max-inline-size", "min-block-size",
    "min-inline-size", "mix-blend-mode", "opacity", "order", "orphans", "padding", "padding-block",
    "padding-block-end", "padding-block-start", "padding-bottom", "padding-inline", "padding-inline-end",
    "padding-inline-start", "padding-left", "padding-right", "padding-top", "place-content", "position",
    "right", "row-gap", "size", "table-layout", "top", "transform-origin", "widows", "z-index"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  // A linear search, which is cheap at these array sizes.
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Builds and writes lines of one call: {"type":"jit.known_loss","code":C, members..., "selector":S}.
class LossWriter {
 public:
  // The writer keeps a view of the trimmed selector and a reference to the logger. Both must
  // outlive it, as they do within the single log_declaration_no_effects call.
  LossWriter(std::string_view selector, const debug::DebugLogger& log)
      : selector_(detail::trim(selector)), log_(log) {}

  // One line of `code` with the members between "code" and "selector", each a (key, text) pair.
  void write(std::string_view code, std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
    // The code, every key and value, and the selector are each written as an escaped JSON string,
    // so the members hold only string values.
    std::string line = "{\"type\":\"jit.known_loss\",\"code\":";
    append_string(line, code);
    for (const auto& [key, value] : members) {
      line += ',';
      append_string(line, key);
      line += ':';
      append_string(line, value);
    }
    line += ",\"selector\":";
    append_string(line, selector_);
    line += '}';
    log_.log_json(line);
    // One counter step for each line written. For example the code "LAYOUT_MODE_NORMALIZED" raises
    // "jit.known_loss.layout_mode_normalized".
    log_.increment("jit.known_loss." + base::ascii_lower(code), 1);
  }

 private:
  static void append_string(std::string& out, std::string_view text) {
    out += '"';
    debug::append_json_escaped(out, text);
    out += '"';
  }

  std::string_view selector_;
  const debug::DebugLogger& log_;
};

// How a declaration reached the parser, as the checks see it.
struct Seen {
  // This refers to the caller's declaration, so a Seen lives no longer than one check call.
  const css::Declaration& decl;
  bool by_name;       // a property the parser keeps only as a name
  // This stays empty when by_name is false, so checks that compare names must test by_name first.
  std::string name;   // lower-cased name of a by-name declaration

  std::string value_text() const {
    // The text is not lower-cased, so the parse functions below receive the value as written.
    return decl.form == css::DeclarationForm::Typed ? css::serialize_value(decl) : tokens_debug_string(decl.raw);
  }
  // This is always false for by-name declarations, even though their kind is also empty.
  bool is_kind(K k) const { return !by_name && decl.kind == k; }
};

void check_display(const Seen& s, LossWriter& out) {
  // Only typed display declarations whose display value was parsed are judged.
  if (s.decl.form != css::DeclarationForm::Typed || s.decl.kind != K::Display || !s.decl.typed.display) return;
  const css::DisplayValue& v = *s.decl.typed.display;
  std::string_view reason;
  std::string_view applied = "block";
  // Keyword forms always report "block" as applied. For example "ruby-text" gives the
  // ruby-internal reason with applied "block".
  if (!v.keyword.empty()) {
    if (v.keyword == "table-column-group" || v.keyword == "table-column") {
      reason = "display_table_column_not_supported";
    } else if (v.keyword == "ruby-base" || v.keyword == "ruby-text" || v.keyword == "ruby-base-container" ||
               v.keyword == "ruby-text-container") {
      reason = "display_ruby_internal_not_supported";
    }
  } else {
    // Inner and outer are read only for the multi-keyword form. "inline" is reported only when
    // that form has an inline outer part, and only if one of the two inner reasons was set.
    if (v.inner == css::DisplayValue::Inner::LegacyBox) reason = "display_legacy_box_not_supported";
    if (v.inner == css::DisplayValue::Inner::Ruby) reason = "display_ruby_not_supported";
    if (v.outer == css::DisplayValue::Outer::Inline) applied = "inline";
  }
  if (reason.empty()) return;
  std::string requested = css::serialize_value(s.decl);
  // If serialization yields nothing, the requested text falls back to the property name.
  if (requested.empty()) requested = "display";
  out.write("LAYOUT_MODE_NORMALIZED",
            {{"property", "display"}, {"requested", requested}, {"applied", applied}, {"reason", reason}});
}

void check_multicol(const Seen& s, LossWriter& out) {
  if (s.by_name && contains(kMulticolNames, s.name)) {
    out.write("MULTICOL_SINGLE_COLUMN_FALLBACK", {{"property", s.name}, {"fallback", "single-column"}});
  }
}

void check_effects(const Seen& s, LossWriter& out) {
  auto lost = [&](std::string_view property) {
    out.write("FILTERS_EFFECTS_FALLBACK", {{"property", property}, {"fallback", "effect-ignored"}});
  };
  // Each of these matches either the known kind or the same name seen only by name.
  const bool filter = s.is_kind(K::Filter) || (s.by_name && s.name == "filter");
  const bool backdrop = s.is_kind(K::BackdropFilter) || (s.by_name && s.name == "backdrop-filter");
  // A known opacity kind is always reported, without parsing its value.
  if (s.is_kind(K::Opacity)) {
    lost("opacity");
  } else if (s.is_kind(K::ClipPath) || (s.by_name && s.name == "clip-path")) {
    // clip-path is reported only when its value fails to parse, so supported shapes produce no
    // line.
    if (!parse_clip_path_spec_str(s.value_text())) lost("clip-path");
  } else if (filter || backdrop) {
    // The backdrop flag selects the parse mode and also chooses which property name is reported.
    if (!parse_filter_spec_str_with_mode(s.value_text(), backdrop)) lost(backdrop ? "backdrop-filter" : "filter");
  } else if (s.by_name && s.name == "mix-blend-mode") {
    if (!parse_mix_blend_mode_str(s.value_text())) lost("mix-blend-mode");
  } else if (s.by_name && is_filters_effects_fallback_property_name(s.name)) {
    lost(s.name);
  }
}

void check_conic(const Seen& s, LossWriter& out) {
  // Only a known background kind is checked. By-name backgrounds are not.
  if (!s.is_kind(K::Background)) return;
  std::string text = s.value_text();
  // All three conditions are needed. For example "conic-gradient(var(--a), red)" contains a conic
  // gradient but counts as dynamic, so nothing is written.
  if (has_conic_gradient_function(text) && !parse_conic_gradient_str(text) &&
      !is_dynamic_conic_gradient_expression(text)) {
    out.write("CONIC_GRADIENT_FALLBACK", {{"property", "background"}, {"fallback", "gradient-ignored"}});
  }
}

void check_no_effect(const Seen& s, LossWriter& out) {
  // A known kind is judged only by its property name against kNoEffectKinds. The early return
  // keeps known kinds away from kHandledNames.
  if (!s.by_name && s.decl.kind) {
    std::string_view kind_name = css::property_name(*s.decl.kind);
    if (contains(kNoEffectKinds, kind_name)) out.write("DECLARATION_PARSED_NO_EFFECT", {{"property", kind_name}});
    return;
  }
  // Only Custom-form, by-name declarations whose names lack the "--" prefix get this far. Raw
  // by-name declarations are never reported here.
  if (s.decl.form != css::DeclarationForm::Custom || s.name.rfind("--", 0) == 0) return;
  // Names in kHandledNames are read elsewhere or already reported by another check, which keeps a
  // declaration such as "column-count" from also getting a no-effect line.
  if (!contains(kHandledNames, s.name)) out.write("DECLARATION_PARSED_NO_EFFECT", {{"property", s.name}});
}

void check(const css::Declaration& decl, LossWriter& out) {
  std::string lower = base::ascii_lower(decl.name);
  // A declaration with no kind and a "--" prefix is a custom property and is not checked at all.
  const bool by_name = !decl.kind && lower.rfind("--", 0) != 0;
  if (!decl.kind && !by_name) return;  // a custom property
  Seen s{decl, by_name, by_name ? lower : std::string()};
  // The five checks are independent and each writes at most one line, so their order only sets the
  // order of lines in the log.
  check_display(s, out);
  check_multicol(s, out);
  check_effects(s, out);
  check_conic(s, out);
  check_no_effect(s, out);
}

}  // namespace

bool is_filters_effects_fallback_property_name(std::string_view name) { return contains(kEffectNames, name); }

bool is_dynamic_conic_gradient_expression(std::string_view text) {
  if (!has_conic_gradient_function(text)) return false;
  // The search is ASCII case-insensitive, so "CurrentColor" and "VAR(" also count.
  std::string lower = base::ascii_lower(text);
  return lower.find("var(") != std::string::npos || lower.find("currentcolor") != std::string::npos ||
         lower.find("color-mix(") != std::string::npos;
}

void log_declaration_no_effects(const css::DeclarationBlock& block, std::string_view selector,
                                const debug::DebugLogger& log) {
  // One writer serves both lists, normal declarations first and then important ones, all under the
  // same selector.
  LossWriter out(selector, log);
  for (const auto& decl : block.normal) check(decl, out);
  for (const auto& decl : block.important) check(decl, out);
}

}  // namespace vellora::style
