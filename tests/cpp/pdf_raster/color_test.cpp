// Colour spaces of the interpreter: Indexed, Separation tables, ICCBased, components and packed samples.
#include <cmath>

#include "pdf_raster/color.h"
#include "pdf_raster_test_util.h"

namespace vellora::pdf_raster_test {
namespace {

// Parses the colour space written as object 4 (further objects from 5 on).
std::optional<RasterColorSpace> space_of(const std::vector<std::string>& objects) {
  // doc_of numbers the given strings from object 4 up, so object 4 is the first string and object
  // 5 the second.
  auto doc = doc_of(objects);
  auto o = doc.object({4, 0});
  return parse_raster_color_space(doc, *o);
}

TEST(Color, IndexedComponentsAreFractionsUpToOne) {
  // hival 1 with a two-entry lookup of three bytes each, so entry 0 has red 0x0A and entry 1 has
  // red 0x14.
  auto s = space_of({"[/Indexed /DeviceRGB 1 <0A0B0C 141516>]"});
  ASSERT_TRUE(s);
  ASSERT_EQ(s->kind, RasterColorSpace::Kind::Indexed);
  // A component in 0..1 is scaled by hival and rounded: 0.4 gives entry 0, 0.5 and 1 give entry 1,
  // and 7 is clamped to the last entry.
  const float comps[] = {0, 0.4f, 0.5f, 1, 7};
  const int entries[] = {0, 0, 1, 1, 1};
  for (int i = 0; i < 5; ++i) {
    auto c = color_from_components_in_space({comps[i]}, s);
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->r, (entries[i] ? 0x14 : 0x0A) / 255.0f) << comps[i];
  }
  // An Indexed base may not itself be Indexed, and a bare number is not accepted as a lookup
  // table.
  EXPECT_FALSE(space_of({"[/Indexed [/Indexed /DeviceRGB 0 <000000>] 1 <0001>]"}));
  EXPECT_FALSE(space_of({"[/Indexed /DeviceRGB 1 7]"}));
  // The lookup can also come from a stream, whose bytes are kept as they are.
  auto from_stream = space_of({"[/Indexed /DeviceGray 1 5 0 R]", stream_object("", "\x10\x20")});
  ASSERT_TRUE(from_stream);
  EXPECT_EQ(*from_stream->lookup, "\x10\x20");
}

TEST(Color, SeparationTables) {
  // A type 4 (PostScript) function as the tint transform makes the Separation space unparsable
  // here.
  EXPECT_FALSE(space_of({"[/Separation /Spot /DeviceGray << /FunctionType 4 >>]"}));
  auto sampled = space_of({"[/Separation /Spot /DeviceGray 5 0 R]",
                           stream_object("/BitsPerSample 8 /Size [2]", std::string("\x00\xFF", 2))});
  ASSERT_TRUE(sampled);
  ASSERT_EQ(sampled->kind, RasterColorSpace::Kind::Separation);
  EXPECT_EQ((*sampled->table)[0], (Rgb8{0, 0, 0}));
  EXPECT_EQ((*sampled->table)[255], (Rgb8{255, 255, 255}));
  EXPECT_NEAR((*sampled->table)[128][0], 128, 1);
  // An exponential function with only its type defaults to C0 0 and C1 1, giving a full 0..255
  // ramp.
  auto exponential = space_of({"[/Separation /Spot /DeviceGray << /FunctionType 2 >>]"});
  ASSERT_TRUE(exponential);
  EXPECT_EQ((*exponential->table)[0], (Rgb8{0, 0, 0}));
  EXPECT_EQ((*exponential->table)[255], (Rgb8{255, 255, 255}));
  // N 0 behaves as 0.001: every tint above 0 is almost full.
  auto n0 = space_of({"[/Separation /Spot /DeviceGray << /FunctionType 2 /N 0 >>]"});
  ASSERT_TRUE(n0);
  // The expected value repeats the table's computation for tint 1, namely (1/255)^0.001 scaled to
  // 255, which truncates to nearly full.
  const float p = std::pow(1.0f / 255.0f, 0.001f);
  EXPECT_EQ((*n0->table)[1][0], static_cast<uint8_t>(p * 255.0f));
  // A huge Size is checked against the data before anything is read.
  EXPECT_FALSE(space_of({"[/Separation /Spot /DeviceGray 5 0 R]",
                         stream_object("/BitsPerSample 8 /Size [1000000000]", std::string("\x00\xFF", 2))}));
  // CMYK alternate, exponential from C0 to C1 = full cyan.
  auto cmyk = space_of({"[/Separation /Cyan /DeviceCMYK << /FunctionType 2 /C0 [0 0 0 0] /C1 [1 0 0 0] >>]"});
  ASSERT_TRUE(cmyk);
  // Full cyan in CMYK converts to RGB 0, 255, 255.
  EXPECT_EQ((*cmyk->table)[255], (Rgb8{0, 255, 255}));
}

TEST(Color, NamesAndIccBased) {
  ColorSpaceMap spaces;
  spaces["G"] = RasterColorSpace::direct(RasterDirectColor::Cmyk);
  spaces["CS0"] = RasterColorSpace::direct(RasterDirectColor::Rgb);
  // "G" resolves to DeviceGray even though the map holds a CMYK entry under that name, so the
  // device abbreviation wins over the resource map.
  EXPECT_EQ(resolve_named_color_space(spaces, "G")->family, RasterDirectColor::Gray);
  EXPECT_EQ(resolve_named_color_space(spaces, "CS0")->family, RasterDirectColor::Rgb);
  // Names are case-sensitive and must match exactly: "devicergb" and "DeviceRGBx" are both
  // rejected.
  EXPECT_FALSE(resolve_named_color_space(spaces, "devicergb"));
  EXPECT_FALSE(direct_color_from_name("DeviceRGBx"));
  // ICCBased /N 2 has no device family and fails without an /Alternate. /N 3.4 counts as 3 and
  // gives RGB, and /Alternate /DeviceCMYK overrides /N 2.
  EXPECT_FALSE(space_of({"[/ICCBased 5 0 R]", stream_object("/N 2", "x")}));
  auto n34 = space_of({"[/ICCBased 5 0 R]", stream_object("/N 3.4", "x")});
  ASSERT_TRUE(n34);
  EXPECT_EQ(n34->family, RasterDirectColor::Rgb);
  auto alt = space_of({"[/ICCBased 5 0 R]", stream_object("/N 2 /Alternate /DeviceCMYK", "x")});
  ASSERT_TRUE(alt);
  EXPECT_EQ(alt->family, RasterDirectColor::Cmyk);
  // A one-element array holding a device name is accepted as that device space, while /Pattern
  // alone is not a colour space here.
  auto single = space_of({"[/DeviceRGB]"});
  ASSERT_TRUE(single);
  EXPECT_EQ(single->family, RasterDirectColor::Rgb);
  EXPECT_FALSE(space_of({"/Pattern"}));
  // A space naming itself ends instead of recursing.
  EXPECT_FALSE(space_of({"[/Indexed 4 0 R 1 <00>]"}));
}

TEST(Color, ComponentsAndSamples) {
  // Without a space there is no colour, and DeviceGray uses only the first component, so 0.2 fills
  // all three channels.
  EXPECT_FALSE(color_from_components_in_space({0.2f, 0.4f}, std::nullopt));
  auto gray = color_from_components_in_space({0.2f, 0.4f}, RasterColorSpace::direct(RasterDirectColor::Gray));
  ASSERT_TRUE(gray);
  EXPECT_EQ(*gray, (types::Color{0.2f, 0.2f, 0.2f}));
  // DeviceRGB needs three components, so two are refused.
  EXPECT_FALSE(color_from_components_in_space({1, 1}, RasterColorSpace::direct(RasterDirectColor::Rgb)));
  EXPECT_EQ(cmyk_to_rgb(0, 0, 0, 1), (types::Color{0, 0, 0}));
  // Components are clamped to 0..1 first: C -1 becomes 0 and M 2 becomes 1, giving R 1, G 0, B
  // 0.5.
  EXPECT_EQ(cmyk_to_rgb(-1, 2, 0.5f, 0), (types::Color{1, 0, 0.5f}));
  uint64_t cursor = 0;
  const std::string a5 = "\xA5";
  // Samples are read high bits first and scaled to 0..255. The nibble 0xA is 10 × 255 / 15 = 170,
  // and 0x5 gives 85; a third read runs past the byte and fails.
  EXPECT_EQ(read_packed_sample(a5, cursor, 4), 170);
  EXPECT_EQ(read_packed_sample(a5, cursor, 4), 85);
  EXPECT_FALSE(read_packed_sample(a5, cursor, 4));
  cursor = 0;
  // A width of 0 bits is refused without moving the cursor.
  EXPECT_FALSE(read_packed_sample(a5, cursor, 0));
  EXPECT_EQ(cursor, 0u);
  // Full magenta in CMYK gives RGB 255, 0, 255, and two bytes are too few for an RGB sample.
  EXPECT_EQ(rgb_from_bytes(RasterDirectColor::Cmyk, std::string("\x00\xFF\x00\x00", 4)), (Rgb8{255, 0, 255}));
  EXPECT_FALSE(rgb_from_bytes(RasterDirectColor::Rgb, "ab"));
}

}  // namespace
}  // namespace vellora::pdf_raster_test
