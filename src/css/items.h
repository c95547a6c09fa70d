// The item model of raw token lists: plain tokens and the structured items the value layer promotes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "css/tokenizer.h"
#include "css/values.h"

namespace vellora::css {

// What an item of a raw list is.
enum class ItemKind : uint8_t {
  Token,            // a plain token (TokenKind in `token`)
  Color,            // a colour function that parsed completely
  UnresolvedColor,  // never produced; exists for printers
  Url,              // url token or url("...")
  VarRef,           // var(--name [, fallback])
  EnvRef,           // env(name ...)
  Function,         // any other function, with its arguments
  TypedLength,      // a dimension with a length unit
  Angle,            // deg, grad, rad, turn
  Time,             // s, ms
  Resolution,       // dpi, dpcm, dppx, x
  DashedIdent,      // an identifier starting with "--"
  AnimationName,    // never produced; exists for printers
};

struct Item;
// The top-level items of a value; function items carry nested lists.
using RawList = std::vector<Item>;

// One item of a raw list. Fields not used by a kind keep their defaults.
struct Item {
  ItemKind kind = ItemKind::Token;
  TokenKind token = TokenKind::Whitespace;  // ItemKind::Token
  // Ident, at-keyword, hash or dashed name; string content; url value; delim as UTF-8; function, var or env
  // name as written; the unit of a dimension.
  std::string text;
  // Source text, normalised: angle, time, resolution, url and typed length items print it.
  std::string css;
  bool id_hash = false;
  float number = 0.0f;          // number, percentage (fraction), dimension and typed-length values
  bool has_integer = false;
  int32_t integer = 0;
  LengthUnit unit = LengthUnit::Px;  // ItemKind::TypedLength
  Color color;                       // ItemKind::Color
  bool has_fallback = false;         // ItemKind::VarRef: a comma followed the name
  RawList children;                  // function arguments, or the var() fallback
  Span span;                         // in the text the list was parsed from
  bool operator==(const Item&) const;
};

// The raw list of a CSS text, with promotion applied (the whole text is one value; whitespace kept).
// Returns an empty list for a text that does not tokenize cleanly.
RawList parse_raw_list(std::string_view text);

}  // namespace vellora::css
