#pragma once

#include <windows.h>

#include <utility>

// Owns one GDI font and deletes it; moved, never copied, so no font is freed twice.
class UniqueFont {
 public:
  UniqueFont() = default;
  explicit UniqueFont(HFONT font) : font_(font) {}
  UniqueFont(UniqueFont&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}
  UniqueFont& operator=(UniqueFont&& other) noexcept {
    if (this != &other) {
      reset();
      font_ = std::exchange(other.font_, nullptr);
    }
    return *this;
  }
  ~UniqueFont() { reset(); }

  HFONT get() const { return font_; }
  void reset() {
    if (font_) ::DeleteObject(font_);
    font_ = nullptr;
  }

 private:
  HFONT font_ = nullptr;
};
