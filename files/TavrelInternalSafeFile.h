// The system calls of the safe file writer (OpenUrlForWriting of a local file), which writes a
// temporary file beside the target, flushes it to the disk and renames it over the target. One
// table, so that tests can fail each step and see the order of the calls. Internal to the file
// layer.
#pragma once

#include <sys/types.h>

#include <string>

namespace tavrel {

// Each returns what its POSIX call returns (-1 with errno set on failure; on Windows errno is the
// C runtime's for the system's error). The implementations are TavrelDownloadPosix.cpp and
// TavrelDownloadWin32.cpp.
struct TSafeFileCalls {
  // Creates and opens the temporary file from Template (its last six characters "XXXXXX" become
  // its name), claimed from the moment its name exists for as long as it is open (Linux: locked;
  // Windows: open), so that no other writer takes it for a dead writer's.
  int (*CreateTemporary)(char* Template);
  ssize_t (*Write)(int Handle, const void* Buffer, size_t Count);
  // Flushes the file's data to the disk.
  int (*SyncFile)(int Handle);
  // A second handle of the open temporary file, which keeps it claimed after Handle is closed
  // (until the rename has moved it over the target); closed by Close.
  int (*Keep)(int Handle);
  int (*Close)(int Handle);
  int (*Rename)(const char* From, const char* To);
  // Flushes the folder's entries (the rename) to the disk, where the platform has that.
  int (*SyncFolder)(const char* Folder);
  int (*Remove)(const char* Name);
};

TSafeFileCalls& SafeFileCalls();
// The calls of this platform, for tests that replace some of them.
const TSafeFileCalls& PlatformSafeFileCalls();

// The temporary file names of writes to Target: Target + ".tmp-" + six letters or digits.
std::string SafeFileTemplate(const std::string& Target);
bool IsSafeFileTemporaryOf(const std::string& Target, const std::string& Name);
// Removes the temporary files of earlier writes to Target whose writers are gone (killed before
// their rename): those that no writer claims. Failures are ignored.
void RemoveStaleSafeFileTemporaries(const std::string& Target);

}  // namespace tavrel
