#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "window/form1_layout.hpp"
#include "window/win32_gdi_object.hpp"

// Form1's texts measured as Win32 draws them, ink and all, and the window fitted to them.

// The controls' fonts: the message font for the rows without a face of their own, and the
// rows' own, grown with the message font; every one shrunk by the fit's factor.
struct Form1Fonts {
  UniqueFont message;
  std::array<UniqueFont, Form1Layout::kControls.size()> design;

  HFONT of(std::size_t row) const {
    return Form1Layout::kControls[row].font.face ? design[row].get() : message.get();
  }
};

// The system's message font at this DPI; none leaves the controls with the system font.
std::optional<LOGFONTW> MessageFont(UINT dpi);

// The window at `dpi` in the message font, within `largest` pixels of client area, measured on
// `dc`, with the fonts it was fitted with.
std::pair<Form1Layout::Fit, Form1Fonts> FitWindow(HDC dc, UINT dpi,
                                                  const std::optional<LOGFONTW>& message,
                                                  Form1Layout::Size largest);
