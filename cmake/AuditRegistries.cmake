# The audit registries are compiled in byte for byte: each JSON file becomes an array of its exact bytes at
# configure time (the files are kept -text so checkouts never change their line ends). A text that is not JSON stops
# the build here, so the program can never meet an unparsable registry.
set(VELLORA_REGISTRY_DIR ${PROJECT_SOURCE_DIR}/src/audit_contract/registries)
set(VELLORA_REGISTRY_OUT ${CMAKE_BINARY_DIR}/generated/audit_contract_registries.cpp)

function(vellora_registry_array file symbol what out_var)
  set(path ${VELLORA_REGISTRY_DIR}/${file})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(READ ${path} text)
  string(JSON ignored ERROR_VARIABLE parse_error TYPE "${text}")
  if(parse_error)
    message(FATAL_ERROR "embedded ${what} registry must be valid JSON-formatted YAML: ${parse_error}")
  endif()
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n  " bytes "${bytes}")
  set(${out_var} "const unsigned char ${symbol}[${byte_count}] = {\n  ${bytes}\n};\n" PARENT_SCOPE)
endfunction()

vellora_registry_array(audit_registry.json kAuditRegistryBytes "audit" audit_array)
vellora_registry_array(wcag20aa_registry.json kWcag20AaRegistryBytes "wcag20aa" wcag_array)
vellora_registry_array(section508_html_registry.json kSection508HtmlRegistryBytes "section508 html" s508_array)

set(registry_source "// Generated at configure time from src/audit_contract/registries; do not edit.
#include \"audit_contract/registry_texts.h\"

namespace vellora::audit_contract {
namespace {
${audit_array}${wcag_array}${s508_array}
std::string_view view(const unsigned char* bytes, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(bytes), size);
}
}  // namespace

std::string_view audit_registry_text() { return view(kAuditRegistryBytes, sizeof kAuditRegistryBytes); }
std::string_view wcag20aa_registry_text() { return view(kWcag20AaRegistryBytes, sizeof kWcag20AaRegistryBytes); }
std::string_view section508_html_registry_text() {
  return view(kSection508HtmlRegistryBytes, sizeof kSection508HtmlRegistryBytes);
}

}  // namespace vellora::audit_contract
")
file(CONFIGURE OUTPUT ${VELLORA_REGISTRY_OUT} CONTENT "${registry_source}" @ONLY)
target_sources(vellora_core PRIVATE ${VELLORA_REGISTRY_OUT})
