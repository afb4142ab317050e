/*
 * Checks colour parsing, opacity conversion and the HSV functions against values worked out by
 * hand. Parsing failures are compared by message through ThrownMessage, and warnings are counted
 * with LogMarker and LinesSinceMarker. The opacity test depends on its order of calls, because a
 * warning is logged once and then suppressed.
 */
#include <gtest/gtest.h>

#include "MathTestUtils.h"
#include "math/TavrelColors.h"

using namespace tavrel;
using namespace mathtest;

TEST(Colors, Hex) {
  // The last two digits are the alpha: hexadecimal 80 is 128, hence 128 / 255. Six digits, as in
  // the next check, give an alpha of 1.
  EXPECT_TRUE(TVector4::PerfectlyEquals(HexToColor("FF000080"), Vector4(1, 0, 0, 128.0f / 255)));
  EXPECT_TRUE(TVector4::PerfectlyEquals(HexToColor("00ff00"), Vector4(0, 1, 0, 1)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(HexToColorRGB("FC9C2D"), Vector3(252.0f / 255, 156.0f / 255, 45.0f / 255)));
  // The RGB form also accepts eight digits and drops the alpha.
  EXPECT_TRUE(TVector3::PerfectlyEquals(HexToColorRGB("FC9C2D00"), HexToColorRGB("FC9C2D")));
  struct Case {
    const char* Text;
    const char* Message;
  };
  // A wrong length reports the whole text; a valid length with a bad digit reports that character.
  const Case Cases[] = {
      {"FF00008", "Invalid color hex string: \"FF00008\""},
      {"", "Invalid color hex string: \"\""},
      {"FF0000FF00", "Invalid color hex string: \"FF0000FF00\""},
      {"FF00g0", "Character \"g\" is not a hexadecimal digit"},
      {"FF0000-1", "Character \"-\" is not a hexadecimal digit"},  // no signs inside a colour
      {"+1000000", "Character \"+\" is not a hexadecimal digit"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(ThrownMessage<EConvertError>([&] { HexToColor(C.Text); }), C.Message) << C.Text;
  }
  EXPECT_EQ(ThrownMessage<EConvertError>([] { HexToColorRGB("12345"); }), "Invalid color hex string: \"12345\"");
}

TEST(Colors, TransparencyFromOpacity) {
  LogMarker();
  EXPECT_EQ(TransparencyFromOpacity(0.25f), 0.75f);
  // Being out of range by 0.0005 is clamped without a warning, which the line count of 0 below
  // confirms.
  EXPECT_EQ(TransparencyFromOpacity(-0.0005f), 1);
  EXPECT_EQ(TransparencyFromOpacity(1.0005f), 0);
  EXPECT_EQ(LinesSinceMarker(), 0);
  // Must be the first clearly negative opacity in the process, since the warning is not repeated.
  EXPECT_EQ(TransparencyFromOpacity(-0.5f), 1);
  ASSERT_EQ(LinesSinceMarker(), 1);
  EXPECT_EQ(LogRingLine(0),
            "Warning: Opacity -0.50 is < 0.0, which is invalid. Clamping to 0.0 and not emitting further warnings "
            "about this.\r\n");
  EXPECT_EQ(TransparencyFromOpacity(-0.7f), 1);
  EXPECT_EQ(LinesSinceMarker(), 1);
  // The other side has a flag of its own.
  EXPECT_EQ(TransparencyFromOpacity(2), 0);
  ASSERT_EQ(LinesSinceMarker(), 2);
  EXPECT_EQ(LogRingLine(0),
            "Warning: Opacity 2.00 is > 1.0, which is invalid. Clamping to 1.0 and not emitting further warnings "
            "about this.\r\n");
  EXPECT_EQ(TransparencyFromOpacity(3), 0);
  EXPECT_EQ(LinesSinceMarker(), 2);
  // An opacity above 1 comes through in the alpha unclamped and without an error.
  EXPECT_TRUE(TVector4::PerfectlyEquals(ColorOpacity({0.1f, 0.2f, 0.3f, 1}, 1.5f), Vector4(0.1f, 0.2f, 0.3f, 1.5f)));
}

TEST(Colors, Hsv) {
  struct Case {
    TVector3 Rgb, Hsv;
  };
  // Hue runs from 0 to 6 in steps of one: red 0, yellow 1, green 2, cyan 3, blue 4, magenta 5.
  // Greys and black have no hue and report 0 for hue and saturation.
  const Case Cases[] = {
      {{1, 0, 0}, {0, 1, 1}},       {{0, 0, 1}, {4, 1, 1}},       {{1, 0, 1}, {5, 1, 1}},
      {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}}, {{0, 1, 0}, {2, 1, 1}}, {{1, 1, 0}, {1, 1, 1}},
      {{0, 0.5f, 0.5f}, {3, 1, 0.5f}},  {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& C : Cases) {
    EXPECT_TRUE(Near(RgbToHsv(C.Rgb), C.Hsv, 1e-6f)) << C.Rgb.ToString();
    EXPECT_TRUE(Near(HsvToRgb(C.Hsv), C.Rgb, 1e-6f)) << C.Hsv.ToString();
  }
  // Hue 6 is a full turn and gives red again, exactly.
  EXPECT_TRUE(Near(HsvToRgb({6, 1, 1}), Vector3(1, 0, 0), 0));
  EXPECT_TRUE(Near(HsvToRgb({0.5f, 1, 1}), Vector3(1, 0.5f, 0), 1e-6f));
  // Out-of-range hues take the last sector, also huge and NaN ones.
  EXPECT_TRUE(Near(HsvToRgb({-0.5f, 1, 1}), Vector3(1, 0, 0.5f), 1e-6f));
  // The last sector keeps red at the full value, so X is 1 whatever the hue; the other components
  // are not compared.
  const TVector3 Huge = HsvToRgb({1e30f, 1, 1});
  EXPECT_EQ(Huge.X, 1);
  const TVector3 NaN = HsvToRgb({std::nanf(""), 1, 1});
  EXPECT_EQ(NaN.X, 1);
  // A random round trip.
  const TVector3 Rgb{0.2f, 0.7f, 0.4f};
  // Green is the largest component here, so the hue is 2 + (0.4 - 0.2) / 0.5 = 2.4.
  EXPECT_TRUE(Near(HsvToRgb(RgbToHsv(Rgb)), Rgb, 1e-6f));
}

TEST(Colors, LerpRgbInHsv) {
  // Hues are blended the shorter way round. Red at 0 and blue at 4 are 4 apart directly but 2
  // apart through 6, so the middle is 5, magenta.
  const TVector3 Red{1, 0, 0}, Blue{0, 0, 1}, Grey{0.5f, 0.5f, 0.5f};
  EXPECT_TRUE(Near(LerpRgbInHsv(0.5f, Red, Blue), Vector3(1, 0, 1), 1e-6f));  // through magenta, not green
  EXPECT_TRUE(Near(LerpRgbInHsv(0.5f, Blue, Red), Vector3(1, 0, 1), 1e-6f));
  // Grey takes red's hue; saturation and value are halfway.
  EXPECT_TRUE(Near(RgbToHsv(LerpRgbInHsv(0.5f, Grey, Red)), Vector3(0, 0.5f, 0.75f), 1e-6f));
  // The start colour must come back exactly, while the end colour may carry rounding from the
  // conversion.
  EXPECT_TRUE(Near(LerpRgbInHsv(0, Red, Blue), Red, 0));
  EXPECT_TRUE(Near(LerpRgbInHsv(1, Red, Blue), Blue, 1e-6f));
  // Green to blue runs directly (hue 2 to 4).
  EXPECT_TRUE(Near(LerpRgbInHsv(0.5f, {0, 1, 0}, Blue), Vector3(0, 1, 1), 1e-6f));
}
