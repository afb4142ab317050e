// The data-directory index, and the packed data directory that is listed through it: the test
// places copies of its own program next to a data archive and runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestWatchdog.h"
#include "base/TavrelInternalPlatform.h"
#include "files/FilesTestShell.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelDataInformation.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelFindFiles.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"
#include "files/TavrelZip.h"

using namespace tavrel;
using tavrel::testing::ReadFile;
using tavrel::testing::TLogCapture;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

using tavrel::testing::Message;

namespace {

// Every number the tests below expect comes from this text. The unnamed outer directory counts
// too, so there are 3 directories (outer, models, same) and 5 files of 100 + 5 + 1 + 7 + 10 = 123
// bytes. The name "same" is given on purpose to both a directory and a file, and the "other"
// element must be skipped without an error. Changing an entry means changing the sums, the log
// messages and the listing in the packed test.
const char* IndexText =
    "<?xml version=\"1.0\"?>\n"
    "<directory_information>\n"
    "  <directory>\n"
    "    <directory name=\"models\">\n"
    "      <file name=\"a.glb\" size=\"100\"/>\n"
    "      <file name=\"b c.png\" size=\"5\"/>\n"
    "      <other name=\"ignored\"/>\n"
    "    </directory>\n"
    "    <directory name=\"same\"><file name=\"x\" size=\"1\"/></directory>\n"
    "    <file name=\"same\" size=\"7\"/>\n"
    "    <file name=\"top.txt\" size=\"10\"/>\n"
    "  </directory>\n"
    "</directory_information>\n";

}  // namespace

TEST(DataInformation, FindEntryAndSum) {
  TTempDir T;
  WriteFile(T / "i.xml", IndexText);
  TDirectoryInformation I;
  // Searching before a load raises, while Sum on the same empty object is allowed and gives zeros.
  EXPECT_EQ(Message([&] { I.FindEntry(""); }), "Cannot search for entries in TDirectoryInformation, no information loaded");
  // The outputs start at 9 so that the zeros prove Sum assigns all three, and does not leave or
  // add to what the caller had there.
  uint64_t D = 9, F = 9, S = 9;
  I.Sum(D, F, S);
  EXPECT_EQ(D + F + S, 0u);
  I.LoadFromFile(FilenameToFileUrl(T / "i.xml"));
  // A path with no name in it, empty or only separators, is the root entry itself. Leading and
  // trailing separators are ignored, and a backslash separates names just as a slash does.
  EXPECT_EQ(I.FindEntry(""), I.Root.get());
  EXPECT_EQ(I.FindEntry("//"), I.Root.get());
  EXPECT_EQ(I.FindEntry("models/")->Name, "models");
  EXPECT_EQ(I.FindEntry("\\models\\a.glb")->Name, "a.glb");
  EXPECT_EQ(dynamic_cast<const TDirectoryInformation::TFile*>(I.FindEntry("models/b c.png"))->Size, 5u);
  EXPECT_EQ(I.FindEntry("top.txt/more"), nullptr);  // below a file
  EXPECT_EQ(I.FindEntry("Models"), platform::FileNamesIgnoreCase ? I.FindEntry("models") : nullptr);
  EXPECT_EQ(I.FindEntry("models/ignored"), nullptr);
  EXPECT_NE(dynamic_cast<const TDirectoryInformation::TDirectory*>(I.FindEntry("same")), nullptr);  // directory wins
  I.Sum(D, F, S);
  EXPECT_EQ(D, 3u);
  EXPECT_EQ(F, 5u);
  EXPECT_EQ(S, 123u);

  // Saving writes the same format back.
  TXMLDocument Doc;
  // SaveToElement adds its own directory element beneath the one it is given, so the caller has to
  // supply the directory_information root that LoadFromFile insists on.
  I.Root->SaveToElement(Doc.append_child("directory_information"));
  TMemoryStream M;
  WriteXmlToStream(Doc, M);
  WriteFile(T / "again.xml", std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size())));
  TDirectoryInformation Again;
  Again.LoadFromFile(FilenameToFileUrl(T / "again.xml"));
  Again.Sum(D, F, S);
  // The three sums are folded into one number: 3 * 100 + 5 * 10 + 123 = 473 on both sides.
  EXPECT_EQ(D * 100 + F * 10 + S, 300u + 50u + 123u);
  EXPECT_EQ(Again.FindEntry("models")->Name, "models");
}

// Names are compared as the system compares file names: letter case ignored on Windows (Czech
// letters too), exact elsewhere.
TEST(DataInformation, NamesCompareAsTheSystemCompares) {
  TTempDir T;
  WriteFile(T / "i.xml",
            "<directory_information><directory>"
            "<directory name=\"images\"><file name=\"x.png\" size=\"1\"/></directory>"
            "<directory name=\"Obrázky\"><file name=\"Čáp.png\" size=\"2\"/></directory>"
            "</directory></directory_information>");
  TDirectoryInformation I;
  I.LoadFromFile(FilenameToFileUrl(T / "i.xml"));
  const bool IgnoreCase = platform::FileNamesIgnoreCase;
  // A null Found means that no entry may be returned. The rows that depend on IgnoreCase expect
  // the name as the index spells it, not as the path spelled it: OBRÁZKY/ finds "Obrázky". The
  // last row shows that a trailing dot is part of the name on every platform.
  const struct {
    const char* Path;
    const char* Found;  // the entry's name, or null
  } Cases[] = {
      {"images/x.png", "x.png"},
      {"Obrázky/Čáp.png", "Čáp.png"},
      {"Images/x.png", IgnoreCase ? "x.png" : nullptr},
      {"IMAGES\\X.PNG", IgnoreCase ? "x.png" : nullptr},
      {"obrázky/čáp.png", IgnoreCase ? "Čáp.png" : nullptr},
      {"OBRÁZKY/", IgnoreCase ? "Obrázky" : nullptr},
      {"images/y.png", nullptr},
      {"images/x.png.", nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Path);
    const TDirectoryInformation::TEntry* E = I.FindEntry(C.Path);
    if (!C.Found) {
      EXPECT_EQ(E, nullptr);
      continue;
    }
    // A fatal assertion, because the next line reads through the pointer.
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->Name, C.Found);
  }
}

TEST(DataInformation, MalformedIndexesLeaveNothing) {
  TTempDir T;
  // Each pair is an index text and the exact message its loading must raise. Sizes have to be
  // whole unsigned numbers, so neither "1x" nor "-1" passes, and both name and size are required
  // on a file. The outer directory may go without a name.
  const std::pair<std::string, std::string> Cases[] = {
      {"<wrong><directory/></wrong>",
       "Cannot load TDirectoryInformation from file, XML root element must be <directory_information>"},
      {"<directory_information/>", "Child \"directory\" not found"},
      {"<directory_information><directory/><directory/></directory_information>",
       "Child \"directory\" occurs more than once"},
      {"<directory_information><directory><file name='a' size='1x'/></directory></directory_information>",
       "\"1x\" is an invalid integer"},
      {"<directory_information><directory><file name='a' size='-1'/></directory></directory_information>",
       "\"-1\" is an invalid integer"},
      {"<directory_information><directory><file size='1'/></directory></directory_information>",
       "Missing required (string) attribute \"name\" on element \"file\""},
      {"<directory_information><directory><file name='a'/></directory></directory_information>",
       "Missing required (unsigned 64-bit integer) attribute \"size\" on element \"file\""},
  };
  // 300 nested directories, well formed and each with a name, so the only thing left to object to
  // is the depth.
  std::string Deep = "<directory_information>";
  for (int I = 0; I < 300; ++I) Deep += "<directory name='d'>";
  for (int I = 0; I < 300; ++I) Deep += "</directory>";
  Deep += "</directory_information>";
  WriteFile(T / "good.xml", IndexText);
  for (const auto& [Text, Expected] : Cases) {
    WriteFile(T / "i.xml", Text);
    TDirectoryInformation I;
    // A good index is loaded first so that Root is set. The failed load that follows must then
    // clear it, and not leave the old tree in place beside the error.
    I.LoadFromFile(FilenameToFileUrl(T / "good.xml"));
    EXPECT_EQ(Message([&] { I.LoadFromFile(FilenameToFileUrl(T / "i.xml")); }), Expected);
    EXPECT_EQ(I.Root, nullptr);
  }
  WriteFile(T / "deep.xml", Deep);
  TDirectoryInformation I;
  EXPECT_THROW(I.LoadFromFile(FilenameToFileUrl(T / "deep.xml")), Exception);
  EXPECT_EQ(I.Root, nullptr);
}

// A local data directory: the index is loaded from its file on first use, its errors reach the
// caller and the next use tries again; without the file there is no index.
TEST(DataInformation, GlobalIndexOfALocalDataDirectory) {
  TTempDir T;
  tavrel::testing::MakeDir(T / "auto_generated");
  ApplicationDataOverride = FilenameToFileUrl(T.Path()) + "/";
  // The index is kept in global state, so the test resets it before the first use and again at its
  // end. Otherwise an index loaded for one data directory would be seen by whatever runs next.
  ResetDataInformation();
  EXPECT_EQ(DataInformation(), nullptr);
  EXPECT_FALSE(DataInformationUsable());
  ResetDataInformation();
  WriteFile(T / "auto_generated/TavrelDataInformation.xml", "<directory_information/>");
  EXPECT_THROW(DataInformation(), EDOMChildElementError);
  // The second call must raise again: a failed load is not remembered as "no index". For the same
  // reason the corrected file below is picked up without another reset.
  EXPECT_THROW(DataInformation(), EDOMChildElementError);
  WriteFile(T / "auto_generated/TavrelDataInformation.xml", IndexText);
  // The capture has to exist before the call that loads. DataInformation is then called twice, and
  // the count of 1 shows that the second call reuses the loaded index.
  TLogCapture Log;
  ASSERT_NE(DataInformation(), nullptr);
  EXPECT_EQ(DataInformation()->FindEntry("models/a.glb")->Name, "a.glb");
  EXPECT_EQ(Log.CountContaining("Data contains 3 directories, 5 files"), 1);
  EXPECT_FALSE(DataInformationUsable());  // loaded, but an override is set
  ApplicationDataOverride.clear();
  ResetDataInformation();
}

// Runs only inside the copies that the test below starts: the program's directory holds
// mygame_data.zip and no data directory.
TEST(PackedDataChild, DISABLED_Run) {
  // Both registrations come before the first tavrel-data read. The log capture starts after them
  // and still sees the loading message, so the index is loaded on use and not while registering.
  RegisterPackedDataDirectory();
  RegisterDataInformation();
  TLogCapture Log;
  EXPECT_EQ(ReadUrlToString("tavrel-data:/models/a.glb"), "GLB");
  // The public URL is mapped to the protocol that reads from the archive, with the path unchanged.
  EXPECT_EQ(ResolveTavrelDataUrl("tavrel-data:/models/a.glb"), "tavrel-internal-data-packed:/models/a.glb");
  ASSERT_NE(PackedDataZip(), nullptr);
  // The listings and existence checks below are meant to be answered by the index, so the test
  // stops here if it is not in use.
  ASSERT_TRUE(DataInformationUsable());
  EXPECT_EQ(Log.CountContaining(
                "Loaded TavrelDataInformation.xml information. Data contains 3 directories, 5 files, total "
                "(uncompressed) size 123 bytes."),
            1);
  // Existence through the index.
  EXPECT_EQ(UriExists("tavrel-data:/models"), uxDirectory);
  EXPECT_EQ(UriExists("tavrel-data:/models/a.glb"), uxFile);
  EXPECT_EQ(UriExists("tavrel-data:/models/A.glb"), platform::FileNamesIgnoreCase ? uxFile : uxMissing);
  EXPECT_EQ(UriExists("tavrel-data:/MODELS"), platform::FileNamesIgnoreCase ? uxDirectory : uxMissing);
  EXPECT_EQ(UriExists("tavrel-data:/nothing"), uxMissing);
  // Listings through the index: directories first, sizes from the index, spaces escaped.
  auto L = FindFilesList("tavrel-data:/", "*", true, {ffRecursive});
  // Each result becomes one string: a directory ends in "/", a file in ":" and its size. The
  // expected order is the entries of the top directory first, then the contents of models, then
  // those of same. The size 100 for a.glb can only come from the index, since the archived file
  // holds the 3 bytes "GLB".
  std::vector<std::string> Urls;
  for (const TFileInfo& F : *L) Urls.push_back(F.Url + (F.IsDirectory ? "/" : ":" + std::to_string(F.Size)));
  EXPECT_EQ(Urls, (std::vector<std::string>{"tavrel-data:/models/", "tavrel-data:/same/", "tavrel-data:/same:7",
                                            "tavrel-data:/top.txt:10", "tavrel-data:/models/a.glb:100",
                                            "tavrel-data:/models/b%20c.png:5", "tavrel-data:/same/x:1"}));
  // The directory does hold "b c.png", so the empty result shows that masks compare letter case
  // exactly, on Windows too, unlike the paths above.
  EXPECT_EQ(FindFilesList("tavrel-data:/models", "*.PNG", false, {})->Count(), 0);
  EXPECT_EQ(L->Items(0).LocalFileName, "");
  // The archive itself, listed through its protocol.
  auto Z = FindFilesList("tavrel-internal-data-packed:/models/", "b*", false, {});
  ASSERT_EQ(Z->Count(), 1);
  EXPECT_EQ(Z->Items(0).Url, "tavrel-internal-data-packed:/models/b%20c.png");
  // The escaped space is decoded before the archive is searched, where the entry is stored as "b
  // c.png".
  EXPECT_EQ(ReadUrlToString("tavrel-data:/models/b%20c.png"), "PNG");
  EXPECT_THROW(ReadUrlToString("tavrel-data:/models/missing.png"), EDownloadError);
  // With an override the index is not used, even though it loaded.
  ApplicationDataOverride = "file:///nonexistent-data/";
  EXPECT_FALSE(DataInformationUsable());
  ApplicationDataOverride.clear();
  // Clearing the override is enough to make the index usable again; it stayed loaded meanwhile.
  EXPECT_TRUE(DataInformationUsable());
}

// Builds a data tree, packs it and starts a copy of this program beside the archive. The checks
// themselves are in PackedDataChild, because the data directory depends on where the running
// executable lies.
TEST(PackedData, ServesTheDataDirectory) {
  using tavrel::testing::ShellPath;
  if (!tavrel::testing::HaveShellTool("zip")) GTEST_SKIP() << "the zip program is not installed";
  TTempDir T;
  for (const char* Dir : {"src/models", "src/same", "src/auto_generated", "game"}) tavrel::testing::MakeDirs(T / Dir);
  // The contents are deliberately shorter than the sizes in the index, and no file named "same"
  // can exist beside the directory of that name. This lets the child tell answers of the index
  // from answers of the archive.
  WriteFile(T / "src/models/a.glb", "GLB");
  WriteFile(T / "src/models/b c.png", "PNG");
  WriteFile(T / "src/same/x", "X");
  WriteFile(T / "src/top.txt", "TOP");
  WriteFile(T / "src/auto_generated/TavrelDataInformation.xml", IndexText);
  // Packing from inside src makes the stored names start at the data root, as in "models/a.glb";
  // with src in front of them no URL would match. The archive's name is the program's name without
  // extension plus "_data.zip", so it has to change together with Program below.
  ASSERT_EQ(tavrel::testing::RunShell("cd '" + ShellPath(T / "src") + "' && zip -q -r '" +
                                      ShellPath(T / "game") + "/mygame_data.zip' ."),
            0);
#if defined(_WIN32)
  const std::string Program = T / "game/mygame.exe";
#else
  const std::string Program = T / "game/mygame";
#endif
  tavrel::testing::PlaceTestProgram(Program);
  // The filter spells out the child's full name, and the second flag is needed because gtest skips
  // DISABLED_ tests by default. Failed expectations in the child reach this test only through its
  // exit code, so its log is printed when that is not 0.
  EXPECT_EQ(platform::RunProgram(Program,
                                 {"--gtest_filter=PackedDataChild.DISABLED_Run", "--gtest_also_run_disabled_tests",
                                  "--gtest_brief=1"},
                                 {{tavrel::testing::ConfigHomeVariable, T.Path()}}, T / "child.log",
                                 tavrel::testing::TestSecondsLeft()),
            0)
      << ReadFile(T / "child.log");
}
