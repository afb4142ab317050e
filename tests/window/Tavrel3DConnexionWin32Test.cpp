// The 3D mouse through its COM driver: a fake driver's objects (made by the device's creation
// hook) for the connection sequence, the readings and the refusal; the real CoCreateInstance for
// a machine without the driver.
#include <gtest/gtest.h>

#include <string>

#include "window/platform/TavrelWindowPlatformWin32.h"
// windows.h after the platform's header, whose PeekMessage and DispatchMessage it would rename.
#include "window/platform/TavrelInternalTDxInput.h"

using namespace tavrel;

namespace {

// A COM object of one interface that counts its references (it lives on the test's stack).
template <class I>
class TFake : public I {
 public:
  explicit TFake(const GUID& Iid) : FIid(Iid) {}
  LONG Refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override {
    if (IsEqualGUID(Riid, FIid) || IsEqualGUID(Riid, IID_IUnknown) || IsEqualGUID(Riid, IID_IDispatch)) {
      AddRef();
      *Object = this;
      return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++Refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--Refs); }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 private:
  GUID FIid;
};

const GUID VectorIid = {0x11111111, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

class TFakeVector : public TFake<tdx::IVector3D> {
 public:
  TFakeVector(double AX, double AY, double AZ, double AW) : TFake(VectorIid), X(AX), Y(AY), Z(AZ), W(AW) {}
  double X, Y, Z, W;
  HRESULT STDMETHODCALLTYPE GetX(double* V) override { return *V = X, S_OK; }
  HRESULT STDMETHODCALLTYPE PutX(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetY(double* V) override { return *V = Y, S_OK; }
  HRESULT STDMETHODCALLTYPE PutY(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetZ(double* V) override { return *V = Z, S_OK; }
  HRESULT STDMETHODCALLTYPE PutZ(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLength(double* V) override { return *V = W, S_OK; }
};

class TFakeSensor : public TFake<tdx::ISensor> {
 public:
  TFakeSensor() : TFake(tdx::SensorInterface) {}
  TFakeVector Translation{1, 2, 3, 3.7416573867739413}, Rotation{0, 1, 0, 90};
  HRESULT STDMETHODCALLTYPE GetTranslation(tdx::IVector3D** V) override {
    Translation.AddRef();
    *V = &Translation;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRotation(tdx::IVector3D** V) override {
    Rotation.AddRef();
    *V = &Rotation;
    return S_OK;
  }
};

class TFakeKeyboard : public TFake<tdx::IKeyboard> {
 public:
  TFakeKeyboard() : TFake(tdx::KeyboardInterface) {}
  HRESULT STDMETHODCALLTYPE GetKeys(LONG* Count) override { return *Count = 2, S_OK; }
};

class TFakeDevice : public TFake<tdx::ISimpleDevice> {
 public:
  TFakeDevice() : TFake(tdx::DeviceInterface) {}
  HRESULT ConnectResult = S_OK;
  std::wstring AppName;
  TFakeSensor Sensor;
  TFakeKeyboard Keyboard;
  HRESULT STDMETHODCALLTYPE Connect() override { return ConnectResult; }
  HRESULT STDMETHODCALLTYPE Disconnect() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetSensor(tdx::ISensor** V) override {
    Sensor.AddRef();
    *V = &Sensor;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetKeyboard(tdx::IKeyboard** V) override {
    Keyboard.AddRef();
    *V = &Keyboard;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetType(LONG* V) override { return *V = 6, S_OK; }
  HRESULT STDMETHODCALLTYPE GetIsConnected(VARIANT_BOOL* V) override { return *V = VARIANT_TRUE, S_OK; }
  HRESULT STDMETHODCALLTYPE LoadPreferences(BSTR Name) override {
    AppName.assign(Name, SysStringLen(Name));
    return S_OK;
  }
};

class TFakeInfo : public TFake<tdx::IInfo> {
 public:
  TFakeInfo() : TFake(tdx::InfoInterface) {}
  HRESULT STDMETHODCALLTYPE RevisionNumber(BSTR* Revision) override {
    *Revision = SysAllocString(L"3.17.7");
    return S_OK;
  }
};

// The driver's objects as the creation hook makes them; Device null: the device's class is not
// registered.
struct TFakeDriver {
  TFakeInfo Info;
  TFakeDevice* Device = nullptr;
  T3DConnexionDevice::TCreateInstance Hook() {
    return [this](const void* Class, const void*, void** Object) -> int32_t {
      if (IsEqualGUID(*static_cast<const GUID*>(Class), tdx::InfoClass)) {
        Info.AddRef();
        *Object = static_cast<IDispatch*>(&Info);
        return S_OK;
      }
      if (Device) {
        Device->AddRef();
        *Object = static_cast<IDispatch*>(Device);
        return S_OK;
      }
      *Object = nullptr;
      return REGDB_E_CLASSNOTREG;
    };
  }
};

}  // namespace

TEST(Mouse3DWin32, WithoutTheDriverNotLoaded) {
  T3DConnexionDevice D(L"Tavrel Control");
  EXPECT_FALSE(D.Loaded());
  EXPECT_LT(D.LastResult(), 0);
  EXPECT_EQ(D.DriverVersion(), "");
  std::unique_ptr<T3DMouseDevice> FromContainer = Create3DMouse();
  ASSERT_NE(FromContainer, nullptr);
  EXPECT_FALSE(FromContainer->Loaded());
}

TEST(Mouse3DWin32, ConnectsAndReads) {
  TFakeDevice Device;
  TFakeDriver Driver;
  Driver.Device = &Device;
  {
    T3DConnexionDevice D(L"Tavrel Control", Driver.Hook());
    ASSERT_TRUE(D.Loaded());
    EXPECT_EQ(D.LastResult(), 0);
    EXPECT_EQ(D.DriverVersion(), "3.17.7");
    EXPECT_EQ(Device.AppName, L"Tavrel Control");
    EXPECT_EQ(D.KeyPressed(), std::vector<bool>(2, false));
    double X = 0, Y = 0, Z = 0, W = 0;
    D.GetSensorTranslation(X, Y, Z, W);
    EXPECT_EQ(X, 1);
    EXPECT_EQ(Y, 2);
    EXPECT_EQ(Z, 3);
    EXPECT_DOUBLE_EQ(W, 3.7416573867739413);
    D.GetSensorRotation(X, Y, Z, W);
    EXPECT_EQ(Y, 1);
    EXPECT_NEAR(W, 1.5707963, 1e-7);
  }
  // Every reference is given back.
  EXPECT_EQ(Driver.Info.Refs, 1);
  EXPECT_EQ(Device.Refs, 1);
  EXPECT_EQ(Device.Sensor.Refs, 1);
  EXPECT_EQ(Device.Keyboard.Refs, 1);
  EXPECT_EQ(Device.Sensor.Translation.Refs, 1);
  EXPECT_EQ(Device.Sensor.Rotation.Refs, 1);
}

TEST(Mouse3DWin32, DeviceMissingOrRefusing) {
  // The information object alone: the version is known, the device not loaded.
  TFakeDriver Driver;
  {
    T3DConnexionDevice D(L"Tavrel Control", Driver.Hook());
    EXPECT_FALSE(D.Loaded());
    EXPECT_EQ(D.LastResult(), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(D.DriverVersion(), "3.17.7");
  }
  // A device that refuses to connect: the constructor raises, and lets go of it.
  TFakeDevice Device;
  Device.ConnectResult = E_FAIL;
  Driver.Device = &Device;
  EXPECT_THROW(T3DConnexionDevice(L"Tavrel Control", Driver.Hook()), EOleSysError);
  EXPECT_EQ(Device.Refs, 1);
  EXPECT_EQ(Driver.Info.Refs, 1);
}
