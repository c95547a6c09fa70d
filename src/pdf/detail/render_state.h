// Private to the PDF writer: the state of one translation call, shared by the command, text and font code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/writer.h"

namespace vellora::pdf {

// Created at the start of every page or form body; SaveState and RestoreState do not touch it.
struct PdfStreamWriter::RenderState {
  std::string current_font_name = "Helvetica";
  types::Pt current_font_size = types::Pt::from_milli(12000);
  types::Color current_fill_color;
  std::vector<size_t> open_tags;
  bool tags_active = false;
  types::Pt flip_height;
  uint64_t page_index = 0;
  int form_depth = 0;
};

}  // namespace vellora::pdf
