// The built-in style sheet: the few defaults every document gets before its own CSS.
#include "style/cascade/resolver.h"

namespace vellora::style {

namespace {

// Plain CSS in a raw literal, handed out unchanged. h1 to h6 appear both in the font-size rules
// and in the display: block list, and table and thead also get break-inside: avoid. The em sizes
// scale the parent's font size, so an h1 whose parent has 16px comes to 32px.
constexpr std::string_view kBuiltinStyleSheet = R"css(
body { font-size: 16px; line-height: 1.2; color: #000; }
h1 { font-size: 2em; }
h2 { font-size: 1.5em; }
h3 { font-size: 1.17em; }
h4 { font-size: 1em; }
h5 { font-size: 0.83em; }
h6 { font-size: 0.67em; }
pre { white-space: pre; }
code, kbd, samp, tt { white-space: pre; }
span, a, em, strong, i, b, u, small, label { display: inline; }
/* svg is a replaced inline element: it takes part in inline layout as one atomic box. */
svg { display: inline-block; }
/* img is a replaced inline element: it takes part in inline layout as one atomic box. */
img { display: inline-block; }
div, p, section, article, header, footer, aside, nav, main, blockquote, h1, h2, h3, h4, h5, h6, ul, ol, dl, dt, dd,
li, table, thead, tbody, tfoot, tr, td, th, pre, hr { display: block; }
/* Tags a browser shows as blocks, here without the margins, borders or padding a browser gives them. */
address, center, details, fieldset, figcaption, figure, form, hgroup, legend, search, summary { display: block; }
table { break-inside: avoid; }
thead { break-inside: avoid; }
)css";

}  // namespace

// The view refers to a static literal, so it stays valid for the whole run of the program.
std::string_view builtin_style_sheet() { return kBuiltinStyleSheet; }

}  // namespace vellora::style
