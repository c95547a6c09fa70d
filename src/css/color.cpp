// Colour parsing and conversion (CSS Color Level 4): keywords, hex, rgb/hsl/hwb in 8-bit RGBA, lab/lch/oklab/
// oklch/color() as floats converted to sRGB without gamut mapping.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "base/ascii.h"
#include "base/number_text.h"
#include "css/detail/context.h"

namespace vellora::css {
namespace {

// A keyword and its colour packed as 0xRRGGBB; color_keyword takes red from bits 16..23, green
// from bits 8..15 and blue from the low byte.
struct NamedColor {
  std::string_view name;
  uint32_t rgb;
};
// Searched with std::lower_bound, so the included entries must be sorted ascending by name and
// written in lower case, or valid keywords are missed.
constexpr NamedColor kNamedColors[] = {
#include "css/named_colors.inc"
};

// Matched by linear search on the lower-cased word; a hit gives a System colour that carries only
// this name, for which to_srgb returns none.
constexpr std::string_view kSystemColors[] = {
    "accentcolor", "accentcolortext", "activetext", "buttonborder", "buttonface", "buttontext", "canvas",
    "canvastext", "field", "fieldtext", "graytext", "highlight", "highlighttext", "linktext", "mark",
    "marktext", "selecteditem", "selecteditemtext", "visitedtext",
};

// Used to convert degrees to radians in polar() and rad units to degrees in read_arg.
constexpr double kPi = 3.14159265358979323846;

using Mat3 = std::array<std::array<double, 3>, 3>;
// Plain row-by-column product; the conversion chains below apply right to left, so mul(kD50ToD65,
// lab_to_xyz_d50(...)) first builds D50 XYZ and then adapts it.
std::array<double, 3> mul(const Mat3& m, const std::array<double, 3>& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// The last matrix of every path that passes through XYZ, applied by from_xyz_d65 before
// srgb_encode.
constexpr Mat3 kXyzD65ToLinearSrgb = {{{3.2409699419045226, -1.537383177570094, -0.4986107602930034},
                                       {-0.9692436362808796, 1.8759675015077202, 0.04155505740717559},
                                       {0.05563007969699366, -0.20397695888897652, 1.0569715142428786}}};
// Adapts D50 XYZ to D65; used for lab, lch, prophoto-rgb and xyz-d50, whose formulas or matrices
// end in D50.
constexpr Mat3 kD50ToD65 = {{{0.955473421488075, -0.02309845494876471, 0.06325924320057072},
                             {-0.0283697093338637, 1.0099953980813041, 0.021041441191917323},
                             {0.012314014864481998, -0.020507649298898964, 1.330365926242124}}};
// Linear display-p3 to D65 XYZ; like the a98-rgb and rec2020 matrices it feeds from_xyz_d65
// directly, with no adaptation step.
constexpr Mat3 kP3ToXyz = {{{0.4865709486482162, 0.26566769316909306, 0.1982172852343625},
                            {0.2289745640697488, 0.6917385218365064, 0.079286914093745},
                            {0.0, 0.04511338185890264, 1.043944368900976}}};
constexpr Mat3 kA98ToXyz = {{{0.5766690429101305, 0.1855582379065463, 0.1882286462349947},
                             {0.29734497525053605, 0.6273635662554661, 0.07529145849399788},
                             {0.02703136138641234, 0.07068885253582723, 0.9913375368376388}}};
// The only RGB matrix ending in D50, so to_srgb passes its result through kD50ToD65 before the
// final matrix.
constexpr Mat3 kProphotoToXyzD50 = {{{0.7977604896723027, 0.13518583717574031, 0.0313493495815248},
                                     {0.2880711282292934, 0.7118432178101014, 0.00008565396060525902},
                                     {0.0, 0.0, 0.8251046025104601}}};
constexpr Mat3 kRec2020ToXyz = {{{0.6369580483012914, 0.14461690358620832, 0.1688809751641721},
                                 {0.2627002120112671, 0.6779980715188708, 0.05930171646986196},
                                 {0.0, 0.028072693049087428, 1.060985057710791}}};

// Linear to gamma-encoded sRGB, with the linear segment up to 0.0031308 and the 1/2.4 power above
// it; working on |v| and restoring the sign keeps out-of-gamut negative channels negative instead
// of handing pow a negative base.
double srgb_encode(double v) {
  double a = std::fabs(v);
  double e = a <= 0.0031308 ? 12.92 * a : 1.055 * std::pow(a, 1.0 / 2.4) - 0.055;
  return std::copysign(e, v);
}
// The inverse of srgb_encode, also used for display-p3; for example 0.5 decodes to about 0.214.
double srgb_decode(double v) {
  double a = std::fabs(v);
  double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
  return std::copysign(l, v);
}

// Lab to D50 XYZ, with the white point built from chromaticity (0.3457, 0.3585) and Y set to 1;
// each axis uses the cube above epsilon and the linear branch below, for y when L is at most
// kappa*epsilon = 8. L=100, a=b=0 gives f=1 on every axis and returns the white point itself.
std::array<double, 3> lab_to_xyz_d50(double l, double a, double b) {
  constexpr double kappa = 24389.0 / 27.0, epsilon = 216.0 / 24389.0;
  constexpr double white[3] = {0.3457 / 0.3585, 1.0, (1.0 - 0.3457 - 0.3585) / 0.3585};
  double f1 = (l + 16) / 116, f0 = a / 500 + f1, f2 = f1 - b / 200;
  double x = f0 * f0 * f0 > epsilon ? f0 * f0 * f0 : (116 * f0 - 16) / kappa;
  double y = l > kappa * epsilon ? std::pow((l + 16) / 116, 3) : l / kappa;
  double z = f2 * f2 * f2 > epsilon ? f2 * f2 * f2 : (116 * f2 - 16) / kappa;
  return {x * white[0], y * white[1], z * white[2]};
}

// Oklab to linear sRGB without XYZ: the first rows build cone-like values, cubing them inverts the
// cube root, and the second matrix maps them to sRGB; L=1, a=b=0 gives 1 for all three channels.
std::array<double, 3> oklab_to_linear_srgb(double l, double a, double b) {
  double l_ = l + 0.3963377774 * a + 0.2158037573 * b;
  double m_ = l - 0.1055613458 * a - 0.0638541728 * b;
  double s_ = l - 0.0894841775 * a - 1.2914855480 * b;
  double L = l_ * l_ * l_, M = m_ * m_ * m_, S = s_ * s_ * s_;
  return {4.0767416621 * L - 3.3077115913 * M + 0.2309699292 * S,
          -1.2684380046 * L + 2.6097574011 * M - 0.3413193965 * S,
          -0.0041960863 * L - 0.7034186147 * M + 1.7076147010 * S};
}

// Turns lightness, chroma and hue in degrees into rectangular form, with chroma as the radius;
// c=10, h=90 gives a of about 0 and b=10.
std::array<double, 3> polar(double l, double c, double h_deg) {
  double h = h_deg * kPi / 180.0;
  return {l, c * std::cos(h), c * std::sin(h)};
}

// Clamps to 0..255 before rounding half away from zero: 178.5 becomes 179, -3 becomes 0 and 300
// becomes 255.
uint8_t to_byte(double v) { return static_cast<uint8_t>(std::round(std::clamp(v, 0.0, 255.0))); }

}  // namespace

// Rgba8 compares the four bytes, Float compares space, channels and alpha as exact floats, any two
// currentcolor values are equal, and System compares the names color_keyword stored lower-cased.
bool Color::operator==(const Color& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case Kind::Rgba8: return rgba == o.rgba;
    case Kind::Float: return space == o.space && channels == o.channels && alpha == o.alpha;
    case Kind::CurrentColor: return true;
    case Kind::System: return system_name == o.system_name;
  }
  // Reached only for a kind value outside the enumerators.
  return false;
}

// Rgba8 bytes are divided by 255; Float goes to linear sRGB and through srgb_encode; currentcolor
// and system colours give none. Nothing is clamped, so wide-gamut inputs can return channels below
// 0 or above 1, and alpha passes through unchanged.
std::optional<std::array<float, 4>> Color::to_srgb() const {
  if (kind == Kind::Rgba8) {
    return std::array<float, 4>{rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
  }
  if (kind != Kind::Float) return std::nullopt;
  double c0 = channels[0], c1 = channels[1], c2 = channels[2];
  std::array<double, 3> lin{};
  auto from_xyz_d65 = [](const std::array<double, 3>& xyz) { return mul(kXyzD65ToLinearSrgb, xyz); };
  // Applies a per-channel transfer function to a copy of the three values.
  auto decode_each = [](std::array<double, 3> v, auto f) {
    for (double& x : v) x = f(x);
    return v;
  };
  switch (space) {
    case ColorSpace::Lab: lin = from_xyz_d65(mul(kD50ToD65, lab_to_xyz_d50(c0, c1, c2))); break;
    // LCh is first turned into Lab by polar(), then takes the Lab path through D50 XYZ and
    // adaptation.
    case ColorSpace::Lch: {
      auto lab = polar(c0, c1, c2);
      lin = from_xyz_d65(mul(kD50ToD65, lab_to_xyz_d50(lab[0], lab[1], lab[2])));
      break;
    }
    // Oklab maps straight to linear sRGB, with no XYZ or adaptation step.
    case ColorSpace::Oklab: lin = oklab_to_linear_srgb(c0, c1, c2); break;
    case ColorSpace::Oklch: {
      auto lab = polar(c0, c1, c2);
      lin = oklab_to_linear_srgb(lab[0], lab[1], lab[2]);
      break;
    }
    // srgb channels only need their curve removed; srgb-linear channels are used as they are.
    case ColorSpace::Srgb: lin = decode_each({c0, c1, c2}, srgb_decode); break;
    case ColorSpace::SrgbLinear: lin = {c0, c1, c2}; break;
    case ColorSpace::DisplayP3: lin = from_xyz_d65(mul(kP3ToXyz, decode_each({c0, c1, c2}, srgb_decode))); break;
    case ColorSpace::A98Rgb:
      // The a98-rgb curve is a pure power with exponent 563/256, mirrored for negative values.
      lin = from_xyz_d65(mul(kA98ToXyz, decode_each({c0, c1, c2}, [](double v) {
                               return std::copysign(std::pow(std::fabs(v), 563.0 / 256.0), v);
                             })));
      break;
    case ColorSpace::ProphotoRgb:
      // prophoto-rgb decodes linearly up to 16/512 and with a 1.8 power above it, then needs
      // D50-to-D65 adaptation.
      lin = from_xyz_d65(mul(kD50ToD65, mul(kProphotoToXyzD50, decode_each({c0, c1, c2}, [](double v) {
                                          double a = std::fabs(v);
                                          return std::copysign(a <= 16.0 / 512.0 ? a / 16.0 : std::pow(a, 1.8), v);
                                        }))));
      break;
    case ColorSpace::Rec2020:
      // rec2020 decoding is linear below beta*4.5 and inverts the 0.45 power curve above it.
      lin = from_xyz_d65(mul(kRec2020ToXyz, decode_each({c0, c1, c2}, [](double v) {
                               constexpr double alpha = 1.09929682680944, beta = 0.018053968510807;
                               double a = std::fabs(v);
                               double l = a < beta * 4.5 ? a / 4.5 : std::pow((a + alpha - 1) / alpha, 1 / 0.45);
                               return std::copysign(l, v);
                             })));
      break;
    // xyz-d50 is adapted to D65; xyz-d65, which the plain "xyz" name also gives, needs only the
    // final matrix.
    case ColorSpace::XyzD50: lin = from_xyz_d65(mul(kD50ToD65, {c0, c1, c2})); break;
    case ColorSpace::XyzD65: lin = from_xyz_d65({c0, c1, c2}); break;
  }
  // Every Float path ends here: each linear channel is encoded and narrowed to float.
  return std::array<float, 4>{static_cast<float>(srgb_encode(lin[0])), static_cast<float>(srgb_encode(lin[1])),
                              static_cast<float>(srgb_encode(lin[2])), alpha};
}

namespace detail {
namespace {

// One argument of a colour function.
struct Arg {
  // None stands for the keyword none and always carries the value 0.
  enum class Kind : uint8_t { Number, Percentage, Angle, None } kind;
  double value;  // percentage as a fraction; angle in degrees
};

// The written decimal of a number or percentage token in double: channels are computed in double, and the
// token's 32-bit value would move ties (70% of 255 is 178.5, which f32 0.7 puts below the half).
double written_value(const Context& ctx, const Token& t) {
  // The token's own text is parsed again; for a percentage the trailing % is cut off and the
  // result divided by 100, so 70% becomes 0.7 in double.
  std::string_view text = ctx.tokenizer.text(t.span);
  if (t.kind == TokenKind::Percentage) text.remove_suffix(1);
  auto v = base::parse_f64(text);
  // When the text does not parse, the token's stored float is returned as it is.
  if (!v) return t.number;
  return t.kind == TokenKind::Percentage ? *v / 100.0 : *v;
}

// Numbers and percentages take the written decimal, the only ident accepted is none, and
// dimensions accept deg, grad, rad and turn converted to degrees (100grad gives 90, 0.5turn gives
// 180); any other token, commas included, gives none.
std::optional<Arg> read_arg(const Context& ctx, uint32_t i) {
  const Token& t = ctx.tokens[i];
  switch (t.kind) {
    case TokenKind::Number: return Arg{Arg::Kind::Number, written_value(ctx, t)};
    case TokenKind::Percentage: return Arg{Arg::Kind::Percentage, written_value(ctx, t)};
    case TokenKind::Ident:
      if (base::ascii_iequals(ctx.value(i), "none")) return Arg{Arg::Kind::None, 0.0};
      return std::nullopt;
    case TokenKind::Dimension: {
      // The unit is lower-cased first, so DEG and deg match alike.
      std::string u = base::ascii_lower(ctx.value(i));
      double v = t.number;
      if (u == "deg") return Arg{Arg::Kind::Angle, v};
      if (u == "grad") return Arg{Arg::Kind::Angle, v * 0.9};
      if (u == "rad") return Arg{Arg::Kind::Angle, v * 180.0 / kPi};
      if (u == "turn") return Arg{Arg::Kind::Angle, v * 360.0};
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

// The arguments of the function at i: up to four values, whether commas separated them, and the
// position of "/" (the alpha separator), or none when malformed.
struct Args {
  std::vector<Arg> values;
  // True when the legacy comma syntax was used.
  bool commas = false;
  // The number of values read before the slash, or -1 when there is no slash.
  int slash_at = -1;
};

// Walks the tokens between the function token and its matching closer, skipping whitespace;
// expect_value enforces strict value/separator alternation, so "rgb(1,,2)", a leading comma and a
// trailing "/" all fail.
std::optional<Args> read_args(const Context& ctx, uint32_t fn) {
  Args out;
  uint32_t end = ctx.match[fn];
  bool expect_value = true;
  bool any_comma = false, any_space_sep = false;
  for (uint32_t i = fn + 1; i < end; ++i) {
    TokenKind k = ctx.kind(i);
    if (k == TokenKind::Whitespace) continue;
    if (k == TokenKind::Comma) {
      // A comma may not open the list, follow another separator, or come after the slash.
      if (expect_value || out.slash_at >= 0) return std::nullopt;
      any_comma = true;
      expect_value = true;
      continue;
    }
    if (k == TokenKind::Delim && ctx.tokens[i].delim == '/') {
      if (expect_value || out.slash_at >= 0) return std::nullopt;
      // "rgb(1 2 3 / 0.5)" records slash_at = 3.
      out.slash_at = static_cast<int>(out.values.size());
      expect_value = true;
      continue;
    }
    if (!expect_value) any_space_sep = true;
    auto a = read_arg(ctx, i);
    if (!a || out.values.size() >= 5) return std::nullopt;
    out.values.push_back(*a);
    expect_value = false;
  }
  // An empty list, or one that ends in a separator, fails here.
  if (expect_value) return std::nullopt;
  // The comma form may not also space-separate values or use "/", so "rgb(1, 2 3)" fails.
  if (any_comma && (any_space_sep || out.slash_at >= 0)) return std::nullopt;
  out.commas = any_comma;
  return out;
}

// Alpha as 0..1 from a number or percentage.
std::optional<double> alpha_of(const Arg& a) {
  // none gives 0 and an angle is refused; numbers and percentages (already fractions) are clamped,
  // so 150% and 2 both give 1.
  if (a.kind == Arg::Kind::None) return 0.0;
  if (a.kind == Arg::Kind::Angle) return std::nullopt;
  return std::clamp(a.value, 0.0, 1.0);
}

// Splits into three channels and optional alpha, checking the comma/slash shape.
bool channels_and_alpha(const Args& args, std::array<Arg, 3>& ch, std::optional<Arg>& alpha) {
  // Three shapes are accepted: commas with 3 or 4 values, spaces with exactly 3, or spaces with
  // exactly 3 before "/" and 1 after; "rgb(1 2 / 3 4)" fails because slash_at is 2.
  std::size_t n = args.values.size();
  if (args.commas) {
    if (n != 3 && n != 4) return false;
  } else if (args.slash_at >= 0) {
    if (args.slash_at != 3 || n != 4) return false;
  } else if (n != 3) {
    return false;
  }
  for (int i = 0; i < 3; ++i) ch[i] = args.values[i];
  // A fourth value is always alpha; the comma form has no slash, so only the count identifies it.
  if (n == 4) alpha = args.values[3];
  return true;
}

// Channels arrive as 0..255 doubles and alpha as 0..1; alpha is scaled to a byte, so 0.5 becomes
// 127.5 and rounds to 128.
Color rgba8(double r, double g, double b, double a) {
  return Color::from_rgba8(to_byte(r), to_byte(g), to_byte(b), to_byte(a * 255.0));
}

// Hue is first wrapped into [0, 360), so -30 becomes 330. For h=120, s=1, l=0.5: a=0.5; f(0) has
// k=4 and gives 0, f(8) has k=0 and gives 1, f(4) has k=8 and gives 0, which is pure green.
std::array<double, 3> hsl_to_rgb(double h, double s, double l) {
  h = std::fmod(h, 360.0);
  if (h < 0) h += 360.0;
  auto f = [&](double n) {
    double k = std::fmod(n + h / 30.0, 12.0);
    double a = s * std::min(l, 1 - l);
    return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
  };
  return {f(0), f(8), f(4)};
}

// A plain number is taken as degrees and none as 0; percentages are refused.
std::optional<double> hue_of(const Arg& a) {
  if (a.kind == Arg::Kind::Number || a.kind == Arg::Kind::Angle) return a.value;
  if (a.kind == Arg::Kind::None) return 0.0;
  return std::nullopt;
}

// Names are compared lower-cased. color() has its own reader; the rest go through read_args and
// channels_and_alpha. rgb, hsl and hwb give 8-bit colours, while lab, lch, oklab and oklch keep
// float channels.
std::optional<Color> color_function(const Context& ctx, uint32_t fn) {
  std::string name = base::ascii_lower(ctx.value(fn));
  std::array<Arg, 3> ch{};
  std::optional<Arg> alpha_arg;
  if (name == "color") {
    // color(space c1 c2 c3 [/ a]): the space is the first ident.
    uint32_t end = ctx.match[fn], i = fn + 1;
    while (i < end && ctx.kind(i) == TokenKind::Whitespace) ++i;
    // The first significant token inside color() must be the space ident.
    if (i >= end || ctx.kind(i) != TokenKind::Ident) return std::nullopt;
    // Both "xyz" and "xyz-d65" map to D65.
    static const std::pair<std::string_view, ColorSpace> kSpaces[] = {
        {"srgb", ColorSpace::Srgb},       {"srgb-linear", ColorSpace::SrgbLinear},
        {"display-p3", ColorSpace::DisplayP3}, {"a98-rgb", ColorSpace::A98Rgb},
        {"prophoto-rgb", ColorSpace::ProphotoRgb}, {"rec2020", ColorSpace::Rec2020},
        {"xyz", ColorSpace::XyzD65},      {"xyz-d65", ColorSpace::XyzD65},
        {"xyz-d50", ColorSpace::XyzD50}};
    std::string space = base::ascii_lower(ctx.value(i));
    const auto* it = std::find_if(std::begin(kSpaces), std::end(kSpaces),
                                  [&](const auto& p) { return p.first == space; });
    if (it == std::end(kSpaces)) return std::nullopt;
    // Re-read the arguments after the space name.
    Args rest;
    bool expect = true;
    // A separate loop because read_args would refuse the space ident. Commas fail here too, as
    // read_arg gives none for them, and angles are refused.
    for (uint32_t j = i + 1; j < end; ++j) {
      TokenKind k = ctx.kind(j);
      if (k == TokenKind::Whitespace) continue;
      if (k == TokenKind::Delim && ctx.tokens[j].delim == '/') {
        if (expect || rest.slash_at >= 0) return std::nullopt;
        rest.slash_at = static_cast<int>(rest.values.size());
        expect = true;
        continue;
      }
      auto a = read_arg(ctx, j);
      // At most four values: three channels and one alpha.
      if (!a || a->kind == Arg::Kind::Angle || rest.values.size() >= 4) return std::nullopt;
      rest.values.push_back(*a);
      expect = false;
    }
    if (expect || !channels_and_alpha(rest, ch, alpha_arg)) return std::nullopt;
    Color c;
    c.kind = Color::Kind::Float;
    c.space = it->second;
    // Channels keep their written values, and a percentage enters as its fraction, so "50%" and
    // "0.5" store the same channel.
    for (int k = 0; k < 3; ++k) c.channels[k] = static_cast<float>(ch[k].value);
    c.alpha = 1.0f;
    if (alpha_arg) {
      auto a = alpha_of(*alpha_arg);
      if (!a) return std::nullopt;
      c.alpha = static_cast<float>(*a);
    }
    return c;
  }
  auto args = read_args(ctx, fn);
  if (!args || !channels_and_alpha(*args, ch, alpha_arg)) return std::nullopt;
  double alpha = 1.0;
  if (alpha_arg) {
    auto a = alpha_of(*alpha_arg);
    if (!a) return std::nullopt;
    alpha = *a;
  }
  bool legacy = args->commas;
  if (name == "rgb" || name == "rgba") {
    double v[3];
    for (int k = 0; k < 3; ++k) {
      // Angles are always refused. The comma form also refuses none and needs all three channels
      // of one kind. Percentages scale to 255, so 50% gives 127.5, stored as 128.
      if (ch[k].kind == Arg::Kind::Angle || (legacy && ch[k].kind == Arg::Kind::None)) return std::nullopt;
      if (legacy && ch[k].kind != ch[0].kind) return std::nullopt;
      v[k] = ch[k].kind == Arg::Kind::Percentage ? ch[k].value * 255.0 : ch[k].value;
    }
    return rgba8(v[0], v[1], v[2], alpha);
  }
  if (name == "hsl" || name == "hsla" || name == "hwb") {
    auto h = hue_of(ch[0]);
    if (!h) return std::nullopt;
    double s[2];
    for (int k = 1; k < 3; ++k) {
      if (ch[k].kind == Arg::Kind::Angle) return std::nullopt;
      if (legacy && ch[k].kind != Arg::Kind::Percentage) return std::nullopt;
      // A plain number is read as a percentage, so 50 and 50% both give 0.5; the comma form
      // accepts only real percentages.
      s[k - 1] = ch[k].kind == Arg::Kind::Number ? ch[k].value / 100.0 : ch[k].value;
    }
    if (name == "hwb") {
      // hwb has no comma form.
      if (legacy) return std::nullopt;
      double w = std::clamp(s[0], 0.0, 1.0), bl = std::clamp(s[1], 0.0, 1.0);
      // When whiteness and blackness together reach 1 the result is grey with level w/(w+bl); 60%
      // and 60% give 0.5, stored as 128.
      if (w + bl >= 1) {
        double g = w / (w + bl);
        return rgba8(g * 255, g * 255, g * 255, alpha);
      }
      // Otherwise the pure hue, at full saturation and half lightness, is squeezed into the range
      // from w to 1-bl.
      auto rgb = hsl_to_rgb(*h, 1.0, 0.5);
      for (double& x : rgb) x = (x * (1 - w - bl) + w) * 255.0;
      return rgba8(rgb[0], rgb[1], rgb[2], alpha);
    }
    // Saturation and lightness are clamped to 0..1 before conversion.
    auto rgb = hsl_to_rgb(*h, std::clamp(s[0], 0.0, 1.0), std::clamp(s[1], 0.0, 1.0));
    return rgba8(rgb[0] * 255, rgb[1] * 255, rgb[2] * 255, alpha);
  }
  // The lab family has no comma form.
  if (legacy) return std::nullopt;
  Color c;
  c.kind = Color::Kind::Float;
  c.alpha = static_cast<float>(alpha);
  // A percentage is multiplied by pct_scale, a number or none (value 0) is kept, and an angle is
  // refused.
  auto num = [&](const Arg& a, double pct_scale) -> std::optional<double> {
    if (a.kind == Arg::Kind::Angle) return std::nullopt;
    return a.kind == Arg::Kind::Percentage ? a.value * pct_scale : a.value;
  };
  std::optional<double> v0, v1, v2;
  if (name == "lab") {
    c.space = ColorSpace::Lab;
    // For lab, 100% is 100 for lightness and 125 for a and b, so 50% a gives 62.5.
    v0 = num(ch[0], 100), v1 = num(ch[1], 125), v2 = num(ch[2], 125);
  } else if (name == "lch") {
    c.space = ColorSpace::Lch;
    // For lch, 100% chroma is 150, and the hue comes from hue_of.
    v0 = num(ch[0], 100), v1 = num(ch[1], 150), v2 = hue_of(ch[2]);
  } else if (name == "oklab") {
    c.space = ColorSpace::Oklab;
    // For the ok- forms, 100% is 1 for lightness and 0.4 for a, b or chroma.
    v0 = num(ch[0], 1), v1 = num(ch[1], 0.4), v2 = num(ch[2], 0.4);
  } else if (name == "oklch") {
    c.space = ColorSpace::Oklch;
    v0 = num(ch[0], 1), v1 = num(ch[1], 0.4), v2 = hue_of(ch[2]);
  } else {
    return std::nullopt;
  }
  if (!v0 || !v1 || !v2) return std::nullopt;
  bool polar_space = c.space == ColorSpace::Lch || c.space == ColorSpace::Oklch;
  // Negative chroma is clamped to 0 in the polar spaces; a and b of the rectangular spaces stay
  // signed.
  double chroma = polar_space ? std::max(*v1, 0.0) : *v1;
  // Lightness is clamped when parsed: 0..100 for lab/lch, 0..1 for the ok- forms.
  bool ok_space = c.space == ColorSpace::Oklab || c.space == ColorSpace::Oklch;
  double lightness = std::clamp(*v0, 0.0, ok_space ? 1.0 : 100.0);
  c.channels = {static_cast<float>(lightness), static_cast<float>(chroma), static_cast<float>(*v2)};
  return c;
}

}  // namespace

// Compares exactly, so callers pass the name already lower-cased.
bool is_color_function_name(std::string_view lower_name) {
  static constexpr std::string_view kNames[] = {"color", "hsl", "hsla", "hwb", "lab", "lch",
                                                "oklab", "oklch", "rgb", "rgba"};
  return std::find(std::begin(kNames), std::end(kNames), lower_name) != std::end(kNames);
}

// The word is lower-cased and tried in order against named colours, transparent, currentcolor and
// the system colours; anything else gives none.
std::optional<Color> color_keyword(std::string_view word) {
  std::string w = base::ascii_lower(word);
  auto it = std::lower_bound(std::begin(kNamedColors), std::end(kNamedColors), w,
                             [](const NamedColor& n, const std::string& v) { return n.name < v; });
  if (it != std::end(kNamedColors) && it->name == w) {
    return Color::from_rgba8(static_cast<uint8_t>(it->rgb >> 16), static_cast<uint8_t>(it->rgb >> 8),
                             static_cast<uint8_t>(it->rgb));
  }
  // transparent is black with zero alpha.
  if (w == "transparent") return Color::from_rgba8(0, 0, 0, 0);
  if (w == "currentcolor") {
    Color c;
    c.kind = Color::Kind::CurrentColor;
    return c;
  }
  if (std::find(std::begin(kSystemColors), std::end(kSystemColors), w) != std::end(kSystemColors)) {
    Color c;
    c.kind = Color::Kind::System;
    c.system_name = w;
    return c;
  }
  return std::nullopt;
}

// Only 3, 4, 6 or 8 digits are accepted, and any non-hex character fails.
std::optional<Color> hex_color(std::string_view hex) {
  std::size_t n = hex.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  int d[8];
  for (std::size_t i = 0; i < n; ++i) {
    d[i] = base::ascii_hex_digit(hex[i]);
    if (d[i] < 0) return std::nullopt;
  }
  if (n <= 4) {
    // Short forms repeat each digit by multiplying by 17, so "f80" gives 255, 136, 0; alpha is 255
    // when no fourth digit is given.
    auto b = [&](std::size_t i) { return static_cast<uint8_t>(d[i] * 17); };
    return Color::from_rgba8(b(0), b(1), b(2), n == 4 ? b(3) : 255);
  }
  // Long forms pair digits high then low, so "ff8000" gives 255, 128, 0.
  auto b = [&](std::size_t i) { return static_cast<uint8_t>(d[2 * i] * 16 + d[2 * i + 1]); };
  return Color::from_rgba8(b(0), b(1), b(2), n == 8 ? b(3) : 255);
}

std::optional<Color> color_at(const Context& ctx, uint32_t i) {
  const Token& t = ctx.tokens[i];
  if (t.kind == TokenKind::Ident) return color_keyword(ctx.value(i));
  if (t.kind == TokenKind::Hash) return hex_color(ctx.value(i));
  // The function name is lower-cased before the check, so RGB( is accepted.
  if (t.kind == TokenKind::Function && is_color_function_name(base::ascii_lower(ctx.value(i)))) return color_function(ctx, i);
  return std::nullopt;
}

// components skips whitespace, so " red " works, but "red blue" has two components and fails.
std::optional<Color> color_from_tokens(const Context& ctx, uint32_t b, uint32_t e) {
  auto c = components(ctx, b, e);
  if (c.size() != 1) return std::nullopt;
  return color_at(ctx, c[0]);
}

}  // namespace detail

// prepare returns an error for bad input, which gives none; otherwise the whole token range must
// form a single colour.
std::optional<Color> parse_color(std::string_view text) {
  detail::Context ctx;
  if (detail::prepare(ctx, text)) return std::nullopt;
  return detail::color_from_tokens(ctx, 0, static_cast<uint32_t>(ctx.tokens.size()));
}

}  // namespace vellora::css
