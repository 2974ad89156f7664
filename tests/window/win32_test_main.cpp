#include <gtest/gtest.h>
#include <windows.h>

// As the program's manifest makes it: per-monitor aware, so the window sees the real DPI.
int main(int argc, char** argv) {
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
