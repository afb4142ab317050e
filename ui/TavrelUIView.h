// Views: the screens of the application (menu, squad set-up, battle, dialogs). A view fills its
// container, lives in the container's view stack with a lifecycle of its own (start, resume,
// pause, stop) and may load its user interface from a design file when it starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelCallbacks.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TTavrelComponentFactory;

class TTavrelView : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelView, TTavrelUserInterface)

 public:
  explicit TTavrelView(TComponent* Owner);
  ~TTavrelView() override;

  static void Publish(TPropertyTable& T);

  // The container the view was started in; else the application's main container. Raises
  // when there is neither.
  TTavrelContainer* GetContainer() const;
  bool Active() const { return FStartContainer != nullptr; }
  TTavrelContainer* StartContainer() const { return FStartContainer; }
  // Everything this component owns is freed when the view stops.
  TComponent* GetFreeAtStop();

  bool InterceptInput = false;
  bool FreeWhenStopped = false;
  bool Resumed() const { return FResumed; }

  const std::string& DesignUrl() const { return FDesignUrl; }
  void SetDesignUrl(const std::string& Value);
  bool DesignPreload() const { return FDesignPreload; }
  void SetDesignPreload(bool Value);
  TTavrelUserInterface* DesignedRoot() const { return FDesignedRoot; }
  // The owner of every component loaded from the design.
  TComponent* DesignOwner() const { return FDesignOwner; }

  // Events called after the next render of the view, in its following update.
  void WaitForRenderAndCall(const TNotifyEvent& Event) { FWaitingForRender.Add(Event); }

  // Lifecycle, called by the container's view stack.
  void InternalStart(TTavrelContainer* Container);
  void InternalResume();
  void InternalPause();
  void InternalStop();
  void StopIfStarted();

  uint32_t ContainerWidth() const override;
  uint32_t ContainerHeight() const override;
  TRectangle ContainerRect() const override;
  bool ContainerSizeKnown() const override { return true; }
  bool Press(const TInputPressRelease& Event) override;
  bool Release(const TInputPressRelease& Event) override;
  bool Motion(const TInputMotion& Event) override;
  void Update(float SecondsPassed, bool& HandleInput) override;
  void Render() override;
  float UIScale() const override;

  // Whether the view log switch is on (start, resume, pause, stop lines).
  static bool& Log();

 protected:
  virtual void Start() {}
  virtual void Stop() {}
  virtual void Resume() {}
  virtual void Pause() {}
  virtual void AfterStop() {}
  // The reference slot named Name that the design fills, or null; base: none.
  virtual TComponent** DesignSlot(const std::string& Name) { return nullptr; }
  void BeforeDestruction() override;

 private:
  class TDesignOwner;
  friend class TDesignOwner;
  void LoadDesign();
  void UnloadDesign();
  void MakePreload();
  void DropPreload();
  void StartContainerFreed(TFreeNotificationObserver* Sender);

  TTavrelContainer* FStartContainer = nullptr;
  TFreeNotificationObserver* FContainerObserver = nullptr;
  TComponent* FFreeAtStop = nullptr;
  TNotifyEventList FWaitingForRender;
  TNotifyEventList FDue;
  bool FResumed = false;
  std::string FDesignUrl;
  TTavrelUserInterface* FDesignedRoot = nullptr;
  TComponent* FDesignOwner = nullptr;
  bool FDesignPreload = false;
  std::unique_ptr<TTavrelComponentFactory> FDesignFactory;
  std::unique_ptr<TComponent> FPreloadedOwner;
};

class TTavrelViewList : public TTavrelObjectList<TTavrelView> {
 public:
  TTavrelViewList() : TTavrelObjectList<TTavrelView>(false) {}
  // "View stack (N views):" and one line per view with its address.
  std::string ToString() const;
  static std::string ToString(const std::vector<TTavrelView*>& Views);
};

}  // namespace tavrel
