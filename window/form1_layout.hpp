#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "conversion/app_info.hpp"

// Form1 as data: every toolkit that draws the window walks this one table, so the twips, texts
// and fonts are written once. Positions and sizes are in twips (1440 to the inch) within the
// client area.
namespace Form1Layout {

enum class Kind { Label, PushButton, TextBox };

// A label's text either stays on one centred line or wraps within the label's width.
enum class Alignment { Centred, CentredWrapped };

struct Font {
  // Null for the window's font: the system's dialog font.
  const char* face;
  double points;
};

inline constexpr Font kWindowFont{nullptr, 0};

struct Control {
  Kind kind;
  const char* name;
  int left;
  int top;
  int width;
  int height;
  const char* text;
  Font font;
  Alignment alignment;
};

inline constexpr const char* kCaption = KJP_DISPLAY_NAME;
inline constexpr int kClientWidth = 6000;
inline constexpr int kClientHeight = 4065;

// Three lines, each ended by CR LF as the text box was written.
inline constexpr const char* kText1 =
    "This program creates a copy of your journal entitled \r\n"
    "\"TabDelimJournal.txt\" in your Kelthaven folder. The \r\n"
    "resulting file can then be manipulated with Excel or Access.\r\n";

// In tab order: only the button takes the focus, and it leads, so it has the focus at start.
inline constexpr std::array<Control, 5> kControls{{
    {Kind::PushButton, "Command1", 1320, 540, 3360, 465, "Browse to Journal and Create File",
     kWindowFont, Alignment::Centred},
    {Kind::Label,
     "Label1",
     668,
     90,
     4665,
     465,
     KJP_DISPLAY_NAME,
     {"MS Sans Serif", 15},
     Alignment::Centred},
    {Kind::TextBox,
     "Text1",
     8,
     1215,
     5985,
     930,
     kText1,
     {"MS Sans Serif", 9.75},
     Alignment::Centred},
    {Kind::Label, "Label2", 195, 2310, 5445, 1020,
     "Kelthaven is a trademark of the publisher of Kelthaven. The name is used here only to say "
     "which game's journal this program reads.",
     kWindowFont, Alignment::CentredWrapped},
    {Kind::Label, "Label3", 285, 3405, 5445, 675,
     KJP_APP_TITLE " " KJP_VERSION_TEXT " by the " KJP_VENDOR
                   ". Not supported by the publisher of Kelthaven; the authors are not "
                   "liable for any harm it may do.",
     kWindowFont, Alignment::CentredWrapped},
}};

// The rows by name, each checked against the table when it is compiled.
namespace Row {
inline constexpr std::size_t Command1 = 0;
inline constexpr std::size_t Label1 = 1;
inline constexpr std::size_t Text1 = 2;
inline constexpr std::size_t Label2 = 3;
inline constexpr std::size_t Label3 = 4;
}  // namespace Row
static_assert(std::string_view(kControls[Row::Command1].name) == "Command1");
static_assert(std::string_view(kControls[Row::Label1].name) == "Label1");
static_assert(std::string_view(kControls[Row::Text1].name) == "Text1");
static_assert(std::string_view(kControls[Row::Label2].name) == "Label2");
static_assert(std::string_view(kControls[Row::Label3].name) == "Label3");

// A rectangle in pixels within the client area.
struct Rect {
  int left;
  int top;
  int width;
  int height;
  bool operator==(const Rect&) const = default;
};

// The client area's size and each control's rectangle, in pixels, in the table's order.
struct Placement {
  int client_width;
  int client_height;
  std::array<Rect, kControls.size()> controls;
  bool operator==(const Placement&) const = default;
};

// The table's twips at `pixels_per_inch`, each multiplied by `scale`, rounded half away from
// zero as MulDiv does. Scale 1 is the window as it was designed.
Placement Place(double pixels_per_inch, double scale = 1);

// The smallest scale, from 1 up in steps of kScaleStep, at which `fits` holds; `largest` when
// none below it does. Larger scales give every control more room, so fitting stays fitting.
inline constexpr double kScaleStep = 0.01;
inline constexpr double kMaxScale = 4;
double SmallestFittingScale(const std::function<bool(double scale)>& fits,
                            double largest = kMaxScale);

// The system font the table's fonts go with: 9 points, the dialog font of Windows (Segoe UI) and
// Qt's own. The heading and the explanation grow by a larger one's ratio to it; a smaller one
// (Wine's Tahoma of 8.25 points) leaves them as they were designed.
inline constexpr double kDesignSystemPoints = 9;

// The size in points of the font of `row` for a system font of `system_points`, with every font
// shrunk by `shrink`: the window's font is the system's, the table's own fonts grow with it.
double FontPoints(const Control& row, double system_points, double shrink = 1);

// Where the window would leave the work area, every font shrinks in these steps, down to the
// smallest, until the texts fit again.
inline constexpr double kShrinkStep = 0.01;
inline constexpr double kSmallestShrink = 0.5;

struct Size {
  int width;
  int height;
};

// Where the text of `row` lies, in pixels from the top left of its control, when the control is
// given `room` and every font is shrunk by `shrink`: what the toolkit draws, with its margins.
using TextExtent = std::function<Rect(std::size_t row, const Rect& room, double shrink)>;

struct Fit {
  double scale;
  double shrink;
  Placement placement;
};

// The window for the system's fonts: the smallest scale at which every text lies within its
// control, with the client area grown to hold a text that would reach past it. Where that would
// not fit `largest_client` (the work area less the window's frame), the scale is the largest
// that does and the fonts shrink until the texts fit. The table's own size is always allowed.
Fit FitTexts(double pixels_per_inch, Size largest_client, const TextExtent& extent);

}  // namespace Form1Layout
