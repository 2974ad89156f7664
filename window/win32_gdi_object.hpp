#pragma once

#include <windows.h>

#include <utility>

// Owns one GDI object and deletes it; moved, never copied, so no object is freed twice.
template <typename Handle>
class UniqueGdiObject {
 public:
  UniqueGdiObject() = default;
  explicit UniqueGdiObject(Handle object) : object_(object) {}
  UniqueGdiObject(UniqueGdiObject&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)) {}
  UniqueGdiObject& operator=(UniqueGdiObject&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~UniqueGdiObject() { reset(); }

  Handle get() const { return object_; }
  void reset() {
    if (object_) ::DeleteObject(object_);
    object_ = nullptr;
  }

 private:
  Handle object_ = nullptr;
};

// The controls' fonts.
using UniqueFont = UniqueGdiObject<HFONT>;
// The canvas text is drawn on to find its ink.
using UniqueBitmap = UniqueGdiObject<HBITMAP>;
