// Asset references the engine does not follow, read from a parsed document.
#include "html/asset_lint.h"

#include <array>
#include <optional>

#include "base/ascii.h"
#include "html/dom.h"
#include "html/select.h"

namespace vellora::html {

namespace {

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

// The attribute value in ASCII lower case, or an empty string when the attribute is absent, so a
// missing attribute and an empty one compare the same in the tests below.
std::string lowered_attribute(const Dom& dom, NodeId n, std::string_view name) {
  auto v = dom.attribute(n, name);
  return v ? base::ascii_lower(*v) : std::string();
}

// Walks every ancestor up to the root, so a style element nested at any depth under an svg element
// counts, not only a direct child.
bool inside_svg(const Dom& dom, NodeId n) {
  for (auto p = dom.parent(n); p; p = dom.parent(*p)) {
    if (dom.is_element(*p) && dom.name(*p) == "svg") return true;
  }
  return false;
}

}  // namespace

std::vector<HtmlAssetWarning> scan_html_asset_warnings(std::string_view html) {
  auto parsed = Dom::parse(html);
  if (!parsed) return {};  // a document past the parser's memory budget is linted by nobody
  return scan_html_asset_warnings(*parsed);
}

std::vector<HtmlAssetWarning> scan_html_asset_warnings(const Dom& dom) {
  std::vector<HtmlAssetWarning> out;
  std::vector<std::string> stylesheets;
  std::vector<std::string> font_preloads;
  // The rel test is a case-folded substring match, so "Stylesheet" or "alternate stylesheet"
  // counts; a rel naming both stylesheet and preload is reported only as a stylesheet, by the
  // else.
  for (NodeId link : select(dom, Dom::document(), "link[rel][href]")) {
    std::string rel = lowered_attribute(dom, link, "rel");
    std::string href(dom.attribute(link, "href").value_or(""));
    if (contains(rel, "stylesheet")) {
      stylesheets.push_back(std::move(href));
    } else if (contains(rel, "preload") || contains(rel, "prefetch")) {
      std::string as = lowered_attribute(dom, link, "as");
      std::string type = lowered_attribute(dom, link, "type");
      // A font preload is recognised by as="font" or by a type starting with "font/", so
      // type="font/woff2" with no as attribute still counts.
      if (as == "font" || (type.size() >= 5 && type.compare(0, 5, "font/") == 0)) {
        font_preloads.push_back(std::move(href));
      }
    }
  }

  // All counted style elements share one warning, and a single @import in any of them adds the
  // extra sentence once.
  uint64_t style_count = 0;
  bool has_import = false;
  for (NodeId style : select(dom, Dom::document(), "style")) {
    if (inside_svg(dom, style)) continue;  // style inside inline SVG belongs to the SVG
    ++style_count;
    if (contains(dom.text_content(style), "@import")) has_import = true;
  }

  std::vector<std::string> scripts;
  for (NodeId script : select(dom, Dom::document(), "script[src]")) {
    scripts.emplace_back(dom.attribute(script, "src").value_or(""));
  }

  // The order of these four checks fixes the order of the warnings, and each kind is pushed at
  // most once.
  if (!stylesheets.empty()) {
    out.push_back({"stylesheet",
                   "HTML <link rel=\"stylesheet\"> detected. Vellora ignores external CSS in HTML; use AssetBundle "
                   "and engine.register_bundle(bundle).",
                   std::move(stylesheets)});
  }
  if (!font_preloads.empty()) {
    out.push_back({"font-preload",
                   "HTML font preload detected. Vellora does not resolve font preloads in HTML; register fonts via "
                   "AssetBundle.",
                   std::move(font_preloads)});
  }
  if (style_count != 0) {
    // For example, two style blocks give "HTML contains 2 <style> block(s)."; this warning carries
    // no details.
    std::string message = "HTML contains " + std::to_string(style_count) +
                          " <style> block(s). Vellora ignores embedded CSS in HTML; use AssetBundle instead.";
    if (has_import) message += " Detected @import which will be ignored.";
    out.push_back({"style-tag", std::move(message), {}});
  }
  if (!scripts.empty()) {
    out.push_back({"script",
                   "HTML <script src=...> detected. Vellora does not execute JS; remove scripts or precompute "
                   "markup.",
                   std::move(scripts)});
  }
  return out;
}

bool template_uses_attribute_placeholders(std::string_view html) {
  auto parsed = Dom::parse(html);
  // A document the parser rejects is treated as having no placeholders.
  if (!parsed) return false;
  // The last two are prefixes, so "{sum:amount}" matches. Only attribute values are searched,
  // never text content.
  static constexpr std::array<std::string_view, 4> kPlaceholders = {"{page}", "{pages}", "{sum:", "{total:"};
  for (NodeId e : parsed->elements()) {
    for (const Attribute& a : parsed->attributes(e)) {
      for (std::string_view p : kPlaceholders) {
        if (contains(a.value, p)) return true;
      }
    }
  }
  return false;
}

}  // namespace vellora::html
