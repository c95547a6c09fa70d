// Path data (SVG 1.1 section 8.3, with arcs converted by the implementation notes F.6.5) and the basic shapes,
// all in 32-bit floats; quadratic curves and arcs leave here as cubic curves.
#include "svg/detail/paths.h"

#include <cmath>

#include "base/number_text.h"
#include "svg/detail/text.h"
#include "svg/detail/transform.h"

namespace vellora::svg {

// Unit suffixes are removed in list order and repeated, so "10pxpx" becomes "10". Units are only
// dropped, never scaled, so "1in" reads as 1. A space before the unit is removed by the final
// trim.
std::optional<float> parse_number(std::string_view text) {
  std::string_view t = detail::trim(text);
  for (std::string_view unit : {"px", "pt", "mm", "cm", "in"}) {
    while (t.size() >= unit.size() && t.substr(t.size() - unit.size()) == unit) t.remove_suffix(unit.size());
  }
  return parse_float_text(detail::trim(t));
}

// Absent text, any percentage and unreadable text all give a first member of true. Only a readable
// plain number gives false. A percentage is divided by 100, so "50%" gives 0.5; an unreadable one
// gives the fallback.
Coord parse_coord(std::optional<std::string_view> text, float fallback) {
  if (!text) return {true, fallback};
  const std::string_view t = detail::trim(*text);
  if (!t.empty() && t.back() == '%') {
    if (auto v = parse_float_text(detail::trim(t.substr(0, t.size() - 1)))) return {true, *v / 100.0f};
    return {true, fallback};
  }
  if (auto v = parse_number(t)) return {false, *v};
  return {true, fallback};
}

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void PathParser::skip_separators() {
  while (pos < text.size() && is_separator(text[pos])) ++pos;
}

// Scans the longest number token by hand, so that path shorthand splits correctly: "1.5.5" reads
// as 1.5 then .5, and "10-5" as 10 then -5. Only the scanned token goes to parse_float_text.
std::optional<float> PathParser::next_number() {
  skip_separators();
  if (pos >= text.size()) return std::nullopt;
  const std::size_t start = pos;
  std::size_t p = pos;
  bool digits = false;
  if (text[p] == '+' || text[p] == '-') ++p;
  while (p < text.size() && is_digit(text[p])) ++p, digits = true;
  if (p < text.size() && text[p] == '.') {
    ++p;
    while (p < text.size() && is_digit(text[p])) ++p, digits = true;
  }
  bool exponent_digits = false;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    while (p < text.size() && is_digit(text[p])) ++p, exponent_digits = true;
  }
  // A lone sign, a lone '.' or a letter rewinds pos to where it started. The reader then sees no
  // progress at this point.
  if (!digits && !exponent_digits) {
    pos = start;
    return std::nullopt;
  }
  pos = p;
  return parse_float_text(text.substr(start, p - start));
}

namespace {

struct Point {
  float x = 0, y = 0;
};

// 2/3, pi/180, 2 pi and pi/2 as 32-bit floats.
constexpr float kTwoThirds = 0.6666667f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// 4/3 (sqrt(2) - 1): the cubic control distance of a quarter ellipse.
constexpr float kKappa = 0.5522848f;

// Reads the d string once. It keeps the current point, the subpath start for Z, and the last cubic
// and quadratic control points used by S and T. Its output holds only move, line, cubic and close
// segments.
class PathReader {
 public:
  explicit PathReader(std::string_view d) : p_{d, 0} {}

  // Each pass takes an optional command letter; then command() consumes as many argument groups as
  // follow. A pass without a letter reuses the previous command. That is how a number left after
  // Z, or numbers before any command (cmd_ still 0), end the reader.
  std::vector<PathSeg> run() {
    while (true) {
      p_.skip_separators();
      if (p_.pos >= p_.text.size()) break;
      const std::size_t before = p_.pos;
      // Remembering the output size lets a pass that made no progress drop what it pushed. A
      // repeated Z is the case here: it pushes a close before the check sees no movement.
      const std::size_t emitted = out_.size();
      // A letter the switch does not know is still consumed. The pass counts as progress, so the
      // reader skips the letter and goes on to the next one.
      if (is_ascii_letter(p_.text[p_.pos])) cmd_ = p_.text[p_.pos++];
      command();
      // A place the reader cannot move past ("#", ";", a number after Z or without a command) ends it.
      if (p_.pos == before) {
        out_.resize(emitted);
        break;
      }
    }
    return std::move(out_);
  }

 private:
  // On failure some of v and some of the text may already be consumed. A partial group is
  // therefore swallowed and not drawn.
  bool read(float* v, int n) {
    for (int i = 0; i < n; ++i) {
      auto x = p_.next_number();
      if (!x) return false;
      v[i] = *x;
    }
    return true;
  }

  // A single '0' or '1' is taken as a flag by itself, so the compact arc form "a5 5 0 11 9 9"
  // reads both flags from "11". Any other number counts as true when its magnitude is above 0.5.
  bool read_flag(bool& flag) {
    p_.skip_separators();
    if (p_.pos < p_.text.size() && (p_.text[p_.pos] == '0' || p_.text[p_.pos] == '1')) {
      flag = p_.text[p_.pos++] == '1';
      return true;
    }
    auto v = p_.next_number();
    if (!v) return false;
    flag = std::fabs(*v) > 0.5f;
    return true;
  }

  // Relative coordinates are offsets from the current point as it stands before this segment.
  Point at(bool rel, float x, float y) const { return rel ? Point{cur_.x + x, cur_.y + y} : Point{x, y}; }
  // Commands other than C, S, Q and T call this. A following S or T then uses the current point as
  // its reflected control.
  void forget() { has_cubic_ = has_quad_ = false; }

  // Turns a quadratic into a cubic with controls two thirds of the way from each end toward q.
  // From (0,0) with q (3,3) to p (6,0), this gives c1 (2,2) and c2 (4,2). It records q for a
  // following T and c2 for a following S.
  void quad(Point q, Point p) {
    const Point p0 = cur_;
    const Point c1{p0.x + kTwoThirds * (q.x - p0.x), p0.y + kTwoThirds * (q.y - p0.y)};
    const Point c2{p.x + kTwoThirds * (q.x - p.x), p.y + kTwoThirds * (q.y - p.y)};
    out_.push_back(PathSeg::curve_to(c1.x, c1.y, c2.x, c2.y, p.x, p.y));
    quad_ = q, has_quad_ = true;
    cubic_ = c2, has_cubic_ = true;
    cur_ = p;
  }

  // Mirrors prev through the current point: with current (4,2) and prev (3,1), the result is
  // (5,3). Without a previous curve of that kind, the result is the current point itself.
  Point reflect(bool has, Point prev) const {
    if (!has) return cur_;
    return {2.0f * cur_.x - prev.x, 2.0f * cur_.y - prev.y};
  }

  void command() {
    // The case of the command letter alone decides whether it is relative.
    const bool rel = cmd_ >= 'a' && cmd_ <= 'z';
    // An arc reads v[0..2], keeps its two flags in bools, then reads its endpoint into v[5..6].
    float v[7];
    switch (cmd_) {
      case 'M': case 'm': {
        if (!read(v, 2)) return;
        // The first pair moves and becomes the subpath start for Z. Each later pair is an implicit
        // line, relative to the point just reached.
        cur_ = start_ = at(rel, v[0], v[1]);
        out_.push_back(PathSeg::move_to(cur_.x, cur_.y));
        while (read(v, 2)) {
          cur_ = at(rel, v[0], v[1]);
          out_.push_back(PathSeg::line_to(cur_.x, cur_.y));
        }
        forget();
        return;
      }
      case 'L': case 'l':
        while (read(v, 2)) {
          cur_ = at(rel, v[0], v[1]);
          out_.push_back(PathSeg::line_to(cur_.x, cur_.y));
        }
        forget();
        return;
      case 'H': case 'h':
        while (read(v, 1)) {
          cur_.x = rel ? cur_.x + v[0] : v[0];
          out_.push_back(PathSeg::line_to(cur_.x, cur_.y));
        }
        forget();
        return;
      case 'V': case 'v':
        while (read(v, 1)) {
          cur_.y = rel ? cur_.y + v[0] : v[0];
          out_.push_back(PathSeg::line_to(cur_.x, cur_.y));
        }
        forget();
        return;
      case 'C': case 'c':
        while (read(v, 6)) {
          const Point c1 = at(rel, v[0], v[1]), c2 = at(rel, v[2], v[3]), p = at(rel, v[4], v[5]);
          out_.push_back(PathSeg::curve_to(c1.x, c1.y, c2.x, c2.y, p.x, p.y));
          // C, S, Q and T set the reflection flags themselves rather than calling forget(). A
          // curve of the other kind clears the flag that does not apply.
          cubic_ = c2, has_cubic_ = true, has_quad_ = false;
          cur_ = p;
        }
        return;
      case 'S': case 's':
        while (read(v, 4)) {
          const Point c1 = reflect(has_cubic_, cubic_);
          const Point c2 = at(rel, v[0], v[1]), p = at(rel, v[2], v[3]);
          out_.push_back(PathSeg::curve_to(c1.x, c1.y, c2.x, c2.y, p.x, p.y));
          cubic_ = c2, has_cubic_ = true, has_quad_ = false;
          cur_ = p;
        }
        return;
      case 'Q': case 'q':
        while (read(v, 4)) {
          const Point q = at(rel, v[0], v[1]), p = at(rel, v[2], v[3]);
          quad(q, p);
        }
        return;
      case 'T': case 't':
        while (read(v, 2)) {
          const Point q = reflect(has_quad_, quad_);
          quad(q, at(rel, v[0], v[1]));
        }
        return;
      // The loop leaves only by returning when a group fails, so control never falls into the Z
      // case.
      case 'A': case 'a':
        while (true) {
          bool large = false, sweep = false;
          if (!read(v, 3) || !read_flag(large) || !read_flag(sweep) || !read(v + 5, 2)) return;
          arc(v[0], v[1], v[2], large, sweep, at(rel, v[5], v[6]));
        }
      case 'Z': case 'z':
        out_.push_back(PathSeg::close());
        // Closing returns the current point to the subpath start, so the next relative command
        // measures from there.
        cur_ = start_;
        forget();
        return;
      default:
        return;
    }
  }

  // A zero radius, or an endpoint equal to the current point, becomes a straight line instead of
  // curves. After the arc, quadratic reflection is cleared. The second control of the last cubic
  // this arc emitted becomes the source for a following S.
  void arc(float rx_in, float ry_in, float rotation, bool large, bool sweep, Point end) {
    const std::size_t first = out_.size();
    if (rx_in == 0.0f || ry_in == 0.0f || (end.x == cur_.x && end.y == cur_.y)) {
      out_.push_back(PathSeg::line_to(end.x, end.y));
    } else {
      arc_curves(rx_in, ry_in, rotation, large, sweep, end);
    }
    has_quad_ = false;
    has_cubic_ = false;
    // Scans back only over the segments this arc pushed, which begin at index first.
    for (std::size_t i = out_.size(); i > first; --i) {
      if (out_[i - 1].tag == PathSeg::Tag::CurveTo) {
        cubic_ = {out_[i - 1].x2, out_[i - 1].y2};
        has_cubic_ = true;
        break;
      }
    }
    cur_ = end;
  }

  // Converts the endpoint form to a centre form. The half chord is rotated into the ellipse's
  // frame, radii that are too small are enlarged, and the centre and angles follow. From (0,0) to
  // (2,0) with both radii 1: x1p is -1 and lambda is 1, num is 0, so coef is 0, the centre is
  // (1,0) and theta1 is pi.
  void arc_curves(float rx, float ry, float rotation, bool large, bool sweep, Point end) {
    const float phi = rotation * kDegToRad;
    const float s = std::sin(phi), c = std::cos(phi);
    const float dx = (cur_.x - end.x) / 2.0f, dy = (cur_.y - end.y) / 2.0f;
    const float x1p = c * dx + s * dy;
    const float y1p = -s * dx + c * dy;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const float lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // A lambda above 1 means the ellipse cannot reach the endpoint. Scaling both radii by
    // sqrt(lambda) makes it just fit; a lambda of 4 doubles them.
    if (lambda > 1.0f) {
      const float k = std::sqrt(lambda);
      rx *= k;
      ry *= k;
    }
    const float rx2 = rx * rx, ry2 = ry * ry, xp2 = x1p * x1p, yp2 = y1p * y1p;
    const float num = rx2 * ry2 - rx2 * yp2 - ry2 * xp2;
    const float den = rx2 * yp2 + ry2 * xp2;
    // Rounding after that scaling can make num/den slightly negative, and fmax clamps it to 0. A
    // zero den gives a coef of 0, which puts the centre on the chord's midpoint.
    float coef = den == 0.0f ? 0.0f : std::sqrt(std::fmax(0.0f, num / den));
    // When the large and sweep flags are equal, the centre lies on the other side of the chord.
    if (large == sweep) coef = -coef;
    const float cxp = coef * (rx * y1p / ry);
    const float cyp = coef * (-ry * x1p / rx);
    const float cx = (c * cxp - s * cyp) + (cur_.x + end.x) / 2.0f;
    const float cy = (s * cxp + c * cyp) + (cur_.y + end.y) / 2.0f;
    const float ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const float vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const float theta1 = std::atan2(uy, ux);
    float delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    // Forces the angle span to follow the sweep flag: positive when it is set, negative when it is
    // clear.
    if (sweep && delta < 0.0f) {
      delta += kTwoPi;
    } else if (!sweep && delta > 0.0f) {
      delta -= kTwoPi;
    }
    // One cubic is made per quarter turn or less; a span of 3 radians gives ceil(3 / 1.5708) = 2
    // curves. A NaN span, from NaN input, gives n = 0, so nothing is emitted and only cur_ moves.
    const float turns = std::ceil(std::fabs(delta) / kHalfPi);
    int32_t n = std::isnan(turns) ? 0 : std::max<int32_t>(1, base::saturating_cast<int32_t>(turns));
    if (n == 0) return;
    const float step = delta / static_cast<float>(n);
    float theta = theta1;
    auto place = [&](float x, float y) {
      x *= rx;
      y *= ry;
      return Point{(c * x - s * y) + cx, (s * x + c * y) + cy};
    };
    for (int32_t i = 0; i < n; ++i) {
      const float theta2 = theta + step;
      // 4/3 · tan(angle / 4) is the control length of a unit-circle arc of that angle. A quarter
      // turn gives about 0.5523, which equals kKappa.
      const float alpha = std::tan((theta2 - theta) * 0.25f) * 1.3333334f;
      const float ct = std::cos(theta), st = std::sin(theta), ct2 = std::cos(theta2), st2 = std::sin(theta2);
      // Controls are laid along the unit-circle tangents at both ends. place then scales them by
      // the radii, rotates them by phi and moves them to the centre.
      const Point p1 = place(ct - alpha * st, st + alpha * ct);
      const Point p2 = place(ct2 + alpha * st2, st2 - alpha * ct2);
      const Point p3 = place(ct2, st2);
      out_.push_back(PathSeg::curve_to(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y));
      theta = theta2;
    }
  }

  PathParser p_;
  std::vector<PathSeg> out_;
  char cmd_ = 0;
  // cubic_ and quad_ are meaningful only while has_cubic_ and has_quad_ are set.
  Point cur_, start_, cubic_, quad_;
  bool has_cubic_ = false, has_quad_ = false;
};

// A missing attribute reads as "0"; one that does not read gives 0.
float optional_number(const xml::Document& doc, xml::NodeId el, std::string_view name) {
  return parse_number(doc.attribute(el, name).value_or("0")).value_or(0.0f);
}

// A required size: present, readable and not 0 or less (NaN passes).
std::optional<float> required_size(const xml::Document& doc, xml::NodeId el, std::string_view name) {
  auto text = doc.attribute(el, name);
  if (!text) return std::nullopt;
  auto v = parse_number(*text);
  // A NaN value passes because NaN <= 0 is false.
  if (!v || *v <= 0.0f) return std::nullopt;
  return v;
}

}  // namespace

std::vector<PathSeg> parse_path_data(std::string_view data) { return PathReader(data).run(); }

// Corner radii are not read. A width or height that is missing or not positive gives no path,
// while x and y default to 0. The outline runs from (x,y) to the right, then down, then left, and
// closes.
std::optional<std::vector<PathSeg>> rect_to_path(const xml::Document& doc, xml::NodeId el) {
  const float x = optional_number(doc, el, "x"), y = optional_number(doc, el, "y");
  auto w = required_size(doc, el, "width");
  auto h = required_size(doc, el, "height");
  if (!w || !h) return std::nullopt;
  return std::vector<PathSeg>{PathSeg::move_to(x, y), PathSeg::line_to(x + *w, y),
                              PathSeg::line_to(x + *w, y + *h), PathSeg::line_to(x, y + *h), PathSeg::close()};
}

std::optional<std::vector<PathSeg>> circle_to_path(const xml::Document& doc, xml::NodeId el) {
  const float cx = optional_number(doc, el, "cx"), cy = optional_number(doc, el, "cy");
  auto r = required_size(doc, el, "r");
  if (!r) return std::nullopt;
  return ellipse_to_path_impl(cx, cy, *r, *r);
}

std::optional<std::vector<PathSeg>> ellipse_to_path(const xml::Document& doc, xml::NodeId el) {
  const float cx = optional_number(doc, el, "cx"), cy = optional_number(doc, el, "cy");
  auto rx = required_size(doc, el, "rx");
  auto ry = required_size(doc, el, "ry");
  if (!rx || !ry) return std::nullopt;
  return ellipse_to_path_impl(cx, cy, *rx, *ry);
}

// Makes four cubics, one per quadrant, starting at the rightmost point. Each control sits kKappa
// times the radius from its end, so a radius of 10 puts the controls about 5.52 away.
std::vector<PathSeg> ellipse_to_path_impl(float cx, float cy, float rx, float ry) {
  const float kx = kKappa * rx, ky = kKappa * ry;
  return {PathSeg::move_to(cx + rx, cy),
          PathSeg::curve_to(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry),
          PathSeg::curve_to(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy),
          PathSeg::curve_to(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry),
          PathSeg::curve_to(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy),
          PathSeg::close()};
}

// Never fails: each missing or unreadable coordinate is 0.
std::vector<PathSeg> line_to_path(const xml::Document& doc, xml::NodeId el) {
  return {PathSeg::move_to(optional_number(doc, el, "x1"), optional_number(doc, el, "y1")),
          PathSeg::line_to(optional_number(doc, el, "x2"), optional_number(doc, el, "y2"))};
}

// Fewer than two full pairs gives no path. A trailing odd number is ignored because the loop needs
// i + 1 < size, so "0 0 10 10 5" becomes a move to (0,0) and a line to (10,10).
std::optional<std::vector<PathSeg>> poly_points_to_path(const xml::Document& doc, xml::NodeId el, bool closed) {
  auto text = doc.attribute(el, "points");
  if (!text) return std::nullopt;
  const std::vector<float> v = parse_number_list(*text);
  if (v.size() / 2 < 2) return std::nullopt;
  std::vector<PathSeg> out;
  // Room for one segment per pair plus a possible close.
  out.reserve(v.size() / 2 + 1);
  out.push_back(PathSeg::move_to(v[0], v[1]));
  for (std::size_t i = 2; i + 1 < v.size(); i += 2) out.push_back(PathSeg::line_to(v[i], v[i + 1]));
  if (closed) out.push_back(PathSeg::close());
  return out;
}

}  // namespace vellora::svg
