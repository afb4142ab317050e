// Small file-system operations: the executable's name, file tests, deleting, joining paths,
// searching the PATH, temporary files, and reading or writing a whole URL as a string.
#pragma once

#include <string>

#include "base/TavrelExceptions.h"

namespace tavrel {

TAVREL_EXCEPTION(EExeNameNotAvailable, Exception);
TAVREL_EXCEPTION(ERemoveFailed, Exception);

// The full file name of the running program.
std::string ExeName();
// True when the file exists (links followed), is a regular file, and its bare name in upper
// case is not a reserved device name (CON, PRN, NUL, LPT1-4, COM1-4).
bool RegularFileExists(const std::string& FileName);
// "tavrel-config:/" followed by Path.
std::string TavrelConfigUrl(const std::string& Path);
// Deletes the file; see the retry and warning rules in the source.
void DeleteFileChecked(const std::string& FileName, bool Warn = true, bool RetryWhenLocked = false);
// Joins RelPath to BasePath ("./" and "../" prefixes are applied to the base; absolute RelPath
// wins). On Windows the joining delimiter is "\"; elsewhere it is "\" when the base is written
// with backslashes alone, else "/".
std::string CombinePaths(const std::string& BasePath, const std::string& RelPath);
// The first existing file named FileName in a directory of PATH ("" when none); with
// IncludeCurrentDir, FileName itself is tried first.
std::string SearchPathForFile(const std::string& FileName, bool IncludeCurrentDir);
// The absolute name of the executable program Name found in PATH (never in the current
// directory unless PATH names it), or empty.
std::string FindExecutable(const std::string& Name);
// Creates a new, empty temporary file exclusively and returns its name.
std::string UniqueTempFileName();
// A unique prefix for a family of temporary files, inside a new private temporary directory.
std::string TempFilePrefix();

std::string ReadUrlToString(const std::string& Url);
std::string ReadUrlToStringWithMime(const std::string& Url, std::string& MimeType);
void WriteStringToUrl(const std::string& Url, const std::string& Contents);

}  // namespace tavrel
