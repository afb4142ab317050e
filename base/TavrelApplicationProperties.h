// The application-wide object: identity of the running application, a few global switches, and
// the listener lists through which modules hear about application-wide moments.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/TavrelCallbacks.h"
#include "base/TavrelComponents.h"

namespace tavrel {

// The engine's version text and web address (shown by the version banner and the log header).
inline constexpr const char* TavrelEngineVersion = "0.1.0";
inline constexpr const char* TavrelEngineWebAddress = "https://tavrel.org/";

// A plain procedure called when a rendering context opens or closes.
using TGLContextEvent = TProcedure;
// A warning that went through the log: (category, possibly empty; message).
using TWarningEvent = TDelegate<void(const std::string& Category, const std::string& Message)>;
// A complete log line, with its line end.
using TLogEvent = TDelegate<void(const std::string& Message)>;

using TGLContextEventList = TSafeCallbackList<TGLContextEvent>;
using TWarningEventList = TSafeCallbackList<TWarningEvent>;
using TLogEventList = TSafeCallbackList<TLogEvent>;

class TTavrelApplicationProperties : public TObject {
 public:
  TTavrelApplicationProperties();
  ~TTavrelApplicationProperties() override;

  // True between the first context-open notification and the context-close notification.
  bool IsGLContextOpen() const { return FIsGLContextOpen; }
  // Whether opening files and configuration URLs is reliable now.
  bool FilesAccessible() const { return FFilesAccessible; }
  void SetFilesAccessible(bool Value) { FFilesAccessible = Value; }

  TGLContextEventList& OnGLContextEarlyOpen() { return FOnGLContextEarlyOpen; }
  TGLContextEventList& OnGLContextOpen() { return FOnGLContextOpen; }
  TGLContextEventList& OnGLContextClose() { return FOnGLContextClose; }
  TNotifyEventList& OnUpdate() { return FOnUpdate; }
  TNotifyEventList& OnInitializeJavaActivity() { return FOnInitializeJavaActivity; }
  TNotifyEventList& OnGLContextOpenNotify() { return FOnGLContextOpenNotify; }
  TNotifyEventList& OnGLContextCloseNotify() { return FOnGLContextCloseNotify; }
  TNotifyEventList& OnPause() { return FOnPause; }
  TNotifyEventList& OnResume() { return FOnResume; }
  TNotifyEventList& OnUserInput() { return FOnUserInput; }
  TWarningEventList& OnWarning() { return FOnWarning; }
  TLogEventList& OnLog() { return FOnLog; }

  const std::string& Version() const { return FVersion; }
  void SetVersion(const std::string& Value) { FVersion = Value; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  bool TouchScreen() const { return FTouchScreen; }
  void SetTouchScreen(bool Value) { FTouchScreen = Value; }
  // Upper bound on updates per second; 0 or less means no limit.
  float FrameRateLimit() const { return FFrameRateLimit; }
  void SetFrameRateLimit(float Value) { FFrameRateLimit = Value; }

  // Sets IsGLContextOpen, then the early-open procedures (adding order).
  void NotifyGLContextEarlyOpen();
  // Sets IsGLContextOpen, then the open procedures and the open listeners (adding order).
  void NotifyGLContextOpen();
  // The close listeners, then the close procedures (both in reverse adding order); then clears
  // IsGLContextOpen.
  void NotifyGLContextClose();
  // Frees the queued components, calls the update listeners, then runs the calls that other
  // threads queued for the main thread.
  void NotifyUpdate();
  void NotifyInitializeJavaActivity();
  void NotifyUserInput();
  // Called by the log for every warning and every line.
  void NotifyWarning(const std::string& Category, const std::string& Message);
  void NotifyLog(const std::string& Line);

  // Frees the components queued with FreeDelayed, each exactly once.
  void FreeQueuedObjects();
  // Queues Component to be freed by the next NotifyUpdate or FreeQueuedObjects (queuing it
  // again changes nothing). A component deleted meanwhile drops out of the queue.
  void FreeDelayed(TComponent* Component);

  // The banner that --version prints.
  std::string VersionBanner() const;
  // Whether failures that could be reported later are raised at once; true on this platform.
  static bool UseExceptions() { return true; }

  // One-time release initialisation; a general exception when release or debug initialisation
  // already ran.
  void InitializeRelease();
  // One-time debug initialisation: runs the debug procedures.
  void InitializeDebug();
  // Adds a debug procedure; runs it at once when debug initialisation already ran.
  void AddInitializeDebugProcedure(TProcedure Procedure);

 private:
  class TFreeQueue;

  bool FIsGLContextOpen = false;
  bool FFilesAccessible = true;
  TGLContextEventList FOnGLContextEarlyOpen;
  TGLContextEventList FOnGLContextOpen;
  TGLContextEventList FOnGLContextClose;
  TNotifyEventList FOnUpdate;
  TNotifyEventList FOnInitializeJavaActivity;
  TNotifyEventList FOnGLContextOpenNotify;
  TNotifyEventList FOnGLContextCloseNotify;
  TNotifyEventList FOnPause;
  TNotifyEventList FOnResume;
  TNotifyEventList FOnUserInput;
  TWarningEventList FOnWarning;
  TLogEventList FOnLog;
  TProcedureList FDebugProcedures;
  std::string FVersion;
  bool FTouchScreen = false;
  float FFrameRateLimit = 120.0f;
  std::string FCaption;
  bool FDebugInitialized = false;
  bool FReleaseInitialized = false;
  std::unique_ptr<TFreeQueue> FFreeQueue;
};

// The one application-properties object; created on first use unless CreateIfMissing is false
// (then null when none exists).
TTavrelApplicationProperties* ApplicationProperties(bool CreateIfMissing = true);
// Module finalisation: frees the object and forgets the application name.
void ApplicationPropertiesFinalize();

// The application name given last, else the executable's file name without directory and
// extension. The configuration directory and the log file are named after it.
std::string ApplicationName();
void SetApplicationName(const std::string& Value);

// Calls that other threads queue for the main thread; NotifyUpdate runs them.
void QueueMainThreadCall(std::function<void()> Call);
// Runs (without waiting) every call queued so far, in queuing order.
void RunQueuedMainThreadCalls();
// Whether the calling thread is the process's main thread.
bool IsMainThread();

}  // namespace tavrel
