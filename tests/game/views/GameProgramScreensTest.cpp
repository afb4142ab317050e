// The game program's pictures of its own screens, saved without a display by its screenshot
// options (the menu's at its fifth frame, the lab's at its 90th) in a folder of its own with the
// small rules set: three quarters of the 1920 x 1080 screen, matching the reviewed pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/views/ViewsMenuLabTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "images/TavrelImages.h"

namespace quillan {
namespace {

struct TProgramScreen {
  const char* Name;
  const char* Option;
  std::vector<std::string> More;
  const char* Reference;
};

class GameProgramScreens : public ::testing::TestWithParam<TProgramScreen> {};

TEST_P(GameProgramScreens, MatchTheirReferences) {
#ifndef QUILLAN_PROGRAM
  GTEST_SKIP() << "The tests were built without the game program";
#else
  std::string Reason;
  if (!tavrel::HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  const TProgramScreen& C = GetParam();
  test::TProgramFolder Program(QUILLAN_PROGRAM);
  ASSERT_TRUE(Program.Ready());
  const std::string File = Program / (std::string(C.Name) + ".png");
  std::vector<std::string> Arguments = {C.Option, File};
  Arguments.insert(Arguments.end(), C.More.begin(), C.More.end());
  ASSERT_EQ(Program.Run(Arguments), 0);
  const std::unique_ptr<tavrel::TRGBImage> Picture = test::TProgramFolder::LoadPicture(File);
  ASSERT_NE(Picture, nullptr);
  EXPECT_EQ(Picture->Width(), 1440u);
  EXPECT_EQ(Picture->Height(), 810u);
  test::ExpectMatchesViewsReference(*Picture, C.Reference);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Program, GameProgramScreens,
    ::testing::Values(TProgramScreen{"Menu", "--screenshot-menu", {}, "menu_screen"},
                      TProgramScreen{"Lab", "--screenshot-lab", {"--lab-stance", "klek", "--lab-camera", "160,25,7"},
                                     "lab_screen"}),
    [](const ::testing::TestParamInfo<TProgramScreen>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace quillan
