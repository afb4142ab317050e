// The 3D mouse through 3Dconnexion's TDxInput COM driver.
#include "window/platform/TavrelWindowPlatformWin32.h"

#include "window/platform/TavrelInternalTDxInput.h"

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "base/TavrelWin32.h"

namespace tavrel {

namespace {

// Connects to the 3D mouse driver once and keeps raw pointers to its device, sensor and keyboard,
// from which translation and rotation are read on request. Connect has two kinds of failure: if an
// object cannot be created or queried it returns quietly with the code in FLastResult, while a
// failure in a later call throws through OleCheck. Short-lived references sit in TComRef, and the
// three kept pointers are given back by Release.
void OleCheck(HRESULT Result, const char* Call) {
  // FAILED is true for negative codes only, so S_FALSE passes. The cast through uint32_t stops
  // sign extension: 0x80004005 prints as those eight digits, not with leading f's.
  if (FAILED(Result))
    throw EOleSysError(Format("COM call %s failed (HRESULT 0x%.8x)", Call,
                              static_cast<int64_t>(static_cast<uint32_t>(Result))),
                       static_cast<int32_t>(Result));
}

// Releases a COM reference when it goes.
template <typename T>
struct TComRef {
  T* P = nullptr;
  TComRef() = default;
  // Two copies would each release the same reference.
  TComRef(const TComRef&) = delete;
  TComRef& operator=(const TComRef&) = delete;
  ~TComRef() { Reset(); }
  void Reset() {
    if (P) P->Release();
    P = nullptr;
  }
  // For calls that return an interface through a pointer argument. What was held is released
  // first, so reuse does not leak it.
  T** Out() {
    Reset();
    return &P;
  }
  T* operator->() const { return P; }
};

template <typename T>
T* As(void* P) {
  return static_cast<T*>(P);
}

}  // namespace

T3DConnexionDevice::T3DConnexionDevice(const std::wstring& AppName, TCreateInstance CreateInstance) {
  // The caller may supply its own creation function; without one, in-process COM creation is used.
  if (!CreateInstance)
    CreateInstance = [](const void* Class, const void* Interface, void** Object) {
      return static_cast<int32_t>(CoCreateInstance(*static_cast<const GUID*>(Class), nullptr, CLSCTX_INPROC_SERVER,
                                                   *static_cast<const GUID*>(Interface), Object));
    };
  // S_FALSE (initialised on this thread already) also needs its CoUninitialize.
  FComInitialized = SUCCEEDED(CoInitialize(nullptr));
  try {
    Connect(AppName, CreateInstance);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the interfaces and
    // the COM initialisation are given back here.
    Release();
    throw;
  }
}

void T3DConnexionDevice::Connect(const std::wstring& AppName, const TCreateInstance& CreateInstance) {
  TComRef<tdx::IInfo> InfoObject;
  FLastResult = CreateInstance(&tdx::InfoClass, &tdx::InfoInterface, reinterpret_cast<void**>(InfoObject.Out()));
  // Any nonzero code ends the attempt, even a success code such as S_FALSE, and the device stays
  // unloaded without an exception.
  if (FLastResult != 0 || !InfoObject.P) return;
  TComRef<tdx::IInfo> Info;
  FLastResult = InfoObject->QueryInterface(tdx::InfoInterface, reinterpret_cast<void**>(Info.Out()));
  if (FLastResult == 0) {
    BSTR Revision = nullptr;
    OleCheck(Info->RevisionNumber(&Revision), "RevisionNumber");
    if (Revision) {
      // The length comes from the BSTR itself, not from a search for a terminator.
      FDriverVersion = WideToUtf8(std::wstring_view(Revision, SysStringLen(Revision)));
      SysFreeString(Revision);
    }
  }

  TComRef<tdx::ISimpleDevice> DeviceObject;
  FLastResult =
      CreateInstance(&tdx::DeviceClass, &tdx::DeviceInterface, reinterpret_cast<void**>(DeviceObject.Out()));
  if (FLastResult != 0 || !DeviceObject.P) return;
  tdx::ISimpleDevice* Device = nullptr;
  FLastResult = DeviceObject->QueryInterface(tdx::DeviceInterface, reinterpret_cast<void**>(&Device));
  if (FLastResult != 0 || !Device) return;
  // Each interface goes into its field as soon as it is obtained, so if a later OleCheck throws,
  // Release still finds it.
  FDevice = Device;

  OleCheck(Device->Connect(), "ISimpleDevice.Connect");
  BSTR Name = SysAllocStringLen(AppName.data(), static_cast<UINT>(AppName.size()));
  const HRESULT Loaded = Device->LoadPreferences(Name);
  // Freed before the result is checked, because the check may throw.
  SysFreeString(Name);
  OleCheck(Loaded, "ISimpleDevice.LoadPreferences");
  tdx::ISensor* Sensor = nullptr;
  OleCheck(Device->GetSensor(&Sensor), "ISimpleDevice.Sensor");
  FSensor = Sensor;
  tdx::IKeyboard* Keyboard = nullptr;
  OleCheck(Device->GetKeyboard(&Keyboard), "ISimpleDevice.Keyboard");
  FKeyboard = Keyboard;
  LONG Keys = 0;
  OleCheck(Keyboard->GetKeys(&Keys), "IKeyboard.Keys");
  // A zero or negative count gives an empty list.
  FKeyPressed.assign(Keys > 0 ? static_cast<size_t>(Keys) : 0, false);
  // Set last, so the sensor getters refuse to work until every step has succeeded.
  FLoaded = true;
}

T3DConnexionDevice::~T3DConnexionDevice() { Release(); }

void T3DConnexionDevice::Release() {
  if (FSensor) As<tdx::ISensor>(FSensor)->Release();
  if (FKeyboard) As<tdx::IKeyboard>(FKeyboard)->Release();
  if (FDevice) As<tdx::ISimpleDevice>(FDevice)->Release();
  // The interfaces must be gone before CoUninitialize below. Clearing the fields makes a second
  // call do nothing.
  FSensor = FKeyboard = FDevice = nullptr;
  FLoaded = false;
  if (FComInitialized) CoUninitialize();
  FComInitialized = false;
}

void T3DConnexionDevice::GetSensorTranslation(double& X, double& Y, double& Z, double& Length) {
  CheckCondition(FLoaded, "T3DConnexionDevice is not loaded");
  TComRef<tdx::IVector3D> T;
  OleCheck(As<tdx::ISensor>(FSensor)->GetTranslation(T.Out()), "ISensor.Translation");
  OleCheck(T->GetX(&X), "Translation.X");
  OleCheck(T->GetY(&Y), "Translation.Y");
  OleCheck(T->GetZ(&Z), "Translation.Z");
  OleCheck(T->GetLength(&Length), "Translation.Length");
}

void T3DConnexionDevice::GetSensorRotation(double& X, double& Y, double& Z, double& Angle) {
  CheckCondition(FLoaded, "T3DConnexionDevice is not loaded");
  TComRef<tdx::IVector3D> R;
  OleCheck(As<tdx::ISensor>(FSensor)->GetRotation(R.Out()), "ISensor.Rotation");
  OleCheck(R->GetX(&X), "Rotation.X");
  OleCheck(R->GetY(&Y), "Rotation.Y");
  OleCheck(R->GetZ(&Z), "Rotation.Z");
  double Degrees = 0;
  OleCheck(R->GetLength(&Degrees), "Rotation.Angle");
  // The driver reports degrees and callers get radians; the factor is pi / 180, so 90 becomes
  // about 1.5708.
  Angle = Degrees * 0.017453292519943295;
}

std::unique_ptr<T3DMouseDevice> Create3DMouse() {
  try {
    // A driver that cannot be created does not throw, so the result is then a device that is not
    // loaded; null is returned only after an exception.
    return std::make_unique<T3DConnexionDevice>(L"Tavrel Control");
  } catch (const Exception& E) {
    LogWriteFormat("3D Mouse", "Exception %s when initializing T3DConnexionDevice: %s", E.ClassName(), E.Message());
  } catch (const std::exception& E) {
    LogWriteFormat("3D Mouse", "Exception %s when initializing T3DConnexionDevice: %s", "std::exception", E.what());
  }
  return nullptr;
}

}  // namespace tavrel
