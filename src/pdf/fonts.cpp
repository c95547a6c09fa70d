// Fonts of the PDF writer: registration at first use (standard, simple embedded or composite), the PDF/X-4
// embedding check, the glyph-id string operand, and the font objects and subset programs written at finish.
#include "pdf/fonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/number_text.h"
#include "base/unicode.h"
#include "canvas/save_stack.h"
#include "flate_native/deflate.h"
#include "pdf/font_subset.h"
#include "pdf/limits.h"
#include "pdf/shading.h"
#include "pdf/text.h"
#include "pdf/detail/render_state.h"
#include "pdf/writer.h"

#include "font/glyph_lookup.h"
#include "font/registry.h"
#include "font/shaping.h"
#include "font/winansi.h"
#include "sfnt/face.h"

namespace vellora::pdf {

namespace {

// The 14 standard fonts as PDF spells them; PDF names are case-sensitive, style names are not.
constexpr std::array<std::string_view, 14> kBase14 = {
    "Courier",        "Courier-Bold",      "Courier-Oblique",       "Courier-BoldOblique", "Helvetica",
    "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman",         "Times-Bold",
    "Times-Italic",   "Times-BoldItalic",  "Symbol",                "ZapfDingbats"};

// The PDF spelling of a standard font named in any ASCII case (trimmed, unquoted); none for any other name.
std::optional<std::string_view> base14_pdf_name(std::string_view name) {
  const std::string_view key = font::trim_font_name(name);
  for (std::string_view pdf_name : kBase14) {
    if (base::ascii_iequals(pdf_name, key)) return pdf_name;
  }
  return std::nullopt;
}

base::Err<base::IoError> invalid_input(std::string message) {
  return base::make_error(base::IoError::custom(std::move(message)));
}

// PDF/X-4 and PDF/A-2B both need every font embedded; their messages name the profile.
bool embeds_every_font(PdfProfile profile) { return profile == PdfProfile::Pdfx4 || profile == PdfProfile::Pdfa2b; }

std::string unresolved_message(PdfProfile profile, std::string_view name) {
  return std::string(to_word(profile)) + " requires embedded fonts; unresolved font '" + std::string(name) +
         "'. register an embeddable font asset.";
}

std::string needs_registry_message(PdfProfile profile) {
  return std::string(to_word(profile)) + " requires a font registry for embedded font resolution";
}

// Codes 128..159 of WinAnsiEncoding that show no character.
bool unused_winansi_code(uint32_t code) {
  return code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
}

void append_hex4(std::string& out, uint32_t v) {
  static const char* d = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += d[(v >> shift) & 15];
}

std::string ref(uint64_t n) { return std::to_string(n) + " 0 R"; }

const font::RegisteredFont* resolve(const font::FontRegistry* registry, std::string_view name) {
  return registry ? registry->resolve(name) : nullptr;
}

// The text without its invisible characters.
std::string visible_text(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    if (!font::is_invisible_format_char(base::next_code_point(text, pos))) out.append(text, start, pos - start);
  }
  return out;
}

}  // namespace

std::string normalize_font_key(std::string_view name) { return font::normalize_name(name); }

bool is_base14_font(std::string_view name) { return base14_pdf_name(name).has_value(); }

std::string sanitize_font_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
      out += c;
    } else if (c == ' ') {
      out += '-';
    }
  }
  return out.empty() ? "Helvetica" : out;
}

std::string PdfStreamWriter::canonical_font_name(const font::FontRegistry* registry, std::string_view name) {
  const std::string_view trimmed = font::trim_font_name(name);
  if (const auto* f = resolve(registry, trimmed)) return f->name;
  // Readers know a standard font only by its exact name: `helvetica` would be substituted with other widths.
  if (const std::optional<std::string_view> standard = base14_pdf_name(trimmed)) return std::string(*standard);
  return std::string(trimmed);
}

void collect_used_font_names_in_commands(const std::vector<canvas::Command>& commands,
                                         std::set<std::string>& names) {
  // The font follows save and restore as the writer's text does.
  std::string_view current = "Helvetica";
  canvas::SaveStack<std::string_view> saved;
  for (const auto& c : commands) {
    if (const auto* s = std::get_if<canvas::SetFontName>(&c.as_variant())) {
      current = s->name;
    } else if (std::holds_alternative<canvas::SaveState>(c.as_variant())) {
      saved.save(current);
    } else if (std::holds_alternative<canvas::RestoreState>(c.as_variant())) {
      saved.restore(current);
    } else if (std::holds_alternative<canvas::DrawString>(c.as_variant())) {
      names.emplace(current);
    } else if (const auto* f = std::get_if<canvas::DefineForm>(&c.as_variant())) {
      collect_used_font_names_in_commands(f->commands, names);
    }
  }
}

IoResult validate_pdfx4_font_embedding(const std::vector<const std::vector<canvas::Command>*>& pages,
                                       const font::FontRegistry* registry, PdfProfile profile) {
  if (!embeds_every_font(profile)) return {};
  std::set<std::string> names;
  for (const auto* page : pages) collect_used_font_names_in_commands(*page, names);
  if (names.empty()) return {};
  if (registry == nullptr) return invalid_input(needs_registry_message(profile));
  for (const auto& name : names) {
    if (resolve(registry, name) == nullptr) return invalid_input(unresolved_message(profile, name));
  }
  return {};
}

std::string font_resources(const std::vector<std::pair<std::string, uint64_t>>& entries) {
  return shading_resources(entries);  // every resource dictionary has the one form
}

std::string to_unicode_cmap(const std::map<uint16_t, std::string>& glyphs) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\n"
      "endcodespacerange\n";
  // A glyph's text is the text it was first drawn for, less the invisible characters the shaper merged into it
  // (a variation selector, a joiner, a leading byte-order mark); a glyph left with no text gets no entry.
  std::vector<std::pair<uint16_t, std::string>> entries;  // glyph, its text in UTF-16BE
  for (const auto& [glyph, text] : glyphs) {
    std::string units = base::utf8_to_utf16be(visible_text(text));
    if (!units.empty()) entries.emplace_back(glyph, std::move(units));
  }
  auto it = entries.begin();
  while (it != entries.end()) {
    const size_t count = std::min<size_t>(kToUnicodeBlock, std::distance(it, entries.end()));
    out += std::to_string(count) + " beginbfchar\n";
    for (size_t i = 0; i < count; ++i, ++it) {
      out += '<';
      append_hex4(out, it->first);
      out += "> <";
      const std::string& units = it->second;
      for (size_t k = 0; k + 1 < units.size(); k += 2) {
        append_hex4(out, (uint32_t(uint8_t(units[k])) << 8) | uint8_t(units[k + 1]));
      }
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

IoResult PdfStreamWriter::write_font_file_stream_object(uint64_t n, std::string_view bytes, bool cff) {
  std::string entries = "/Length1 " + std::to_string(bytes.size());
  if (cff) entries += " /Subtype /OpenType";
  entries += " /Filter /FlateDecode";
  return write_pdf_stream_object(sink, bytes_written, offsets, n, entries, flate_native::zlib_deflate_parallel(bytes));
}

IoResult PdfStreamWriter::ensure_font(std::string_view name) {
  const std::string c1 = canonical_font_name(font_registry.get(), name);
  const std::string key = normalize_font_key(c1);
  if (fonts.count(key)) {
    fonts_by_doc[doc_id].insert(c1);
    return {};
  }
  StreamFont font;
  font.canonical_name = c1;
  font.resource_name = "F" + std::to_string(next_font_number);
  next_font_number = saturating_add(next_font_number, 1);
  font.kind = StreamFontKind::Base14;
  const font::RegisteredFont* resolved = resolve(font_registry.get(), c1);
  font.registered = resolved != nullptr;
  const bool embed_all = embeds_every_font(options.pdf_profile);
  if (embed_all) {
    if (!font_registry) return invalid_input(needs_registry_message(options.pdf_profile));
    if (resolved == nullptr) return invalid_input(unresolved_message(options.pdf_profile, c1));
  }
  const bool embed = embed_all ||
                     (!is_base14_font(c1) && options.unicode_support && resolved != nullptr);
  if (embed) {
    font.kind = (options.unicode_support && !resolved->is_cff) ? StreamFontKind::Type0 : StreamFontKind::Simple;
    if (font.kind == StreamFontKind::Type0) font.face = resolved;
  }
  font.two_byte = font.kind == StreamFontKind::Type0;
  const uint64_t block = font.kind == StreamFontKind::Base14 ? 1 : font.kind == StreamFontKind::Simple ? 3 : 5;
  font.first_object_id = allocate_objects(block);
  fonts.emplace(key, std::move(font));
  fonts_by_doc[doc_id].insert(c1);
  return {};
}

void PdfStreamWriter::glyph_operand(StreamFont& font, const RenderState& st, std::string_view text,
                                   std::string& out) {
  const bool emit_only = st.pass == Pass::Emit;
  // Measuring gave a character its font lacks the advance of glyph 0; the text takes that room without drawing
  // the glyph, so what follows lands where the layout put it.
  const bool notdef_advances = font_registry != nullptr && font_registry->unicode_metrics();
  if (options.shape_text && font.face != nullptr &&
      (emit_only ? tj_cache.append_cached(font, st.current_font_size, text, out)
                 : tj_cache.append_shaped(font, *font.face, st.current_font_size, text, notdef_advances, out))) {
    return;
  }
  // The glyph-id string: one look-up of the font for the run, then the characters through its cmap. A character
  // without a glyph turns the operand into a TJ array with the advance of glyph 0 in its place. What the shaper
  // removes is left out (no glyph, no advance, no text), so the fillers it keeps take the room measuring gave
  // them. A soft hyphen that gets here (header or watermark text) keeps its glyph, as the width table counts it.
  const font::RegisteredFont* face = font_registry ? font_registry->resolve(st.current_font_name) : nullptr;
  const size_t mark = out.size();
  out += '<';
  bool array = false, in_string = true;
  std::optional<std::string> notdef_item;  // "-{advance in thousandths}", made at the first glyph 0; empty for 0
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t c = base::next_code_point(text, pos);
    if (c != 0xAD && font::shaping_removes(c)) continue;
    uint16_t g = face != nullptr ? font::glyph_id_for_char(*face, c) : 0;
    if (g == 0 && face != nullptr && font::is_no_break_space(c)) g = font::glyph_id_for_char(*face, U' ');
    if (g == 0 && face != nullptr && notdef_advances) {
      if (!array) {
        out.insert(mark, 1, '[');
        array = true;
      }
      if (in_string) {
        if (out.back() == '<') {
          out.pop_back();
        } else {
          out += '>';
        }
        in_string = false;
      }
      if (!notdef_item) {
        // Thousandths rounded as measuring rounds a shaped advance.
        const int64_t upem = font::units_per_em(*face);
        const int64_t width = (int64_t{font::glyph_advance(*face, 0).value_or(0)} * 1000 + upem / 2) / upem;
        notdef_item = width == 0 ? std::string() : std::to_string(-width);
      }
      if (!notdef_item->empty()) {
        if (out.back() != '[') out += ' ';
        out += *notdef_item;
      }
      continue;
    }
    if (!in_string) {
      if (out.back() != '[') out += ' ';
      out += '<';
      in_string = true;
    }
    append_hex4(out, g);
    if (g != 0 && !emit_only && !font.used_glyphs.count(g)) {
      // Invalid UTF-8 is recorded as the U+FFFD it decodes to.
      if (c == 0xFFFD && text.substr(start, pos - start) != "\xEF\xBF\xBD") {
        std::string t;
        base::append_utf8(t, c);
        font.used_glyphs.emplace(g, std::move(t));
      } else {
        font.used_glyphs.emplace(g, text.substr(start, pos - start));
      }
    }
  }
  if (!array) {
    out += "> Tj\n";
    return;
  }
  if (in_string) out += '>';
  out += "] TJ\n";
}

namespace {

// The characters WinAnsi codes 32..255 show (codes 128..159 as Windows-1252): all a simple font can draw.
std::vector<char32_t> winansi_characters() {
  std::vector<char32_t> out;
  for (uint32_t code = 32; code <= 255; ++code) {
    if (!unused_winansi_code(code)) out.push_back(base::windows1252_to_unicode(static_cast<uint8_t>(code)));
  }
  return out;
}

// The program a font embeds: the subset its text can reach, named with its tag, or the whole program when the
// subsetter refuses it or the subset would not give the glyphs the writer counted on.
struct EmbeddedProgram {
  std::optional<std::string> subset;
  std::string_view whole;
  std::string name_prefix;  // "ABCDEF+" for a subset, else empty
  std::string_view bytes() const { return subset ? std::string_view(*subset) : whole; }
};

// `composite_glyphs` holds a composite font's glyph map; a simple font (none) can show every WinAnsi character.
EmbeddedProgram embedded_program(const font::RegisteredFont& rf,
                                 const std::map<uint16_t, std::string>* composite_glyphs) {
  EmbeddedProgram out;
  out.whole = rf.data ? std::string_view(*rf.data) : std::string_view();
  // A symbolic simple font is read through its symbol cmap subtables, which the subsetter does not keep.
  if (out.whole.empty() || (composite_glyphs == nullptr && rf.metrics.symbolic)) return out;
  SubsetRequest request;
  request.glyphs.push_back(0);
  if (composite_glyphs != nullptr) {
    for (const auto& entry : *composite_glyphs) request.glyphs.push_back(entry.first);
  } else {
    // Simple fonts are drawn by character through the program's cmap, by viewers and by our own rasteriser of
    // PDFs, which shapes them again: the cmap and the layout tables stay.
    request.characters = winansi_characters();
    request.keep_layout = true;
    for (char32_t c : request.characters) request.glyphs.push_back(font::glyph_id_for_char(rf, c));
  }
  std::sort(request.glyphs.begin(), request.glyphs.end());
  request.glyphs.erase(std::unique(request.glyphs.begin(), request.glyphs.end()), request.glyphs.end());
  std::optional<std::string> subset = subset_font_program(out.whole, request);
  if (!subset) return out;
  const std::optional<sfnt::Face> face = sfnt::Face::parse(*subset);
  if (!face || face->glyph_count() <= request.glyphs.back()) return out;
  if (composite_glyphs == nullptr) {
    const font::SymbolSelection selection = font::select_symbol_subtable(*face);
    for (char32_t c : request.characters) {
      const uint16_t kept = font::glyph_index_for_codepoint(*face, c, selection.subtable).value_or(0);
      if (kept != font::glyph_id_for_char(rf, c)) return out;
    }
  }
  out.name_prefix = subset_tag(request.glyphs, *subset) + "+";
  out.subset = std::move(subset);
  return out;
}

}  // namespace

IoResult PdfStreamWriter::write_fonts(std::map<std::string, StreamFont>& all_fonts, std::string& font_dict) {
  std::vector<std::pair<std::string, uint64_t>> entries;
  for (auto& [key, f] : all_fonts) {
    const uint64_t first = f.first_object_id;
    if (f.kind == StreamFontKind::Base14) {
      const std::string body = "<< /Type /Font /Subtype /Type1 /BaseFont /" + sanitize_font_name(f.canonical_name) +
                               " /Encoding /WinAnsiEncoding >>";
      if (auto r = write_pdf_object(sink, bytes_written, offsets, first, body); !r) return r;
      entries.emplace_back(f.resource_name, first);
      continue;
    }
    if (!font_registry) continue;
    const font::RegisteredFont* rf = resolve(font_registry.get(), f.canonical_name);
    if (rf == nullptr) {
      return base::make_error(base::IoError::custom("font not found in registry: " + f.canonical_name));
    }
    std::map<uint16_t, std::string> glyphs;
    if (f.kind == StreamFontKind::Type0) {
      glyphs = f.used_glyphs;
      if (const uint16_t space = font::glyph_id_for_char(*rf, U' '); space != 0) glyphs[space] = " ";
    }
    const EmbeddedProgram program = embedded_program(*rf, f.kind == StreamFontKind::Type0 ? &glyphs : nullptr);
    const std::string_view prefix = program.name_prefix;
    if (auto r = write_font_file_stream_object(first, program.bytes(), rf->is_cff); !r) return r;
    if (auto r = write_pdf_object(sink, bytes_written, offsets, first + 1, font_descriptor_object(*rf, first, prefix));
        !r) {
      return r;
    }
    if (f.kind == StreamFontKind::Simple) {
      if (auto r = write_pdf_object(sink, bytes_written, offsets, first + 2,
                                    truetype_font_object(*rf, first + 1, prefix));
          !r) {
        return r;
      }
      entries.emplace_back(f.resource_name, first + 2);
      continue;
    }
    const uint64_t upem = font::units_per_em(*rf);
    std::string widths;
    for (const auto& [g, text] : glyphs) {
      const uint64_t advance = font::glyph_advance(*rf, g).value_or(0);
      uint64_t w = (advance * 1000 + upem / 2) / upem;
      if (w > 65535) w = 65535;
      if (w == 0) w = rf->metrics.missing_width;
      if (!widths.empty()) widths += ' ';
      widths += std::to_string(g) + " [" + std::to_string(w) + "]";
    }
    const std::string base_font = std::string(prefix) + sanitize_font_name(rf->name);
    const std::string cid = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base_font +
                            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                            " /FontDescriptor " + ref(first + 1) + " " +
                            (widths.empty() ? std::string() : "/W [" + widths + "]") + " /CIDToGIDMap /Identity >>";
    if (auto r = write_pdf_object(sink, bytes_written, offsets, first + 2, cid); !r) return r;
    if (auto r = write_pdf_stream_object(sink, bytes_written, offsets, first + 3, "", to_unicode_cmap(glyphs)); !r) {
      return r;
    }
    const std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /" + base_font +
                              " /Encoding /Identity-H /DescendantFonts [" + ref(first + 2) + "] /ToUnicode " +
                              ref(first + 3) + " >>";
    if (auto r = write_pdf_object(sink, bytes_written, offsets, first + 4, type0); !r) return r;
    entries.emplace_back(f.resource_name, first + 4);
  }
  font_dict = font_resources(entries);
  return {};
}

std::string font_descriptor_object(const font::RegisteredFont& font, uint64_t font_file_id,
                                   std::string_view subset_prefix) {
  const auto& m = font.metrics;
  const int flags = (m.symbolic ? 4 : 32) + (m.fixed_pitch ? 1 : 0);
  return "<< /Type /FontDescriptor /FontName /" + std::string(subset_prefix) + sanitize_font_name(font.name) +
         " /Flags " + std::to_string(flags) +
         " /FontBBox [" + std::to_string(m.bbox[0]) + " " + std::to_string(m.bbox[1]) + " " +
         std::to_string(m.bbox[2]) + " " + std::to_string(m.bbox[3]) + "] /ItalicAngle " +
         std::to_string(m.italic_angle) + " /Ascent " + std::to_string(m.ascent) + " /Descent " +
         std::to_string(m.descent) + " /CapHeight " + std::to_string(m.cap_height) + " /StemV " +
         std::to_string(m.stem_v) + " /MissingWidth " + std::to_string(m.missing_width) + " /" +
         (font.is_cff ? "FontFile3" : "FontFile2") + " " + ref(font_file_id) + " >>";
}

std::array<uint16_t, font::FontMetrics::kCodeCount> simple_font_widths(const font::RegisteredFont& font) {
  const auto& m = font.metrics;
  std::array<uint16_t, font::FontMetrics::kCodeCount> widths = m.widths;
  // A symbolic font has no WinAnsi encoding: its codes are its own, as the metrics read them.
  if (m.symbolic || m.first_char > 128 || m.last_char < 159) return widths;
  // Under WinAnsiEncoding codes 128..159 show the Windows-1252 characters (quotes, dashes, euro ...), not the C1
  // controls the metrics measured by code point; measured the same way, in 1000 units per em.
  const float scale = 1000.0f / static_cast<float>(font::units_per_em(font));
  for (uint32_t code = 128; code <= 159; ++code) {
    uint16_t w = 0;
    if (!unused_winansi_code(code)) {
      const uint16_t g = font::glyph_id_for_char(font, base::windows1252_to_unicode(static_cast<uint8_t>(code)));
      const uint16_t advance = g == 0 ? 0 : font::glyph_advance(font, g).value_or(0);
      const float scaled = std::round(static_cast<float>(advance) * scale);
      w = std::isnan(scaled) || scaled < 1.0f ? 0 : scaled >= 65535.0f ? 65535 : static_cast<uint16_t>(scaled);
    }
    widths[code - m.first_char] = w;
  }
  return widths;
}

std::string truetype_font_object(const font::RegisteredFont& font, uint64_t descriptor_id,
                                 std::string_view subset_prefix) {
  const auto& m = font.metrics;
  const auto all = simple_font_widths(font);
  std::string widths;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i) widths += ' ';
    widths += std::to_string(all[i]);
  }
  return "<< /Type /Font /Subtype /" + std::string(font.is_cff ? "Type1" : "TrueType") + " /BaseFont /" +
         std::string(subset_prefix) + sanitize_font_name(font.name) + " /FirstChar " + std::to_string(m.first_char) +
         " /LastChar " +
         std::to_string(m.last_char) + " /Widths [" + widths + "] /FontDescriptor " + ref(descriptor_id) +
         (m.symbolic ? "" : " /Encoding /WinAnsiEncoding") + " >>";
}

}  // namespace vellora::pdf
