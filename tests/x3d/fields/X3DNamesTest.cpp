/*
 * Checks how arbitrary names are turned into valid X3D names and back, in a form escaping with "$"
 * and a form for XML element names escaping with ".", and also the ambient intensity and texture
 * search helpers. Encoding and decoding are held against fixed pairs and then against each other
 * on random names. Where warnings matter, a TWarnings object is made before the calls and collects
 * what they report. Its count grows through the scope, so the expected totals depend on the order
 * of the calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "X3DFieldsTestUtils.h"
#include "base/TavrelUnicode.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "files/TavrelUriUtils.h"
#include "x3d/fields/X3DNames.h"

using namespace tavrel;
using namespace x3dtest;

TEST(X3DNames, Encode) {
  TWarnings W;
  // An escape holds the code point in decimal, not the bytes: C3 A9 is U+00E9 and becomes $233$. A
  // name that is already valid stays as it is, so "a$b" keeps its "$". In "-x$" the leading "-"
  // forces encoding, and then the "$" itself must become $36$ to be told from a delimiter. "1st"
  // needs no escape, as the prefix moves the digit off the first place.
  const std::pair<std::string, std::string> Cases[] = {
      {"Box01", "Box01"},
      {"my box", "TavrelEncoded_my$32$box"},
      {"1st", "TavrelEncoded_1st"},
      {"a$b", "a$b"},
      {"caf\xC3\xA9 x", "TavrelEncoded_caf$233$$32$x"},
      {"", ""},
      {"a.b", "TavrelEncoded_a$46$b"},
      {"-x$", "TavrelEncoded_-x$36$"},
      {std::string("a\0b", 3), "TavrelEncoded_a$0$b"},
  };
  for (const auto& [Name, Encoded] : Cases) EXPECT_EQ(EncodeX3DName(Name), Encoded) << Name;
  // Must come before the next call, which adds the first warning on purpose.
  EXPECT_EQ(W.Count(), 0u);
  EXPECT_EQ(EncodeX3DName("TavrelEncoded_x"), "TavrelEncoded_x");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second,
            "Encoding X3D name \"TavrelEncoded_x\", it seems like you encode it twice (EncodeX3DName)");
}

TEST(X3DNames, Validity) {
  EXPECT_TRUE(IsValidX3DName(""));
  EXPECT_TRUE(IsValidX3DName("a-1+"));
  EXPECT_TRUE(IsValidX3DName("\xC3\xA9t\xC3\xA9"));
  // Digits, "+" and "-" fail just as the first character, as "a-1+" above is valid; the other
  // characters fail after a valid "a" too.
  for (const char* Bad : {"1a", "+a", "-a", "a b", "a#", "a'", "a(", "a,", "a.", "a:", "a[", "a\\", "a{", "a|", "a\""})
    EXPECT_FALSE(IsValidX3DName(Bad)) << Bad;
}

TEST(X3DNames, Decode) {
  TWarnings W;
  EXPECT_EQ(DecodeX3DName("TavrelEncoded_my$32$box"), "my box");
  EXPECT_EQ(DecodeX3DName("plain name"), "plain name");
  EXPECT_EQ(DecodeX3DName("TavrelEncoded_caf$233$"), "caf\xC3\xA9");
  EXPECT_EQ(W.Count(), 0u);
  // The escape has no closing "$", so the text comes back undecoded but without the prefix, and
  // with a warning.
  EXPECT_EQ(DecodeX3DName("TavrelEncoded_a$32"), "a$32");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second,
            "No matching $ found in encoded X3D name a$32. Invalid encoding of X3D name, assuming not encoded at all.");
  EXPECT_EQ(DecodeX3DName("TavrelEncoded_a$x$b"), "a$x$b");
  // 99999999 is a number but lies above the last Unicode code point, 1114111, so it is refused
  // like the non-number "x".
  EXPECT_EQ(DecodeX3DName("TavrelEncoded_a$99999999$b"), "a$99999999$b");
  ASSERT_EQ(W.Count(), 3u);
  EXPECT_EQ(W.Items[1].second,
            "Invalid UTF-8 code in encoded X3D name a$x$b. Invalid encoding of X3D name, assuming not encoded at all.");
}

// Decoding gives back what was encoded, for names of any characters.
TEST(X3DNames, RoundTripProperty) {
  // The fixed seed makes a failing name come up again on the next run.
  std::mt19937 Random(12345);
  // Holds both escape delimiters, characters of one to four UTF-8 bytes, and zero.
  const uint32_t Pool[] = {' ', '$', '#', '.', ':', '"', '\\', '{', '0', '5', '+', '-', 'a', 'Z', '_', '~', 0x7F,
                           0xE9, 0x3B1, 0x4E2D, 0x1F600, 0, '\n', '\t', '|', '[', 'T'};
  for (int N = 0; N < 2000; ++N) {
    std::string Name;
    // Names have 0 to 11 characters, fewer than the 14 of "TavrelEncoded_". A name starting with
    // that prefix would not survive the "$" form, which leaves it unencoded.
    const int Length = static_cast<int>(Random() % 12);
    for (int I = 0; I < Length; ++I) {
      const uint32_t CP = Pool[Random() % (sizeof(Pool) / sizeof(Pool[0]))];
      // Zero is added as a string of explicit length 1, because a "\0" literal would add nothing.
      Name += CP == 0 ? std::string(1, '\0') : UnicodeToUtf8(CP);
    }
    const std::string Encoded = EncodeX3DName(Name);
    EXPECT_TRUE(IsValidX3DName(Encoded)) << Encoded;
    EXPECT_EQ(DecodeX3DName(Encoded), Name) << Encoded;
    // The element-name form: ASCII letters, digits, "_", "-", "." and ":" only.
    const std::string Element = EncodeX3DXmlElementName(Name);
    EXPECT_EQ(DecodeX3DXmlElementName(Element), Name) << Element;
    // Unlike the "$" form, which keeps "" as "", this form must give some text even for an empty
    // name.
    EXPECT_FALSE(Element.empty());
    for (char C : Element)
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '-' || C == '.' || C == ':')
          << Element;
  }
}

TEST(X3DNames, XmlElementNames) {
  TWarnings W;
  // "$" is not allowed here, so "a$b" is encoded although it is a valid X3D name. A name that
  // already has the prefix gets a second one, so decoding restores it exactly and no warning is
  // due.
  const std::pair<std::string, std::string> Cases[] = {
      {"Transform", "Transform"},
      {"Worl:Info", "Worl:Info"},
      {"a.b-c_1", "a.b-c_1"},
      {"Navigatio~Info", "TavrelEncoded_Navigatio.126.Info"},
      {"1st", "TavrelEncoded_1st"},
      {"caf\xC3\xA9", "TavrelEncoded_caf.233."},
      {"a$b", "TavrelEncoded_a.36.b"},
      {"TavrelEncoded_x", "TavrelEncoded_TavrelEncoded_x"},
  };
  for (const auto& [Name, Encoded] : Cases) {
    EXPECT_EQ(EncodeX3DXmlElementName(Name), Encoded) << Name;
    EXPECT_EQ(DecodeX3DXmlElementName(Encoded), Name) << Encoded;
  }
  EXPECT_EQ(W.Count(), 0u);
  EXPECT_EQ(DecodeX3DXmlElementName("TavrelEncoded_a.32"), "a.32");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second,
            "No matching . found in encoded X3D name a.32. Invalid encoding of X3D name, assuming not encoded at all.");
}

TEST(X3DNames, AmbientIntensity) {
  // The result is the mean of the three ratios of first to second colour. 0.2 / 0.8 gives 0.25
  // twice, and the zero divisor counts as 0, so the sum is still divided by 3.
  EXPECT_FLOAT_EQ(AmbientIntensity(TVector3{0.2f, 0.2f, 0.2f}, TVector3{0.8f, 0.8f, 0}), (0.25f + 0.25f) / 3);
  EXPECT_EQ(AmbientIntensity(TVector3{1, 1, 1}, TVector3{0, 0, 0}), 0);
  // The fourth components, 9 and 0, must not enter the result.
  EXPECT_FLOAT_EQ(AmbientIntensity(TVector4{0.5f, 0.5f, 0.5f, 9}, TVector4{1, 1, 1, 0}), 0.5f);
  EXPECT_FLOAT_EQ(AmbientIntensityFromColors(TVector3{0.3f, 0, 0}, TVector3{0.6f, 1, 1}), 0.5f / 3);
}

TEST(X3DNames, SearchTextureFile) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path Dir = fs::temp_directory_path() / ("tavrel_x3d_textures_" + std::to_string(getpid()));
  fs::create_directories(Dir / "textures");
  fs::create_directories(Dir / "Maps");
  std::ofstream(Dir / "textures" / "wood.jpg") << "x";
  std::ofstream(Dir / "Maps" / "Stone.png") << "x";
  std::ofstream(Dir / "top.png") << "x";
  // The model file is not created; its URL just gives the directory that relative texture URLs
  // start from.
  const std::string ModelUrl = FilenameToFileUrl((Dir / "model.3ds").string());
  // Where names ignore case (Windows) a name in other case is the file itself: found as asked.
  const bool IgnoreCase = tavrel::platform::FileNamesIgnoreCase;
  {
    TWarnings W;
    // Maps has no such file, so the search goes on to textures, where the lower-case name matches
    // if case counts.
    const std::string Wood = IgnoreCase ? "textures/Wood.JPG" : "textures/wood.jpg";
    EXPECT_EQ(SearchTextureFile(ModelUrl, "Maps\\Wood.JPG"), Wood);
    ASSERT_EQ(W.Count(), 1u);
    EXPECT_EQ(W.Items[0].first, "Texture");
    EXPECT_EQ(W.Items[0].second, "Exact texture URL \"Maps/Wood.JPG\" not found, using instead \"" + Wood + "\"");
  }
  {
    TWarnings W;
    EXPECT_EQ(SearchTextureFile(ModelUrl, "Maps\\Stone.png"), "Maps/Stone.png");
    EXPECT_EQ(SearchTextureFile(ModelUrl, "top.png"), "top.png");
    EXPECT_EQ(W.Count(), 0u);
    EXPECT_EQ(SearchTextureFile(ModelUrl, "TOP.PNG"), IgnoreCase ? "TOP.PNG" : "top.png");
    EXPECT_EQ(W.Count(), IgnoreCase ? 0u : 1u);
    // A texture found nowhere comes back with its slashes turned and adds no warning, so the count
    // stays as it was.
    EXPECT_EQ(SearchTextureFile(ModelUrl, "none\\missing.png"), "none/missing.png");
    EXPECT_EQ(W.Count(), IgnoreCase ? 0u : 1u);
  }
  fs::remove_all(Dir);
}
