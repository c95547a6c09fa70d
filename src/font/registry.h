// The font registry: fonts registered from directories, files and bytes, found by any of their normalised
// names; measuring, fallback runs and missing-glyph reports over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.h"
#include "font/glyph_report.h"
#include "font/metrics.h"
#include "sfnt/face.h"
#include "types/pt.h"

namespace vellora::font {

// Where a registered font came from.
enum class FontSourceKind : uint8_t { Directory = 0, File = 1, Bundle = 2, Bytes = 3 };

// "directory", "file", "bundle" or "bytes".
std::string_view source_kind_label(FontSourceKind kind);

// The parsed face of a registered font (sfnt tables, symbol selection, shaping handle); opaque outside the
// font module.
struct LoadedFace;
// A program only FreeType reads (see font/freetype.h).
class FreeTypeFace;
class FreeTypeLibrary;

// One loaded font, owned by the registry and shared read-only once registration ends.
struct RegisteredFont {
  std::string name;                          // primary name
  std::shared_ptr<const std::string> data;   // the whole font file as read
  FontMetrics metrics;
  std::string source;                        // path as text, or the label
  FontSourceKind source_kind = FontSourceKind::File;
  bool is_cff = false;                       // has a 'CFF ' table
  std::shared_ptr<const LoadedFace> face;    // parsed once at registration
  // Set instead of `face` for a program the sfnt reader refuses and FreeType reads (PDF-embedded Type1, CFF).
  std::shared_ptr<const FreeTypeFace> freetype_face;
};

// What the font-resolution trace reports of a resolved name.
struct FontResolveTrace {
  std::string resolved_name;
  std::string source;
  std::optional<std::string> file_name;
  bool is_cff = false;
  FontSourceKind source_kind = FontSourceKind::File;

  bool operator==(const FontResolveTrace&) const = default;
};

// A run of text with the stack's spelling of the font that draws it.
struct FontRun {
  std::string text;
  std::string font;

  bool operator==(const FontRun&) const = default;
};

// The key of a measured width: text, font index (shared by all aliases) and size in milli-points.
struct TextWidthKey {
  std::string text;
  size_t font_index = 0;
  int64_t size_milli = 0;

  bool operator==(const TextWidthKey&) const = default;
};

// A bounded first-in-first-out map of measured widths; a hit does not refresh an entry. Not locked itself:
// the registry guards it with its own mutex.
class TextWidthCache {
 public:
  static constexpr size_t kDefaultCapacity = 20000;

  explicit TextWidthCache(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // The stored width of a key.
  std::optional<types::Pt> get(std::string_view text, size_t font_index, int64_t size_milli) const;
  // Stores a width unless the key is present (then nothing changes); evicts the oldest keys beyond capacity.
  void insert(TextWidthKey key, types::Pt width);

  size_t size() const { return entries_.size(); }
  size_t capacity() const { return capacity_; }

 private:
  struct KeyView {
    std::string_view text;
    size_t font_index;
    int64_t size_milli;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const TextWidthKey& k) const { return (*this)(KeyView{k.text, k.font_index, k.size_milli}); }
    size_t operator()(const KeyView& k) const;
  };
  struct KeyEq {
    using is_transparent = void;
    static KeyView view(const TextWidthKey& k) { return KeyView{k.text, k.font_index, k.size_milli}; }
    static const KeyView& view(const KeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const KeyView& x = view(a);
      const KeyView& y = view(b);
      return x.font_index == y.font_index && x.size_milli == y.size_milli && x.text == y.text;
    }
  };

  size_t capacity_;
  std::unordered_map<TextWidthKey, types::Pt, KeyHash, KeyEq> entries_;
  std::deque<const TextWidthKey*> order_;  // keys of `entries_` (nodes are stable), oldest first
};

// The registry. Registration happens on one thread before sharing; afterwards every operation is const and
// safe from any number of threads (the width cache has its own lock).
class FontRegistry {
 public:
  FontRegistry();
  ~FontRegistry();
  FontRegistry(FontRegistry&&) noexcept;
  FontRegistry& operator=(FontRegistry&&) noexcept;
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // Registers the .ttf and .otf regular files directly inside a directory, in name order; faults are skipped.
  void register_dir(const std::string& directory);
  // Registers one .ttf or .otf file; a file that cannot be read or is no font is skipped.
  void register_file_with_source(const std::string& path, FontSourceKind kind);
  // Registers font bytes under a label (default "EmbeddedFont"); bytes that are no font give the asset error
  // "invalid font data for {label}" and change nothing. Returns the primary name.
  base::Result<std::string> register_bytes_with_source_kind(std::string bytes, std::optional<std::string> label,
                                                            FontSourceKind kind);

  // Registers a PDF-embedded program through FreeType (face 0) under its label, which is its only name; fails
  // like register_bytes_with_source_kind when FreeType cannot read it.
  base::Result<std::string> register_freetype_program(std::shared_ptr<const std::string> bytes,
                                                      const std::string& label, FontSourceKind kind,
                                                      FreeTypeLibrary& library);
  // Makes `alias` answer to the font at `index`, replacing whatever it answered to before.
  void set_alias(std::string_view alias, size_t index);

  // The font a name (any alias, any ASCII case, quoted or padded) answers to.
  const RegisteredFont* resolve(std::string_view name) const;
  // The index of that font in `fonts()`.
  std::optional<size_t> resolve_index(std::string_view name) const;
  std::optional<FontResolveTrace> resolve_trace(std::string_view name) const;
  // The glyph id of a character in the named font; 0 for an unregistered name or a character it lacks.
  uint16_t map_glyph_id_for_char(std::string_view font_name, char32_t c) const;

  // Runs of the text, each in the first font of [primary, fallbacks...] that has its characters.
  std::vector<FontRun> split_text_by_fallbacks(const std::string& primary, const std::vector<std::string>& fallbacks,
                                               std::string_view text) const;
  // Records in `report` the non-ASCII characters no registered font of the stack has, invisible format characters
  // (drawn as nothing in every font) aside.
  void report_missing_glyphs(const std::string& primary, const std::vector<std::string>& fallbacks,
                             std::string_view text, glyph_report::GlyphReport& report) const;

  // The width of the text in the named font at a size: table or shaper, cached; for an unregistered name the
  // standard font's own widths, or an estimate for other names and for Symbol and ZapfDingbats.
  types::Pt measure_text_width(std::string_view font_name, types::Pt size, std::string_view text) const;
  // The sum of the widths of the text's fallback runs.
  types::Pt measure_text_width_with_fallbacks(const std::string& primary, const std::vector<std::string>& fallbacks,
                                              types::Pt size, std::string_view text) const;

  const std::vector<RegisteredFont>& fonts() const { return fonts_; }
  bool unicode_metrics() const { return unicode_metrics_; }
  void set_unicode_metrics(bool on) { unicode_metrics_ = on; }
  // Number of widths in the cache (for tests and traces).
  size_t width_cache_size() const;

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct NameEq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  struct CacheSlot;

  // measure_text_width for the font at `index` of `fonts_`.
  types::Pt measure_text_width_at(size_t index, types::Pt size, std::string_view text) const;

  void add_font(std::shared_ptr<const std::string> data, std::shared_ptr<const LoadedFace> face, std::string primary,
                const std::vector<std::string>& aliases, std::string source, FontSourceKind kind);

  std::vector<RegisteredFont> fonts_;
  std::unordered_map<std::string, size_t, NameHash, NameEq> names_;
  std::unique_ptr<CacheSlot> cache_;
  bool unicode_metrics_ = true;
};

// The primary name of font bytes under a label (default "EmbeddedFont"); none when they are no font.
std::optional<std::string> font_primary_name_from_bytes(std::string_view bytes, std::optional<std::string_view> label);

// The face's family name: its first decodable family or typographic family record.
std::optional<std::string> font_family_name(const sfnt::Face& face);

// The primary name and aliases (family, full, PostScript, stem; the primary left out) of a face.
std::pair<std::string, std::vector<std::string>> font_names(const sfnt::Face& face, std::string_view label);

// Whether a path's extension, read as UTF-8 and in any ASCII case, is "ttf" or "otf".
bool is_font_file_path(std::string_view path);

// The key of the name index: trimmed, unquoted (double, then single quotes), ASCII lower case.
std::string normalize_name(std::string_view name);

// The name trimmed of white space and stripped of surrounding double, then single, quotes (no case change).
std::string_view trim_font_name(std::string_view name);

}  // namespace vellora::font
