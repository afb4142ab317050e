// The file layer's Windows forms: drive letters and UNC names in file URLs, names with Czech
// letters through the wide calls, masks without letter case, the configuration folder in the local
// application-data folder, programs found with their extensions on a ";" PATH, and a locked file
// deleted once it is free.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelWin32.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelFindFiles.h"
#include "files/TavrelOpenDocument.h"
#include "files/TavrelUriUtils.h"

// After the engine's headers: windows.h renames a few of their names (FindFirstFile).
#include <windows.h>
#include <shlobj.h>

using namespace tavrel;

namespace {

// A new folder in the system's temporary folder whose name holds Czech letters, removed with its
// contents; its name in UTF-8 with backslashes.
class TCzechFolder {
 public:
  TCzechFolder() {
    wchar_t Temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH, Temp);
    FPath = WideToUtf8(Temp) + "Uložené hry " + std::to_string(GetCurrentProcessId());
    std::filesystem::create_directories(std::filesystem::path(Utf8ToWide(FPath)));
  }
  ~TCzechFolder() { std::filesystem::remove_all(std::filesystem::path(Utf8ToWide(FPath))); }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// An environment variable changed for one test (through the wide calls: the value may hold
// letters beyond ASCII).
class TEnvironmentChange {
 public:
  TEnvironmentChange(const wchar_t* Name, const std::string& Value) : FName(Name) {
    if (const wchar_t* Old = _wgetenv(Name)) FOld = Old, FHad = true;
    _wputenv_s(Name, Utf8ToWide(Value).c_str());
  }
  ~TEnvironmentChange() { _wputenv_s(FName.c_str(), FHad ? FOld.c_str() : L""); }

 private:
  std::wstring FName, FOld;
  bool FHad = false;
};

}  // namespace

TEST(FilesWin32, FileUrlsWithDriveLettersBothWays) {
  const std::string Url = "file:///C:/Hry/Ulo%C5%BEen%C3%A9%20hry/save.json";
  EXPECT_EQ(UrlToLocalFilename("file:///C:/Hry/Uložené%20hry/save.json"), "C:\\Hry\\Uložené hry\\save.json");
  EXPECT_EQ(UrlToLocalFilename(Url), "C:\\Hry\\Uložené hry\\save.json");
  EXPECT_EQ(FilenameToFileUrl("C:\\Hry\\Uložené hry\\save.json"), Url);
  EXPECT_EQ(UrlToLocalFilename(FilenameToFileUrl("C:\\Hry\\Uložené hry\\save.json")), "C:\\Hry\\Uložené hry\\save.json");
  // Forward slashes, "." and ".." as the system expands them; UNC names keep their two backslashes.
  EXPECT_EQ(FilenameToFileUrl("C:/Hry/./mapy/../save.json"), "file:///C:/Hry/save.json");
  EXPECT_EQ(FilenameToFileUrl("\\\\server\\share\\x.txt"), "file:////server/share/x.txt");
  EXPECT_EQ(UrlToLocalFilename("file:////server/share/x.txt"), "\\\\server\\share\\x.txt");
  EXPECT_TRUE(IsAbsoluteLocalPath("C:\\Hry"));
}

TEST(FilesWin32, AFileWithCzechLettersIsWrittenFoundByAMaskWithoutCaseAndRead) {
  TCzechFolder Folder;
  const std::string Name = Folder.Path() + "\\Uložená hra č. 1.json";
  WriteStringToUrl(FilenameToFileUrl(Name), "{\"kolo\": 3}");
  // The name on disk is the UTF-16 form of the UTF-8 one.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(Utf8ToWide(Name))));
  EXPECT_TRUE(RegularFileExists(Name));
  const std::unique_ptr<TFileInfoList> Found = FindFilesList(Folder.Path(), "ULOŽENÁ*.JSON", false, {});
  ASSERT_EQ(Found->Count(), 0) << "the mask differs in a letter beyond ASCII";
  const std::unique_ptr<TFileInfoList> Matched = FindFilesList(Folder.Path(), "ulož*.JSON", false, {});
  ASSERT_EQ(Matched->Count(), 1);
  EXPECT_EQ(Matched->Items(0).Name, "Uložená hra č. 1.json");
  EXPECT_EQ(ReadUrlToString(Matched->Items(0).Url), "{\"kolo\": 3}");
  EXPECT_EQ(UrlToLocalFilename(Matched->Items(0).Url), Name);
}

TEST(FilesWin32, TheConfigurationFolderIsUnderLocalAppData) {
  wchar_t Folder[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, Folder), S_OK);
  TEnvironmentChange NoVariable(L"LOCALAPPDATA", "");
  SetApplicationName("quillan_files_test");
  ApplicationProperties()->SetFilesAccessible(true);
  EXPECT_EQ(UrlToLocalFilename(ResolveTavrelConfigUrl("tavrel-config:/hry/save.json", false)),
            WideToUtf8(Folder) + "\\quillan_files_test\\hry\\save.json");
  ApplicationPropertiesFinalize();
}

TEST(FilesWin32, FindExecutableFindsABatchFileOnASemicolonPath) {
  TCzechFolder Folder;
  const std::string Bin = Folder.Path() + "\\nástroje";
  std::filesystem::create_directories(std::filesystem::path(Utf8ToWide(Bin)));
  std::ofstream(std::filesystem::path(Utf8ToWide(Bin + "\\tavrel-tool.bat"))) << "@echo off\r\n";
  std::ofstream(std::filesystem::path(Utf8ToWide(Bin + "\\tavrel-tool.txt"))) << "x";
  TEnvironmentChange Path(L"PATH", "C:\\no-such-folder;\"" + Bin + "\";C:\\windows\\system32");
  EXPECT_EQ(FindExecutable("tavrel-tool"), Bin + "\\tavrel-tool.bat");
  // A .com before an .exe of the same name in the same folder.
  std::ofstream(std::filesystem::path(Utf8ToWide(Bin + "\\tavrel-tool.exe"))) << "x";
  std::ofstream(std::filesystem::path(Utf8ToWide(Bin + "\\tavrel-tool.com"))) << "x";
  EXPECT_EQ(FindExecutable("tavrel-tool"), Bin + "\\tavrel-tool.com");
  EXPECT_EQ(FindExecutable("tavrel-no-such-tool"), "");
  EXPECT_EQ(FindExecutable("cmd"), "C:\\windows\\system32\\cmd.exe");
}

TEST(FilesWin32, DeviceNamesAreNoRegularFiles) {
  TCzechFolder Folder;
  for (const char* Device : {"nul.txt", "com1.dat", "CON"}) EXPECT_FALSE(RegularFileExists(Folder.Path() + "\\" + Device)) << Device;
  WriteStringToUrl(FilenameToFileUrl(Folder.Path() + "\\plain.txt"), "x");
  EXPECT_TRUE(RegularFileExists(Folder.Path() + "\\plain.txt"));
  EXPECT_FALSE(OpenDocument(""));
}

// A file another handle holds without delete sharing cannot be deleted: with RetryWhenLocked the
// deletion waits for it (at most some 1.6 s), and tells how many retries it took.
TEST(FilesWin32, DeleteFileCheckedRetriesWhileTheFileIsLocked) {
  TCzechFolder Folder;
  const std::string Name = Folder.Path() + "\\zamčený.txt";
  WriteStringToUrl(FilenameToFileUrl(Name), "x");
  const HANDLE Held = CreateFileW(Utf8ToWide(Name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  {
    tavrel::testing::TLogCapture Log;
    DeleteFileChecked(Name, true, true);  // held throughout: a warning after the last retry
    EXPECT_EQ(Log.Lines(), std::vector<std::string>{"Warning: File: Cannot delete file \"" + Name + "\""});
    EXPECT_TRUE(RegularFileExists(Name));
  }
  // Released after some 60 ms: the third retry (after 10, 20 and 50 ms) or a later one deletes it.
  std::thread Release([Held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    CloseHandle(Held);
  });
  tavrel::testing::TLogCapture Log;
  DeleteFileChecked(Name, false, true);
  Release.join();
  EXPECT_FALSE(RegularFileExists(Name));
  ASSERT_EQ(Log.Lines().size(), 1u);
  EXPECT_EQ(Log.Lines()[0].rfind("File: Deleted file \"" + Name + "\" only after ", 0), 0u) << Log.Lines()[0];
  EXPECT_NE(Log.Lines()[0].find(" retries (it was temporarily locked, e.g. by anti-virus or OS finishing process teardown)"),
            std::string::npos);
}
