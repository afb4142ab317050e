/*
 * Tests the XML helper functions: typed attribute readers, child and text lookup, iterators, and
 * loading and saving documents by URL. The first tests build documents from inline text through
 * Parse and read them element by element. The later ones add files in a temporary directory, where
 * the extension decides on gzip and a key phrase on enciphering. Failures are checked as closely
 * as results, by exception type and by message text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelGzip.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"

using namespace tavrel;
using tavrel::testing::ReadFile;
using tavrel::testing::TLogCapture;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

using tavrel::testing::Message;

namespace {

// The length is passed explicitly, so empty text reaches the reader too and is rejected there with
// EXMLReadError.
std::unique_ptr<TXMLDocument> Parse(const std::string& Text) { return ReadXmlFromMemory(Text.data(), Text.size()); }

}  // namespace

// The readers come in three kinds: the Try ones return false and leave the output untouched when
// the attribute is absent, the Def ones return the given default, and the Required ones throw. An
// empty string attribute still counts as present.
TEST(XmlAttributes, TypedReaders) {
  auto Doc = Parse(
      "<e s='text' empty='' n='-1' big='4294967296' i='-2147483648' q='18446744073709551615' f='1.5' "
      "bad='12a' t='true' F='FaLsE' word='yes' spaced=' TRUE' url='b/c.png' time='12:30.png' v='1 2.5\t-3' v2='1 2'/>");
  const TDOMElement E = Doc->document_element();
  std::string S = "unchanged";
  EXPECT_TRUE(XmlTryAttribute(E, "empty", S));
  EXPECT_EQ(S, "");
  S = "unchanged";
  EXPECT_FALSE(XmlTryAttribute(E, "S", S));  // names are case-sensitive
  EXPECT_EQ(S, "unchanged");
  EXPECT_EQ(XmlAttributeDef(E, "s", "d"), "text");
  EXPECT_EQ(XmlAttributeDef(E, "none", "d"), "d");

  EXPECT_EQ(XmlRequiredAttributeCardinal(E, "n"), 4294967295u);  // the low 32 bits of -1
  // 2^32 has all of its low 32 bits clear, so the result is 0; the default 7 is not used because
  // the attribute is present.
  EXPECT_EQ(XmlAttributeCardinalDef(E, "big", 7), 0u);
  EXPECT_EQ(XmlAttributeCardinalDef(E, "none", 7), 7u);
  EXPECT_EQ(XmlRequiredAttributeInteger(E, "i"), INT32_MIN);
  EXPECT_EQ(XmlAttributeIntegerDef(E, "none", -5), -5);
  EXPECT_EQ(XmlRequiredAttributeQWord(E, "q"), UINT64_MAX);
  EXPECT_FLOAT_EQ(XmlAttributeSingleDef(E, "f", 0), 1.5f);
  double D = 0;
  EXPECT_TRUE(XmlTryAttributeDouble(E, "f", D));
  EXPECT_EQ(D, 1.5);
  EXPECT_EQ(XmlRequiredAttributeUrl(E, "url", "file:///base/dir/x.xml"), "file:///base/dir/b/c.png");
  // A protocol has to start with a letter, so the colon in 12:30.png does not make it an absolute
  // URL and it resolves against the base's directory.
  EXPECT_EQ(XmlRequiredAttributeUrl(E, "time", "file:///base/dir/x.xml"), "file:///base/dir/12:30.png");
  TVector3 V{9, 9, 9};
  EXPECT_FALSE(XmlTryAttributeVector3(E, "none", V));
  EXPECT_EQ(V.X, 9);
  EXPECT_TRUE(XmlTryAttributeVector3(E, "v", V));
  EXPECT_EQ(V.X, 1);
  EXPECT_EQ(V.Y, 2.5f);
  EXPECT_EQ(V.Z, -3);
  // Two numbers cannot fill three components; the attribute is present, so this is an error and
  // not a false return.
  EXPECT_THROW(XmlTryAttributeVector3(E, "v2", V), EConvertError);

  // Present but malformed numbers raise the conversion's error, also from the Def readers.
  EXPECT_EQ(Message([&] { XmlAttributeCardinalDef(E, "bad", 1); }), "\"12a\" is an invalid integer");
  // 4294967296 is above the signed 32-bit maximum 2147483647. The Integer reader rejects it,
  // whereas the Cardinal reader wraps the same text to 0.
  EXPECT_EQ(Message([&] { XmlAttributeIntegerDef(E, "big", 1); }), "\"4294967296\" is an invalid integer");
  EXPECT_EQ(Message([&] { XmlRequiredAttributeQWord(E, "n"); }), "\"-1\" is an invalid integer");
  EXPECT_EQ(Message([&] { XmlAttributeSingleDef(E, "bad", 1); }), "\"12a\" is an invalid float");

  // Booleans: the two keywords in any case; any other text counts as absent.
  bool B = false;
  EXPECT_TRUE(XmlTryAttributeBoolean(E, "t", B));
  EXPECT_TRUE(B);
  EXPECT_TRUE(XmlTryAttributeBoolean(E, "F", B));
  EXPECT_FALSE(B);
  // The values are yes, TRUE with a leading blank, empty, -1 and a missing attribute; the blank is
  // not trimmed. B starts as true each time so that a stray write of false would show.
  for (const char* Name : {"word", "spaced", "empty", "n", "none"}) {
    B = true;
    EXPECT_FALSE(XmlTryAttributeBoolean(E, Name, B)) << Name;
    EXPECT_TRUE(B);
    EXPECT_FALSE(XmlAttributeBooleanDef(E, Name, false)) << Name;
  }
}

TEST(XmlAttributes, RequiredReadersMessages) {
  auto Doc = Parse("<thing flag='maybe'/>");
  const TDOMElement E = Doc->document_element();
  const std::pair<std::function<void()>, std::string> Cases[] = {
      {[&] { XmlRequiredAttribute(E, "a"); }, "Missing required (string) attribute \"a\" on element \"thing\""},
      {[&] { XmlRequiredAttributeUrl(E, "a", ""); }, "Missing required (URL) attribute \"a\" on element \"thing\""},
      {[&] { XmlRequiredAttributeCardinal(E, "a"); },
       "Missing required (unsigned integer) attribute \"a\" on element \"thing\""},
      {[&] { XmlRequiredAttributeInteger(E, "a"); }, "Missing required (integer) attribute \"a\" on element \"thing\""},
      {[&] { XmlRequiredAttributeQWord(E, "a"); },
       "Missing required (unsigned 64-bit integer) attribute \"a\" on element \"thing\""},
      {[&] { XmlRequiredAttributeBoolean(E, "flag"); },
       "Missing (or has an invalid value) required (boolean) attribute \"flag\" on element \"thing\""},
  };
  for (const auto& [F, Expected] : Cases) {
    EXPECT_THROW(F(), EDOMAttributeMissing);
    EXPECT_EQ(Message(F), Expected);
  }
}

TEST(XmlElements, ChildLookupTextAndIterators) {
  auto Doc = Parse(
      "<root><a/><b>one<!-- c -->two</b><b/><c><![CDATA[x<y]]></c><d>t<e/></d><f>  </f>"
      "<g>1<![CDATA[2]]>3<![CDATA[4]]></g></root>");
  const TDOMElement R = Doc->document_element();
  EXPECT_EQ(XmlNodeName(XmlChildElement(R, "a")), "a");
  EXPECT_FALSE(XmlChildElement(R, "none", false));
  EXPECT_EQ(Message([&] { XmlChildElement(R, "none", true); }), "Child \"none\" not found");
  EXPECT_EQ(Message([&] { XmlChildElement(R, "b", true); }), "Child \"b\" occurs more than once");
  {
    TLogCapture Log;
    // The last argument asks for the warning. The next call passes false and stays silent, so
    // exactly one line is logged for the two lookups.
    EXPECT_FALSE(XmlChildElement(R, "b", false, true));  // all occurrences ignored
    EXPECT_FALSE(XmlChildElement(R, "b", false, false));
    EXPECT_EQ(Log.CountContaining("XML: Child \"b\" occurs more than once, ignoring all occurences"), 1);
  }
  EXPECT_EQ(XmlElementTextData(R.child("b")), "onetwo");  // around a comment
  EXPECT_EQ(XmlElementTextData(R.child("c")), "");        // CDATA is not text
  EXPECT_EQ(XmlElementTextData(R.child("f")), "  ");
  EXPECT_EQ(Message([&] { XmlElementTextData(R.child("d")); }),
            "Child elements not allowed within element <d>, but found e");

  std::string Names;
  // Advance has to come before the first Current, because the iterator starts in front of the
  // first child.
  auto I = XmlChildrenIterator(R);
  while (I->Advance()) Names += XmlNodeName(I->Current());
  EXPECT_EQ(Names, "abbcdfg");
  int Bs = 0;
  auto N = XmlChildrenIteratorNamed(R, "b");
  while (N->Advance()) ++Bs;
  EXPECT_EQ(Bs, 2);
  std::string CData;
  // In g the plain text 1 and 3 alternates with the CDATA sections 2 and 4, so skipping the text
  // yields 24.
  TXMLCDataIterator C(R.child("g"));
  while (C.Advance()) CData += C.Current();
  EXPECT_EQ(CData, "24");
  // Nothing to walk.
  EXPECT_FALSE(XmlChildrenIterator(R.child("a"))->Advance());
  EXPECT_FALSE(XmlChildrenIteratorNamed(R.child("a"), "x")->Advance());
  EXPECT_FALSE(TXMLCDataIterator(R.child("a")).Advance());

  TDOMElement New = XmlCreateChild(R, "new");
  XmlSetAttribute(New, "k", "v");
  XmlSetAttribute(New, "k", "w");
  XmlSetAttributeQWord(New, "q", UINT64_MAX);
  EXPECT_EQ(R.last_child(), New);
  EXPECT_EQ(XmlRequiredAttribute(New, "k"), "w");
  EXPECT_EQ(XmlRequiredAttribute(New, "q"), "18446744073709551615");
}

TEST(XmlDocuments, NoExternalEntitiesOrDtd) {
  TTempDir T;
  WriteFile(T / "secret.txt", "SECRET");
  // Entity x points to the file written above and y is declared inline. Neither may be expanded in
  // the body, so a document cannot pull in local files through its DTD.
  const std::string Text = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY x SYSTEM 'file://" + (T / "secret.txt") +
                           "'><!ENTITY y 'expanded'>]><r a='&y;'>&x;&y;&lt;&#65;</r>";
  auto Doc = Parse(Text);
  std::string Out;
  const std::string Body = XmlElementTextData(Doc->document_element());
  EXPECT_EQ(Body.find("SECRET"), std::string::npos);
  EXPECT_EQ(Body.find("expanded"), std::string::npos);
  EXPECT_NE(Body.find("<A"), std::string::npos);  // predefined entities and character references
}

TEST(XmlDocuments, ParseErrorsNameTheFile) {
  TTempDir T;
  WriteFile(T / "bad.xml", "<a>\n  <b></a>");
  const std::string Url = FilenameToFileUrl(T / "bad.xml");
  std::unique_ptr<TXMLDocument> Doc = std::make_unique<TXMLDocument>();
  try {
    LoadXmlFromUrlTo(Doc, Url);
    FAIL();
  } catch (const EXMLReadError& E) {
    EXPECT_EQ(std::string(E.what()).find("XML parse error at line 2"), 0u) << E.what();
    EXPECT_NE(std::string(E.what()).find(" (in file \"" + UrlForDisplay(Url, false) + "\")"), std::string::npos);
  }
  EXPECT_EQ(Doc, nullptr);
  for (const char* Bad : {"", "<a>", "<a></b>", "text", "<a/><b/>"})
    EXPECT_THROW(Parse(Bad), EXMLReadError) << Bad;
  EXPECT_THROW(LoadXmlFromUrl(FilenameToFileUrl(T / "missing.xml")), EDownloadError);
}

TEST(XmlDocuments, GzippedVariantByExtension) {
  TTempDir T;
  auto Doc = Parse("<X3D><Scene name='\xC5\xBE'/></X3D>");
  const std::string Url = FilenameToFileUrl(T / "scene.x3dz");
  SaveXmlToUrl(*Doc, Url);
  const std::string Stored = ReadFile(T / "scene.x3dz");
  ASSERT_GE(Stored.size(), 2u);
  // The casts matter for bytes above 0x7F: where char is signed, 0x8B would compare as a negative
  // number.
  EXPECT_EQ(static_cast<uint8_t>(Stored[0]), 0x1F);  // gzip
  EXPECT_EQ(static_cast<uint8_t>(Stored[1]), 0x8B);
  auto Back = LoadXmlFromUrl(Url);
  EXPECT_EQ(XmlRequiredAttribute(Back->document_element().child("Scene"), "name"), "\xC5\xBE");

  // A plain .xml is written as text with its declaration.
  SaveXmlToUrl(*Doc, FilenameToFileUrl(T / "plain.xml"));
  EXPECT_EQ(ReadFile(T / "plain.xml").rfind("<?xml version=\"1.0\"?>", 0), 0u);
}

TEST(XmlDocuments, EncryptedRoundTrip) {
  TTempDir T;
  auto Doc = Parse("<CONFIG><v a='1'/></CONFIG>");
  const std::string Url = FilenameToFileUrl(T / "c.xml");
  SaveXmlToUrlEncrypted(*Doc, Url, "phrase");
  const std::string Stored = ReadFile(T / "c.xml");
  // The cipher works on whole 8-byte blocks, so the stored length is a multiple of 8 whatever the
  // length of the XML text.
  EXPECT_EQ(Stored.size() % 8, 0u);
  EXPECT_EQ(Stored.find("CONFIG"), std::string::npos);
  std::unique_ptr<TXMLDocument> Back;
  LoadXmlFromUrlEncrypted(Back, Url, "phrase");
  EXPECT_EQ(XmlRequiredAttribute(Back->document_element().child("v"), "a"), "1");
  // A wrong key gives garbage, reported as a parse error of the enciphered file.
  try {
    LoadXmlFromUrlEncrypted(Back, Url, "wrong");
    FAIL();
  } catch (const EXMLReadError& E) {
    EXPECT_NE(std::string(E.what()).find("\", encrypted)"), std::string::npos) << E.what();
  }
  // Back held the document from the successful load, and the failed one cleared it, so no stale
  // content is left to use by mistake.
  EXPECT_EQ(Back, nullptr);
}
