// Canonical text of a document: one line per command, each field written so that it reads back unambiguously.
#include "lib/document_hash.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <variant>

#include "base/siphash.h"
#include "lib/limits.h"

namespace vellora::lib {

namespace {

// Appends tokens to a borrowed string, each followed by a space so adjacent numbers stay apart.
// The string must outlive the Writer.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // 24 bytes holds the longest int64_t, the 20 characters of its minimum, so to_chars cannot run
  // out of room.
  void num(int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    out_ += ' ';
  }
  void unum(uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    out_ += ' ';
  }
  void put(types::Pt v) { num(v.raw()); }
  // Floats are written as their bit pattern, so the text is exact and tells -0.0 from 0.0. For
  // example, 1.0f writes 1065353216.
  void put(float v) { unum(std::bit_cast<uint32_t>(v)); }
  void put(bool v) { unum(v ? 1 : 0); }
  void put(uint8_t v) { unum(v); }
  void put(uint16_t v) { unum(v); }
  void put(uint32_t v) { unum(v); }
  // Length-prefixed, so any byte may appear inside.
  void put(const std::string& s) {
    // For example, "ab" writes "2 ab ", so a space or newline inside the text cannot be mistaken
    // for a separator.
    unum(s.size());
    out_ += s;
    out_ += ' ';
  }
  template <class T>
  void put(const std::optional<T>& v) {
    put_optional(v);
  }
  void put(const canvas::BoxedText& v) { put_optional(v); }
  // An empty value writes "- "; a present one writes "+ " and then the value. BoxedText goes
  // through the same path, so it must test as bool and dereference.
  template <class O>
  void put_optional(const O& v) {
    if (!v) {
      out_ += "- ";
      return;
    }
    out_ += "+ ";
    put(*v);
  }
  void put(const types::Color& c) {
    put(c.r);
    put(c.g);
    put(c.b);
  }
  void put(types::MixBlendMode m) { unum(static_cast<uint8_t>(m)); }
  void put(const types::PaintFilterSpec& f) {
    put(f.saturate);
    put(f.blur_radius);
  }
  // The stop count comes first, so the stops cannot run into the fields that follow.
  void put(const std::vector<types::ShadingStop>& stops) {
    unum(stops.size());
    for (const auto& s : stops) {
      put(s.offset);
      put(s.color);
    }
  }
  void put(const types::Shading& s) {
    // A tag word comes before the coordinates. Any kind that is not axial is read as radial.
    if (const auto* a = std::get_if<types::ShadingAxial>(&s.kind)) {
      out_ += "axial ";
      for (float v : {a->x0, a->y0, a->x1, a->y1}) put(v);
      put(a->stops);
    } else {
      const auto& r = std::get<types::ShadingRadial>(s.kind);
      out_ += "radial ";
      for (float v : {r.x0, r.y0, r.r0, r.x1, r.y1, r.r1}) put(v);
      put(r.stops);
    }
  }
  template <class... F>
  void fields(const F&... f) {
    (put(f), ...);
  }

  // Each command is one line: its name, its fields, then a newline. Commands with no body overload
  // below fall to the template and write only their name.
  void command(const canvas::Command& c) {
    out_ += canvas::command_name(c);
    out_ += ' ';
    std::visit([this](const auto& v) { body(v); }, c.as_variant());
    out_ += '\n';
  }

 private:
  // Overload resolution prefers the exact non-template overloads below, so this one applies only
  // to commands with none of their own.
  template <class T>
  void body(const T&) {}  // commands without fields
  void body(const canvas::Translate& c) { fields(c.tx, c.ty); }
  void body(const canvas::Scale& c) { fields(c.sx, c.sy); }
  void body(const canvas::Rotate& c) { fields(c.angle); }
  void body(const canvas::ConcatMatrix& c) { fields(c.a, c.b, c.c, c.d, c.e, c.f); }
  void body(const canvas::Meta& c) { fields(c.key, c.value); }
  void body(const canvas::SetFillColor& c) { fields(c.color); }
  void body(const canvas::SetStrokeColor& c) { fields(c.color); }
  void body(const canvas::SetLineWidth& c) { fields(c.width); }
  void body(const canvas::SetLineCap& c) { fields(c.cap); }
  void body(const canvas::SetLineJoin& c) { fields(c.join); }
  void body(const canvas::SetMiterLimit& c) { fields(c.limit); }
  // The dash count comes first, so the phase is never taken as one more dash.
  void body(const canvas::SetDash& c) {
    unum(c.pattern.size());
    for (types::Pt p : c.pattern) put(p);
    put(c.phase);
  }
  void body(const canvas::SetOpacity& c) { fields(c.fill, c.stroke); }
  void body(const canvas::SetBlendMode& c) { fields(c.mode); }
  void body(const canvas::ApplyBackdropFilter& c) { fields(c.x, c.y, c.width, c.height, c.radius, c.filter); }
  void body(const canvas::SetFontName& c) { fields(c.name); }
  void body(const canvas::SetFontSize& c) { fields(c.size); }
  void body(const canvas::ClipRect& c) { fields(c.x, c.y, c.width, c.height); }
  void body(const canvas::ClipPath& c) { fields(c.evenodd); }
  void body(const canvas::ShadingFill& c) { fields(c.shading); }
  void body(const canvas::MoveTo& c) { fields(c.x, c.y); }
  void body(const canvas::LineTo& c) { fields(c.x, c.y); }
  void body(const canvas::CurveTo& c) { fields(c.x1, c.y1, c.x2, c.y2, c.x, c.y); }
  void body(const canvas::DrawString& c) { fields(c.x, c.y, c.text); }
  void body(const canvas::DrawStringTransformed& c) { fields(c.x, c.y, c.text, c.m00, c.m01, c.m10, c.m11); }
  // Glyph ids and advances each carry their own count, since the two lists may differ in length.
  void body(const canvas::DrawGlyphRun& c) {
    fields(c.x, c.y);
    unum(c.glyph_ids.size());
    for (uint16_t g : c.glyph_ids) put(g);
    unum(c.advances.size());
    for (const auto& [dx, dy] : c.advances) fields(dx, dy);
    fields(c.m00, c.m01, c.m10, c.m11);
  }
  void body(const canvas::DrawRect& c) { fields(c.x, c.y, c.width, c.height); }
  void body(const canvas::DrawImage& c) { fields(c.x, c.y, c.width, c.height, c.resource_id); }
  // The form's header line ends early, and its nested commands follow one per line through
  // command(), so forms inside forms nest the same way.
  void body(const canvas::DefineForm& c) {
    fields(c.resource_id, c.width, c.height);
    unum(c.commands.size());
    out_ += '\n';
    for (const auto& inner : c.commands) command(inner);
  }
  void body(const canvas::DrawForm& c) { fields(c.x, c.y, c.width, c.height, c.resource_id); }
  void body(const canvas::BeginTag& c) { fields(c.role, c.mcid, c.alt, c.scope, c.table_id, c.col_index, c.group_only); }
  void body(const canvas::BeginArtifact& c) { fields(c.subtype); }
  void body(const canvas::BeginOptionalContent& c) { fields(c.name); }

  std::string& out_;
};

}  // namespace

namespace {

// Writes the canonical text into `out`, handing it to `flush` whenever it has grown past a chunk (never for a
// flush that keeps everything) and once at the end.
template <class Flush>
void write_canonical(const canvas::Document& doc, std::string& out, Flush flush) {
  // The text opens with "document", the page size and page count, then each page has a "page" line
  // with its command count.
  Writer w(out);
  out += "document ";
  w.fields(doc.page_size.width, doc.page_size.height);
  w.unum(doc.pages.size());
  out += '\n';
  for (const canvas::Page& page : doc.pages) {
    out += "page ";
    w.unum(page.commands.size());
    out += '\n';
    for (const canvas::Command& c : page.commands) {
      w.command(c);
      // The size is checked after each whole command, so a chunk can run past kHashChunkBytes by
      // one command's text. A flush that empties out starts the next chunk from zero.
      if (out.size() >= kHashChunkBytes) flush();
    }
  }
  // This final call hands over whatever is left, which may be empty.
  flush();
}

}  // namespace

std::string canonical_document_text(const canvas::Document& doc) {
  std::string out;
  // The no-op flush keeps every chunk, so out ends with the whole text.
  write_canonical(doc, out, [] {});
  return out;
}

uint64_t document_hash(const canvas::Document& doc) {
  // The text goes to the hasher in pieces, so a long document never holds its whole text at once.
  base::SipHasher13 h;
  std::string out;
  // The hasher receives the canonical text's bytes in the order they are written.
  write_canonical(doc, out, [&] {
    h.write(out);
    // Clearing after each write means each byte is hashed once and the buffer stays near one
    // chunk.
    out.clear();
  });
  return h.finish();
}

}  // namespace vellora::lib
