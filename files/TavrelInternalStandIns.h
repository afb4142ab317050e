// Application-level services the file layer needs until the application properties provide
// them. Everything here is to be replaced by the base library's own version.
#pragma once

#include <string>

namespace tavrel::standins {

std::string ApplicationName();
bool FilesAccessible();
// Runs the update listeners of the application (once per application update).
void NotifyUpdate();
using TUpdateListener = void (*)(void* Data);
void AddUpdateListener(void* Data, TUpdateListener Listener);
void RemoveUpdateListener(void* Data);

}  // namespace tavrel::standins
