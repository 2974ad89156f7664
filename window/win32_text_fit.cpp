#include "window/win32_text_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>

#include "conversion/win32_text.hpp"

namespace {

using Form1Layout::Control;
using Form1Layout::Kind;

UniqueFont DesignFont(const char* face_name, double points, UINT dpi) {
  LOGFONTW font{};
  // Points in hundredths keep 9.75 exact.
  const int centipoints = static_cast<int>(std::lround(points * 100));
  font.lfHeight = -::MulDiv(centipoints, static_cast<int>(dpi), 7200);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  const std::wstring face = Widen(face_name);
  std::wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return UniqueFont(::CreateFontIndirectW(&font));
}

Form1Fonts MakeFonts(UINT dpi, const std::optional<LOGFONTW>& message, double shrink) {
  Form1Fonts fonts;
  double system_points = Form1Layout::kDesignSystemPoints;
  if (message) {
    LOGFONTW font = *message;
    if (shrink != 1) font.lfHeight = static_cast<LONG>(std::lround(font.lfHeight * shrink));
    fonts.message = UniqueFont(::CreateFontIndirectW(&font));
    system_points = std::abs(message->lfHeight) * 72.0 / dpi;
  }
  for (std::size_t row = 0; row < fonts.design.size(); ++row) {
    const Control& control = Form1Layout::kControls[row];
    if (!control.font.face) continue;
    fonts.design[row] =
        DesignFont(control.font.face, Form1Layout::FontPoints(control, system_points, shrink), dpi);
  }
  return fonts;
}

// The DrawText flags with which each kind of control draws its text: the button on one line in
// its middle, the labels as SS_CENTER (with SS_CENTERIMAGE, one line) does, the text box its
// lines centred.
UINT DrawFormat(const Control& row) {
  switch (row.kind) {
    case Kind::PushButton:
      return DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    case Kind::TextBox:
      return DT_CENTER | DT_EXPANDTABS | DT_NOPREFIX;
    case Kind::Label:
      break;
  }
  const UINT lines =
      row.alignment == Form1Layout::Alignment::Centred ? DT_SINGLELINE | DT_VCENTER : 0;
  return DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX | lines;
}

// Where `text` lies when DrawText draws it in a `width` by `height` rectangle: the box it
// computes, joined with the ink it leaves. Under Wine a line's ink can run several pixels wider
// than the box; on Windows a ClearType fringe can pass it.
Form1Layout::Rect DrawnExtent(HDC dc, HFONT font, const std::wstring& text, int width, int height,
                              UINT format) {
  const HGDIOBJ font_before = ::SelectObject(dc, font ? font : ::GetStockObject(SYSTEM_FONT));
  RECT box{0, 0, width, height};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | format);
  const int box_width = box.right - box.left;
  const int box_height = box.bottom - box.top;
  ::SelectObject(dc, font_before);
  Form1Layout::Rect extent{(width - box_width) / 2,
                           format & DT_VCENTER ? (height - box_height) / 2 : 0, box_width,
                           box_height};
  // A text whose box does not fit does not fit: its ink need not be looked at.
  if (box_width > width || box_height > height) return extent;

  // Drawn on white with room around it, as the control draws it but unclipped.
  const int pad = std::max(8, width / 8);
  const int canvas_width = width + 2 * pad;
  const int canvas_height = height + 2 * pad;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = canvas_width;
  info.bmiHeader.biHeight = -canvas_height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const UniqueBitmap canvas(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const std::unique_ptr<HDC__, decltype(&::DeleteDC)> memory(::CreateCompatibleDC(dc), &::DeleteDC);
  // Without a canvas the box is all there is to go by.
  if (!canvas.get() || !memory) return extent;
  const HGDIOBJ canvas_before = ::SelectObject(memory.get(), canvas.get());
  const HGDIOBJ memory_font_before =
      ::SelectObject(memory.get(), font ? font : ::GetStockObject(SYSTEM_FONT));
  auto* const pixels = static_cast<std::uint32_t*>(bits);
  std::fill_n(pixels, static_cast<std::size_t>(canvas_width) * canvas_height, 0xFFFFFFu);
  ::SetTextColor(memory.get(), RGB(0, 0, 0));
  ::SetBkMode(memory.get(), TRANSPARENT);
  RECT at{pad, pad, pad + width, pad + height};
  ::DrawTextW(memory.get(), text.c_str(), static_cast<int>(text.size()), &at, format | DT_NOCLIP);
  ::GdiFlush();
  int left = canvas_width, top = canvas_height, right = -1, bottom = -1;
  for (int y = 0; y < canvas_height; ++y) {
    for (int x = 0; x < canvas_width; ++x) {
      if ((pixels[static_cast<std::size_t>(y) * canvas_width + x] & 0xFFFFFFu) == 0xFFFFFFu) {
        continue;
      }
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ::SelectObject(memory.get(), memory_font_before);
  ::SelectObject(memory.get(), canvas_before);
  if (right < 0) return extent;
  // With a pixel clear around the ink: a text whose ink runs to the control's edge may be cut.
  const int ink_left = std::min(extent.left, left - pad - 1);
  const int ink_top = std::min(extent.top, top - pad - 1);
  const int ink_right = std::max(extent.left + extent.width, right - pad + 2);
  const int ink_bottom = std::max(extent.top + extent.height, bottom - pad + 2);
  return {ink_left, ink_top, ink_right - ink_left, ink_bottom - ink_top};
}

}  // namespace

std::optional<LOGFONTW> MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    return std::nullopt;
  }
  return metrics.lfMessageFont;
}

std::pair<Form1Layout::Fit, Form1Fonts> FitWindow(HDC dc, UINT dpi,
                                                  const std::optional<LOGFONTW>& message,
                                                  Form1Layout::Size largest) {
  // The button's edge and the room its focus rectangle takes, on each side.
  const int button_x = ::MulDiv(6, static_cast<int>(dpi), 96);
  const int button_y = ::MulDiv(4, static_cast<int>(dpi), 96);
  std::array<std::wstring, Form1Layout::kControls.size()> texts;
  for (std::size_t row = 0; row < texts.size(); ++row) {
    texts[row] = Widen(Form1Layout::kControls[row].text);
  }
  Form1Fonts fonts = MakeFonts(dpi, message, 1);
  double made_for = 1;
  const auto extent = [&](std::size_t row, const Form1Layout::Rect& room, double shrink) {
    if (shrink != made_for) {
      fonts = MakeFonts(dpi, message, shrink);
      made_for = shrink;
    }
    const Control& control = Form1Layout::kControls[row];
    if (control.kind != Kind::PushButton) {
      return DrawnExtent(dc, fonts.of(row), texts[row], room.width, room.height,
                         DrawFormat(control));
    }
    // The text within the edges, with the edges around it.
    const Form1Layout::Rect inner =
        DrawnExtent(dc, fonts.of(row), texts[row], room.width - 2 * button_x,
                    room.height - 2 * button_y, DrawFormat(control));
    return Form1Layout::Rect{inner.left, inner.top, inner.width + 2 * button_x,
                             inner.height + 2 * button_y};
  };
  const Form1Layout::Fit fit = Form1Layout::FitTexts(dpi, largest, extent);
  if (fit.shrink != made_for) fonts = MakeFonts(dpi, message, fit.shrink);
  return {fit, std::move(fonts)};
}
