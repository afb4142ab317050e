// Helpers of the glTF tests: documents from text, GLB containers built byte by byte, buffers
// filled from values.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/LogTestUtils.h"
#include "base/TavrelStreams.h"
#include "loaders/gltf/TavrelGltfModel.h"
#include "x3d/fields/X3DFieldsTestUtils.h"

namespace gltftest {

using namespace tavrel;
using tavrel::testing::TLogLines;
using x3dtest::ThrownMessage;

inline std::string GltfDataFile(const std::string& Name) {
  return std::string(TAVREL_TEST_DATA) + "/loaders/gltf/" + Name;
}

inline void PutLe32(std::string& S, uint32_t V) {
  for (int I = 0; I < 4; ++I) S += static_cast<char>((V >> (8 * I)) & 0xFF);
}

// A GLB container of the JSON text and, unless Bin is empty (or Always), one binary chunk; the
// lengths as given or computed.
inline std::string MakeGlb(const std::string& Json, const std::string& Bin = std::string(), bool WithBin = false) {
  std::string S;
  const bool HasBin = WithBin || !Bin.empty();
  PutLe32(S, 0x46546C67);
  PutLe32(S, 2);
  PutLe32(S, static_cast<uint32_t>(20 + Json.size() + (HasBin ? 8 + Bin.size() : 0)));
  PutLe32(S, static_cast<uint32_t>(Json.size()));
  PutLe32(S, 0x4E4F534A);
  S += Json;
  if (HasBin) {
    PutLe32(S, static_cast<uint32_t>(Bin.size()));
    PutLe32(S, 0x004E4942);
    S += Bin;
  }
  return S;
}

inline std::unique_ptr<TMemoryStream> StreamOf(const std::string& Bytes) {
  auto S = std::make_unique<TMemoryStream>();
  if (!Bytes.empty()) S->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  S->SetPosition(0);
  return S;
}

inline std::string StreamBytes(TMemoryStream& S) {
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// A new document read from Bytes (JSON text or GLB).
inline std::unique_ptr<TGltfDocument> LoadGltfText(const std::string& Bytes) {
  auto Document = std::make_unique<TGltfDocument>();
  Document->LoadFromStream(*StreamOf(Bytes));
  return Document;
}

// The message of the exception that loading Bytes raises ("" when none).
inline std::string LoadError(const std::string& Bytes) {
  try {
    LoadGltfText(Bytes);
  } catch (const std::exception& E) {
    return E.what();
  }
  return std::string();
}

// The little-endian bytes of values.
template <class T>
std::string BytesOf(std::initializer_list<T> Values) {
  std::string S(Values.size() * sizeof(T), '\0');
  std::memcpy(S.data(), Values.begin(), S.size());
  return S;
}

// A document with buffer 0 holding Bytes and one buffer view over all of it.
inline std::unique_ptr<TGltfDocument> DocumentWithData(const std::string& Bytes) {
  auto D = std::make_unique<TGltfDocument>();
  auto* B = D->Buffers[D->Buffers.Add(std::make_unique<TGltfBuffer>(D.get()))];
  if (!Bytes.empty()) B->Data.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  B->ByteLength = Bytes.size();
  auto* V = D->BufferViews[D->BufferViews.Add(std::make_unique<TGltfBufferView>(D.get()))];
  V->Buffer = 0;
  V->ByteLength = Bytes.size();
  return D;
}

inline TGltfAccessor* AddAccessor(TGltfDocument& D, TGltfAccessor::TComponentType ComponentType,
                                  TGltfAccessor::TType Type, uint64_t Count, int64_t BufferView = 0) {
  auto* A = D.Accessors[D.Accessors.Add(std::make_unique<TGltfAccessor>(&D))];
  A->ComponentType = ComponentType;
  A->Type_ = Type;
  A->Count = Count;
  A->BufferView = BufferView;
  return A;
}

}  // namespace gltftest
