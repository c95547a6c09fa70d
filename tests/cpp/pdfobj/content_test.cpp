// The content-stream reader: operands and operators, inline images, and the failures the fallback relies on.
#include <gtest/gtest.h>

#include <string>

#include "pdfobj/content.h"

namespace {

using vellora::pdfobj::check_content;
using vellora::pdfobj::ContentOperand;
using vellora::pdfobj::parse_content;
using Kind = ContentOperand::Kind;

TEST(ContentReader, OperandsOfEveryKind) {
  // `.5` and `+3` are numbers, `#6D` in a name is a hex escape, `\)` keeps the paren in the
  // string, and the hex string ignores its space.
  auto ops = parse_content("1 -2.5 .5 +3 /Na#6De (a\\)b) <41 42> true null [1 (x) /n [2]] << /K 1 /L >> op\n% c\nq");
  ASSERT_TRUE(ops) << ops.error().message;
  ASSERT_EQ(ops->size(), 2u);
  const auto& o = (*ops)[0];
  EXPECT_EQ(o.op, "op");
  ASSERT_EQ(o.operands.size(), 11u);
  EXPECT_EQ(o.operands[0].kind, Kind::Integer);
  EXPECT_EQ(o.operands[0].integer, 1);
  EXPECT_EQ(o.operands[1].kind, Kind::Real);
  EXPECT_FLOAT_EQ(o.operands[1].number_f32(), -2.5f);
  EXPECT_FLOAT_EQ(o.operands[2].number_f32(), 0.5f);
  EXPECT_EQ(o.operands[3].integer, 3);
  EXPECT_EQ(o.operands[4].kind, Kind::Name);
  EXPECT_EQ(o.operands[4].bytes, "Name");
  EXPECT_EQ(o.operands[5].bytes, "a)b");
  EXPECT_EQ(o.operands[6].bytes, "AB");
  EXPECT_EQ(o.operands[7].kind, Kind::Bool);
  EXPECT_TRUE(o.operands[7].boolean);
  EXPECT_EQ(o.operands[8].kind, Kind::Null);
  ASSERT_EQ(o.operands[9].kind, Kind::Array);
  ASSERT_EQ(o.operands[9].items.size(), 4u);
  EXPECT_EQ(o.operands[9].items[3].items[0].integer, 2);
  ASSERT_EQ(o.operands[10].kind, Kind::Dictionary);
  // The dictionary operand holds keys and values flat: K, 1, L and the null given to L.
  EXPECT_EQ(o.operands[10].items.size(), 4u);  // the key without a value gets null
  EXPECT_EQ((*ops)[1].op, "q");
  EXPECT_TRUE((*ops)[1].operands.empty());
}

TEST(ContentReader, InlineImagesComeOutAsThreeOperations) {
  // The inline image becomes BI, ID with the dictionary's four pairs flattened to 8 operands, and
  // EI with the raw data. The `)EI` inside the data does not end it; the `EI` after the newline
  // does.
  auto ops = parse_content("q BI /W 2 /H 1 /BPC 8 /CS /G ID \x01)EI\nEI Q");
  ASSERT_TRUE(ops) << ops.error().message;
  ASSERT_EQ(ops->size(), 5u);
  EXPECT_EQ((*ops)[1].op, "BI");
  EXPECT_EQ((*ops)[2].op, "ID");
  EXPECT_EQ((*ops)[2].operands.size(), 8u);
  EXPECT_EQ((*ops)[3].op, "EI");
  EXPECT_EQ((*ops)[3].operands[0].bytes, "\x01)EI");
  EXPECT_EQ((*ops)[4].op, "Q");
}

TEST(ContentReader, BadTokensAndUnterminatedConstructsFail) {
  const char* cases[] = {"0 0 m ) l", "(open", "[1 2", "<< /A 1", "1 ] m", "<zz> Tj", "BI /W 1 ID abc", ">> q"};
  for (const char* c : cases) {
    auto r = parse_content(c);
    EXPECT_FALSE(r) << c;
    if (!r) {
      // Every failure message starts with "content stream", the prefix callers match on.
      EXPECT_EQ(r.error().message.rfind("content stream", 0), 0u) << r.error().message;
    }
  }
  // Deep nesting is refused rather than built.
  EXPECT_FALSE(parse_content(std::string(100000, '[')));
}

TEST(ContentReader, CheckCountsWithoutKeeping) {
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "q ";
  // check_content counts operators without keeping them: 1000 `q`s, and 0 for a stream of only a
  // comment.
  auto n = check_content(many);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 1000u);
  auto empty = check_content("  % only a comment");
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(*empty, 0u);
}

}  // namespace
