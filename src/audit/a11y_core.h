// The engine-side accessibility core: the facts of the emitted HTML judged against the post-emit rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit/facts.h"

namespace vellora {
class Vellora;
}

namespace vellora::audit {

struct A11yVerifierEvidence {
  std::optional<std::string> selector;
  std::vector<std::pair<std::string, std::string>> values;
  bool operator==(const A11yVerifierEvidence&) const = default;
};

struct A11yVerifierFinding {
  std::string rule_id;
  std::string applicability;
  std::string verification_mode;
  std::string verdict;
  std::string severity;
  std::string confidence;
  std::string stage;
  std::string source;
  std::string message;
  std::vector<A11yVerifierEvidence> evidence;
  bool operator==(const A11yVerifierFinding&) const = default;
};

struct A11yVerifierCoreReport {
  std::string profile;  // as the caller gave it
  std::vector<A11yVerifierFinding> findings;
  A11yVerifierFacts facts;
  bool operator==(const A11yVerifierCoreReport&) const = default;
};

// Appends a machine-checked post-emit finding of the engine (applicable, certain).
void push_a11y_finding(std::vector<A11yVerifierFinding>& findings, std::string_view rule_id, std::string_view verdict,
                       std::string_view severity, std::string message, std::vector<A11yVerifierEvidence> evidence);

// Parses the HTML once and runs every rule in order; reads only the engine's document language and title. Fails
// as verify_accessibility_html_facts does.
base::Result<A11yVerifierCoreReport> verify_accessibility_html_core(const Vellora& engine, std::string_view html,
                                                                    std::string_view profile);
// The same with the engine's two values given directly.
base::Result<A11yVerifierCoreReport> verify_accessibility_html_core(const std::optional<std::string>& document_lang,
                                                                    const std::optional<std::string>& document_title,
                                                                    std::string_view html, std::string_view profile);

}  // namespace vellora::audit
