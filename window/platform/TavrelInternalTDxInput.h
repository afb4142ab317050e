// The COM interfaces of 3Dconnexion's TDxInput driver that the 3D mouse uses, declared by their
// vtable slots (each derives from IDispatch, so the first own method is slot 7). Windows only
// (includes windows.h).
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace tavrel::tdx {

// {1A960ECE-0E57-4A68-B694-8373114F1FF4}, {00612962-8FB6-47B2-BF98-4E8C0FF5F559}
inline constexpr GUID InfoClass = {0x1A960ECE, 0x0E57, 0x4A68, {0xB6, 0x94, 0x83, 0x73, 0x11, 0x4F, 0x1F, 0xF4}};
inline constexpr GUID InfoInterface = {0x00612962, 0x8FB6, 0x47B2, {0xBF, 0x98, 0x4E, 0x8C, 0x0F, 0xF5, 0xF5, 0x59}};
// {82C5AB54-C92C-4D52-AAC5-27E25E22604C}, {CB3BF65E-0816-482A-BB11-64AF1E837812}
inline constexpr GUID DeviceClass = {0x82C5AB54, 0xC92C, 0x4D52, {0xAA, 0xC5, 0x27, 0xE2, 0x5E, 0x22, 0x60, 0x4C}};
inline constexpr GUID DeviceInterface = {0xCB3BF65E, 0x0816, 0x482A, {0xBB, 0x11, 0x64, 0xAF, 0x1E, 0x83, 0x78, 0x12}};
// {F3A6775E-6FA1-4829-BF32-5B045C29078F}, {D6F968E7-2993-48D7-AF24-8B602D925B2C}
inline constexpr GUID SensorInterface = {0xF3A6775E, 0x6FA1, 0x4829, {0xBF, 0x32, 0x5B, 0x04, 0x5C, 0x29, 0x07, 0x8F}};
inline constexpr GUID KeyboardInterface = {0xD6F968E7, 0x2993, 0x48D7, {0xAF, 0x24, 0x8B, 0x60, 0x2D, 0x92, 0x5B, 0x2C}};

struct IInfo : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE RevisionNumber(BSTR* Revision) = 0;  // 7
};

struct IVector3D : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE GetX(double* Value) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE PutX(double Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetY(double* Value) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE PutY(double Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetZ(double* Value) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE PutZ(double Value) = 0;
  // The length of a translation, the angle (degrees) of a rotation.
  virtual HRESULT STDMETHODCALLTYPE GetLength(double* Value) = 0;  // 13
};

struct ISensor : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE GetTranslation(IVector3D** Value) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE GetRotation(IVector3D** Value) = 0;     // 8
};

struct IKeyboard : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE GetKeys(LONG* Count) = 0;  // 7
};

struct ISimpleDevice : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Connect() = 0;                             // 7
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;                          // 8
  virtual HRESULT STDMETHODCALLTYPE GetSensor(ISensor** Value) = 0;            // 9
  virtual HRESULT STDMETHODCALLTYPE GetKeyboard(IKeyboard** Value) = 0;        // 10
  virtual HRESULT STDMETHODCALLTYPE GetType(LONG* Value) = 0;                  // 11
  virtual HRESULT STDMETHODCALLTYPE GetIsConnected(VARIANT_BOOL* Value) = 0;   // 12
  virtual HRESULT STDMETHODCALLTYPE LoadPreferences(BSTR ApplicationName) = 0;  // 13
};

}  // namespace tavrel::tdx
