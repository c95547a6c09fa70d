// Decoders behind imaging::decode_image. libpng and libjpeg-turbo report errors by longjmp, so each keeps its
// setjmp in a C-style function that holds no C++ objects; everything else converts afterwards.
#include "imaging/decode.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "imaging/detail/stb_decode.h"
#include "imaging/sniff.h"

namespace vellora::imaging {

namespace {

// ---- PNG ----------------------------------------------------------------------------------------------------

struct PngSource {
  // Read cursor over the input; png_read_from advances pos and never past size.
  const unsigned char* data;
  size_t size;
  size_t pos;
};

// Plain result of the C-style decoders: RGBA rows in a buffer the caller's allocator gave.
struct RawPixels {
  unsigned char* pixels;
  uint32_t width;
  uint32_t height;
  int channels;  // of the source
  // 1 when the JPEG carried an Adobe marker; the PNG path always sets 0.
  int adobe;
};

// Gives the decoders their output buffer once the size is known, so pixels are decoded straight into the
// caller's storage and never copied; null when it cannot be had.
using PixelAllocator = unsigned char* (*)(void* context, size_t bytes);

// Sizes the target string to exactly bytes and returns its storage. Since the function is
// noexcept, a throw from resize is turned into null rather than escaping.
unsigned char* allocate_in_string(void* context, size_t bytes) noexcept {
  try {
    auto* s = static_cast<std::string*>(context);
    s->resize(bytes);
    return reinterpret_cast<unsigned char*>(s->data());
  } catch (...) {
    return nullptr;
  }
}

void png_read_from(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // Compares against the remaining bytes rather than pos + n, so no sum can overflow. A short read
  // raises a libpng error that ends in png_decode_raw's setjmp.
  if (n > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

// Messages are dropped; png_longjmp returns to the setjmp in png_decode_raw, which reports
// failure.
void png_silent_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_silent_warning(png_structp, png_const_charp) {}

// Returns 1 with RGBA pixels in *out, or 0. Holds no C++ objects across the setjmp; the pixel buffer belongs to
// the allocator's owner.
int png_decode_raw(const unsigned char* data, size_t size, RawPixels* out, PixelAllocator alloc, void* context) {
  PngSource src = {data, size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_silent_error, png_silent_warning);
  if (png == nullptr) return 0;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 0;
  }
  // volatile so the error branch sees the value assigned after setjmp and can free it.
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  png_set_read_fn(png, &src, png_read_from);
  // Lets libpng itself refuse a side above kMaxImageSide while reading the header.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info);
  png_uint_32 h = png_get_image_height(png, info);
  // The pixel count is checked too, before any buffer is sized from w and h.
  if (!within_pixel_budget(w, h)) png_longjmp(png, 1);
  int color = png_get_color_type(png, info);
  // Counts the source's samples as stored, with a tRNS chunk counting as alpha: grey with tRNS
  // gives 2.
  int channels = (color & PNG_COLOR_MASK_COLOR) ? 3 : 1;
  if ((color & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS)) ++channels;
  // These transforms turn every colour type and depth into 8-bit RGBA. Palette and low-depth grey
  // are expanded, 16-bit is scaled down, grey is copied to RGB, and opaque alpha is added where
  // none exists.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers below assume exactly 4 bytes per pixel after the transforms; anything else is
  // refused.
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_longjmp(png, 1);
  // The allocator sizes the caller's string to w * h * 4, and the rows point straight into it.
  unsigned char* pixels = alloc(context, size_t(w) * h * 4);
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  if (pixels == nullptr || rows == nullptr) png_longjmp(png, 1);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + size_t(y) * w * 4;
  // With interlace handling on, png_read_image runs every pass into these same rows.
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  out->pixels = pixels;
  out->width = w;
  out->height = h;
  out->channels = channels;
  out->adobe = 0;
  return 1;
}

// ---- JPEG ---------------------------------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// Replaces libjpeg's default exit, which ends the process, with a jump back to jpeg_decode_raw.
void jpeg_error_exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void jpeg_silent_message(j_common_ptr) {}

// One decoded JPEG row (1, 3 or 4 samples per pixel) as RGBA; CMYK becomes RGB through its inks, which Adobe
// files store inverted.
void expand_jpeg_row(const unsigned char* s, unsigned char* d, uint32_t width, int channels, int adobe) {
  for (uint32_t x = 0; x < width; ++x, d += 4) {
    if (channels == 1) {
      d[0] = d[1] = d[2] = *s++;
    } else if (channels == 3) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
      s += 3;
    } else {
      unsigned c = s[0], m = s[1], y = s[2], k = s[3];
      // Non-Adobe samples are inverted here, so both kinds reach the formula below in the same
      // form.
      if (!adobe) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      // Each ink is scaled by black with rounding: the stored pixel 255, 0, 0, 255 gives red 255,
      // green 0, blue 0.
      d[0] = static_cast<unsigned char>((c * k + 127) / 255);
      d[1] = static_cast<unsigned char>((m * k + 127) / 255);
      d[2] = static_cast<unsigned char>((y * k + 127) / 255);
      s += 4;
    }
    d[3] = 255;
  }
}

// Returns 1 with RGBA pixels in *out (the source's component count in out->channels), or 0. Rows are decoded
// one at a time into a row buffer and expanded into the allocator's buffer.
int jpeg_decode_raw(const unsigned char* data, size_t size, RawPixels* out, PixelAllocator alloc, void* context) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  // volatile so the error branch frees whatever row held at the moment of the jump.
  unsigned char* volatile row = nullptr;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_error_exit;
  err.mgr.output_message = jpeg_silent_message;
  // Every libjpeg error from here on lands in this branch; destroying cinfo releases what the
  // library allocated.
  if (setjmp(err.jump)) {
    std::free(row);
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Refuses oversized frames from the header alone, before any decoding work.
  if (!within_pixel_budget(cinfo.image_width, cinfo.image_height)) std::longjmp(err.jump, 1);
  int channels;
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
    cinfo.out_color_space = JCS_GRAYSCALE;
    channels = 1;
  } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    cinfo.out_color_space = JCS_CMYK;
    channels = 4;
  } else {
    cinfo.out_color_space = JCS_RGB;
    channels = 3;
  }
  jpeg_start_decompress(&cinfo);
  // expand_jpeg_row indexes samples by channels, so the library must deliver exactly that count.
  if (cinfo.output_components != channels) std::longjmp(err.jump, 1);
  // The output size is checked again because the pixel buffer is sized from it.
  if (!within_pixel_budget(cinfo.output_width, cinfo.output_height)) std::longjmp(err.jump, 1);
  const int adobe = cinfo.saw_Adobe_marker ? 1 : 0;
  const size_t stride = size_t(cinfo.output_width) * channels;
  row = static_cast<unsigned char*>(std::malloc(stride));
  unsigned char* pixels = alloc(context, size_t(cinfo.output_width) * cinfo.output_height * 4);
  if (row == nullptr || pixels == nullptr) std::longjmp(err.jump, 1);
  // y is taken before each read because jpeg_read_scanlines advances output_scanline.
  while (cinfo.output_scanline < cinfo.output_height) {
    const size_t y = cinfo.output_scanline;
    JSAMPROW r = row;
    if (jpeg_read_scanlines(&cinfo, &r, 1) != 1) std::longjmp(err.jump, 1);
    expand_jpeg_row(row, pixels + y * cinfo.output_width * 4, cinfo.output_width, channels, adobe);
  }
  jpeg_finish_decompress(&cinfo);
  std::free(row);
  out->pixels = pixels;
  out->width = cinfo.output_width;
  out->height = cinfo.output_height;
  out->channels = channels;
  out->adobe = adobe;
  jpeg_destroy_decompress(&cinfo);
  return 1;
}

std::optional<DecodedImage> decode_png(std::string_view bytes) {
  DecodedImage img;
  RawPixels raw{};
  // The decoder fills img.rgba through allocate_in_string, so on success the pixels are already in
  // place and only the metadata is copied.
  if (!png_decode_raw(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &raw, allocate_in_string,
                      &img.rgba)) {
    return std::nullopt;
  }
  img.format = DecodedFormat::Png;
  img.width = raw.width;
  img.height = raw.height;
  img.source_channels = static_cast<uint8_t>(raw.channels);
  return img;
}

std::optional<DecodedImage> decode_jpeg(std::string_view bytes) {
  DecodedImage img;
  RawPixels raw{};
  if (!jpeg_decode_raw(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &raw, allocate_in_string,
                       &img.rgba)) {
    return std::nullopt;
  }
  img.format = DecodedFormat::Jpeg;
  img.width = raw.width;
  img.height = raw.height;
  img.source_channels = static_cast<uint8_t>(raw.channels);
  // Only the JPEG path sets adobe_inverted.
  img.adobe_inverted = raw.adobe != 0;
  return img;
}

}  // namespace

bool within_pixel_budget(uint64_t width, uint64_t height) {
  // Sides are checked first, so the product is at most 32767 squared and cannot overflow.
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

std::optional<DecodedImage> decode_png_image(std::string_view bytes) { return decode_png(bytes); }
std::optional<DecodedImage> decode_jpeg_image(std::string_view bytes) { return decode_jpeg(bytes); }

bool has_jpeg_signature(std::string_view bytes) { return sniff_image_format(bytes) == ImageFormat::Jpeg; }

std::optional<DecodedImage> decode_image(std::string_view bytes) {
  const std::optional<ImageFormat> sniffed = sniff_image_format(bytes);
  if (!sniffed) return std::nullopt;
  DecodedFormat format;
  switch (*sniffed) {
    // PNG and JPEG go to their own decoders; the four formats below share the stb_image path.
    case ImageFormat::Png: return decode_png(bytes);
    case ImageFormat::Jpeg: return decode_jpeg(bytes);
    case ImageFormat::Gif: format = DecodedFormat::Gif; break;
    case ImageFormat::Bmp: format = DecodedFormat::Bmp; break;
    case ImageFormat::Pnm: format = DecodedFormat::Pnm; break;
    case ImageFormat::Hdr: format = DecodedFormat::Hdr; break;
    default: return std::nullopt;  // recognised, but no decoder is installed for it
  }
  auto px = detail::stb_decode_rgba(bytes);
  if (!px) return std::nullopt;
  DecodedImage img;
  img.format = format;
  img.width = px->width;
  img.height = px->height;
  img.source_channels = px->channels;
  img.rgba = std::move(px->rgba);
  return img;
}

}  // namespace vellora::imaging
