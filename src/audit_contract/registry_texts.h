// The three embedded registry texts, exact bytes with their final line feed (generated at configure time).
#pragma once

#include <cstddef>
#include <string_view>

namespace vellora::audit_contract {

std::string_view audit_registry_text();
std::string_view wcag20aa_registry_text();
std::string_view section508_html_registry_text();

}  // namespace vellora::audit_contract
