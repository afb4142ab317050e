// The command line on Windows: GetCommandLineW split as the C runtime splits it, each argument in
// UTF-8 (a child of this test program gets arguments with Czech letters, spaces and quotes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/PlatformTestUtils.h"
#include "base/ProcessTestUtils.h"
#include "base/TavrelParameters.h"
#include "base/TavrelUtils.h"

using namespace tavrel;

// Run as the child of the test below: writes the parameters it got, one a line.
TEST(ParametersWin32, Child) {
  const char* Out = std::getenv("TAVREL_PARAMETERS_OUT");
  if (!Out || !*Out) return;
  std::ofstream F(Out, std::ios::binary);
  for (int I = 0; I <= Parameters().High(); ++I) F << Parameters()[I] << '\n';
}

TEST(ParametersWin32, TheCommandLineArrivesAsUtf8) {
  const std::string Dir = tavrel::testing::MakeTempDir("tavrel_parameters");
  const std::string Out = Dir + "/parameters.txt";
  ASSERT_EQ(tavrel::testing::RunSelf("ParametersWin32.Child", {{"TAVREL_PARAMETERS_OUT", Out}},
                                     {"Uložené hry", "--log-file=C:\\Hry\\žluťoučký kůň.log", "a\"b", ""}),
            0);
  std::ifstream F(Out, std::ios::binary);
  std::stringstream Text;
  Text << F.rdbuf();
  EXPECT_EQ(Text.str(), ExecutableFileName() +
                            "\n--gtest_filter=ParametersWin32.Child\nUložené hry\n--log-file=C:\\Hry\\žluťoučký kůň.log\n"
                            "a\"b\n\n");
  F.close();
  std::filesystem::remove_all(Dir);
}
