// Rule-index look-up, selector matching and whole-cascade style resolution for a 10,000-element document
// against sheets of growing size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/peak_memory.h"
#include "style/cascade/resolver.h"
#include "style/cascade/rule_index.h"
#include "style/cascade/selector.h"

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

// One selector of a generated sheet. `with_tags`: about a fifth of the rightmost compounds carry a tag, which
// files them under that tag as well, so those candidates grow with the sheet; without it every rule is keyed by an
// id or a class.
std::string make_selector(Lcg& rng, std::size_t count, std::size_t i, bool with_tags) {
  // Most selectors are keyed by a class; the sheet's class vocabulary grows with its size, as real sheets do.
  const auto pool = static_cast<std::uint32_t>(std::max<std::size_t>(kClassPool, count / 4));
  auto cls = [&](std::uint32_t n) { return "c" + std::to_string(rng.next(n)); };
  const std::string tag = kTags[rng.next(8)];
  switch (with_tags ? rng.next(20) : 4 + rng.next(16)) {
    case 0: return tag;
    case 1: return tag + ":nth-child(odd)";
    case 2: case 3: return tag + "." + cls(pool);
    case 4: case 5: return "#s" + std::to_string(rng.next(static_cast<std::uint32_t>(count)));
    case 6: case 7: case 8: return "." + cls(pool) + " ." + cls(pool);
    case 9: return "div.section > ." + cls(pool);
    case 10: case 11: return "." + cls(pool) + "[data-k]";
    case 12: case 13: return i % 100 == 0 ? "*" : "body ." + cls(pool);
    default: return "." + cls(pool);
  }
}

std::vector<Rule> make_sheet(std::size_t count, bool with_tags) {
  Lcg rng;
  std::vector<Rule> rules;
  for (std::size_t i = 0; rules.size() < count; ++i) {
    auto pattern = parse_selector_pattern(make_selector(rng, count, i, with_tags));
    if (!pattern) continue;
    Rule r;
    r.pattern = std::move(*pattern);
    for (const auto& c : r.pattern.compounds) r.specificity += c.specificity();
    r.source_order = rules.size();
    rules.push_back(std::move(r));
  }
  return rules;
}

// A style sheet of `count` rules over the same selectors, with the declarations of everyday sheets: colours,
// box lengths, font sizes, custom properties and var() references, and a few !important ones.
std::string make_css(std::size_t count) {
  constexpr const char* kDeclarations[] = {
      "color: #336699; margin: 4pt 2pt",
      "font-size: 1.1em; line-height: 1.4",
      "--gap: 6pt; padding: var(--gap)",
      "width: var(--w, 50%); --w: 120pt",
      "background: #eeeeee; border: 1pt solid #999999",
      "font-weight: bold; text-align: center",
      "display: block; color: var(--accent); --accent: rgb(200, 40, 40)",
      "font-family: \"DejaVu Sans\", sans-serif; letter-spacing: 0.5pt",
      "color: black !important; margin-top: 2pt",
      "display: flex; justify-content: space-between; gap: 4pt",
  };
  Lcg rng;
  std::string css;
  for (std::size_t i = 0; i < count; ++i) {
    css += make_selector(rng, count, i, true);
    css += " { ";
    css += kDeclarations[i % std::size(kDeclarations)];
    css += " }\n";
  }
  return css;
}

struct Document {
  std::vector<ElementInfo> elements;
  std::vector<std::vector<ElementInfo>> ancestors;
  std::vector<std::size_t> parent;  // index of the parent element; the root names itself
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
  doc.parent.push_back(0);
  doc.elements.push_back(body);
  doc.ancestors.push_back({html});
  doc.parent.push_back(0);
  for (std::uint64_t s = 0; s < 100; ++s) {
    ElementInfo section;
    section.tag = "div";
    section.id = "s" + std::to_string(s);
    section.classes = {"section"};
    section.child_index = s + 1;
    section.sibling_count = 100;
    const std::size_t section_index = doc.elements.size();
    doc.elements.push_back(section);
    doc.ancestors.push_back({html, body});
    doc.parent.push_back(1);
    for (std::uint64_t k = 0; k < 99 && doc.elements.size() < 10000; ++k) {
      ElementInfo child;
      child.tag = kTags[rng.next(8)];
      child.classes = {"c" + std::to_string(rng.next(kClassPool)), "c" + std::to_string(rng.next(kClassPool))};
      if (rng.next(4) == 0) child.attributes["data-k"] = "v";
      child.child_index = k + 1;
      child.sibling_count = 99;
      doc.elements.push_back(std::move(child));
      doc.ancestors.push_back({html, body, section});
      doc.parent.push_back(section_index);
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

// The whole cascade for every element, top down, each element's parent style already computed: candidates,
// matching, ordering, deltas, !important rules and var() resolution. Reports elements per second.
void BM_ComputeStyles(benchmark::State& state) {
  const std::string css = make_css(static_cast<std::size_t>(state.range(0)));
  const vellora::types::Size a4{vellora::types::Pt::from_milli(595276), vellora::types::Pt::from_milli(841890)};
  const StyleResolver resolver = StyleResolver::new_with_debug_and_viewport(css, std::nullopt, a4);
  const Document doc = make_document();
  const ComputedStyle initial = resolver.default_style();
  std::vector<ComputedStyle> styles(doc.elements.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < doc.elements.size(); ++i) {
      const ComputedStyle& parent = i == 0 ? initial : styles[doc.parent[i]];
      styles[i] = resolver.compute_style(doc.elements[i], parent, std::nullopt, doc.ancestors[i]);
    }
    benchmark::DoNotOptimize(styles.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(doc.elements.size()));
  state.counters["rules"] = benchmark::Counter(static_cast<double>(resolver.normal_rules().size() +
                                                                   resolver.important_rules().size()));
}
BENCHMARK(BM_ComputeStyles)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Reading the built-in sheet and a 500-rule author sheet into indexed rule lists.
void BM_BuildResolver(benchmark::State& state) {
  const std::string css = make_css(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto resolver = StyleResolver::new_with_debug_and_viewport(css, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(&resolver);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildResolver)->Arg(500)->Unit(benchmark::kMillisecond);

// Resolver construction memory for generated sheets: state.range(0) 0 is one rule of 200,000 selectors (about
// 400 KB), 1 is 50,000 one-line rules (about 1 MB). Reports the peak resident memory above the baseline and the
// bytes per rule entry; entries share their rule's compact declarations, so this follows the sheet's text.
void BM_BuildResolverMemory(benchmark::State& state) {
  std::string css;
  if (state.range(0) == 0) {
    const char tags[] = "abipqsu";
    for (int i = 0; i < 200000; ++i) {
      css += tags[i % 7];
      css += ',';
    }
    css.back() = '{';
    css += "color:red}";
  } else {
    for (int i = 0; i < 50000; ++i) css += ".c" + std::to_string(i) + "{color:#" + std::to_string(100 + i % 900) + "}\n";
  }
  double peak_mb = 0;
  std::size_t entries = 0;
  for (auto _ : state) {
    const auto peak = vellora::testing::peak_rss_above_baseline([&] {
      auto resolver = StyleResolver::new_with_debug_and_viewport(css, std::nullopt, std::nullopt);
      entries = resolver.normal_rules().size() - 56;  // author entries (the built-in sheet makes 56)
      benchmark::DoNotOptimize(&resolver);
    });
    peak_mb = peak ? static_cast<double>(*peak) / 1e6 : -1;
  }
  state.counters["css_KB"] = static_cast<double>(css.size()) / 1e3;
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["peak_MB"] = peak_mb;
  state.counters["bytes_per_rule"] = peak_mb < 0 ? -1 : peak_mb * 1e6 / static_cast<double>(entries);
}
BENCHMARK(BM_BuildResolverMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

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
