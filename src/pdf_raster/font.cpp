// Reading /Font entries: name, ToUnicode CMap, program, widths, simple-font encoding and the glyph map.
#include "pdf_raster/font.h"

#include <algorithm>
#include <bitset>
#include <cmath>

#include "base/unicode.h"
#include "font/standard_fonts.h"
#include "pdf_raster/color.h"
#include "pdf_raster/limits.h"

namespace vellora::pdf_raster {

namespace {

// Drops one leading slash, in case the stored name keeps its delimiter.
std::string bare_name(const pdfobj::Object& o) {
  std::string n = o.name_value();
  return !n.empty() && n[0] == '/' ? n.substr(1) : n;
}

// Folds any resolution error into an empty result.
std::optional<pdfobj::Object> resolved(const Doc& doc, const pdfobj::Object& o) {
  auto r = resolve_object(doc, o);
  if (!r) return std::nullopt;
  return std::move(r).value();
}

// An absent key gives nothing, without any resolution attempt.
std::optional<pdfobj::Object> resolved_key(const Doc& doc, const pdfobj::Object& dict, const char* key) {
  if (!dict.has_key(key)) return std::nullopt;
  return resolved(doc, dict.get(key));
}

std::optional<std::string> resolved_name(const Doc& doc, const pdfobj::Object& dict, const char* key) {
  auto o = resolved_key(doc, dict, key);
  if (!o || !o->is_name()) return std::nullopt;
  return bare_name(*o);
}

bool is_hex(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Only meaningful after is_hex has accepted c.
uint32_t hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

// A one-byte token is a code from 0 to 255, and a two-byte token is read big-endian, so <0041>
// gives 0x41. An empty token, or one longer than two bytes, gives no code.
std::optional<uint16_t> code_of(const std::string& token) {
  if (token.size() == 1) return static_cast<uint8_t>(token[0]);
  if (token.size() == 2) return static_cast<uint16_t>((static_cast<uint8_t>(token[0]) << 8) | static_cast<uint8_t>(token[1]));
  return std::nullopt;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string one_char(char32_t c) {
  std::string s;
  base::append_utf8(s, c);
  return s;
}

// An empty string counts as all hex.
bool all_hex(std::string_view s) {
  for (char c : s)
    if (!is_hex(static_cast<unsigned char>(c))) return false;
  return true;
}

// Codes a font's ranges may still assign.
struct RangeBudget {
  // One budget serves a whole font: resolve_font_resource spends it on ToUnicode ranges first and
  // on W ranges after.
  uint64_t left = kMaxRangeCodesPerFont;
  // Spends one code; returns false once the budget is used up.
  bool take() {
    if (left == 0) return false;
    --left;
    return true;
  }
};

// Reads the CMap line by line, so each bfchar or bfrange entry must fit on a single line. Section
// markers are matched as line suffixes, so a count before them, as in "2 beginbfchar", is allowed.
// When the budget runs out, parsing stops and keeps the entries already read.
void parse_cmap(std::string_view text, std::unordered_map<uint16_t, std::string>& out, RangeBudget& budget) {
  bool bfchar = false, bfrange = false;
  size_t pos = 0;
  // Using <= lets a last line with no trailing newline be read; pos becomes size + 1 after it,
  // which ends the loop.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = base::trim_unicode_white_space(line);
    if (line.empty()) continue;
    if (ends_with(line, "beginbfchar")) {
      bfchar = true;
      bfrange = false;
      continue;
    }
    if (ends_with(line, "endbfchar")) {
      bfchar = false;
      continue;
    }
    if (ends_with(line, "beginbfrange")) {
      bfrange = true;
      bfchar = false;
      continue;
    }
    if (ends_with(line, "endbfrange")) {
      bfrange = false;
      continue;
    }
    if (bfchar) {
      auto tokens = extract_hex_tokens(line);
      if (tokens.size() < 2) continue;
      auto code = code_of(tokens[0]);
      if (!code) continue;
      // A later entry for the same code overwrites an earlier one.
      out[*code] = hex_bytes_to_unicode(tokens[1]);
    } else if (bfrange) {
      auto tokens = extract_hex_tokens(line);
      if (tokens.size() < 3) continue;
      auto lo = code_of(tokens[0]), hi = code_of(tokens[1]);
      if (!lo || !hi || *lo > *hi) continue;
      // Array form: the strings after the two codes map lo, lo+1 and so on, stopping at hi. Every
      // code spends one unit of budget.
      if (line.find('[') != std::string_view::npos) {
        if (!budget.take()) return;
        out[*lo] = hex_bytes_to_unicode(tokens[2]);
        for (size_t i = 1; 2 + i < tokens.size(); ++i) {
          const uint32_t code = std::min<uint32_t>(uint32_t(*lo) + uint32_t(i), 65535);
          if (code > *hi) break;
          if (!budget.take()) return;
          out[static_cast<uint16_t>(code)] = hex_bytes_to_unicode(tokens[2 + i]);
        }
      } else {
        // Plain form: the destination must be a one- or two-byte code, and code c gets the single
        // character dst + (c - lo). For example, <20><22><0041> maps 0x20, 0x21 and 0x22 to "A",
        // "B" and "C". Surrogate values are skipped and spend no budget.
        auto dst = code_of(tokens[2]);
        if (!dst) continue;
        for (uint32_t c = *lo; c <= *hi; ++c) {
          const uint32_t v = std::min<uint32_t>(uint32_t(*dst) + (c - *lo), 65535);
          if (v >= 0xD800 && v <= 0xDFFF) continue;
          if (!budget.take()) return;
          out[static_cast<uint16_t>(c)] = one_char(v);
        }
      }
    }
  }
}

// Reads both W forms: "c [w1 w2 ...]" and "cfirst clast w". For example, [10 [500 600] 20 25 700]
// sets 10:500, 11:600 and 20..25:700. An entry that is not a code is skipped one slot at a time
// until the array resynchronises. Only the range form spends budget; negative and NaN widths
// become 0.
void type0_widths(const Doc& doc, const pdfobj::Object& w, PdfFontMetrics& m, RangeBudget& budget) {
  const size_t n = w.size();
  size_t i = 0;
  while (i < n) {
    auto first = resolved_obj_to_u16(doc, w.at(i));
    if (!first) {
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    auto next = resolved(doc, w.at(i + 1));
    if (next && next->is_array()) {
      const size_t len = next->size();
      for (size_t k = 0; k < len; ++k) {
        // Widths that would land past code 65535 are dropped.
        if (k > 65535 || uint32_t(*first) + k > 65535) break;
        if (auto v = resolved_obj_to_f32(doc, next->at(k))) {
          m.widths[static_cast<uint16_t>(*first + k)] = std::isnan(*v) ? 0.0f : std::max(*v, 0.0f);
        }
      }
      i += 2;
      continue;
    }
    // When clast comes before cfirst, the loop below assigns nothing, but all three entries are
    // still consumed.
    auto last = next ? resolved_obj_to_u16(doc, w.at(i + 1)) : std::nullopt;
    if (!last) {
      ++i;
      continue;
    }
    if (i + 2 >= n) break;
    if (auto v = resolved_obj_to_f32(doc, w.at(i + 2))) {
      const float width = std::isnan(*v) ? 0.0f : std::max(*v, 0.0f);
      for (uint32_t c = *first; c <= *last; ++c) {
        if (!budget.take()) return;
        m.widths[static_cast<uint16_t>(c)] = width;
      }
    }
    i += 3;
  }
}

// Maps NaN and negative values to 0.
float non_negative(float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); }

// The base encoding of a simple font, as far as the standard widths go.
enum class BaseEncoding : uint8_t { Standard, WinAnsi, Other };

// A standard text font without a Widths array is drawn by readers with its own metrics: the widths of the codes
// whose glyph the encoding makes plain. Under StandardEncoding those are the codes 32..126 that name the same
// glyph as WinAnsi (39 and 96 are quoteright and quoteleft there); codes the Differences rename keep the default.
void take_standard_widths(const font::StandardFontWidths& table, BaseEncoding encoding,
                          const std::bitset<256>& differences, PdfFontMetrics& m) {
  // Other bases give no standard widths, so those codes keep the default width.
  if (encoding == BaseEncoding::Other) return;
  for (uint32_t code = 0; code < 256; ++code) {
    if (differences[code]) continue;
    if (encoding == BaseEncoding::Standard && (code < 32 || code > 126 || code == 39 || code == 96)) continue;
    // The table is indexed by code, so the width at table[code] goes to the same code.
    m.widths[static_cast<uint16_t>(code)] = static_cast<float>(table[code]);
  }
}

}  // namespace

// Trims white space, leading slashes and paired quote marks, then drops a subset tag. For example,
// "ABCDEF+Helvetica" becomes "Helvetica", while "ABC12F+Helvetica" stays as it is because the tag
// must be six letters.
std::string font_name_from_base_font(std::string_view base) {
  std::string_view s = base::trim_unicode_white_space(base);
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  while (!s.empty() && s.front() == '\'') s.remove_prefix(1);
  while (!s.empty() && s.back() == '\'') s.remove_suffix(1);
  const size_t plus = s.find('+');
  // Only the first '+' counts; the tag is removed when it sits at index 6.
  if (plus == 6) {
    bool letters = true;
    for (size_t i = 0; i < 6; ++i) {
      const char c = s[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) letters = false;
    }
    if (letters) s.remove_prefix(7);
  }
  return std::string(s);
}

// Collects each <...> group on the line as bytes. A group with no '>' runs to the end of the line.
// White space inside a group is ignored, and a group containing any other non-hex character is
// dropped, while scanning goes on. An odd nibble count is padded with 0, so <414> gives bytes 0x41
// 0x40.
std::vector<std::string> extract_hex_tokens(std::string_view line) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t open = line.find('<', pos);
    if (open == std::string_view::npos) break;
    size_t close = line.find('>', open + 1);
    const size_t end = close == std::string_view::npos ? line.size() : close;
    std::string_view body = line.substr(open + 1, end - open - 1);
    std::vector<uint8_t> nibbles;
    bool ok = true;
    size_t p = 0;
    while (p < body.size()) {
      const char32_t c = base::next_code_point(body, p);
      // next_code_point has already moved p past the character.
      if (base::is_unicode_white_space(c)) continue;
      if (!is_hex(c)) {
        ok = false;
        break;
      }
      nibbles.push_back(static_cast<uint8_t>(hex_value(c)));
    }
    if (ok) {
      if (nibbles.size() % 2 == 1) nibbles.push_back(0);
      std::string token;
      for (size_t i = 0; i < nibbles.size(); i += 2) token.push_back(static_cast<char>((nibbles[i] << 4) | nibbles[i + 1]));
      out.push_back(std::move(token));
    }
    pos = close == std::string_view::npos ? line.size() : close + 1;
  }
  return out;
}

// Reads big-endian UTF-16 and joins surrogate pairs, so D83D DE00 gives U+1F600. A lone surrogate
// half becomes U+FFFD, and input of odd length is taken as UTF-8, with lossy decoding.
std::string hex_bytes_to_unicode(std::string_view b) {
  if (b.empty()) return std::string();
  if (b.size() % 2 == 1) return base::utf8_lossy(b);
  std::string out;
  for (size_t i = 0; i < b.size(); i += 2) {
    const uint32_t u = (uint32_t(static_cast<uint8_t>(b[i])) << 8) | static_cast<uint8_t>(b[i + 1]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
      const uint32_t l = (uint32_t(static_cast<uint8_t>(b[i + 2])) << 8) | static_cast<uint8_t>(b[i + 3]);
      if (l >= 0xDC00 && l <= 0xDFFF) {
        base::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      base::append_utf8(out, 0xFFFD);
    } else {
      base::append_utf8(out, u);
    }
  }
  return out;
}

// A fresh budget for each call.
void parse_to_unicode_cmap(std::string_view text, std::unordered_map<uint16_t, std::string>& out) {
  RangeBudget budget;
  parse_cmap(text, out, budget);
}

// Integers must lie within 0..65535. Reals are checked against the same bounds before rounding, so
// 2.5 gives 3, while 65535.4 is rejected.
std::optional<uint16_t> resolved_obj_to_u16(const Doc& doc, const pdfobj::Object& o) {
  auto r = resolved(doc, o);
  if (!r) return std::nullopt;
  if (r->is_integer()) {
    const int64_t v = r->integer_value();
    if (v < 0 || v > 65535) return std::nullopt;
    return static_cast<uint16_t>(v);
  }
  if (r->is_real()) {
    const double v = r->number_value();
    if (std::isnan(v) || v < 0.0 || v > 65535.0) return std::nullopt;
    return static_cast<uint16_t>(std::round(v));
  }
  return std::nullopt;
}

// Tries each rule in turn. A name with a dot uses the part before the first dot, and ".sc"
// uppercases ASCII, so "a.sc" gives "A". Then come uniXXXX runs, so "uni00410042" gives "AB";
// uXXXX to uXXXXXX; a one-character name as itself; and last the glyph-name table. In both hex
// forms, U+00A0 becomes a space.
std::optional<std::string> glyph_name_to_unicode(std::string_view name_bytes) {
  if (!base::is_valid_utf8(name_bytes)) return std::nullopt;
  std::string_view name = base::trim_unicode_white_space(name_bytes);
  if (name.empty()) return std::nullopt;
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    // When the part before the dot has no mapping, the whole dotted name goes on through the
    // remaining rules.
    if (auto base_text = glyph_name_to_unicode(name.substr(0, dot))) {
      if (ends_with(name, ".sc")) {
        for (char& c : *base_text)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return base_text;
    }
  }
  if (name.size() > 3 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0 && all_hex(name.substr(3))) {
    std::string out;
    for (size_t i = 3; i < name.size(); i += 4) {
      uint32_t v = 0;
      for (size_t k = 0; k < 4; ++k) v = (v << 4) | hex_value(static_cast<unsigned char>(name[i + k]));
      // A single surrogate in the run rejects the whole name.
      if (v >= 0xD800 && v <= 0xDFFF) return std::nullopt;
      base::append_utf8(out, v == 0xA0 ? 0x20 : v);
    }
    return out;
  }
  // Lengths 5 to 7 allow four to six hex digits after the 'u'.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && all_hex(name.substr(1))) {
    uint32_t v = 0;
    for (size_t k = 1; k < name.size(); ++k) v = (v << 4) | hex_value(static_cast<unsigned char>(name[k]));
    if (!(v >= 0xD800 && v <= 0xDFFF) && v <= 0x10FFFF) return one_char(v == 0xA0 ? 0x20 : v);
  }
  if (name.size() == 1) return std::string(name);
  if (auto t = glyph_name_table_lookup(name)) return std::string(*t);
  return std::nullopt;
}

// The first non-empty stream among FontFile2, FontFile3 and FontFile, in that order, wins. Its
// kind follows from the key; for FontFile3 it follows from the stream's Subtype, and a missing or
// unknown Subtype gives Unstated.
std::optional<FontProgram> font_descriptor_file_bytes(const Doc& doc, const pdfobj::Object& descriptor) {
  auto d = resolved(doc, descriptor);
  if (!d || !d->is_dictionary()) return std::nullopt;
  for (const char* key : {"FontFile2", "FontFile3", "FontFile"}) {
    auto s = resolved_key(doc, *d, key);
    if (!s || !s->is_stream()) continue;
    auto data = doc.stream_data(*s);
    if (!data || data->empty()) continue;
    FontProgram p;
    p.bytes = std::make_shared<const std::string>(std::move(*data));
    const std::string k = key;
    if (k == "FontFile2") {
      p.kind = FontProgramKind::TrueType;
    } else if (k == "FontFile") {
      p.kind = FontProgramKind::Type1;
    } else {
      auto sub = resolved_name(doc, s->stream_dict(), "Subtype");
      p.kind = !sub                         ? FontProgramKind::Unstated
               : *sub == "Type1C"           ? FontProgramKind::Type1C
               : *sub == "CIDFontType0C"    ? FontProgramKind::CIDFontType0C
               : *sub == "OpenType"         ? FontProgramKind::OpenType
                                            : FontProgramKind::Unstated;
    }
    return p;
  }
  return std::nullopt;
}

// A resource that is not a dictionary, or is a stream, gives an empty font with default width 0.
// Otherwise the name, the ToUnicode map, the descriptor's program and then the metrics are read;
// Type0 fonts take their metrics and glyph map from the first descendant.
base::Result<PdfFontResource> resolve_font_resource(const Doc& doc, const pdfobj::Object& font) {
  auto r = resolve_object(doc, font);
  if (!r) return base::make_error(std::move(r).error());
  PdfFontResource out;
  if (!r->is_dictionary() || r->is_stream()) {
    out.metrics.default_width = 0;
    return out;
  }
  const pdfobj::Object& dict = *r;
  const std::optional<std::string> base_font = resolved_name(doc, dict, "BaseFont");
  if (base_font) out.name = font_name_from_base_font(name_bytes_to_string(*base_font));
  RangeBudget budget;
  // The ToUnicode ranges spend the same budget that the W ranges use later, so a large CMap leaves
  // fewer codes for widths.
  if (auto tu = resolved_key(doc, dict, "ToUnicode"); tu && tu->is_stream()) {
    if (auto data = doc.stream_data(*tu)) parse_cmap(base::utf8_lossy(*data), out.to_unicode, budget);
  }
  const bool type0 = resolved_name(doc, dict, "Subtype") == std::optional<std::string>("Type0");
  std::optional<pdfobj::Object> descendant;
  if (type0) {
    auto df = resolved_key(doc, dict, "DescendantFonts");
    if (df && df->is_array() && df->size() > 0) {
      auto first = resolved(doc, df->at(0));
      if (first && first->is_dictionary()) descendant = *first;
    }
  }
  std::optional<pdfobj::Object> descriptor;
  if (type0) {
    if (descendant && descendant->has_key("FontDescriptor")) descriptor = descendant->get("FontDescriptor");
  } else if (dict.has_key("FontDescriptor")) {
    descriptor = dict.get("FontDescriptor");
  }
  if (descriptor) {
    if (auto p = font_descriptor_file_bytes(doc, *descriptor)) {
      out.program = std::move(p->bytes);
      out.program_kind = p->kind;
    }
  }
  PdfFontMetrics& m = out.metrics;
  if (type0) {
    auto enc = resolved_name(doc, dict, "Encoding");
    // With any other encoding, codes are treated as two bytes only when the ToUnicode map assigns
    // a code above 255.
    if (enc && (*enc == "Identity-H" || *enc == "Identity-V")) {
      m.two_byte_codes = true;
    } else {
      m.two_byte_codes = std::any_of(out.to_unicode.begin(), out.to_unicode.end(),
                                     [](const auto& kv) { return kv.first > 255; });
    }
    m.default_width = 1000;
    if (descendant) {
      if (descendant->has_key("DW")) {
        if (auto v = resolved_obj_to_f32(doc, descendant->get("DW"))) m.default_width = non_negative(*v);
      }
      if (auto w = resolved_key(doc, *descendant, "W"); w && w->is_array()) type0_widths(doc, *w, m, budget);
      if (auto map = resolved_key(doc, *descendant, "CIDToGIDMap")) {
        // A table stream holds big-endian 16-bit glyph ids indexed by code; a trailing odd byte is
        // ignored. A stream of fewer than two bytes, or any other kind of object, leaves the map
        // as it was.
        if (map->is_name() && bare_name(*map) == "Identity") {
          out.code_to_glyph.kind = PdfCodeToGlyphMap::Kind::Identity;
        } else if (map->is_stream()) {
          auto data = doc.stream_data(*map);
          if (data && data->size() >= 2) {
            out.code_to_glyph.kind = PdfCodeToGlyphMap::Kind::Table;
            auto& t = out.code_to_glyph.table;
            t.reserve(data->size() / 2);
            for (size_t i = 0; i + 1 < data->size(); i += 2)
              t.push_back(static_cast<uint16_t>((static_cast<uint8_t>((*data)[i]) << 8) |
                                                static_cast<uint8_t>((*data)[i + 1])));
          }
        }
      }
    }
    return out;
  }
  // Simple fonts default to 500 units, unless the descriptor gives a readable MissingWidth.
  m.default_width = 500;
  if (descriptor) {
    auto d = resolved(doc, *descriptor);
    if (d && d->is_dictionary() && d->has_key("MissingWidth")) {
      if (auto v = resolved_obj_to_f32(doc, d->get("MissingWidth"))) m.default_width = non_negative(*v);
    }
  }
  uint32_t first_char = 0;
  // A FirstChar that is missing or out of range counts as 0.
  if (dict.has_key("FirstChar")) first_char = resolved_obj_to_u16(doc, dict.get("FirstChar")).value_or(0);
  const std::optional<pdfobj::Object> widths = resolved_key(doc, dict, "Widths");
  const bool has_widths = widths && widths->is_array();
  if (has_widths) {
    const size_t n = widths->size();
    for (size_t j = 0; j < n; ++j) {
      // Entry j sets the width of code FirstChar + j, so FirstChar 32 with [278 333] sets 32:278
      // and 33:333. Non-numeric entries leave their code at the default.
      if (j > 65535 || first_char + j > 65535) break;
      if (auto v = resolved_obj_to_f32(doc, widths->at(j)))
        m.widths[static_cast<uint16_t>(first_char + j)] = non_negative(*v);
    }
  }
  // With no Encoding at all, the base is Standard.
  BaseEncoding base_encoding = BaseEncoding::Standard;
  std::bitset<256> differences;
  if (auto enc = resolved_key(doc, dict, "Encoding")) {
    auto base_of = [](const std::optional<std::string>& name) {
      return !name || *name == "StandardEncoding" ? BaseEncoding::Standard
             : *name == "WinAnsiEncoding"         ? BaseEncoding::WinAnsi
                                                  : BaseEncoding::Other;
    };
    if (enc->is_name()) {
      base_encoding = base_of(bare_name(*enc));
    } else if (enc->is_dictionary()) {
      base_encoding = base_of(resolved_name(doc, *enc, "BaseEncoding"));
      if (auto diffs = resolved_key(doc, *enc, "Differences"); diffs && diffs->is_array()) {
        // In Differences, a number sets the current code and each name takes that code and moves
        // it on, so [39 /quotesingle /parenleft] sets 39 and 40. Codes above 255 are ignored but
        // still advance, capped at 65535. A name with no Unicode mapping still marks its code as
        // renamed.
        uint32_t code = 0;
        const size_t n = diffs->size();
        for (size_t i = 0; i < n; ++i) {
          pdfobj::Object e = diffs->at(i);
          if (auto c = resolved_obj_to_u16(doc, e)) {
            code = *c;
            continue;
          }
          auto name = resolved(doc, e);
          if (!name || !name->is_name()) continue;
          if (code <= 255) {
            differences.set(code);
            if (auto text = glyph_name_to_unicode(bare_name(*name))) m.code_text[static_cast<uint8_t>(code)] = *text;
          }
          code = std::min<uint32_t>(code + 1, 65535);
        }
      }
    } else {
      // An Encoding that is neither a name nor a dictionary counts as Other, so no standard widths
      // are taken.
      base_encoding = BaseEncoding::Other;
    }
  }
  m.win_ansi = base_encoding == BaseEncoding::WinAnsi;
  // A font without BaseFont is only drawn as Helvetica: it claims no metrics.
  if (!has_widths && base_font) {
    // The standard table is looked up by the name with its subset tag removed, and only when no
    // Widths array was given.
    if (const font::StandardFontWidths* table = font::standard_font_widths(out.name)) {
      take_standard_widths(*table, base_encoding, differences, m);
    }
  }
  return out;
}

}  // namespace vellora::pdf_raster
