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
  // The colour samples are made in place in the decoded buffer and the alpha is copied out only when some pixel
  // is translucent, so a picture needs little more than its decoded size besides the compressed streams.
  std::string& px = img->rgba;
  const size_t n = size_t(img->width) * img->height;
  auto* p = reinterpret_cast<unsigned char*>(px.data());
  size_t first_translucent = n;
  for (size_t i = 0; i < n; ++i) {
    if (p[4 * i + 3] != 255) {
      first_translucent = i;
      break;
    }
  }
  if (first_translucent < n) {
    // The mask is compressed and its raw copy dropped before the colour samples are made.
    std::string alpha(n, '\0');
    for (size_t i = 0; i < n; ++i) alpha[i] = static_cast<char>(p[4 * i + 3]);
    out.soft_mask = SoftMask{flate_native::zlib_deflate_parallel(alpha), "/FlateDecode", img->width, img->height, 8};
  }
  // Pixel i's colour moves to 3i, never past a byte still to be read (3i <= 4i).
  for (size_t i = 0; i < n; ++i) {
    p[3 * i] = p[4 * i];
    p[3 * i + 1] = p[4 * i + 1];
    p[3 * i + 2] = p[4 * i + 2];
  }
  out.samples = flate_native::zlib_deflate_parallel(std::string_view(px.data(), n * 3));
  out.filter = "/FlateDecode";
  out.color_space = "/DeviceRGB";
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
