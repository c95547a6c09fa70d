// Images of DrawImage: data URIs and files, decoded by media type, premultiplied, cached within a byte budget.
#include <cstring>

#include "base/base64.h"
#include "base/file_io.h"
#include "imaging/decode.h"
#include "raster/detail/context.h"
#include "raster/limits.h"

namespace vellora::raster {

// Chooses the decoder by substring of the media type, so "image/png" goes to the PNG decoder and
// "image/jpg" or "image/jpeg" to the JPEG one. Anything else, including no type, goes to the
// generic decoder.
std::optional<Pixmap> decode_image_to_pixmap(std::string_view bytes, std::optional<std::string_view> mime) {
  // This per-thread counter goes up on every call, including calls whose decode then fails.
  ++detail::decode_attempts();
  std::optional<imaging::DecodedImage> img;
  if (mime && mime->find("png") != std::string_view::npos) {
    img = imaging::decode_png_image(bytes);
  } else if (mime && (mime->find("jpeg") != std::string_view::npos || mime->find("jpg") != std::string_view::npos)) {
    img = imaging::decode_jpeg_image(bytes);
  } else {
    img = imaging::decode_image(bytes);
  }
  // Rejects a decode whose buffer is not exactly four bytes per pixel, so the loops below and in
  // to_surface never read past the end.
  if (!img || img->rgba.size() != static_cast<size_t>(img->width) * img->height * 4) return std::nullopt;
  Pixmap pm;
  pm.width = img->width;
  pm.height = img->height;
  pm.rgba = std::move(img->rgba);
  auto* p = reinterpret_cast<unsigned char*>(pm.rgba.data());
  const size_t n = pm.rgba.size();
  // Premultiplies each pixel in place, because Cairo's ARGB32 surfaces expect colour already
  // scaled by alpha; alpha itself is left as decoded.
  for (size_t i = 0; i < n; i += 4) {
    const uint32_t a = p[i + 3];
    p[i] = mul255(p[i], a);
    p[i + 1] = mul255(p[i + 1], a);
    p[i + 2] = mul255(p[i + 2], a);
  }
  return pm;
}

namespace detail {

uint64_t& decode_attempts() {
  thread_local uint64_t n = 0;
  return n;
}

namespace {

std::optional<Pixmap> load_resource(std::string_view id) {
  const size_t comma = id.find(',');
  // Only a "data:" prefix together with a comma counts as a data URI; anything else is read as a
  // file path.
  if (id.substr(0, 5) == "data:" && comma != std::string_view::npos) {
    const std::string_view header = id.substr(0, comma);
    const std::string_view payload = id.substr(comma + 1);
    std::string_view media = header;
    while (media.substr(0, 5) == "data:") media.remove_prefix(5);
    media = media.substr(0, media.find(';'));
    if (media.empty()) media = "application/octet-stream";
    // The ";base64" marker may appear anywhere in the header.
    if (header.find(";base64") != std::string_view::npos) {
      auto decoded = base::base64_decode(payload);
      if (decoded) return decode_image_to_pixmap(*decoded, media);
      // Not Base64 after all: read as a file path, below.
    } else {
      return decode_image_to_pixmap(payload, media);
    }
  }
  // A file is decoded without a media type, so the generic decoder decides the format.
  auto bytes = base::read_document_file(std::string(id));
  if (!bytes) return std::nullopt;
  return decode_image_to_pixmap(*bytes, std::nullopt);
}

SurfacePtr to_surface(const Pixmap& pm) {
  // The pixels are packed as host-order 32-bit words, alpha in the top byte, then red, green and
  // blue; memcpy keeps that native layout.
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pm.width), static_cast<int>(pm.height));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const auto* src = reinterpret_cast<const unsigned char*>(pm.rgba.data());
  for (uint32_t y = 0; y < pm.height; ++y) {
    // Rows use Cairo's stride, which can be wider than width×4; the source rows are tightly
    // packed.
    unsigned char* row = data + static_cast<size_t>(y) * stride;
    const unsigned char* in = src + static_cast<size_t>(y) * pm.width * 4;
    for (uint32_t x = 0; x < pm.width; ++x) {
      const uint32_t px = (uint32_t(in[x * 4 + 3]) << 24) | (uint32_t(in[x * 4]) << 16) |
                          (uint32_t(in[x * 4 + 1]) << 8) | uint32_t(in[x * 4 + 2]);
      std::memcpy(row + x * 4, &px, 4);
    }
  }
  // Tells Cairo its pixel data changed behind its back.
  cairo_surface_mark_dirty(s);
  return SurfacePtr(s, SurfaceDeleter{});
}

}  // namespace

// Slots hold three kinds of entry: a live surface in the LRU, a failure (null surface, zero bytes)
// that is never retried, or an evicted success (null surface, nonzero bytes) that is loaded again.
SurfacePtr ImageCache::get(std::string_view id) {
  auto it = slots_.find(id);
  if (it != slots_.end()) {
    Slot& slot = it->second;
    if (slot.in_lru) {
      lru_.splice(lru_.begin(), lru_, slot.use);
      return slot.surface;
    }
    if (!slot.surface && slot.bytes == 0) return nullptr;  // a kept failure
  }
  std::optional<Pixmap> pm = load_resource(id);
  SurfacePtr surface = pm ? to_surface(*pm) : nullptr;
  // Frees the decoded pixels now that the surface holds its own copy, before the cache grows.
  pm.reset();
  Slot& slot = slots_[id];
  slot.surface = surface;
  if (!surface) {
    slot.bytes = 0;
    slot.in_lru = false;
    return nullptr;
  }
  // A surface is charged as stride × height, the bytes Cairo actually allocates.
  slot.bytes = uint64_t(cairo_image_surface_get_stride(surface.get())) *
               uint64_t(cairo_image_surface_get_height(surface.get()));
  lru_.push_front(id);
  slot.use = lru_.begin();
  slot.in_lru = true;
  total_ += slot.bytes;
  // Beyond the budget the least recently drawn goes; it decodes to the same pixels if drawn again.
  while (total_ > kImageCacheBudgetBytes && lru_.size() > 1) {
    Slot& victim = slots_[lru_.back()];
    total_ -= victim.bytes;
    victim.surface.reset();
    victim.in_lru = false;  // bytes stay non-zero: an evicted success, not a failure
    lru_.pop_back();
  }
  return surface;
}

}  // namespace detail

}  // namespace vellora::raster
