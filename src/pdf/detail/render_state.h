// Private to the PDF writer: the state of one translation call, shared by the command, text and font code.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "canvas/save_stack.h"
#include "pdf/writer.h"

namespace vellora::pdf {

// Created at the start of every page or form body; the font and the fill colour follow SaveState and
// RestoreState, the marked-content state does not.
struct PdfStreamWriter::RenderState {
  // Points into the command list being translated (or at the default name), which outlives the call.
  std::string_view current_font_name = "Helvetica";
  // The registered font of `current_font_name`, looked up at its first DrawString (null until then).
  StreamFont* current_font = nullptr;
  types::Pt current_font_size = types::Pt::from_milli(12000);
  types::Color current_fill_color;
  std::vector<size_t> open_tags;
  bool tags_active = false;
  types::Pt flip_height;
  uint64_t page_index = 0;
  int form_depth = 0;

  // Text after a group that changed the font is written in the font in force before the group, as the canvas
  // that recorded the commands assumes.
  void save() { saved.save({current_font_name, current_font, current_font_size, current_fill_color}); }
  void restore() {
    Saved s;
    if (!saved.restore(s)) return;
    current_font_name = s.font_name;
    current_font = s.font;
    current_font_size = s.font_size;
    current_fill_color = s.fill_color;
  }

 private:
  struct Saved {
    std::string_view font_name;
    StreamFont* font;
    types::Pt font_size;
    types::Color fill_color;
  };
  canvas::SaveStack<Saved> saved;
};

}  // namespace vellora::pdf
