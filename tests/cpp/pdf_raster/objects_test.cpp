// Object helpers: matrices, operand converters, matrix objects and the inline-image fallback.
#include <chrono>

#include "pdf_raster_test_util.h"

namespace vellora::pdf_raster_test {
namespace {

Operand num(double v, bool integer = false) {
  Operand o;
  o.kind = integer ? Operand::Kind::Integer : Operand::Kind::Real;
  o.integer = static_cast<int64_t>(v);
  o.real = v;
  return o;
}
Operand name(const std::string& n) {
  Operand o;
  o.kind = Operand::Kind::Name;
  o.bytes = n;
  return o;
}

TEST(Objects, ConcatWithTheIdentityEitherWay) {
  const Matrix m{2, 3, 4, 5, 6, 7};
  EXPECT_EQ(Matrix{}.concat(m), m);
  EXPECT_EQ(m.concat(Matrix{}), m);
  // other applies first: translate then scale.
  EXPECT_EQ((Matrix{2, 0, 0, 2, 0, 0}.concat(Matrix{1, 0, 0, 1, 5, 5})), (Matrix{2, 0, 0, 2, 10, 10}));
}

TEST(Objects, OperandConverters) {
  Operands two_and_name = {num(1, true), num(2.5), name("x")};
  EXPECT_FALSE(op_f32_3(two_and_name));
  EXPECT_EQ(op_numeric_operands(two_and_name), (std::vector<float>{1, 2.5f}));
  EXPECT_EQ(op_f32(two_and_name, 0), 1.0f);
  EXPECT_FALSE(op_f32(two_and_name, 2));
  EXPECT_FALSE(op_f32(two_and_name, 3));
  EXPECT_EQ(op_i64(two_and_name), 1);
  EXPECT_FALSE(op_i64(Operands{num(1.0)}));
  EXPECT_EQ(op_name(Operands{name("F\xFF")}), std::string("F\xEF\xBF\xBD"));
  ASSERT_TRUE(op_f32_2(two_and_name));
}

TEST(Objects, MatrixObjectsAndNumberArrays) {
  auto doc = doc_of({"<< /Seven [1 2 3 4 5 6 7] /Five [1 2 3 4 5] /Named [1 2 /x 4 5 6] /Ref 5 0 R /E [] >>",
                     "[1 0 0 1 0 0]"});
  auto d = *doc.object({4, 0});
  EXPECT_EQ(parse_matrix_object(d.get("Seven")), (Matrix{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(parse_matrix_object(d.get("Five")));
  EXPECT_FALSE(parse_matrix_object(d.get("Named")));
  EXPECT_FALSE(parse_matrix_object(d.get("Ref")));  // taken as stored: a reference is no array
  EXPECT_EQ(parse_f32_array(d.get("E")), std::vector<float>{});
  EXPECT_FALSE(parse_f32_array(d.get("Named")));
  // A dictionary entry naming a missing object reads as absent; an array element keeps the reference.
  auto refs = doc_of({"<< /R [9 0 R] /Ok 3 0 R >>"});
  auto holder = *refs.object({4, 0});
  auto missing = resolve_object(refs, holder.get("R").at(0));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string().rfind("invalid configuration: pdf raster error: ", 0), 0u);
  auto found = resolve_object(refs, holder.get("Ok"));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->is_dictionary());
}

TEST(Objects, TokenNeedsDelimitersOnBothSides) {
  EXPECT_TRUE(token_at("BI", 0, "BI"));
  EXPECT_TRUE(token_at("q BI\n", 2, "BI"));
  EXPECT_TRUE(token_at("/x(BI)", 3, "BI"));
  EXPECT_FALSE(token_at("/xBI", 2, "BI"));
  EXPECT_FALSE(token_at("BIx", 0, "BI"));
  EXPECT_FALSE(token_at("B", 0, "BI"));
}

TEST(Objects, InlineImagesTheReaderRefusesAreReplacedByOneSpace) {
  // The ")" inside the image dictionary is a token the reader refuses.
  auto d = decode_content_with_fallback("0 0 m BI /W 1 ) ID \xff\xfe EI 1 1 l");
  ASSERT_TRUE(d) << d.error().to_string();
  EXPECT_EQ(d->bytes, "0 0 m   1 1 l");
  auto ops = pdfobj::parse_content(d->bytes);
  ASSERT_TRUE(ops);
  ASSERT_EQ(ops->size(), 2u);
  EXPECT_EQ((*ops)[1].op, "l");
}

TEST(Objects, FailuresCarryTheFirstMessage) {
  auto no_bi = decode_content_with_fallback("0 0 m ) l");
  ASSERT_FALSE(no_bi);
  const std::string text = no_bi.error().to_string();
  EXPECT_EQ(text.rfind("invalid configuration: pdf raster error: content stream", 0), 0u) << text;
  // "BI" inside a name is not an inline image: nothing is stripped, the first failure stands.
  auto in_name = decode_content_with_fallback("/xBI 1 ) ID y EI");
  ASSERT_FALSE(in_name);
  EXPECT_EQ(in_name.error().to_string().rfind("invalid configuration: pdf raster error: content stream", 0), 0u);
  // Still failing after stripping: the first failure's text, not the second's.
  auto still = decode_content_with_fallback("BI /W ) ID x EI (open");
  ASSERT_FALSE(still);
  EXPECT_NE(still.error().to_string().find("offset 6"), std::string::npos) << still.error().to_string();
}

TEST(Objects, StrippingIsLinearInUnterminatedInlineImages) {
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "BI /W 1 ID ";
  content += ")";
  const auto start = std::chrono::steady_clock::now();
  auto d = decode_content_with_fallback(content);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(d);
  EXPECT_LT(s, 2.0);
  // Each of the 20,000 images is found, stripped and replaced by one space.
  std::string closed;
  for (int i = 0; i < 20000; ++i) closed += "BI /W ) ID x EI ";
  auto s2 = strip_inline_images(closed);
  ASSERT_TRUE(s2);
  EXPECT_EQ(*s2, std::string(40000, ' '));
}

}  // namespace
}  // namespace vellora::pdf_raster_test
