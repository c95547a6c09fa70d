// The rules that choose a template PDF for each laid-out page: by feature flag, by page template, or a default.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vellora::finalize {

// Made from the caller's template-binding option and held by the engine.
struct TemplateBindingSpec {
  // Prefix of the feature keys among a page's markers.
  std::string feature_prefix = "vlr.feature.";
  // Template of the pages nothing else binds.
  std::optional<std::string> default_template_id;
  // Page template name to template id.
  std::map<std::string, std::string> by_page_template;
  // Feature name to template id.
  std::map<std::string, std::string> by_feature;

  bool operator==(const TemplateBindingSpec&) const = default;
};

}  // namespace vellora::finalize
