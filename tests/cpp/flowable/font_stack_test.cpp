// Font variant and stack resolution, with and without a registry, and the font-resolution markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/font_stack.h"
#include "font/font_test_support.h"
#include "font/registry.h"

namespace {

using namespace vellora;
using flowable::SharedString;

// Tests how family names become face names: spotting base-14 names, picking a variant by weight
// and slant with or without a registry, resolving a whole stack with Helvetica as its last resort,
// checking that single-name resolution agrees with the stack, and emitting the Meta markers that
// record a requested name and a fallback reason. Each test builds its own registry of synthetic
// fonts through registry_with, so no state is shared between tests. Names are passed as shared
// strings, which the resolvers take and may hand back as the same object.
SharedString name(const std::string& text) { return std::make_shared<const std::string>(text); }

// A registry holding synthetic fonts under the given family names (each name is also its full name).
font::FontRegistry registry_with(const std::vector<std::u16string>& names) {
  // The registry is returned by value to each test. A failed registration is reported through
  // EXPECT_TRUE and the loop goes on, so later lookups simply miss that family.
  font::FontRegistry reg;
  for (const auto& n : names) {
    // The family name is passed as both family and full name, so a lookup by either finds the same
    // font.
    auto r = reg.register_bytes_with_source_kind(fonttest::named_font(n, n, u""), std::nullopt,
                                                 font::FontSourceKind::Bytes);
    EXPECT_TRUE(r.ok());
  }
  return reg;
}

TEST(FontStack, Base14Names) {
  // Surrounding spaces and quotes are stripped and case is ignored, so "'times-bolditalic'"
  // counts. "Times" alone is not a base-14 name, and a name that is empty once stripped is not one
  // either.
  EXPECT_TRUE(flowable::is_base14_name("Helvetica"));
  EXPECT_TRUE(flowable::is_base14_name("  'times-bolditalic' "));
  EXPECT_TRUE(flowable::is_base14_name("\"ZapfDingbats\""));
  EXPECT_FALSE(flowable::is_base14_name("Times"));
  EXPECT_FALSE(flowable::is_base14_name("  '' "));
}

// A family at a weight and slant, and the face name it resolves to.
struct VariantCase {
  const char* family;
  uint16_t weight;
  bool italic;
  const char* expected;
};

TEST(FontStack, VariantsWithoutRegistry) {
  // Bold starts at weight 600: 599 stays regular. Base-14 families gain Bold, Oblique or Italic
  // faces, with Times-Roman as the base for Times-Italic. Non-base-14 names such as "Times" and
  // "Courier New" come back unchanged.
  const VariantCase cases[] = {
      {"Helvetica", 599, false, "Helvetica"},
      {"Helvetica", 600, false, "Helvetica-Bold"},
      {"Helvetica", 400, true, "Helvetica-Oblique"},
      {"helvetica", 900, true, "Helvetica-BoldOblique"},
      {"  'Times-Roman' ", 700, true, "Times-BoldItalic"},
      {"Times-Roman", 400, true, "Times-Italic"},
      {"Courier", 700, false, "Courier-Bold"},
      {"Times", 700, false, "Times"},
      {"Courier New", 700, true, "Courier New"},
      {"Anything", 599, false, "Anything"},
  };
  for (const VariantCase& c : cases) {
    const SharedString family = name(c.family);
    const SharedString out = flowable::resolve_font_variant_name(nullptr, family, c.weight, c.italic);
    EXPECT_EQ(*out, c.expected) << c.family << " " << c.weight << " " << c.italic;
  }
  // Unchanged names come back as the same shared string.
  const SharedString plain = name("Anything");
  // EXPECT_EQ on shared pointers compares the pointers, so this checks that the very same object
  // is returned, not just equal text.
  EXPECT_EQ(flowable::resolve_font_variant_name(nullptr, plain, 700, true), plain);
}

TEST(FontStack, VariantCandidatesInOrder) {
  // F has a SemiBold face but no Bold face, and G has both a hyphenated bold-italic face and a
  // spaced Bold face. The cases below show which registered candidate wins for each weight and
  // slant.
  const auto reg = registry_with({u"F", u"F SemiBold", u"F Italic", u"G", u"G-BoldItalic", u"G Bold"});
  const VariantCase cases[] = {
      {"F", 700, false, "F SemiBold"},
      {"F", 700, true, "F SemiBold"},  // bold candidates come before italic ones
      {"F", 400, true, "F Italic"},
      {"G", 700, true, "G-BoldItalic"},
      {"G", 700, false, "G Bold"},
      {"G", 400, true, "G"},
      {"f", 700, false, "f SemiBold"},  // the candidate text as built, not the registry's name
      {"Helvetica", 700, false, "Helvetica-Bold"},
  };
  for (const VariantCase& c : cases) {
    EXPECT_EQ(*flowable::resolve_font_variant_name(&reg, name(c.family), c.weight, c.italic), c.expected)
        << c.family << " " << c.weight << " " << c.italic;
  }
}

TEST(FontStack, StackResolution) {
  // Only F and Reg are registered, so Missing and Other are unknown to the registry.
  const auto reg = registry_with({u"F", u"Reg"});
  flowable::TextStyle style;
  style.font_name = name("Missing");
  style.fallback_families = {name("Reg"), name("Other"), name("Reg")};
  // Missing is unregistered, so the first registered fallback, Reg, becomes the primary. Other is
  // dropped from the fallbacks, while the repeated Reg stays.
  auto [primary, fallbacks] = flowable::resolve_font_stack(&reg, style);
  EXPECT_EQ(*primary, "Reg");
  ASSERT_EQ(fallbacks.size(), 1u);  // duplicates are kept
  EXPECT_EQ(*fallbacks[0], "Reg");

  style.fallback_families = {name("Other"), name("Times-Roman")};
  // With no registered family in the stack, the base-14 Times-Roman is taken as the primary.
  auto standard = flowable::resolve_font_stack(&reg, style);
  EXPECT_EQ(*standard.first, "Times-Roman");
  EXPECT_TRUE(standard.second.empty());

  style.fallback_families = {name("Other")};
  auto none = flowable::resolve_font_stack(&reg, style);
  // Nothing in the stack is known or base-14, so the primary falls back to Helvetica.
  EXPECT_EQ(*none.first, "Helvetica");
  EXPECT_TRUE(none.second.empty());

  // Without a registry every family comes back as its variant, unfiltered.
  style.font_weight = 700;
  style.fallback_families = {name("Helvetica"), name("Other")};
  // With weight 700, Helvetica becomes Helvetica-Bold. Missing and Other have no base-14 variant,
  // so they are kept unchanged and unfiltered.
  auto unfiltered = flowable::resolve_font_stack(nullptr, style);
  EXPECT_EQ(*unfiltered.first, "Missing");
  ASSERT_EQ(unfiltered.second.size(), 2u);
  EXPECT_EQ(*unfiltered.second[0], "Helvetica-Bold");
  EXPECT_EQ(*unfiltered.second[1], "Other");
}

TEST(FontStack, SingleFamilyNameAgreesWithTheStack) {
  // The in-place name used per measured word must be the primary of the full stack for every family kind.
  const auto reg = registry_with({u"F", u"F SemiBold", u"F Italic", u"Reg"});
  const char* families[] = {"F", "f", "Reg", "Missing", "Helvetica", " 'times-roman' ", "Courier", "ZapfDingbats",
                            "Times", "  ", nullptr};
  // The faces sit on both sides of the 600 bold threshold and include both slants.
  const std::pair<uint16_t, bool> faces[] = {{400, false}, {599, false}, {600, false}, {400, true}, {900, true}};
  for (const char* family : families) {
    for (const auto& [weight, italic] : faces) {
      flowable::TextStyle style;
      style.font_name = family ? name(family) : SharedString();
      style.font_weight = weight;
      style.font_style = italic ? style::FontStyleMode::Italic : style::FontStyleMode::Normal;
      // The single resolver returns a reference; when it builds a new name, that string lives in
      // hold, which keeps the reference valid.
      SharedString hold;
      const std::string& single = flowable::resolve_single_font_name(reg, style, hold);
      EXPECT_EQ(single, *flowable::resolve_font_stack(&reg, style).first)
          << (family ? family : "(none)") << " " << weight << " " << italic;
    }
  }
}

// A stack the registry knows no name of, at a weight and slant, and the Helvetica face both resolutions give.
struct UnknownStackCase {
  std::vector<const char*> families;
  uint16_t weight;
  bool italic;
  const char* expected;
};

TEST(FontStack, UnknownStackTakesTheHelveticaFaceOfItsWeightAndSlant) {
  // None of the requested families is registered, so every case below falls to the Helvetica face
  // for its weight and slant. 600 or more is bold, whatever the requested name suggests.
  const auto reg = registry_with({u"Reg", u"Reg Bold", u"One"});
  const UnknownStackCase cases[] = {
      {{"Arial"}, 400, false, "Helvetica"},
      {{"Arial"}, 500, false, "Helvetica"},
      {{"Arial"}, 599, false, "Helvetica"},
      {{"Arial"}, 600, false, "Helvetica-Bold"},
      {{"Arial"}, 700, false, "Helvetica-Bold"},
      {{"Arial"}, 400, true, "Helvetica-Oblique"},
      {{"Arial"}, 500, true, "Helvetica-Oblique"},
      {{"Arial"}, 700, true, "Helvetica-BoldOblique"},
      {{"Times New Roman"}, 700, true, "Helvetica-BoldOblique"},  // no serif alias
      {{"Segoe UI", "Roboto"}, 600, false, "Helvetica-Bold"},
      {{"Georgia", "Times"}, 400, true, "Helvetica-Oblique"},
      {{"  "}, 900, false, "Helvetica-Bold"},
  };
  for (const UnknownStackCase& c : cases) {
    flowable::TextStyle style;
    style.font_name = name(c.families.front());
    for (size_t i = 1; i < c.families.size(); ++i) style.fallback_families.push_back(name(c.families[i]));
    style.font_weight = c.weight;
    style.font_style = c.italic ? style::FontStyleMode::Italic : style::FontStyleMode::Normal;
    const auto [primary, fallbacks] = flowable::resolve_font_stack(&reg, style);
    EXPECT_EQ(*primary, c.expected) << c.families.front() << " " << c.weight << " " << c.italic;
    EXPECT_TRUE(fallbacks.empty()) << c.families.front();
    // The fallbacks are cleared so the single-name resolver sees only the first family. It must
    // still reach the same Helvetica face.
    style.fallback_families.clear();
    SharedString hold;
    EXPECT_EQ(flowable::resolve_single_font_name(reg, style, hold), c.expected)
        << c.families.front() << " " << c.weight << " " << c.italic;
  }
  // A stack naming a registered family keeps that family's faces, a one-face family included.
  flowable::TextStyle known;
  known.font_name = name("Arial");
  known.fallback_families = {name("Reg")};
  known.font_weight = 700;
  // Arial is unknown, so the registered Reg supplies the primary, and weight 700 picks its Bold
  // face. One has no other face, so it stays as asked.
  EXPECT_EQ(*flowable::resolve_font_stack(&reg, known).first, "Reg Bold");
  known.fallback_families = {name("One")};
  EXPECT_EQ(*flowable::resolve_font_stack(&reg, known).first, "One");
  // Without a registry the family is kept as asked: there is nothing to know it by.
  known.fallback_families.clear();
  EXPECT_EQ(*flowable::resolve_font_stack(nullptr, known).first, "Arial");
}

TEST(FontStack, ResolutionMarkers) {
  const auto reg = registry_with({u"Reg"});
  struct Case {
    const char* requested;
    const char* run;
    const char* primary;
    const char* reason;  // nullptr: no markers
  };
  const Case cases[] = {
      {"Reg", "Reg", "Reg", nullptr},
      {"Helvetica", "Helvetica-Bold", "Helvetica-Bold", "variant_resolution"},
      {"Reg", "DejaVu", "Reg", "glyph_fallback"},
      {"Missing", "Reg", "Reg", "unregistered_primary_fallback"},
      {"Missing", "Other", "Reg", "unregistered_primary_glyph_fallback"},
  };
  for (const Case& c : cases) {
    // A fresh canvas per case keeps the command count for each case separate from the others.
    canvas::Canvas canvas(types::Pt::from_milli(100000), types::Pt::from_milli(100000));
    flowable::emit_font_resolution_meta(canvas, reg, name(c.requested), c.run, c.primary);
    if (c.reason == nullptr) {
      EXPECT_TRUE(canvas.commands.empty()) << c.requested;
      continue;
    }
    // ASSERT leaves the whole test on a mismatch, so the indexing of the two commands below never
    // reads past the list.
    ASSERT_EQ(canvas.commands.size(), 2u) << c.requested;
    // The requested name comes first, followed by the fallback reason.
    EXPECT_EQ(std::get<canvas::Meta>(canvas.commands[0].as_variant()),
              (canvas::Meta{"font.requested_name", c.requested}));
    EXPECT_EQ(std::get<canvas::Meta>(canvas.commands[1].as_variant()),
              (canvas::Meta{"font.fallback_reason", c.reason}));
  }
}

}  // namespace
