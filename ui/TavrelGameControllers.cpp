#include "ui/TavrelGameControllers.h"

#include <cmath>
#include <numbers>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"

namespace tavrel {

namespace {
struct TButtonInfo {
  const char* Caption;
  TGameControllerButtonMeaning Meaning;
};
const TButtonInfo GameControllerButtonTable[GameControllerButtonCount] = {
    {"Y", gmNone},
    {"B", gmCancel},
    {"A", gmConfirm},
    {"X", gmNone},
    {"Left Bumper", gmNone},
    {"Right Bumper", gmNone},
    {"Left Stick Click", gmNone},
    {"Right Stick Click", gmNone},
    {"D-Pad Up", gmNone},
    {"D-Pad Right", gmNone},
    {"D-Pad Down", gmNone},
    {"D-Pad Left", gmNone},
    {"View", gmNone},
    {"Menu", gmNone},
    {"Guide", gmNone},
    {"Share", gmNone},
};
const TGameControllerButton ButtonMap[12] = {gbSouth,        gbEast,          gbWest, gbNorth,
                                             gbLeftBumper,   gbRightBumper,   gbView, gbMenu,
                                             gbLeftStickClick, gbRightStickClick, gbGuide, gbShare};
const char* const Category = "TavrelGameControllers";
}  // namespace

TInternalControllerManagerBackend::TInternalControllerManagerBackend(TGameControllers* Manager) : FManager(Manager) {}

TInternalControllerBackend::TInternalControllerBackend(TGameController* Controller) : FController(Controller) {
  Controller->FInternalBackend.reset(this);
}

void TInternalControllerBackend::SetControllerName(const std::string& Value) { FController->Name = Value; }
void TInternalControllerBackend::SetControllerIndex(int32_t Value) { FController->Index = Value; }

TGameController::TGameController() = default;
TGameController::~TGameController() = default;

std::string TGameController::ButtonCaption(TGameControllerButton Button) {
  return Button < GameControllerButtonCount ? GameControllerButtonTable[Button].Caption : "";
}

TGameControllerButtonMeaning TGameController::ButtonMeaning(TGameControllerButton Button) {
  return Button < GameControllerButtonCount ? GameControllerButtonTable[Button].Meaning : gmNone;
}

// ---------------------------------------------------------------------------------------------
// Joystick mapping

TJoystickControllerManagerBackend::TJoystickControllerManagerBackend(TGameControllers* Manager,
                                                                     std::unique_ptr<TJoystickApi> Api)
    : TInternalControllerManagerBackend(Manager), FApi(std::move(Api)) {}

void TJoystickControllerManagerBackend::Initialize() {
  const uint32_t N = FApi->NumDevs();
  for (uint32_t Id = 0; Id < N; ++Id) {
    auto Controller = std::make_unique<TGameController>();
    auto* B = new TJoystickControllerBackend(Controller.get());
    B->JoyId = Id;
    if (FApi->GetDevCaps(Id, B->Caps) != 0 && FApi->GetDevCaps(Id, B->Caps) != 0) continue;
    B->SetControllerName(B->Caps.Name.substr(0, 32));
    B->ButtonsCount = static_cast<int32_t>(B->Caps.NumButtons);
    B->AxesCount = static_cast<int32_t>(B->Caps.NumAxes);
    int Next = 2;
    B->AxisMap[0] = 0;
    B->AxisMap[1] = 1;
    static const uint32_t Bits[4] = {1, 2, 4, 8};
    for (int A = 0; A < 4; ++A)
      if (B->Caps.Caps & Bits[A]) {
        B->AxisFlags |= Bits[A];
        if (Next < 6) B->AxisMap[Next++] = A + 2;
      }
    if (B->Caps.Caps & 16) {
      B->AxisFlags |= 16;
      B->AxesCount += 2;
    }
    TJoystickApi::TState State;
    const int32_t R = FApi->GetPos(Id, State);
    const std::string& Name = Controller->Name;
    if (R == TJoystickApi::ResultOk) {
      LogWriteFormat(Category, "Detected game controller: %s (Windows Id: %d); Axes: %d; Buttons: %d", Name, Id,
                     B->AxesCount, B->ButtonsCount);
      B->SetControllerIndex(Manager()->List().Count());
      Manager()->List().Add(Controller.release());
    } else if (R == TJoystickApi::ResultUnplugged) {
      LogWriteFormat(Category,
                     "Detected game controller: %s (Windows Id: %d), but it will not be added because it seems to "
                     "have been disconnected from the system recently (JOYERR_UNPLUGGED).",
                     Name, Id);
    } else {
      LogWarningFormat(Category, "Detected game controller: %s (Windows Id: %d), but it cannot be added due to an error %d.",
                       Name, Id, R);
    }
  }
}

void TJoystickControllerManagerBackend::Poll() {
  bool Disconnected = false;
  const int32_t Count = Manager()->List().Count();
  for (int32_t I = 0; I < Count; ++I) {
    TGameController* C = Manager()->List().Items(I);
    auto* B = dynamic_cast<TJoystickControllerBackend*>(C->InternalBackend());
    if (!B) throw EConvertError("Invalid type cast: game controller backend is not a joystick backend");
    TJoystickApi::TState State;
    const int32_t R = FApi->GetPos(B->JoyId, State);
    if (R == TJoystickApi::ResultOk) {
      for (int J = 0; J < B->AxesCount && J < 6; ++J) {
        const int A = B->AxisMap[J];
        const double Min = B->Caps.Min[A], Max = B->Caps.Max[A];
        // A degenerate range reports the middle.
        B->AxisValues[A] =
            Max == Min ? 0.0f : static_cast<float>(-1.0 + (static_cast<double>(State.Pos[A]) - Min) / (Max - Min) * 2.0);
      }
      const uint32_t Pov = State.Pov & 65535;
      if ((B->AxisFlags & 16) && Pov != 65535) {
        const double Angle = Pov / 100.0 * std::numbers::pi / 180.0;
        const double S = std::sin(Angle), Co = std::cos(Angle);
        C->Pressed[gbDPadUp] = std::abs(Co - 1) < 0.0001;
        C->Pressed[gbDPadDown] = std::abs(Co + 1) < 0.0001;
        C->Pressed[gbDPadLeft] = std::abs(S + 1) < 0.0001;
        C->Pressed[gbDPadRight] = std::abs(S - 1) < 0.0001;
      } else {
        C->Pressed[gbDPadUp] = C->Pressed[gbDPadDown] = C->Pressed[gbDPadLeft] = C->Pressed[gbDPadRight] = false;
      }
      for (int K = 0; K < B->ButtonsCount && K <= 31; ++K)
        if (K < 12) C->Pressed[ButtonMap[K]] = (State.Buttons >> K) & 1;
    } else if (R == TJoystickApi::ResultParams) {
      LogWarningFormatNoCategory("Controller %s (Windows Id: %d) parameters are no longer valid (JOYERR_PARMS), "
                                 "possibly disconnected?",
                                 C->Name, B->JoyId);
    } else if (R == TJoystickApi::ResultUnplugged) {
      LogWriteFormatNoCategory("Controller %s (Windows Id: %d) was disconnected (JOYERR_UNPLUGGED)", C->Name,
                               B->JoyId);
      Disconnected = true;
    } else {
      LogWarningFormatNoCategory("Controller %s (Windows Id: %d) error %d", C->Name, B->JoyId, R);
    }
  }
  if (Disconnected) Manager()->ControllerDisconnected();
}

// ---------------------------------------------------------------------------------------------
// TGameControllers

namespace {
// No joystick interface on this platform yet: no device.
class TNoJoystickApi : public TJoystickApi {
 public:
  uint32_t NumDevs() override { return 0; }
  int32_t GetDevCaps(uint32_t, TCaps&) override { return 1; }
  int32_t GetPos(uint32_t, TState&) override { return 1; }
};
}  // namespace

TGameControllers::TGameControllers()
    : FBackend(std::make_unique<TJoystickControllerManagerBackend>(this, std::make_unique<TNoJoystickApi>())) {}

TGameControllers::~TGameControllers() {
  FList.Clear();
  FBackend.reset();
}

void TGameControllers::SetBackend(std::unique_ptr<TInternalControllerManagerBackend> Value) {
  FList.Clear();
  FBackend = std::move(Value);
}

void TGameControllers::Initialize() {
  FInitialized = true;
  if (dynamic_cast<TExplicitControllerManagerBackend*>(FBackend.get())) return;
  FList.Clear();
  FBackend->Initialize();
  if (OnChange) OnChange(nullptr);
}

void TGameControllers::Poll() {
  if (FInitialized) FBackend->Poll();
}

void TGameControllers::DevicesChanged() {
  if (FInitialized) Initialize();
}

void TGameControllers::ControllerDisconnected() {
  if (FInitialized) Initialize();
}

namespace {
std::unique_ptr<TGameControllers>& GlobalControllers() {
  static std::unique_ptr<TGameControllers> G;
  return G;
}
}  // namespace

TGameControllers* Controllers() {
  auto& G = GlobalControllers();
  if (!G) G = std::make_unique<TGameControllers>();
  return G.get();
}

bool ControllersCreated() { return GlobalControllers() != nullptr; }

void FinalizeGameControllers() { GlobalControllers().reset(); }

}  // namespace tavrel
