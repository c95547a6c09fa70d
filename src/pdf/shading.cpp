// Shading objects for gradients: stop normalisation, one exponential function per stop pair, stitching, and the
// flip of the gradient's points into PDF space.
#include "pdf/shading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/siphash.h"
#include "pdf/primitives.h"

namespace vellora::pdf {

namespace {

// NaN maps to 0, like negative values.
float clamp01(float v) {
  if (std::isnan(v) || v < 0.0f) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

// The bytes are taken least significant first, so the hash does not depend on the host's byte
// order. 0.0 and -0.0 hash differently.
void write_float(base::SipHasher13& h, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  char b[4] = {char(bits & 0xFF), char((bits >> 8) & 0xFF), char((bits >> 16) & 0xFF), char(bits >> 24)};
  h.write(std::string_view(b, 4));
}

std::string components_text(const types::Color& c, bool cmyk) {
  std::string out;
  for (float v : color_components(c, cmyk)) {
    if (!out.empty()) out += ' ';
    append_fmt(out, v);
  }
  return out;
}

std::string ref(uint64_t n) { return std::to_string(n) + " 0 R"; }

}  // namespace

// RGB components pass through unclamped, while the CMYK path clamps. For example, r=1, g=0.5, b=0
// gives k=0 and CMYK 0 0.5 1 0.
std::vector<float> color_components(const types::Color& color, bool cmyk) {
  if (!cmyk) return {color.r, color.g, color.b};
  const float r = clamp01(color.r), g = clamp01(color.g), b = clamp01(color.b);
  const float k = 1.0f - std::max(r, std::max(g, b));
  // When k is this close to 1, the denominator 1 − k is near zero, so pure black is returned
  // instead of dividing.
  if (k >= 0.999999f) return {0.0f, 0.0f, 0.0f, 1.0f};
  return {clamp01((1.0f - r - k) / (1.0f - k)), clamp01((1.0f - g - k) / (1.0f - k)),
          clamp01((1.0f - b - k) / (1.0f - k)), clamp01(k)};
}

ShadingObjects shading_to_objects(const types::Shading& shading, uint64_t first_id, types::Pt flip_height,
                                  bool cmyk) {
  // This normalisation leaves at least two stops spanning 0 to 1. A single stop {0.3, red} becomes
  // {0.3, red}, {1, red}, and then a red stop is inserted at 0, giving three stops. The stable
  // sort keeps equal offsets in their given order, which preserves hard edges.
  std::vector<types::ShadingStop> stops = shading.stops();
  if (stops.empty()) {
    stops = {types::ShadingStop{0.0f, {}}, types::ShadingStop{1.0f, {}}};
  } else if (stops.size() == 1) {
    stops.push_back(types::ShadingStop{1.0f, stops[0].color});
  }
  for (auto& s : stops) s.offset = clamp01(s.offset);
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
  if (stops.front().offset > 0.0f) stops.insert(stops.begin(), types::ShadingStop{0.0f, stops.front().color});
  if (stops.back().offset < 1.0f) stops.push_back(types::ShadingStop{1.0f, stops.back().color});

  ShadingObjects out;
  uint64_t next = first_id;
  std::vector<uint64_t> functions;
  // Body k gets id first_id + k, so the order of the bodies and the order of the ids must stay in
  // step.
  for (size_t i = 1; i < stops.size(); ++i) {
    out.bodies.push_back("<< /FunctionType 2 /Domain [0 1] /C0 [" + components_text(stops[i - 1].color, cmyk) +
                         "] /C1 [" + components_text(stops[i].color, cmyk) + "] /N 1 >>");
    functions.push_back(next++);
  }
  uint64_t function = functions.front();
  // Stitching is added only for two or more pairs. Bounds are the interior offsets, one fewer than
  // the number of functions. For example, stops at 0, 0.4 and 1 give Bounds [0.4] and Encode [0 1
  // 0 1].
  if (functions.size() > 1) {
    std::string refs, bounds, encode;
    for (size_t i = 0; i < functions.size(); ++i) {
      if (i) refs += ' ', encode += ' ';
      refs += ref(functions[i]);
      encode += "0 1";
    }
    for (size_t i = 1; i + 1 < stops.size(); ++i) {
      if (i > 1) bounds += ' ';
      append_fmt(bounds, stops[i].offset);
    }
    out.bodies.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" + refs + "] /Bounds [" + bounds +
                         "] /Encode [" + encode + "] >>");
    function = next++;
  }
  // PDF's y axis points up, so each y becomes h − y, while radii stay unchanged. For example, h =
  // 792 and y0 = 100 give 692.
  const float h = flip_height.to_f32();
  const char* cs = cmyk ? "/DeviceCMYK" : "/DeviceRGB";
  std::string coords;
  auto add = [&](float v) {
    if (!coords.empty()) coords += ' ';
    append_fmt(coords, v);
  };
  int type = 2;
  if (const auto* a = std::get_if<types::ShadingAxial>(&shading.kind)) {
    add(a->x0), add(h - a->y0), add(a->x1), add(h - a->y1);
  } else {
    const auto& r = std::get<types::ShadingRadial>(shading.kind);
    type = 3;
    add(r.x0), add(h - r.y0), add(r.r0), add(r.x1), add(h - r.y1), add(r.r1);
  }
  out.bodies.push_back("<< /ShadingType " + std::to_string(type) + " /ColorSpace " + cs + " /Coords [" + coords +
                       "] /Function " + ref(function) + " /Extend [true true] >>");
  // The shading takes the last id. next_id is first_id + pairs + (1 if stitched) + 1.
  out.shading_id = next++;
  out.next_id = next;
  return out;
}

// A tag byte separates the axial and radial kinds, and the stop count is length-prefixed. The
// stops are hashed as given, before normalisation; the flip height and colour space are not part
// of the hash.
uint64_t hash_shading(const types::Shading& shading) {
  base::SipHasher13 h;
  if (const auto* a = std::get_if<types::ShadingAxial>(&shading.kind)) {
    h.write(std::string_view("\x01", 1));
    for (float v : {a->x0, a->y0, a->x1, a->y1}) write_float(h, v);
  } else {
    const auto& r = std::get<types::ShadingRadial>(shading.kind);
    h.write(std::string_view("\x02", 1));
    for (float v : {r.x0, r.y0, r.r0, r.x1, r.y1, r.r1}) write_float(h, v);
  }
  const auto& stops = shading.stops();
  h.write_u64(stops.size());
  for (const auto& s : stops) {
    for (float v : {s.offset, s.color.r, s.color.g, s.color.b}) write_float(h, v);
  }
  return h.finish();
}

// Unlike optional_content_resources, the names are written without escaping, so they must already
// be valid name bodies.
std::string shading_resources(const std::vector<std::pair<std::string, uint64_t>>& entries) {
  std::string out = "<< ";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ' ';
    out += '/' + entries[i].first + ' ' + ref(entries[i].second);
  }
  return out + " >>";
}

}  // namespace vellora::pdf
