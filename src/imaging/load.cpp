// Image files for the preview checks, with the failing step named; grey conversion and triangle resize.
#include "imaging/load.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "base/file_io.h"
#include "imaging/header_size.h"
#include "imaging/sniff.h"

namespace vellora::imaging {

namespace {

// Display names for failure texts; a value outside the listed cases reads as "image".
const char* format_name(ImageFormat f) {
  switch (f) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Gif: return "GIF";
    case ImageFormat::WebP: return "WebP";
    case ImageFormat::Tiff: return "TIFF";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Ico: return "ICO";
    case ImageFormat::Dds: return "DDS";
    case ImageFormat::Hdr: return "HDR";
    case ImageFormat::OpenExr: return "OpenEXR";
    case ImageFormat::Avif: return "AVIF";
    case ImageFormat::Qoi: return "QOI";
    case ImageFormat::Pnm: return "PNM";
    case ImageFormat::Farbfeld: return "farbfeld";
  }
  return "image";
}

// Lists the formats decode_image dispatches to; any other format is reported as unsupported before
// decoding is tried.
bool has_decoder(ImageFormat f) {
  switch (f) {
    case ImageFormat::Png:
    case ImageFormat::Jpeg:
    case ImageFormat::Gif:
    case ImageFormat::Bmp:
    case ImageFormat::Pnm:
    case ImageFormat::Hdr: return true;
    default: return false;
  }
}

LoadFailure failure(LoadStep step, std::string text) { return LoadFailure{step, std::move(text)}; }

// Pixel weights of one output position: source pixels [first, first + weights.size()).
struct Taps {
  uint32_t first = 0;
  std::vector<double> weights;
};

// Each output pixel weights source pixels by 1 - distance / scale, measured from its mapped
// centre. Shrinking 4 to 2, x = 0 maps to centre 1.0. Taps 0..2 then get 0.75, 0.75 and 0.25,
// which normalise to 0.43, 0.43 and 0.14. Enlarging keeps scale at 1, so an output mixes at most
// its two nearest sources.
std::vector<Taps> triangle_taps(uint32_t src, uint32_t dst) {
  std::vector<Taps> out(dst);
  const double ratio = double(src) / double(dst);
  const double support = std::max(1.0, ratio);
  const double scale = std::max(1.0, ratio);  // a shrink widens the filter
  for (uint32_t x = 0; x < dst; ++x) {
    const double centre = (double(x) + 0.5) * ratio;
    int64_t lo = int64_t(std::floor(centre - support));
    int64_t hi = int64_t(std::ceil(centre + support));
    // The window is cut to the source. Edge outputs then have fewer taps, and renormalising below
    // keeps their weights summing to 1.
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, int64_t(src));
    Taps& t = out[x];
    double sum = 0;
    for (int64_t i = lo; i < hi; ++i) {
      const double d = std::fabs((double(i) + 0.5 - centre) / scale);
      const double w = d < 1.0 ? 1.0 - d : 0.0;
      t.weights.push_back(w);
      sum += w;
    }
    t.first = uint32_t(lo);
    if (sum > 0) {
      for (double& w : t.weights) w /= sum;
    } else if (!t.weights.empty()) {
      // Cannot happen for a centre inside the source, kept so that every output pixel has a source.
      t.weights.assign(t.weights.size(), 1.0 / double(t.weights.size()));
    }
  }
  return out;
}

uint8_t round_grey(double v) {
  // Halves round up, so 127.5 becomes 128. NaN and negatives give 0, and anything from 255 up
  // gives 255.
  const double r = std::floor(v + 0.5);
  if (!(r > 0)) return 0;
  if (r >= 255) return 255;
  return uint8_t(r);
}

}  // namespace

base::Result<DecodedImage, LoadFailure> decode_image_reporting(std::string_view bytes) {
  const std::optional<ImageFormat> format = sniff_image_format(bytes);
  // Only an unknown signature is a Detect failure; every later refusal is reported as Decode.
  if (!format) return base::make_error(failure(LoadStep::Detect, "unrecognised image signature"));
  if (!has_decoder(*format)) {
    return base::make_error(failure(LoadStep::Decode, std::string(format_name(*format)) + " images are not supported"));
  }
  // Only a readable, nonzero header size is screened here. A missing or zero size falls through to
  // decode_image, whose decoders check the budget again.
  if (auto size = declared_size(bytes, *format);
      size && size->width > 0 && size->height > 0 && !within_pixel_budget(size->width, size->height)) {
    return base::make_error(failure(
        LoadStep::Decode, "image too large (" + std::to_string(size->width) + "x" + std::to_string(size->height) + ")"));
  }
  std::optional<DecodedImage> img = decode_image(bytes);
  if (!img) {
    return base::make_error(
        failure(LoadStep::Decode, std::string("invalid or truncated ") + format_name(*format) + " data"));
  }
  return std::move(*img);
}

base::Result<DecodedImage, LoadFailure> load_image_file(const std::string& path) {
  // The read itself is uncapped, so the pixel budget is the only limit on what gets decoded.
  auto bytes = base::read_document_file(path, std::numeric_limits<uint64_t>::max());
  if (!bytes) return base::make_error(failure(LoadStep::Open, bytes.error().message));
  return decode_image_reporting(*bytes);
}

uint8_t grey_of(uint8_t r, uint8_t g, uint8_t b) {
  // Integer luma with weights summing to 1000: pure red 255 gives (76245 + 500) / 1000 = 76, and
  // white stays 255.
  return uint8_t((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

GreyImage rgba_to_grey(const DecodedImage& image) {
  GreyImage out;
  out.width = image.width;
  out.height = image.height;
  const size_t n = size_t(image.width) * image.height;
  out.pixels.resize(n);
  const auto* p = reinterpret_cast<const uint8_t*>(image.rgba.data());
  // Stops early if rgba is shorter than width * height * 4; the remaining pixels keep the 0 from
  // resize.
  for (size_t i = 0; i < n && i * 4 + 3 < image.rgba.size(); ++i) {
    out.pixels[i] = char(grey_of(p[i * 4], p[i * 4 + 1], p[i * 4 + 2]));
  }
  return out;
}

GreyImage resize_grey_triangle(const GreyImage& src, uint32_t width, uint32_t height) {
  GreyImage out;
  out.width = width;
  out.height = height;
  out.pixels.assign(size_t(width) * height, '\0');
  // An empty source or target returns the zero-filled image prepared above.
  if (src.width == 0 || src.height == 0 || width == 0 || height == 0) return out;
  // Horizontal pass: every source row to `width` columns, kept unrounded for the vertical pass.
  const std::vector<Taps> hx = triangle_taps(src.width, width);
  // mid holds width columns for each source row as doubles, so rounding happens only once, in the
  // vertical pass.
  std::vector<double> mid(size_t(width) * src.height);
  for (uint32_t y = 0; y < src.height; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(src.pixels.data()) + size_t(y) * src.width;
    for (uint32_t x = 0; x < width; ++x) {
      const Taps& t = hx[x];
      double v = 0;
      for (size_t k = 0; k < t.weights.size(); ++k) v += t.weights[k] * double(row[t.first + k]);
      mid[size_t(y) * width + x] = v;
    }
  }
  const std::vector<Taps> vy = triangle_taps(src.height, height);
  for (uint32_t y = 0; y < height; ++y) {
    const Taps& t = vy[y];
    for (uint32_t x = 0; x < width; ++x) {
      double v = 0;
      // Each output row mixes the same tap rows of mid for every column.
      for (size_t k = 0; k < t.weights.size(); ++k) v += t.weights[k] * mid[size_t(t.first + k) * width + x];
      out.pixels[size_t(y) * width + x] = char(round_grey(v));
    }
  }
  return out;
}

}  // namespace vellora::imaging
