// Rule-index look-up and selector matching for a 10,000-element document against sheets of growing size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "style/rule_index.h"
#include "style/selector.h"

namespace {

using namespace vellora::style;

struct Rule {
  SelectorPattern pattern;
  Specificity specificity;
  std::uint64_t source_order = 0;
};

// A small deterministic generator, so every run benchmarks the same sheet and document.
struct Lcg {
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  std::uint32_t next(std::uint32_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33) % bound;
  }
};

constexpr const char* kTags[] = {"p", "li", "span", "h2", "a", "em", "td", "div"};
constexpr std::uint32_t kClassPool = 60;

// `with_tags`: about a fifth of the rightmost compounds carry a tag, which files them under that tag as well, so
// those candidates grow with the sheet; without it every rule is keyed by an id or a class.
std::vector<Rule> make_sheet(std::size_t count, bool with_tags) {
  Lcg rng;
  std::vector<Rule> rules;
  auto cls = [&](std::uint32_t pool) { return "c" + std::to_string(rng.next(pool)); };
  for (std::size_t i = 0; rules.size() < count; ++i) {
    std::string text;
    // Most selectors are keyed by a class; the sheet's class vocabulary grows with its size, as real sheets do.
    const auto pool = static_cast<std::uint32_t>(std::max<std::size_t>(kClassPool, count / 4));
    const std::string tag = kTags[rng.next(8)];
    switch (with_tags ? rng.next(20) : 4 + rng.next(16)) {
      case 0: text = tag; break;
      case 1: text = tag + ":nth-child(odd)"; break;
      case 2: case 3: text = tag + "." + cls(pool); break;
      case 4: case 5: text = "#s" + std::to_string(rng.next(static_cast<std::uint32_t>(count))); break;
      case 6: case 7: case 8: text = "." + cls(pool) + " ." + cls(pool); break;
      case 9: text = "div.section > ." + cls(pool); break;
      case 10: case 11: text = "." + cls(pool) + "[data-k]"; break;
      case 12: case 13: text = i % 100 == 0 ? "*" : "body ." + cls(pool); break;
      default: text = "." + cls(pool); break;
    }
    auto pattern = parse_selector_pattern(text);
    if (!pattern) continue;
    Rule r;
    r.pattern = std::move(*pattern);
    for (const auto& c : r.pattern.compounds) r.specificity += c.specificity();
    r.source_order = rules.size();
    rules.push_back(std::move(r));
  }
  return rules;
}

struct Document {
  std::vector<ElementInfo> elements;
  std::vector<std::vector<ElementInfo>> ancestors;
};

// html > body > 100 sections > 99 children each: 10,000 elements with classes, ids and attributes.
Document make_document() {
  Lcg rng;
  Document doc;
  ElementInfo html;
  html.tag = "html";
  html.is_root = true;
  ElementInfo body;
  body.tag = "body";
  doc.elements.push_back(html);
  doc.ancestors.push_back({});
  doc.elements.push_back(body);
  doc.ancestors.push_back({html});
  for (std::uint64_t s = 0; s < 100; ++s) {
    ElementInfo section;
    section.tag = "div";
    section.id = "s" + std::to_string(s);
    section.classes = {"section"};
    section.child_index = s + 1;
    section.sibling_count = 100;
    doc.elements.push_back(section);
    doc.ancestors.push_back({html, body});
    for (std::uint64_t k = 0; k < 99 && doc.elements.size() < 10000; ++k) {
      ElementInfo child;
      child.tag = kTags[rng.next(8)];
      child.classes = {"c" + std::to_string(rng.next(kClassPool)), "c" + std::to_string(rng.next(kClassPool))};
      if (rng.next(4) == 0) child.attributes["data-k"] = "v";
      child.child_index = k + 1;
      child.sibling_count = 99;
      doc.elements.push_back(std::move(child));
      doc.ancestors.push_back({html, body, section});
    }
  }
  return doc;
}

// Candidates from the index, full match, then the cascade's order: specificity, then source order.
void match_document(benchmark::State& state, bool with_tags) {
  const auto rules = make_sheet(static_cast<std::size_t>(state.range(0)), with_tags);
  const RuleIndex index(rules);
  const Document doc = make_document();
  std::size_t matched = 0;
  std::size_t candidates = 0;
  std::vector<const Rule*> kept;
  for (auto _ : state) {
    for (std::size_t i = 0; i < doc.elements.size(); ++i) {
      kept.clear();
      const auto positions = index.candidate_indices(doc.elements[i]);
      candidates += positions.size();
      for (std::size_t pos : positions) {
        if (rules[pos].pattern.matches_with_pseudo(doc.elements[i], doc.ancestors[i], PseudoElement::None)) {
          kept.push_back(&rules[pos]);
        }
      }
      std::stable_sort(kept.begin(), kept.end(), [](const Rule* a, const Rule* b) {
        if (a->specificity != b->specificity) return a->specificity < b->specificity;
        return a->source_order < b->source_order;
      });
      matched += kept.size();
      benchmark::DoNotOptimize(kept.data());
    }
  }
  const auto elements = static_cast<double>(doc.elements.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(doc.elements.size()));
  state.counters["candidates_per_element"] =
      benchmark::Counter(static_cast<double>(candidates) / elements / static_cast<double>(state.iterations()));
  state.counters["matches_per_element"] =
      benchmark::Counter(static_cast<double>(matched) / elements / static_cast<double>(state.iterations()));
}

void BM_MatchDocument(benchmark::State& state) { match_document(state, true); }
BENCHMARK(BM_MatchDocument)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_MatchDocumentIdClassKeyed(benchmark::State& state) { match_document(state, false); }
BENCHMARK(BM_MatchDocumentIdClassKeyed)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_BuildIndex(benchmark::State& state) {
  const auto rules = make_sheet(static_cast<std::size_t>(state.range(0)), true);
  for (auto _ : state) {
    RuleIndex index(rules);
    benchmark::DoNotOptimize(&index);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildIndex)->Arg(500);

void BM_ParseSelectors(benchmark::State& state) {
  const char* const texts[] = {"div.section > p.c12", "ul li:nth-child(2n+1)::before", "a[href^=\"http:\"]",
                               "#main .note:not(.hidden)", "h1 + p ~ span em"};
  for (auto _ : state) {
    for (const char* t : texts) benchmark::DoNotOptimize(parse_selector_pattern(t));
  }
  state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_ParseSelectors);

}  // namespace
