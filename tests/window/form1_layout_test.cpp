#include "window/form1_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The window's font is the system's; the heading and the explanation grow by the system font's
// ratio to 9 points and never below the table's sizes; every font shrinks alike.
TEST(Form1Layout, TheTablesFontsGrowWithTheSystemFontBeyondNinePoints) {
  const struct {
    double system_points;
    double shrink;
    double command1, label1, text1;
  } rows[] = {
      {9, 1, 9, 15, 9.75},
      {8.25, 1, 8.25, 15, 9.75},
      {10, 1, 10, 15 * 10 / 9.0, 9.75 * 10 / 9.0},
      {11.25, 1, 11.25, 18.75, 12.1875},
      {18, 1, 18, 30, 19.5},
      {18, 0.5, 9, 15, 9.75},
      {8.25, 0.8, 6.6, 12, 7.8},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.system_points << " pt, shrunk by " << row.shrink);
    EXPECT_DOUBLE_EQ(FontPoints(kControls[Row::Command1], row.system_points, row.shrink),
                     row.command1);
    EXPECT_DOUBLE_EQ(FontPoints(kControls[Row::Label1], row.system_points, row.shrink), row.label1);
    EXPECT_DOUBLE_EQ(FontPoints(kControls[Row::Text1], row.system_points, row.shrink), row.text1);
    EXPECT_DOUBLE_EQ(FontPoints(kControls[Row::Label2], row.system_points, row.shrink),
                     row.command1);
  }
}

// Texts of a given size at full size, that shrink with the fonts: centred in their control,
// from its top.
TextExtent TextsOf(std::array<Size, kControls.size()> sizes) {
  return [sizes](std::size_t row, const Rect& room, double shrink) {
    const int width = static_cast<int>(std::lround(sizes[row].width * shrink));
    const int height = static_cast<int>(std::lround(sizes[row].height * shrink));
    return Rect{(room.width - width) / 2, 0, width, height};
  };
}

// At 96 dpi the table's controls, in the table's order: Command1 224 x 31, Label1 311 x 31,
// Text1 399 x 62, Label2 363 x 68, Label3 363 x 45 (227 down, below the client's 271).
TEST(Form1Layout, TheWindowGrowsUntilEveryTextFitsWithinTheWorkArea) {
  constexpr Size kSmall{10, 10};
  constexpr Size kScreen{1280, 1024};
  const struct {
    const char* name;
    double pixels_per_inch;
    Size largest;
    Size texts[kControls.size()];
    double scale, shrink;
    Size client;
  } rows[] = {
      {"every text fits as designed",
       96,
       kScreen,
       {kSmall, kSmall, kSmall, kSmall, {363, 44}},
       1,
       1,
       {400, 271}},
      {"the button's text twice its width",
       96,
       kScreen,
       {{448, 10}, kSmall, kSmall, kSmall, kSmall},
       2,
       1,
       {800, 542}},
      {"a notice a pixel wider than its label",
       120,
       kScreen,
       {kSmall, kSmall, kSmall, {455, 10}, kSmall},
       1.01,
       1,
       {505, 342}},
      {"Label3's last line below the client area",
       96,
       kScreen,
       {kSmall, kSmall, kSmall, kSmall, {300, 45}},
       1,
       1,
       {400, 272}},
      {"too large for the screen at 192 dpi",
       192,
       kScreen,
       {{1344, 10}, kSmall, kSmall, kSmall, kSmall},
       1.6,
       0.53,
       {1280, 867}},
      {"a work area smaller than the table",
       96,
       {300, 200},
       {kSmall, kSmall, kSmall, kSmall, kSmall},
       1,
       1,
       {400, 271}},
      {"too large even with the smallest fonts",
       96,
       {500, 400},
       {{2240, 10}, kSmall, kSmall, kSmall, kSmall},
       1.25,
       kSmallestShrink,
       {500, 339}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Fit fit = FitTexts(row.pixels_per_inch, row.largest, TextsOf(std::to_array(row.texts)));
    EXPECT_NEAR(fit.scale, row.scale, 1e-9);
    EXPECT_NEAR(fit.shrink, row.shrink, 1e-9);
    EXPECT_EQ(fit.placement.client_width, row.client.width);
    EXPECT_EQ(fit.placement.client_height, row.client.height);
    // The controls sit at the twips of the scale the window has.
    EXPECT_EQ(fit.placement.controls, Place(row.pixels_per_inch, fit.scale).controls);
  }
}

}  // namespace
}  // namespace Form1Layout
