// Translation of drawing commands into content-stream operators: coordinates flipped against the page or form
// height, paths, colours, graphics states, shadings, images, forms and marked content; resources are created and
// written at their first use.
#include <chrono>
#include <cmath>
#include <unistd.h>

#include "base/sha256.h"
#include "base/siphash.h"
#include "base/unicode.h"
#include "debug/json.h"
#include "pdf/content.h"
#include "pdf/detail/render_state.h"
#include "pdf/image.h"
#include "pdf/limits.h"
#include "pdf/shading.h"
#include "pdf/writer.h"

namespace vellora::pdf {

using types::Pt;

namespace {

// Writes each value from color_components followed by a space, then the operator; Cmyk selects the
// four-component operator, any other space the RGB one.
std::string color_operator(const types::Color& c, ColorSpace space, const char* rgb_op, const char* cmyk_op) {
  const bool cmyk = space == ColorSpace::Cmyk;
  std::string out;
  for (float v : color_components(c, cmyk)) {
    append_fmt(out, v);
    out += ' ';
  }
  return out + (cmyk ? cmyk_op : rgb_op);
}

// Every operator ends its own line.
void line(std::string& out, std::string_view text) {
  out.append(text);
  out += '\n';
}

// Running heads and feet are pagination artifacts (ISO 32000-1, 14.8.2.2.2): their mark names the type too.
bool pagination_subtype(std::string_view subtype) { return subtype == "Header" || subtype == "Footer"; }

// "x y" with y flipped: H - y.
void append_point(std::string& out, Pt x, Pt y, Pt h) {
  append_pt(out, x);
  out += ' ';
  append_pt(out, h - y);
}

// The re operator takes the lower-left corner, so the top-down y is flipped and the height
// subtracted: x 10, y 20, 100×50 on an 800-high page gives "10 730 100 50 re".
void append_rect(std::string& out, Pt x, Pt y, Pt w, Pt hgt, Pt h) {
  append_pt(out, x);
  out += ' ';
  append_pt(out, (h - y) - hgt);
  out += ' ';
  append_pt(out, w);
  out += ' ';
  append_pt(out, hgt);
  out += " re\n";
}

uint16_t permille(float v) {
  float p = std::round(v * 1000.0f);
  if (std::isnan(p) || p < 0.0f) return 0;
  return p > 1000.0f ? 1000 : static_cast<uint16_t>(p);
}

double elapsed_ms(std::chrono::steady_clock::time_point start) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(ns) / 1e6;
}

// getcwd into a 4096-byte buffer trimmed at the first NUL; failure or a path that is not valid
// UTF-8 gives "<unknown>", so the debug JSON always receives valid text.
std::string current_directory_text() {
  std::string buf(4096, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return "<unknown>";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return base::is_valid_utf8(buf) ? buf : "<unknown>";
}

}  // namespace

std::string color_to_pdf_fill(const types::Color& color, ColorSpace space) {
  return color_operator(color, space, "rg", "k");
}

std::string color_to_pdf_stroke(const types::Color& color, ColorSpace space) {
  return color_operator(color, space, "RG", "K");
}

// The length goes into the hash before the bytes.
uint64_t hash_bytes(std::string_view bytes) {
  base::SipHasher13 h;
  h.write_u64(bytes.size());
  h.write(bytes);
  return h.finish();
}

// The entry for a page: one Whole pass at form depth 0 with no resolved list, returning the text
// or the first I/O error.
base::Result<std::string, base::IoError> PdfStreamWriter::render_commands(const std::vector<canvas::Command>& commands,
                                                                          Pt flip_height, bool tags,
                                                                          uint64_t page_index) {
  std::string out;
  if (auto r = render_into(commands, flip_height, tags, page_index, 0, out, Pass::Whole, nullptr); !r) {
    return base::make_error(std::move(r).error());
  }
  return out;
}

// A fresh RenderState per call keeps graphics state, font and open tags from carrying over between
// a page and the forms inside it. Tags are written only when the caller asks and the profile is
// Tagged; the first failing command stops the loop.
IoResult PdfStreamWriter::render_into(const std::vector<canvas::Command>& commands, Pt flip_height, bool tags,
                                      uint64_t page_index, int form_depth, std::string& out, Pass pass,
                                      std::vector<Resolved>* resolved) {
  RenderState st;
  st.pass = pass;
  st.resolved = resolved;
  st.tags_active = tags && options.pdf_profile == PdfProfile::Tagged;
  st.flip_height = flip_height;
  st.page_index = page_index;
  st.form_depth = form_depth;
  for (const auto& c : commands) {
    if (auto r = render_one(c, st, out); !r) return r;
  }
  return {};
}

IoResult PdfStreamWriter::render_one(const canvas::Command& command, RenderState& st, std::string& out) {
  using namespace canvas;
  const Pt h = st.flip_height;
  const auto& v = command.as_variant();
  // The Resolve pass handles only commands that create resources or change tracked state,
  // recording each resolved name with st.note in command order; an Emit pass replays the same
  // commands and takes them with st.take in that order, so every command that notes here must take
  // there.
  if (st.pass == Pass::Resolve) {
    switch (v.index()) {
      case 0: st.save(); break;
      case 1: st.restore(); break;
      // resource_name notes an entry even when no resource is needed, keeping notes and takes
      // aligned.
      case 14:
      case 15:
      case 21: {
        const std::string* name = nullptr;
        return resource_name(command, st, name);
      }
      case 17:
        st.current_font_name = std::get<SetFontName>(v).name;
        st.current_font = nullptr;
        return ensure_font(st.current_font_name);
      case 18: st.current_font_size = std::get<SetFontSize>(v).size; break;
      case 31: return draw_string(std::get<DrawString>(v), st, out);
      case 35: return draw_image(std::get<DrawImage>(v), st, out);
      case 36: return define_form(std::get<DefineForm>(v), st);
      // form_of notes a null name when no DefineForm has defined this id yet.
      case 37: st.note(form_of(std::get<DrawForm>(v).resource_id)); break;
      case 38:
        if (st.tags_active) record_tag(std::get<BeginTag>(v), st);
        break;
      case 39:
        if (st.tags_active && !st.open_tags.empty()) st.open_tags.pop_back();
        break;
      case 41: optional_content_groups.insert(std::get<BeginOptionalContent>(v).name); break;
      default: break;
    }
    return {};
  }
  // Whole resolves and writes in one go; Emit writes with the names taken from the earlier Resolve
  // pass.
  const bool whole = st.pass == Pass::Whole;
  switch (v.index()) {
    case 0:
      st.save();
      line(out, "q");
      break;
    case 1:
      st.restore();
      line(out, "Q");
      break;
    // Translate, Scale, Rotate and ConcatMatrix go out without the y flip, so their offsets are in
    // PDF's upward space; only drawing coordinates are flipped against the height.
    case 2: {
      const auto& c = std::get<Translate>(v);
      out += "1 0 0 1 ";
      append_pt(out, c.tx);
      out += ' ';
      append_pt(out, c.ty);
      line(out, " cm");
      break;
    }
    case 3: {
      const auto& c = std::get<Scale>(v);
      append_fmt(out, c.sx);
      out += " 0 0 ";
      append_fmt(out, c.sy);
      line(out, " 0 0 cm");
      break;
    }
    case 4: {
      // Writes the matrix [cos sin -sin cos 0 0]; an angle of π/2 gives about "0 1 -1 0 0 0 cm",
      // counter-clockwise in PDF's upward space.
      const float a = std::get<Rotate>(v).angle;
      const float cs = std::cos(a), sn = std::sin(a);
      for (float f : {cs, sn, -sn, cs}) {
        append_fmt(out, f);
        out += ' ';
      }
      line(out, "0 0 cm");
      break;
    }
    case 5: {
      const auto& c = std::get<ConcatMatrix>(v);
      for (float f : {c.a, c.b, c.c, c.d}) {
        append_fmt(out, f);
        out += ' ';
      }
      append_pt(out, c.e);
      out += ' ';
      append_pt(out, c.f);
      line(out, " cm");
      break;
    }
    case 6: break;  // Meta
    case 7:
      // Remembered so a missing image can repeat the current fill colour.
      st.current_fill_color = std::get<SetFillColor>(v).color;
      line(out, color_to_pdf_fill(st.current_fill_color, options.color_space));
      break;
    case 8: line(out, color_to_pdf_stroke(std::get<SetStrokeColor>(v).color, options.color_space)); break;
    case 9:
      append_pt(out, std::get<SetLineWidth>(v).width);
      line(out, " w");
      break;
    case 10: line(out, std::to_string(std::get<SetLineCap>(v).cap) + " J"); break;
    case 11: line(out, std::to_string(std::get<SetLineJoin>(v).join) + " j"); break;
    case 12:
      append_pt(out, std::get<SetMiterLimit>(v).limit);
      line(out, " M");
      break;
    case 13: {
      const auto& c = std::get<SetDash>(v);
      out += '[';
      for (size_t i = 0; i < c.pattern.size(); ++i) {
        if (i) out += ' ';
        append_pt(out, c.pattern[i]);
      }
      out += "] ";
      append_pt(out, c.phase);
      line(out, " d");
      break;
    }
    case 14:
    case 15: {
      const std::string* name = nullptr;
      if (auto r = resource_name(command, st, name); !r) return r;
      // A Normal blend mode resolves to no name, and then no gs is written.
      if (name) line(out, "/" + *name + " gs");
      break;
    }
    case 16: break;  // ApplyBackdropFilter
    case 17:
      st.current_font_name = std::get<SetFontName>(v).name;
      st.current_font = nullptr;
      // In an Emit pass the font was already ensured during Resolve.
      return whole ? ensure_font(st.current_font_name) : IoResult{};
    case 18: st.current_font_size = std::get<SetFontSize>(v).size; break;
    case 19: {
      const auto& c = std::get<ClipRect>(v);
      // W makes the rectangle the clip and n ends the path without painting it.
      append_rect(out, c.x, c.y, c.width, c.height, h);
      line(out, "W");
      line(out, "n");
      break;
    }
    case 20:
      line(out, std::get<ClipPath>(v).evenodd ? "W*" : "W");
      line(out, "n");
      break;
    case 21: {
      const std::string* name = nullptr;
      if (auto r = resource_name(command, st, name); !r) return r;
      if (name) line(out, "/" + *name + " sh");
      break;
    }
    case 22: {
      const auto& c = std::get<MoveTo>(v);
      append_point(out, c.x, c.y, h);
      line(out, " m");
      break;
    }
    case 23: {
      const auto& c = std::get<LineTo>(v);
      append_point(out, c.x, c.y, h);
      line(out, " l");
      break;
    }
    case 24: {
      const auto& c = std::get<CurveTo>(v);
      append_point(out, c.x1, c.y1, h);
      out += ' ';
      append_point(out, c.x2, c.y2, h);
      out += ' ';
      append_point(out, c.x, c.y, h);
      line(out, " c");
      break;
    }
    case 25: line(out, "h"); break;
    case 26: line(out, "f"); break;
    case 27: line(out, "f*"); break;
    case 28: line(out, "S"); break;
    case 29: line(out, "B"); break;
    case 30: line(out, "B*"); break;
    case 31: return draw_string(std::get<DrawString>(v), st, out);
    case 32: break;  // DrawStringTransformed
    case 33: break;  // DrawGlyphRun
    case 34: {
      const auto& c = std::get<DrawRect>(v);
      append_rect(out, c.x, c.y, c.width, c.height, h);
      line(out, "f");
      break;
    }
    case 35: return draw_image(std::get<DrawImage>(v), st, out);
    case 36: return whole ? define_form(std::get<DefineForm>(v), st) : IoResult{};
    case 37: {
      const auto& c = std::get<DrawForm>(v);
      // Whole looks the form up directly, Emit takes what Resolve noted; an undefined form draws
      // nothing.
      const Resolved r = whole ? form_of(c.resource_id) : st.take();
      if (r.name == nullptr) break;
      // Maps the form's defined size onto the requested one: a 200×100 form drawn at 400×100 gives
      // sx 2, sy 1; no recorded size or a non-positive dimension keeps 1. The translation uses the
      // flipped lower-left, inside q/Q.
      float sx = 1.0f, sy = 1.0f;
      if (r.size != nullptr) {
        const auto [fw, fh] = *r.size;
        if (fw > Pt()) sx = static_cast<float>(c.width.raw()) / static_cast<float>(fw.raw());
        if (fh > Pt()) sy = static_cast<float>(c.height.raw()) / static_cast<float>(fh.raw());
      }
      line(out, "q");
      append_fmt(out, sx);
      out += " 0 0 ";
      append_fmt(out, sy);
      out += ' ';
      append_pt(out, c.x);
      out += ' ';
      append_pt(out, (h - c.y) - c.height);
      line(out, " cm");
      line(out, "/" + *r.name + " Do");
      line(out, "Q");
      break;
    }
    case 38: {
      const auto& c = std::get<BeginTag>(v);
      if (!st.tags_active) break;
      const std::string role = escape_pdf_name(c.role);
      // group_only writes BMC, an mcid writes BDC with that MCID, and neither writes no operator,
      // though a Whole pass still records the tag.
      if (c.group_only) {
        line(out, "/" + role + " BMC");
      } else if (c.mcid) {
        line(out, "/" + role + " <</MCID " + std::to_string(*c.mcid) + ">> BDC");
      }
      if (whole) record_tag(c, st);
      break;
    }
    case 39:
      if (!st.tags_active) break;
      line(out, "EMC");
      if (whole && !st.open_tags.empty()) st.open_tags.pop_back();
      break;
    case 40: {
      const auto& c = std::get<BeginArtifact>(v);
      if (c.subtype) {
        // Header and Footer artifacts also get /Type /Pagination; other subtypes carry only
        // /Subtype, and no subtype gives plain BMC.
        const char* type = pagination_subtype(*c.subtype) ? "/Type /Pagination " : "";
        line(out, "/Artifact <<" + std::string(type) + "/Subtype /" + escape_pdf_name(*c.subtype) + ">> BDC");
      } else {
        line(out, "/Artifact BMC");
      }
      break;
    }
    case 41: {
      const auto& name = std::get<BeginOptionalContent>(v).name;
      // Collected names feed the document's optional content; the Resolve pass collects them as
      // well.
      if (whole) optional_content_groups.insert(name);
      line(out, "/OC /" + escape_pdf_name(name) + " BDC");
      break;
    }
    case 42: line(out, "EMC"); break;
    default: break;
  }
  return {};
}

// Both pointers stay null for an unknown id; the size is set only when one was recorded.
PdfStreamWriter::Resolved PdfStreamWriter::form_of(const std::string& resource_id) const {
  Resolved r;
  if (auto it = form_names_by_source.find(resource_id); it != form_names_by_source.end()) {
    r.name = &it->second;
    if (auto sz = form_sizes.find(resource_id); sz != form_sizes.end()) r.size = &sz->second;
  }
  return r;
}

// The parent is the index of the innermost open tag; the new tag's own index is pushed before it
// is appended, so it equals its position in tag_records.
void PdfStreamWriter::record_tag(const canvas::BeginTag& c, RenderState& st) {
  TagRecord rec;
  if (!st.open_tags.empty()) rec.parent = st.open_tags.back();
  rec.role = c.role;
  rec.alt = c.alt;
  rec.scope = c.scope;
  rec.mcid = c.mcid;
  rec.table_id = c.table_id;
  rec.col_index = c.col_index;
  rec.page_index = st.page_index;
  st.open_tags.push_back(tag_records.size());
  tag_records.push_back(std::move(rec));
}

IoResult PdfStreamWriter::resource_name(const canvas::Command& command, RenderState& st, const std::string*& name) {
  using namespace canvas;
  if (st.pass == Pass::Emit) {
    name = st.take().name;
    return {};
  }
  const auto& v = command.as_variant();
  if (const auto* c = std::get_if<SetOpacity>(&v)) {
    const uint16_t f = permille(c->fill), s = permille(c->stroke);
    // Fill permille in the high 16 bits, stroke in the low: fill 0.5 and stroke 1.0 give (500 <<
    // 16) | 1000. Each distinct pair writes one ExtGState object, reused from then on.
    const uint32_t key = (uint32_t(f) << 16) | s;
    auto it = opacity_extgstates.find(key);
    if (it == opacity_extgstates.end()) {
      auto made = new_extgstate("<< /Type /ExtGState /ca " + fmt(float(f) / 1000.0f) + " /CA " +
                                fmt(float(s) / 1000.0f) + " >>");
      if (!made) return base::make_error(std::move(made).error());
      it = opacity_extgstates.emplace(key, std::move(*made)).first;
    }
    name = &it->second;
  } else if (const auto* b = std::get_if<SetBlendMode>(&v)) {
    // Normal needs no ExtGState, so the name stays null.
    if (b->mode != types::MixBlendMode::Normal) {
      const uint8_t key = static_cast<uint8_t>(b->mode);
      auto it = blend_extgstates.find(key);
      if (it == blend_extgstates.end()) {
        auto made = new_extgstate(b->mode == types::MixBlendMode::Multiply ? "<< /Type /ExtGState /BM /Multiply >>"
                                                                            : "<< /Type /ExtGState /BM /Screen >>");
        if (!made) return base::make_error(std::move(made).error());
        it = blend_extgstates.emplace(key, std::move(*made)).first;
      }
      name = &it->second;
    }
  } else if (const auto* sf = std::get_if<ShadingFill>(&v)) {
    const Pt h = st.flip_height;
    // Inside a form the gradient follows the form's own flip, so the height is part of the key.
    const std::pair<uint64_t, int64_t> key{hash_shading(sf->shading), h.to_milli()};
    auto it = shading_names_by_hash.find(key);
    if (it == shading_names_by_hash.end()) {
      // The shading's objects take ids from next_object_id onward and the bodies are written under
      // the last bodies.size() of them: starting at 9 with three bodies and next_id 12, ids 9, 10
      // and 11.
      const std::string made = "Sh" + std::to_string(next_shading_number++);
      ShadingObjects objs =
          shading_to_objects(sf->shading, next_object_id, h, options.color_space == ColorSpace::Cmyk);
      allocate_objects(objs.next_id - next_object_id);
      for (size_t i = 0; i < objs.bodies.size(); ++i) {
        if (auto r = write_pdf_object(sink, bytes_written, offsets, objs.next_id - objs.bodies.size() + i,
                                      objs.bodies[i]);
            !r) {
          return r;
        }
      }
      shading_resources.emplace_back(made, objs.shading_id);
      it = shading_names_by_hash.emplace(key, made).first;
    }
    name = &it->second;
  }
  // Noted even when name is null, so an Emit pass can take it in step.
  st.note(Resolved{name});
  return {};
}

base::Result<std::string, base::IoError> PdfStreamWriter::new_extgstate(const std::string& body) {
  // The number saturates instead of wrapping; the object is written at once and listed for the
  // resource dictionary.
  std::string name = "GS" + std::to_string(next_extgstate_number);
  next_extgstate_number = saturating_add(next_extgstate_number, 1);
  const uint64_t n = allocate_objects(1);
  if (auto r = write_pdf_object(sink, bytes_written, offsets, n, body); !r) return base::make_error(std::move(r).error());
  extgstate_resources.emplace_back(name, n);
  return name;
}

// Emit takes the name Resolve noted; other passes resolve it now and note it. When the pass does
// not emit, nothing is written; a missing image draws nothing and only repeats the current fill
// colour.
IoResult PdfStreamWriter::draw_image(const canvas::DrawImage& cmd, RenderState& st, std::string& out) {
  const std::string* name = nullptr;
  if (st.pass == Pass::Emit) {
    name = st.take().name;
  } else {
    if (auto r = image_name(cmd, name); !r) return r;
    st.note(Resolved{name});
  }
  if (!st.emits()) return {};
  if (name == nullptr) {
    line(out, color_to_pdf_fill(st.current_fill_color, options.color_space));
    return {};
  }
  // cm scales the unit-square image to width×height at the flipped lower-left: y 100 and height 50
  // on an 800-high page give 650.
  const Pt h = st.flip_height;
  line(out, "q");
  append_pt(out, cmd.width);
  out += " 0 0 ";
  append_pt(out, cmd.height);
  out += ' ';
  append_pt(out, cmd.x);
  out += ' ';
  append_pt(out, (h - cmd.y) - cmd.height);
  line(out, " cm");
  line(out, "/" + *name + " Do");
  line(out, "Q");
  return {};
}

IoResult PdfStreamWriter::image_name(const canvas::DrawImage& cmd, const std::string*& name) {
  // Names are cached per resource id. A load failure logs, caches nothing and returns success with
  // a null name, so a later draw of the same source tries to load it again.
  auto known = image_names_by_source.find(cmd.resource_id);
  if (known == image_names_by_source.end()) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<ImageData> img = load_image(cmd.resource_id);
    // Decode time is logged for misses too; the byte count includes the soft mask.
    if (perf) {
      perf->log_span_ms("image.decode", std::nullopt, elapsed_ms(start));
      if (img) {
        uint64_t bytes = img->samples.size();
        if (img->soft_mask) bytes = saturating_add(bytes, img->soft_mask->bytes.size());
        perf->log_counts("image.decode", std::nullopt, {{"bytes", bytes}});
      } else {
        perf->log_counts("image.decode", std::nullopt, {{"missing", 1}});
      }
    }
    if (!img) {
      if (debug) {
        debug->log_json("{\"type\":\"pdf.image.missing\",\"source\":\"" + debug::json_escape(cmd.resource_id) +
                        "\",\"cwd\":\"" + debug::json_escape(current_directory_text()) + "\"}");
      }
      return {};
    }
    const uint64_t key = hash_image(*img);
    std::string samples_digest, mask_digest;
    // With reuse on, the hash only finds candidates; one is accepted only when size, colour space,
    // filter and the SHA-256 digests of samples and mask all match, and then this source maps to
    // that name without writing anything.
    if (options.reuse_xobjects) {
      samples_digest = base::sha256_digest(img->samples);
      if (img->soft_mask) mask_digest = base::sha256_digest(img->soft_mask->bytes);
      // A key match counts only when everything that distinguishes the objects is equal too.
      if (auto hit = image_names_by_hash.find(key); hit != image_names_by_hash.end()) {
        for (const ImageEntry& e : hit->second) {
          if (e.width == img->width && e.height == img->height && e.color_space == img->color_space &&
              e.filter == img->filter && e.samples_digest == samples_digest && e.mask_digest == mask_digest) {
            known = image_names_by_source.emplace(cmd.resource_id, e.name).first;
            break;
          }
        }
      }
    }
    if (known == image_names_by_source.end()) {
      std::optional<uint64_t> mask_id;
      // The mask's id is allocated before the image's so the image dictionary can refer to it; the
      // mask stream is written first.
      if (img->soft_mask) mask_id = allocate_objects(1);
      const uint64_t image_id = allocate_objects(1);
      const std::string made = "Im" + std::to_string(next_image_number++);
      // Running total of written image bytes, saturating.
      image_bytes = saturating_add(image_bytes, img->samples.size());
      if (img->soft_mask) {
        image_bytes = saturating_add(image_bytes, img->soft_mask->bytes.size());
        if (auto r = write_pdf_stream_object(sink, bytes_written, offsets, *mask_id,
                                             soft_mask_entries(*img->soft_mask), img->soft_mask->bytes);
            !r) {
          return r;
        }
      }
      if (auto r = write_pdf_stream_object(sink, bytes_written, offsets, image_id, image_entries(*img, mask_id),
                                           img->samples);
          !r) {
        return r;
      }
      image_resources.emplace_back(made, image_id);
      known = image_names_by_source.emplace(cmd.resource_id, made).first;
      if (options.reuse_xobjects) {
        image_names_by_hash[key].push_back(ImageEntry{made, image_id, img->width, img->height, img->color_space,
                                                      img->filter, std::move(samples_digest),
                                                      std::move(mask_digest)});
      }
    }
  }
  name = &known->second;
  return {};
}

IoResult PdfStreamWriter::define_form(const canvas::DefineForm& cmd, RenderState& st) {
  // An id already defined is skipped, so the same DefineForm repeated on every page is written
  // once. At kMaxFormDepth the form is never defined, and a DrawForm for it later finds no name
  // and draws nothing.
  if (form_names_by_source.count(cmd.resource_id)) return {};
  if (st.form_depth >= kMaxFormDepth) return {};
  // The body is rendered one level deeper in a Whole pass with tags off, flipped against the
  // form's own height.
  std::string body;
  // A form's body is translated whole where it is defined, also when the page around it is only being resolved.
  if (auto r = render_into(cmd.commands, cmd.height, false, st.page_index, st.form_depth + 1, body, Pass::Whole,
                           nullptr);
      !r) {
    return r;
  }
  const uint64_t key = hash_bytes(body);
  std::string digest;
  // With reuse on, equal width, height and body SHA-256 alias the existing name and record this
  // id's size, writing no new object.
  if (options.reuse_xobjects) {
    digest = base::sha256_digest(body);
    if (auto hit = form_names_by_hash.find(key); hit != form_names_by_hash.end()) {
      for (const FormEntry& e : hit->second) {
        if (e.width == cmd.width && e.height == cmd.height && e.body_digest == digest) {
          form_names_by_source.emplace(cmd.resource_id, e.name);
          form_sizes[cmd.resource_id] = {cmd.width, cmd.height};
          return {};
        }
      }
    }
  }
  // A new form gets its own object and name, a BBox from its size, and is recorded for the
  // resources, by source id and, with reuse on, by hash.
  const uint64_t n = allocate_objects(1);
  const std::string name = "Fm" + std::to_string(next_form_number++);
  const std::string dict = "/Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 " + format_pt(cmd.width) + " " +
                           format_pt(cmd.height) + "] /Resources 3 0 R";
  if (auto r = write_content_stream_object(n, dict, body); !r) return r;
  form_resources.emplace_back(name, n);
  form_names_by_source.emplace(cmd.resource_id, name);
  form_sizes[cmd.resource_id] = {cmd.width, cmd.height};
  if (options.reuse_xobjects) {
    form_names_by_hash[key].push_back(FormEntry{name, n, cmd.width, cmd.height, std::move(digest)});
  }
  return {};
}

}  // namespace vellora::pdf
