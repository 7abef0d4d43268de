/*
 * Checks the settings store and what builds on it. It covers the store file's location, reads that
 * create missing values, boolean text parsing, and one-level subkey listing with key deletion. It
 * also covers the ten-entry recent list and the inverted start dialog switch.
 */
#include "base/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sessions/AppSettings.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

TEST(SettingsStore, LivesUnderTheConfigFolder) {
    test::TempDir tmp;
    // The store is expected at home/.config/loamwick/registry.ini inside the temporary folder.
    EXPECT_EQ(TSettingsStore::FileName(), tmp.Path() + "/home/.config/loamwick/registry.ini");
}

TEST(SettingsStore, ReadingAMissingValueCreatesItEmpty) {
    test::TempDir tmp;
    // Reading has a side effect: a missing value exists afterwards, empty.
    EXPECT_FALSE(TSettingsStore::ValueExists(kLoamwickKey, "NotShowLaunch"));
    EXPECT_EQ(TSettingsStore::ReadRegString(kLoamwickKey, "NotShowLaunch"), "");
    EXPECT_TRUE(TSettingsStore::ValueExists(kLoamwickKey, "NotShowLaunch"));
}

TEST(SettingsStore, BooleanTexts) {
    struct {
        const char* text;
        bool readable, value;
    } cases[] = {{"-1", true, true}, {"0", true, false}, {"1", true, true},      {"TRUE", true, true},
                 {"false", true, false}, {"", false, false}, {"yes", false, false}};
    for (auto& c : cases) {
        bool v = false;
        EXPECT_EQ(TSettingsStore::TextToBool(c.text, v), c.readable) << c.text;
        if (c.readable) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(SettingsStore, SubkeysAreListedOneLevelDeep) {
    test::TempDir tmp;
    TSettingsStore::WriteRegString(kDB2ListKey + "\\SAMPLE", "Server", "a");
    TSettingsStore::WriteRegString(kDB2ListKey + "\\PROD", "Server", "b");
    TSettingsStore::WriteRegString(kDB2ListKey + "\\PROD\\Deeper", "X", "c");
    TSettingsStore::WriteRegString(kDB2ListKey, "CLIDriverFolder", "/opt/clidriver");
    // Only direct subkeys are listed, in the order they were written; Deeper and the value
    // CLIDriverFolder are not among them.
    EXPECT_EQ(TSettingsStore::GetSubKeyNames(kDB2ListKey), (std::vector<std::string>{"SAMPLE", "PROD"}));
    TSettingsStore::DeleteKey(kDB2ListKey + "\\PROD");
    EXPECT_EQ(TSettingsStore::GetSubKeyNames(kDB2ListKey), (std::vector<std::string>{"SAMPLE"}));
    EXPECT_EQ(TSettingsStore::ReadValue(kDB2ListKey, "CLIDriverFolder"), "/opt/clidriver");
}

TEST(MruList, KeepsTenMostRecentFirstAndMovesRepeatsToTheTop) {
    test::TempDir tmp;
    TMruList list(kLoamwickKey + "\\1To1SessionList");
    // Eleven adds leave ten entries, newest first, with the first add dropped. Adding 5 again
    // moves it to the top without a second copy.
    for (int i = 1; i <= 11; ++i) list.Add("/s/" + std::to_string(i) + ".rif");
    auto items = list.Items();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items.front(), "/s/11.rif");
    EXPECT_EQ(items.back(), "/s/2.rif");  // the oldest, 1, was dropped
    list.Add("/s/5.rif");
    items = list.Items();
    EXPECT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0], "/s/5.rif");
    EXPECT_EQ(std::count(items.begin(), items.end(), "/s/5.rif"), 1);
}

TEST(AppSettings, StartDialogSwitch) {
    test::TempDir tmp;
    // The stored value means "do not show", so empty means show, false saves -1 and true saves 0.
    // TRUE hides the dialog, and an unreadable text like maybe shows it.
    TAppSettings::LoadShowLaunch();  // first start: created empty, which means show
    EXPECT_TRUE(TAppSettings::ShowLaunch);
    EXPECT_TRUE(TSettingsStore::ValueExists(kLoamwickKey, "NotShowLaunch"));
    TAppSettings::ShowLaunch = false;  // "Do not show on start" ticked
    TAppSettings::SaveShowLaunch();
    EXPECT_EQ(TSettingsStore::ReadValue(kLoamwickKey, "NotShowLaunch"), "-1");
    TAppSettings::ShowLaunch = true;
    TAppSettings::SaveShowLaunch();
    EXPECT_EQ(TSettingsStore::ReadValue(kLoamwickKey, "NotShowLaunch"), "0");
    for (auto [text, show] : {std::pair{"TRUE", false}, std::pair{"maybe", true}}) {
        TSettingsStore::WriteRegString(kLoamwickKey, "NotShowLaunch", text);
        TAppSettings::LoadShowLaunch();
        EXPECT_EQ(TAppSettings::ShowLaunch, show) << text;
    }
}

}  // namespace
}  // namespace lw
