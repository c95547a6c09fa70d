// The interpreter's colour spaces: device families, Indexed tables, Separation spaces baked into 256 colours,
// ICCBased spaces read as the device family of their component count; and the numeric readers they share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf_raster/objects.h"
#include "types/values.h"

namespace vellora::pdf_raster {

enum class RasterDirectColor : uint8_t { Gray = 0, Rgb = 1, Cmyk = 2 };

// 1, 3 or 4.
size_t component_count(RasterDirectColor family);

// RGB bytes of one sample's bytes; none when there are too few.
std::optional<std::array<uint8_t, 3>> rgb_from_bytes(RasterDirectColor family, std::string_view bytes);

using Rgb8 = std::array<uint8_t, 3>;
using SeparationTable = std::array<Rgb8, 256>;

struct RasterColorSpace {
  enum class Kind : uint8_t { Direct, Indexed, Separation };
  Kind kind = Kind::Direct;
  // Direct: the family; Indexed: the family of the table's entries.
  RasterDirectColor family = RasterDirectColor::Gray;
  // Indexed: the lookup table as stored. Shared, since states are copied at every `q`.
  std::shared_ptr<const std::string> lookup;
  // Separation: the colour of tint t/255 at entry t.
  std::shared_ptr<const SeparationTable> table;

  static RasterColorSpace direct(RasterDirectColor f) { return RasterColorSpace{Kind::Direct, f, nullptr, nullptr}; }
};

using ColorSpaceMap = std::unordered_map<std::string, RasterColorSpace>;

std::optional<RasterColorSpace> parse_raster_color_space(const Doc& doc, const pdfobj::Object& o);
// The space a `cs`/`CS` name selects: the device names first, then the resources' map.
std::optional<RasterColorSpace> resolve_named_color_space(const ColorSpaceMap& spaces, std::string_view name);
std::optional<RasterDirectColor> direct_color_from_name(std::string_view name);
// `array` is the ICCBased or Separation array itself.
std::optional<RasterDirectColor> parse_icc_based_direct_color(const Doc& doc, const pdfobj::Object& array);
std::optional<SeparationTable> parse_separation_lookup(const Doc& doc, const pdfobj::Object& array);
SeparationTable parse_separation_exponential_lookup(RasterDirectColor family, const pdfobj::Object& dict);
std::optional<std::string> lookup_table_bytes(const Doc& doc, const pdfobj::Object& o);

std::optional<types::Color> color_from_components_in_space(const std::vector<float>& components,
                                                           const std::optional<RasterColorSpace>& space);
types::Color cmyk_to_rgb(float c, float m, float y, float k);
// Reads `bits` (1..8) bits at the bit cursor, most significant first, scaled to 0..255.
std::optional<uint8_t> read_packed_sample(std::string_view data, uint64_t& cursor, uint32_t bits);

// Integers and reals as floats; a reference is not a number here.
std::optional<float> obj_to_f32(const pdfobj::Object& o);
std::optional<float> resolved_obj_to_f32(const Doc& doc, const pdfobj::Object& o);
// Integers and reals as doubles, references included (the value of an already resolved object).
std::optional<double> number_of(const pdfobj::Object& o);

}  // namespace vellora::pdf_raster
