// The text commands of a content stream: font selection, the text object and its string operand (WinAnsi bytes,
// shaped TJ arrays or glyph-id strings), with the glyph usage recorded for the font objects.
#include "pdf/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory_resource>
#include <unordered_map>

#include "base/number_text.h"
#include "base/unicode.h"
#include "font/registry.h"
#include "font/shaping.h"
#include "font/winansi.h"
#include "debug/json.h"
#include "pdf/detail/render_state.h"
#include "pdf/fonts.h"
#include "pdf/limits.h"
#include "pdf/writer.h"

namespace vellora::pdf {

namespace {

void append_hex4(std::string& out, uint32_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char d[4] = {kDigits[(v >> 12) & 15], kDigits[(v >> 8) & 15], kDigits[(v >> 4) & 15], kDigits[v & 15]};
  out.append(d, 4);
}

void append_int(std::string& out, int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// v rounded half away from zero into 32 bits; NaN gives 0.
int32_t round_to_i32(float v) { return base::saturating_cast<int32_t>(std::round(v)); }

// Kept between runs, so that building a run allocates nothing once the buffers have grown.
struct RunScratch {
  std::vector<uint32_t> bounds;
  std::vector<uint64_t> seen = std::vector<uint64_t>(65536 / 64);  // one bit per glyph id, cleared after use
};

// Appends to `items` the TJ items of shaped glyphs (numbers and glyph strings, single spaces between them) and
// to `texts`, for each glyph not yet in `scratch.seen`, the span of its cluster in a run of `len` bytes that
// starts `offset` bytes into the text. Glyph 0 draws nothing; with `notdef_advances` it still moves the pen by
// its shaped advance, the width measuring gave the character.
void add_glyphs(const font::RegisteredFont& face, const std::vector<font::ShapedGlyph>& glyphs, uint32_t len,
                uint32_t offset, bool notdef_advances, std::string& items, std::vector<GlyphText>& texts,
                RunScratch& scratch) {
  const float scale = 1000.0f / static_cast<float>(font::units_per_em(face));
  // Cluster boundaries: every glyph's cluster, ascending and unique, closed by the text's end.
  std::vector<uint32_t>& bounds = scratch.bounds;
  bounds.clear();
  for (const auto& g : glyphs) bounds.push_back(g.cluster);
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  if (bounds.empty() || bounds.back() != len) bounds.push_back(len);
  for (const auto& g : glyphs) {
    const uint16_t gid = static_cast<uint16_t>(g.glyph_id);
    const uint32_t start = std::min(g.cluster, len);
    auto next = std::upper_bound(bounds.begin(), bounds.end(), start);
    const uint32_t end = next == bounds.end() ? len : std::min(*next, len);
    uint64_t& seen = scratch.seen[gid >> 6];
    const uint64_t bit = uint64_t{1} << (gid & 63);
    if (g.cluster < end && (seen & bit) == 0) {
      seen |= bit;
      texts.push_back(GlyphText{gid, offset + start, end - start});
    }
    if (gid == 0) {
      const int32_t u = notdef_advances ? round_to_i32(static_cast<float>(g.x_advance) * scale) : 0;
      if (u != 0) {
        if (!items.empty()) items += ' ';
        append_int(items, -int64_t(u));
      }
      continue;
    }
    const int32_t o = round_to_i32(static_cast<float>(g.x_offset) * scale);
    if (o != 0) {
      if (!items.empty()) items += ' ';
      append_int(items, -int64_t(o));
    }
    if (!items.empty()) items += ' ';
    items += '<';
    append_hex4(items, gid);
    items += '>';
    const int32_t s = round_to_i32(static_cast<float>(font::glyph_advance(face, gid).value_or(0)) * scale);
    const int32_t u = round_to_i32(static_cast<float>(g.x_advance) * scale);
    const int64_t tail = int64_t(s) - u + o;
    if (tail != 0) {
      items += ' ';
      append_int(items, tail);
    }
  }
}

// `add_glyphs` for one shaped run, each of its glyphs' texts given once, in order of first appearance.
void build_run(const font::RegisteredFont& face, const std::vector<font::ShapedGlyph>& glyphs, uint32_t len,
               bool notdef_advances, std::string& items, std::vector<GlyphText>& texts, RunScratch& scratch) {
  const size_t first_text = texts.size();
  add_glyphs(face, glyphs, len, 0, notdef_advances, items, texts, scratch);
  for (size_t i = first_text; i < texts.size(); ++i) scratch.seen[texts[i].glyph >> 6] = 0;
}

// `build_run` for the runs of a text holding a right-to-left character, each shaped alone in its direction and
// placed left to right.
void build_bidi_runs(const font::RegisteredFont& face, std::string_view text,
                     const std::vector<font::DirectionalRun>& runs, bool notdef_advances, std::string& items,
                     std::vector<GlyphText>& texts, RunScratch& scratch) {
  const size_t first_text = texts.size();
  for (const font::DirectionalRun& r : runs) {
    add_glyphs(face, font::shape_text(face, text.substr(r.start, r.length), r.direction),
               static_cast<uint32_t>(r.length), static_cast<uint32_t>(r.start), notdef_advances, items, texts,
               scratch);
  }
  for (size_t i = first_text; i < texts.size(); ++i) scratch.seen[texts[i].glyph >> 6] = 0;
}

// Cuts a run that may be shaped word by word after each space that a printable ASCII character follows; calls
// `piece(offset, text)` for each piece in order.
template <class Piece>
void for_each_piece(std::string_view text, Piece piece) {
  size_t start = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i - 1] == ' ' && text[i] > ' ' && text[i] < 0x7F) {
      piece(start, text.substr(start, i - start));
      start = i;
    }
  }
  piece(start, text.substr(start));
}

void append_octal(std::string& out, uint8_t b) {
  out += '\\';
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

}  // namespace

WinAnsiText encode_winansi_pdf_string(std::string_view text, bool standard_font) {
  WinAnsiText out;
  out.bytes.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::next_code_point(text, pos);
    const font::WinAnsiCode code = standard_font ? font::standard_font_code(c) : font::winansi_code(c);
    if (code.replaced) ++out.replaced;
    if (code.count == 2) ++out.fallbacks;
    for (uint8_t i = 0; i < code.count; ++i) {
      const uint8_t b = code.codes[i];
      switch (b) {
        case '\n': out.bytes += "\\n"; break;
        case '\r': out.bytes += "\\r"; break;
        case '(': out.bytes += "\\("; break;
        case ')': out.bytes += "\\)"; break;
        case '\\': out.bytes += "\\\\"; break;
        default:
          if (b < 32 || b > 126) {
            append_octal(out.bytes, b);
          } else {
            out.bytes += static_cast<char>(b);
          }
      }
    }
  }
  return out;
}

std::string tj_cache_key(std::string_view font_key, types::Pt size, std::string_view text) {
  std::string key(font_key);
  key += '\0';
  key += std::to_string(size.to_milli());
  key += '\0';
  key.append(text);
  return key;
}

std::optional<ShapedText> shape_text_with_plans(const font::RegisteredFont& face, std::string_view text,
                                                bool notdef_advances) {
  RunScratch scratch;
  std::string items;
  ShapedText out;
  if (font::text_direction_for(text) == font::TextDirection::LeftToRight) {
    build_run(face, font::shape_text(face, text, font::TextDirection::LeftToRight),
              static_cast<uint32_t>(text.size()), notdef_advances, items, out.glyph_text, scratch);
  } else {
    build_bidi_runs(face, text, font::bidi_runs(text), notdef_advances, items, out.glyph_text, scratch);
  }
  if (items.empty()) return std::nullopt;
  out.tj = "[" + items + "] TJ\n";
  return out;
}

// Keys, texts, items and glyph spans live in the arena as views; the tables are made again after every release
// of the arena.
struct TjCache::Impl {
  struct RunKey {
    const StreamFont* font;
    int64_t size_milli;
    std::string_view text;
    bool operator==(const RunKey&) const = default;
  };
  // How a piece is shaped: as a word of a run in the run's script, or as a directional run of a text that holds
  // a right-to-left character (script guessed), in its direction.
  enum class PieceKind : uint8_t { Word, LeftToRightRun, RightToLeftRun };
  struct PieceKey {
    const StreamFont* font;
    uint32_t script;
    PieceKind kind;
    std::string_view text;
    bool operator==(const PieceKey&) const = default;
  };
  struct KeyHash {
    size_t operator()(const RunKey& k) const { return mix(k.font, static_cast<uint64_t>(k.size_milli), k.text); }
    size_t operator()(const PieceKey& k) const {
      return mix(k.font, uint64_t{k.script} | uint64_t{static_cast<uint8_t>(k.kind)} << 32, k.text);
    }
    static size_t mix(const StreamFont* font, uint64_t n, std::string_view text) {
      size_t h = std::hash<std::string_view>()(text);
      h ^= std::hash<const void*>()(font) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
      h ^= std::hash<uint64_t>()(n) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
      return h;
    }
  };
  // A shaped piece: its TJ items, its glyph texts, and whether they are in its font's `used_glyphs` already.
  struct Piece {
    std::string_view items;
    const GlyphText* texts = nullptr;
    size_t text_count = 0;
    bool recorded = false;
  };
  struct Tables {
    explicit Tables(std::pmr::memory_resource* arena) : runs(arena), pieces(arena) {}
    std::pmr::unordered_map<RunKey, std::string_view, KeyHash> runs;
    std::pmr::unordered_map<PieceKey, Piece, KeyHash> pieces;
  };
  struct Placed {
    Piece* piece;
    size_t offset;
  };

  std::pmr::monotonic_buffer_resource arena{kTjCacheArenaChunk};
  std::optional<Tables> tables{std::in_place, &arena};
  // Per (registered font, script): whether its runs may be shaped word by word; kept for the writer's life.
  std::vector<std::pair<std::pair<const font::RegisteredFont*, uint32_t>, bool>> verdicts;
  RunScratch scratch;
  std::string items, piece_items;
  std::vector<GlyphText> texts, piece_texts;
  std::vector<Placed> placed;

  std::string_view keep(std::string_view s) {
    if (s.empty()) return {};
    char* p = static_cast<char*>(arena.allocate(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return {p, s.size()};
  }

  bool word_by_word(const font::RegisteredFont& face, font::ShapeScript script) {
    for (const auto& [key, verdict] : verdicts) {
      if (key.first == &face && key.second == script.tag) return verdict;
    }
    const bool verdict = font::shapes_word_by_word(face, script);
    verdicts.push_back({{&face, script.tag}, verdict});
    return verdict;
  }

  // The piece, shaped at its first use in the document; a run piece has script 0.
  Piece& piece(const StreamFont& font, const font::RegisteredFont& face, font::ShapeScript script, PieceKind kind,
               std::string_view text, bool notdef_advances) {
    if (auto it = tables->pieces.find(PieceKey{&font, script.tag, kind, text}); it != tables->pieces.end()) {
      return it->second;
    }
    piece_items.clear();
    piece_texts.clear();
    const std::vector<font::ShapedGlyph> glyphs =
        kind == PieceKind::Word ? font::shape_piece(face, text, script)
                                : font::shape_text(face, text,
                                                   kind == PieceKind::RightToLeftRun ? font::TextDirection::RightToLeft
                                                                                     : font::TextDirection::LeftToRight);
    build_run(face, glyphs, static_cast<uint32_t>(text.size()), notdef_advances, piece_items, piece_texts, scratch);
    Piece made;
    made.items = keep(piece_items);
    made.text_count = piece_texts.size();
    if (!piece_texts.empty()) {
      auto* copy =
          static_cast<GlyphText*>(arena.allocate(sizeof(GlyphText) * piece_texts.size(), alignof(GlyphText)));
      std::uninitialized_copy(piece_texts.begin(), piece_texts.end(), copy);
      made.texts = copy;
    }
    return tables->pieces.emplace(PieceKey{&font, script.tag, kind, keep(text)}, made).first->second;
  }

  // Appends a piece's items to `items` and notes where it sits when its glyphs are not recorded yet.
  void place(Piece& p, size_t offset) {
    if (!p.items.empty()) {
      if (!items.empty()) items += ' ';
      items.append(p.items);
    }
    if (!p.recorded) placed.push_back({&p, offset});
  }
};

TjCache::TjCache() : impl_(std::make_unique<Impl>()) {}
TjCache::~TjCache() = default;
TjCache::TjCache(TjCache&&) noexcept = default;
TjCache& TjCache::operator=(TjCache&&) noexcept = default;

size_t TjCache::size() const { return impl_->tables->runs.size(); }

void TjCache::clear() {
  impl_->tables.reset();
  impl_->arena.release();
  impl_->tables.emplace(&impl_->arena);
}

bool TjCache::append_cached(const StreamFont& font, types::Pt size, std::string_view text, std::string& out) const {
  const auto& runs = impl_->tables->runs;
  const auto hit = runs.find(Impl::RunKey{&font, size.to_milli(), text});
  if (hit == runs.end()) return false;
  out.append(hit->second);
  return true;
}

bool TjCache::append_shaped(StreamFont& font, const font::RegisteredFont& face, types::Pt size,
                            std::string_view text, bool notdef_advances, std::string& out) {
  Impl& m = *impl_;
  const int64_t size_milli = size.to_milli();
  if (auto hit = m.tables->runs.find(Impl::RunKey{&font, size_milli, text}); hit != m.tables->runs.end()) {
    out.append(hit->second);
    return true;
  }
  std::string& items = m.items;
  items.clear();
  m.texts.clear();
  m.placed.clear();
  // A text the shaper refuses whole (beyond its length bound) is not shaped in pieces either.
  const bool shapeable = text.size() <= static_cast<size_t>(std::numeric_limits<int>::max());
  const std::optional<font::ShapeScript> script = shapeable ? font::simple_script_of(text) : std::nullopt;
  if (script && m.tables->pieces.size() < kMaxCachedPieces && m.word_by_word(face, *script)) {
    for_each_piece(text, [&](size_t offset, std::string_view piece_text) {
      m.place(m.piece(font, face, *script, Impl::PieceKind::Word, piece_text, notdef_advances), offset);
    });
  } else if (font::text_direction_for(text) == font::TextDirection::LeftToRight) {
    build_run(face, font::shape_text(face, text, font::TextDirection::LeftToRight),
              static_cast<uint32_t>(text.size()), notdef_advances, items, m.texts, m.scratch);
  } else if (m.tables->pieces.size() < kMaxCachedPieces) {
    // Each directional run is kept as a piece: lines that share words share their shaping.
    for (const font::DirectionalRun& r : font::bidi_runs(text)) {
      const auto kind = r.direction == font::TextDirection::RightToLeft ? Impl::PieceKind::RightToLeftRun
                                                                        : Impl::PieceKind::LeftToRightRun;
      m.place(m.piece(font, face, font::ShapeScript{}, kind, text.substr(r.start, r.length), notdef_advances),
              r.start);
    }
  } else {
    build_bidi_runs(face, text, font::bidi_runs(text), notdef_advances, items, m.texts, m.scratch);
  }
  if (items.empty()) return false;
  // Glyphs keep the text they were first drawn for; a piece's glyphs need recording once per font.
  for (const GlyphText& t : m.texts) font.used_glyphs.try_emplace(t.glyph, text.substr(t.start, t.length));
  for (const Impl::Placed& at : m.placed) {
    for (size_t i = 0; i < at.piece->text_count; ++i) {
      const GlyphText& t = at.piece->texts[i];
      font.used_glyphs.try_emplace(t.glyph, text.substr(at.offset + t.start, t.length));
    }
    at.piece->recorded = true;
  }
  const size_t mark = out.size();
  out += '[';
  out += items;
  out += "] TJ\n";
  m.tables->runs.emplace(Impl::RunKey{&font, size_milli, m.keep(text)}, m.keep(std::string_view(out).substr(mark)));
  return true;
}

std::string truncate_preview(std::string_view text) {
  size_t pos = 0;
  for (size_t n = 0; n < kPreviewChars; ++n) {
    if (pos >= text.size()) return std::string(text);
    base::next_code_point(text, pos);
  }
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + "...";
}

IoResult PdfStreamWriter::draw_string(const canvas::DrawString& cmd, RenderState& st, std::string& out) {
  // The font is looked up by name once per SetFontName, not per run.
  if (st.current_font == nullptr) {
    if (st.pass == Pass::Emit) {
      st.current_font = st.take().font;
    } else {
      const std::string key = normalize_font_key(canonical_font_name(font_registry.get(), st.current_font_name));
      auto it = fonts.find(key);
      if (it == fonts.end()) {
        if (auto r = ensure_font(st.current_font_name); !r) return r;
        it = fonts.find(key);
      }
      if (it != fonts.end()) st.current_font = &it->second;
      st.note(Resolved{nullptr, nullptr, st.current_font});
    }
    if (st.current_font == nullptr) return {};
  }
  StreamFont& font = *st.current_font;
  if (!st.emits()) {
    // Resolving: only the effects of the string operand (debug lines, glyphs recorded, runs shaped).
    if (!font.two_byte) {
      if (debug) {
        log_winansi_loss(encode_winansi_pdf_string(cmd.text, !font.registered),
                         st.current_font_name, cmd.text);
      }
    } else {
      st.scratch.clear();
      glyph_operand(font, st, cmd.text, st.scratch);
    }
    return {};
  }
  out += "BT\n/";
  out += font.resource_name;
  out += ' ';
  append_pt(out, st.current_font_size);
  out += " Tf\n";
  append_pt(out, cmd.x);
  out += ' ';
  append_pt(out, (st.flip_height - cmd.y) - st.current_font_size);
  out += " Td\n";
  if (!font.two_byte) {
    const WinAnsiText enc = encode_winansi_pdf_string(cmd.text, !font.registered);
    if (debug && st.pass == Pass::Whole) log_winansi_loss(enc, st.current_font_name, cmd.text);
    out += '(';
    out += enc.bytes;
    out += ") Tj\n";
  } else {
    glyph_operand(font, st, cmd.text, out);
  }
  out += "ET\n";
  return {};
}

void PdfStreamWriter::log_winansi_loss(const WinAnsiText& enc, std::string_view font_name, std::string_view text) {
  if (enc.replaced == 0 && enc.fallbacks == 0) return;
  const std::string font_json = debug::json_escape(font_name);
  const std::string sample = debug::json_escape(truncate_preview(text));
  if (enc.replaced > 0) {
    debug->log_json("{\"type\":\"pdf.winansi.lossy\",\"font\":\"" + font_json +
                    "\",\"replaced\":" + std::to_string(enc.replaced) + ",\"sample\":\"" + sample + "\"}");
    debug->increment("pdf.winansi.lossy", enc.replaced);
  }
  if (enc.fallbacks > 0) {
    const std::string n = std::to_string(enc.fallbacks);
    debug->log_json("{\"type\":\"pdf.winansi.fallback\",\"font\":\"" + font_json + "\",\"fallbacks\":" + n +
                    ",\"sample\":\"" + sample + "\"}");
    debug->increment("pdf.winansi.fallback", enc.fallbacks);
    debug->log_json("{\"type\":\"jit.known_loss\",\"code\":\"FONT_FALLBACK_USED\",\"font\":\"" + font_json +
                    "\",\"fallbacks\":" + n + ",\"sample\":\"" + sample + "\"}");
    debug->increment("jit.known_loss.font_fallback_used", enc.fallbacks);
  }
}

}  // namespace vellora::pdf
