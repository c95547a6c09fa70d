// Colour spaces of the interpreter and the conversions to RGB.
#include "pdf_raster/color.h"

#include <algorithm>
#include <cmath>

namespace vellora::pdf_raster {

namespace {

// Colour-space objects may name each other (an Indexed base, a Separation alternate); deeper chains are loops.
constexpr int kMaxSpaceNesting = 8;

// Comparisons with NaN are false, so a NaN input comes back unchanged rather than clamped.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Accepts a name stored with or without its leading slash: "/DeviceRGB" and "DeviceRGB" both give
// "DeviceRGB".
std::string bare_name(const pdfobj::Object& o) {
  std::string n = o.name_value();
  return !n.empty() && n[0] == '/' ? n.substr(1) : n;
}

// round() of a float, halves away from zero, NaN as 0.
double round_or_zero(double v) { return std::isnan(v) ? 0.0 : std::round(v); }

// Truncates rather than rounds: 0.5 scales to 127.5 and gives 127.
uint8_t to_byte(float v) {
  float x = clamp01(v) * 255.0f;
  if (x < 0.0f) x = 0.0f;
  if (x > 255.0f) x = 255.0f;
  return static_cast<uint8_t>(x);
}

// `out` must hold as many values as the family has components. Any family other than Gray and Rgb
// takes the CMYK branch, converted without a profile: c = 0.5, k = 0.2 gives red (1 − 0.5)(1 −
// 0.2) = 0.4, byte 102.
Rgb8 rgb_of_outputs(RasterDirectColor family, const float* out) {
  switch (family) {
    case RasterDirectColor::Gray: {
      const uint8_t g = to_byte(out[0]);
      return {g, g, g};
    }
    case RasterDirectColor::Rgb:
      return {to_byte(out[0]), to_byte(out[1]), to_byte(out[2])};
    default: {
      const float c = clamp01(out[0]), m = clamp01(out[1]), y = clamp01(out[2]), k = clamp01(out[3]);
      return {to_byte(clamp01((1 - c) * (1 - k))), to_byte(clamp01((1 - m) * (1 - k))),
              to_byte(clamp01((1 - y) * (1 - k)))};
    }
  }
}

// A number read from a dictionary as stored (a reference is not a number).
std::optional<double> stored_number(const pdfobj::Object& o) {
  // Only direct integers and reals count, so an entry stored as a reference reads as absent
  // instead of being resolved.
  if (o.is_indirect()) return std::nullopt;
  return number_of(o);
}

// A missing key gives nullopt, so callers can tell absence apart and apply their own defaults.
std::optional<std::vector<float>> stored_numbers(const pdfobj::Object& dict, const char* key) {
  if (!dict.has_key(key)) return std::nullopt;
  return parse_f32_array(dict.get(key));
}

// Declared ahead because direct_of, icc_direct and separation call back into it for nested spaces.
std::optional<RasterColorSpace> parse_space(const Doc& doc, const pdfobj::Object& o, int depth);

// Passes depth + 1 so each nested base or alternate counts toward kMaxSpaceNesting. Only a Direct
// result is accepted, so an Indexed or Separation base yields nullopt.
std::optional<RasterDirectColor> direct_of(const Doc& doc, const pdfobj::Object& o, int depth) {
  auto s = parse_space(doc, o, depth + 1);
  if (!s || s->kind != RasterColorSpace::Kind::Direct) return std::nullopt;
  return s->family;
}

// Reads element 1 as the profile stream and picks the family from its N, rounded, so N = 2.6 gives
// Rgb. Only when N rounds to something other than 1, 3 or 4 is the Alternate space tried.
std::optional<RasterDirectColor> icc_direct(const Doc& doc, const pdfobj::Object& array, int depth) {
  if (array.size() < 2) return std::nullopt;
  auto stream = resolve_object(doc, array.at(1));
  if (!stream || !stream->is_stream()) return std::nullopt;
  pdfobj::Object dict = stream->stream_dict();
  if (!dict.has_key("N")) return std::nullopt;
  auto n = stored_number(dict.get("N"));
  // An N that is present but not a direct number returns here, without falling back to Alternate.
  if (!n) return std::nullopt;
  const double r = round_or_zero(*n);
  if (r == 1) return RasterDirectColor::Gray;
  if (r == 3) return RasterDirectColor::Rgb;
  if (r == 4) return RasterDirectColor::Cmyk;
  if (dict.has_key("Alternate")) return direct_of(doc, dict.get("Alternate"), depth);
  return std::nullopt;
}

// Reads sample `index` of `bits` (1..16) bits, most significant bit first, continuing across bytes.
uint32_t sample_at(std::string_view data, uint64_t index, uint32_t bits) {
  // The first bit is index × bits: sample 3 of 4 bits starts at bit 12, the low half of byte 1. No
  // bounds check is made, so callers must first make sure the data covers the sample, as
  // sampled_table does.
  uint64_t bit = index * bits;
  uint32_t v = 0;
  for (uint32_t i = 0; i < bits; ++i, ++bit) {
    const uint8_t byte = static_cast<uint8_t>(data[static_cast<size_t>(bit / 8)]);
    v = (v << 1) | ((byte >> (7 - bit % 8)) & 1u);
  }
  return v;
}

// Builds a 256-entry RGB table for tints 0..1 from a sampled function. Only the first Size
// dimension is used, and each output interpolates linearly between two neighbouring samples.
std::optional<SeparationTable> sampled_table(RasterDirectColor family, const pdfobj::Object& dict,
                                             const std::optional<std::string>& data) {
  if (!data) return std::nullopt;
  const size_t n = component_count(family);
  uint32_t bps = 8;
  // A missing or non-number BitsPerSample keeps 8; a value that rounds outside 1..16 refuses the
  // whole function.
  if (dict.has_key("BitsPerSample")) {
    if (auto b = stored_number(dict.get("BitsPerSample"))) {
      const double r = std::clamp(round_or_zero(*b), 0.0, 255.0);
      if (r < 1 || r > 16) return std::nullopt;
      bps = static_cast<uint32_t>(r);
    }
  }
  auto size = stored_numbers(dict, "Size");
  // Size is required, and its first entry must round to at least 2 so there are two samples to
  // interpolate; NaN fails the negated test.
  if (!size || size->empty()) return std::nullopt;
  const double s_round = round_or_zero((*size)[0]);
  if (!(s_round >= 2)) return std::nullopt;
  // Sizes are checked against the data before anything is read: S·n·bits must fit in the data.
  if (s_round > 4294967295.0) return std::nullopt;
  const uint64_t S = static_cast<uint64_t>(s_round);
  // S is at most 2^32 − 1, n at most 4 and bps at most 16, so the product stays below 2^38 and
  // cannot overflow. For example, S = 256, CMYK and 8 bits need 8192 bits, that is 1024 bytes.
  if (S * n * bps > static_cast<uint64_t>(data->size()) * 8) return std::nullopt;
  float d0 = 0, d1 = 1;
  // Domain defaults to [0 1] and Encode to [0 S−1], which maps the domain onto the whole sample
  // grid.
  if (auto d = stored_numbers(dict, "Domain"); d && d->size() >= 2) {
    d0 = (*d)[0];
    d1 = (*d)[1];
  }
  float e0 = 0, e1 = static_cast<float>(S - 1);
  if (auto e = stored_numbers(dict, "Encode"); e && e->size() >= 2) {
    e0 = (*e)[0];
    e1 = (*e)[1];
  }
  // Range defaults to one [0 1] pair per output, and Decode defaults to Range. Decode must supply
  // both bounds for every output.
  std::vector<float> range;
  if (auto r = stored_numbers(dict, "Range")) {
    range = *r;
  } else {
    for (size_t j = 0; j < n; ++j) {
      range.push_back(0);
      range.push_back(1);
    }
  }
  std::vector<float> decode = range;
  if (auto d = stored_numbers(dict, "Decode")) decode = *d;
  if (decode.size() < 2 * n) return std::nullopt;
  // The largest raw sample is 2^bps − 1, for example 255 at 8 bits or 65535 at 16.
  const float maxv = static_cast<float>((uint32_t(1) << bps) - 1);
  // Decodes output j of grid point i, then clamps it to its Range pair when that pair exists,
  // whichever bound comes first.
  auto value = [&](uint64_t i, size_t j) {
    const float s = static_cast<float>(sample_at(*data, i * n + j, bps));
    float v = decode[2 * j] + (decode[2 * j + 1] - decode[2 * j]) * s / maxv;
    if (range.size() > 2 * j + 1) {
      const float lo = std::min(range[2 * j], range[2 * j + 1]), hi = std::max(range[2 * j], range[2 * j + 1]);
      v = std::clamp(v, lo, hi);
    }
    return v;
  };
  SeparationTable table{};
  // The floor keeps a collapsed Domain (d0 == d1) from dividing by zero.
  const float span = std::max(std::fabs(d1 - d0), 0.000001f);
  const float elo = std::min(e0, e1), ehi = std::max(e0, e1);
  // With default arrays and S = 2, t = 128 gives x ≈ 0.502, e ≈ 0.502, i0 = 0, i1 = 1 and f ≈
  // 0.502, about midway between the two samples.
  for (int t = 0; t < 256; ++t) {
    const float x = static_cast<float>(t) / 255.0f;
    const float u = clamp01((x - d0) / span);
    const float e = std::clamp(e0 + u * (e1 - e0), elo, ehi);
    // A negative or NaN floor becomes sample 0, and anything past the last sample is pinned to S −
    // 1.
    float fl = std::floor(e);
    if (!(fl >= 0)) fl = 0;
    uint64_t i0 = fl > static_cast<float>(S - 1) ? S - 1 : static_cast<uint64_t>(fl);
    if (i0 > S - 1) i0 = S - 1;
    // At the last sample i1 equals i0, so no read goes past the grid.
    const uint64_t i1 = std::min(i0 + 1, S - 1);
    const float f = clamp01(e - static_cast<float>(i0));
    float out[4] = {0, 0, 0, 0};
    for (size_t j = 0; j < n; ++j) {
      const float a = value(i0, j), b = value(i1, j);
      out[j] = clamp01(a + (b - a) * f);
    }
    table[t] = rgb_of_outputs(family, out);
  }
  return table;
}

// Expects [/Separation name alternate tintTransform]. The alternate must resolve to a device
// family, and the tint transform must be a stream or a dictionary. A bare dictionary has no sample
// data, so it can only succeed as an exponential function.
std::optional<SeparationTable> separation(const Doc& doc, const pdfobj::Object& array, int depth) {
  if (array.size() < 4) return std::nullopt;
  auto family = direct_of(doc, array.at(2), depth);
  if (!family) return std::nullopt;
  auto fn = resolve_object(doc, array.at(3));
  if (!fn) return std::nullopt;
  pdfobj::Object dict;
  std::optional<std::string> data;
  if (fn->is_stream()) {
    dict = fn->stream_dict();
    auto d = doc.stream_data(*fn);
    if (d) data = std::move(*d);
  } else if (fn->is_dictionary()) {
    dict = *fn;
  } else {
    return std::nullopt;
  }
  // FunctionType 2 takes the exponential path. Type 0, a missing type or a non-number type falls
  // through to sampled; any other type is refused.
  if (dict.has_key("FunctionType")) {
    if (auto t = stored_number(dict.get("FunctionType"))) {
      const double r = round_or_zero(*t);
      if (r == 2) return parse_separation_exponential_lookup(*family, dict);
      if (r != 0) return std::nullopt;
    }
  }
  return sampled_table(*family, dict, data);
}

// A name must be a device space. An array is dispatched on its first name, so [/DeviceRGB] is also
// direct. Any other family, such as Lab, DeviceN or Pattern, gives nullopt.
std::optional<RasterColorSpace> parse_space(const Doc& doc, const pdfobj::Object& o, int depth) {
  if (depth > kMaxSpaceNesting) return std::nullopt;
  auto r = resolve_object(doc, o);
  if (!r) return std::nullopt;
  if (r->is_name()) {
    auto f = direct_color_from_name(bare_name(*r));
    if (!f) return std::nullopt;
    return RasterColorSpace::direct(*f);
  }
  if (!r->is_array() || r->size() < 1) return std::nullopt;
  auto first = resolve_object(doc, r->at(0));
  if (!first || !first->is_name()) return std::nullopt;
  const std::string name = bare_name(*first);
  if (auto f = direct_color_from_name(name)) return RasterColorSpace::direct(*f);
  // Expects [/Indexed base hival lookup]. The number of entries is later derived from the lookup's
  // length.
  if (name == "Indexed") {
    if (r->size() < 4) return std::nullopt;
    auto base = direct_of(doc, r->at(1), depth);
    if (!base) return std::nullopt;
    auto lookup = lookup_table_bytes(doc, r->at(3));
    if (!lookup) return std::nullopt;
    RasterColorSpace s;
    s.kind = RasterColorSpace::Kind::Indexed;
    s.family = *base;
    s.lookup = std::make_shared<const std::string>(std::move(*lookup));
    return s;
  }
  if (name == "Separation") {
    auto table = separation(doc, *r, depth);
    if (!table) return std::nullopt;
    RasterColorSpace s;
    s.kind = RasterColorSpace::Kind::Separation;
    s.table = std::make_shared<const SeparationTable>(*table);
    return s;
  }
  if (name == "ICCBased") {
    auto f = icc_direct(doc, *r, depth);
    if (!f) return std::nullopt;
    return RasterColorSpace::direct(*f);
  }
  return std::nullopt;
}

// The entry index a component selects in a table of `entries` entries.
uint64_t table_index(float x, uint64_t entries) {
  if (entries < 2) return 0;
  const float last = static_cast<float>(entries - 1);
  double r;
  if (x <= 1.0f) {
    r = std::round(static_cast<double>(clamp01(x) * last));
  } else {
    r = std::round(static_cast<double>(std::min(last, x)));
  }
  if (!(r > 0)) return 0;
  if (r >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(r);
}

}  // namespace

// Any family other than Gray and Rgb counts as CMYK, with four components.
size_t component_count(RasterDirectColor family) {
  switch (family) {
    case RasterDirectColor::Gray: return 1;
    case RasterDirectColor::Rgb: return 3;
    default: return 4;
  }
}

// Reads one stored entry. CMYK bytes are converted without a profile: C = 255 with the rest 0
// gives (0, 255, 255). Too few bytes gives nullopt.
std::optional<Rgb8> rgb_from_bytes(RasterDirectColor family, std::string_view b) {
  switch (family) {
    case RasterDirectColor::Gray:
      if (b.empty()) return std::nullopt;
      return Rgb8{static_cast<uint8_t>(b[0]), static_cast<uint8_t>(b[0]), static_cast<uint8_t>(b[0])};
    case RasterDirectColor::Rgb:
      if (b.size() < 3) return std::nullopt;
      return Rgb8{static_cast<uint8_t>(b[0]), static_cast<uint8_t>(b[1]), static_cast<uint8_t>(b[2])};
    default: {
      if (b.size() < 4) return std::nullopt;
      float v[4];
      for (int i = 0; i < 4; ++i) v[i] = std::min(static_cast<float>(static_cast<uint8_t>(b[i])) / 255.0f, 1.0f);
      Rgb8 out;
      for (int i = 0; i < 3; ++i) out[i] = to_byte(clamp01((1 - v[i]) * (1 - v[3])));
      return out;
    }
  }
}

// The public entry point starts the nesting count at zero.
std::optional<RasterColorSpace> parse_raster_color_space(const Doc& doc, const pdfobj::Object& o) {
  return parse_space(doc, o, 0);
}

// Short and full device names are answered first, and only then is the resource map consulted. So
// a resource key named like a device space is never looked up, and other keys must match exactly.
std::optional<RasterColorSpace> resolve_named_color_space(const ColorSpaceMap& spaces, std::string_view name) {
  if (name == "G" || name == "DeviceGray") return RasterColorSpace::direct(RasterDirectColor::Gray);
  if (name == "RGB" || name == "DeviceRGB") return RasterColorSpace::direct(RasterDirectColor::Rgb);
  if (name == "CMYK" || name == "DeviceCMYK") return RasterColorSpace::direct(RasterDirectColor::Cmyk);
  auto it = spaces.find(std::string(name));
  if (it == spaces.end()) return std::nullopt;
  return it->second;
}

// Takes names without their slash, as bare_name returns them.
std::optional<RasterDirectColor> direct_color_from_name(std::string_view name) {
  if (name == "DeviceGray") return RasterDirectColor::Gray;
  if (name == "DeviceRGB") return RasterDirectColor::Rgb;
  if (name == "DeviceCMYK") return RasterDirectColor::Cmyk;
  return std::nullopt;
}

std::optional<RasterDirectColor> parse_icc_based_direct_color(const Doc& doc, const pdfobj::Object& array) {
  return icc_direct(doc, array, 0);
}

std::optional<SeparationTable> parse_separation_lookup(const Doc& doc, const pdfobj::Object& array) {
  return separation(doc, array, 0);
}

// Each output is C0 + p·(C1 − C0) with p = (t/255)^N, so N = 2 and t = 128 give p ≈ 0.252. Missing
// C0 or C1 entries default to 0 and 1 per output. A missing or non-number N gives a linear curve.
SeparationTable parse_separation_exponential_lookup(RasterDirectColor family, const pdfobj::Object& dict) {
  const size_t n = component_count(family);
  std::vector<float> c0, c1;
  if (auto a = stored_numbers(dict, "C0")) c0 = *a; else c0.assign(n, 0.0f);
  if (auto a = stored_numbers(dict, "C1")) c1 = *a; else c1.assign(n, 1.0f);
  float N = 1.0f;
  if (dict.has_key("N")) {
    if (auto v = stored_number(dict.get("N"))) N = static_cast<float>(*v);
  }
  // The floor keeps the exponent positive, so tint 0 never raises zero to a negative power.
  N = std::max(N, 0.001f);
  SeparationTable table{};
  for (int t = 0; t < 256; ++t) {
    const float p = std::pow(static_cast<float>(t) / 255.0f, N);
    float out[4] = {0, 0, 0, 0};
    for (size_t j = 0; j < n; ++j) {
      const float a = j < c0.size() ? c0[j] : 0.0f;
      const float b = j < c1.size() ? c1[j] : 1.0f;
      out[j] = clamp01(a + (b - a) * p);
    }
    table[t] = rgb_of_outputs(family, out);
  }
  return table;
}

// The Indexed lookup may be a literal string or a stream; a stream whose data cannot be read gives
// nullopt.
std::optional<std::string> lookup_table_bytes(const Doc& doc, const pdfobj::Object& o) {
  auto r = resolve_object(doc, o);
  if (!r) return std::nullopt;
  if (r->is_string()) return r->string_value();
  if (r->is_stream()) {
    auto d = doc.stream_data(*r);
    if (d) return std::move(*d);
  }
  return std::nullopt;
}

// Without a space, the number of components picks the family: 1 for gray, 3 for RGB, 4 for CMYK,
// and any other count gives nullopt.
std::optional<types::Color> color_from_components_in_space(const std::vector<float>& c,
                                                           const std::optional<RasterColorSpace>& space) {
  if (!space) {
    if (c.size() == 1) return types::Color{clamp01(c[0]), clamp01(c[0]), clamp01(c[0])};
    if (c.size() == 3) return types::Color{clamp01(c[0]), clamp01(c[1]), clamp01(c[2])};
    if (c.size() == 4) return cmyk_to_rgb(c[0], c[1], c[2], c[3]);
    return std::nullopt;
  }
  switch (space->kind) {
    case RasterColorSpace::Kind::Direct: {
      const size_t need = component_count(space->family);
      // Extra components beyond what the family needs are ignored.
      if (c.size() < need) return std::nullopt;
      if (space->family == RasterDirectColor::Gray) return types::Color{clamp01(c[0]), clamp01(c[0]), clamp01(c[0])};
      if (space->family == RasterDirectColor::Rgb) return types::Color{clamp01(c[0]), clamp01(c[1]), clamp01(c[2])};
      return cmyk_to_rgb(c[0], c[1], c[2], c[3]);
    }
    case RasterColorSpace::Kind::Indexed: {
      if (c.empty() || !space->lookup) return std::nullopt;
      const size_t comps = component_count(space->family);
      // A trailing partial entry is dropped: 767 bytes of RGB give 255 entries.
      const uint64_t entries = space->lookup->size() / comps;
      if (entries < 1) return std::nullopt;
      const uint64_t idx = table_index(c[0], entries);
      if (idx >= entries) return std::nullopt;
      auto rgb = rgb_from_bytes(space->family, std::string_view(*space->lookup).substr(idx * comps, comps));
      if (!rgb) return std::nullopt;
      return types::Color{(*rgb)[0] / 255.0f, (*rgb)[1] / 255.0f, (*rgb)[2] / 255.0f};
    }
    case RasterColorSpace::Kind::Separation: {
      if (c.empty() || !space->table) return std::nullopt;
      // Tints index the prebuilt 256-entry table with the same rounding, so tint 0.5 reads entry
      // 128.
      const uint64_t idx = table_index(c[0], 256);
      if (idx >= 256) return std::nullopt;
      const Rgb8& e = (*space->table)[idx];
      return types::Color{e[0] / 255.0f, e[1] / 255.0f, e[2] / 255.0f};
    }
  }
  return std::nullopt;
}

// A plain complement conversion without a colour profile, with every input clamped first.
types::Color cmyk_to_rgb(float c, float m, float y, float k) {
  c = clamp01(c);
  m = clamp01(m);
  y = clamp01(y);
  k = clamp01(k);
  return types::Color{(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
}

// Advances `cursor` by `bits` and scales the value to 0..255: 4 bits holding 10 give 10 × 255 / 15
// = 170. When the data runs out partway, the cursor has already moved past the bits that were
// read.
std::optional<uint8_t> read_packed_sample(std::string_view data, uint64_t& cursor, uint32_t bits) {
  if (bits == 0 || bits > 8) return std::nullopt;
  uint32_t v = 0;
  for (uint32_t i = 0; i < bits; ++i) {
    const uint64_t byte = cursor / 8;
    if (byte >= data.size()) return std::nullopt;
    v = (v << 1) | ((static_cast<uint8_t>(data[static_cast<size_t>(byte)]) >> (7 - cursor % 8)) & 1u);
    ++cursor;
  }
  return static_cast<uint8_t>(v * 255u / ((1u << bits) - 1u));
}

// Integers are widened to double; any other kind gives nullopt.
std::optional<double> number_of(const pdfobj::Object& o) {
  if (o.is_integer()) return static_cast<double>(o.integer_value());
  if (o.is_real()) return o.number_value();
  return std::nullopt;
}

std::optional<float> obj_to_f32(const pdfobj::Object& o) {
  if (o.is_indirect()) return std::nullopt;
  if (o.is_integer()) return static_cast<float>(o.integer_value());
  if (o.is_real()) return static_cast<float>(o.number_value());
  return std::nullopt;
}

// Unlike obj_to_f32, follows a reference before reading the number.
std::optional<float> resolved_obj_to_f32(const Doc& doc, const pdfobj::Object& o) {
  auto r = resolve_object(doc, o);
  if (!r) return std::nullopt;
  if (r->is_integer()) return static_cast<float>(r->integer_value());
  if (r->is_real()) return static_cast<float>(r->number_value());
  return std::nullopt;
}

}  // namespace vellora::pdf_raster
