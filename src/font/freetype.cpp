// FreeType behind the opaque library and face handles.
#include "font/freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <mutex>

namespace vellora::font {

// The lock serialises every FreeType call on this library and on the faces opened from it.
struct FreeTypeLibrary::Impl {
  FT_Library lib = nullptr;
  std::mutex mutex;
};

// The FreeType face is kept out of the header, so its includers need no FreeType headers.
struct FreeTypeFace::Handle {
  FT_Face face = nullptr;
};

FreeTypeLibrary::FreeTypeLibrary() : impl_(std::make_unique<Impl>()) {}

// Faces hold the library through a shared pointer, so this runs only after every face is gone; lib
// is null when start-up failed.
FreeTypeLibrary::~FreeTypeLibrary() {
  if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

std::shared_ptr<FreeTypeLibrary> FreeTypeLibrary::create() {
  // The constructor is private, so the pointer is built with new; open needs the library held in a
  // shared pointer for shared_from_this.
  std::shared_ptr<FreeTypeLibrary> lib(new FreeTypeLibrary());
  if (FT_Init_FreeType(&lib->impl_->lib) != 0) {
    // Cleared so that the destructor skips FT_Done_FreeType for a library that never started.
    lib->impl_->lib = nullptr;
    return nullptr;
  }
  return lib;
}

std::shared_ptr<const FreeTypeFace> FreeTypeLibrary::open(std::shared_ptr<const std::string> bytes) {
  if (!bytes || bytes->empty()) return nullptr;
  auto h = std::make_unique<FreeTypeFace::Handle>();
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // FreeType reads the face from this memory in place, which is why the face keeps the bytes
    // alive alongside its handle.
    if (FT_New_Memory_Face(impl_->lib, reinterpret_cast<const FT_Byte*>(bytes->data()),
                           static_cast<FT_Long>(bytes->size()), 0, &h->face) != 0) {
      return nullptr;
    }
    // Outline fonts only: bitmap formats FreeType also reads are not font programs of a PDF.
    if (!FT_IS_SCALABLE(h->face)) {
      FT_Done_Face(h->face);
      return nullptr;
    }
    // When FreeType selected no character map, the first one is chosen so that char_index can
    // still map characters.
    if (!h->face->charmap && h->face->num_charmaps > 0) FT_Set_Charmap(h->face, h->face->charmaps[0]);
  }
  return std::shared_ptr<const FreeTypeFace>(new FreeTypeFace(shared_from_this(), std::move(bytes), std::move(h)));
}

FreeTypeFace::FreeTypeFace(std::shared_ptr<FreeTypeLibrary> lib, std::shared_ptr<const std::string> bytes,
                           std::unique_ptr<Handle> h)
    : lib_(std::move(lib)), bytes_(std::move(bytes)), h_(std::move(h)) {}

FreeTypeFace::~FreeTypeFace() {
  // Closing a face changes the library's state, so it takes the same lock as every other call.
  std::lock_guard<std::mutex> lock(lib_->impl_->mutex);
  FT_Done_Face(h_->face);
}

uint32_t FreeTypeFace::units_per_em() const {
  const uint32_t u = h_->face->units_per_EM;
  return u == 0 ? 1 : u;
}

uint32_t FreeTypeFace::glyph_count() const { return static_cast<uint32_t>(h_->face->num_glyphs); }

uint32_t FreeTypeFace::char_index(char32_t c) const {
  std::lock_guard<std::mutex> lock(lib_->impl_->mutex);
  return FT_Get_Char_Index(h_->face, static_cast<FT_ULong>(c));
}

std::optional<int32_t> FreeTypeFace::advance(uint32_t glyph) const {
  std::lock_guard<std::mutex> lock(lib_->impl_->mutex);
  FT_Fixed adv = 0;
  // FT_LOAD_NO_SCALE gives the advance in font units, to be scaled by units_per_em.
  if (FT_Get_Advance(h_->face, glyph, FT_LOAD_NO_SCALE, &adv) != 0) return std::nullopt;
  return static_cast<int32_t>(adv);
}

namespace {

// State carried across the decomposition callbacks: whether a contour is still open and how many
// segments were drawn.
struct Walk {
  OutlineSink* sink;
  bool open = false;
  size_t segments = 0;
};

int ft_move(const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  // FreeType starts each contour with a move, so the previous contour is closed first.
  if (w->open) w->sink->close();
  w->sink->move_to(static_cast<float>(to->x), static_cast<float>(to->y));
  w->open = true;
  return 0;
}
int ft_line(const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  w->sink->line_to(static_cast<float>(to->x), static_cast<float>(to->y));
  ++w->segments;
  return 0;
}
// FreeType's conic segments are quadratic Béziers with one control point.
int ft_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  w->sink->quad_to(static_cast<float>(c->x), static_cast<float>(c->y), static_cast<float>(to->x),
                   static_cast<float>(to->y));
  ++w->segments;
  return 0;
}
int ft_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  w->sink->curve_to(static_cast<float>(c1->x), static_cast<float>(c1->y), static_cast<float>(c2->x),
                    static_cast<float>(c2->y), static_cast<float>(to->x), static_cast<float>(to->y));
  ++w->segments;
  return 0;
}

}  // namespace

bool FreeTypeFace::outline(uint32_t glyph, OutlineSink& sink) const {
  std::lock_guard<std::mutex> lock(lib_->impl_->mutex);
  // Unscaled, unhinted and without embedded bitmaps, so the slot holds the outline in font units.
  if (FT_Load_Glyph(h_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = h_->face->glyph;
  // A glyph without contours gives false before any callback runs.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0) return false;
  FT_Outline_Funcs funcs{};
  funcs.move_to = ft_move;
  funcs.line_to = ft_line;
  funcs.conic_to = ft_conic;
  funcs.cubic_to = ft_cubic;
  Walk walk{&sink};
  if (FT_Outline_Decompose(&slot->outline, &funcs, &walk) != 0) return false;
  // FreeType has no close callback: every contour is closed here.
  if (walk.open) sink.close();
  // A glyph whose contours hold only moves has drawn nothing, so it also counts as having no
  // outline.
  return walk.segments > 0;
}

}  // namespace vellora::font
