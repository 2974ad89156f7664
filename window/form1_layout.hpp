#pragma once

#include <array>
#include <cstddef>
#include <string_view>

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

inline constexpr const char* kCaption = "Kelthaven Journal Converter";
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
     "Kelthaven Journal Converter",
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
     "KelthavenJournalParser 1.00 by the KelthavenJournalParser authors. Not supported by the "
     "publisher of Kelthaven; the authors are not liable for any harm it may do.",
     kWindowFont, Alignment::CentredWrapped},
}};

// The row of a control by its name; the table's size when there is none.
constexpr std::size_t RowOf(std::string_view name) {
  std::size_t row = 0;
  while (row < kControls.size() && name != kControls[row].name) ++row;
  return row;
}

}  // namespace Form1Layout
