// Opening a document on Windows: the shell's "open" verb on the file name or URL.
#include "files/TavrelOpenDocument.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "base/TavrelWin32.h"

namespace tavrel {

bool OpenDocument(const std::string& FileNameOrUrl) {
  if (FileNameOrUrl.empty()) return false;
  const HINSTANCE Result = ShellExecuteW(nullptr, L"open", Utf8ToWide(FileNameOrUrl).c_str(), nullptr, nullptr,
                                         SW_SHOWNORMAL);
  // The shell's convention: a value above 32 is success, 0 to 32 an error code.
  return reinterpret_cast<intptr_t>(Result) > 32;
}

}  // namespace tavrel
