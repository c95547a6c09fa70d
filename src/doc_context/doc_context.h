// What a page template's page callback learns about the page that starts.
#pragma once

#include <cstdint>
#include <string>

namespace vellora::doc_context {

struct DocContext {
  std::string page_template_id;
  uint64_t page_number = 1;  // 1-based

  bool operator==(const DocContext&) const = default;
};

}  // namespace vellora::doc_context
