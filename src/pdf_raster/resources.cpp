// Resource sets, form XObjects and image XObjects.
#include "pdf_raster/resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/base64.h"
#include "imaging/decode.h"
#include "imaging/encode.h"
#include "imaging/sniff.h"
#include "pdf_raster/interpreter.h"
#include "pdf_raster/limits.h"

namespace vellora::pdf_raster {

namespace {

// Parsed form content kept per call, in operations and in bytes of content (beyond either, forms are read again
// at every `Do`).
constexpr uint64_t kMaxCachedFormOperations = 2097152;
// 128 << 20 is 134,217,728 bytes of decoded content; together with the operation bound it caps the
// per-call form cache, and a form that would push either total past its bound is still interpreted
// but not kept (see draw_form).
constexpr uint64_t kMaxCachedFormBytes = uint64_t(128) << 20;

// Drops one leading slash when name_value carries it; any other name, the empty one included,
// comes back as it is.
std::string bare_name(const pdfobj::Object& o) {
  std::string n = o.name_value();
  return !n.empty() && n[0] == '/' ? n.substr(1) : n;
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The single error for every image XObject that image_source cannot turn into a source.
error::VelloraError unsupported() { return raster_error("unsupported image xobject encoding"); }

// Width, height, bits and colour space of an image or soft-mask dictionary.
struct SampleLayout {
  // Width and height come from dimension, so each lies in 0..2^32-1; zero is allowed here and
  // rejected by the callers that need pixels.
  uint64_t width = 0, height = 0;
  uint32_t bits = 8;
  RasterColorSpace space = RasterColorSpace::direct(RasterDirectColor::Gray);
  // One sample per pixel for Indexed and Separation spaces, where each pixel is a single index or
  // tint.
  uint64_t samples_per_pixel = 1;
  // Each row starts on a byte boundary, so this is the row's bit count rounded up to whole bytes.
  uint64_t row_bytes = 0;
};

// None when the key is missing, the value does not resolve, is not an integer, or lies outside
// 0..4294967295.
std::optional<uint64_t> dimension(const Doc& doc, const pdfobj::Object& dict, const char* key) {
  if (!dict.has_key(key)) return std::nullopt;
  auto v = resolve_object(doc, dict.get(key));
  if (!v || !v->is_integer()) return std::nullopt;
  const int64_t n = v->integer_value();
  if (n < 0 || n > 4294967295LL) return std::nullopt;
  return static_cast<uint64_t>(n);
}

// Steps 1 to 4 of sample decoding: none when any of them gives up.
std::optional<SampleLayout> sample_layout(const Doc& doc, const pdfobj::Object& dict, size_t data_size) {
  SampleLayout l;
  auto w = dimension(doc, dict, "Width"), h = dimension(doc, dict, "Height");
  if (!w || !h) return std::nullopt;
  l.width = *w;
  l.height = *h;
  // A missing, unresolvable or non-numeric BitsPerComponent keeps the default of 8; a number is
  // rounded and clamped to 0..255 first, so 7.6 becomes 8 and is accepted, while NaN becomes 0 and
  // is rejected below.
  if (dict.has_key("BitsPerComponent")) {
    auto b = resolve_object(doc, dict.get("BitsPerComponent"));
    if (b) {
      if (auto n = number_of(*b)) {
        const double r = std::isnan(*n) ? 0.0 : std::clamp(std::round(*n), 0.0, 255.0);
        l.bits = static_cast<uint32_t>(r);
      }
    }
  }
  // Only 1 to 8 bits are read; this also keeps the divisor in `scaled` nonzero and lets one byte
  // hold an 8-bit sample.
  if (l.bits < 1 || l.bits > 8) return std::nullopt;
  // Without a ColorSpace the image is read as gray; one that does not parse makes the whole layout
  // give up.
  if (dict.has_key("ColorSpace")) {
    auto s = parse_raster_color_space(doc, dict.get("ColorSpace"));
    if (!s) return std::nullopt;
    l.space = *s;
  }
  l.samples_per_pixel = l.space.kind == RasterColorSpace::Kind::Direct ? component_count(l.space.family) : 1;
  // The pixel budget is checked before anything is allocated.
  if (!imaging::within_pixel_budget(l.width, l.height)) return std::nullopt;
  const uint64_t row_bits = l.width * l.samples_per_pixel * l.bits;  // below 2^15 · 4 · 8
  // For example 10 one-bit gray pixels are 10 bits, so each row takes 2 bytes.
  l.row_bytes = (row_bits + 7) / 8;
  // The data must hold `height` full rows; dividing the data size instead of multiplying avoids
  // overflow. With 2 bytes per row, 5 rows and 9 bytes, 9 / 5 = 1 is below 2, so none.
  if (l.height != 0 && l.row_bytes > static_cast<uint64_t>(data_size) / l.height) return std::nullopt;
  return l;
}

// Reads `bits` bits most-significant first from bit offset `bit`; with 8 bits every offset is a
// multiple of 8, so the whole byte is taken. The row check in sample_layout keeps each read within
// the data.
uint32_t raw_sample(std::string_view data, uint64_t bit, uint32_t bits) {
  if (bits == 8) return static_cast<uint8_t>(data[static_cast<size_t>(bit / 8)]);
  uint32_t v = 0;
  for (uint32_t i = 0; i < bits; ++i, ++bit)
    v = (v << 1) | ((static_cast<uint8_t>(data[static_cast<size_t>(bit / 8)]) >> (7 - bit % 8)) & 1u);
  return v;
}

// Stretches 0..2^bits−1 onto 0..255 with integer division: a 1-bit 1 gives 255, a 4-bit 7 gives
// 7·255/15 = 119, and 8 bits stay unchanged.
uint8_t scaled(uint32_t s, uint32_t bits) { return static_cast<uint8_t>(s * 255u / ((1u << bits) - 1u)); }

// The RGB of one pixel whose samples start at bit `bit`; none when a lookup lies beyond its table.
std::optional<Rgb8> pixel_rgb(const SampleLayout& l, std::string_view data, uint64_t bit) {
  switch (l.space.kind) {
    case RasterColorSpace::Kind::Direct: {
      // Room for up to four components; each sample is widened to 8 bits before rgb_from_bytes
      // converts it for the family.
      char v[4];
      for (uint64_t i = 0; i < l.samples_per_pixel; ++i)
        v[i] = static_cast<char>(scaled(raw_sample(data, bit + i * l.bits, l.bits), l.bits));
      return rgb_from_bytes(l.space.family, std::string_view(v, l.samples_per_pixel));
    }
    case RasterColorSpace::Kind::Indexed: {
      // The sample is a palette index; entry s occupies `comps` bytes from s·comps, so with an RGB
      // base index 3 needs bytes 9 to 11 and a table of at least 12 bytes.
      const uint32_t s = raw_sample(data, bit, l.bits);
      const size_t comps = component_count(l.space.family);
      const std::string& lut = *l.space.lookup;
      if (uint64_t(s + 1) * comps > lut.size()) return std::nullopt;
      return rgb_from_bytes(l.space.family, std::string_view(lut).substr(s * comps, comps));
    }
    // The tint is widened to 0..255 and used as an index into the space's precomputed table of
    // colours.
    case RasterColorSpace::Kind::Separation:
      return (*l.space.table)[scaled(raw_sample(data, bit, l.bits), l.bits)];
  }
  return std::nullopt;
}

// Expands every pixel to opaque RGBA, overlays the soft mask's alpha when one decodes, and encodes
// a PNG; none when the layout fails, either dimension is zero, a palette lookup falls outside its
// table, or encoding fails.
std::optional<std::string> decode_samples_to_png(const Doc& doc, const pdfobj::Object& stream,
                                                 const std::string& data) {
  pdfobj::Object dict = stream.stream_dict();
  auto layout = sample_layout(doc, dict, data.size());
  if (!layout) return std::nullopt;
  const SampleLayout& l = *layout;
  if (l.width == 0 || l.height == 0) return std::nullopt;
  // The pixel budget checked in sample_layout bounds this allocation.
  std::string rgba(static_cast<size_t>(l.width * l.height * 4), '\0');
  for (uint64_t y = 0; y < l.height; ++y) {
    // Bit offset of the row's first sample, since rows are padded to whole bytes.
    const uint64_t row_bit = y * l.row_bytes * 8;
    for (uint64_t x = 0; x < l.width; ++x) {
      auto rgb = pixel_rgb(l, data, row_bit + x * l.samples_per_pixel * l.bits);
      if (!rgb) return std::nullopt;
      char* p = &rgba[static_cast<size_t>((y * l.width + x) * 4)];
      p[0] = static_cast<char>((*rgb)[0]);
      p[1] = static_cast<char>((*rgb)[1]);
      p[2] = static_cast<char>((*rgb)[2]);
      p[3] = static_cast<char>(255);
    }
  }
  // A soft mask that fails to decode leaves the image opaque; the loop also stops at the alpha's
  // length, which is zero when the mask was resampled from or to an empty size.
  if (dict.has_key("SMask")) {
    if (auto alpha = decode_soft_mask_alpha(doc, dict.get("SMask"), l.width, l.height)) {
      for (uint64_t i = 0; i < l.width * l.height && i < alpha->size(); ++i) rgba[static_cast<size_t>(i * 4 + 3)] = (*alpha)[i];
    }
  }
  auto png = imaging::encode_png_rgba(reinterpret_cast<const uint8_t*>(rgba.data()), static_cast<uint32_t>(l.width),
                                      static_cast<uint32_t>(l.height), static_cast<size_t>(l.width * 4));
  if (!png) return std::nullopt;
  return std::move(*png);
}

// Filter may be one name or an array of names; a missing or unresolvable Filter gives an empty
// list, and array entries that fail to resolve or are not names are skipped.
std::vector<std::string> filter_names(const Doc& doc, const pdfobj::Object& dict) {
  std::vector<std::string> out;
  if (!dict.has_key("Filter")) return out;
  auto f = resolve_object(doc, dict.get("Filter"));
  if (!f) return out;
  if (f->is_name()) {
    out.push_back(bare_name(*f));
  } else if (f->is_array()) {
    for (size_t i = 0; i < f->size(); ++i) {
      auto e = resolve_object(doc, f->at(i));
      if (e && e->is_name()) out.push_back(bare_name(*e));
    }
  }
  return out;
}

// Three outcomes: a PNG or JPEG gives a data URI; another recognised format gives none with
// `other_format` set; unrecognised bytes give none with it cleared, so the caller may try another
// road.
std::optional<std::string> sniffed_source(std::string_view bytes, bool& other_format) {
  other_format = false;
  auto fmt = imaging::sniff_image_format(bytes);
  if (!fmt) return std::nullopt;
  if (*fmt == imaging::ImageFormat::Png) return data_uri("image/png", bytes);
  if (*fmt == imaging::ImageFormat::Jpeg) return data_uri("image/jpeg", bytes);
  other_format = true;
  return std::nullopt;
}

}  // namespace

// Starts from this set and lets each of the four tables in `own` override same-named entries:
// outer /F1 → A with own /F1 → B gives B.
PdfResources PdfResources::merged(const PdfResources& own) const {
  PdfResources out = *this;
  for (const auto& [k, v] : own.fonts) out.fonts[k] = v;
  for (const auto& [k, v] : own.xobjects) out.xobjects[k] = v;
  for (const auto& [k, v] : own.ext_g_states) out.ext_g_states[k] = v;
  for (const auto& [k, v] : own.color_spaces) out.color_spaces[k] = v;
  return out;
}

// Tries `name`, then name~2, name~3 and so on; the first free label takes the program, while a
// label already holding the same buffer or equal bytes is returned as it is. With F holding X, a
// different Y is stored as F~2, and Y again returns F~2.
std::string record_font_program(std::map<std::string, FontProgram>& programs, const std::string& name,
                                 const FontProgram& program) {
  for (uint64_t k = 1;; ++k) {
    std::string label = k == 1 ? name : name + "~" + std::to_string(k);
    auto it = programs.find(label);
    if (it == programs.end()) {
      programs.emplace(label, program);
      return label;
    }
    const std::string& a = *it->second.bytes;
    const std::string& b = *program.bytes;
    if (it->second.bytes == program.bytes || a == b) return label;
  }
}

// A reference to no object is an error; anything but a dictionary gives empty resources. Within
// it, a section that is missing or not a dictionary is treated as absent.
base::Result<PdfResources> resources_from_object(const Doc& doc, const pdfobj::Object& object, CallTables& tables) {
  auto r = resolve_object(doc, object);
  if (!r) return base::make_error(std::move(r).error());
  PdfResources out;
  if (!r->is_dictionary()) return out;
  auto section = [&](const char* key) -> base::Result<std::optional<pdfobj::Object>> {
    if (!r->has_key(key)) return std::optional<pdfobj::Object>();
    auto v = resolve_object(doc, r->get(key));
    if (!v) return base::make_error(std::move(v).error());
    if (!v->is_dictionary()) return std::optional<pdfobj::Object>();
    return std::optional<pdfobj::Object>(std::move(*v));
  };
  auto fonts = section("Font");
  if (!fonts) return base::make_error(std::move(fonts).error());
  if (*fonts) {
    for (const std::string& key : (*fonts)->keys()) {
      pdfobj::Object entry = (*fonts)->get(key);
      // Only fonts given by reference are cached by object identifier; direct font dictionaries
      // are resolved again at each use.
      const bool cacheable = entry.is_indirect();
      if (cacheable) {
        auto it = tables.fonts_by_id.find(entry.id());
        if (it != tables.fonts_by_id.end()) {
          out.fonts[name_bytes_to_string(key)] = it->second;
          continue;
        }
      }
      auto font = resolve_font_resource(doc, entry);
      if (!font) return base::make_error(std::move(font).error());
      if (font->program) {
        // The font's name becomes its program's label, so the registry built from the labels
        // answers to the name the commands carry.
        font->name = record_font_program(tables.font_programs, font->name, FontProgram{font->program, font->program_kind});
        // One buffer per distinct program, so that whatever is kept per program (parsed faces) stays per program.
        font->program = tables.font_programs[font->name].bytes;
      }
      auto shared = std::make_shared<const PdfFontResource>(std::move(*font));
      if (cacheable) tables.fonts_by_id.emplace(entry.id(), shared);
      out.fonts[name_bytes_to_string(key)] = std::move(shared);
    }
  }
  auto xobjects = section("XObject");
  if (!xobjects) return base::make_error(std::move(xobjects).error());
  if (*xobjects) {
    for (const std::string& key : (*xobjects)->keys()) {
      pdfobj::Object entry = (*xobjects)->get(key);
      // Only references are kept, as identifiers, since parse_xobject looks XObjects up by
      // identifier; direct entries are dropped.
      if (entry.is_indirect()) out.xobjects[name_bytes_to_string(key)] = entry.id();
    }
  }
  auto spaces = section("ColorSpace");
  if (!spaces) return base::make_error(std::move(spaces).error());
  if (*spaces) {
    for (const std::string& key : (*spaces)->keys()) {
      // A colour space that fails to parse is left out without an error.
      if (auto s = parse_raster_color_space(doc, (*spaces)->get(key))) out.color_spaces[name_bytes_to_string(key)] = *s;
    }
  }
  auto states = section("ExtGState");
  if (!states) return base::make_error(std::move(states).error());
  if (*states) {
    for (const std::string& key : (*states)->keys()) {
      auto gs = resolve_object(doc, (*states)->get(key));
      if (!gs) return base::make_error(std::move(gs).error());
      if (!gs->is_dictionary()) continue;
      // Only ca and CA are read; a missing or non-numeric value is 1, and each is clamped to 0..1,
      // so ca 1.5 becomes 1. States that do not resolve are errors; non-dictionaries are skipped.
      float fill = 1, stroke = 1;
      if (gs->has_key("ca")) fill = obj_to_f32(gs->get("ca")).value_or(1.0f);
      if (gs->has_key("CA")) stroke = obj_to_f32(gs->get("CA")).value_or(1.0f);
      out.ext_g_states[name_bytes_to_string(key)] = {clamp01(fill), clamp01(stroke)};
    }
  }
  return out;
}

std::string data_uri(const std::string& mime, std::string_view bytes) {
  return "data:" + mime + ";base64," + base::base64_encode(bytes);
}

// Nearest-neighbour resampling: target row y takes source row y·sh/th, so with sh 2 and th 4 rows
// 0 and 1 read row 0 and rows 2 and 3 read row 1. Indices beyond the given alpha stay 255; any
// zero size gives an empty string.
std::string resize_alpha_nearest(const std::string& alpha, uint64_t sw, uint64_t sh, uint64_t tw, uint64_t th) {
  if (sw == 0 || sh == 0 || tw == 0 || th == 0) return std::string();
  std::string out(static_cast<size_t>(tw * th), static_cast<char>(255));
  for (uint64_t y = 0; y < th; ++y) {
    const uint64_t sy = std::min(sh - 1, y * sh / th);
    for (uint64_t x = 0; x < tw; ++x) {
      const uint64_t sx = std::min(sw - 1, x * sw / tw);
      const uint64_t i = sy * sw + sx;
      if (i < alpha.size()) out[static_cast<size_t>(y * tw + x)] = alpha[static_cast<size_t>(i)];
    }
  }
  return out;
}

std::optional<std::string> decode_soft_mask_alpha(const Doc& doc, const pdfobj::Object& mask, uint64_t width,
                                                  uint64_t height) {
  auto m = resolve_object(doc, mask);
  if (!m || !m->is_stream()) return std::nullopt;
  // Read through the Doc, so the mask's decoded bytes count against the page budget.
  auto data = doc.stream_data(*m);
  if (!data) return std::nullopt;
  auto layout = sample_layout(doc, m->stream_dict(), data->size());
  if (!layout) return std::nullopt;
  const SampleLayout& l = *layout;
  std::string alpha(static_cast<size_t>(l.width * l.height), '\0');
  for (uint64_t y = 0; y < l.height; ++y) {
    const uint64_t row_bit = y * l.row_bytes * 8;
    for (uint64_t x = 0; x < l.width; ++x) {
      const uint64_t bit = row_bit + x * l.samples_per_pixel * l.bits;
      uint32_t a;
      // A gray mask's widened sample is the alpha itself.
      if (l.space.kind == RasterColorSpace::Kind::Direct && l.space.family == RasterDirectColor::Gray) {
        a = scaled(raw_sample(*data, bit, l.bits), l.bits);
      } else if (l.space.kind == RasterColorSpace::Kind::Direct && l.space.family == RasterDirectColor::Rgb) {
        a = (scaled(raw_sample(*data, bit, l.bits), l.bits) + scaled(raw_sample(*data, bit + l.bits, l.bits), l.bits) +
             scaled(raw_sample(*data, bit + 2 * l.bits, l.bits), l.bits)) / 3;
      } else {
        // Other spaces go through pixel_rgb and average its RGB; a lookup beyond its table drops
        // the whole mask.
        auto rgb = pixel_rgb(l, *data, bit);
        if (!rgb) return std::nullopt;
        a = (uint32_t((*rgb)[0]) + (*rgb)[1] + (*rgb)[2]) / 3;
      }
      alpha[static_cast<size_t>(y * l.width + x)] = static_cast<char>(a);
    }
  }
  // A mask of the image's own size is used directly; any other size is resampled to it.
  if (l.width == width && l.height == height) return alpha;
  return resize_alpha_nearest(alpha, l.width, l.height, width, height);
}

// Tries three roads in order: any DCTDecode filter yields JPEG; otherwise stored bytes that sniff
// as PNG or JPEG are used directly; otherwise the decoded data is expanded to PNG or, failing
// that, sniffed.
base::Result<std::string> image_source(const Doc& doc, const pdfobj::Object& stream) {
  pdfobj::Object dict = stream.stream_dict();
  const std::vector<std::string> filters = filter_names(doc, dict);
  if (std::find(filters.begin(), filters.end(), "DCTDecode") != filters.end()) {
    // A chain ending in DCT: the general filters undone give the JPEG; otherwise the data as stored.
    if (filters.size() > 1 && filters.back() == "DCTDecode") {
      auto partial = doc.stream_data_generalized(stream);
      // The partial data is used only when it decodes and starts with a JPEG signature; otherwise
      // the stored bytes are labelled JPEG as they are.
      if (partial && imaging::has_jpeg_signature(*partial)) return data_uri("image/jpeg", *partial);
    }
    auto raw = doc.pdf.raw_stream_data(stream);
    if (!raw) return base::make_error(unsupported());
    return data_uri("image/jpeg", *raw);
  }
  // Stored bytes in a recognised format other than PNG or JPEG are an error at once; unrecognised
  // ones move on to full decoding.
  auto raw = doc.pdf.raw_stream_data(stream);
  if (raw) {
    bool other = false;
    if (auto s = sniffed_source(*raw, other)) return std::move(*s);
    if (other) return base::make_error(unsupported());
  }
  // Full decoding goes through the page's decoded-data budget.
  auto data = doc.stream_data(stream);
  if (!data) return base::make_error(unsupported());
  if (auto png = decode_samples_to_png(doc, stream, *data)) return data_uri("image/png", *png);
  bool other = false;
  if (auto s = sniffed_source(*data, other)) return std::move(*s);
  return base::make_error(unsupported());
}

namespace {

// Returns true without drawing when the form is already being interpreted, or, with limits on,
// when nesting depth or the page's form count is at its bound. The count grows before the content
// is read, so forms that then fail are counted too.
base::Result<bool> draw_form(const Doc& doc, ObjectId id, const pdfobj::Object& form, const PdfResources& resources,
                             const ParseState& state, float page_height, std::vector<canvas::Command>& commands,
                             CallTables& tables) {
  auto& progress = tables.forms_in_progress;
  // A form reached again through itself, directly or by way of other forms, is skipped, which ends
  // cycles.
  if (std::find(progress.begin(), progress.end(), id) != progress.end()) return true;
  if (tables.limits && (progress.size() >= kMaxFormNesting || tables.page.forms >= kMaxFormsPerPage)) return true;
  ++tables.page.forms;
  std::shared_ptr<const std::vector<pdfobj::ContentOperation>> ops;
  auto cached = tables.forms_by_id.find(id);
  // Parsed operations are shared per call by identifier; a miss decodes, applies the inline-image
  // fallback and parses.
  if (cached != tables.forms_by_id.end()) {
    ops = cached->second;
  } else {
    auto data = doc.stream_data(form);
    if (!data) return base::make_error(raster_error(data.error().message));
    auto decoded = decode_content_with_fallback(std::move(*data));
    if (!decoded) return base::make_error(std::move(decoded).error());
    auto parsed = pdfobj::parse_content(decoded->bytes);
    if (!parsed) return base::make_error(raster_error(parsed.error().message));
    ops = std::make_shared<const std::vector<pdfobj::ContentOperation>>(std::move(*parsed));
    const uint64_t bytes = decoded->bytes.size();
    // Kept only while both call totals stay within their bounds; otherwise this parse serves the
    // current `Do` alone.
    if (tables.cached_form_operations + ops->size() <= kMaxCachedFormOperations &&
        tables.cached_form_bytes + bytes <= kMaxCachedFormBytes) {
      tables.cached_form_operations += ops->size();
      tables.cached_form_bytes += bytes;
      tables.forms_by_id.emplace(id, ops);
    }
  }
  pdfobj::Object dict = form.stream_dict();
  // A form's own resources are read once per call.
  std::shared_ptr<const PdfResources> own;
  // Own resources are kept whatever their size; a form without Resources gets an empty set, so it
  // is not read again.
  auto known = tables.form_resources_by_id.find(id);
  if (known != tables.form_resources_by_id.end()) {
    own = known->second;
  } else {
    PdfResources read;
    if (dict.has_key("Resources")) {
      auto r = resources_from_object(doc, dict.get("Resources"), tables);
      if (!r) return base::make_error(std::move(r).error());
      read = std::move(*r);
    }
    own = std::make_shared<const PdfResources>(std::move(read));
    tables.form_resources_by_id.emplace(id, own);
  }
  const PdfResources in_force = resources.merged(*own);
  Matrix matrix;
  // A Matrix that does not parse leaves the identity.
  if (dict.has_key("Matrix")) {
    if (auto m = parse_matrix_object(dict.get("Matrix"))) matrix = *m;
  }
  // Only a Group dictionary whose S resolves to the name Transparency counts.
  bool group = false;
  if (dict.has_key("Group")) {
    auto g = resolve_object(doc, dict.get("Group"));
    if (g && g->is_dictionary() && g->has_key("S")) {
      auto s = resolve_object(doc, g->get("S"));
      group = s && s->is_name() && bare_name(*s) == "Transparency";
    }
  }
  ParseState copy = state;
  // The form's matrix applies first: a form translating by 10 drawn under a CTM scaling by 2 maps
  // its origin to 20.
  copy.ctm = state.ctm.concat(matrix);
  if (group) {
    // The current alpha folds into the group alpha: group 1 with fill 0.5 gives 0.5 for everything
    // inside.
    copy.group_fill_alpha = clamp01(state.group_fill_alpha * state.fill_alpha);
    copy.group_stroke_alpha = clamp01(state.group_stroke_alpha * state.stroke_alpha);
  }
  // Pushed before interpretation so that a nested `Do` of the same form sees it in progress.
  progress.push_back(id);
  // A fresh save stack, so the form's Q operators cannot pop states saved by the caller.
  std::vector<ParseState> stack;
  VectorOperations source(*ops);
  auto r = parse_operations(doc, source, in_force, copy, page_height, stack, commands, tables);
  if (!r) return base::make_error(std::move(r).error());
  progress.pop_back();
  return true;
}

// Maps the image's unit square through the CTM; rotated or sheared placements are dropped. With a
// 100, d 50, e 10, f 20 on an 800-point page, the image is drawn at (10, 730), 100 by 50; a
// negative a or d flips which edge is the minimum.
void place_image(const ParseState& state, float page_height, std::string source,
                 std::vector<canvas::Command>& commands, CallTables& tables) {
  const Matrix& m = state.ctm;
  if (std::fabs(m.b) > 0.0001f || std::fabs(m.c) > 0.0001f) return;
  const float x0 = std::min(m.e, m.e + m.a), x1 = std::max(m.e, m.e + m.a);
  const float y0 = std::min(m.f, m.f + m.d), y1 = std::max(m.f, m.f + m.d);
  // Written as negations so that a NaN extent is dropped as well as a zero one.
  if (!(x1 - x0 > 0.0f) || !(y1 - y0 > 0.0f)) return;
  // The source text counts at every placement, so one image drawn twice counts twice; past the
  // bound further images are dropped while interpretation goes on.
  if (tables.limits) {
    if (tables.page.image_id_bytes + source.size() > kMaxImageIdBytesPerPage) return;
    tables.page.image_id_bytes += source.size();
  }
  commands.push_back(canvas::DrawImage{types::Pt::from_f32(x0), types::Pt::from_f32(page_height - y1),
                                       types::Pt::from_f32(x1 - x0), types::Pt::from_f32(y1 - y0), std::move(source)});
}

}  // namespace

// An identifier with no object or a non-stream is an error; a missing, indirect or non-name
// Subtype and any subtype other than Form or Image are ignored.
base::Result<bool> parse_xobject(const Doc& doc, ObjectId id, const PdfResources& resources, const ParseState& state,
                                 float page_height, std::vector<canvas::Command>& commands, CallTables& tables) {
  auto obj = doc.pdf.object(id);
  if (!obj) return base::make_error(raster_error(obj.error().message));
  if (!obj->is_stream()) return base::make_error(raster_error("expected a stream, found " + obj->type_name()));
  pdfobj::Object dict = obj->stream_dict();
  if (!dict.has_key("Subtype")) return true;
  pdfobj::Object subtype = dict.get("Subtype");
  if (subtype.is_indirect() || !subtype.is_name()) return true;
  const std::string kind = bare_name(subtype);
  if (kind == "Form") return draw_form(doc, id, *obj, resources, state, page_height, commands, tables);
  if (kind != "Image") return true;
  // Each image converts once per call; a failed conversion is not stored, so its error returns at
  // every use, while each use of a stored source still passes place_image and its budget.
  auto it = tables.image_sources.find(id);
  if (it == tables.image_sources.end()) {
    auto source = image_source(doc, *obj);
    if (!source) return base::make_error(std::move(source).error());
    it = tables.image_sources.emplace(id, std::move(*source)).first;
  }
  place_image(state, page_height, it->second, commands, tables);
  return true;
}

}  // namespace vellora::pdf_raster
