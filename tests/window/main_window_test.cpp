#include "window/main_window.hpp"

#include <gtest/gtest.h>

int dummy_main_window_test;
