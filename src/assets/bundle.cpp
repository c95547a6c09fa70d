// Asset kinds, the bundle's style-sheet text and the font-path test.
#include "assets/bundle.h"

#include <array>

#include "base/ascii.h"
#include "base/unicode.h"
#include "font/registry.h"

namespace vellora::assets {

namespace {

// Index order matches the AssetKind values 0 to 5, so a cast converts an index to a kind and back.
constexpr std::array<std::string_view, 6> kKindWords = {"css", "font", "image", "pdf", "svg", "other"};

}  // namespace

std::optional<AssetKind> asset_kind_from_str(std::string_view text) {
  // For example, " CSS\n" trims and lowers to "css", which gives AssetKind::Css.
  std::string word = base::ascii_lower(base::trim_unicode_white_space(text));
  for (size_t i = 0; i < kKindWords.size(); ++i) {
    if (word == kKindWords[i]) return static_cast<AssetKind>(i);
  }
  return std::nullopt;
}

std::string_view asset_kind_word(AssetKind kind) {
  size_t i = static_cast<size_t>(kind);
  // A value outside the six kinds gives an empty view.
  return i < kKindWords.size() ? kKindWords[i] : std::string_view();
}

std::string AssetBundle::css_text() const {
  std::string out;
  for (const Asset& a : assets) {
    if (a.kind != AssetKind::Css) continue;
    // The blank line goes only between sheets, so a single sheet comes back unchanged apart from
    // lossy UTF-8 conversion.
    if (!out.empty()) out += "\n\n";
    out += base::utf8_lossy(a.data);
  }
  return out;
}

bool is_supported_font_path(std::string_view path) { return font::is_font_file_path(path); }

}  // namespace vellora::assets
