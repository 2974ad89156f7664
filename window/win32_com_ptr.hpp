#pragma once

#include <windows.h>
// After windows.h, which it builds on.
#include <unknwn.h>

#include <memory>

// Owns one reference to a COM object and releases it at the end of its scope.
struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using ComPtr = std::unique_ptr<Interface, ComRelease>;
