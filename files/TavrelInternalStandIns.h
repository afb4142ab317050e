// Small base routines the file layer needs until the base library provides them.
// Everything here is to be replaced by the base library's own version.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <unordered_map>

namespace tavrel {

// Dictionary from string to string with exact keys.
using TStringStringMap = std::unordered_map<std::string, std::string>;

namespace standins {

std::string ExceptionMessageText(const std::exception& E);
std::string ExecutableFileName();
std::string ApplicationName();
bool FilesAccessible();
std::string LowerCase(std::string S);
std::string UpperCase(std::string S);
std::string Trim(const std::string& S);
bool SameTextAscii(const std::string& A, const std::string& B);
// The name without directory and without extension.
std::string BareFileName(const std::string& Name);
}  // namespace standins
}  // namespace tavrel

namespace tavrel::standins {
// The text as a number with "." as decimal separator; EConvertError otherwise.
double StrToFloatWithDot(const std::string& S);
// The text as a decimal 32-bit integer; EConvertError otherwise.
int32_t StrToInt(const std::string& S);
// Runs the update listeners of the application (once per application update).
void NotifyUpdate();
using TUpdateListener = void (*)(void* Data);
void AddUpdateListener(void* Data, TUpdateListener Listener);
void RemoveUpdateListener(void* Data);
}  // namespace tavrel::standins
