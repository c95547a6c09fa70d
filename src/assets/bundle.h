// The caller's asset bundle: named files (style sheets, fonts, images, SVG, PDF templates) with their kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::assets {

// What an asset is.
enum class AssetKind : uint8_t { Css = 0, Font = 1, Image = 2, Pdf = 3, Svg = 4, Other = 5 };

// The kind named by a word ("css", "font", "image", "pdf", "svg", "other"), trimmed and in any ASCII case.
std::optional<AssetKind> asset_kind_from_str(std::string_view text);
// The word of a kind.
std::string_view asset_kind_word(AssetKind kind);

// One named file handed over by the caller.
struct Asset {
  std::string name;
  std::string data;
  std::optional<std::string> source;  // where the caller loaded it from
  bool trusted = false;               // carried for the caller; nothing here reads it
  AssetKind kind = AssetKind::Other;

  bool operator==(const Asset&) const = default;
};

// The assets in the order they were added.
struct AssetBundle {
  std::vector<Asset> assets;

  // The CSS assets' text in bundle order, joined by a blank line; invalid UTF-8 becomes U+FFFD.
  std::string css_text() const;
};

// Whether a path names a .ttf or .otf file (extension in any ASCII case).
bool is_supported_font_path(std::string_view path);

}  // namespace vellora::assets
