/*
 * Blurs an RGBA buffer in place, first along every row and then along every column. Each line is
 * widened into a shared int64 buffer, filtered, then clamped back to bytes. Sigmas below 2 use a
 * sampled, normalised Gaussian through direct_pass. Larger ones run box_pass three times with
 * radii from box_radii. The buffers v, tmp and prefix are sized once for the longer side and
 * reused by every line of either axis.
 */
#include "imaging/blur.h"

#include <algorithm>
#include <cmath>

namespace vellora::imaging {

namespace {

// Below this sigma three boxes approximate the Gaussian poorly; a direct kernel is cheap there.
constexpr float kDirectKernelSigma = 2.0f;

// One line of `n` pixels of 4 channels, `step` bytes between pixels, blurred through `tmp` (4 * n ints).
struct Line {
  // First byte of the line's first pixel; channel c of pixel i lives at p[i * step + c].
  uint8_t* p;
  size_t n;
  // 4 for a row and the row's byte width for a column, so both axes share load and store.
  size_t step;
};

// Copies channel c of pixel i to v[i * 4 + c]; v must hold at least 4 * n entries.
void load(const Line& l, std::vector<int64_t>& v) {
  for (size_t i = 0; i < l.n; ++i)
    for (int c = 0; c < 4; ++c) v[i * 4 + c] = l.p[i * l.step + c];
}

void store(const Line& l, const std::vector<int64_t>& v) {
  for (size_t i = 0; i < l.n; ++i)
    for (int c = 0; c < 4; ++c) l.p[i * l.step + c] = static_cast<uint8_t>(std::clamp<int64_t>(v[i * 4 + c], 0, 255));
}

// Box of half-width r with the edge pixels repeated: O(1) per pixel whatever r is, through prefix sums.
void box_pass(std::vector<int64_t>& v, size_t n, int64_t r, std::vector<int64_t>& prefix) {
  const int64_t w = 2 * r + 1;
  const int64_t last = static_cast<int64_t>(n) - 1;
  for (int c = 0; c < 4; ++c) {
    // prefix[i] is the sum of the first i values of channel c, so the window [lo, hi] sums to
    // prefix[hi + 1] - prefix[lo]; prefix needs n + 1 entries.
    prefix[0] = 0;
    for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + v[i * 4 + c];
    const int64_t first_v = v[c];
    const int64_t last_v = v[static_cast<size_t>(last) * 4 + c];
    for (int64_t i = 0; i <= last; ++i) {
      const int64_t a = i - r, b = i + r;
      int64_t sum = 0;
      // Window positions left of 0 count as the first pixel: for r = 2 at i = 0, a = -2 adds 2 *
      // first_v.
      if (a < 0) sum += std::min<int64_t>(-a, w) * first_v;
      if (b > last) sum += std::min<int64_t>(b - last, w) * last_v;
      const int64_t lo = std::max<int64_t>(a, 0), hi = std::min<int64_t>(b, last);
      if (lo <= hi) sum += prefix[static_cast<size_t>(hi + 1)] - prefix[static_cast<size_t>(lo)];
      // Writing v in place is sound because every read for this channel comes from prefix and the
      // two saved edge values.
      v[static_cast<size_t>(i) * 4 + c] = sum;
    }
  }
  // Divides each window sum by w, rounding to nearest: for w = 5 a sum of 12 gives (12 + 2) / 5 =
  // 2.
  for (size_t i = 0; i < n * 4; ++i) v[i] = (v[i] + w / 2) / w;
}

// Clamped indices repeat the edge pixels; results go to out, which is then swapped into v.
void direct_pass(std::vector<int64_t>& v, size_t n, const std::vector<float>& k, std::vector<int64_t>& out) {
  const int64_t r = static_cast<int64_t>(k.size() / 2);
  const int64_t last = static_cast<int64_t>(n) - 1;
  for (int64_t i = 0; i <= last; ++i) {
    for (int c = 0; c < 4; ++c) {
      float acc = 0.0f;
      for (int64_t j = -r; j <= r; ++j) {
        const int64_t s = std::clamp<int64_t>(i + j, 0, last);
        acc += k[static_cast<size_t>(j + r)] * static_cast<float>(v[static_cast<size_t>(s) * 4 + c]);
      }
      out[static_cast<size_t>(i) * 4 + c] = static_cast<int64_t>(std::lround(acc));
    }
  }
  v.swap(out);
}

// Half-widths of three boxes whose variances sum to sigma^2 (widths odd, differing by at most 2).
void box_radii(float sigma, int64_t radii[3]) {
  // A box of width w has variance (w^2 - 1) / 12. m boxes take the odd width wl and the rest take
  // wl + 2. For sigma 2: ideal = sqrt(17) ≈ 4.12 and wl = 3. Then m_ideal = (48 - 27 - 36 - 9) /
  // -16 = 1.5, which rounds to m = 2, giving radii 1, 1, 2.
  const double s = sigma;
  const double ideal = std::sqrt(12.0 * s * s / 3.0 + 1.0);
  int64_t wl = static_cast<int64_t>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  if (wl < 1) wl = 1;
  const int64_t wu = wl + 2;
  const double m_ideal = (12.0 * s * s - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
  const int64_t m = std::llround(m_ideal);
  for (int64_t i = 0; i < 3; ++i) radii[i] = ((i < m ? wl : wu) - 1) / 2;
}

}  // namespace

void gaussian_blur_rgba(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, float sigma) {
  // Nonpositive, NaN or infinite sigma and empty images leave the buffer untouched.
  if (!(sigma > 0.0f) || !std::isfinite(sigma) || width == 0 || height == 0) return;
  // A buffer shorter than width * height * 4 is left alone, which keeps every line access in
  // bounds.
  if (rgba.size() < static_cast<size_t>(width) * height * 4) return;
  const size_t longest = std::max(width, height);
  std::vector<int64_t> v(longest * 4), tmp(longest * 4), prefix(longest + 1);
  const bool direct = sigma < kDirectKernelSigma;
  std::vector<float> kernel;
  int64_t radii[3] = {0, 0, 0};
  if (direct) {
    // The kernel reaches 3 sigma each side: sigma 1.5 gives r = 5 and 11 taps, normalised below to
    // sum 1.
    const int r = static_cast<int>(std::ceil(3.0f * sigma));
    float total = 0.0f;
    for (int j = -r; j <= r; ++j) {
      const float w = std::exp(-0.5f * static_cast<float>(j * j) / (sigma * sigma));
      kernel.push_back(w);
      total += w;
    }
    for (float& w : kernel) w /= total;
  } else {
    box_radii(sigma, radii);
  }
  auto blur_line = [&](const Line& l) {
    load(l, v);
    if (direct) {
      direct_pass(v, l.n, kernel, tmp);
    } else {
      for (int i = 0; i < 3; ++i) box_pass(v, l.n, radii[i], prefix);
    }
    store(l, v);
    v.resize(longest * 4);
    tmp.resize(longest * 4);
  };
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  for (uint32_t y = 0; y < height; ++y) blur_line(Line{rgba.data() + y * row_bytes, width, 4});
  // Columns run after all rows, so they blur the row pass's rounded bytes.
  for (uint32_t x = 0; x < width; ++x) blur_line(Line{rgba.data() + static_cast<size_t>(x) * 4, height, row_bytes});
}

}  // namespace vellora::imaging
