// The process log.
#pragma once

#include <string>

#include "base/TavrelFormat.h"

namespace tavrel {

// Writes one line: the time prefix, "Category: " when Category is not empty, the message.
void LogWrite(const std::string& Category, const std::string& Message);
void LogWriteNoCategory(const std::string& Message);
// Writes a framed block of several lines.
void LogWriteMultiline(const std::string& Category, const std::string& Text);
// Writes "Warning: Category: Message" (or "Warning: Message") and tells the warning listeners.
void LogWarning(const std::string& Category, const std::string& Message);
void LogWarningNoCategory(const std::string& Message);
// LogWarningNoCategory once: only while Done is false, which it then sets.
void LogWarningOnce(bool& Done, const std::string& Message);

template <class... TArgs>
void LogWriteFormat(const std::string& Category, std::string_view Fmt, const TArgs&... Args) {
  LogWrite(Category, Format(Fmt, Args...));
}
template <class... TArgs>
void LogWriteFormatNoCategory(std::string_view Fmt, const TArgs&... Args) {
  LogWrite(std::string(), Format(Fmt, Args...));
}
template <class... TArgs>
void LogWarningFormat(const std::string& Category, std::string_view Fmt, const TArgs&... Args) {
  LogWarning(Category, Format(Fmt, Args...));
}
template <class... TArgs>
void LogWarningFormatNoCategory(std::string_view Fmt, const TArgs&... Args) {
  LogWarning(std::string(), Format(Fmt, Args...));
}
template <class... TArgs>
void LogWarningFormatOnce(bool& Done, std::string_view Fmt, const TArgs&... Args) {
  if (!Done) LogWarningOnce(Done, Format(Fmt, Args...));
}

// Lines kept from the most recent ones (0 is the newest).
int LogRingCount();
std::string LogRingLine(int Index);

}  // namespace tavrel
