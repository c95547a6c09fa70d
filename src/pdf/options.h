// The PDF writer's options: version, colour space, conformance profile, output intent and the switches for
// compression, reuse, Unicode fonts and shaping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vellora::pdf {

// Version written in the file header.
enum class PdfVersion : uint8_t { V1_7 = 0, V2_0 = 1 };

// Device colour space of fills, strokes and shadings.
enum class ColorSpace : uint8_t { Rgb = 0, Cmyk = 1 };

// Conformance profile; exactly one applies to a file.
enum class PdfProfile : uint8_t { None = 0, Pdfa2b = 1, Pdfx4 = 2, Tagged = 3 };

// The words options and debug lines name the values by: "1.7", "rgb", "pdfx4" ...
const char* to_word(PdfVersion v);
const char* to_word(ColorSpace c);
const char* to_word(PdfProfile p);

// The output condition a file is made for, with its ICC profile embedded whole.
struct OutputIntent {
  std::string icc_profile;
  std::string identifier;
  std::optional<std::string> info;
  uint8_t n_components = 0;
  bool operator==(const OutputIntent&) const = default;
};

// The PDF output options (a plain value).
struct PdfOptions {
  std::optional<OutputIntent> output_intent;
  std::optional<std::string> lang;
  std::optional<std::string> title;
  uint64_t compress_threshold = 128;
  bool reuse_xobjects = true;
  bool unicode_support = true;
  bool shape_text = true;
  PdfVersion pdf_version = PdfVersion::V1_7;
  ColorSpace color_space = ColorSpace::Rgb;
  bool compress = true;
  PdfProfile pdf_profile = PdfProfile::None;
  bool operator==(const PdfOptions&) const = default;
};

}  // namespace vellora::pdf
