// The parsed form of a registered font, built once at registration and shared read-only: the font bytes, the
// sfnt face over them, its symbol selection and an immutable HarfBuzz font for shaping.
#pragma once

#include <hb.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "font/glyph_lookup.h"
#include "font/registry.h"
#include "sfnt/face.h"

namespace vellora::font {

struct LoadedFace {
  std::shared_ptr<const std::string> bytes;
  sfnt::Face face;  // views *bytes
  SymbolSelection selection;
  uint32_t units_per_em = 1;  // head value, 0 taken as 1
  hb_font_t* hb_font = nullptr;  // immutable; safe to shape with from many threads
  // Per script tag: whether text in it may be shaped word by word (see font::word_shaping_script); worked out at
  // first need, as the face is shared read-only between threads.
  mutable std::mutex word_verdicts_mutex;
  mutable std::vector<std::pair<uint32_t, bool>> word_verdicts;

  LoadedFace(std::shared_ptr<const std::string> b, sfnt::Face f);
  ~LoadedFace();
  LoadedFace(const LoadedFace&) = delete;
  LoadedFace& operator=(const LoadedFace&) = delete;
};

// Parses face 0 of the bytes once; none when they are no font.
std::shared_ptr<const LoadedFace> load_face(std::shared_ptr<const std::string> bytes);

}  // namespace vellora::font
