// The backdrop filter: blur and saturate what is painted inside a rounded rectangle, through a soft mask.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/blur.h"
#include "raster/detail/context.h"

namespace vellora::raster {

// Averages the lengths of the vectors (sx, kx) and (ky, sy) to get one scale for the device
// transform, then multiplies it by the radius in points. For example, sx = sy = 2 with no skew and
// a 3 pt radius gives a mean of 2 and a sigma of 6 px. A zero or negative radius gives 0.
float backdrop_blur_sigma_px(types::Pt blur_radius, const Transform& d) {
  if (blur_radius <= types::Pt::zero()) return 0.0f;
  const float mean = (std::sqrt(d.sx * d.sx + d.kx * d.kx) + std::sqrt(d.ky * d.ky + d.sy * d.sy)) / 2.0f;
  return std::max(mean, 0.0f) * std::max(blur_radius.to_f32(), 0.0f);
}

namespace detail {

namespace {

// The `!(v > 0)` test sends NaN as well as zero and negatives to 0. Values of 255 and above
// saturate, and anything between rounds to the nearest integer.
uint8_t clamp_round(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(std::lround(v));
}

}  // namespace

void apply_backdrop_filter(PageContext& page, const RasterState& st, const canvas::ApplyBackdropFilter& cmd,
                           float H) {
  const float saturate = cmd.filter.saturate;
  // With no blur and a saturation within 1e-6 of 1, the filter would change nothing, so the
  // command is skipped.
  if (cmd.filter.blur_radius <= types::Pt::zero() && std::fabs(saturate - 1.0f) <= 0.000001f) return;
  const float x = cmd.x.to_f32(), y = cmd.y.to_f32(), w = cmd.width.to_f32(), h = cmd.height.to_f32();
  // Written as `!(w > 0)` so that a NaN width or height is rejected too.
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  // Converts the top-down command y into page space, which runs bottom-up. For example, H = 800, y
  // = 100 and h = 50 give y0 = 650.
  const float y0 = H - y - h;
  Path shape;
  // Clamps the radius to the range [0, half the shorter side]. For example, w = 100, h = 40 and
  // radius 30 give r = 20.
  const float r = std::min({std::max(cmd.radius.to_f32(), 0.0f), w / 2.0f, h / 2.0f});
  if (!(r > 0.0f)) {
    if (!shape.rect(x, y0, w, h)) return;
  } else {
    // `probe` is never drawn. It is built only so that `rect`'s check (finite values, no negative
    // side) also guards the rounded path, because the move/line/cubic calls do not check.
    Path probe;
    if (!probe.rect(x, y0, w, h)) return;
    // k = 0.5522848·r is the usual control-point distance for approximating a quarter circle with
    // one cubic Bézier.
    const float k = 0.5522848f * r;
    const float x1 = x + w, y1 = y0 + h;
    shape.move_to(x + r, y0);
    shape.line_to(x1 - r, y0);
    shape.cubic_to(x1 - r + k, y0, x1, y0 + r - k, x1, y0 + r);
    shape.line_to(x1, y1 - r);
    shape.cubic_to(x1, y1 - r + k, x1 - r + k, y1, x1 - r, y1);
    shape.line_to(x + r, y1);
    shape.cubic_to(x + r - k, y1, x, y1 - r + k, x, y1 - r);
    shape.line_to(x, y0 + r);
    shape.cubic_to(x, y0 + r - k, x + r - k, y0, x + r, y0);
    shape.close();
  }
  // The same device transform drives both the mask geometry and the blur sigma.
  const Transform device = compose(st.transform, page.call->base);
  const int pw = static_cast<int>(page.call->width_px), ph = static_cast<int>(page.call->height_px);
  // The mask: the shape times the clip, anti-aliased.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, pw, ph);
  // A failed mask is recorded in `page.failure`, so the page fails as if `cr` had failed.
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    page.failure = cairo_surface_status(mask);
    cairo_surface_destroy(mask);
    return;
  }
  {
    cairo_t* mc = cairo_create(mask);
    // The clip is applied before the fill, so the mask covers shape ∩ clip. If `set_matrix`
    // refuses the transform, nothing is filled and the mask stays clear, which leads to the
    // empty-box return below.
    apply_clip(mc, st.clip.get());
    if (set_matrix(mc, device)) {
      append_path(mc, shape);
      cairo_set_source_rgba(mc, 0, 0, 0, 1);
      cairo_fill(mc);
    }
    const cairo_status_t status = cairo_status(mc);
    cairo_destroy(mc);
    if (status != CAIRO_STATUS_SUCCESS) {
      page.failure = status;
      cairo_surface_destroy(mask);
      return;
    }
  }
  // Flush before reading Cairo's pixel memory directly.
  cairo_surface_flush(mask);
  const unsigned char* m = cairo_image_surface_get_data(mask);
  const int mstride = cairo_image_surface_get_stride(mask);
  // Finds the bounding box of the non-zero mask bytes, with exclusive maxima. The start values
  // (min = size, max = 0) make an empty mask fail the `min >= max` test.
  int min_x = pw, min_y = ph, max_x = 0, max_y = 0;
  for (int yy = 0; yy < ph; ++yy) {
    const unsigned char* row = m + static_cast<size_t>(yy) * mstride;
    for (int xx = 0; xx < pw; ++xx) {
      if (row[xx]) {
        min_x = std::min(min_x, xx);
        max_x = std::max(max_x, xx + 1);
        min_y = std::min(min_y, yy);
        max_y = std::max(max_y, yy + 1);
      }
    }
  }
  if (min_x >= max_x || min_y >= max_y) {
    cairo_surface_destroy(mask);
    return;
  }
  // Page pixels are read as native 32-bit words with alpha in the top byte and premultiplied
  // colour below it, which is Cairo's ARGB32 layout.
  cairo_surface_flush(page.surface);
  unsigned char* img = cairo_image_surface_get_data(page.surface);
  const int istride = cairo_image_surface_get_stride(page.surface);
  const uint32_t rw = static_cast<uint32_t>(max_x - min_x), rh = static_cast<uint32_t>(max_y - min_y);
  // Straight RGBA copy of the region.
  std::vector<uint8_t> orig(static_cast<size_t>(rw) * rh * 4);
  for (uint32_t yy = 0; yy < rh; ++yy) {
    const unsigned char* row = img + static_cast<size_t>(min_y + yy) * istride + static_cast<size_t>(min_x) * 4;
    for (uint32_t xx = 0; xx < rw; ++xx) {
      uint32_t px;
      std::memcpy(&px, row + xx * 4, 4);
      const uint32_t a = px >> 24;
      uint8_t c[3] = {uint8_t(px >> 16), uint8_t(px >> 8), uint8_t(px)};
      // Un-premultiplies each channel as v·255/a. For example, a = 128 and v = 64 give 127.5,
      // which rounds to 128. Pixels with alpha 0 or 255 are left as they are.
      if (a != 0 && a != 255) {
        for (uint8_t& v : c) v = clamp_round(255.0f / static_cast<float>(a) * static_cast<float>(v));
      }
      uint8_t* o = &orig[(static_cast<size_t>(yy) * rw + xx) * 4];
      o[0] = c[0];
      o[1] = c[1];
      o[2] = c[2];
      o[3] = static_cast<uint8_t>(a);
    }
  }
  // `orig` is kept unfiltered so that partially covered mask pixels can blend between the two
  // versions.
  std::vector<uint8_t> filtered = orig;
  const float sigma = backdrop_blur_sigma_px(cmd.filter.blur_radius, device);
  // The blur runs only when sigma exceeds 0.05 px.
  if (sigma > 0.05f) imaging::gaussian_blur_rgba(filtered, rw, rh, sigma);
  // A negative saturation is clamped to 0. The matrix is the standard saturate colour matrix: s =
  // 0 gives grey (0.213R + 0.715G + 0.072B in each channel), and s = 1 gives the identity. Alpha
  // is never touched.
  const float s = std::max(saturate, 0.0f);
  if (std::fabs(s - 1.0f) > 0.000001f) {
    for (size_t i = 0; i < filtered.size(); i += 4) {
      const float R = filtered[i], G = filtered[i + 1], B = filtered[i + 2];
      const float r2 = (0.213f + 0.787f * s) * R + (0.715f - 0.715f * s) * G + (0.072f - 0.072f * s) * B;
      const float g2 = (0.213f - 0.213f * s) * R + (0.715f + 0.285f * s) * G + (0.072f - 0.072f * s) * B;
      const float b2 = (0.213f - 0.213f * s) * R + (0.715f - 0.715f * s) * G + (0.072f + 0.928f * s) * B;
      filtered[i] = clamp_round(r2);
      filtered[i + 1] = clamp_round(g2);
      filtered[i + 2] = clamp_round(b2);
    }
  }
  // For each covered pixel, the straight colours are blended by mask coverage and then recombined
  // with the pixel's current alpha through `mul255`. For example, coverage 128 (a ≈ 0.502) with
  // orig 200 and filtered 100 gives 150. The page alpha is written back unchanged, so a blurred
  // alpha channel is discarded.
  for (uint32_t yy = 0; yy < rh; ++yy) {
    const unsigned char* mrow = m + static_cast<size_t>(min_y + yy) * mstride + min_x;
    unsigned char* row = img + static_cast<size_t>(min_y + yy) * istride + static_cast<size_t>(min_x) * 4;
    for (uint32_t xx = 0; xx < rw; ++xx) {
      const uint8_t mb = mrow[xx];
      if (!mb) continue;
      const float a = static_cast<float>(mb) / 255.0f;
      uint32_t px;
      std::memcpy(&px, row + xx * 4, 4);
      const uint32_t alpha = px >> 24;
      const size_t o = (static_cast<size_t>(yy) * rw + xx) * 4;
      uint32_t out[3];
      for (int c = 0; c < 3; ++c) {
        const float v = static_cast<float>(orig[o + c]) * (1.0f - a) + static_cast<float>(filtered[o + c]) * a;
        out[c] = mul255(clamp_round(v), alpha);
      }
      px = (alpha << 24) | (out[0] << 16) | (out[1] << 8) | out[2];
      std::memcpy(row + xx * 4, &px, 4);
    }
  }
  // Marks the surface dirty after the direct writes so that Cairo does not rely on stale cached
  // contents.
  cairo_surface_mark_dirty(page.surface);
  cairo_surface_destroy(mask);
}

}  // namespace detail

}  // namespace vellora::raster
