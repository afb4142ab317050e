// The configuration folder on Linux: $XDG_CONFIG_HOME, else ~/.config.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/PlatformTestUtils.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"

using namespace tavrel;
using namespace tavrel::testing;

TEST(LogPosix, ConfigDirectoryFromHomeWithoutXdg) {
  const std::string Dir = MakeTempDir("tavrel_log_home");
  const char* H = getenv("HOME");
  const char* X = getenv("XDG_CONFIG_HOME");
  // The values are copied at once, because the pointers from getenv may stop being valid when the
  // environment changes.
  const std::string SavedHome = H ? H : "", SavedXdg = X ? X : "";
  SetEnv("HOME", Dir + "/home");
  UnsetEnv("XDG_CONFIG_HOME");
  UnsetEnv("TAVREL_LOG");
  // The log and the application properties outlive a single test, so what earlier tests left is
  // dropped before the new name is set.
  LogInternalReset();
  ApplicationPropertiesFinalize();
  SetApplicationName("quillan");
  SetLogConsoleProcess(false);
  EXPECT_EQ(LogConfigDirectory(), Dir + "/home/.config/quillan/");
  LogStart();
  EXPECT_EQ(LogOutput(), Dir + "/home/.config/quillan/quillan.log");
  EXPECT_TRUE(std::filesystem::exists(LogOutput()));
  LogInternalReset();
  ApplicationPropertiesFinalize();
  H ? SetEnv("HOME", SavedHome) : UnsetEnv("HOME");
  // The variable was removed above, so it needs restoring only if it was set before.
  if (X) SetEnv("XDG_CONFIG_HOME", SavedXdg);
  std::filesystem::remove_all(Dir);
}
