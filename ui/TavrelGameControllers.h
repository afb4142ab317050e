// Game controllers: the list of attached gamepads and joysticks with 16 named buttons, two
// sticks and two triggers. The platform reads raw joystick states through a small joystick
// interface (TJoystickApi); the mapping of axes, hat and buttons to the controller's state is
// done here, the same on every platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelComponents.h"
#include "math/TavrelVectors.h"
#include "ui/TavrelKeysMouse.h"

namespace tavrel {

class TGameControllers;
class TGameController;
class TInternalControllerBackend;

// The raw joystick access of a platform, in the shape of the multimedia joystick functions.
class TJoystickApi {
 public:
  // The capabilities of one device; axis ranges of X, Y, Z, R, U, V.
  struct TCaps {
    std::string Name;
    uint32_t Min[6] = {0, 0, 0, 0, 0, 0};
    uint32_t Max[6] = {65535, 65535, 65535, 65535, 65535, 65535};
    uint32_t NumButtons = 0;
    uint32_t NumAxes = 2;
    // Bits: 1 Z, 2 R, 4 U, 8 V, 16 POV hat, 64 continuous POV.
    uint32_t Caps = 0;
  };
  // One reading: axis positions X, Y, Z, R, U, V, the button bits and the hat (hundredths of
  // a degree, 65535 when centred).
  struct TState {
    uint32_t Pos[6] = {0, 0, 0, 0, 0, 0};
    uint32_t Buttons = 0;
    uint32_t Pov = 65535;
  };
  static constexpr int32_t ResultOk = 0;
  static constexpr int32_t ResultParams = 165;
  static constexpr int32_t ResultUnplugged = 167;

  virtual ~TJoystickApi() = default;
  virtual uint32_t NumDevs() = 0;
  // 0 on success.
  virtual int32_t GetDevCaps(uint32_t Id, TCaps& Caps) = 0;
  virtual int32_t GetPos(uint32_t Id, TState& State) = 0;
};

class TInternalControllerManagerBackend {
 public:
  explicit TInternalControllerManagerBackend(TGameControllers* Manager);
  virtual ~TInternalControllerManagerBackend() = default;
  TGameControllers* Manager() const { return FManager; }
  virtual void Initialize() = 0;
  virtual void Poll() = 0;

 private:
  TGameControllers* FManager;
};

// Detects and polls nothing; with it Initialize keeps the list.
class TExplicitControllerManagerBackend : public TInternalControllerManagerBackend {
 public:
  using TInternalControllerManagerBackend::TInternalControllerManagerBackend;
  void Initialize() override {}
  void Poll() override {}
};

class TInternalControllerBackend {
 public:
  // Stores Controller and makes itself its InternalBackend (the controller owns it).
  explicit TInternalControllerBackend(TGameController* Controller);
  virtual ~TInternalControllerBackend() = default;
  TGameController* Controller() const { return FController; }
  void SetControllerName(const std::string& Value);
  void SetControllerIndex(int32_t Value);
  virtual TVector2 AxisLeft() const = 0;
  virtual TVector2 AxisRight() const = 0;
  virtual float AxisLeftTrigger() const = 0;
  virtual float AxisRightTrigger() const = 0;

 private:
  TGameController* FController;
};

class TGameController {
 public:
  TGameController();
  ~TGameController();
  std::string Name;
  int32_t Index = 0;
  bool PressedReported[GameControllerButtonCount] = {};
  bool Pressed[GameControllerButtonCount] = {};
  TInternalControllerBackend* InternalBackend() const { return FInternalBackend.get(); }

  static std::string ButtonCaption(TGameControllerButton Button);
  static TGameControllerButtonMeaning ButtonMeaning(TGameControllerButton Button);

 private:
  friend class TInternalControllerBackend;
  std::unique_ptr<TInternalControllerBackend> FInternalBackend;
};

// The mapping of joystick readings (through a TJoystickApi) to controllers.
class TJoystickControllerManagerBackend : public TInternalControllerManagerBackend {
 public:
  // Api: owned.
  TJoystickControllerManagerBackend(TGameControllers* Manager, std::unique_ptr<TJoystickApi> Api);
  void Initialize() override;
  void Poll() override;
  TJoystickApi& Api() { return *FApi; }

 private:
  std::unique_ptr<TJoystickApi> FApi;
};

class TJoystickControllerBackend : public TInternalControllerBackend {
 public:
  using TInternalControllerBackend::TInternalControllerBackend;
  uint32_t JoyId = 0;
  TJoystickApi::TCaps Caps;
  uint32_t AxisFlags = 0;
  int32_t AxesCount = 0;
  int32_t ButtonsCount = 0;
  float AxisValues[6] = {0, 0, 0, 0, 0, 0};
  int32_t AxisMap[6] = {0, 0, 0, 0, 0, 0};

  TVector2 AxisLeft() const override { return {AxisValues[0], -AxisValues[1]}; }
  TVector2 AxisRight() const override { return {AxisValues[4], -AxisValues[3]}; }
  float AxisLeftTrigger() const override { return AxisValues[2] > 0 ? AxisValues[2] : 0.0f; }
  float AxisRightTrigger() const override { return AxisValues[2] < 0 ? -AxisValues[2] : 0.0f; }
};

class TGameControllers {
 public:
  // With the platform's backend; without a joystick interface on this platform, one that
  // finds no controller.
  TGameControllers();
  ~TGameControllers();
  TGameControllers(const TGameControllers&) = delete;
  TGameControllers& operator=(const TGameControllers&) = delete;

  TInternalControllerManagerBackend& Backend() { return *FBackend; }
  // Replaces the backend (the list is cleared).
  void SetBackend(std::unique_ptr<TInternalControllerManagerBackend> Value);
  TTavrelObjectList<TGameController>& List() { return FList; }
  bool Initialized() const { return FInitialized; }
  TNotifyEvent OnChange;

  void Initialize();
  void Poll();
  void DevicesChanged();
  void ControllerDisconnected();
  int32_t Count() const { return FList.Count(); }
  TGameController* Items(int32_t Index) const { return FList.Items(Index); }

 private:
  std::unique_ptr<TInternalControllerManagerBackend> FBackend;
  TTavrelObjectList<TGameController> FList{true};
  bool FInitialized = false;
};

// The global manager, made on first call.
TGameControllers* Controllers();
// True when Controllers was called (the container polls only then).
bool ControllersCreated();
void FinalizeGameControllers();

}  // namespace tavrel
