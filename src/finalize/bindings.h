// Choosing the template of every laid-out page from its page-template and feature markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "canvas/command.h"
#include "finalize/template_binding.h"

namespace vellora::finalize {

// Which rule chose a page's template.
enum class BindingSource : uint8_t { Feature = 0, PageTemplate = 1, Default = 2 };

// "feature", "page_template" or "default".
const char* to_word(BindingSource s);

// The template chosen for one page.
struct PageBindingDecision {
  size_t page_index = 0;                          // from 0
  std::optional<std::string> page_template_name;  // as found on the page, untrimmed
  std::vector<std::string> feature_hits;          // ascending; empty unless the source is Feature
  std::string template_id;
  BindingSource source = BindingSource::Default;

  bool operator==(const PageBindingDecision&) const = default;
};

// One decision per page, or the invalid-configuration error of the first page that cannot be bound or is bound
// ambiguously. Features win over page templates, page templates over the default.
base::Result<std::vector<PageBindingDecision>> resolve_template_bindings_for_document(
    const canvas::Document& document, const TemplateBindingSpec& spec);

}  // namespace vellora::finalize
