#pragma once

#include <windows.h>

#include <utility>

// Owns one GDI object (a font, a bitmap) and deletes it; moved, never copied, so no object is
// freed twice.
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

using UniqueFont = UniqueGdiObject<HFONT>;
using UniqueBitmap = UniqueGdiObject<HBITMAP>;
