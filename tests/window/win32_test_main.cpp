#include <gtest/gtest.h>
#include <objbase.h>
#include <ole2.h>
#include <windows.h>

// As the program's manifest and start make it: per-monitor aware, so the window sees the real
// DPI, on a thread with COM for the dialogs and the screen readers' notes, and OLE for drops.
int main(int argc, char** argv) {
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ::OleInitialize(nullptr);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  ::OleUninitialize();
  ::CoUninitialize();
  return result;
}
