// Font programs only FreeType reads (Type1, bare CFF, and TrueType that the sfnt reader refuses), embedded in
// existing PDFs. One library per rasterising call; every call on its faces holds the library's lock, so a
// registry holding them stays safe to read from several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vellora::font {

class FreeTypeFace;

// Receives a glyph outline in font units (y up), in the order FreeType walks it; each contour is closed.
class OutlineSink {
 public:
  virtual ~OutlineSink() = default;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float x1, float y1, float x, float y) = 0;
  virtual void curve_to(float x1, float y1, float x2, float y2, float x, float y) = 0;
  virtual void close() = 0;
};

class FreeTypeLibrary : public std::enable_shared_from_this<FreeTypeLibrary> {
 public:
  // None when FreeType cannot start.
  static std::shared_ptr<FreeTypeLibrary> create();
  ~FreeTypeLibrary();
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

  // Face 0 of the bytes; none when FreeType cannot read them.
  std::shared_ptr<const FreeTypeFace> open(std::shared_ptr<const std::string> bytes);

  struct Impl;

 private:
  FreeTypeLibrary();
  std::unique_ptr<Impl> impl_;
  friend class FreeTypeFace;
};

class FreeTypeFace {
 public:
  ~FreeTypeFace();
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  // units_per_EM, 0 taken as 1.
  uint32_t units_per_em() const;
  uint32_t glyph_count() const;
  // The glyph of a character through the face's character map; 0 when it has none.
  uint32_t char_index(char32_t c) const;
  // The unscaled horizontal advance; none when FreeType gives none.
  std::optional<int32_t> advance(uint32_t glyph) const;
  // Walks the glyph's outline into the sink; false when the glyph has no outline.
  bool outline(uint32_t glyph, OutlineSink& sink) const;
  const std::shared_ptr<const std::string>& bytes() const { return bytes_; }

  struct Handle;

 private:
  friend class FreeTypeLibrary;
  FreeTypeFace(std::shared_ptr<FreeTypeLibrary> lib, std::shared_ptr<const std::string> bytes,
               std::unique_ptr<Handle> h);
  std::shared_ptr<FreeTypeLibrary> lib_;
  std::shared_ptr<const std::string> bytes_;
  std::unique_ptr<Handle> h_;
};

}  // namespace vellora::font
