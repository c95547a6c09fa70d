// Private to the PDF writer: the state of one translation call, shared by the command, text and font code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/save_stack.h"
#include "pdf/writer.h"

namespace vellora::pdf {

// How a translation call treats its commands. Whole does everything at once. A page may instead be translated
// in two passes: Resolve, in page order, does everything with an effect on the writer (resources numbered and
// written, fonts registered and their glyphs recorded, structure records, debug lines) and notes the resource
// each drawing command ended up with; Emit then writes the content text from those notes alone, touching nothing
// shared, so that pages can be emitted at once on several threads.
enum class PdfStreamWriter::Pass : uint8_t { Whole, Resolve, Emit };

// What the resolving pass found for one command that names a resource, in command order: a resource name (null
// when the command draws nothing of it), a form's size, or the font of a text run.
struct PdfStreamWriter::Resolved {
  const std::string* name = nullptr;
  const std::pair<types::Pt, types::Pt>* size = nullptr;
  StreamFont* font = nullptr;
};

// Created at the start of every page or form body; the font and the fill colour follow SaveState and
// RestoreState, the marked-content state does not.
struct PdfStreamWriter::RenderState {
  Pass pass = Pass::Whole;
  // The notes of a two-pass translation: appended by Resolve, taken back in the same order by Emit.
  std::vector<Resolved>* resolved = nullptr;
  size_t next_resolved = 0;
  // Text the resolving pass builds only for its effects (glyph records, shaped runs) and drops.
  std::string scratch;

  bool emits() const { return pass != Pass::Resolve; }
  void note(Resolved r) {
    if (pass == Pass::Resolve) resolved->push_back(r);
  }
  Resolved take() { return next_resolved < resolved->size() ? (*resolved)[next_resolved++] : Resolved{}; }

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
