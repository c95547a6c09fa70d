// Event fields, typed look-ups, owners and their aggregations, the text excerpt and the value tree.
#include "traces/fields.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "traces/owner.h"
#include "traces/value.h"

namespace vellora::traces {
namespace {

// The text splits at bars and each piece at its first equals sign: a later duplicate key wins
// (a=2), further equals signs stay in the value, a piece with no equals sign is dropped, and an
// empty key or value is kept, leaving five keys.
TEST(TraceFields, SplitsAtBarsAndTheFirstEquals) {
  TraceFields f = parse_trace_fields("event=layout|a=1|a=2|junk|k=v=w|=empty|e=");
  EXPECT_EQ(f.at("event"), "layout");
  EXPECT_EQ(f.at("a"), "2");
  EXPECT_EQ(f.at("k"), "v=w");
  EXPECT_EQ(f.at(""), "empty");
  EXPECT_EQ(f.at("e"), "");
  EXPECT_EQ(f.count("junk"), 0u);
  EXPECT_EQ(f.size(), 5u);
  EXPECT_TRUE(parse_trace_fields("").empty());
}

struct I64Case {
  const char* text;
  std::optional<int64_t> want;
};

class TraceI64 : public ::testing::TestWithParam<I64Case> {};

// Only an optional sign followed by decimal digits reads; the full int64 range is accepted, one
// past either end fails instead of wrapping, and a bare sign, spaces, an exponent or hex give
// nullopt.
TEST_P(TraceI64, ReadsStrictSignedDecimals) {
  TraceFields f{{"n", GetParam().text}};
  EXPECT_EQ(trace_i64(f, "n"), GetParam().want) << "'" << GetParam().text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceI64,
    ::testing::Values(I64Case{"+42", 42}, I64Case{"-0", 0}, I64Case{"0", 0}, I64Case{"-17", -17},
                      I64Case{"9223372036854775807", INT64_MAX}, I64Case{"-9223372036854775808", INT64_MIN},
                      I64Case{"9223372036854775808", std::nullopt}, I64Case{"-9223372036854775809", std::nullopt},
                      I64Case{"99999999999999999999", std::nullopt}, I64Case{"+", std::nullopt},
                      I64Case{"-", std::nullopt}, I64Case{"", std::nullopt}, I64Case{" 1", std::nullopt},
                      I64Case{"1 ", std::nullopt}, I64Case{"+-1", std::nullopt}, I64Case{"1e3", std::nullopt},
                      I64Case{"0x10", std::nullopt}));

// A missing key gives nullopt or false from every typed look-up rather than a default value.
TEST(TraceFields, AbsentFieldsAreAbsentOrFalse) {
  TraceFields f;
  EXPECT_FALSE(trace_i64(f, "n"));
  EXPECT_FALSE(trace_flag(f, "n"));
  EXPECT_FALSE(trace_b64_string(f, "n"));
}

// Only the exact text "1" is true; "true", "01", a leading space, "0" and an empty value are
// false.
TEST(TraceFields, FlagIsOnlyTheTextOne) {
  TraceFields f{{"a", "1"}, {"b", "true"}, {"c", "01"}, {"d", " 1"}, {"e", "0"}, {"f", ""}};
  EXPECT_TRUE(trace_flag(f, "a"));
  for (const char* k : {"b", "c", "d", "e", "f"}) EXPECT_FALSE(trace_flag(f, k)) << k;
}

// Unpadded base64url: "-" decodes as a URL alphabet digit and empty decodes to empty, while
// padding, a character outside the alphabet, a length leaving one spare character, nonzero spare
// bits, and bytes that are not valid UTF-8 all fail.
TEST(TraceFields, Base64UrlStrings) {
  TraceFields f{{"hi", "aGk"},      {"padded", "aGk="},      {"bits", "aGl"},   {"empty", ""},
                {"url", "Pz8-"},    {"bad", "a*Gk"},         {"len1", "aGkxa"}, {"notutf8", "_w"},
                {"utf8", "w6k"}};
  EXPECT_EQ(trace_b64_string(f, "hi"), "hi");
  EXPECT_FALSE(trace_b64_string(f, "padded"));
  EXPECT_FALSE(trace_b64_string(f, "bits"));
  EXPECT_EQ(trace_b64_string(f, "empty"), "");
  EXPECT_EQ(trace_b64_string(f, "url"), "?" "?>");
  EXPECT_FALSE(trace_b64_string(f, "bad"));
  EXPECT_FALSE(trace_b64_string(f, "len1"));
  EXPECT_FALSE(trace_b64_string(f, "notutf8"));  // 0xFF
  EXPECT_EQ(trace_b64_string(f, "utf8"), "\xC3\xA9");
}

// Only the exact lowercase keys act; a trailing space or other case in the key, or an unknown key
// such as vlr.owner.page, changes nothing. Values are trimmed of white space, the no-break space
// included, and a value that trims to empty clears the field.
TEST(TraceOwner, ApplyMetaSetsTrimsClearsAndIgnores) {
  TraceOwnerContext o;
  o.apply_meta("vlr.owner.role", " \u00a0 cell\t");
  EXPECT_EQ(o.role, "cell");
  o.apply_meta("vlr.owner.page", "3");
  o.apply_meta("VLR.OWNER.ROLE", "other");
  o.apply_meta("vlr.owner.role ", "other");
  EXPECT_EQ(o.role, "cell");
  // After these calls role is the only field set; the other six stay absent.
  EXPECT_EQ(o, (TraceOwnerContext{{}, {}, std::string("cell"), {}, {}, {}, {}}));
  o.apply_meta("vlr.owner.role", "  ");
  EXPECT_FALSE(o.role);
  o.apply_meta("vlr.owner.classes", "a b");
  o.apply_meta("vlr.owner.id", "x");
  EXPECT_EQ(o.classes, "a b");
  EXPECT_EQ(o.id, "x");
}

// The key and the label draw on different fields: an id alone gives a key but no label, classes
// alone give neither, and an owner without a key turns into none instead of a dict. The dict lists
// eight keys in this fixed order, an absent field as none.
TEST(TraceOwner, StableKeyLabelAndDict) {
  TraceOwnerContext only_id;
  only_id.id = "intro";
  EXPECT_EQ(only_id.stable_key(), "intro");
  EXPECT_FALSE(only_id.label());
  const TraceValue d = trace_owner_value(only_id);
  ASSERT_NE(d.as_dict(), nullptr);
  std::vector<std::string> keys;
  for (const auto& [k, v] : d.as_dict()->items) keys.emplace_back(k.view());
  EXPECT_EQ(keys, (std::vector<std::string>{"selector", "dom_path", "role", "component", "tag", "id", "classes",
                                            "label"}));
  EXPECT_TRUE(d.as_dict()->find("label")->is_none());
  EXPECT_EQ(*d.as_dict()->find("id"), TraceValue::text("intro"));

  TraceOwnerContext only_classes;
  only_classes.classes = "lead";
  EXPECT_FALSE(only_classes.stable_key());
  EXPECT_TRUE(trace_owner_value(only_classes).is_none());

  // The orders of the key and the label differ: component outranks the selector only in the label.
  TraceOwnerContext full;
  full.tag = "p";
  full.role = "r";
  full.component = "C";
  full.selector = "";
  EXPECT_EQ(full.stable_key(), "");  // a present empty string counts
  EXPECT_EQ(full.label(), "C");
  // With a tag and an id, the key comes from the id while the label comes from the tag.
  TraceOwnerContext tagged;
  tagged.tag = "p";
  tagged.id = "i";
  EXPECT_EQ(tagged.stable_key(), "i");
  EXPECT_EQ(tagged.label(), "p");
}

// Owners are grouped by stable key: the first owner seen for a key is kept, each further one adds
// to the count, and an owner without a key adds nothing. For scores, the stored 2.5 stays after a
// lower score and a NaN for the same key.
TEST(TraceOwner, AggregationsKeepTheFirstOwnerAndIgnoreKeyless) {
  TraceOwnerContext a;
  a.selector = "x";
  a.component = "C";
  TraceOwnerContext b;
  b.selector = "x";
  b.component = "D";
  TraceOwnerContext classes_only;
  classes_only.classes = "k";
  OwnerHints hints;
  accumulate_owner_hint(hints, a);
  accumulate_owner_hint(hints, b);
  accumulate_owner_hint(hints, classes_only);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints.at("x").count, 2u);
  EXPECT_EQ(hints.at("x").owner, a);

  OwnerScores scores;
  accumulate_owner_score(scores, a, 2.5);
  accumulate_owner_score(scores, b, -4.0);
  accumulate_owner_score(scores, b, NAN);
  accumulate_owner_score(scores, classes_only, 9.0);
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores.at("x").score, 2.5);
  EXPECT_EQ(scores.at("x").owner, a);

  // The count saturates at UINT64_MAX instead of wrapping to 0.
  OwnerHints saturating;
  accumulate_owner_hint(saturating, a);
  saturating.at("x").count = UINT64_MAX;
  accumulate_owner_hint(saturating, a);
  EXPECT_EQ(saturating.at("x").count, UINT64_MAX);
}

// Each owner_*_b64 field is read through the base64url rule above: a decodable value is set, an
// empty one is present as an empty string, and an undecodable or padded one leaves the field
// absent, as a missing field does.
TEST(TraceOwner, FromEventFields) {
  TraceFields f = parse_trace_fields("event=transition|owner_selector_b64=cCNh|owner_tag_b64=cA|owner_id_b64=|"
                                     "owner_role_b64=*bad|owner_classes_b64=aGk=");
  TraceOwnerContext o = owner_from_trace_fields(f);
  EXPECT_EQ(o.selector, "p#a");
  EXPECT_EQ(o.tag, "p");
  EXPECT_EQ(o.id, "");  // empty stays present, untrimmed
  EXPECT_FALSE(o.role);
  EXPECT_FALSE(o.classes);
  EXPECT_FALSE(o.dom_path);
  EXPECT_FALSE(o.component);
}

// Up to 48 characters are kept, with "..." added when more follow; a tab, newline, DEL or U+0085
// each become one space, while a no-break space and trailing spaces stay.
TEST(TraceTextSample, CountsCharactersAndBlanksControls) {
  const std::string s48(48, 'a');
  EXPECT_EQ(trace_text_sample(s48), s48);
  EXPECT_EQ(trace_text_sample(s48 + "b"), s48 + "...");
  EXPECT_EQ(trace_text_sample("a\tb\nc\x7f" "d\u0085e"), "a b c d e");
  EXPECT_EQ(trace_text_sample("a\u00a0b  "), "a\u00a0b  ");
  // Characters, not bytes: 48 two-byte characters stay whole; 49 are cut after the 48th.
  std::string e48;
  for (int i = 0; i < 48; ++i) e48 += "\u00e9";
  EXPECT_EQ(trace_text_sample(e48), e48);
  // The 49th character here takes three bytes, and the cut still falls after the 48th whole
  // character.
  EXPECT_EQ(trace_text_sample(e48 + "\u4e2d"), e48 + "...");
  EXPECT_EQ(trace_text_sample(""), "");
}

// The value must lie past a fixed millisecond bound and not decrease between two reads.
TEST(TraceClock, ReadsMillisecondsSinceTheEpoch) {
  const int64_t t = trace_unix_ms_now();
  EXPECT_GT(t, int64_t(1600000000000));
  EXPECT_LE(t, trace_unix_ms_now());
}

// Equality is deep: a separately built list compares equal to the one set twice, NaN equals NaN
// inside the tree, and a u64 differs from an i64 even when both hold 1. Debug text escapes a quote
// in a string with a backslash.
TEST(TraceValueTree, DeepEqualitySharingAndDebugText) {
  TraceValue list = TraceValue::list();
  list.push(TraceValue::u64(1)).push(TraceValue::f32(0.1f)).push(TraceValue::none());
  TraceValue d = TraceValue::dict();
  d.set("a", list).set("b", list).set("n", TraceValue::f64(NAN));
  EXPECT_EQ(d.as_dict()->find("a")->as_list(), d.as_dict()->find("b")->as_list());
  TraceValue other = TraceValue::dict({{"a", TraceValue::list({TraceValue::u64(1), TraceValue::f32(0.1f),
                                                              TraceValue::none()})},
                                       {"b", list},
                                       {"n", TraceValue::f64(NAN)}});
  EXPECT_EQ(d, other);
  EXPECT_NE(TraceValue::u64(1), TraceValue::i64(1));
  EXPECT_EQ(trace_value_debug_text(TraceValue::dict({{"k", TraceValue::text("v\"")}})), "{\"k\": \"v\\\"\"}");
}

}  // namespace
}  // namespace vellora::traces
