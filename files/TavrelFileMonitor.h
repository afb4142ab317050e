// The file monitor: components that loaded something from a URL reload it when the local file
// changes while the program runs. Changes are found by comparing last-modification times when
// CheckChanges runs (the window calls it when it gains focus) and when the monitor is switched
// on; the XML writer reports files it saved through Changed. Dormant unless the application's
// debug initialisation ran (MakePossiblyEnabled), and active only while Enabled.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/TavrelCallbacks.h"
#include "base/TavrelDelegates.h"

namespace tavrel {

class TTavrelFileMonitor {
 public:
  // One watched file.
  class TFileInfo {
   public:
    std::string Url;                  // resolved
    double LastModified = 0;          // 0 when it could not be read
    TSimpleNotifyEventList Listeners;
    int32_t NotifyingDepth = 0;       // above 0 while the listeners are called
  };

  TTavrelFileMonitor() = default;
  TTavrelFileMonitor(const TTavrelFileMonitor&) = delete;
  TTavrelFileMonitor& operator=(const TTavrelFileMonitor&) = delete;

  // Registers Callback for changes of the file; true when the file is now watched.
  bool Watch(const std::string& Url, const TSimpleNotifyEvent& Callback);
  void Unwatch(const std::string& Url, const TSimpleNotifyEvent& Callback);
  // Safe at any time, also after the monitor was finalised.
  static void UnwatchSafe(const std::string& Url, const TSimpleNotifyEvent& Callback);
  // Notifies the listeners of every watched file whose modification time changed.
  void CheckChanges();
  // The program itself has just changed the file.
  void Changed(const std::string& Url);

  bool PossiblyEnabled() const { return FPossiblyEnabled; }
  // Switches the mechanism on; raises Exception when some file already called Watch.
  void MakePossiblyEnabled();
  bool Enabled() const { return FEnabled; }
  // Switching on runs CheckChanges at once.
  void SetEnabled(bool Value);

  // The number of watched files (for tests and the inspector).
  int WatchedCount() const { return static_cast<int>(FFiles.size()); }

 private:
  // MakeAbsoluteUrl, tavrel-data resolved; empty when it names no local file.
  static std::string ResolveUrl(const std::string& Url);
  static double ReadModified(const std::string& Url);
  void Notify(TFileInfo& Info);
  void CheckEntry(TFileInfo& Info, bool DoNotify);
  // Removes the entry when its last listener left during a notification.
  void DropIfUnwatched(const std::string& ResolvedUrl);

  std::map<std::string, std::unique_ptr<TFileInfo>> FFiles;
  bool FWatchCalled = false;
  bool FPossiblyEnabled = false;
  bool FEnabled = false;
};

// The process-wide file monitor, created on first use.
TTavrelFileMonitor& FileMonitor();
// Module initialisation: makes the debug initialisation of the application switch the monitor
// on (MakePossiblyEnabled).
void RegisterFileMonitor();
// Module finalisation: frees the monitor (for tests: a later FileMonitor() warns and makes a
// fresh one).
void FinalizeFileMonitor();

// The watch of one URL that a component embeds.
struct TUrlWatch {
  bool Watched = false;
  TSimpleNotifyEvent Callback;

  void Init(const TSimpleNotifyEvent& ACallback) {
    Watched = false;
    Callback = ACallback;
  }
  void Finish(const std::string& Url);
  // Moves the watch from Url to NewUrl (stored in Url).
  void ChangeUrl(std::string& Url, const std::string& NewUrl);
};

}  // namespace tavrel
