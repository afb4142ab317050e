// Helpers of the user-interface tests: a container of a given size without a window, a control
// that records its handler calls, and log capture.
#pragma once

#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"

namespace tavrel::test {

// Stands in for the parts a user-interface test would otherwise need a window for: a container
// whose size, open state and focus are plain fields, a control that logs its handler calls, and a
// listener for warnings. Controls append to a log owned by the test, so calls to several controls
// can be checked in one common order. Flags set on a control beforehand decide what its handlers
// answer.
class TTestContainer : public TTavrelContainer {
 public:
  explicit TTestContainer(int32_t W = 800, int32_t H = 600, bool Open = true)
      : TTavrelContainer(nullptr), FW(W), FH(H), FOpen(Open) {}
  int32_t Width() const override { return FW; }
  int32_t Height() const override { return FH; }
  bool GLInitialized() const override { return FOpen; }
  // Changes the reported size and nothing more; no Resize is sent to the controls from here.
  void SetSize(int32_t W, int32_t H) {
    FW = W;
    FH = H;
  }
  // Like SetSize, this sends no open or close notification.
  void SetOpen(bool Value) { FOpen = Value; }
  void SetInternalCursor(TMouseCursor Value) override { LastCursor = Value; }
  void Invalidate() override { ++Invalidates; }
  bool Focused() const override { return FocusedValue; }
  TMouseCursor LastCursor = mcDefault;
  int Invalidates = 0;
  bool FocusedValue = true;

 private:
  int32_t FW, FH;
  bool FOpen;
};

// Records handler calls as "<name>.<handler>" lines into a shared log.
class TLogControl : public TTavrelUserInterface {
 public:
  TLogControl(TComponent* Owner, const std::string& AName, std::vector<std::string>* ALog)
      : TTavrelUserInterface(Owner), Log(ALog) {
    SetName(AName);
  }
  // Not owned: the vector must outlive the control, because the handlers write to it without a
  // null check.
  std::vector<std::string>* Log;
  bool HandlePress = false, HandlePreviewPress = false, HandleRelease = false, HandleMotion = false;
  bool TakeInput = false;
  int Opens = 0, Closes = 0, Resizes = 0, Renders = 0, Updates = 0;
  std::vector<bool> UpdateHandleInput;
  std::vector<TInputMotion> Motions;

  bool PreviewPress(const TInputPressRelease&) override {
    Log->push_back(Name() + ".PreviewPress");
    return HandlePreviewPress;
  }
  bool Press(const TInputPressRelease& E) override {
    Log->push_back(Name() + ".Press");
    // The base class runs first whatever HandlePress says, so the flag can only turn an unhandled
    // press into a handled one.
    return TTavrelUserInterface::Press(E) || HandlePress;
  }
  bool Release(const TInputPressRelease&) override {
    Log->push_back(Name() + ".Release");
    return HandleRelease;
  }
  bool Motion(const TInputMotion& E) override {
    Log->push_back(Name() + ".Motion");
    Motions.push_back(E);
    return HandleMotion;
  }
  void Update(float S, bool& HandleInput) override {
    ++Updates;
    // Stores the value as it came in, before TakeInput can clear it.
    UpdateHandleInput.push_back(HandleInput);
    Log->push_back(Name() + ".Update");
    // Cleared before the base call, so the base update already sees the input as taken.
    if (TakeInput) HandleInput = false;
    TTavrelUserInterface::Update(S, HandleInput);
  }
  void GLContextOpen() override {
    ++Opens;
    TTavrelUserInterface::GLContextOpen();
  }
  void GLContextClose() override {
    // Asked before the base call, while the control still has its old state. A close of a control
    // that was not open is not counted, whereas Opens counts every call.
    if (GLInitialized()) ++Closes;
    TTavrelUserInterface::GLContextClose();
  }
  void Resize() override { ++Resizes; }
  void Render() override {
    ++Renders;
    Log->push_back(Name() + ".Render");
  }
};

// Collects the warnings written to the log while alive.
class TWarningCapture {
 public:
  // The listener is registered with this object's address, so the object must not move while it is
  // alive. The destructor builds an equal event from the same object and method to remove it.
  TWarningCapture() { ApplicationProperties()->OnWarning().Add(TWarningEvent(this, &TWarningCapture::Add)); }
  ~TWarningCapture() { ApplicationProperties()->OnWarning().Remove(TWarningEvent(this, &TWarningCapture::Add)); }
  std::vector<std::string> Messages;
  std::vector<std::string> Categories;
  bool Contains(const std::string& Part) const {
    for (const std::string& M : Messages)
      if (M.find(Part) != std::string::npos) return true;
    return false;
  }

 private:
  void Add(const std::string& Category, const std::string& Message) {
    // Both lists grow together, so the same index gives a message and its category.
    Categories.push_back(Category);
    Messages.push_back(Message);
  }
};

}  // namespace tavrel::test
