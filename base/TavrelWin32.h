// Helpers of the Windows sources (...Win32.cpp, which alone include windows.h): the system takes
// UTF-16, the engine keeps UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tavrel {

std::wstring Utf8ToWide(std::string_view Text);
std::string WideToUtf8(std::wstring_view Text);
// The text of a Windows error code (GetLastError), without its final line end.
std::string WindowsErrorText(unsigned long Code);

}  // namespace tavrel
