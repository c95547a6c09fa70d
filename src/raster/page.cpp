// The page rasteriser: page sizes in pixels, one Cairo image per page, PNG encoding.
#include <cstring>

#include "imaging/encode.h"
#include "raster/detail/context.h"
#include "raster/limits.h"

namespace vellora::raster {

namespace {

// Gives the decimal text of a 128-bit integer by prepending one digit per division by 10, because
// std::to_string has no __int128 overload; for example, -5 gives u = 5, then "5", then "-5".
std::string i128_text(__int128 v) {
  if (v == 0) return "0";
  const bool neg = v < 0;
  // Negating v + 1 and adding 1 back keeps the most negative __int128 in range, where plain -v
  // would overflow.
  unsigned __int128 u = neg ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  std::string s;
  while (u) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  return neg ? "-" + s : s;
}

// Straight RGBA in place of Cairo's premultiplied native-endian ARGB words.
void to_straight_rgba(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      uint32_t px;
      std::memcpy(&px, row + x * 4, 4);
      // A Cairo ARGB32 pixel is one native-endian word with alpha in the top byte; reading it with
      // memcpy keeps the channel order independent of the byte order.
      const uint32_t a = px >> 24;
      uint32_t r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
      // Un-premultiplies with rounding, for example a = 128, r = 64 gives (16320 + 64) / 128 =
      // 128; min clamps any stored component above alpha, and alpha 0 or 255 keeps the stored
      // values.
      if (a != 255 && a != 0) {
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
      }
      // Writes the bytes back in R, G, B, A memory order, overwriting the word that was just read.
      row[x * 4 + 0] = static_cast<unsigned char>(r);
      row[x * 4 + 1] = static_cast<unsigned char>(g);
      row[x * 4 + 2] = static_cast<unsigned char>(b);
      row[x * 4 + 3] = static_cast<unsigned char>(a);
    }
  }
}

}  // namespace

base::Result<uint32_t> pt_milli_to_px_u32(int64_t pt_milli, uint32_t dpi) {
  if (dpi == 0) return base::make_error(error::VelloraError::invalid_config("dpi must be > 0"));
  // The product is taken in __int128, so no int64 by uint32 value can overflow; 72000 is 72 points
  // per inch times 1000 milli.
  const __int128 p = static_cast<__int128>(pt_milli) * dpi;
  // Rounds half away from zero; for example 612000 at 150 dpi gives 91800000 / 72000 = 1275, and p
  // = -36000 gives -1.
  const __int128 px = p >= 0 ? (p + 36000) / 72000 : -((36000 - p) / 72000);
  const std::string tail = " for pt_milli=" + std::to_string(pt_milli) + " dpi=" + std::to_string(dpi);
  if (px <= 0) {
    return base::make_error(
        error::VelloraError::invalid_config("invalid non-positive pixel dimension " + i128_text(px) + tail));
  }
  // 4294967295 is the largest uint32_t.
  if (px > 4294967295) {
    return base::make_error(error::VelloraError::invalid_config("pixel dimension out of range: " + i128_text(px) + tail));
  }
  return static_cast<uint32_t>(px);
}

base::Result<std::vector<std::string>> document_to_png_pages(const canvas::Document& doc, uint32_t dpi,
                                                             const font::FontRegistry* fonts, bool shape_text) {
  // Zero is replaced here, so the dpi-0 error of pt_milli_to_px_u32 never comes from this path.
  if (dpi == 0) dpi = kDefaultDpi;
  auto wpx = pt_milli_to_px_u32(doc.page_size.width.to_milli(), dpi);
  if (!wpx) return base::make_error(std::move(wpx).error());
  auto hpx = pt_milli_to_px_u32(doc.page_size.height.to_milli(), dpi);
  if (!hpx) return base::make_error(std::move(hpx).error());
  std::vector<std::string> out;
  // The size conversions run first, so a bad page size is an error even when there are no pages.
  if (doc.pages.empty()) return out;
  const uint32_t w = *wpx, h = *hpx;
  // Refused before any pixel is allocated.
  if (w > kMaxPageSide || h > kMaxPageSide || uint64_t(w) * h > kMaxPagePixels) {
    return base::make_error(error::VelloraError::invalid_config("invalid raster size " + std::to_string(w) + "x" +
                                                                std::to_string(h) + " at " + std::to_string(dpi) +
                                                                " DPI"));
  }
  const float s = static_cast<float>(dpi) / 72.0f;
  const float W = doc.page_size.width.to_f32(), H = doc.page_size.height.to_f32();
  detail::CallContext call;
  call.fonts = fonts;
  call.shape_text = shape_text;
  // Maps points to pixels and flips y: y' = -s·y + s·H, so page y 0 lands on the bottom row.
  call.base = Transform{s, 0, 0, -s, 0, s * H};
  call.width_px = w;
  call.height_px = h;
  for (const canvas::Page& page : doc.pages) {
    // Each page gets its own surface, and every error path below destroys it before returning.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return base::make_error(error::VelloraError::invalid_config("invalid raster size " + std::to_string(w) + "x" +
                                                                  std::to_string(h) + " at " + std::to_string(dpi) +
                                                                  " DPI"));
    }
    base::Result<void> drawn;
    {
      detail::PageContext pc{&call, surface, cairo_create(surface)};
      cairo_set_source_rgba(pc.cr, 1, 1, 1, 1);
      cairo_paint(pc.cr);
      if (cairo_status(pc.cr) != CAIRO_STATUS_SUCCESS) {
        drawn = base::make_error(error::VelloraError::asset(cairo_status_to_string(cairo_status(pc.cr))));
      } else {
        // A fresh RasterState for each page keeps state from one page out of the next.
        detail::RasterState state;
        drawn = detail::render_commands(pc, page.commands, state, H, W, 0);
      }
      // The context is destroyed inside the block, before the surface pixels are read or freed.
      cairo_destroy(pc.cr);
    }
    if (!drawn) {
      cairo_surface_destroy(surface);
      return base::make_error(std::move(drawn).error());
    }
    to_straight_rgba(surface);
    // The stride is passed because Cairo rows may be wider than w·4 bytes.
    auto png = imaging::encode_png_rgba(cairo_image_surface_get_data(surface), w, h,
                                        static_cast<size_t>(cairo_image_surface_get_stride(surface)));
    cairo_surface_destroy(surface);
    if (!png) return base::make_error(error::VelloraError::asset("png encode failed: " + png.error()));
    out.push_back(std::move(*png));
  }
  return out;
}

}  // namespace vellora::raster
