// Builds small synthetic sfnt fonts in memory, so tests can exercise tables real fonts lack (symbol cmaps,
// cmap formats 2/6/10/13, kern formats 2 and 3, odd metrics).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vellora::testfont {

inline std::string be16(uint32_t v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; }
inline std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// UTF-16BE of an ASCII or BMP text given as code units.
inline std::string utf16be(const std::u16string& s) {
  std::string out;
  for (char16_t u : s) out += be16(u);
  return out;
}

inline std::string head_table(uint16_t upem, int16_t x_min = -100, int16_t y_min = -200, int16_t x_max = 900,
                              int16_t y_max = 800) {
  std::string t = be32(0x00010000) + be32(0) + be32(0) + be32(0x5F0F3CF5) + be16(0) + be16(upem);
  t += std::string(16, '\0');  // created, modified
  t += be16(uint16_t(x_min)) + be16(uint16_t(y_min)) + be16(uint16_t(x_max)) + be16(uint16_t(y_max));
  t += be16(0) + be16(3) + be16(2) + be16(0) + be16(0);  // macStyle .. glyphDataFormat
  return t;  // 54 bytes
}

inline std::string hhea_table(int16_t ascender, int16_t descender, int16_t line_gap, uint16_t metrics) {
  std::string t = be32(0x00010000) + be16(uint16_t(ascender)) + be16(uint16_t(descender)) + be16(uint16_t(line_gap));
  t += std::string(24, '\0');
  t += be16(metrics);
  return t;  // 36 bytes
}

inline std::string maxp_table(uint16_t glyphs) { return be32(0x00005000) + be16(glyphs); }

inline std::string hmtx_table(const std::vector<uint16_t>& advances) {
  std::string t;
  for (uint16_t a : advances) t += be16(a) + be16(0);
  return t;
}

struct Os2Values {
  uint16_t version = 4;
  uint16_t fs_selection = 0;
  int16_t typo_ascender = 0;
  int16_t typo_descender = 0;
  int16_t typo_line_gap = 0;
  uint16_t win_ascent = 0;
  uint16_t win_descent = 0;
  int16_t strikeout_size = 50;
  int16_t strikeout_position = 300;
  int16_t cap_height = 700;
};

inline std::string os2_table(const Os2Values& v) {
  std::string t(96, '\0');
  auto put = [&](size_t off, uint16_t x) { t.replace(off, 2, be16(x)); };
  put(0, v.version);
  put(26, uint16_t(v.strikeout_size));
  put(28, uint16_t(v.strikeout_position));
  put(62, v.fs_selection);
  put(68, uint16_t(v.typo_ascender));
  put(70, uint16_t(v.typo_descender));
  put(72, uint16_t(v.typo_line_gap));
  put(74, v.win_ascent);
  put(76, v.win_descent);
  put(88, uint16_t(v.cap_height));
  return t;
}

inline std::string post_table(int32_t italic_fixed, int16_t underline_pos, int16_t underline_thick, bool fixed) {
  return be32(0x00030000) + be32(uint32_t(italic_fixed)) + be16(uint16_t(underline_pos)) +
         be16(uint16_t(underline_thick)) + be32(fixed ? 1 : 0) + std::string(16, '\0');
}

// cmap subtable bodies (format field included).
inline std::string cmap_format0(const std::map<uint32_t, uint16_t>& map) {
  std::string glyphs(256, '\0');
  for (auto [c, g] : map) glyphs[c] = char(g);
  return be16(0) + be16(262) + be16(0) + glyphs;
}

// One segment per mapped code, using idDelta, plus the final 0xFFFF segment.
inline std::string cmap_format4(const std::map<uint32_t, uint16_t>& map) {
  std::vector<std::pair<uint32_t, uint16_t>> segs(map.begin(), map.end());
  segs.emplace_back(0xFFFF, 0);
  uint16_t n = uint16_t(segs.size());
  std::string ends, starts, deltas, ranges;
  for (auto [c, g] : segs) {
    ends += be16(c);
    starts += be16(c);
    deltas += be16(c == 0xFFFF ? 1 : uint16_t(g - c));
    ranges += be16(0);
  }
  std::string body = be16(n * 2) + be16(0) + be16(0) + be16(0) + ends + be16(0) + starts + deltas + ranges;
  return be16(4) + be16(uint16_t(6 + body.size())) + be16(0) + body;
}

inline std::string cmap_format6(uint16_t first, const std::vector<uint16_t>& glyphs) {
  std::string t = be16(6) + be16(uint16_t(10 + 2 * glyphs.size())) + be16(0) + be16(first) + be16(uint16_t(glyphs.size()));
  for (uint16_t g : glyphs) t += be16(g);
  return t;
}

inline std::string cmap_format10(uint32_t first, const std::vector<uint16_t>& glyphs) {
  std::string t = be16(10) + be16(0) + be32(uint32_t(20 + 2 * glyphs.size())) + be32(0) + be32(first) +
                  be32(uint32_t(glyphs.size()));
  for (uint16_t g : glyphs) t += be16(g);
  return t;
}

struct Group {
  uint32_t start, end, glyph;
};
inline std::string cmap_groups(uint16_t format, const std::vector<Group>& groups) {
  std::string t = be16(format) + be16(0) + be32(uint32_t(16 + 12 * groups.size())) + be32(0) +
                  be32(uint32_t(groups.size()));
  for (const Group& g : groups) t += be32(g.start) + be32(g.end) + be32(g.glyph);
  return t;
}

// Format 2 with one two-byte lead byte 0x81 (codes 0x8140..) and single bytes mapped through sub-header 0.
inline std::string cmap_format2_sample() {
  std::string keys;
  for (int i = 0; i < 256; ++i) keys += be16(i == 0x81 ? 8 : 0);
  // Sub-header 0: single bytes 0x20..0x7F; sub-header 1: second bytes 0x40..0x41.
  // idRangeOffset counts from the field itself to the glyph array.
  std::string sub0 = be16(0x20) + be16(0x60) + be16(0) + be16(2 * 8 - 6);      // array right after sub-headers
  std::string sub1 = be16(0x40) + be16(2) + be16(0) + be16(8 - 6 + 0x60 * 2);   // after sub0's array
  std::string arr0;
  for (int c = 0x20; c < 0x80; ++c) arr0 += be16(c == 0x41 ? 5 : 0);
  std::string arr1 = be16(7) + be16(8);
  std::string body = keys + sub0 + sub1 + arr0 + arr1;
  return be16(2) + be16(uint16_t(6 + body.size())) + be16(0) + body;
}

struct CmapEntry {
  uint16_t platform, encoding;
  std::string body;
};
inline std::string cmap_table(const std::vector<CmapEntry>& subs) {
  std::string head = be16(0) + be16(uint16_t(subs.size()));
  std::string data;
  uint32_t base = uint32_t(4 + 8 * subs.size());
  for (const CmapEntry& s : subs) {
    head += be16(s.platform) + be16(s.encoding) + be32(base + uint32_t(data.size()));
    data += s.body;
  }
  return head + data;
}

struct NameEntry {
  uint16_t platform, encoding, name_id;
  std::string raw;
};
inline std::string name_table(const std::vector<NameEntry>& names) {
  std::string head = be16(0) + be16(uint16_t(names.size())) + be16(uint16_t(6 + 12 * names.size()));
  std::string storage;
  for (const NameEntry& n : names) {
    head += be16(n.platform) + be16(n.encoding) + be16(0x409) + be16(n.name_id) + be16(uint16_t(n.raw.size())) +
            be16(uint16_t(storage.size()));
    storage += n.raw;
  }
  return head + storage;
}

// kern subtable bodies (after the subtable header).
struct KernPair {
  uint16_t left, right;
  int16_t value;
};
inline std::string kern_format0(std::vector<KernPair> pairs) {
  std::sort(pairs.begin(), pairs.end(), [](const KernPair& a, const KernPair& b) {
    return (uint32_t(a.left) << 16 | a.right) < (uint32_t(b.left) << 16 | b.right);
  });
  std::string t = be16(uint16_t(pairs.size())) + be16(0) + be16(0) + be16(0);
  for (const KernPair& p : pairs) t += be16(p.left) + be16(p.right) + be16(uint16_t(p.value));
  return t;
}

// Format 2 for an OpenType subtable (6-byte header): one left class holding `left`, right class table holding
// `right` with column 1; value at row + column.
inline std::string kern_format2(uint16_t left, uint16_t right, int16_t value) {
  const uint16_t header = 6;
  const uint16_t body_fixed = 8;
  uint16_t left_table = header + body_fixed;
  uint16_t right_table = left_table + 6;
  uint16_t array = right_table + 6;
  std::string t = be16(4) + be16(left_table) + be16(right_table) + be16(array);
  t += be16(left) + be16(1) + be16(array);  // left class: row 0 starts at the array
  t += be16(right) + be16(1) + be16(2);     // right class: column 1
  t += be16(0) + be16(uint16_t(value));     // row 0: column 0, column 1
  return t;
}

// Format 3: glyphs below `glyph_count`; `left` in left class 1, `right` in right class 1, that cell -> value.
inline std::string kern_format3(uint16_t glyph_count, uint16_t left, uint16_t right, int16_t value) {
  std::string t = be16(glyph_count) + char(2) + char(2) + char(2) + char(0);
  t += be16(0) + be16(uint16_t(value));  // kern values 0 and 1
  std::string lc(glyph_count, '\0'), rc(glyph_count, '\0');
  lc[left] = 1;
  rc[right] = 1;
  t += lc + rc;
  t += std::string{0, 0, 0, 1};  // index[left class * 2 + right class]
  return t;
}

struct KernSub {
  uint16_t coverage;  // OpenType coverage word: format in the high byte, flags in the low byte
  std::string body;
};
inline std::string kern_table(const std::vector<KernSub>& subs) {
  std::string t = be16(0) + be16(uint16_t(subs.size()));
  for (const KernSub& s : subs) t += be16(0) + be16(uint16_t(6 + s.body.size())) + be16(s.coverage) + s.body;
  return t;
}

// Apple-style kern table (version 1.0, 8-byte subtable headers).
inline std::string kern_table_apple(uint16_t coverage, const std::string& body) {
  return be32(0x00010000) + be32(1) + be32(uint32_t(8 + body.size())) + be16(coverage) + be16(0) + body;
}

// Coverage format 1 of sorted glyphs.
inline std::string coverage_format1(const std::vector<uint16_t>& glyphs) {
  std::string out = be16(1) + be16(uint16_t(glyphs.size()));
  for (uint16_t g : glyphs) out += be16(g);
  return out;
}

// Class definition format 2 of (first, last, class) ranges.
struct ClassRange {
  uint16_t first, last, value;
};
inline std::string class_def_format2(const std::vector<ClassRange>& ranges) {
  std::string out = be16(2) + be16(uint16_t(ranges.size()));
  for (const ClassRange& r : ranges) out += be16(r.first) + be16(r.last) + be16(r.value);
  return out;
}

// GDEF 1.0 with a glyph class definition only.
inline std::string gdef_table(const std::string& glyph_classes) {
  return be32(0x00010000) + be16(12) + be16(0) + be16(0) + be16(0) + glyph_classes;
}

// GSUB type 4: one ligature of `first` followed by `rest`.
inline std::string ligature_subst(uint16_t first, const std::vector<uint16_t>& rest, uint16_t ligature) {
  std::string out = be16(1) + be16(8) + be16(1) + be16(14) + coverage_format1({first});
  out += be16(1) + be16(4) + be16(ligature) + be16(uint16_t(rest.size() + 1));
  for (uint16_t g : rest) out += be16(g);
  return out;
}

// GSUB type 1 format 2: each glyph of the coverage becomes `to`.
inline std::string single_subst(uint16_t from, uint16_t to) {
  return be16(2) + be16(8) + be16(1) + be16(to) + coverage_format1({from});
}

// GPOS type 2 format 1: the pair (first, second) moves the second glyph by `x_advance` of the first.
inline std::string pair_pos(uint16_t first, uint16_t second, int16_t x_advance) {
  return be16(1) + be16(12) + be16(4) + be16(0) + be16(1) + be16(18) + coverage_format1({first}) + be16(1) +
         be16(second) + be16(uint16_t(x_advance));
}

// A chained context (format 2): input glyph `input` (class 1 of the input classes) after one glyph of backtrack
// class `back_class` (backtrack classes: `back_glyph` is class 1) calls lookup `nested`.
inline std::string chain_context_classes(uint16_t input, uint16_t back_glyph, uint16_t back_class, uint16_t nested) {
  const std::string coverage = coverage_format1({input});
  const std::string back_classes = class_def_format2({{back_glyph, back_glyph, 1}});
  const std::string input_classes = class_def_format2({{input, input, 1}});
  // Rule: backtrack count 1 (class), input count 1, lookahead count 0, one record (sequence 0, nested).
  const std::string rule = be16(1) + be16(back_class) + be16(1) + be16(0) + be16(1) + be16(0) + be16(nested);
  const std::string set = be16(1) + be16(4) + rule;
  const uint16_t head = 2 * 6 + 2 * 2;  // format, coverage, three class defs, set count, two set offsets
  uint16_t at = head;
  std::string out = be16(2) + be16(at);
  at = uint16_t(at + coverage.size());
  out += be16(at);
  const uint16_t input_at = uint16_t(at + back_classes.size());
  out += be16(input_at) + be16(0);
  const uint16_t set_at = uint16_t(input_at + input_classes.size());
  out += be16(2) + be16(0) + be16(set_at);  // no rules for class 0, the rule set for class 1
  return out + coverage + back_classes + input_classes + set;
}

// One lookup of a layout table.
struct LayoutLookup {
  uint16_t type = 0;
  uint16_t flag = 0;
  std::vector<std::string> subtables;
};

// A GSUB or GPOS table: scripts DFLT and latn, whose default language systems use one feature `feature` that
// applies the first `applied` lookups (all when negative).
inline std::string layout_table(const char (&feature)[5], const std::vector<LayoutLookup>& lookups,
                                int applied = -1) {
  const uint16_t used = applied < 0 ? uint16_t(lookups.size()) : uint16_t(applied);
  const std::string lang_sys = be16(0) + be16(0xFFFF) + be16(1) + be16(0);
  const std::string script = be16(4) + be16(0) + lang_sys;
  const std::string script_list = be16(2) + "DFLT" + be16(14) + "latn" + be16(uint16_t(14 + script.size())) +
                                  script + script;
  std::string feature_list = be16(1) + std::string(feature, 4) + be16(8) + be16(0) + be16(used);
  for (uint16_t i = 0; i < used; ++i) feature_list += be16(i);
  std::string lookup_list = be16(uint16_t(lookups.size()));
  std::string bodies;
  const size_t head = 2 + 2 * lookups.size();
  for (const LayoutLookup& l : lookups) {
    lookup_list += be16(uint16_t(head + bodies.size()));
    std::string body = be16(l.type) + be16(l.flag) + be16(uint16_t(l.subtables.size()));
    size_t at = 6 + 2 * l.subtables.size();
    std::string subs;
    for (const std::string& sub : l.subtables) {
      body += be16(uint16_t(at + subs.size()));
      subs += sub;
    }
    bodies += body + subs;
  }
  lookup_list += bodies;
  const uint16_t scripts_at = 10;
  const uint16_t features_at = uint16_t(scripts_at + script_list.size());
  const uint16_t lookups_at = uint16_t(features_at + feature_list.size());
  return be32(0x00010000) + be16(scripts_at) + be16(features_at) + be16(lookups_at) + script_list + feature_list +
         lookup_list;
}

// Assembles tables (tag -> bytes, in tag order) into an sfnt file.
inline std::string build_font(const std::map<std::string, std::string>& tables, uint32_t version = 0x00010000) {
  std::string out = be32(version) + be16(uint16_t(tables.size())) + be16(0) + be16(0) + be16(0);
  uint32_t offset = uint32_t(12 + 16 * tables.size());
  std::string data;
  for (const auto& [tag, bytes] : tables) {
    out += tag + be32(0) + be32(offset + uint32_t(data.size())) + be32(uint32_t(bytes.size()));
    data += bytes;
    while (data.size() % 4) data.push_back('\0');
  }
  return out + data;
}

// A font of `glyphs` glyphs with the given cmap and advances, and optional extra tables.
inline std::map<std::string, std::string> base_tables(uint16_t upem, const std::vector<uint16_t>& advances,
                                                      const std::string& cmap) {
  return {{"head", head_table(upem)},
          {"hhea", hhea_table(800, -200, 90, uint16_t(advances.size()))},
          {"maxp", maxp_table(uint16_t(advances.size()))},
          {"hmtx", hmtx_table(advances)},
          {"cmap", cmap}};
}

// Glyphs of `letters_font`.
inline constexpr uint16_t kLetterA = 1, kLetterV = 2, kLetterSpace = 3, kLetterB = 4, kLetterLigature = 5;

// A font named `name` with glyphs for 'A', 'V', ' ' and 'B' and one more glyph (for ligatures), plus the given
// tables (GSUB, GPOS, kern ...), so that tests can see what the shaper makes of them.
inline std::string letters_font(const std::u16string& name, const std::map<std::string, std::string>& extra) {
  auto tables = base_tables(1000, {500, 600, 700, 250, 650, 1100},
                            cmap_table({{3, 1, cmap_format4({{'A', kLetterA}, {'V', kLetterV}, {' ', kLetterSpace},
                                                             {'B', kLetterB}})}}));
  tables["name"] = name_table({{3, 1, 1, utf16be(name)}, {3, 1, 4, utf16be(name)}});
  for (const auto& [tag, bytes] : extra) tables[tag] = bytes;
  return build_font(tables);
}

}  // namespace vellora::testfont
