// Registering fonts and resolving names; every registered font is parsed once here and then only read.
#include "font/registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <tuple>

#include "base/ascii.h"
#include "base/file_io.h"
#include "base/path_parts.h"
#include "base/unicode.h"
#include "font/detail/cache_slot.h"
#include "font/detail/loaded_face.h"
#include "font/freetype.h"
#include "font/limits.h"
#include "font/shaping.h"
#include "sfnt/tables.h"

namespace vellora::font {

namespace {

constexpr std::string_view kDefaultLabel = "EmbeddedFont";
// This is indexed by the enum's underlying value, so its order must match FontSourceKind.
constexpr std::array<std::string_view, 4> kSourceKindLabels = {"directory", "file", "bundle", "bytes"};
// These are the weight and width values that distance_from_regular measures against.
constexpr int kRegularWeight = 400;
constexpr int kNormalWidth = 5;

// The key of a face's family name, as the name index holds it.
std::string family_key(const sfnt::Face& face) {
  std::optional<std::string> family = font_family_name(face);
  // A face with no decodable family gets an empty key. Index keys are never empty, so such a face
  // never takes over a family name.
  return family ? normalize_name(*family) : std::string();
}

// How far a face stands from its family's regular face, compared in order: slant, weight, width.
std::tuple<bool, int, int> distance_from_regular(const sfnt::Face& face) {
  sfnt::StyleClass style = sfnt::style_class(face);
  // Tuples compare lexicographically, so upright always beats italic before weight matters. Bold
  // upright (false, 300, 0) is closer than regular italic (true, 0, 0).
  return {style.italic, std::abs(int(style.weight) - kRegularWeight), std::abs(int(style.width) - kNormalWidth)};
}

}  // namespace

bool is_font_file_path(std::string_view path) {
  auto ext = base::path_extension(path);
  // The extension must be exactly three bytes, so "TTF" passes while "ttc" and "woff" do not.
  if (!ext || !base::is_valid_utf8(*ext) || ext->size() != 3) return false;
  std::string lower;
  for (char c : *ext) lower.push_back(base::ascii_lower(c));
  return lower == "ttf" || lower == "otf";
}

std::string_view source_kind_label(FontSourceKind kind) {
  size_t i = static_cast<size_t>(kind);
  // A value outside the enum gives an empty label instead of reading past the array.
  return i < kSourceKindLabels.size() ? kSourceKindLabels[i] : std::string_view();
}

size_t FontRegistry::NameHash::operator()(std::string_view s) const {
  // FNV-1a over the ASCII-lower-cased bytes, so a key view hashes like its normalised string.
  uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<uint8_t>(base::ascii_lower(c));
    h *= 1099511628211ull;
  }
  // On a 32-bit size_t the 64-bit hash is truncated.
  return static_cast<size_t>(h);
}

// This must agree with NameHash: both fold ASCII case byte by byte, so names equal here hash
// equally.
bool FontRegistry::NameEq::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (base::ascii_lower(a[i]) != base::ascii_lower(b[i])) return false;
  }
  return true;
}

// The cache and its mutex live behind a pointer because a mutex cannot be moved. This lets the
// registry's moves be defaulted.
FontRegistry::FontRegistry() : cache_(std::make_unique<CacheSlot>()) {}
FontRegistry::~FontRegistry() = default;
FontRegistry::FontRegistry(FontRegistry&&) noexcept = default;
FontRegistry& FontRegistry::operator=(FontRegistry&&) noexcept = default;

void FontRegistry::register_dir(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  // A directory that cannot be opened registers nothing. A later iteration error stops the listing
  // but keeps the paths collected so far.
  if (ec) return;
  std::vector<std::string> paths;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // The listing is not recursive; subdirectory entries fail the regular-file test below.
    paths.push_back(it->path().string());
  }
  // Listings come in no fixed order; sorting by name makes the first registrant of a shared name stable.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    std::error_code status_ec;
    // fs::status follows symbolic links, so a link to a regular file is registered. An entry whose
    // status fails is skipped.
    if (fs::is_regular_file(fs::status(path, status_ec)) && !status_ec) {
      register_file_with_source(path, FontSourceKind::Directory);
    }
  }
}

void FontRegistry::register_file_with_source(const std::string& path, FontSourceKind kind) {
  // The extension is checked before any bytes are read.
  if (!is_font_file_path(path)) return;
  // The read is bounded by kMaxFontFileBytes; a failed or oversized read skips the file silently.
  auto bytes = base::read_document_file(path, kMaxFontFileBytes);
  if (!bytes) return;
  auto data = std::make_shared<const std::string>(std::move(*bytes));
  auto face = load_face(data);
  if (!face) return;
  // The lossy path text serves both as the label whose stem can become a name and as the trace
  // source.
  std::string source = base::utf8_lossy(path);
  auto [primary, aliases] = font_names(face->face, source);
  add_font(std::move(data), std::move(face), std::move(primary), aliases, std::move(source), kind);
}

base::Result<std::string> FontRegistry::register_bytes_with_source_kind(std::string bytes,
                                                                        std::optional<std::string> label,
                                                                        FontSourceKind kind) {
  std::string source = label ? std::move(*label) : std::string(kDefaultLabel);
  auto data = std::make_shared<const std::string>(std::move(bytes));
  auto face = load_face(data);
  // Bad bytes return the error before add_font, so the registry is unchanged.
  if (!face) return base::make_error(error::VelloraError::asset("invalid font data for " + source));
  auto [primary, aliases] = font_names(face->face, source);
  // The name is copied here because primary is moved into add_font.
  std::string result = primary;
  add_font(std::move(data), std::move(face), std::move(primary), aliases, std::move(source), kind);
  return result;
}

void FontRegistry::add_font(std::shared_ptr<const std::string> data, std::shared_ptr<const LoadedFace> face,
                            std::string primary, const std::vector<std::string>& aliases, std::string source,
                            FontSourceKind kind) {
  auto [metrics, is_cff] = FontMetrics::from_face(face->face);
  // This is the position the new font takes in fonts_, and it is what the name keys point to.
  size_t index = fonts_.size();
  std::vector<std::string> keys;
  // The primary key comes first, so it claims its name before any alias of the same font does.
  keys.push_back(normalize_name(primary));
  for (const std::string& alias : aliases) keys.push_back(normalize_name(alias));
  fonts_.push_back(RegisteredFont{std::move(primary), std::move(data), std::move(metrics), std::move(source), kind,
                                  is_cff, std::move(face), nullptr});
  // A name taken keeps its font, except a family name that both faces carry: a family name means the family's
  // regular face, whatever order its files come in.
  const sfnt::Face& added = fonts_.back().face->face;
  std::optional<std::string> family;  // read only once a name is found taken
  for (std::string& key : keys) {
    // An empty key, as from a name of blanks or quotes only, is never indexed.
    if (key.empty()) continue;
    auto [slot, inserted] = names_.try_emplace(std::move(key), index);
    // A duplicate key of this same font, as from an alias equal to the primary, changes nothing.
    if (inserted || slot->second == index) continue;
    if (!family) family = family_key(added);
    const RegisteredFont& holder = fonts_[slot->second];
    // The new face takes a name only if the taken key is its own family key, the holder is a
    // parsed face, the new face is closer to regular, and the key is also the holder's family.
    // "Foo Bold" registered first holds "foo"; "Foo Regular" later, at (false, 0, 0) against
    // (false, 300, 0), takes it over.
    if (slot->first == *family && holder.face &&
        distance_from_regular(added) < distance_from_regular(holder.face->face) &&
        family_key(holder.face->face) == slot->first) {
      slot->second = index;
    }
  }
}

base::Result<std::string> FontRegistry::register_freetype_program(std::shared_ptr<const std::string> bytes,
                                                                  const std::string& label, FontSourceKind kind,
                                                                  FreeTypeLibrary& library) {
  // Null bytes fail exactly like a program FreeType cannot open.
  auto face = bytes ? library.open(bytes) : nullptr;
  if (!face) return base::make_error(error::VelloraError::asset("invalid font data for " + label));
  const size_t index = fonts_.size();
  RegisteredFont font;
  font.name = label;
  font.data = std::move(bytes);
  font.source = label;
  font.source_kind = kind;
  // No metrics are computed here. metrics keeps its defaults and face stays null, so the family
  // takeover in add_font never picks this font as holder.
  font.freetype_face = std::move(face);
  fonts_.push_back(std::move(font));
  const std::string key = normalize_name(label);
  // Unlike set_alias, a name that is already taken keeps its font.
  if (!key.empty()) names_.try_emplace(key, index);
  return label;
}

void FontRegistry::set_alias(std::string_view alias, size_t index) {
  // An index outside fonts_ is ignored, so names_ never points past the vector.
  if (index >= fonts_.size()) return;
  const std::string key = normalize_name(alias);
  if (!key.empty()) names_[key] = index;
}

std::optional<size_t> FontRegistry::resolve_index(std::string_view name) const {
  if (names_.empty()) return std::nullopt;  // finds nothing: no trimming and hashing per measured word
  // The trimmed view is looked up directly; NameHash and NameEq fold ASCII case, so no lower-cased
  // copy is built.
  auto it = names_.find(trim_font_name(name));
  // An index outside fonts_ is treated as no font.
  if (it == names_.end() || it->second >= fonts_.size()) return std::nullopt;
  return it->second;
}

const RegisteredFont* FontRegistry::resolve(std::string_view name) const {
  auto index = resolve_index(name);
  return index ? &fonts_[*index] : nullptr;
}

std::optional<FontResolveTrace> FontRegistry::resolve_trace(std::string_view name) const {
  const RegisteredFont* font = resolve(name);
  if (font == nullptr) return std::nullopt;
  FontResolveTrace trace{font->name, font->source, std::nullopt, font->is_cff, font->source_kind};
  // A file name of blanks only counts as none, so a blank label yields no file name.
  std::string file_name = base::path_file_name(font->source);
  // When the path's file-name part is blank, the whole trimmed source is used instead. If that is
  // empty too, file_name stays unset.
  if (base::trim_unicode_white_space(file_name).empty()) {
    file_name = std::string(base::trim_unicode_white_space(font->source));
  }
  if (!file_name.empty()) trace.file_name = std::move(file_name);
  return trace;
}

uint16_t FontRegistry::map_glyph_id_for_char(std::string_view font_name, char32_t c) const {
  const RegisteredFont* font = resolve(font_name);
  return font == nullptr ? 0 : glyph_id_for_char(*font, c);
}

size_t FontRegistry::width_cache_size() const {
  // The lock is needed because measuring threads insert into the same cache.
  std::lock_guard<std::mutex> lock(cache_->mutex);
  return cache_->cache.size();
}

std::optional<std::string> font_primary_name_from_bytes(std::string_view bytes,
                                                        std::optional<std::string_view> label) {
  // The bytes are only parsed here; nothing is registered.
  auto face = sfnt::Face::parse(bytes);
  if (!face) return std::nullopt;
  return font_names(*face, label.value_or(kDefaultLabel)).first;
}

}  // namespace vellora::font
