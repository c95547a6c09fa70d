// Gradient backgrounds of boxes: linear, radial or conic, each with its colour stops.
#pragma once

#include <variant>
#include <vector>

#include "types/values.h"

namespace vellora::flowable {

// A linear gradient; angle in degrees, 0 towards the top, 90 towards the right.
struct LinearGradient {
  float angle_deg = 180.0f;
  std::vector<types::ShadingStop> stops;
  bool operator==(const LinearGradient&) const = default;
};

// A radial gradient; the centre as fractions of the box width and height.
struct RadialGradient {
  float center_x_pct = 0.5f;
  float center_y_pct = 0.5f;
  std::vector<types::ShadingStop> stops;
  bool operator==(const RadialGradient&) const = default;
};

// A conic gradient; stop offsets are fractions of a full turn.
struct ConicGradient {
  float start_angle_deg = 0.0f;
  float center_x_pct = 0.5f;
  float center_y_pct = 0.5f;
  std::vector<types::ShadingStop> stops;
  bool operator==(const ConicGradient&) const = default;
};

// A gradient background, owned whole; copying it copies the stops.
struct BackgroundPaint {
  std::variant<LinearGradient, RadialGradient, ConicGradient> kind;

  const std::vector<types::ShadingStop>& stops() const {
    return std::visit([](const auto& k) -> const std::vector<types::ShadingStop>& { return k.stops; }, kind);
  }
  bool operator==(const BackgroundPaint&) const = default;
};

}  // namespace vellora::flowable
