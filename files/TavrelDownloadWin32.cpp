// The Windows calls of the safe file writer: names cross as UTF-16, the temporary file is held
// open without delete sharing while its writer lives, and errors are given as the C runtime's
// errno, as the writer names them on every platform.
#include <io.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/TavrelWin32.h"
#include "files/TavrelDownload.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "files/TavrelInternalSafeFile.h"

// After the engine's headers: windows.h renames a few of their names.
#include <windows.h>

namespace tavrel {

namespace {

// The errno of a Windows error, as the C runtime maps those a file's write can meet.
int ErrnoOf(DWORD Error) {
  switch (Error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

int Failed() {
  errno = ErrnoOf(GetLastError());
  return -1;
}

// Created and opened in one call and held open while the writer has it (the system closes the
// handle when the writer dies): a later write's removal of stale temporary files, which opens a
// file without sharing, cannot take it. Deletion is shared, so that the move over the target
// works while the writer still holds it.
int Win32CreateTemporary(char* Template) {
  const size_t Length = std::strlen(Template);
  if (Length < 6) {
    errno = EINVAL;
    return -1;
  }
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    std::memcpy(Template + Length - 6, RandomNameCharacters().data(), 6);
    const HANDLE H = CreateFileW(Utf8ToWide(Template).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return Failed();
    }
    const int Handle = _open_osfhandle(reinterpret_cast<intptr_t>(H), 0);
    if (Handle < 0) {
      CloseHandle(H);
      DeleteFileW(Utf8ToWide(Template).c_str());
      errno = EMFILE;
    }
    return Handle;
  }
  errno = EEXIST;
  return -1;
}

ssize_t Win32Write(int Handle, const void* Buffer, size_t Count) {
  return _write(Handle, Buffer, static_cast<unsigned>(Count > INT_MAX ? INT_MAX : Count));
}

int Win32SyncFile(int Handle) {
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(Handle))) ? 0 : Failed();
}

// A duplicate of the system's handle: the file stays open, and so claimed, until both are closed.
int Win32Keep(int Handle) {
  HANDLE Copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(_get_osfhandle(Handle)), GetCurrentProcess(),
                       &Copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return Failed();
  const int Kept = _open_osfhandle(reinterpret_cast<intptr_t>(Copy), 0);
  if (Kept < 0) {
    CloseHandle(Copy);
    errno = EMFILE;
  }
  return Kept;
}

int Win32Close(int Handle) { return _close(Handle); }

// MOVEFILE_WRITE_THROUGH: the move returns once it is on the disk. A target that another
// program holds open cannot be replaced while it is open: a reader, a virus scanner, or (under
// wine) another writer's move, which opens the target to look at it. The move is tried again a
// few times over some 0.4 s before the save fails.
int Win32Rename(const char* From, const char* To) {
  static constexpr DWORD RetryMs[] = {5, 10, 20, 50, 100, 200};
  const std::wstring F = Utf8ToWide(From), T = Utf8ToWide(To);
  for (size_t Attempt = 0;; ++Attempt) {
    if (MoveFileExW(F.c_str(), T.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD Error = GetLastError();
    if ((Error != ERROR_ACCESS_DENIED && Error != ERROR_SHARING_VIOLATION) || Attempt == std::size(RetryMs))
      return Failed();
    Sleep(RetryMs[Attempt]);
  }
}

// Windows has no flush of a folder's entries: the move's write-through is what makes the rename
// durable there.
int Win32SyncFolder(const char*) { return 0; }

int Win32Remove(const char* Name) { return DeleteFileW(Utf8ToWide(Name).c_str()) ? 0 : Failed(); }

constexpr TSafeFileCalls Win32Calls{&Win32CreateTemporary, &Win32Write,  &Win32SyncFile,   &Win32Keep,
                                    &Win32Close,           &Win32Rename, &Win32SyncFolder, &Win32Remove};

}  // namespace

const TSafeFileCalls& PlatformSafeFileCalls() { return Win32Calls; }

void RemoveStaleSafeFileTemporaries(const std::string& Target) {
  const size_t Slash = Target.find_last_of("/\\");
  const std::string Folder = Slash == std::string::npos ? "." : Target.substr(0, Slash + 1);
  std::vector<std::string> Names;
  if (!platform::FolderNames(Folder, Names)) return;
  for (const std::string& E : Names) {
    const std::string Name = Slash == std::string::npos ? E : Folder + E;
    if (!IsSafeFileTemporaryOf(Target, Name)) continue;
    const std::wstring W = Utf8ToWide(Name);
    const DWORD Attributes = GetFileAttributesW(W.c_str());
    // A regular file that no writer holds open: its writer ended before the rename. Opened without
    // sharing, which fails while any handle of a live writer is open, and deleted when closed.
    if (Attributes == INVALID_FILE_ATTRIBUTES ||
        (Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
      continue;
    const HANDLE H = CreateFileW(W.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (H != INVALID_HANDLE_VALUE) CloseHandle(H);
  }
}

// Windows has no file-size limit of a process nor a signal for it: nothing to ignore.
void IgnoreFileSizeLimitSignal() {}

}  // namespace tavrel
