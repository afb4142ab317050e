// The safe file writer's Windows form: the temporary file moved over a target that the system
// will not replace fails with the system's cause, and leaves the old file and no temporary file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/TavrelWin32.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "files/TavrelUriUtils.h"

// After the engine's headers: windows.h renames a few of their names.
#include <windows.h>

using namespace tavrel;

// A target held open by another program without delete sharing cannot be replaced by
// MoveFileExW: the save fails with "Permission denied" and changes nothing.
TEST(SafeFileWin32, ATargetTheSystemWillNotReplaceKeepsTheOldFile) {
  tavrel::testing::TTempDir T;
  const std::string Folder = UrlToLocalFilename(FilenameToFileUrl(T / "Uložené hry"));
  ASSERT_TRUE(platform::CreateFolder(Folder));
  const std::string Name = Folder + "\\Uložená hra.json";
  tavrel::testing::WriteFile(Name, "old");
  const std::wstring W = Utf8ToWide(Name);
  ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(W)));  // the UTF-16 name on disk
  const HANDLE Held = CreateFileW(W.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  const std::string Error = tavrel::testing::Message([&] { WriteStringToUrl(FilenameToFileUrl(Name), "new"); });
  CloseHandle(Held);
  EXPECT_NE(Error.find("Cannot write file \"" + Name + "\": " + std::strerror(EACCES)), std::string::npos) << Error;
  EXPECT_EQ(tavrel::testing::ReadFile(Name), "old");
  std::vector<std::string> Names;
  platform::FolderNames(Folder, Names);
  EXPECT_EQ(Names, std::vector<std::string>{"Uložená hra.json"});
}
