// Operator dispatch: paths, painting, clipping, line state, colour, opacity, text state and showing, XObjects.
#include "pdf_raster/interpreter.h"

#include <algorithm>
#include <cmath>

#include "pdf_raster/limits.h"
#include "pdf_raster/text.h"

namespace vellora::pdf_raster {

namespace {

using types::Pt;

// One value per supported operator, plus Unknown. Any operator not listed here, such as ET, BI or
// sh, maps to Unknown and is skipped by the loop.
enum class Op : uint8_t {
  Unknown, m, l, c, re, h, f, F, fStar, S, s, B, BStar, b, bStar, W, WStar, q, Q, cm, w, M, J, j, d, gs,
  g, G, rg, RG, k, K, cs, CS, sc, scn, SC, SCN, BT, Tc, Tw, Tz, TL, Ts, Tr, Tf, Td, TD, TStar, Tm, Tj, TJ, Do
};

// Switches on length first, so each token is only compared with operators of that length. Any
// other length, or an unmatched spelling, gives Unknown.
Op opcode(const std::string& o) {
  switch (o.size()) {
    case 1:
      switch (o[0]) {
        case 'm': return Op::m;
        case 'l': return Op::l;
        case 'c': return Op::c;
        case 'h': return Op::h;
        case 'f': return Op::f;
        case 'F': return Op::F;
        case 'S': return Op::S;
        case 's': return Op::s;
        case 'B': return Op::B;
        case 'b': return Op::b;
        case 'W': return Op::W;
        case 'q': return Op::q;
        case 'Q': return Op::Q;
        case 'w': return Op::w;
        case 'M': return Op::M;
        case 'J': return Op::J;
        case 'j': return Op::j;
        case 'd': return Op::d;
        case 'g': return Op::g;
        case 'G': return Op::G;
        case 'k': return Op::k;
        case 'K': return Op::K;
        default: return Op::Unknown;
      }
    case 2:
      if (o == "re") return Op::re;
      if (o == "f*") return Op::fStar;
      if (o == "B*") return Op::BStar;
      if (o == "b*") return Op::bStar;
      if (o == "W*") return Op::WStar;
      if (o == "cm") return Op::cm;
      if (o == "gs") return Op::gs;
      if (o == "rg") return Op::rg;
      if (o == "RG") return Op::RG;
      if (o == "cs") return Op::cs;
      if (o == "CS") return Op::CS;
      if (o == "sc") return Op::sc;
      if (o == "SC") return Op::SC;
      if (o == "BT") return Op::BT;
      if (o == "Tc") return Op::Tc;
      if (o == "Tw") return Op::Tw;
      if (o == "Tz") return Op::Tz;
      if (o == "TL") return Op::TL;
      if (o == "Ts") return Op::Ts;
      if (o == "Tr") return Op::Tr;
      if (o == "Tf") return Op::Tf;
      if (o == "Td") return Op::Td;
      if (o == "TD") return Op::TD;
      if (o == "T*") return Op::TStar;
      if (o == "Tm") return Op::Tm;
      if (o == "Tj") return Op::Tj;
      if (o == "TJ") return Op::TJ;
      if (o == "Do") return Op::Do;
      return Op::Unknown;
    case 3:
      if (o == "scn") return Op::scn;
      if (o == "SCN") return Op::SCN;
      return Op::Unknown;
    default:
      return Op::Unknown;
  }
}

// Keeps an alpha inside [0, 1], e.g. 1.4 gives 1 and -0.2 gives 0.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Clamps before narrowing, so J 300 gives 2 and J -1 gives 0 instead of wrapping around in the
// byte.
uint8_t clamp_u8(int64_t n, int64_t hi) { return static_cast<uint8_t>(std::clamp<int64_t>(n, 0, hi)); }

// The translation is applied in the current line space, because concat applies its argument first.
// With a line matrix that scales by 2, Td 10 0 moves the origin 20 units. The text matrix is reset
// to the new line, which drops any advance left by shown text.
void move_text_line(ParseState& s, float tx, float ty) {
  s.line_matrix = s.line_matrix.concat(Matrix{1, 0, 0, 1, tx, ty});
  s.text_matrix = s.line_matrix;
}

// Null when no Tf has run yet or when the selected key is missing from the page's fonts. Text is
// then shown without font data.
const PdfFontResource* current_font(const PdfResources& res, const ParseState& s) {
  if (!s.font_resource) return nullptr;
  auto it = res.fonts.find(*s.font_resource);
  return it == res.fonts.end() ? nullptr : it->second.get();
}

}  // namespace

// Runs until the source is exhausted or tables.page.stopped is set. The flag is shared through
// tables, so a bound reached inside a form drawn by Do also ends this loop at its next check.
base::Result<bool> parse_operations(const Doc& doc, OperationSource& operations, const PdfResources& resources,
                                    ParseState& state, float H, std::vector<ParseState>& stack,
                                    std::vector<canvas::Command>& out, CallTables& tables) {
  // `q`s beyond the depth bound: counted, so that their `Q`s stay matched.
  uint64_t unsaved = 0;
  // Captures state by reference, so every point uses the CTM as it is at that moment. A cm affects
  // only later points, never ones already emitted.
  auto point = [&](float x, float y) { return map_point(state, x, y, H); };
  while (!tables.page.stopped) {
    const pdfobj::ContentOperation* operation = operations.next();
    if (operation == nullptr) break;
    // Bounds apply only when tables.limits is set, and only then is the operator counted. The
    // counter lives in tables.page, so forms add to the page total. Reaching either bound marks
    // the page stopped without an error, and the operation just read is left unprocessed.
    if (tables.limits &&
        (++tables.page.operators > kMaxOperatorsPerPage || out.size() >= max_commands_per_page())) {
      tables.page.stopped = true;
      break;
    }
    const Operands& ops = operation->operands;
    switch (opcode(operation->op)) {
      case Op::m:
      case Op::l:
        // Missing or non-numeric operands drop the operator silently. This rule holds for every
        // case below.
        if (auto p = op_f32_2(ops)) {
          auto [x, y] = point((*p)[0], (*p)[1]);
          if (operation->op[0] == 'm') {
            out.push_back(canvas::MoveTo{x, y});
          } else {
            out.push_back(canvas::LineTo{x, y});
          }
        }
        break;
      case Op::c:
        if (auto p = op_f32_6(ops)) {
          auto [x1, y1] = point((*p)[0], (*p)[1]);
          auto [x2, y2] = point((*p)[2], (*p)[3]);
          auto [x3, y3] = point((*p)[4], (*p)[5]);
          out.push_back(canvas::CurveTo{x1, y1, x2, y2, x3, y3});
        }
        break;
      // Each corner is mapped on its own because the CTM may rotate or skew. For example, 0 0 10 5
      // re gives corners (0,0), (10,0), (10,5), (0,5) and then a close.
      case Op::re:
        if (auto p = op_f32_4(ops)) {
          const float x = (*p)[0], y = (*p)[1], w = (*p)[2], h = (*p)[3];
          auto [ax, ay] = point(x, y);
          auto [bx, by] = point(x + w, y);
          auto [cx, cy] = point(x + w, y + h);
          auto [dx, dy] = point(x, y + h);
          out.push_back(canvas::MoveTo{ax, ay});
          out.push_back(canvas::LineTo{bx, by});
          out.push_back(canvas::LineTo{cx, cy});
          out.push_back(canvas::LineTo{dx, dy});
          out.push_back(canvas::ClosePath{});
        }
        break;
      case Op::h: out.push_back(canvas::ClosePath{}); break;
      case Op::f:
      case Op::F: out.push_back(canvas::Fill{}); break;
      case Op::fStar: out.push_back(canvas::FillEvenOdd{}); break;
      case Op::S: out.push_back(canvas::Stroke{}); break;
      case Op::s:
        out.push_back(canvas::ClosePath{});
        out.push_back(canvas::Stroke{});
        break;
      case Op::B: out.push_back(canvas::FillStroke{}); break;
      case Op::BStar: out.push_back(canvas::FillStrokeEvenOdd{}); break;
      case Op::b:
        out.push_back(canvas::ClosePath{});
        out.push_back(canvas::FillStroke{});
        break;
      case Op::bStar:
        out.push_back(canvas::ClosePath{});
        out.push_back(canvas::FillStrokeEvenOdd{});
        break;
      case Op::W: out.push_back(canvas::ClipPath{false}); break;
      case Op::WStar: out.push_back(canvas::ClipPath{true}); break;
      // With limits on and 1000 saved states, this q neither snapshots nor emits SaveState. It is
      // only counted in unsaved, which is local to this call.
      case Op::q:
        if (tables.limits && stack.size() >= kMaxStateDepth) {
          ++unsaved;
        } else {
          stack.push_back(state);
          out.push_back(canvas::SaveState{});
        }
        break;
      // Counted q's are matched first, and their Q emits nothing. Otherwise the last saved state
      // is restored when one exists.
      case Op::Q:
        if (unsaved > 0) {
          --unsaved;
        } else {
          if (!stack.empty()) {
            state = std::move(stack.back());
            stack.pop_back();
          }
          out.push_back(canvas::RestoreState{});
        }
        break;
      case Op::cm:
        // The operand matrix is applied before the existing CTM. Only state changes here, since
        // geometry is mapped when points are emitted.
        if (auto p = op_f32_6(ops)) state.ctm = state.ctm.concat(Matrix{(*p)[0], (*p)[1], (*p)[2], (*p)[3], (*p)[4], (*p)[5]});
        break;
      case Op::w:
        // A negative width is raised to 0. The miter limit below is treated the same way.
        if (auto v = op_f32(ops, 0)) out.push_back(canvas::SetLineWidth{Pt::from_f32(std::max(*v, 0.0f))});
        break;
      case Op::M:
        if (auto v = op_f32(ops, 0)) out.push_back(canvas::SetMiterLimit{Pt::from_f32(std::max(*v, 0.0f))});
        break;
      case Op::J:
        // op_i64 accepts only Integer operands, so J 1.0 is ignored. The same holds for j and Tr.
        if (auto n = op_i64(ops)) out.push_back(canvas::SetLineCap{clamp_u8(*n, 2)});
        break;
      case Op::j:
        if (auto n = op_i64(ops)) out.push_back(canvas::SetLineJoin{clamp_u8(*n, 2)});
        break;
      // Non-numeric dash entries are skipped and negative ones made positive. A first operand that
      // is not an array leaves the pattern empty.
      case Op::d:
        if (ops.size() >= 2) {
          canvas::SetDash dash;
          if (ops[0].kind == Operand::Kind::Array) {
            for (const Operand& e : ops[0].items)
              if (e.is_number()) dash.pattern.push_back(Pt::from_f32(std::fabs(e.number_f32())));
          }
          // The phase keeps its sign and becomes zero when it is not a number.
          dash.phase = ops[1].is_number() ? Pt::from_f32(ops[1].number_f32()) : Pt::zero();
          out.push_back(std::move(dash));
        }
        break;
      // Each ExtGState entry maps a name to a (fill, stroke) alpha pair. Unknown names change
      // nothing.
      case Op::gs:
        if (auto name = op_name(ops)) {
          auto it = resources.ext_g_states.find(*name);
          if (it != resources.ext_g_states.end()) {
            state.fill_alpha = clamp01(it->second.first);
            state.stroke_alpha = clamp01(it->second.second);
            // The state keeps the graphics-state alpha alone. The emitted opacity multiplies it by
            // the group alpha, e.g. 0.5 inside a 0.5 group gives 0.25.
            out.push_back(canvas::SetOpacity{clamp01(state.fill_alpha * state.group_fill_alpha),
                                             clamp01(state.stroke_alpha * state.group_stroke_alpha)});
          }
        }
        break;
      case Op::g:
      case Op::G:
        if (auto v = op_f32(ops, 0)) {
          const types::Color c{*v, *v, *v};
          // One gray value fills all three channels. The fill or stroke space becomes gray, so
          // later sc and scn operands are read as one gray component.
          if (operation->op[0] == 'g') {
            state.fill_space = RasterColorSpace::direct(RasterDirectColor::Gray);
            out.push_back(canvas::SetFillColor{c});
          } else {
            state.stroke_space = RasterColorSpace::direct(RasterDirectColor::Gray);
            out.push_back(canvas::SetStrokeColor{c});
          }
        }
        break;
      case Op::rg:
      case Op::RG:
        if (auto v = op_f32_3(ops)) {
          const types::Color c{(*v)[0], (*v)[1], (*v)[2]};
          if (operation->op[0] == 'r') {
            state.fill_space = RasterColorSpace::direct(RasterDirectColor::Rgb);
            out.push_back(canvas::SetFillColor{c});
          } else {
            state.stroke_space = RasterColorSpace::direct(RasterDirectColor::Rgb);
            out.push_back(canvas::SetStrokeColor{c});
          }
        }
        break;
      case Op::k:
      case Op::K:
        if (auto v = op_f32_4(ops)) {
          // CMYK is turned into RGB here. The recorded space stays CMYK so that later sc operands
          // are read as four components.
          const types::Color c = cmyk_to_rgb((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
          if (operation->op[0] == 'k') {
            state.fill_space = RasterColorSpace::direct(RasterDirectColor::Cmyk);
            out.push_back(canvas::SetFillColor{c});
          } else {
            state.stroke_space = RasterColorSpace::direct(RasterDirectColor::Cmyk);
            out.push_back(canvas::SetStrokeColor{c});
          }
        }
        break;
      case Op::cs:
        // Only the space changes. No colour is emitted until sc, scn or a direct colour operator
        // runs.
        if (auto name = op_name(ops)) state.fill_space = resolve_named_color_space(resources.color_spaces, *name);
        break;
      case Op::CS:
        if (auto name = op_name(ops)) state.stroke_space = resolve_named_color_space(resources.color_spaces, *name);
        break;
      case Op::sc:
      case Op::scn:
        // All numeric operands are collected and names, such as a pattern name, are dropped. When
        // no colour results in the current space, the fill colour stays as it was.
        if (auto c = color_from_components_in_space(op_numeric_operands(ops), state.fill_space))
          out.push_back(canvas::SetFillColor{*c});
        break;
      case Op::SC:
      case Op::SCN:
        if (auto c = color_from_components_in_space(op_numeric_operands(ops), state.stroke_space))
          out.push_back(canvas::SetStrokeColor{*c});
        break;
      // Only the two matrices reset. Font, spacing, leading and rise carry over from earlier text
      // objects.
      case Op::BT:
        state.text_matrix = Matrix{};
        state.line_matrix = Matrix{};
        break;
      case Op::Tc:
        if (auto v = op_f32(ops, 0)) state.char_spacing = *v;
        break;
      case Op::Tw:
        if (auto v = op_f32(ops, 0)) state.word_spacing = *v;
        break;
      case Op::Tz:
        // Tz gives a percentage, so 100 becomes a factor of 1.0 and 50 becomes 0.5. Negative
        // values become 0.
        if (auto v = op_f32(ops, 0)) state.horizontal_scale = std::max(*v / 100.0f, 0.0f);
        break;
      case Op::TL:
        if (auto v = op_f32(ops, 0)) state.leading = *v;
        break;
      case Op::Ts:
        if (auto v = op_f32(ops, 0)) state.rise = *v;
        break;
      case Op::Tr:
        if (auto n = op_i64(ops)) state.render_mode = std::clamp<int64_t>(*n, 0, 7);
        break;
      // The size defaults to 12 when the second operand is missing, and a negative size is made
      // positive. The emitted name is the resource's font name when the key resolves, otherwise
      // the key itself. font_resource keeps the key for later lookups.
      case Op::Tf:
        if (auto name = op_name(ops)) {
          float size = 12.0f;
          if (auto v = op_f32(ops, 1)) size = std::fabs(*v);
          auto it = resources.fonts.find(*name);
          state.font_name = it != resources.fonts.end() ? it->second->name : *name;
          state.font_resource = *name;
          state.font_size = Pt::from_f32(size);
          out.push_back(canvas::SetFontName{state.font_name});
          out.push_back(canvas::SetFontSize{state.font_size});
        }
        break;
      case Op::Td:
        if (auto v = op_f32_2(ops)) move_text_line(state, (*v)[0], (*v)[1]);
        break;
      case Op::TD:
        if (auto v = op_f32_2(ops)) {
          // Sets leading to minus ty before moving. TD 0 -14 gives a leading of 14, so a later T*
          // moves down by 14.
          state.leading = -(*v)[1];
          move_text_line(state, (*v)[0], (*v)[1]);
        }
        break;
      case Op::TStar: move_text_line(state, 0.0f, -state.leading); break;
      case Op::Tm:
        if (auto v = op_f32_6(ops)) {
          state.text_matrix = Matrix{(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]};
          state.line_matrix = state.text_matrix;
        }
        break;
      case Op::Tj:
        // A Tj with no operands passes null. The false here is where TJ passes true.
        show_text_operand(out, state, ops.empty() ? nullptr : &ops[0], current_font(resources, state), H, false,
                          &tables);
        break;
      case Op::TJ:
        // The font is looked up once for the whole array. A non-array or empty operand shows
        // nothing.
        if (!ops.empty() && ops[0].kind == Operand::Kind::Array && !ops[0].items.empty()) {
          const PdfFontResource* font = current_font(resources, state);
          for (const Operand& e : ops[0].items) {
            // Checked per element so that a large array stops within the command bound. The outer
            // loop then sees the full output and marks the page stopped.
            if (tables.limits && out.size() >= max_commands_per_page()) break;
            show_text_operand(out, state, &e, font, H, true, &tables);
          }
        }
        break;
      case Op::Do:
        if (auto name = op_name(ops)) {
          auto it = resources.xobjects.find(*name);
          if (it != resources.xobjects.end()) {
            // Unknown names are ignored. The XObject shares this state, output and tables, and an
            // error from it ends this whole call as an error.
            auto r = parse_xobject(doc, it->second, resources, state, H, out, tables);
            if (!r) return base::make_error(std::move(r).error());
          }
        }
        break;
      case Op::Unknown: break;
    }
  }
  // Returns true both when the source ran out and when a page bound ended the loop.
  return true;
}

base::Result<bool> parse_operations(const Doc& doc, const std::vector<pdfobj::ContentOperation>& operations,
                                    const PdfResources& resources, ParseState& state, float page_height,
                                    std::vector<ParseState>& stack, std::vector<canvas::Command>& commands,
                                    CallTables& tables) {
  // The source keeps a reference to operations and lives only for this call.
  VectorOperations source(operations);
  return parse_operations(doc, source, resources, state, page_height, stack, commands, tables);
}

}  // namespace vellora::pdf_raster
