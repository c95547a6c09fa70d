// Page and form resources, and the `Do` operator: forms interpreted in place, images turned into data URIs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "canvas/command.h"
#include "pdf_raster/color.h"
#include "pdf_raster/font.h"
#include "pdf_raster/state.h"

namespace vellora::pdf_raster {

struct PdfResources {
  // Fonts are shared: resources are merged per form and looked up per shown string, never changed.
  std::unordered_map<std::string, std::shared_ptr<const PdfFontResource>> fonts;
  std::unordered_map<std::string, ObjectId> xobjects;
  std::unordered_map<std::string, std::pair<float, float>> ext_g_states;
  ColorSpaceMap color_spaces;

  // The enclosing resources with the form's own laid over them.
  PdfResources merged(const PdfResources& own) const;
};

// Builds the resource set of a page or form; records embedded programs in `tables.font_programs`.
base::Result<PdfResources> resources_from_object(const Doc& doc, const pdfobj::Object& resources, CallTables& tables);

// Carries out `Do` for the XObject with identifier `id`.
base::Result<bool> parse_xobject(const Doc& doc, ObjectId id, const PdfResources& resources, const ParseState& state,
                                 float page_height, std::vector<canvas::Command>& commands, CallTables& tables);

std::optional<std::string> decode_soft_mask_alpha(const Doc& doc, const pdfobj::Object& mask, uint64_t width,
                                                  uint64_t height);
std::string resize_alpha_nearest(const std::string& alpha, uint64_t width, uint64_t height, uint64_t target_width,
                                 uint64_t target_height);
std::string data_uri(const std::string& mime, std::string_view bytes);

// The image source of an image XObject (DCT raw, sniffed PNG/JPEG, or decoded samples as PNG).
base::Result<std::string> image_source(const Doc& doc, const pdfobj::Object& stream);

// Records a program under `name`, or under "{name}~{k}" when another program holds the name; gives the label.
std::string record_font_program(std::map<std::string, FontProgram>& programs, const std::string& name,
                                 const FontProgram& program);

}  // namespace vellora::pdf_raster
