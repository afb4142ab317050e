/*
 * Exercises TXMLConfig, an XML document tied to a URL, and the global UserConfig. SetUrl reads the
 * file at that URL or starts with an empty root, callers edit Document() directly and report it
 * with MarkModified, and Flush or the object's destruction writes a modified document back. That
 * is why several tests work in inner scopes: leaving one makes the write happen before the file is
 * inspected or opened by another object. Root name, key phrase and the start-empty setting
 * influence how SetUrl reads, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlConfig.h"
#include "files/TavrelXmlUtils.h"

using namespace tavrel;
using tavrel::testing::FileExists;
using tavrel::testing::ReadFile;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

TEST(XmlConfig, WritesOnlyWhenModified) {
  TTempDir T;
  const std::string Url = FilenameToFileUrl(T / "c.xml");
  {
    auto C = std::make_unique<TXMLConfig>(nullptr);  // no Url: nothing written
    C->SetRootName("OTHER");
    EXPECT_TRUE(C->Modified());
    EXPECT_FALSE(C->Flush());
  }
  {
    TComponent Owner(nullptr);
    auto* C = new TXMLConfig(&Owner);
    EXPECT_EQ(C->RootName(), "CONFIG");
    EXPECT_TRUE(C->UseEscaping());
    C->SetUrl(Url);  // no file yet: starts empty
    EXPECT_EQ(XmlNodeName(C->Document()->document_element()), "CONFIG");
    EXPECT_FALSE(C->Flush());
    EXPECT_FALSE(FileExists(T / "c.xml"));
    XmlSetAttribute(XmlCreateChild(C->Document()->document_element(), "value"), "a", "1");
    // The DOM edit above goes straight to the document, so without this call the object counts as
    // unmodified and its destruction writes no file.
    C->MarkModified();
  }  // the owner frees it, which flushes
  ASSERT_TRUE(FileExists(T / "c.xml"));
  const std::string Written = ReadFile(T / "c.xml");
  {
    TXMLConfig C(nullptr);
    C.SetUrl(Url);
    EXPECT_EQ(XmlRequiredAttribute(C.Document()->document_element().child("value"), "a"), "1");
    EXPECT_FALSE(C.Modified());
    // Setting the same URL reads nothing again; ForceReload (and Loaded) does.
    WriteFile(T / "c.xml", "<CONFIG><changed/></CONFIG>");
    C.SetUrl(Url);
    EXPECT_FALSE(C.Document()->document_element().child("changed"));
    C.SetUrl(Url, true);
    EXPECT_TRUE(C.Document()->document_element().child("changed"));
  }
  EXPECT_EQ(ReadFile(T / "c.xml"), "<CONFIG><changed/></CONFIG>");  // unmodified: not rewritten
  (void)Written;
}

TEST(XmlConfig, RootNames) {
  TTempDir T;
  const std::string Url = FilenameToFileUrl(T / "c.xml");
  WriteFile(T / "c.xml", "<CONFIG a='x'><one/><two/><three/></CONFIG>");
  {
    TXMLConfig C(nullptr);
    C.SetUrl(Url);
    C.SetRootName("CONFIG");
    EXPECT_FALSE(C.Modified());
    // A different name counts as a change and keeps the children in order, but the old root's
    // attribute is lost: a='x' is gone afterwards.
    C.SetRootName("NEW");
    EXPECT_TRUE(C.Modified());
    const TDOMElement R = C.Document()->document_element();
    EXPECT_EQ(XmlNodeName(R), "NEW");
    std::string Names;
    for (TDOMNode N = R.first_child(); N; N = N.next_sibling()) Names += XmlNodeName(N) + " ";
    EXPECT_EQ(Names, "one two three ");
    EXPECT_FALSE(R.attribute("a"));
  }
  auto Back = LoadXmlFromUrl(Url);
  EXPECT_EQ(XmlNodeName(Back->document_element()), "NEW");

  // A root in another letter case is rejected; the document read stays.
  WriteFile(T / "lower.xml", "<config/>");
  TXMLConfig C(nullptr);
  EXPECT_THROW(C.SetUrl(FilenameToFileUrl(T / "lower.xml")), EXMLConfigError);
  ASSERT_NE(C.Document(), nullptr);
  EXPECT_EQ(XmlNodeName(C.Document()->document_element()), "config");
  // A malformed file raises its parse error with the file name.
  WriteFile(T / "bad.xml", "<CONFIG>");
  TXMLConfig D(nullptr);
  try {
    D.SetUrl(FilenameToFileUrl(T / "bad.xml"));
    FAIL();
  } catch (const EXMLReadError& E) {
    EXPECT_NE(std::string(E.what()).find("bad.xml"), std::string::npos);
  }
  ASSERT_NE(D.Document(), nullptr);  // still usable, empty
  EXPECT_EQ(XmlNodeName(D.Document()->document_element()), "CONFIG");
  // The failed read leaves nothing to write, so destroying D does not replace bad.xml with the
  // empty document.
  EXPECT_FALSE(D.Modified());
}

TEST(XmlConfig, StartEmptyAndKeyPhrase) {
  TTempDir T;
  const std::string Url = FilenameToFileUrl(T / "c.xml");
  WriteFile(T / "c.xml", "<CONFIG><old/></CONFIG>");
  {
    TXMLConfig C(nullptr);
    // Set before SetUrl, so the child "old" in the existing file is not read into the document.
    C.SetStartEmpty(true);
    C.SetUrl(Url);
    EXPECT_FALSE(C.Document()->document_element().first_child());
    C.SetRootName("R");
  }  // overwrites the file
  EXPECT_EQ(XmlNodeName(LoadXmlFromUrl(Url)->document_element()), "R");
  {
    TXMLConfig C(nullptr);
    C.SetRootName("R");
    C.SetStartEmpty(true);
    C.SetUrl(Url);
    EXPECT_FALSE(C.Document()->document_element().first_child());
    XmlCreateChild(C.Document()->document_element(), "x");
    C.MarkModified();
    C.SetStartEmpty(false);  // modified: not reloaded
    EXPECT_TRUE(C.Document()->document_element().child("x"));
  }
  {
    TXMLConfig C(nullptr);
    // The scopes above left a file whose root is R; without this name SetUrl would expect CONFIG
    // and raise EXMLConfigError.
    C.SetRootName("R");
    C.SetUrl(Url);
    C.SetBlowFishKeyPhrase("secret");  // only the next flush writes enciphered
    EXPECT_TRUE(C.Document()->document_element());
    XmlCreateChild(C.Document()->document_element(), "y");
    C.MarkModified();
    EXPECT_TRUE(C.Flush());
    EXPECT_FALSE(C.Modified());
  }
  EXPECT_EQ(ReadFile(T / "c.xml").find("<R"), std::string::npos);
  TXMLConfig C(nullptr);
  // Both the root name and the key phrase must be in place before SetUrl, which reads and
  // deciphers the file at once.
  C.SetRootName("R");
  C.SetBlowFishKeyPhrase("secret");
  C.SetUrl(Url);
  EXPECT_TRUE(C.Document()->document_element().child("y"));
}

TEST(XmlConfig, DesignLoadingDefersReading) {
  TTempDir T;
  const std::string Url = FilenameToFileUrl(T / "c.xml");
  WriteFile(T / "c.xml", "<CONFIG><v/></CONFIG>");
  TXMLConfig C(nullptr);
  // While loading is open, SetUrl only remembers the URL and the document stays null.
  // EndLoadingFromDesign does the reading, so the root name can be given after the URL.
  C.BeginLoadingFromDesign();
  C.SetUrl(Url);
  EXPECT_EQ(C.Document(), nullptr);
  C.SetRootName("CONFIG");
  C.EndLoadingFromDesign();
  ASSERT_NE(C.Document(), nullptr);
  EXPECT_TRUE(C.Document()->document_element().child("v"));
}

TEST(XmlConfig, FailedFlushKeepsModified) {
  TTempDir T;
  WriteFile(T / "file", "");
  TXMLConfig C(nullptr);
  C.SetUrl(FilenameToFileUrl(T / "file/c.xml"));  // below a regular file: cannot be written
  C.MarkModified();
  EXPECT_THROW(C.Flush(), Exception);
  // The flag survives the failed write, so the same object can retry once the path is usable;
  // clearing it earlier would lose the change without notice.
  EXPECT_TRUE(C.Modified());
  std::filesystem::remove(tavrel::testing::TestPath(T / "file"));
  tavrel::testing::MakeDir(T / "file");
  EXPECT_TRUE(C.Flush());
  EXPECT_TRUE(FileExists(T / "file/c.xml"));
}

// RegisterUserConfig sets up the global object and FinalizeUserConfig sets the pointer back to
// null, so it must not be used after that. With no URL it has a default CONFIG root and Flush
// returns false.
TEST(UserConfig, InMemoryOnly) {
  RegisterUserConfig();
  ASSERT_NE(UserConfig, nullptr);
  EXPECT_EQ(UserConfig->Url(), "");
  EXPECT_EQ(XmlNodeName(UserConfig->Document()->document_element()), "CONFIG");
  EXPECT_EQ(UserConfig->OnLoad().Count(), 0);
  EXPECT_FALSE(UserConfig->Flush());
  FinalizeUserConfig();
  EXPECT_EQ(UserConfig, nullptr);
}
