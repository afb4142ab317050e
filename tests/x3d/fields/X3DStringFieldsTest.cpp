// String, enumeration, bit-mask and image fields.
#include <gtest/gtest.h>

#include "X3DFieldsTestUtils.h"
#include "images/TavrelImages.h"

using namespace tavrel;
using namespace x3dtest;

namespace {
// The position in each array is the enumeration value the tests expect, so "AUTO" is 0 and "BLEND"
// is 3. Reordering the words changes the expected numbers below.
const std::string AlphaModes[] = {"AUTO", "OPAQUE", "MASK", "BLEND"};
const std::string Justify[] = {"LEFT", "CENTER", "RIGHT"};
}  // namespace

TEST(X3DStringFields, StringTextForms) {
  TSFString S(nullptr, false, "title", "");
  // One quote and one backslash show how the encodings differ. Classic puts a backslash before
  // both, while XML turns only the quote into an entity and leaves the backslash alone.
  S.SetValue("a\"b\\c");
  EXPECT_EQ(ValueText(S, encClassic), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(ValueText(S, encXml), "\"a&quot;b\\c\"");
  EXPECT_EQ(SavedText(S, encXml), "\r\ntitle=\"a&quot;b\\c\"");
  ParseClassic(S, "\"x \\\"y\\\" z\"");
  EXPECT_EQ(S.Value(), "x \"y\" z");
  TX3DReader R("", V3());
  // The lexer already holds the token when the field looks at it, so the reported position is the
  // one after it: "12" fills columns 1 and 2, and the error names column 3.
  auto L = LexerFor("12");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { S.ReadValue(*L, R); }),
            "Error at line 1 column 3: Expected string, got integer 12");
  EXPECT_EQ(S.XmlValueSaveMode(), xsmAttributeOwnQuotes);
}

TEST(X3DStringFields, StringXmlAttribute) {
  TWarnings W;
  TX3DReader R("", V3());
  TSFString S(nullptr, false, "title", "");
  // Quotes inside the text are part of the value. Only a pair that encloses the whole attribute is
  // stripped, as in the next case.
  S.ReadXmlAttribute("plain \"text\" here", R);
  EXPECT_EQ(S.Value(), "plain \"text\" here");
  EXPECT_EQ(W.Count(), 0u);
  S.ReadXmlAttribute("\"word\"", R);
  EXPECT_EQ(S.Value(), "word");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last(), "X3D|X3D XML: found extra quotes around SFString value. Assuming this is a mistake, and "
                      "stripping quotes from '\"word\"'. Fix your model: SFString field values should not be enclosed "
                      "in extra quotes!");
  // A lone quote is both the first and the last character but not a pair, so it is kept and the
  // warning count stays at 1.
  S.ReadXmlAttribute("\"", R);
  EXPECT_EQ(S.Value(), "\"");
  EXPECT_EQ(W.Count(), 1u);
}

TEST(X3DStringFields, StringEnum) {
  TWarnings W;
  TSFStringEnum E(nullptr, true, "alphaMode", AlphaModes, 4, 0);
  EXPECT_EQ(E.EnumValue(), 0);
  EXPECT_TRUE(E.AllUppercase());
  EXPECT_EQ(W.Count(), 0u);
  // Matching ignores case: "blend" still finds index 3, but with a warning, and the text is stored
  // and saved in the case it was given.
  E.SetValue("blend");
  EXPECT_EQ(E.EnumValue(), 3);
  EXPECT_EQ(W.Last(), "X3D|Field \"alphaMode\" value should be uppercase, but is not: \"blend\"");
  EXPECT_EQ(ValueText(E), "\"blend\"");
  W.Clear();
  // An unknown word stays as the text, so it is not lost on saving, while the index falls to 0,
  // which is also the default here. Value and EnumValue can therefore disagree.
  E.SetValue("CUSTOM");
  EXPECT_EQ(E.EnumValue(), 0);
  EXPECT_EQ(E.Value(), "CUSTOM");
  EXPECT_EQ(W.Last(), "X3D|Unknown \"alphaMode\" field value: \"CUSTOM\"");
  EXPECT_EQ(E.X3DType(), "SFString");
  // The field presents itself as a plain SFString, both by type name and by event class, which is
  // why a TSFString can be sent to its input event below.
  EXPECT_EQ(&E.EventFieldClass(), &TSFString::StaticClassInfo());
  EXPECT_EQ(E.EventIn()->FieldClass(), &TSFString::StaticClassInfo());
  // A value through the input event: a plain string field, indexed by the enumeration.
  TSFString Value(nullptr, false, "", "MASK");
  E.EventIn()->Send(&Value, {});
  EXPECT_EQ(E.EnumValue(), 2);
  // Sending an index goes the other way: the text is taken from the names, so 1 gives "OPAQUE".
  E.SendEnumValue(1);
  EXPECT_EQ(E.Value(), "OPAQUE");
  EXPECT_EQ(E.EnumValue(), 1);
  EXPECT_EQ(E.DefaultEnumValue(), 0);
  EXPECT_FALSE(E.IsDefaultValue());
}

TEST(X3DStringFields, Enum) {
  TSFEnum E(nullptr, false, "justification", Justify, 3, 0);
  // Here the value is the index itself, and its text is a bare word without quotes, both when read
  // and when written.
  ParseClassic(E, "CENTER", V1());
  EXPECT_EQ(E.Value(), 1);
  EXPECT_EQ(ValueText(E), "CENTER");
  EXPECT_FALSE(E.IsDefaultValue());
  TX3DReader R("", V1());
  auto L = LexerFor("MIDDLE", V1());
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { E.ReadValue(*L, R); }),
            "Error at line 1 column 7: Expected enumerated type constant, got identifier (unquoted in X3D file) "
            "\"MIDDLE\"");
  // A number is refused even though 1 is a valid index; only the names are accepted.
  auto N = LexerFor("1", V1());
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { E.ReadValue(*N, R); }),
            "Error at line 1 column 2: Expected enumerated type constant, got integer 1");
  // The copy starts at 2, so finding 1 afterwards proves that the value was taken over.
  TSFEnum Copy(nullptr, false, "justification", Justify, 3, 2);
  Copy.CopyValueFrom(E);
  EXPECT_EQ(Copy.Value(), 1);
  EXPECT_TRUE(Copy.EqualsField(E));
  // The long holds the same number, 1, yet the copy must throw: the class of the source decides,
  // not its value.
  TSFLong Long(nullptr, false, "justification", 1);
  EXPECT_THROW(Copy.CopyValueFrom(Long), EX3DFieldAssignInvalidClass);
  EXPECT_EQ(E.EnumName(2), "RIGHT");
}

TEST(X3DStringFields, BitMask) {
  const std::vector<std::string> Names{"SIDES", "BOTTOM", "TOP"};
  // The names number the flags from 0. The two words after them stand for all flags clear and all
  // flags set, and the last list gives the starting flags.
  TSFBitMask M(nullptr, false, "parts", Names, "NONE", "ALL", {true, true, true});
  EXPECT_EQ(ValueText(M), "ALL");
  ParseClassic(M, "(SIDES | TOP)", V1());
  EXPECT_TRUE(M.GetFlag(0));
  EXPECT_FALSE(M.GetFlag(1));
  EXPECT_TRUE(M.GetFlag(2));
  // Index 32 lies far past the three names and answers false instead of failing.
  EXPECT_FALSE(M.GetFlag(32));
  EXPECT_EQ(ValueText(M), "(SIDES|TOP)");
  ParseClassic(M, "ALL", V1());
  EXPECT_TRUE(M.AreAllFlags(true));
  EXPECT_EQ(ValueText(M), "ALL");
  ParseClassic(M, "NONE", V1());
  EXPECT_TRUE(M.AreAllFlags(false));
  EXPECT_EQ(ValueText(M), "NONE");
  // Flags in a list are joined, so "ALL" next to a single name sets every flag.
  ParseClassic(M, "(SIDES | ALL)", V1());
  EXPECT_TRUE(M.AreAllFlags(true));
  // A single name may be read without parentheses but is written with them.
  ParseClassic(M, "BOTTOM", V1());
  EXPECT_EQ(ValueText(M), "(BOTTOM)");
  TX3DReader R("", V1());
  // Unlike the string enumeration above, flag names must match in case. The error column is 13,
  // just after "top", which fills columns 10 to 12.
  auto Bad = LexerFor("(SIDES | top)", V1());
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { M.ReadValue(*Bad, R); }),
            "Error at line 1 column 13: Expected bit mask constant, got identifier (unquoted in X3D file) \"top\"");
  auto Unclosed = LexerFor("(SIDES TOP)", V1());
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { M.ReadValue(*Unclosed, R); }),
            "Error at line 1 column 11: Expected \")\", got identifier (unquoted in X3D file) \"TOP\"");
  // No "all" word: every flag is written by name.
  TSFBitMask NoAll(nullptr, false, "parts", Names, "NONE", "", {true, true, true});
  EXPECT_EQ(ValueText(NoAll), "(SIDES|BOTTOM|TOP)");
  EXPECT_FALSE(NoAll.IsDefaultValue());
  EXPECT_FALSE(NoAll.EqualsField(M));
  NoAll.CopyValueFrom(M);
  EXPECT_EQ(NoAll.FlagBits(), M.FlagBits());
  NoAll.SetFlag(1, false);
  EXPECT_FALSE(NoAll.Flags(1));
  // The target has no names and no words of its own, and must still equal the source after Assign.
  TSFBitMask Copy(nullptr, false, "x", {}, "", "", {});
  Copy.Assign(M);
  EXPECT_TRUE(Copy.EqualsField(M));
}

TEST(X3DStringFields, ImageTextForms) {
  TSFImage I(nullptr, false, "image");
  EXPECT_EQ(ValueText(I), "0 0 1");
  // Width, height and component count come first, then one integer per pixel with the first
  // component in its highest used byte: 0xFF0000 becomes the bytes 255, 0, 0.
  ParseClassic(I, "2 1 3 0xFF0000 0x00FF00");
  ASSERT_NE(dynamic_cast<TRGBImage*>(I.Value()), nullptr);
  EXPECT_EQ(I.Value()->Width(), 2u);
  EXPECT_EQ(I.Value()->Height(), 1u);
  const uint8_t* P = static_cast<const uint8_t*>(I.Value()->RawPixels());
  EXPECT_EQ(std::vector<int>(P, P + 6), (std::vector<int>{255, 0, 0, 0, 255, 0}));
  EXPECT_EQ(ValueText(I), "2 1 3\r\n\t0xFF0000 0x00FF00 ");
  EXPECT_EQ(SavedText(I, encClassic), "image 2 1 3\r\n\t0xFF0000 0x00FF00 \r\n");
  EXPECT_EQ(SavedText(I, encXml), "\r\nimage=\"2 1 3\r\n\t0xFF0000 0x00FF00 \"");
  // Decimal input is accepted, but pixels are written in hexadecimal with two digits per
  // component, so 255 comes back as 0xFF.
  ParseClassic(I, "1 2 1 255 0x80");
  EXPECT_EQ(ValueText(I), "1 2 1\r\n\t0xFF 0x80 ");
  ParseClassic(I, "1 1 2 0xABCD");
  EXPECT_EQ(ValueText(I), "1 1 2\r\n\t0xABCD ");
  ParseClassic(I, "1 1 4 0x11223344");
  EXPECT_NE(dynamic_cast<TRGBAlphaImage*>(I.Value()), nullptr);
  EXPECT_EQ(ValueText(I), "1 1 4\r\n\t0x11223344 ");
  // Bits above the used bytes are ignored.
  ParseClassic(I, "1 1 1 0x1234");
  EXPECT_EQ(ValueText(I), "1 1 1\r\n\t0x34 ");
  ParseClassic(I, "0 0 0");
  EXPECT_TRUE(I.Value()->IsEmpty());
  // With a zero width the result is empty and the component count 9 raises no error, though 5 is
  // refused for an image that has pixels.
  ParseClassic(I, "0 7 9");
  EXPECT_TRUE(I.Value()->IsEmpty());
  // The field accepts this image type; the exception comes only when its value is written as text.
  I.SetValue(std::make_unique<TRGBFloatImage>(1, 1, 1));
  EXPECT_EQ(ThrownMessage<Exception>([&] { ValueText(I); }),
            "TSFImage.SaveToStreamValue - not implemented TTavrelImage descendant");
}

TEST(X3DStringFields, ImageErrors) {
  TSFImage I(nullptr, false, "image");
  TX3DReader R("", V3());
  auto Five = LexerFor("1 1 5 0");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { I.ReadValue(*Five, R); }),
            "Error at line 1 column 8: Invalid components count for SFImage : is 5, should be 1, 2, 3 or 4.");
  // A header far beyond the data is refused before anything is allocated.
  for (const char* Text : {"100000 100000 4 0xFF 0xFF", "4294967295 4294967295 4 1", "65536 65536 3 1 2 3 4"}) {
    // 65536 x 65536 is 2^32, which becomes 0 in 32-bit arithmetic, so a size check done in 32 bits
    // would let that header through.
    auto L = LexerFor(Text);
    EXPECT_THROW(I.ReadValue(*L, R), EX3DParserError) << Text;
    EXPECT_TRUE(I.Value()->IsEmpty());
  }
  // Four pixels are needed. The first is already read when the size is checked, and the remaining
  // " 2 3" has room for two more integers at one separator and one digit each, hence at most 3.
  auto Short = LexerFor("2 2 1 1 2 3");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { I.ReadValue(*Short, R); }),
            "Error at line 1 column 8: SFImage size 2 x 2 is too large: the rest of the data holds at most 3 pixels");
  // The trailing spaces make the remaining text long enough for four pixels, so the size check
  // passes and the lack is found only when the fourth integer is read.
  auto Truncated = LexerFor("2 2 1 1 2 3    ");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { I.ReadValue(*Truncated, R); }),
            "Error at line 1 column 16: Expected integer, got end of stream");
  TWarnings W;
  // The pixel is 2^32, one more than 32 bits can hold. This gives a warning, not an exception.
  auto Big = LexerFor("1 1 1 4294967296");
  I.ReadValue(*Big, R);
  EXPECT_EQ(W.Count(), 1u);
  // An XML attribute with a bad image warns.
  I.ReadXmlAttribute("3 3 3 1", R);
  EXPECT_EQ(W.Count(), 2u);
}

TEST(X3DStringFields, ImageCopies) {
  TSFImage A(nullptr, false, "image");
  ParseClassic(A, "1 1 3 0x102030");
  TSFImage B(nullptr, false, "image", nullptr);
  B.CopyValueFrom(A);
  // The copy owns another image with the same pixels, so changing or freeing one field's image
  // leaves the other's intact.
  ASSERT_NE(B.Value(), A.Value());
  EXPECT_EQ(ValueText(B), ValueText(A));
  EXPECT_TRUE(B.EqualsField(A));
  // SameValue answers false here although the pixels are equal, so false does not prove a
  // difference; EqualsField does the comparison by content.
  EXPECT_FALSE(B.SameValue(A));
  EXPECT_FALSE(B.IsDefaultValue());
  TSFImage C(nullptr, false, "other");
  C.Assign(A);
  // Assign carries the field's name over along with its value.
  EXPECT_EQ(C.X3DName(), "image");
  EXPECT_EQ(ValueText(C), "1 1 3\r\n\t0x102030 ");
}

TEST(X3DStringFields, BigEndianPacking) {
  uint8_t B[4] = {};
  // Only the low 16 bits are stored, high byte first: 0x12345678 leaves 0x56, 0x78.
  StoreBigEndian16(0x12345678, B);
  EXPECT_EQ(B[0], 0x56);
  EXPECT_EQ(B[1], 0x78);
  StoreBigEndian8(static_cast<uint32_t>(-1), B);
  EXPECT_EQ(B[0], 255);
  // As an unsigned number -2 is 0xFFFFFFFE, so only the last byte differs from 255, which shows
  // the byte order.
  StoreBigEndian32(static_cast<uint32_t>(-2), B);
  EXPECT_EQ(std::vector<int>(B, B + 4), (std::vector<int>{255, 255, 255, 254}));
  StoreBigEndian24(0xFF0080, B);
  EXPECT_EQ(std::vector<int>(B, B + 3), (std::vector<int>{255, 0, 128}));
}
