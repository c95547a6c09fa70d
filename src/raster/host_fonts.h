// Host font files for text no registered font serves: a font name becomes a family and a style, the family a list
// of file names, searched in the host font directories and remembered in one cache per process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellora::raster {

// A found host font: the file read, every file name that was to be tried, and the file's bytes (one buffer per
// file, shared by every key that resolves to it).
struct SystemFontCacheEntry {
  std::string path;
  std::vector<std::string> candidate_file_names;
  std::shared_ptr<const std::string> bytes;
};

// How a name resolved, for the render-time font trace.
struct SystemFontResolutionTrace {
  std::string matched_family;
  std::string resolved_path;
  std::string resolved_file_name;
  std::vector<std::string> candidate_file_names;
  bool operator==(const SystemFontResolutionTrace&) const = default;
};

// 0 regular, 1 bold, 2 italic, 3 bold italic.
struct SystemFontRequest {
  std::string family;
  uint8_t style = 0;
  bool operator==(const SystemFontRequest&) const = default;
};

// White space, then double quotes, then single quotes trimmed; ASCII lower case.
std::string normalize_font_family(std::string_view family);
// The families of a comma list, trimmed, with "sans-serif" appended unless present.
std::vector<std::string> font_family_candidates(std::string_view family_list);
SystemFontRequest parse_system_font_request(std::string_view font_name);
// The file names tried for a request, in order (names that are not one plain path component are left out).
std::vector<std::string> system_font_file_names(const SystemFontRequest& request);
// Searches the directories for a name, without the cache.
std::optional<SystemFontCacheEntry> load_system_font_from_candidates(std::string_view font_name);
// The rasteriser's entry point, through the cache (absences are cached too).
std::shared_ptr<const std::string> resolve_system_font_bytes(std::string_view family_list);
// The trace entry point: cached absences are searched again, and absences are not stored.
std::optional<SystemFontResolutionTrace> inspect_system_font_resolution(std::string_view family_list);
SystemFontResolutionTrace build_system_font_resolution_trace(std::string_view matched_family,
                                                             const SystemFontCacheEntry& entry);

namespace testing {
// Replaces the two system directories (/usr/share/fonts, /usr/local/share/fonts) and clears the cache and the
// subdirectory index; nullopt restores the real directories.
void set_system_font_dirs(std::optional<std::vector<std::string>> dirs);
// Number of font files read so far in this process, and the number of cache keys and distinct buffers held.
uint64_t font_file_reads();
size_t cache_key_count();
size_t cache_buffer_count();
}  // namespace testing

}  // namespace vellora::raster
