#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "tests/support/scripted_platform.hpp"
#include "window/main_window.hpp"

namespace test {

// Form1 shown and active, with the scripted desktop behind it.
class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    auto scripted = std::make_unique<ScriptedPlatform>("");
    platform = scripted.get();
    form = std::make_unique<Form1>(std::move(scripted));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  ScriptedPlatform* platform = nullptr;
  std::unique_ptr<Form1> form;
};

}  // namespace test
