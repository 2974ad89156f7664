#include "window/form1_layout.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace Form1Layout {

void PrintTo(const Rect& r, std::ostream* out) {
  *out << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

namespace {

// The table's twips in pixels, rounded half up as MulDiv rounds: at 96 dots an inch, at 144,
// and at 96 with every twip half as large again (a larger system font).
TEST(Form1Layout, PlacesTheTablesTwipsInPixels) {
  const struct {
    double pixels_per_inch;
    double scale;
    Placement expected;
  } rows[] = {
      {96,
       1,
       {400,
        271,
        {{{88, 36, 224, 31},
          {45, 6, 311, 31},
          {1, 81, 399, 62},
          {13, 154, 363, 68},
          {19, 227, 363, 45}}}}},
      {144,
       1,
       {600,
        407,
        {{{132, 54, 336, 47},
          {67, 9, 467, 47},
          {1, 122, 599, 93},
          {20, 231, 545, 102},
          {29, 341, 545, 68}}}}},
      {96,
       1.5,
       {600,
        407,
        {{{132, 54, 336, 47},
          {67, 9, 467, 47},
          {1, 122, 599, 93},
          {20, 231, 545, 102},
          {29, 341, 545, 68}}}}},
      {120,
       1,
       {500,
        339,
        {{{110, 45, 280, 39},
          {56, 8, 389, 39},
          {1, 101, 499, 78},
          {16, 193, 454, 85},
          {24, 284, 454, 56}}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.pixels_per_inch << " dpi, scale " << row.scale);
    const Placement placed = Place(row.pixels_per_inch, row.scale);
    EXPECT_EQ(placed.client_width, row.expected.client_width);
    EXPECT_EQ(placed.client_height, row.expected.client_height);
    for (std::size_t control = 0; control < kControls.size(); ++control) {
      EXPECT_EQ(placed.controls[control], row.expected.controls[control])
          << kControls[control].name;
    }
  }
}

TEST(Form1Layout, TheScaleIsTheSmallestStepAtWhichTheTextsFit) {
  const struct {
    const char* name;
    double needed;
    double scale;
    // Every step from 1 up is asked about, up to the one that fits and no further.
    int asked;
  } rows[] = {
      {"fits as designed", 0, 1, 1},          {"fits exactly as designed", 1, 1, 1},
      {"a little more room", 1.001, 1.01, 2}, {"half as much again", 1.5, 1.5, 51},
      {"between two steps", 1.374, 1.38, 39}, {"never fits", 100, kMaxScale, 300},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<double> asked;
    const double scale = SmallestFittingScale([&](double candidate) {
      asked.push_back(candidate);
      // A step's scale is a product with a fraction, never quite exact.
      return candidate >= row.needed - 1e-9;
    });
    EXPECT_NEAR(scale, row.scale, 1e-9);
    ASSERT_EQ(asked.size(), static_cast<std::size_t>(row.asked));
    for (std::size_t step = 0; step < asked.size(); ++step) {
      EXPECT_NEAR(asked[step], 1 + static_cast<double>(step) * kScaleStep, 1e-9) << step;
    }
  }
}

}  // namespace
}  // namespace Form1Layout
