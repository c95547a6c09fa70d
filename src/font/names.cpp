// Font names: the name-table slots, the primary name and aliases, and the normalised key of the name index.
#include <array>

#include "base/ascii.h"
#include "base/path_parts.h"
#include "base/unicode.h"
#include "font/registry.h"
#include "sfnt/name.h"

namespace vellora::font {

namespace {

// These are the sfnt name-table IDs: 1 family, 4 full name, 6 PostScript name, 16 typographic
// family.
constexpr uint16_t kNameFamily = 1;
constexpr uint16_t kNameFullName = 4;
constexpr uint16_t kNamePostScript = 6;
constexpr uint16_t kNameTypographicFamily = 16;
constexpr std::string_view kDefaultPrimaryName = "EmbeddedFont";

// Family and typographic family records compete for one slot. Whichever decodes first in table
// order wins.
bool is_family_record(uint16_t name_id) { return name_id == kNameFamily || name_id == kNameTypographicFamily; }

}  // namespace

std::optional<std::string> font_family_name(const sfnt::Face& face) {
  // Records that do not decode are skipped, so a later family record can still answer.
  for (const sfnt::NameRecord& r : sfnt::name_records(face)) {
    if (!is_family_record(r.name_id)) continue;
    if (auto text = sfnt::decode_name(r)) return text;
  }
  return std::nullopt;
}

std::pair<std::string, std::vector<std::string>> font_names(const sfnt::Face& face, std::string_view label) {
  std::optional<std::string> family, full, postscript;
  for (const sfnt::NameRecord& r : sfnt::name_records(face)) {
    std::optional<std::string>* slot = nullptr;
    if (is_family_record(r.name_id)) {
      slot = &family;
    } else if (r.name_id == kNameFullName) {
      slot = &full;
    } else if (r.name_id == kNamePostScript) {
      slot = &postscript;
    }
    // Each slot keeps the first record that decodes, and later records with the same ID are
    // ignored.
    if (slot == nullptr || slot->has_value()) continue;
    if (auto text = sfnt::decode_name(r)) *slot = std::move(*text);
  }
  std::optional<std::string> stem = base::path_file_stem(label);
  // A label stem that is not valid UTF-8 is dropped instead of used as a name.
  if (stem && !base::is_valid_utf8(*stem)) stem.reset();

  std::string primary(kDefaultPrimaryName);
  // The primary name is chosen in the order PostScript, full, family, stem, and "EmbeddedFont" is
  // used when none exist. With only the family "Foo" and the label "/x/foo.ttf", the primary is
  // "Foo".
  for (const auto* candidate : {&postscript, &full, &family, &stem}) {
    if (candidate->has_value()) {
      primary = **candidate;
      break;
    }
  }
  std::vector<std::string> aliases;
  // Names are compared byte for byte, so in the example above "foo" is still an alias. Equal
  // aliases can repeat, as when family and full name are both "Foo". add_font absorbs both cases
  // because their keys point to the same index.
  for (const auto* candidate : {&family, &full, &postscript, &stem}) {
    if (candidate->has_value() && **candidate != primary) aliases.push_back(**candidate);
  }
  return {std::move(primary), std::move(aliases)};
}

std::string_view trim_font_name(std::string_view name) {
  std::string_view s = base::trim_unicode_white_space(name);
  // White space is trimmed first, then runs of double quotes, then runs of single quotes, from
  // each end independently. So "Arial" gives Arial, and an unbalanced "Arial gives Arial too.
  for (char quote : {'"', '\''}) {
    while (!s.empty() && s.front() == quote) s.remove_prefix(1);
    while (!s.empty() && s.back() == quote) s.remove_suffix(1);
  }
  return s;
}

std::string normalize_name(std::string_view name) {
  // Only ASCII letters change case; other bytes are kept as they are.
  return base::ascii_lower(trim_font_name(name));
}

}  // namespace vellora::font
