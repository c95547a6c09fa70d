/*
 * Encodes 8-bit RGBA rows as a PNG held in memory. encode_png_rgba refuses an empty size, then
 * encode_raw drives libpng. Its write callback appends each chunk to the output string. On error,
 * libpng's message is copied into EncodeState, and the longjmp makes encode_raw return false. The
 * caller turns that message into the error result.
 */
#include "imaging/encode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace vellora::imaging {

namespace {

struct EncodeState {
  std::string* out;
  // Starts empty because encode_png_rgba zero-initialises it; filled by png_encode_error or by
  // encode_raw's own failures.
  char message[256];
};

void png_write_to(png_structp png, png_bytep data, png_size_t n) {
  auto* st = static_cast<EncodeState*>(png_get_io_ptr(png));
  st->out->append(reinterpret_cast<const char*>(data), n);
}

// Output goes into a string, so there is nothing to flush.
void png_flush_nothing(png_structp) {}

void png_encode_error(png_structp png, png_const_charp msg) {
  auto* st = static_cast<EncodeState*>(png_get_error_ptr(png));
  std::snprintf(st->message, sizeof st->message, "%s", msg ? msg : "unknown libpng error");
  png_longjmp(png, 1);
}

void png_encode_warning(png_structp, png_const_charp) {}

// libpng's setjmp cannot share a frame with objects that have destructors, so the work lives here.
bool encode_raw(const uint8_t* rgba, uint32_t width, uint32_t height, size_t stride, EncodeState* st) {
  // st serves as the error pointer here and as the io pointer below, so both callbacks reach the
  // same state.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, st, png_encode_error, png_encode_warning);
  if (!png) {
    std::snprintf(st->message, sizeof st->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(st->message, sizeof st->message, "out of memory");
    return false;
  }
  // Any libpng failure while writing ends here, with st->message already set by png_encode_error.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, st, png_write_to, png_flush_nothing);
  // Level 1 with the Sub/Up filters: pages are mostly flat colour, where fast settings lose little size.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    // Each row reads width * 4 bytes from its start; stride sets only where the rows begin.
    png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * stride));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

base::Result<std::string, std::string> encode_png_rgba(const uint8_t* rgba, uint32_t width, uint32_t height,
                                                       size_t stride) {
  std::string out;
  // out collects the encoded bytes through st; on failure it is discarded with whatever was
  // written.
  EncodeState st{&out, {0}};
  if (width == 0 || height == 0) return base::make_error(std::string("invalid image size"));
  if (!encode_raw(rgba, width, height, stride, &st)) return base::make_error(std::string(st.message));
  return out;
}

}  // namespace vellora::imaging
