/*
 * Resolves a CSS-style family list or a font name to the bytes of a parsable font file found on
 * the host. `parse_system_font_request` reduces a name to a normalized family and a two-bit style.
 * `system_font_file_names` turns that into ordered file names, either from a fixed family table or
 * from style suffixes. `load_system_font_from_candidates` tries those names in each search
 * directory, and only then through a lazily built, budgeted index of subdirectories. Results,
 * including failures, are kept per normalized family in a process-wide LRU under its own mutex.
 * File bytes are shared per path through weak pointers. Separate mutexes guard the directory
 * override, the indexes, the buffers and the cache, and the `testing` functions reset or count
 * them.
 */
#include "raster/host_fonts.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>

#include "base/file_io.h"
#include "base/unicode.h"
#include "raster/limits.h"
#include "sfnt/face.h"

namespace vellora::raster {

namespace {

// Strips every repeat of `c` at both ends only. For example, `""x"` becomes `x`, while inner
// occurrences stay.
std::string_view trim_char(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only, so the bytes of non-ASCII UTF-8 are left as they are.
void ascii_lower(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Moves `pos` past the inserted text, so a replacement that contains `from` (as "bold italic" does
// not, but could) is never rescanned.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Tokens at white space (ASCII and Unicode), hyphens and underscores.
std::vector<std::string> split_tokens(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t start = pos;
    // `next_code_point` advances `pos`, and the original bytes of the code point are copied, so
    // tokens keep their UTF-8. Runs of separators yield no empty tokens. For example,
    // "arial-bold_mt" becomes arial, bold, mt.
    const char32_t c = base::next_code_point(s, pos);
    if (c == '-' || c == '_' || base::is_unicode_white_space(c)) {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.append(s.substr(start, pos - start));
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// Drops every white-space code point. For example, "times new roman" becomes "timesnewroman", the
// compact form the alias tables are matched against.
std::string remove_white_space(std::string_view s) {
  std::string out;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t start = pos;
    const char32_t c = base::next_code_point(s, pos);
    if (!base::is_unicode_white_space(c)) out.append(s.substr(start, pos - start));
  }
  return out;
}

// `lists` is indexed by the style value 2·italic + bold. Each list is in preference order, with
// later names as fallbacks.
struct FamilyFiles {
  std::vector<std::string_view> families;
  std::vector<std::string_view> lists[4];  // regular, bold, italic, bold italic
};

// A function-local static, so the table is built once on first use and C++ makes that
// initialization thread-safe.
const std::vector<FamilyFiles>& family_table() {
  static const std::vector<FamilyFiles> table = {
      {{"times", "serif"},
       {{"times.ttf", "timesnewroman.ttf", "LiberationSerif-Regular.ttf"},
        {"timesbd.ttf", "timesnewromanbold.ttf", "LiberationSerif-Bold.ttf"},
        {"timesi.ttf", "timesnewromanitalic.ttf", "LiberationSerif-Italic.ttf"},
        {"timesbi.ttf", "timesnewromanbolditalic.ttf", "LiberationSerif-BoldItalic.ttf"}}},
      {{"arial", "helvetica"},
       {{"arial.ttf", "LiberationSans-Regular.ttf"},
        {"arialbd.ttf", "LiberationSans-Bold.ttf", "arial.ttf"},
        {"ariali.ttf", "LiberationSans-Italic.ttf", "arial.ttf"},
        {"arialbi.ttf", "LiberationSans-BoldItalic.ttf", "arial.ttf"}}},
      {{"arial narrow"},
       {{"arialn.ttf", "arial.ttf", "LiberationSans-Regular.ttf"},
        {"arialnb.ttf", "arialbd.ttf", "arialn.ttf", "LiberationSans-Bold.ttf"},
        {"arialni.ttf", "ariali.ttf", "arialn.ttf", "LiberationSans-Italic.ttf"},
        {"arialnbi.ttf", "arialbi.ttf", "arialnb.ttf", "LiberationSans-BoldItalic.ttf"}}},
      {{"roboto"},
       {{"Roboto-Regular.ttf", "arial.ttf"},
        {"Roboto-Bold.ttf", "arialbd.ttf", "arial.ttf"},
        {"Roboto-Italic.ttf", "ariali.ttf", "arial.ttf"},
        {"Roboto-BoldItalic.ttf", "arialbi.ttf", "arial.ttf"}}},
      {{"courier"},
       {{"cour.ttf", "consola.ttf", "LiberationMono-Regular.ttf"},
        {"courbd.ttf", "consolab.ttf", "LiberationMono-Bold.ttf"},
        {"couri.ttf", "consolai.ttf", "LiberationMono-Italic.ttf"},
        {"courbi.ttf", "consolaz.ttf", "LiberationMono-BoldItalic.ttf"}}},
      {{"monospace", "ui-monospace"},
       {{"consola.ttf", "cour.ttf", "LiberationMono-Regular.ttf"},
        {"consolab.ttf", "courbd.ttf", "LiberationMono-Bold.ttf"},
        {"consolai.ttf", "couri.ttf", "LiberationMono-Italic.ttf"},
        {"consolaz.ttf", "courbi.ttf", "LiberationMono-BoldItalic.ttf"}}},
      {{"segoe ui"}, {{"segoeui.ttf"}, {"segoeuib.ttf"}, {"segoeuii.ttf"}, {"segoeuiz.ttf"}}},
      {{"sans-serif", "system-ui", "ui-sans-serif"},
       {{"segoeui.ttf", "arial.ttf", "NotoSans-Regular.ttf", "LiberationSans-Regular.ttf"},
        {"segoeuib.ttf", "arialbd.ttf", "NotoSans-Bold.ttf", "LiberationSans-Bold.ttf"},
        {"segoeuii.ttf", "ariali.ttf", "NotoSans-Italic.ttf", "LiberationSans-Italic.ttf"},
        {"segoeuiz.ttf", "arialbi.ttf", "NotoSans-BoldItalic.ttf", "LiberationSans-BoldItalic.ttf"}}},
      {{"noto sans"},
       {{"NotoSans-Regular.ttf", "arial.ttf"},
        {"NotoSans-Bold.ttf", "arialbd.ttf", "arial.ttf"},
        {"NotoSans-Italic.ttf", "ariali.ttf", "arial.ttf"},
        {"NotoSans-BoldItalic.ttf", "arialbi.ttf", "arial.ttf"}}},
      {{"liberation sans"},
       {{"LiberationSans-Regular.ttf", "arial.ttf"},
        {"LiberationSans-Bold.ttf", "arialbd.ttf", "arial.ttf"},
        {"LiberationSans-Italic.ttf", "ariali.ttf", "arial.ttf"},
        {"LiberationSans-BoldItalic.ttf", "arialbi.ttf", "arial.ttf"}}},
      {{"liberation mono"},
       {{"LiberationMono-Regular.ttf", "consola.ttf"},
        {"LiberationMono-Bold.ttf", "consolab.ttf", "consola.ttf"},
        {"LiberationMono-Italic.ttf", "consolai.ttf", "consola.ttf"},
        {"LiberationMono-BoldItalic.ttf", "consolaz.ttf", "consola.ttf"}}},
      {{"liberation serif"},
       {{"LiberationSerif-Regular.ttf", "times.ttf"},
        {"LiberationSerif-Bold.ttf", "timesbd.ttf", "times.ttf"},
        {"LiberationSerif-Italic.ttf", "timesi.ttf", "times.ttf"},
        {"LiberationSerif-BoldItalic.ttf", "timesbi.ttf", "times.ttf"}}},
      {{"century schoolbook", "new century schoolbook"},
       {{"SCHLBK.TTF", "times.ttf", "LiberationSerif-Regular.ttf"},
        {"SCHLBKB.TTF", "timesbd.ttf", "LiberationSerif-Bold.ttf"},
        {"SCHLBKI.TTF", "timesi.ttf", "LiberationSerif-Italic.ttf"},
        {"SCHLBKBI.TTF", "timesbi.ttf", "LiberationSerif-BoldItalic.ttf"}}},
  };
  return table;
}

// A file name from document text is used only as one plain path component.
bool is_plain_component(std::string_view name) {
  // Rejects empty names, ".", "..", slashes and embedded NULs, so joining the name to a directory
  // cannot leave that directory.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// ---- directories -------------------------------------------------------------------------------------------

std::mutex g_dirs_mutex;
// When set, replaces only the two default system directories. `$HOME/.fonts` and the environment
// entries are still appended.
std::optional<std::vector<std::string>> g_system_dirs_override;
std::atomic<uint64_t> g_file_reads{0};

// The environment is read on every call. `VELLORA_FONT_DIR` is split at ':' with empty entries
// skipped, so "a::b:" adds a and b. Values that are not valid UTF-8 are ignored.
std::vector<std::string> search_dirs() {
  std::vector<std::string> dirs;
  {
    std::lock_guard<std::mutex> lock(g_dirs_mutex);
    if (g_system_dirs_override) {
      dirs = *g_system_dirs_override;
    } else {
      dirs = {"/usr/share/fonts", "/usr/local/share/fonts"};
    }
  }
  if (const char* home = std::getenv("HOME"); home && base::is_valid_utf8(home)) {
    dirs.push_back(std::string(home) + "/.fonts");
  }
  if (const char* extra = std::getenv("VELLORA_FONT_DIR"); extra && base::is_valid_utf8(extra)) {
    std::string_view rest(extra);
    while (true) {
      const size_t colon = rest.find(':');
      std::string_view entry = rest.substr(0, colon);
      if (!entry.empty()) dirs.emplace_back(entry);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return dirs;
}

// The subdirectory index: for each searched directory, every file below it (levels 1..4, breadth first, entries
// in byte order), by file name. Built once per directory per process, within one entry budget.
struct DirIndex {
  std::unordered_map<std::string, std::vector<std::string>> by_name;
};
std::mutex g_index_mutex;
std::map<std::string, std::shared_ptr<const DirIndex>> g_indexes;
// Entries spent by all indexes together, so `kMaxFontDirEntries` bounds the whole process and not
// each root.
size_t g_index_entries = 0;

// Breadth-first from the root at depth 0. Every entry read costs one unit of budget, whether it is
// a directory, a file, or an entry that fails `stat`. When the budget runs out, the partial index
// is returned. Subdirectories are queued up to `kMaxFontDirDepth`, and files are recorded only
// from depth 1. Sorting makes the order deterministic.
std::shared_ptr<const DirIndex> build_index(const std::string& root, size_t& budget) {
  auto index = std::make_shared<DirIndex>();
  std::deque<std::pair<std::string, int>> queue;
  // Level 0 is the directory itself, whose files the flat search already covers; only its subdirectories count.
  queue.emplace_back(root, 0);
  while (!queue.empty() && budget > 0) {
    auto [dir, depth] = queue.front();
    queue.pop_front();
    DIR* d = opendir(dir.c_str());
    // An unreadable directory is skipped without error.
    if (!d) continue;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      std::string_view n(e->d_name);
      if (n == "." || n == "..") continue;
      names.emplace_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      if (budget == 0) break;
      --budget;
      const std::string path = dir + "/" + n;
      struct stat st;
      if (stat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (depth + 1 <= kMaxFontDirDepth) queue.emplace_back(path, depth + 1);
      } else if (S_ISREG(st.st_mode) && depth >= 1) {
        index->by_name[n].push_back(path);
      }
    }
  }
  return index;
}

// Builds under the lock, so one root is indexed once even with concurrent callers. A new root gets
// whatever remains of the global budget: with a limit of 10000 and 9000 spent, it gets 1000. Empty
// or truncated indexes are stored too, and are not rebuilt until the testing reset.
std::shared_ptr<const DirIndex> dir_index(const std::string& root) {
  std::lock_guard<std::mutex> lock(g_index_mutex);
  auto it = g_indexes.find(root);
  if (it != g_indexes.end()) return it->second;
  size_t budget = g_index_entries < kMaxFontDirEntries ? kMaxFontDirEntries - g_index_entries : 0;
  const size_t before = budget;
  auto index = build_index(root, budget);
  g_index_entries += before - budget;
  g_indexes.emplace(root, index);
  return index;
}

// ---- shared buffers and the cache ----------------------------------------------------------------------------

std::mutex g_buffers_mutex;
// Weak pointers let a buffer be freed once nothing holds it. The map's keys themselves are never
// erased.
std::unordered_map<std::string, std::weak_ptr<const std::string>> g_buffers;

// One buffer per file path while anything holds it.
std::shared_ptr<const std::string> share_buffer(const std::string& path, std::string bytes) {
  std::lock_guard<std::mutex> lock(g_buffers_mutex);
  auto& slot = g_buffers[path];
  // Reuses the live buffer only if the bytes are identical. A changed file gets a new buffer,
  // while holders of the old one keep theirs.
  if (auto live = slot.lock(); live && *live == bytes) return live;
  auto made = std::make_shared<const std::string>(std::move(bytes));
  slot = made;
  return made;
}

// Counts the read even when it fails. A file that does not parse as an sfnt face is rejected, so
// the search moves on to the next candidate.
std::optional<SystemFontCacheEntry> try_file(const std::string& path, const std::vector<std::string>& names) {
  g_file_reads.fetch_add(1, std::memory_order_relaxed);
  auto bytes = base::read_document_file(path);
  if (!bytes) return std::nullopt;
  if (!sfnt::Face::parse(*bytes)) return std::nullopt;
  return SystemFontCacheEntry{path, names, share_buffer(path, std::move(*bytes))};
}

// An LRU keyed by normalized family. Each slot keeps its iterator into `order`, so `splice` moves
// it to the front in O(1) without invalidating any iterators. A nullopt entry records a failed
// lookup. Callers must hold `mutex`.
struct Cache {
  std::mutex mutex;
  struct Slot {
    std::optional<SystemFontCacheEntry> entry;
    std::list<std::string>::iterator use;
  };
  std::unordered_map<std::string, Slot> map;
  std::list<std::string> order;  // most recently used first

  // A lookup also marks the key as most recently used.
  Slot* find(const std::string& key) {
    auto it = map.find(key);
    if (it == map.end()) return nullptr;
    order.splice(order.begin(), order, it->second.use);
    return &it->second;
  }
  // An existing key is overwritten and promoted. A new key goes to the front, and the oldest keys
  // are evicted until the size fits `kMaxHostFontKeys`.
  void store(const std::string& key, std::optional<SystemFontCacheEntry> entry) {
    auto it = map.find(key);
    if (it != map.end()) {
      it->second.entry = std::move(entry);
      order.splice(order.begin(), order, it->second.use);
      return;
    }
    order.push_front(key);
    map.emplace(key, Slot{std::move(entry), order.begin()});
    while (map.size() > kMaxHostFontKeys) {
      map.erase(order.back());
      order.pop_back();
    }
  }
};

Cache& cache() {
  static Cache* c = new Cache();  // lives for the process; never destroyed under a late render thread
  return *c;
}

}  // namespace

// Trims white space, then double quotes, then single quotes, then lowercases ASCII. For example,
// `"Times New Roman"` becomes "times new roman". White space inside the quotes is not trimmed
// again here.
std::string normalize_font_family(std::string_view family) {
  std::string_view s = base::trim_unicode_white_space(family);
  s = trim_char(s, '"');
  s = trim_char(s, '\'');
  std::string out(s);
  ascii_lower(out);
  return out;
}

// Splits at commas, trims each piece, and keeps its case. If every piece is empty, the trimmed
// whole string becomes the single candidate, possibly empty; callers skip an empty one.
// "sans-serif" is appended unless a candidate already normalizes to it, so "Foo, 'Bar'" gives Foo,
// Bar, sans-serif.
std::vector<std::string> font_family_candidates(std::string_view family_list) {
  std::vector<std::string> out;
  std::string_view rest = family_list;
  while (true) {
    const size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    piece = base::trim_unicode_white_space(piece);
    piece = trim_char(piece, '"');
    piece = trim_char(piece, '\'');
    piece = base::trim_unicode_white_space(piece);
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (out.empty()) out.emplace_back(base::trim_unicode_white_space(family_list));
  const bool has_sans = std::any_of(out.begin(), out.end(),
                                    [](const std::string& c) { return normalize_font_family(c) == "sans-serif"; });
  if (!has_sans) out.emplace_back("sans-serif");
  return out;
}

SystemFontRequest parse_system_font_request(std::string_view font_name) {
  std::string s = normalize_font_family(font_name);
  std::replace(s.begin(), s.end(), '_', ' ');
  const size_t plus = s.find('+');
  // Drops a six-letter subset tag, so "abcdef+arial" becomes "arial".
  if (plus == 6 && std::all_of(s.begin(), s.begin() + 6, is_ascii_letter)) s = s.substr(7);
  // Splits joined style words so that the tokenizer sees them separately. For example,
  // "times-bolditalic" becomes "times-bold italic".
  replace_all(s, "boldoblique", "bold oblique");
  replace_all(s, "bolditalic", "bold italic");
  replace_all(s, "semi-bold", "semibold");
  replace_all(s, "demi-bold", "demibold");

  bool bold = false, italic = false, condensed = false;
  std::vector<std::string> family_words;
  // A token may set several flags. Any token containing "blk" or "black" means bold, and any token
  // ending in "cn" or containing "condensed" means condensed. Weight and roman words are dropped
  // without setting a flag.
  for (const std::string& t : split_tokens(s)) {
    bool style_word = false;
    if (t == "bd" || t == "bold" || t == "semibold" || t == "demibold" || t.find("blk") != std::string::npos ||
        t.find("black") != std::string::npos) {
      bold = true;
      style_word = true;
    }
    if (t == "it" || t == "italic" || t == "oblique") {
      italic = true;
      style_word = true;
    }
    if (t == "bi") {
      bold = italic = true;
      style_word = true;
    }
    if (t == "cn" || t == "narrow" || t == "condensed" || ends_with(t, "cn") ||
        t.find("condensed") != std::string::npos) {
      condensed = true;
      style_word = true;
    }
    if (t == "mt" || t == "book" || t == "psmt" || t == "roman" || t == "normal" || t == "medium" ||
        t == "regular") {
      style_word = true;
    }
    if (!style_word) family_words.push_back(t);
  }
  std::string family_text;
  // If every token was a style word, the whole string stays as the family. For example, "bold"
  // gives family "bold".
  if (family_words.empty()) {
    family_text = s;
  } else {
    for (size_t i = 0; i < family_words.size(); ++i) {
      if (i) family_text += ' ';
      family_text += family_words[i];
    }
  }
  family_text = normalize_font_family(family_text);
  // The compact form ignores spacing, so "Arial_Bold" gives tokens arial and bold, compact
  // "arial", and family "arial" with style 1.
  const std::string compact = remove_white_space(family_text);

  std::string family = family_text;
  static const std::pair<std::string_view, std::string_view> kPrefixes[] = {
      {"helveticaworld", "helvetica"}, {"helveticaltstd", "helvetica"},  {"helveticaneueltstd", "helvetica"},
      {"newcenturyschlbk", "century schoolbook"}, {"mercurytext", "times"}, {"decimal", "arial"},
      {"notosanscjk", "noto sans"}};
  static const std::pair<std::string_view, std::string_view> kWhole[] = {
      {"arial", "arial"},          {"arialmt", "arial"},         {"times", "times"},
      {"timesroman", "times"},     {"timesnewroman", "times"},   {"timesnewromanpsmt", "times"},
      {"courier", "courier"},      {"couriernew", "courier"},    {"couriernewpsmt", "courier"},
      {"segoeui", "segoe ui"},     {"notosans", "noto sans"},    {"systemui", "system-ui"},
      {"helvetica", "helvetica"},  {"helveticaneue", "helvetica"}, {"sansserif", "sans-serif"},
      {"uisansserif", "ui-sans-serif"}, {"uimonospace", "ui-monospace"},
      {"liberationsans", "liberation sans"}, {"liberationmono", "liberation mono"},
      {"liberationserif", "liberation serif"}};
  bool aliased = false;
  // Prefixes are checked first and the first match wins, so "notosanscjkjp" maps to "noto sans". A
  // name matching neither table keeps the spaced `family_text`.
  for (const auto& [prefix, to] : kPrefixes) {
    if (compact.compare(0, prefix.size(), prefix) == 0) {
      family = std::string(to);
      aliased = true;
      break;
    }
  }
  if (!aliased) {
    for (const auto& [name, to] : kWhole) {
      if (compact == name) {
        family = std::string(to);
        break;
      }
    }
  }
  // Condensed affects only the Arial and Helvetica families.
  if (condensed && (family == "arial" || family == "helvetica")) family = "arial narrow";
  // style = 2·italic + bold, giving 0 regular, 1 bold, 2 italic, 3 bold italic.
  return SystemFontRequest{family, static_cast<uint8_t>(2 * (italic ? 1 : 0) + (bold ? 1 : 0))};
}

std::vector<std::string> system_font_file_names(const SystemFontRequest& request) {
  std::vector<std::string> names;
  // Skips names that are not plain path components and names already present in any ASCII case,
  // keeping the first spelling.
  auto add = [&](std::string_view n) {
    if (!is_plain_component(n)) return;
    std::string lower(n);
    ascii_lower(lower);
    for (const std::string& have : names) {
      std::string h = have;
      ascii_lower(h);
      if (h == lower) return;
    }
    names.emplace_back(n);
  };
  for (const FamilyFiles& f : family_table()) {
    if (std::find(f.families.begin(), f.families.end(), request.family) == f.families.end()) continue;
    // Puts the requested style's list first, then fallbacks. Bold tries bold, regular, bold
    // italic, italic. Bold italic tries bold italic, bold, italic, regular. Only the first
    // matching table row is used.
    static const int kOrder[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 0, 3, 1}, {3, 1, 2, 0}};
    for (int li : kOrder[request.style & 3])
      for (std::string_view n : f.lists[li]) add(n);
    return names;
  }
  // For a family outside the table, spaces are removed and style suffixes appended. For example,
  // "garamond" with style 1 gives garamondBold.ttf, garamond-Bold.ttf, garamond.ttf.
  std::string n;
  for (char c : request.family)
    if (c != ' ') n += c;
  if (n.empty()) return names;
  static const std::vector<std::string_view> kSuffixes[4] = {
      {".ttf"},
      {"Bold.ttf", "-Bold.ttf", ".ttf"},
      {"Italic.ttf", "-Italic.ttf", ".ttf"},
      {"BoldItalic.ttf", "-BoldItalic.ttf", "BoldOblique.ttf", "-BoldOblique.ttf", ".ttf"}};
  for (std::string_view suffix : kSuffixes[request.style & 3]) add(n + std::string(suffix));
  return names;
}

std::optional<SystemFontCacheEntry> load_system_font_from_candidates(std::string_view font_name) {
  const std::vector<std::string> names = system_font_file_names(parse_system_font_request(font_name));
  if (names.empty()) return std::nullopt;
  const std::vector<std::string> dirs = search_dirs();
  // Searches directory by directory, so a fallback name in an earlier directory beats the
  // first-choice name in a later one. The first file that parses wins.
  for (const std::string& dir : dirs)
    for (const std::string& name : names)
      if (auto e = try_file(dir + "/" + name, names)) return e;
  // Font packages install into subdirectories; look there only when the flat search found nothing.
  for (const std::string& dir : dirs) {
    // Indexes are built only when a flat search fails, and at most once per directory.
    auto index = dir_index(dir);
    for (const std::string& name : names) {
      auto it = index->by_name.find(name);
      if (it == index->by_name.end()) continue;
      for (const std::string& path : it->second)
        if (auto e = try_file(path, names)) return e;
    }
  }
  return std::nullopt;
}

// A cached success is returned at once and a cached failure skips to the next candidate. Otherwise
// the load runs outside the lock so that file I/O does not block other threads. Two threads may
// therefore load the same key, and the later `store` overwrites the earlier one.
std::shared_ptr<const std::string> resolve_system_font_bytes(std::string_view family_list) {
  Cache& c = cache();
  for (const std::string& candidate : font_family_candidates(family_list)) {
    // The cache key is normalized, while the load receives the raw candidate, which it normalizes
    // itself.
    const std::string key = normalize_font_family(candidate);
    if (key.empty()) continue;
    {
      std::lock_guard<std::mutex> lock(c.mutex);
      if (Cache::Slot* slot = c.find(key)) {
        if (slot->entry) return slot->entry->bytes;
        continue;
      }
    }
    std::optional<SystemFontCacheEntry> loaded = load_system_font_from_candidates(candidate);
    std::shared_ptr<const std::string> bytes = loaded ? loaded->bytes : nullptr;
    {
      std::lock_guard<std::mutex> lock(c.mutex);
      c.store(key, std::move(loaded));
    }
    if (bytes) return bytes;
  }
  return nullptr;
}

// Unlike `resolve_system_font_bytes`, a cached failure does not stop this: the family is loaded
// again. Only successes are stored.
std::optional<SystemFontResolutionTrace> inspect_system_font_resolution(std::string_view family_list) {
  Cache& c = cache();
  for (const std::string& candidate : font_family_candidates(family_list)) {
    const std::string key = normalize_font_family(candidate);
    if (key.empty()) continue;
    {
      std::lock_guard<std::mutex> lock(c.mutex);
      if (Cache::Slot* slot = c.find(key); slot && slot->entry) {
        return build_system_font_resolution_trace(candidate, *slot->entry);
      }
    }
    std::optional<SystemFontCacheEntry> loaded = load_system_font_from_candidates(candidate);
    if (!loaded) continue;
    SystemFontResolutionTrace trace = build_system_font_resolution_trace(candidate, *loaded);
    std::lock_guard<std::mutex> lock(c.mutex);
    c.store(key, std::move(loaded));
    return trace;
  }
  return std::nullopt;
}

SystemFontResolutionTrace build_system_font_resolution_trace(std::string_view matched_family,
                                                             const SystemFontCacheEntry& entry) {
  SystemFontResolutionTrace t;
  t.matched_family = std::string(matched_family);
  t.resolved_path = entry.path;
  const std::string name = base::path_file_name(entry.path);
  // The file name is converted lossily to UTF-8. When the path has no file-name part, the whole
  // path is used instead.
  t.resolved_file_name = name.empty() ? base::utf8_lossy(entry.path) : base::utf8_lossy(name);
  t.candidate_file_names = entry.candidate_file_names;
  return t;
}

namespace testing {

// Each structure is reset under its own lock. `g_buffers` and the read counter are left as they
// are, so live buffers stay shared.
void set_system_font_dirs(std::optional<std::vector<std::string>> dirs) {
  {
    std::lock_guard<std::mutex> lock(g_dirs_mutex);
    g_system_dirs_override = std::move(dirs);
  }
  {
    std::lock_guard<std::mutex> lock(g_index_mutex);
    g_indexes.clear();
    g_index_entries = 0;
  }
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.map.clear();
  c.order.clear();
}

uint64_t font_file_reads() { return g_file_reads.load(std::memory_order_relaxed); }

size_t cache_key_count() {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.map.size();
}

// Counts distinct buffers by address. For example, two keys that resolve to the same unchanged
// file share one buffer and count once.
size_t cache_buffer_count() {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  std::vector<const std::string*> seen;
  for (const auto& [k, slot] : c.map)
    if (slot.entry && std::find(seen.begin(), seen.end(), slot.entry->bytes.get()) == seen.end())
      seen.push_back(slot.entry->bytes.get());
  return seen.size();
}

}  // namespace testing

}  // namespace vellora::raster
