/*
 * Keeps one entry per resolved URL, with the modification time last seen and the listeners, and
 * calls them when that time differs or when Changed reports the file. Listeners may call back into
 * the monitor, so an entry being notified is kept by its depth count and dropped afterwards if
 * nobody listens. MakePossiblyEnabled has to run before the first Watch, which otherwise registers
 * nothing; SetEnabled governs only checking and notifying.
 */
#include "files/TavrelFileMonitor.h"


#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

namespace {

std::unique_ptr<TTavrelFileMonitor> Instance;
// Stays true once set, even if a new instance is made later, so UnwatchSafe tests Instance as
// well.
bool Finalized = false;

// Frees the monitor when the program ends.
struct TFinalizer {
  ~TFinalizer() { FinalizeFileMonitor(); }
};

void MakePossiblyEnabledProcedure() { FileMonitor().MakePossiblyEnabled(); }

}  // namespace

TTavrelFileMonitor& FileMonitor() {
  static TFinalizer Finalizer;
  if (!Instance) {
    if (Finalized)
      LogWarningNoCategory(
          "Accessing FileMonitor singleton after finalization of this unit is done. We create a new instance, empty, "
          "that will leak. You should avoid this situation, following the pattern of class method "
          "\"TTavrelFileMonitor.Unwatch\".");
    Instance = std::make_unique<TTavrelFileMonitor>();
  }
  return *Instance;
}

void RegisterFileMonitor() { ApplicationProperties()->AddInitializeDebugProcedure(&MakePossiblyEnabledProcedure); }

void FinalizeFileMonitor() {
  Instance.reset();
  Finalized = true;
}

std::string TTavrelFileMonitor::ResolveUrl(const std::string& Url) {
  const std::string R = ResolveTavrelDataUrl(MakeAbsoluteUrl(Url));
  return UrlToLocalFilename(R).empty() ? std::string() : R;
}

// A missing file gives 0 without a warning, so deleting a watched file counts as a change, and so
// does its return.
double TTavrelFileMonitor::ReadModified(const std::string& Url) {
  const std::string Name = UrlToLocalFilename(Url);
  if (Name.empty()) {
    LogWarning("File Monitor", Format("Cannot get last modified time of URL \"%s\", it is not a regular file", Url));
    return 0;
  }
  platform::TPathStatus St;
  if (!platform::PathStatus(Name, St)) {
    if (RegularFileExists(Name))
      LogWarning("File Monitor",
                 Format("Cannot get last modified time of URL \"%s\", it will not be watched reliably", Url));
    return 0;
  }
  return St.Modified;
}

bool TTavrelFileMonitor::Watch(const std::string& Url, const TSimpleNotifyEvent& Callback) {
  // Set before the test below, so that even a refused Watch makes a later MakePossiblyEnabled
  // raise.
  FWatchCalled = true;
  if (!FPossiblyEnabled) return false;
  const std::string R = ResolveUrl(Url);
  if (R.empty()) return false;
  // A new key gives a null pointer, filled in below. A further listener joins the existing entry
  // and leaves its time alone, so a change not yet noticed is still reported.
  std::unique_ptr<TFileInfo>& Info = FFiles[R];
  if (!Info) {
    Info = std::make_unique<TFileInfo>();
    Info->Url = R;
    Info->LastModified = ReadModified(R);
  }
  Info->Listeners.Add(Callback);
  return true;
}

void TTavrelFileMonitor::Unwatch(const std::string& Url, const TSimpleNotifyEvent& Callback) {
  if (!FPossiblyEnabled) return;
  const std::string R = ResolveUrl(Url);
  const auto It = FFiles.find(R);
  if (It == FFiles.end()) {
    LogWarning("File Monitor",
               Format("Cannot unwatch URL \"%s\" (resolves to \"%s\" now), as it was not watched.\r\nThis can happen "
                      "if you change ApplicationDataOverride at run-time, in this case make sure that watching and "
                      "unwatching happen with the same ApplicationDataOverride value.",
                      UrlForDisplay(Url), UrlForDisplay(R)));
    return;
  }
  TFileInfo& Info = *It->second;
  // The list is being walked and Notify still refers to the entry: neither may shrink or go away
  // here. Notify packs the list later, and DropIfUnwatched erases the entry.
  if (Info.NotifyingDepth > 0) {
    Info.Listeners.SafeRemove(Callback);
    return;
  }
  Info.Listeners.Remove(Callback);
  if (Info.Listeners.Count() == 0) FFiles.erase(It);
}

void TTavrelFileMonitor::UnwatchSafe(const std::string& Url, const TSimpleNotifyEvent& Callback) {
  // Without this test FileMonitor() would create a fresh monitor just to remove a callback from
  // it.
  if (Finalized && !Instance) {
    LogWrite("File Monitor",
             Format("Unwatching URL \"%s\" after finalization of this unit is done, this is normal -> ignoring", Url));
    return;
  }
  FileMonitor().Unwatch(Url, Callback);
}

void TTavrelFileMonitor::Notify(TFileInfo& Info) {
  // Entries are owned by unique pointers, so Info stays in place while listeners watch or
  // unwatch other files; its own entry is kept until the depth is back at 0.
  ++Info.NotifyingDepth;
  try {
    Info.Listeners.CallAll();
  } catch (...) {
    --Info.NotifyingDepth;
    throw;
  }
  --Info.NotifyingDepth;
  // Only the outermost call packs: a listener can trigger a nested notification of the same file
  // while the outer one is still walking the list.
  if (Info.NotifyingDepth == 0) Info.Listeners.Pack();
}

void TTavrelFileMonitor::CheckEntry(TFileInfo& Info, bool DoNotify) {
  const double T = ReadModified(Info.Url);
  // Any difference counts, not just a later time, so putting back an older copy of the file
  // notifies too.
  const bool Modified = T != Info.LastModified;
  // Stored before the listeners run, so a check they start does not notify again.
  Info.LastModified = T;
  if (DoNotify && Modified) {
    const std::string Url = Info.Url;
    Notify(Info);
    LogWrite("File Monitor",
             Format("Notified about change of URL \"%s\" because last modification time changed", UrlForDisplay(Url)));
  }
}

void TTavrelFileMonitor::DropIfUnwatched(const std::string& ResolvedUrl) {
  const auto It = FFiles.find(ResolvedUrl);
  // Above depth 0 an outer Notify still uses the entry; the caller of that outer one comes here
  // again and erases it.
  if (It != FFiles.end() && It->second->NotifyingDepth == 0 && It->second->Listeners.Count() == 0) FFiles.erase(It);
}

void TTavrelFileMonitor::CheckChanges() {
  if (!FPossiblyEnabled || !FEnabled) return;
  // A listener may watch or unwatch files: walk a snapshot of the URLs and find each entry again.
  std::vector<std::string> Urls;
  Urls.reserve(FFiles.size());
  for (const auto& [Url, Info] : FFiles) Urls.push_back(Url);
  for (const std::string& Url : Urls) {
    // An earlier listener may have removed this entry; files first watched during the pass wait
    // for the next check.
    const auto It = FFiles.find(Url);
    if (It == FFiles.end()) continue;
    CheckEntry(*It->second, true);
    DropIfUnwatched(Url);
  }
}

void TTavrelFileMonitor::Changed(const std::string& Url) {
  if (!FPossiblyEnabled || !FEnabled) return;
  const auto It = FFiles.find(ResolveUrl(Url));
  if (It == FFiles.end()) return;
  TFileInfo& Info = *It->second;
  const std::string Resolved = Info.Url;
  // Stored before notifying, so the next CheckChanges does not report the same save again. While
  // disabled this line is not reached, and the save is found when monitoring is switched on.
  Info.LastModified = ReadModified(Info.Url);
  Notify(Info);
  DropIfUnwatched(Resolved);
  LogWrite("File Monitor", Format("Notified about change of URL \"%s\" because changed explicitly by the editor", Url));
}

void TTavrelFileMonitor::MakePossiblyEnabled() {
  // Calling this again once enabled is harmless, whatever is watched by then.
  if (FWatchCalled && !FPossiblyEnabled)
    throw Exception(
        "Too late to call FileMonitor.MakePossiblyEnabled, some file already called Watch (and we optimized it out, "
        "assuming FileMonitor.PossiblyEnabled = false).");
  FPossiblyEnabled = true;
}

void TTavrelFileMonitor::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  // Entries keep their old times while disabled, so changes made meanwhile are reported now.
  if (FEnabled) CheckChanges();
}

void TUrlWatch::Finish(const std::string& Url) {
  // Url must be the one that was watched, as it finds the entry. A refused Watch left Watched
  // false, so nothing is unwatched.
  if (Watched) TTavrelFileMonitor::UnwatchSafe(Url, Callback);
  Watched = false;
}

void TUrlWatch::ChangeUrl(std::string& Url, const std::string& NewUrl) {
  if (NewUrl == Url) return;
  // Has to come before Url is overwritten, since the old value finds the old entry. An empty
  // NewUrl just ends the watch.
  Finish(Url);
  Url = NewUrl;
  if (!Url.empty()) Watched = FileMonitor().Watch(Url, Callback);
}

}  // namespace tavrel
