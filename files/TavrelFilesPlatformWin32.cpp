// The file layer's operating-system calls on Windows: every name crosses as UTF-16.
#include "files/TavrelInternalFilesPlatform.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/TavrelWin32.h"

namespace tavrel::platform {

namespace {

// 100-nanosecond intervals since 1601 to seconds since 1970.
double UnixSeconds(const FILETIME& T) {
  // The two halves form one 64-bit tick count. A count of 116444736010000000 gives 1.0, one second
  // after the start of 1970. Present-day counts exceed what a double holds exactly, so the result
  // is rounded to about two microseconds.
  const uint64_t Ticks = (uint64_t(T.dwHighDateTime) << 32) | T.dwLowDateTime;
  return (static_cast<double>(Ticks) - 116444736000000000.0) / 1e7;
}

}  // namespace

bool PathStatus(const std::string& Name, TPathStatus& Status, bool FollowLinks) {
  const std::wstring W = Utf8ToWide(Name);
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!GetFileAttributesExW(W.c_str(), GetFileExInfoStandard, &Data)) return false;
  // As on Linux, Link is reported only to a caller that asked not to follow links.
  Status.Link = (Data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !FollowLinks;
  Status.Directory = (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  Status.Regular = !Status.Directory && (Data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  Status.Size = (uint64_t(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
  Status.Modified = UnixSeconds(Data.ftLastWriteTime);
  const size_t Dot = Name.rfind('.');
  // The text after the last dot of the whole name is taken. For "C:\a.com\tool" this is
  // ".com\tool", which matches none of the extensions below. Executable depends on the name alone,
  // not on permissions.
  const std::string Ext = Dot == std::string::npos ? std::string() : Name.substr(Dot);
  Status.Executable = _stricmp(Ext.c_str(), ".exe") == 0 || _stricmp(Ext.c_str(), ".com") == 0 ||
                      _stricmp(Ext.c_str(), ".bat") == 0 || _stricmp(Ext.c_str(), ".cmd") == 0;
  // The volume and file index identify a folder as device and inode do. Only a folder is opened
  // for them: a file that another program has open cannot be replaced by a rename (a save's).
  if (!Status.Directory) return true;
  // Access 0 asks for metadata only, and FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open
  // a folder. If the open or the query fails, the function still returns true and leaves Device
  // and Inode as the caller passed them.
  HANDLE H = CreateFileW(W.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (H != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION Info;
    if (GetFileInformationByHandle(H, &Info)) {
      Status.Device = Info.dwVolumeSerialNumber;
      Status.Inode = (uint64_t(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow;
    }
    CloseHandle(H);
  }
  return true;
}

bool FolderNames(const std::string& Dir, std::vector<std::string>& Names) {
  std::wstring Pattern = Utf8ToWide(Dir);
  // "C:\data" becomes "C:\data\*". An empty Dir gives just "*", which lists the current folder.
  if (!Pattern.empty() && Pattern.back() != L'\\' && Pattern.back() != L'/') Pattern += L'\\';
  Pattern += L'*';
  WIN32_FIND_DATAW Found;
  HANDLE H = FindFirstFileW(Pattern.c_str(), &Found);
  // No match at all means an empty listing, which is a success. Other errors, such as a missing
  // folder, return false.
  if (H == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  // FindFirstFileW has already filled Found, so the entry is handled before the next one is
  // fetched.
  do {
    const std::string N = WideToUtf8(Found.cFileName);
    if (N != "." && N != "..") Names.push_back(N);
  } while (FindNextFileW(H, &Found));
  FindClose(H);
  return true;
}

bool RemoveFileName(const std::string& Name) { return DeleteFileW(Utf8ToWide(Name).c_str()) != 0; }

bool CreateFolder(const std::string& Name) {
  return CreateDirectoryW(Utf8ToWide(Name).c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Links are not followed by hand on Windows: the system resolves them when a file is opened.
std::string LinkText(const std::string&) { return std::string(); }

// The file system's own rule: each character compared by its upper-case form.
bool SameFileName(const std::string& A, const std::string& B) {
  if (A == B) return true;
  const std::wstring WA = Utf8ToWide(A), WB = Utf8ToWide(B);
  // A failed comparison returns 0, which is not CSTR_EQUAL, so such names count as different.
  return CompareStringOrdinal(WA.c_str(), static_cast<int>(WA.size()), WB.c_str(), static_cast<int>(WB.size()),
                              TRUE) == CSTR_EQUAL;
}

std::string AbsoluteFileName(const std::string& Name) {
  const std::wstring W = Utf8ToWide(Name);
  // With no buffer the call returns the size including the terminator; with a large enough one it
  // returns the length without it. For "C:\a" that is 5, then 4. Got >= N means the path grew
  // between the calls, and Name is returned unchanged, as after any failure.
  const DWORD N = GetFullPathNameW(W.c_str(), 0, nullptr, nullptr);
  if (N == 0) return Name;
  std::wstring Buffer(N, L'\0');
  const DWORD Got = GetFullPathNameW(W.c_str(), N, Buffer.data(), nullptr);
  if (Got == 0 || Got >= N) return Name;
  Buffer.resize(Got);
  return WideToUtf8(Buffer);
}

std::string WorkingFolder() {
  const DWORD N = GetCurrentDirectoryW(0, nullptr);
  std::wstring Buffer(N, L'\0');
  // The same two-step sizing as in AbsoluteFileName. The current folder belongs to the whole
  // process and may change between the calls, hence the test of Got against N.
  const DWORD Got = GetCurrentDirectoryW(N, Buffer.data());
  if (Got == 0 || Got >= N) return "C:\\";
  Buffer.resize(Got);
  return WideToUtf8(Buffer);
}

std::string EnvironmentValue(const char* Name) {
  const wchar_t* V = _wgetenv(Utf8ToWide(Name).c_str());
  return V ? WideToUtf8(V) : std::string();
}

std::string TemporaryFolder() {
  wchar_t Buffer[MAX_PATH + 2];
  const DWORD N = GetTempPathW(MAX_PATH + 1, Buffer);
  // On success N is the length without terminator. A larger N would be the size needed, with no
  // valid text in Buffer, so the fallback is used.
  std::string D = N > 0 && N <= MAX_PATH + 1 ? WideToUtf8(std::wstring_view(Buffer, N)) : std::string("C:\\");
  if (D.back() != '\\') D += '\\';
  return D;
}

int CreateNewFile(const std::string& Name, const std::string&, std::string& Reason) {
  int Handle = -1;
  // _O_EXCL refuses an existing name, as NewFileBeside needs. _O_BINARY prevents line-end
  // translation, and _O_NOINHERIT keeps the handle out of child processes.
  if (_wsopen_s(&Handle, Utf8ToWide(Name).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                _S_IREAD | _S_IWRITE) != 0) {
    Reason = std::strerror(errno);
    return -1;
  }
  return Handle;
}

void GivePermissionsOf(int, const std::string&) {}

std::string CreateUniqueFolder(const std::string& Prefix) {
  for (unsigned Attempt = 0; Attempt < 1000; ++Attempt) {
    // Process 4120 at tick 500000 tries the suffix "4120_500000", then "4120_500001". Creating the
    // folder is itself the test for a free name, so two processes cannot both obtain it.
    const std::string Name = Prefix + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount() + Attempt);
    if (CreateDirectoryW(Utf8ToWide(Name).c_str(), nullptr)) return Name;
    // Only a taken name is worth another attempt. After any other error a new number would not
    // help, and the empty string reports the failure.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
  }
  return std::string();
}

}  // namespace tavrel::platform
