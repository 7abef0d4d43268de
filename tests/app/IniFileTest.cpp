/*
 * An always-passing placeholder that keeps the app IniFile header compiled by the tests.
 */
#include <gtest/gtest.h>
#include "app/IniFile.h"
TEST(IniFile, Placeholder) { SUCCEED(); }
