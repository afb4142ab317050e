// The log of a program with windows on Windows: its file in the local application-data folder.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelWin32.h"

using namespace tavrel;

TEST(LogWin32, AWindowedProgramLogsIntoItsFileUnderLocalAppData) {
  wchar_t Folder[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, Folder), S_OK);
  const std::string LocalAppData = WideToUtf8(Folder);
  const char* Saved = getenv("LOCALAPPDATA");
  // Copied because the pointer from getenv may no longer be valid once _putenv_s changes the
  // environment. Saved itself is later used only to tell whether the variable was set.
  const std::string SavedValue = Saved ? Saved : "";
  // On Windows an empty value removes the variable, so the folder expected below has to be found
  // without LOCALAPPDATA.
  _putenv_s("LOCALAPPDATA", "");
  _putenv_s("TAVREL_LOG", "");
  LogInternalReset();
  ApplicationPropertiesFinalize();
  SetApplicationName("quillan_log_test");
  SetLogConsoleProcess(false);  // as the program with windows does
  EXPECT_EQ(LogConfigDirectory(), LocalAppData + "\\quillan_log_test\\");
  LogStart();
  const std::string File = LocalAppData + "\\quillan_log_test\\quillan_log_test.log";
  EXPECT_EQ(LogOutput(), File);
  LogWrite("Test", "a line of a windowed program");
  LogFinalize();
  std::ifstream F(std::filesystem::path(Utf8ToWide(File)), std::ios::binary);
  std::stringstream Text;
  Text << F.rdbuf();
  // rfind with position 0 can match only at the start, so a result of 0 means the file begins with
  // this header.
  EXPECT_EQ(Text.str().rfind("Log for \"quillan_log_test\".\r\n", 0), 0u) << Text.str();
  EXPECT_NE(Text.str().find("\r\nTest: a line of a windowed program\r\n"), std::string::npos) << Text.str();
  // Windows refuses to delete a file while this stream holds it open, so the reader closes before
  // remove_all.
  F.close();
  LogInternalReset();
  ApplicationPropertiesFinalize();
  std::filesystem::remove_all(std::filesystem::path(Utf8ToWide(LocalAppData + "\\quillan_log_test")));
  if (Saved) _putenv_s("LOCALAPPDATA", SavedValue.c_str());
}
