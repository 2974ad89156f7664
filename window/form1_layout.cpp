#include "window/form1_layout.hpp"

#include <cmath>

namespace Form1Layout {
namespace {

constexpr double kTwipsPerInch = 1440;

}  // namespace

Placement Place(double pixels_per_inch, double scale) {
  const double factor = pixels_per_inch * scale;
  // Exact for whole figures: twips times dots is a whole number, and so is its half.
  const auto pixels = [factor](int twips) {
    return static_cast<int>(std::lround(twips * factor / kTwipsPerInch));
  };
  Placement placement{pixels(kClientWidth), pixels(kClientHeight), {}};
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    const Control& control = kControls[row];
    placement.controls[row] = {pixels(control.left), pixels(control.top), pixels(control.width),
                               pixels(control.height)};
  }
  return placement;
}

double SmallestFittingScale(const std::function<bool(double scale)>& fits) {
  // Counted in steps, so that no error of adding up fractions creeps in.
  const int steps = static_cast<int>(std::lround((kMaxScale - 1) / kScaleStep));
  for (int step = 0; step < steps; ++step) {
    const double scale = 1 + step * kScaleStep;
    if (fits(scale)) return scale;
  }
  return kMaxScale;
}

}  // namespace Form1Layout
