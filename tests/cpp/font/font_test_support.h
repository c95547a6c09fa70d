// Shared helpers of the font tests: the committed test font and small synthetic fonts.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "sfnt/test_font_builder.h"

namespace vellora::fonttest {

inline std::string mono_path() { return std::string(VELLORA_FIXTURES_DIR) + "/fonts/DejaVuSansMono.ttf"; }

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A synthetic font with Windows names (family, full, PostScript) and glyphs 1..3 for 'A', 'V', U+00E9.
inline std::string named_font(const std::u16string& family, const std::u16string& full, const std::u16string& ps,
                              uint16_t upem = 1000) {
  using namespace testfont;
  auto tables = base_tables(upem, {300, 600, 700, 650},
                            cmap_table({{3, 1, cmap_format4({{'A', 1}, {'V', 2}, {0xE9, 3}})}}));
  std::vector<NameEntry> names;
  if (!family.empty()) names.push_back({3, 1, 1, utf16be(family)});
  if (!full.empty()) names.push_back({3, 1, 4, utf16be(full)});
  if (!ps.empty()) names.push_back({3, 1, 6, utf16be(ps)});
  tables["name"] = name_table(names);
  return build_font(tables);
}

}  // namespace vellora::fonttest
