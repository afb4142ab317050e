// What the file layer asks of the operating system, one implementation per platform
// (TavrelFilesPlatformPosix.cpp, TavrelFilesPlatformWin32.cpp). Names are UTF-8 here; the Windows
// implementation converts them to UTF-16 at every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::platform {

// What the system knows of a name. Device and Inode tell folders apart (a link back to an
// ancestor; on Windows they are set for folders only); Modified is in seconds since 1970.
struct TPathStatus {
  bool Directory = false, Regular = false, Link = false, Executable = false;
  uint64_t Size = 0;
  uint64_t Device = 0, Inode = 0;
  double Modified = 0;
};

// False when the name does not exist (FollowLinks: the status of a link's target).
bool PathStatus(const std::string& Name, TPathStatus& Status, bool FollowLinks = true);
// The names in a folder other than "." and "..", in the order the system lists them; false when
// it cannot be listed.
bool FolderNames(const std::string& Dir, std::vector<std::string>& Names);
bool RemoveFileName(const std::string& Name);
bool CreateFolder(const std::string& Name);
// The target of a symbolic link as written in it; empty for anything else.
std::string LinkText(const std::string& Name);
// The absolute form of a Windows file name (drive, current folder, "." and ".." resolved); the
// name itself elsewhere.
std::string AbsoluteFileName(const std::string& Name);
// The current folder, with the platform's delimiters.
std::string WorkingFolder();
// An environment variable (empty when unset).
std::string EnvironmentValue(const char* Name);
// The system's folder of temporary files, with a final delimiter.
std::string TemporaryFolder();
// Creates a new file (failing when the name exists), for its owner alone; with a file Like, with
// the permissions of Like (or those a new file gets when Like does not exist): its descriptor, or
// -1 and the reason.
int CreateNewFile(const std::string& Name, const std::string& Like, std::string& Reason);
// Gives the open file Handle the permissions of the file Like, or those a new file gets when Like
// does not exist. (Windows: a new file takes the access rules its folder hands down: nothing to do.)
void GivePermissionsOf(int Handle, const std::string& Like);
// Creates a new folder named Prefix followed by some characters: its name, or empty.
std::string CreateUniqueFolder(const std::string& Prefix);

// Whether two names (of files or folders) name the same entry of one folder by the system's
// comparison: letter case ignored on Windows (Czech letters too), exact elsewhere.
bool SameFileName(const std::string& A, const std::string& B);

// The separator of the PATH variable's entries, and whether file names (and so masks) ignore case.
#if defined(_WIN32)
inline constexpr char SearchPathSeparator = ';';
inline constexpr bool FileNamesIgnoreCase = true;
#else
inline constexpr char SearchPathSeparator = ':';
inline constexpr bool FileNamesIgnoreCase = false;
#endif

}  // namespace tavrel::platform

namespace tavrel {

// Six letters and digits that name no existing file by chance.
std::string RandomNameCharacters();
// Creates a new file named Prefix, six random characters and Suffix (with the permissions of
// Like when it exists): its name, and its descriptor in Handle. EFCreateError when none can be made.
std::string NewFileBeside(const std::string& Prefix, const std::string& Suffix, const std::string& Like, int& Handle);
// CombinePaths by the rules of one platform, as pure text (tests check both on every platform):
// Windows joins with "\", elsewhere "/" joins unless the base is written with backslashes alone.
std::string CombinePathsByRules(const std::string& BasePath, const std::string& RelPath, bool WindowsRules);

}  // namespace tavrel
