/*
 * Supplies the application's name and a list of update listeners, each a function paired with the
 * data pointer it is called with.
 */
#include "files/TavrelInternalStandIns.h"

#include <algorithm>
#include <vector>

#include "base/TavrelUtils.h"

namespace tavrel::standins {

std::string ApplicationName() { return BareFileName(ExecutableFileName()); }

bool FilesAccessible() { return true; }

namespace {
std::vector<std::pair<void*, TUpdateListener>>& Listeners() {
  static std::vector<std::pair<void*, TUpdateListener>> L;
  return L;
}
}  // namespace

void NotifyUpdate() {
  // Copy: a listener may free itself (and others) while being called.
  auto Copy = Listeners();
  for (const auto& [Data, Fn] : Copy) {
    auto& L = Listeners();
    // A listener removed earlier in this round is skipped, as its Data may be freed; one added
    // meanwhile waits for the next round.
    if (std::find(L.begin(), L.end(), std::make_pair(Data, Fn)) != L.end()) Fn(Data);
  }
}

void AddUpdateListener(void* Data, TUpdateListener Listener) { Listeners().emplace_back(Data, Listener); }

void RemoveUpdateListener(void* Data) {
  auto& L = Listeners();
  L.erase(std::remove_if(L.begin(), L.end(), [&](const auto& P) { return P.first == Data; }), L.end());
}

}  // namespace tavrel::standins
