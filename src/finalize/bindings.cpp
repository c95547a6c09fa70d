// Template binding resolution.
#include "finalize/bindings.h"

#include <set>
#include <string_view>

#include "base/ascii.h"
#include "base/debug_quote.h"
#include "base/unicode.h"

namespace vellora::finalize {

// Default breaks out to the shared return, so any value not matched above also reads "default".
const char* to_word(BindingSource s) {
  switch (s) {
    case BindingSource::Feature:
      return "feature";
    case BindingSource::PageTemplate:
      return "page_template";
    case BindingSource::Default:
      break;
  }
  return "default";
}

namespace {

constexpr std::string_view kPageTemplateKey = "vlr.page_template";

// The value is trimmed of Unicode white space and lowercased in ASCII before the four words are
// compared. " TRUE " enables a feature; "2" or "enabled" does not.
bool enables(std::string_view value) {
  const std::string v = base::ascii_lower(base::trim_unicode_white_space(value));
  return v == "1" || v == "on" || v == "yes" || v == "true";
}

}  // namespace

// Each page's Meta commands are scanned once to collect its template name and enabled features.
// The rules are then tried in order: features, then name, then default.
base::Result<std::vector<PageBindingDecision>> resolve_template_bindings_for_document(
    const canvas::Document& document, const TemplateBindingSpec& spec) {
  std::vector<PageBindingDecision> out;
  out.reserve(document.pages.size());
  for (size_t i = 0; i < document.pages.size(); ++i) {
    const size_t page_no = i + 1;
    std::optional<std::string> name;
    // The set drops repeated features and keeps them ascending, which is also the order of
    // feature_hits.
    std::set<std::string> features;
    for (const canvas::Command& cmd : document.pages[i].commands) {
      const auto* meta = std::get_if<canvas::Meta>(&cmd.as_variant());
      if (!meta) continue;
      // The first non-blank template marker on the page wins. Its value is kept untrimmed.
      if (!name && meta->key == kPageTemplateKey && !base::trim_unicode_white_space(meta->value).empty()) {
        name = meta->value;
      }
      // The key must start with the prefix; a shorter key compares unequal. With prefix
      // "vlr.feature." and the pair ("vlr.feature. toc ", "on"), the feature is "toc".
      if (meta->key.compare(0, spec.feature_prefix.size(), spec.feature_prefix) != 0) continue;
      const std::string_view feature =
          base::trim_unicode_white_space(std::string_view(meta->key).substr(spec.feature_prefix.size()));
      if (feature.empty() || !enables(meta->value)) continue;
      features.emplace(feature);
    }

    PageBindingDecision d;
    d.page_index = i;
    d.page_template_name = name;
    std::vector<std::string> hits;
    std::set<std::string> ids;
    for (const std::string& f : features) {
      auto it = spec.by_feature.find(f);
      if (it == spec.by_feature.end()) continue;
      hits.push_back(f);
      ids.insert(it->second);
    }
    if (!hits.empty()) {
      // Several features may bind to the same id. Two or more distinct ids fail the whole call and
      // list the hits and ids.
      if (ids.size() > 1) {
        return base::make_error(error::VelloraError::invalid_config(
            "ambiguous feature bindings on page " + std::to_string(page_no) +
            ": features=" + base::debug_quote_list(hits) +
            " template_ids=" + base::debug_quote_set(std::vector<std::string>(ids.begin(), ids.end()))));
      }
      d.template_id = *ids.begin();
      d.feature_hits = std::move(hits);
      d.source = BindingSource::Feature;
    } else if (auto it = name ? spec.by_page_template.find(*name) : spec.by_page_template.end();
               it != spec.by_page_template.end()) {
      d.template_id = it->second;
      d.source = BindingSource::PageTemplate;
    } else if (spec.default_template_id) {
      d.template_id = *spec.default_template_id;
      d.source = BindingSource::Default;
    } else {
      // A page no rule covers fails the whole call, and the decisions already made for earlier
      // pages are dropped.
      return base::make_error(error::VelloraError::invalid_config(
          "no template binding for page " + std::to_string(page_no) +
          " (template_name=" + base::debug_quote_option(name) + ")"));
    }
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace vellora::finalize
