#include "window/form1_layout.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Form1Layout {
namespace {

constexpr double kTwipsPerInch = 1440;

// Counted in steps, so that no error of adding up fractions creeps in.
int StepsTo(double distance, double step) { return static_cast<int>(std::lround(distance / step)); }

// The placement at `scale` with every text where `extent` finds it, the client area grown to
// hold each; none when a text leaves its control.
std::optional<Placement> PlaceTexts(double pixels_per_inch, double scale, double shrink,
                                    const TextExtent& extent) {
  Placement placement = Place(pixels_per_inch, scale);
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    const Rect& room = placement.controls[row];
    const Rect text = extent(row, room, shrink);
    if (text.left < 0 || text.top < 0 || text.left + text.width > room.width ||
        text.top + text.height > room.height) {
      return std::nullopt;
    }
    placement.client_width = std::max(placement.client_width, room.left + text.left + text.width);
    placement.client_height = std::max(placement.client_height, room.top + text.top + text.height);
  }
  return placement;
}

bool Within(const Placement& placement, Size largest) {
  return placement.client_width <= largest.width && placement.client_height <= largest.height;
}

// The largest step up to kMaxScale whose client area fits `largest`; 1 when none does.
double LargestScaleWithin(double pixels_per_inch, Size largest) {
  for (int step = StepsTo(kMaxScale - 1, kScaleStep); step > 0; --step) {
    const double scale = 1 + step * kScaleStep;
    if (Within(Place(pixels_per_inch, scale), largest)) return scale;
  }
  return 1;
}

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

double SmallestFittingScale(const std::function<bool(double scale)>& fits, double largest) {
  const int steps = StepsTo(largest - 1, kScaleStep);
  for (int step = 0; step < steps; ++step) {
    const double scale = 1 + step * kScaleStep;
    if (fits(scale)) return scale;
  }
  return largest;
}

double FontPoints(const Control& row, double system_points, double shrink) {
  if (!row.font.face) return system_points * shrink;
  return row.font.points * std::max(1.0, system_points / kDesignSystemPoints) * shrink;
}

Fit FitTexts(double pixels_per_inch, Size largest_client, const TextExtent& extent) {
  const Placement designed = Place(pixels_per_inch);
  const Size largest{std::max(largest_client.width, designed.client_width),
                     std::max(largest_client.height, designed.client_height)};
  const double widest = LargestScaleWithin(pixels_per_inch, largest);
  const auto fits = [&](double scale, double shrink) {
    const std::optional<Placement> placed = PlaceTexts(pixels_per_inch, scale, shrink, extent);
    return placed && Within(*placed, largest) ? placed : std::nullopt;
  };
  const double scale = SmallestFittingScale(
      [&](double candidate) { return fits(candidate, 1).has_value(); }, widest);
  if (const std::optional<Placement> placed = fits(scale, 1)) return {scale, 1, *placed};
  for (int step = 1; step <= StepsTo(1 - kSmallestShrink, kShrinkStep); ++step) {
    const double shrink = 1 - step * kShrinkStep;
    if (const std::optional<Placement> placed = fits(widest, shrink)) {
      return {widest, shrink, *placed};
    }
  }
  // A screen too small even for the smallest fonts: the window as large as it may be.
  return {widest, kSmallestShrink, Place(pixels_per_inch, widest)};
}

}  // namespace Form1Layout
