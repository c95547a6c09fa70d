// Loading pictures for image XObjects: data URIs and files, JPEG pass-through, RGBA split into compressed colour
// and alpha samples, and the content key.
#include "pdf/image.h"

#include "base/base64.h"
#include "base/file_io.h"
#include "base/siphash.h"
#include "flate_native/deflate.h"
#include "imaging/decode.h"

namespace vellora::pdf {

namespace {

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::optional<ImageData> load_file(std::string_view path) {
  auto bytes = base::read_document_file(std::string(path));
  if (!bytes) return std::nullopt;
  return decode_image_bytes(*bytes, std::nullopt);
}

}  // namespace

std::optional<ImageData> load_image(std::string_view id) {
  if (id.size() >= 5 && id.substr(0, 5) == "data:") {
    const size_t comma = id.find(',');
    if (comma != std::string_view::npos) {
      std::string_view header = id.substr(0, comma);
      std::string_view payload = id.substr(comma + 1);
      std::string_view hint = header;
      while (hint.substr(0, 5) == "data:") hint.remove_prefix(5);
      hint = hint.substr(0, hint.find(';'));
      if (!contains(header, "base64")) return decode_image_bytes(payload, hint);
      auto decoded = base::base64_decode(payload);
      if (decoded) return decode_image_bytes(*decoded, hint);
    }
  }
  return load_file(id);
}

std::optional<ImageData> decode_image_bytes(std::string_view bytes, std::optional<std::string_view> hint) {
  bool jpeg;
  if (hint) {
    jpeg = !contains(*hint, "png") && (contains(*hint, "jpeg") || contains(*hint, "jpg"));
  } else {
    jpeg = imaging::has_jpeg_signature(bytes);
  }
  auto img = imaging::decode_image(bytes);
  if (!img) return std::nullopt;
  ImageData out;
  out.width = img->width;
  out.height = img->height;
  out.bits_per_component = 8;
  // Bytes labelled JPEG pass through only when the decoder read them as JPEG; anything else is re-encoded.
  if (jpeg && img->format == imaging::DecodedFormat::Jpeg) {
    out.samples.assign(bytes);
    out.filter = "/DCTDecode";
    if (img->source_channels <= 2) {
      out.color_space = "/DeviceGray";
    } else if (img->source_channels == 4) {
      out.color_space = "/DeviceCMYK";
      if (img->adobe_inverted) out.decode_entry = " /Decode [1 0 1 0 1 0 1 0]";
    } else {
      out.color_space = "/DeviceRGB";
    }
    return out;
  }
  const size_t n = size_t(img->width) * img->height;
  std::string rgb(n * 3, '\0');
  std::string alpha(n, '\0');
  bool translucent = false;
  const char* p = img->rgba.data();
  for (size_t i = 0; i < n; ++i, p += 4) {
    rgb[3 * i] = p[0];
    rgb[3 * i + 1] = p[1];
    rgb[3 * i + 2] = p[2];
    alpha[i] = p[3];
    translucent |= static_cast<unsigned char>(p[3]) != 255;
  }
  out.samples = flate_native::zlib_deflate_parallel(rgb);
  out.filter = "/FlateDecode";
  out.color_space = "/DeviceRGB";
  if (translucent) {
    out.soft_mask = SoftMask{flate_native::zlib_deflate_parallel(alpha), "/FlateDecode", img->width, img->height, 8};
  }
  return out;
}

uint64_t hash_image(const ImageData& image) {
  base::SipHasher13 h;
  h.write_u64(image.samples.size());
  h.write(image.samples);
  if (image.soft_mask) {
    h.write_u64(image.soft_mask->bytes.size());
    h.write(image.soft_mask->bytes);
  }
  return h.finish();
}

std::string soft_mask_entries(const SoftMask& mask) {
  return "/Type /XObject /Subtype /Image /Width " + std::to_string(mask.width) + " /Height " +
         std::to_string(mask.height) + " /ColorSpace /DeviceGray /BitsPerComponent " +
         std::to_string(mask.bits_per_component) + " /Filter " + mask.filter;
}

std::string image_entries(const ImageData& image, std::optional<uint64_t> mask_id) {
  std::string e = "/Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                  std::to_string(image.height) + " /ColorSpace " + image.color_space + " /BitsPerComponent " +
                  std::to_string(image.bits_per_component) + " /Filter " + image.filter;
  if (mask_id) e += " /SMask " + std::to_string(*mask_id) + " 0 R";
  return e + image.decode_entry;
}

}  // namespace vellora::pdf
