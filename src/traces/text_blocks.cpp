// The text-block walk: a replay of only the state text depends on (matrix, font, tags, artifacts, owners, pending
// font-fallback markers); form bodies are counted, never entered.
#include "traces/text_blocks.h"

#include <cmath>
#include <type_traits>

#include "canvas/save_stack.h"
#include "font/registry.h"
#include "traces/fields.h"

namespace vellora::traces {

namespace {

// Equality that also counts two NaNs as equal, so a box whose coordinates went NaN still equals
// itself, which plain == on floats would deny.
bool same_float(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Replay state for one page, built fresh by each collect call. `tags` holds the open structure
// roles, innermost last. `artifact_depth` counts open artifacts. `saved_owners` is the stack
// paired with the diagnostic scope markers. The two optionals are pending font markers that wait
// for the next text draw that is not inside an artifact.
struct Walk {
  const font::FontRegistry& registry;
  TracePageTextCollection out;
  TraceTextState state;
  canvas::SaveStack<TraceTextState> saved;
  std::vector<std::string> tags;
  uint64_t artifact_depth = 0;
  TraceOwnerContext owner;
  std::vector<TraceOwnerContext> saved_owners;
  std::optional<std::string> requested_name;
  std::optional<std::string> fallback_reason;

  // A scope begin saves the current owner without clearing it, so an inner scope starts from its
  // enclosing owner, and the keys it applies are undone at its end. Font markers are only stored
  // here and are consumed by text(). Every other key goes to the owner.
  void meta(const canvas::Meta& m) {
    if (m.key == "__vlr_diag_scope_begin") {
      saved_owners.push_back(owner);
    } else if (m.key == "__vlr_diag_scope_end") {
      // An end with no matching begin resets the owner to its default instead of failing.
      if (saved_owners.empty()) {
        owner = TraceOwnerContext{};
      } else {
        owner = std::move(saved_owners.back());
        saved_owners.pop_back();
      }
    } else if (m.key == "font.requested_name") {
      requested_name = m.value;
    } else if (m.key == "font.fallback_reason") {
      fallback_reason = m.value;
    } else {
      owner.apply_meta(m.key, m.value);
    }
  }

  // Width comes from the registry at the current font and size; the box maps the text rectangle
  // through the current matrix. Example: identity matrix, x=10, y=20, measured width 30, size 12
  // gives the box (10,20)-(40,32).
  void text(uint64_t command_index, const char* kind, types::Pt px, types::Pt py, const std::string& t) {
    // Only tag nesting decides this count; an artifact draw never reaches here.
    if (tags.empty()) sat_add(out.untagged_text_blocks);
    const float w = registry.measure_text_width(state.font_name, state.size, t).to_f32();
    const float s = state.size.to_f32();
    const float x = px.to_f32();
    const float y = py.to_f32();
    const TraceBox box = trace_text_box(state.matrix, x, y, w, s);
    TraceTextBlockRow row;
    // The row index is the block's position among this page's rows, which differs from
    // command_index once any command is skipped or ignored.
    row.index = out.blocks.size();
    row.command_index = command_index;
    row.kind = kind;
    row.text = t;
    row.bbox = box;
    row.font_name = state.font_name;
    row.font_size = s;
    // A moved-from optional still reports a value (an emptied string), so the resets below are
    // what keep a marker from carrying over to the next draw.
    row.requested_font_name = std::move(requested_name);
    row.fallback_reason = std::move(fallback_reason);
    // The full open-tag stack is copied, outermost first; top_role is its innermost entry, and
    // stays empty for untagged text.
    row.tag_path = tags;
    if (!tags.empty()) row.top_role = tags.back();
    row.owner = owner;
    out.blocks.push_back(std::move(row));
    requested_name.reset();
    fallback_reason.reset();
  }

  // Any command kind not listed falls through every branch and changes nothing.
  void command(uint64_t index, const canvas::Command& c) {
    std::visit(
        [&](const auto& cmd) {
          using T = std::decay_t<decltype(cmd)>;
          if constexpr (std::is_same_v<T, canvas::DrawString> || std::is_same_v<T, canvas::DrawStringTransformed>) {
            // Text inside any open artifact yields no row and no untagged count; it is only
            // tallied, and pending font markers stay for the next row.
            if (artifact_depth > 0) {
              sat_add(out.artifact_text_blocks_excluded);
            } else {
              text(index, std::is_same_v<T, canvas::DrawString> ? "draw_string" : "draw_string_transformed",
                   cmd.x, cmd.y, cmd.text);
            }
          } else if constexpr (std::is_same_v<T, canvas::SaveState>) {
            // Save/restore covers only the text state; tags, artifacts and owners are not rolled
            // back by a restore.
            saved.save(state);
          } else if constexpr (std::is_same_v<T, canvas::RestoreState>) {
            // When restore reports false, the state falls back to the initial default rather than
            // keeping the current one.
            if (!saved.restore(state)) state = TraceTextState{};
          } else if constexpr (std::is_same_v<T, canvas::Translate>) {
            trace_translate(state.matrix, cmd.tx.to_f32(), cmd.ty.to_f32());
          } else if constexpr (std::is_same_v<T, canvas::Scale>) {
            trace_scale(state.matrix, cmd.sx, cmd.sy);
          } else if constexpr (std::is_same_v<T, canvas::Rotate>) {
            trace_rotate(state.matrix, cmd.angle);
          } else if constexpr (std::is_same_v<T, canvas::ConcatMatrix>) {
            trace_concat(state.matrix, cmd.a, cmd.b, cmd.c, cmd.d, cmd.e.to_f32(), cmd.f.to_f32());
          } else if constexpr (std::is_same_v<T, canvas::SetFontName>) {
            state.font_name = cmd.name;
          } else if constexpr (std::is_same_v<T, canvas::SetFontSize>) {
            state.size = cmd.size;
          } else if constexpr (std::is_same_v<T, canvas::Meta>) {
            meta(cmd);
          } else if constexpr (std::is_same_v<T, canvas::DefineForm>) {
            sat_add(out.define_form_count);
          } else if constexpr (std::is_same_v<T, canvas::DrawForm>) {
            sat_add(out.draw_form_count);
          } else if constexpr (std::is_same_v<T, canvas::BeginTag>) {
            tags.push_back(cmd.role);
          } else if constexpr (std::is_same_v<T, canvas::EndTag>) {
            // An EndTag with no open tag is ignored.
            if (!tags.empty()) tags.pop_back();
          } else if constexpr (std::is_same_v<T, canvas::BeginArtifact>) {
            sat_add(artifact_depth);
          } else if constexpr (std::is_same_v<T, canvas::EndMarkedContent>) {
            // Any EndMarkedContent closes one artifact level while the depth is positive, whatever
            // it was meant to close.
            if (artifact_depth > 0) --artifact_depth;
          }
        },
        c.as_variant());
  }
};

}  // namespace

bool TraceBox::operator==(const TraceBox& o) const {
  return same_float(min_x, o.min_x) && same_float(min_y, o.min_y) && same_float(max_x, o.max_x) &&
         same_float(max_y, o.max_y);
}

// The box starts as all NaN, and fmin/fmax return the other operand, so the first corner seeds it.
// If every corner maps to NaN, the box stays NaN.
TraceBox trace_text_box(const std::array<float, 6>& m, float x, float y, float w, float s) {
  const float xs[2] = {x, x + w};
  const float ys[2] = {y, y + s};
  TraceBox box{NAN, NAN, NAN, NAN};
  for (float cx : xs) {
    for (float cy : ys) {
      const float mx = m[0] * cx + m[2] * cy + m[4];
      const float my = m[1] * cx + m[3] * cy + m[5];
      // fmin/fmax keep the number when one operand is NaN.
      box.min_x = std::fmin(box.min_x, mx);
      box.min_y = std::fmin(box.min_y, my);
      box.max_x = std::fmax(box.max_x, mx);
      box.max_y = std::fmax(box.max_y, my);
    }
  }
  return box;
}

// The offset is mapped through the current linear part, so it is in current user units. Example:
// from (2,0,0,2,0,0), translating by (5,3) makes e=10, f=6.
void trace_translate(std::array<float, 6>& m, float tx, float ty) {
  m[4] = m[0] * tx + m[2] * ty + m[4];
  m[5] = m[1] * tx + m[3] * ty + m[5];
}

// Scales only the linear columns; the existing translation is untouched.
void trace_scale(std::array<float, 6>& m, float sx, float sy) {
  m[0] = sx * m[0];
  m[1] = sx * m[1];
  m[2] = sy * m[2];
  m[3] = sy * m[3];
}

// The angle is in radians. The old a..d are copied first because each new entry needs the old
// values. Example: from identity at pi/2 (s=1, k=0) the result is a=0, b=1, c=-1, d=0.
void trace_rotate(std::array<float, 6>& m, float angle) {
  const float s = std::sin(angle);
  const float k = std::cos(angle);
  const float a = m[0], b = m[1], c = m[2], d = m[3];
  m[0] = k * a + s * c;
  m[1] = k * b + s * d;
  m[2] = k * c - s * a;
  m[3] = k * d - s * b;
}

// Computes the given matrix times the current one: e and f map (me, mf) through the old linear
// part and add the old offset, so the a..d copies are needed here too.
void trace_concat(std::array<float, 6>& m, float ma, float mb, float mc, float md, float me, float mf) {
  const float a = m[0], b = m[1], c = m[2], d = m[3];
  m[0] = ma * a + mb * c;
  m[1] = ma * b + mb * d;
  m[2] = mc * a + md * c;
  m[3] = mc * b + md * d;
  m[4] = me * a + mf * c + m[4];
  m[5] = me * b + mf * d + m[5];
}

TracePageTextCollection collect_render_time_text_blocks_for_page(const std::vector<canvas::Command>& commands,
                                                                 const font::FontRegistry& registry) {
  // The aggregate order follows the fields: registry, then empty output, default state, empty
  // stacks, zero depth and no pending markers.
  Walk walk{registry, {}, {}, {}, {}, 0, {}, {}, {}, {}};
  uint64_t index = 0;
  // Every command advances the index, ignored ones included, so command_index is the position in
  // the page's command list.
  for (const canvas::Command& c : commands) walk.command(index++, c);
  return std::move(walk.out);
}

}  // namespace vellora::traces
