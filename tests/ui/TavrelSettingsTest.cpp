/*
 * Checks that loading a settings XML file sets a container's UI scaling, default font and image
 * cache, and that a failed load leaves scaling and font as they were. The fixture gives the
 * container known values, writes XML into a temporary directory, loads it by path and compares the
 * result. Several tests call SetUp again between loads to bring the known values back. Tests that
 * load real fonts use a derived fixture, which skips them when the DejaVu files are not available.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/LogTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"
#include "glbase/TavrelImagePersistent.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelInternalSettings.h"
#include "ui/TavrelUIContainer.h"
#include "ui/UITestUtils.h"
#include "ui/fontdata/FontDataTestUtils.h"
#include "ui/FreeTypeTestEnvironment.h"
#include "ui/fontdata/TavrelInternalFreeType.h"

namespace tavrel {
namespace {

using test::TTestContainer;

// A container that starts from a recognisable state, so that both applying and leaving alone show.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // None of these values is what a file without scaling and font settings produces, so a reset
    // is as visible as a change.
    C.SetUIScaling(usFitReferenceSize);
    C.SetUIReferenceWidth(111);
    C.SetUIReferenceHeight(222);
    // Each call makes a new family, so Before refers to the one from the latest SetUp.
    Before = new TTavrelFontFamily(&C);
    C.SetDefaultFont(Before);
  }
  // Returns the full path, which also serves as the base for relative URLs in the XML. A
  // subdirectory in Name must exist beforehand.
  std::string Write(const std::string& Xml, const std::string& Name = "TavrelSettings.xml") {
    const std::string F = Dir / Name;
    testing::WriteFile(F, Xml);
    return F;
  }
  void ExpectUnchanged() {
    EXPECT_EQ(C.UIScaling(), usFitReferenceSize);
    EXPECT_EQ(C.UIReferenceWidth(), 111);
    EXPECT_EQ(C.UIReferenceHeight(), 222);
    EXPECT_EQ(C.DefaultFont(), Before);
  }
  // Declared before the container, so the directory is destroyed after it.
  testing::TTempDir Dir;
  TTestContainer C{800, 600, false};
  TTavrelAbstractFont* Before = nullptr;
};

TEST_F(Settings, FixturesWithoutFontFiles) {
  struct TCase {
    std::string Xml;
    // Empty: success with the state below; else the exact message.
    std::string Error;
    // These defaults are what a successful load leaves when the file gives no scaling: old values
    // are reset, not kept.
    TUIScaling Scaling = usNone;
    float W = 0, H = 0;
  };
  const std::string Family =
      "The <default_font> specified in TavrelSettings.xml does not have \"url\" attribute (for simple fonts, like "
      "TTavrelFont, that are not TTavrelFontFamily) nor a <regular> variant (for TTavrelFontFamily fonts)";
  // The directory is known only at run time, and the error message contains the resolved URL, so
  // it has to be computed.
  const std::string FontUrl = ResolveRelativeUrl(Dir / "TavrelSettings.xml", "fonts/a.ttf");
  // Element names and scaling modes are case-sensitive, while booleans are not, as "TRUE" shows.
  // An empty mode is an error, but a missing one means none. The character check comes before the
  // font file is opened, because fonts/a.ttf does not exist and the message is still about
  // characters. In the last row the unknown element a raises no error, since a repeated
  // warmup_cache is ignored along with its content.
  const TCase Cases[] = {
      {"<tavrel_settings/>", ""},
      {"<tavrel_settings><other/><ui_scaling mode=\"DpiScale\" unknown=\"1\"/></tavrel_settings>", "", usDpiScale},
      {"<settings/>", "The root element must be <tavrel_settings>"},
      {"<tavrel_settings><ui_scaling mode=\"fitReferenceSize\"/></tavrel_settings>",
       "Not a valid value for UIScaling: fitReferenceSize"},
      {"<tavrel_settings><ui_scaling mode=\"\"/></tavrel_settings>", "Not a valid value for UIScaling: "},
      {"<tavrel_settings><ui_scaling reference_width=\"1600\"/></tavrel_settings>", "", usNone, 1600, 0},
      {"<tavrel_settings><ui_scaling mode=\"EncloseReferenceSizeAutoOrientation\" reference_width=\"1600.5\" "
       "reference_height=\"900\"/></tavrel_settings>",
       "", usEncloseReferenceSizeAutoOrientation, 1600.5f, 900},
      {"<tavrel_settings><ui_scaling mode=\"ExplicitScale\"/><ui_scaling mode=\"DpiScale\"/></tavrel_settings>", ""},
      {"<tavrel_settings><default_font/></tavrel_settings>", Family},
      {"<tavrel_settings><default_font><Regular url=\"b.ttf\"/></default_font></tavrel_settings>", Family},
      {"<tavrel_settings><default_font><regular/></default_font></tavrel_settings>",
       "Missing required (URL) attribute \"url\" on element \"regular\""},
      {"<tavrel_settings><default_font url=\"fonts/a.ttf\" only_sample_text=\"TRUE\"/></tavrel_settings>",
       "No characters were loaded for font at " + FontUrl},
      {"<tavrel_settings><default_font><regular url=\"fonts/a.ttf\" only_sample_text=\"true\" sample_text=\"\" "
       "sample_code=\" , \"/></default_font></tavrel_settings>",
       "No characters were loaded for font at " + FontUrl},
      {"<tavrel_settings><default_font url=\"a.ttf\" sizes_at_load=\" \"/></tavrel_settings>",
       "sizes_at_load parameter is an empty list in TavrelSettings.xml"},
      {"<tavrel_settings><warmup_cache><sound url=\"a.wav\"/></warmup_cache></tavrel_settings>",
       "Not recognized warmup cache element \"sound\""},
      {"<tavrel_settings><warmup_cache><Image_ui url=\"x.png\"/></warmup_cache></tavrel_settings>",
       "Not recognized warmup cache element \"Image_ui\""},
      {"<tavrel_settings><warmup_cache><image_ui/></warmup_cache></tavrel_settings>",
       "Missing required (URL) attribute \"url\" on element \"image_ui\""},
      {"<tavrel_settings><ui_scaling mode=\"FitReferenceSize\" reference_width=\"5\"/><warmup_cache><a/>"
       "</warmup_cache><warmup_cache/></tavrel_settings>",
       "", usFitReferenceSize, 5, 0},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Xml);
    // Called by hand because all rows share one container, and a successful row would otherwise
    // leave its values for the next.
    SetUp();
    const std::string Url = Write(T.Xml);
    if (T.Error.empty()) {
      C.LoadSettings(Url);
      EXPECT_EQ(C.UIScaling(), T.Scaling);
      EXPECT_EQ(C.UIReferenceWidth(), T.W);
      EXPECT_EQ(C.UIReferenceHeight(), T.H);
      // No row that succeeds has a usable default_font, so the previous font must have been
      // replaced by null.
      EXPECT_EQ(C.DefaultFont(), nullptr);
    } else {
      // Caught by hand because the exact message is compared, not just the exception type.
      try {
        C.LoadSettings(Url);
        ADD_FAILURE() << "no error";
      } catch (const Exception& E) {
        EXPECT_EQ(std::string(E.what()), T.Error);
      }
      ExpectUnchanged();
    }
  }
}

TEST_F(Settings, ErrorClasses) {
  // Tag is passed just for its type, which decltype turns into the expected exception class; its
  // message is unused. EXPECT_THROW also accepts classes derived from it.
  auto Expect = [this](const std::string& Xml, auto Tag) {
    using E = decltype(Tag);
    SCOPED_TRACE(Xml);
    SetUp();
    EXPECT_THROW(C.LoadSettings(Write(Xml)), E);
    ExpectUnchanged();
  };
  Expect("<tavrel_settings/>x<", EXMLReadError(""));
  Expect("<tavrel_settings><ui_scaling mode=\"Foo\"/></tavrel_settings>", EInvalidSettingsXml(""));
  // A comma is not accepted as the decimal separator.
  Expect("<tavrel_settings><ui_scaling reference_width=\"1,5\"/></tavrel_settings>", EConvertError(""));
  Expect("<tavrel_settings><default_font url=\"a.ttf\" size=\"big\"/></tavrel_settings>", EConvertError(""));
  Expect("<tavrel_settings><default_font url=\"a.ttf\" sample_code=\"65,x\"/></tavrel_settings>",
         EConvertError(""));
  // Sizes are separated by white space; a comma makes the entry an invalid number.
  Expect("<tavrel_settings><default_font url=\"a.ttf\" sizes_at_load=\"10,20\"/></tavrel_settings>",
         EConvertError(""));
  Expect("<tavrel_settings><default_font><regular/></default_font></tavrel_settings>", EDOMAttributeMissing(""));
  SetUp();
  EXPECT_THROW(C.LoadSettings(Dir / "missing.xml"), Exception);
  ExpectUnchanged();
}

TEST_F(Settings, DuplicateChildrenWarnAndCountAsAbsent) {
  // Must exist before the load, so that it collects the warnings logged there.
  testing::TLogLines Log;
  C.LoadSettings(Write("<tavrel_settings><ui_scaling mode=\"DpiScale\"/><ui_scaling/><default_font/>"
                       "<default_font/><warmup_cache><x/></warmup_cache><warmup_cache/></tavrel_settings>"));
  EXPECT_EQ(C.UIScaling(), usNone);
  EXPECT_EQ(C.DefaultFont(), nullptr);
  int Warnings = 0;
  for (const std::string& L : Log.Lines())
    if (L.find("occurs more than once, ignoring all occurences") != std::string::npos) ++Warnings;
  // One warning per repeated name: ui_scaling, default_font and warmup_cache. The unknown element
  // x inside the cache raises nothing.
  EXPECT_EQ(Warnings, 3);
}

TEST(SettingsNames, ScalingAndSizes) {
  // Going through all modes this way needs usNone to be first, usDpiScale to be last and no gaps
  // between them.
  for (int I = usNone; I <= usDpiScale; ++I)
    EXPECT_EQ(UIScalingFromString(UIScalingToString(TUIScaling(I))), TUIScaling(I));
  EXPECT_EQ(UIScalingToString(usEncloseReferenceSize), "EncloseReferenceSize");
  EXPECT_THROW(UIScalingFromString("none"), EInvalidSettingsXml);
  // Mixed runs of blanks, tabs and line breaks count as one separator, also at the end. A string
  // of nothing but white space is a settings error, not a conversion error.
  EXPECT_EQ(ParseSizesAtLoad("10\t20\r\n 30  "), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_THROW(ParseSizesAtLoad("10,20"), EConvertError);
  EXPECT_THROW(ParseSizesAtLoad("\n"), EInvalidSettingsXml);
}

TEST(SettingsNames, RegistryFirstNameWins) {
  TWarmupCacheFormatList& R = WarmupCacheFormats();
  ASSERT_GE(R.Count(), 1u);
  EXPECT_EQ(R[0].Name, "image_ui");
  const size_t N = R.Count();
  int Calls = 0;
  R.RegisterFormat("test_kind", [&](TWarmupCache*, const pugi::xml_node&, const std::string&) { ++Calls; });
  // The handler registered first keeps the name. If this one ran as well or instead, Calls would
  // be 101 or 100.
  R.RegisterFormat("test_kind", [&](TWarmupCache*, const pugi::xml_node&, const std::string&) { Calls += 100; });
  // 12 is the length of the XML text in bytes.
  auto Doc = ReadXmlFromMemory("<test_kind/>", 12);
  TWarmupCache Cache(nullptr);
  Cache.ReadElement(Doc->document_element(), "");
  EXPECT_EQ(Calls, 1);
  // Drops the test handlers, which refer to the local Calls and must not outlive this test. The
  // next access starts again with the N formats present before.
  FinalizeWarmupCacheFormats();
  EXPECT_EQ(WarmupCacheFormats().Count(), N);
}

TEST_F(Settings, ImageUiRelativeToTheSettingsFile) {
  TRGBImage Img(4, 4);
  SaveImage(Img, Dir / "pic.png");
  std::filesystem::create_directory(Dir / "sub");
  // This image exists only next to the settings file in sub, while pic.png is reached through the
  // parent directory.
  SaveImage(Img, Dir / "sub/only-here.png");
  const std::string Url = Write(
      "<tavrel_settings><warmup_cache><image_ui url=\"only-here.png\"/><image_ui url=\"../pic.png\"/>"
      "</warmup_cache></tavrel_settings>",
      "sub/TavrelSettings.xml");
  C.LoadSettings(Url);
  TWarmupCache* Cache = nullptr;
  // The cache belongs to the container as a component, so it is found by looking through the
  // component list.
  for (int I = 0; I < C.ComponentCount(); ++I)
    if (auto* W = dynamic_cast<TWarmupCache*>(C.Components(I))) Cache = W;
  ASSERT_NE(Cache, nullptr);
  ASSERT_EQ(Cache->OwnedObjects().size(), 2u);
  // Objects are kept in the order of their elements, so index 0 is only-here.png.
  auto* First = dynamic_cast<TTavrelImagePersistent*>(Cache->OwnedObjects()[0].get());
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->Url(), ResolveRelativeUrl(Url, "only-here.png"));
  // Relative to the data root it would not be found.
  SetUp();
  // The settings file now lies one level higher, so the same relative URL names a file that does
  // not exist.
  EXPECT_THROW(C.LoadSettings(Write("<tavrel_settings><warmup_cache><image_ui url=\"only-here.png\"/>"
                                    "</warmup_cache></tavrel_settings>")),
               Exception);
  ExpectUnchanged();
}

// With real font files.
class SettingsFonts : public Settings {
 protected:
  void SetUp() override {
    // The skip returns from here at once, so the base SetUp does not run and the test body is not
    // entered.
    if (!testing::DejaVuAvailable()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    Settings::SetUp();
  }
  const std::string Sans = testing::DejaVuFile("DejaVuSans.ttf");
  const std::string Bold = testing::DejaVuFile("DejaVuSans-Bold.ttf");
};

TEST_F(SettingsFonts, SimpleFont) {
  // Because default_font has its own url, the regular child is not used; its missing file would
  // otherwise make the load fail.
  C.LoadSettings(Write("<tavrel_settings><default_font url=\"" + Sans +
                       "\" size=\"30\" size_at_load=\"40\" anti_aliased=\"false\" only_sample_text=\"true\" "
                       "sample_text=\"čA\" sample_code=\"65, 66,\n67,, 10\"><regular url=\"nothing.ttf\"/>"
                       "</default_font></tavrel_settings>"));
  auto* F = dynamic_cast<TTavrelFont*>(C.DefaultFont());
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Owner(), &C);
  EXPECT_EQ(F->Size(), 30);
  EXPECT_EQ(F->OptimalSize(), 40u);
  EXPECT_FALSE(F->AntiAliased());
  EXPECT_FALSE(F->LoadBasicCharacters());
  // Codes 65, 66, 67 and 10 are A, B, C and a line feed. Blanks and the empty entry between two
  // commas are skipped, and A appears once although the sample text contains it too.
  EXPECT_EQ(F->LoadCharacters(), "čABC\n");
  EXPECT_TRUE(F->FontLoaded());

  SetUp();
  C.LoadSettings(Write("<tavrel_settings><default_font url=\"" + Sans + "\" sample_text=\"ř\"/></tavrel_settings>"));
  F = dynamic_cast<TTavrelFont*>(C.DefaultFont());
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Size(), 20);
  EXPECT_EQ(F->OptimalSize(), 20u);
  EXPECT_TRUE(F->AntiAliased());
  // Without only_sample_text, the 95 printable ASCII characters from 32 to 126 come first and the
  // sample text is added after them.
  std::string Ascii;
  for (char Ch = 32; Ch <= 126; ++Ch) Ascii += Ch;
  EXPECT_EQ(F->LoadCharacters(), Ascii + "ř");
}

TEST_F(SettingsFonts, SizesAtLoadAndFamily) {
  // A list of sizes gives a font of another class. Its size is still the requested 16, although 16
  // is not among the loaded sizes.
  C.LoadSettings(Write("<tavrel_settings><default_font url=\"" + Sans +
                       "\" size=\"16\" sizes_at_load=\"10 20\"/></tavrel_settings>"));
  auto* Customized = dynamic_cast<TCustomizedFont*>(C.DefaultFont());
  ASSERT_NE(Customized, nullptr);
  EXPECT_EQ(Customized->Size(), 16);

  SetUp();
  C.LoadSettings(Write("<tavrel_settings><default_font><regular url=\"" + Sans + "\"/><bold url=\"" + Bold +
                       "\"/></default_font></tavrel_settings>"));
  auto* Family = dynamic_cast<TTavrelFontFamily*>(C.DefaultFont());
  ASSERT_NE(Family, nullptr);
  EXPECT_EQ(Family->Owner(), &C);
  EXPECT_NE(dynamic_cast<TTavrelFont*>(Family->Regular()), nullptr);
  EXPECT_NE(Family->Bold(), nullptr);
  // Variants without an element stay null; the regular font is not put in their place.
  EXPECT_EQ(Family->Italic(), nullptr);
  EXPECT_EQ(Family->BoldItalic(), nullptr);
}

TEST_F(SettingsFonts, FailureInWarmupKeepsStateAndOwnsTheFont) {
  // Marks where the components added by the failed load begin, so the fixture's own are not
  // searched.
  const int Before = C.ComponentCount();
  // Scaling and font are valid here and the font is already created when the cache element fails,
  // yet neither may be applied. The font must still have the container as owner, so that it is not
  // lost.
  EXPECT_THROW(C.LoadSettings(Write("<tavrel_settings><ui_scaling mode=\"DpiScale\"/><default_font url=\"" + Sans +
                                    "\"/><warmup_cache><bad/></warmup_cache></tavrel_settings>")),
               EInvalidSettingsXml);
  ExpectUnchanged();
  bool FontOwned = false;
  for (int I = Before; I < C.ComponentCount(); ++I)
    if (dynamic_cast<TTavrelFont*>(C.Components(I))) FontOwned = true;
  EXPECT_TRUE(FontOwned);
  // A font file that cannot be loaded: the font layer's error, state unchanged.
  EXPECT_THROW(C.LoadSettings(Write("<tavrel_settings><default_font url=\"nothing.ttf\"/></tavrel_settings>")),
               Exception);
  ExpectUnchanged();
}

}  // namespace
}  // namespace tavrel
