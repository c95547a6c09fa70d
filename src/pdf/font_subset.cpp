// HarfBuzz's subsetter behind the PDF writer's font embedding: glyph ids retained, layout tables optional.
#include "pdf/font_subset.h"

#include <hb-subset.h>
#include <hb.h>

#include <limits>
#include <memory>

#include "base/siphash.h"

namespace vellora::pdf {

namespace {

struct BlobFree {
  void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceFree {
  void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct InputFree {
  void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};

// Tables only a shaper reads; text drawn by glyph id needs none of them, and keeping GSUB would also pull in every
// glyph its substitutions can reach.
constexpr hb_tag_t kLayoutTables[] = {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                                      HB_TAG('G', 'D', 'E', 'F'), HB_TAG('k', 'e', 'r', 'n'),
                                      HB_TAG('m', 'o', 'r', 'x'), HB_TAG('k', 'e', 'r', 'x')};

}  // namespace

std::optional<std::string> subset_font_program(std::string_view program, const SubsetRequest& request) {
  if (program.empty() || program.size() > std::numeric_limits<unsigned>::max()) return std::nullopt;
  // The blob borrows the caller's bytes for this call only.
  std::unique_ptr<hb_blob_t, BlobFree> blob(hb_blob_create(program.data(), static_cast<unsigned>(program.size()),
                                                           HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  std::unique_ptr<hb_face_t, FaceFree> face(hb_face_create(blob.get(), 0));
  if (hb_face_get_glyph_count(face.get()) == 0) return std::nullopt;
  std::unique_ptr<hb_subset_input_t, InputFree> input(hb_subset_input_create_or_fail());
  if (!input) return std::nullopt;
  // Ids retained: the writer's content streams, widths and Identity glyph map already name the original glyphs.
  // Glyph 0 keeps its outline, since text the font cannot map is drawn with it.
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
  hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
  hb_set_add(glyphs, 0);
  for (uint16_t g : request.glyphs) hb_set_add(glyphs, g);
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (char32_t c : request.characters) hb_set_add(unicodes, static_cast<hb_codepoint_t>(c));
  if (!request.keep_layout) {
    hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t t : kLayoutTables) hb_set_add(drop, t);
  }
  if (hb_set_allocation_successful(glyphs) == 0 || hb_set_allocation_successful(unicodes) == 0) return std::nullopt;
  std::unique_ptr<hb_face_t, FaceFree> subset(hb_subset_or_fail(face.get(), input.get()));
  if (!subset) return std::nullopt;
  std::unique_ptr<hb_blob_t, BlobFree> out(hb_face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(out.get(), &length);
  if (data == nullptr || length == 0) return std::nullopt;
  return std::string(data, length);
}

std::string subset_tag(const std::vector<uint16_t>& glyphs, std::string_view subset) {
  base::SipHasher13 h;
  h.write_u64(glyphs.size());
  for (uint16_t g : glyphs) h.write_u64(g);
  h.write_u64(subset.size());
  h.write(subset);
  uint64_t v = h.finish();
  std::string tag(6, 'A');
  for (char& c : tag) {
    c = static_cast<char>('A' + v % 26);
    v /= 26;
  }
  return tag;
}

}  // namespace vellora::pdf
