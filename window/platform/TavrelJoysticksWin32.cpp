// Joysticks and gamepads through the multimedia joystick functions of winmm.
#include "window/platform/TavrelWindowPlatformWin32.h"

#include <windows.h>
#include <mmsystem.h>

#include <map>

#include "base/TavrelWin32.h"

namespace tavrel {

namespace {

// Adapts the winmm joystick calls to TJoystickApi, copying their records into the interface's own
// and returning 0 or the winmm error code. GetDevCaps also remembers the capability flags of each
// device, which GetPos uses to choose what to request, so capabilities are best read before
// positions.
class TWinmmJoystickApi : public TJoystickApi {
 public:
  uint32_t NumDevs() override { return joyGetNumDevs(); }

  int32_t GetDevCaps(uint32_t Id, TCaps& Caps) override {
    JOYCAPSW C{};
    const MMRESULT R = joyGetDevCapsW(Id, &C, sizeof(C));
    if (R != JOYERR_NOERROR) return static_cast<int32_t>(R);
    // The count stops at the array's end, so a name that fills it without a terminator is not
    // overrun.
    size_t Length = 0;
    while (Length < std::size(C.szPname) && C.szPname[Length] != 0) ++Length;
    Caps.Name = WideToUtf8(std::wstring_view(C.szPname, Length));
    // The order X, Y, Z, R, U, V is the same as in GetPos, so State.Pos[I] belongs with Min[I] and
    // Max[I].
    const UINT Min[6] = {C.wXmin, C.wYmin, C.wZmin, C.wRmin, C.wUmin, C.wVmin};
    const UINT Max[6] = {C.wXmax, C.wYmax, C.wZmax, C.wRmax, C.wUmax, C.wVmax};
    for (int I = 0; I < 6; ++I) {
      Caps.Min[I] = Min[I];
      Caps.Max[I] = Max[I];
    }
    Caps.NumButtons = C.wNumButtons;
    Caps.NumAxes = C.wNumAxes;
    Caps.Caps = C.wCaps;
    FCaps[Id] = C.wCaps;
    return 0;
  }

  int32_t GetPos(uint32_t Id, TState& State) override {
    JOYINFOEX Info{};
    Info.dwSize = sizeof(Info);
    Info.dwFlags = JOY_RETURNALL | JOY_USEDEADZONE;
    const auto It = FCaps.find(Id);
    // Continuous hat angles are requested only from a device known to support them; one whose
    // capabilities were not read gets the plain request.
    if (It != FCaps.end() && (It->second & JOYCAPS_POVCTS)) Info.dwFlags |= JOY_RETURNPOVCTS;
    const MMRESULT R = joyGetPosEx(Id, &Info);
    if (R != JOYERR_NOERROR) return static_cast<int32_t>(R);
    const DWORD Pos[6] = {Info.dwXpos, Info.dwYpos, Info.dwZpos, Info.dwRpos, Info.dwUpos, Info.dwVpos};
    for (int I = 0; I < 6; ++I) State.Pos[I] = Pos[I];
    State.Buttons = Info.dwButtons;
    State.Pov = Info.dwPOV;
    return 0;
  }

 private:
  // wCaps of each device read, for its readings' flags.
  std::map<uint32_t, UINT> FCaps;
};

}  // namespace

std::unique_ptr<TJoystickApi> MakeWinmmJoystickApi() { return std::make_unique<TWinmmJoystickApi>(); }

}  // namespace tavrel
