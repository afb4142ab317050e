// Image values and the image functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"
#include "script/ScriptTestUtils.h"
#include "script/TavrelScriptImages.h"

namespace tavrel {
namespace {

using test::RunScript;
using test::ScriptTest;

TEST_F(ScriptTest, ImageCreation) {
  test::TScriptWarnings Warnings;
  // A component count out of range warns and is moved to the nearest valid one: 5 becomes 4, an
  // RGB image with alpha, and 0 in the table below becomes 1, a grayscale image.
  EXPECT_EQ(RunScript("image(4, 2, 5)"), "TTavScriptImage TRGBAlphaImage 4x2");
  EXPECT_EQ(Warnings.Warnings, std::vector<std::string>{
                                   "TavrelScript: \"image\" function 3rd parameter (components) must be between 1 and 4"});
  // Coordinates start at 0, so a 1 x 1 image has only (0, 0), and a 0 x 0 image can be created but
  // has no valid pixel. A wrong size, unlike a wrong component count, is an error: 20000 x 20000 x
  // 1 is 400000000 bytes, more than the 268435456 of the limit.
  test::ExpectScriptCases({
      {"image(4, 2, 0)", "TTavScriptImage TGrayscaleImage 4x2"},
      {"image(1, 1, 2)", "TTavScriptImage TGrayscaleAlphaImage 1x1"},
      {"image(0, 0, 3)", "TTavScriptImage TRGBImage 0x0"},
      {"image_components(image(3, 1, 3))", "TTavScriptInteger 3"},
      {"image_width(image(3, 1, 3)) + image_height(image(3, 1, 3))", "TTavScriptInteger 4"},
      {"image_get(image(3, 2, 4), 2, 1)", "TTavScriptVec4f (0, 0, 0, 0)"},  // new pixels are zero
      {"image_get(image(1, 1, 1), 1, 0)", "ETavScriptError: Invalid image coordinates: (1, 0), while image size is "
                                          "(1, 1)"},
      {"image_get(image(0, 0, 1), 0, 0)", "ETavScriptError: Invalid image coordinates: (0, 0), while image size is "
                                          "(0, 0)"},
      {"image(-1, 2, 3)", "ETavScriptError: Invalid image size for \"image\" function: -1 x 2 with 3 components "
                          "(sizes must be non-negative and the image at most 256 MiB)"},
      {"image(20000, 20000, 1)", "ETavScriptError: Invalid image size for \"image\" function: 20000 x 20000 with 1 "
                                 "components (sizes must be non-negative and the image at most 256 MiB)"},
  });
}

TEST_F(ScriptTest, ImagePixels) {
  TTavScriptImage Gray(true), GrayAlpha(true), Rgb(true);
  // The variable takes ownership of the created image.
  Gray.SetValueOwned(TGrayscaleImage::StaticClass().Create(2, 1));
  GrayAlpha.SetValueOwned(TGrayscaleAlphaImage::StaticClass().Create(1, 1));
  Rgb.SetValueOwned(TRGBImage::StaticClass().Create(1, 1));
  // The pixels are cleared by hand to give the checks a known start. Gray can do without it,
  // because only its pixel (1, 0) is read, and that after being set.
  std::memset(Rgb.ValueRef().RawPixels(), 0, 3);
  std::memset(GrayAlpha.ValueRef().RawPixels(), 0, 2);
  Gray.SetName("g");
  GrayAlpha.SetName("ga");
  Rgb.SetName("rgb");
  const std::vector<TTavScriptValue*> Vars = {&Gray, &GrayAlpha, &Rgb};
  // N counts bytes of the raw pixel data. In the 2 x 1 grayscale image byte 1 is therefore pixel
  // (1, 0), and in the RGB image byte 0 is red.
  auto Byte = [](TTavScriptImage& I, int N) { return static_cast<int>(static_cast<uint8_t*>(I.ValueRef().RawPixels())[N]); };
  // A component is clamped to 0..1 and scaled by 255: 0.5 gives 127.5 and is stored as 128, 0.3
  // gives about 76.5 and is stored as 76, and 1.7 ends at 255. NaN comes last and is stored as 0,
  // which the image_get after the loop reads back.
  for (const auto& [Value, Expected] : std::vector<std::pair<const char*, int>>{
           {"0.5", 128}, {"-0.2", 0}, {"1.7", 255}, {"0.3", 76}, {"(0.0 / 0.0)", 0}}) {
    EXPECT_EQ(RunScript(std::string("image_set(g, 1, 0, ") + Value + ")", Vars), "TTavScriptImage TGrayscaleImage 2x1");
    EXPECT_EQ(Byte(Gray, 1), Expected) << Value;
  }
  EXPECT_EQ(RunScript("image_get(g, 1, 0)", Vars), "TTavScriptFloat 0");
  EXPECT_EQ(RunScript("image_set(rgb, 0, 0, vector(0.2, 0.4, 1.0))", Vars), "TTavScriptImage TRGBImage 1x1");
  // 0.2 * 255 = 51.
  EXPECT_EQ(Byte(Rgb, 0), 51);
  // Without an alpha channel the colour is the whole pixel, so both getters return the same
  // vector.
  EXPECT_EQ(RunScript("image_get_color(rgb, 0, 0) = image_get(rgb, 0, 0)", Vars), "TTavScriptBoolean true");
  // The type of the value has to fit the number of components: a float for one, a vector of that
  // length for more. Setting only the colour leaves alpha out of the count, and alpha itself is a
  // single float.
  EXPECT_EQ(RunScript("image_set(rgb, 0, 0, vector(0.0, 0.0, 0.0, 1.0))", Vars),
            "ETavScriptError: Invalid image color (with alpha) type: TTavScriptVec4f, but image has 3 components");
  EXPECT_EQ(RunScript("image_set_color(rgb, 0, 0, 1.0)", Vars),
            "ETavScriptError: Invalid image color (without alpha) type: TTavScriptFloat, but image has 3 components");
  EXPECT_EQ(RunScript("image_set_alpha(ga, 0, 0, vector(1, 1))", Vars),
            "ETavScriptError: Invalid image alpha type: TTavScriptVec2f, but should be a single float");
  // The refused calls wrote nothing, so red is still the 51 set before them.
  EXPECT_EQ(Byte(Rgb, 0), 51);
  EXPECT_EQ(RunScript("image_set(ga, 0, 0, vector(1.0, 0.5))", Vars), "TTavScriptImage TGrayscaleAlphaImage 1x1");
  EXPECT_EQ(RunScript("image_set_color(ga, 0, 0, 0.0)", Vars), "TTavScriptImage TGrayscaleAlphaImage 1x1");
  // Alpha 0.5 was stored as 128 and reads back as 128 / 255 = 0.5019608. It also survived
  // image_set_color, which touched the gray value only.
  EXPECT_EQ(RunScript("image_get(ga, 0, 0)", Vars), "TTavScriptVec2f (0, 0.5019608)");
  EXPECT_EQ(RunScript("image_get_color(ga, 0, 0)", Vars), "TTavScriptFloat 0");
  EXPECT_EQ(RunScript("image_set_alpha(ga, 0, 0, 1.0)", Vars), "TTavScriptImage TGrayscaleAlphaImage 1x1");
  EXPECT_EQ(RunScript("image_get_alpha(ga, 0, 0)", Vars), "TTavScriptFloat 1");

  test::TScriptWarnings Warnings;
  // The mark left by the earlier image_set is cleared, so the check below shows whether the
  // refused call sets it again. A missing alpha channel is a warning and not an error: the setter
  // returns the image as it is and the getter returns 0.
  Rgb.SetModified(false);
  EXPECT_EQ(RunScript("image_set_alpha(rgb, 0, 0, 1.0)", Vars), "TTavScriptImage TRGBImage 1x1");
  EXPECT_FALSE(Rgb.Modified());
  EXPECT_EQ(RunScript("image_get_alpha(rgb, 0, 0)", Vars), "TTavScriptFloat 0");
  EXPECT_EQ(Warnings.Warnings,
            (std::vector<std::string>{"TavrelScript: \"image_set_alpha\" not allowed on image without alpha channel",
                                      "TavrelScript: \"image_get_alpha\" not allowed on image without alpha channel"}));
}

TEST_F(ScriptTest, ImageSettersNeedAVariable) {
  // The first argument is a temporary image, and the refusal comes while the program is parsed,
  // before any pixel or colour is looked at. The function f is therefore never run.
  for (const char* Name : {"image_set", "image_set_color", "image_set_alpha"})
    EXPECT_EQ(test::ParseError(std::string("function f() ") + Name + "(image(2, 2, 3), 0, 0, vector(1.0, 0.0, 0.0))"),
              std::string("ETavScriptParserError: First argument of \"") + Name +
                  "\" function is not a writeable operand");
}

TEST_F(ScriptTest, ImageAssignmentCopies) {
  TTavScriptImage A(true), B(true);
  A.SetName("a");
  B.SetName("b");
  EXPECT_EQ(RunScript("a := image(2, 1, 1)", {&A}), "TTavScriptImage TGrayscaleImage 2x1");
  EXPECT_EQ(RunScript("b := a", {&A, &B}), "TTavScriptImage TGrayscaleImage 2x1");
  // The two variables must hold different image objects, or setting a pixel through one would
  // change the other.
  EXPECT_NE(&A.Value(), &B.Value());
  EXPECT_EQ(RunScript("a := 1", {&A}), "ETavScriptAssignError: Assignment from TTavScriptInteger to TTavScriptImage not "
                                       "possible");
}

TEST_F(ScriptTest, ImageLoadResolvesAgainstTheBaseUrl) {
  testing::TTempDir Dir;
  auto Saved = TRGBAlphaImage::StaticClass().Create(3, 2);
  // The image is fully opaque, and the check on the class below shows that the alpha channel is
  // kept through saving and loading all the same.
  std::memset(Saved->RawPixels(), 255, Saved->Size());
  SaveImage(*Saved, FilenameToFileUrl(Dir / "tex.png"));
  TTavScriptImage I(true);
  I.SetName("i");
  auto Program = ParseProgram("function f() i := image_load('tex.png')  function g() i := image_load('none.png')", {&I});
  // The base is set after parsing and before the call, so the name is resolved when image_load
  // runs. No scene.x3dv exists in the directory; only the folder part of the URL counts.
  Program->Environment()->BaseUrl = FilenameToFileUrl(Dir / "scene.x3dv");
  Program->CallFunction("f", {});
  EXPECT_EQ(std::string(I.Value().ClassName()) + " " + std::to_string(I.Value().Width()), "TRGBAlphaImage 3");
  // The exception is caught by hand because its message is checked and not just its type.
  try {
    Program->CallFunction("g", {});
    ADD_FAILURE() << "no exception";
  } catch (const ETavScriptError& E) {
    const std::string Expected = "occurred when trying to load image from URL \"" + FilenameToFileUrl(Dir / "none.png") + "\" : ";
    // Only the start of the inner exception's class name is compared, as the test does not fix
    // which class reports a missing file. The full URL in the message shows that the relative name
    // was resolved before loading.
    EXPECT_EQ(E.Message().rfind("Exception E", 0), 0u) << E.Message();
    EXPECT_NE(E.Message().find(Expected), std::string::npos) << E.Message();
  }
  EXPECT_EQ(I.Value().Width(), 3u);  // a failed load keeps the variable as it was
}

}  // namespace
}  // namespace tavrel
