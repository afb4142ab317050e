#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdlib>

#include "files/FilesTestUtils.h"
#include "files/TavrelDataInformation.h"
#include "files/TavrelFindFiles.h"
#include "files/TavrelUriUtils.h"

using namespace tavrel;
using tavrel::testing::TLogCapture;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

namespace {

struct TCollect {
  std::vector<std::string> Names;
  int StopAfter = -1;  // stop the search when this many were reported
};

void Collect(const TFileInfo& Info, void* Data, bool& StopSearch) {
  auto& C = *static_cast<TCollect*>(Data);
  C.Names.push_back(Info.Name);
  if (static_cast<int>(C.Names.size()) == C.StopAfter) StopSearch = true;
}

// dir/: f1, f2.txt, sub/ (g.txt, deeper/ (h.txt))
void MakeTree(const TTempDir& T) {
  tavrel::testing::MakeDirs(T / "dir/sub/deeper");
  WriteFile(T / "dir/f1", "1");
  WriteFile(T / "dir/f2.txt", "22");
  WriteFile(T / "dir/sub/g.txt", "333");
  WriteFile(T / "dir/sub/deeper/h.txt", "4444");
}

}  // namespace

TEST(FindFiles, LocalOrderOptionsAndStop) {
  TTempDir T;
  MakeTree(T);
  const std::string Dir = FilenameToFileUrl(T / "dir");
  struct TCase {
    std::string Mask;
    bool FindDirectories;
    TFindFilesOptions Options;
    std::vector<std::string> Expected;
  };
  const TCase Cases[] = {
      {"*", false, {}, {"f1", "f2.txt"}},
      {"*", true, {}, {"f1", "f2.txt", "sub"}},
      {"*.txt", false, {ffRecursive}, {"f2.txt", "g.txt", "h.txt"}},
      {"*.txt", false, {ffRecursive, ffSubdirsFirst}, {"h.txt", "g.txt", "f2.txt"}},
      {"*", true, {ffRecursive}, {"f1", "f2.txt", "sub", "deeper", "g.txt", "h.txt"}},
      {"?1", false, {}, {"f1"}},
#if defined(_WIN32)
      {"F1", false, {}, {"f1"}},  // Windows' file names ignore letter case, and so do masks
      {"*.TXT", false, {}, {"f2.txt"}},
#else
      {"F1", false, {}, {}},  // letter case is significant on Linux
#endif
      {"", false, {}, {}},
  };
  for (const TCase& C : Cases) {
    TCollect Got;
    EXPECT_EQ(FindFiles(Dir, C.Mask, C.FindDirectories, &Collect, &Got, C.Options), C.Expected.size()) << C.Mask;
    EXPECT_EQ(Got.Names, C.Expected) << C.Mask;
  }
  // Stopping at the first entry: the count is 1, or with ffGatherFirst all that were gathered.
  for (const TFindFilesOptions Options : {TFindFilesOptions{ffRecursive}, TFindFilesOptions{ffRecursive, ffGatherFirst}}) {
    TCollect Got;
    Got.StopAfter = 1;
    EXPECT_EQ(FindFiles(Dir, "*.txt", false, &Collect, &Got, Options), Options.Contains(ffGatherFirst) ? 3u : 1u);
    EXPECT_EQ(Got.Names, std::vector<std::string>{"f2.txt"});
  }
  EXPECT_EQ(FindFiles(Dir, "*", false, nullptr, nullptr, {ffRecursive}), 4u);
  EXPECT_EQ(FindFiles(FilenameToFileUrl(T / "missing"), "*", true, nullptr, nullptr, {ffRecursive}), 0u);
}

TEST(FindFiles, EntryDetailsAndConvenienceForms) {
  TTempDir T;
  MakeTree(T);
#if defined(_WIN32)
  const int Entries = 3;  // (symbolic links are the POSIX file systems')
#else
  ::symlink((T / "dir/f2.txt").c_str(), (T / "dir/link.txt").c_str());
  ::symlink((T / "dir").c_str(), (T / "dir/sub/loop").c_str());  // back to an ancestor
  const int Entries = 4;
#endif
  auto L = FindFilesList(T / "dir/", "*", true, {});
  ASSERT_EQ(L->Count(), Entries);
  const TFileInfo& F = L->Items(1);
  EXPECT_EQ(F.Name, "f2.txt");
  EXPECT_EQ(F.LocalFileName, T / "dir/f2.txt");
  EXPECT_EQ(F.Url, FilenameToFileUrl(T / "dir/f2.txt"));
  EXPECT_EQ(F.Size, 2u);
  EXPECT_FALSE(F.IsDirectory);
#if !defined(_WIN32)
  EXPECT_TRUE(L->Items(2).IsSymlink);
  EXPECT_EQ(L->Items(2).Size, 2u);
#endif
  EXPECT_FALSE(F.IsSymlink);
  EXPECT_TRUE(L->Items(Entries - 1).IsDirectory);
  EXPECT_EQ(L->Items(Entries - 1).Size, 0u);
  // (A link back to an ancestor is reported but not followed.)
  EXPECT_EQ(FindFilesList(T / "dir", "h.txt", false, {ffRecursive})->Count(), 1);

  TFileInfo First;
  EXPECT_TRUE(FindFirstFile(T / "dir", "*.txt", false, {ffRecursive}, First));
  EXPECT_EQ(First.Name, "f2.txt");
  EXPECT_FALSE(FindFirstFile(T / "dir", "*.none", false, {}, First));

  std::string Path, Mask;
  SplitPathAndMask("a/b\\c*.png", Path, Mask);
  EXPECT_EQ(Path, "a/b\\");
  EXPECT_EQ(Mask, "c*.png");
  SplitPathAndMask("x.png", Path, Mask);
  EXPECT_EQ(Path, "");
  EXPECT_EQ(Mask, "x.png");
  WriteFile(T / "dir/a b.txt", "");
  int Count = 0;
  const TFoundFileMethod Count1 = TFoundFileMethod::FromCallable(&Count, [&](const TFileInfo&, bool&) { ++Count; });
  EXPECT_EQ(FindFilesByPathAndMask(T / "dir/a%20b.txt", false, Count1, {}), 1u);

  std::string Found;
  EXPECT_TRUE(SearchFileIgnoringCase(T / "dir/", "F2.TXT", Found));
#if defined(_WIN32)
  EXPECT_EQ(Found, "F2.TXT");  // the system finds the name as given: no search
#else
  EXPECT_EQ(Found, "f2.txt");
#endif
  EXPECT_TRUE(SearchFileIgnoringCase(FilenameToFileUrl(T / "dir") + "/", "f1", Found));
  EXPECT_EQ(Found, "f1");
  EXPECT_FALSE(SearchFileIgnoringCase(T / "dir/", "nothing", Found));
  EXPECT_TRUE(SearchFileIgnoringCase("http://example.com/", "x", Found));

  TFileInfoList Sorted;
  for (const char* U : {"file:///b", "file:///B", "file:///a"}) {
    TFileInfo I;
    I.Url = U;
    Sorted.Add(I);
  }
  Sorted.SortUrls();
  EXPECT_EQ(Sorted[0].Url, "file:///B");
  EXPECT_EQ(Sorted[2].Url, "file:///b");
}

TEST(FindFiles, ConfigDirectoryAndUnsearchableProtocols) {
  TTempDir T;
  MakeTree(T);
  const std::string Saved = ApplicationConfigOverride;
  ApplicationConfigOverride = FilenameToFileUrl(T / "dir") + "/";
  auto L = FindFilesList("tavrel-config:/", "*.txt", false, {ffRecursive});
  ApplicationConfigOverride = Saved;
  ASSERT_EQ(L->Count(), 3);
  EXPECT_EQ(L->Items(0).Url, "tavrel-config:/f2.txt");
  EXPECT_EQ(L->Items(2).Url, "tavrel-config:/sub/deeper/h.txt");

  TLogCapture Log;
  EXPECT_EQ(FindFiles("http://example.com/", "*", true, nullptr, nullptr, {ffRecursive}), 0u);
  EXPECT_EQ(FindFiles("nosuchproto:/x/", "*", true, nullptr, nullptr, {}), 0u);
  EXPECT_EQ(Log.CountContaining("FindFiles: Searching inside filesystem with protocol http not possible, ignoring path "
                                "\"http://example.com/\""),
            2);
  EXPECT_EQ(Log.CountContaining("FindFiles: URL protocol nosuchproto not known, not searching inside \"nosuchproto:/x/\""),
            1);
}

TEST(FindFiles, DataDirectoryWithoutIndexResolves) {
  TTempDir T;
  MakeTree(T);
  const std::string Saved = ApplicationDataOverride;
  ApplicationDataOverride = FilenameToFileUrl(T / "dir") + "/";
  auto L = FindFilesList("tavrel-data:/sub/", "*", false, {});
  ApplicationDataOverride = Saved;
  ASSERT_EQ(L->Count(), 1);
  EXPECT_EQ(L->Items(0).Url, FilenameToFileUrl(T / "dir/sub/g.txt"));
}
