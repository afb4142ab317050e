// Text helpers of the shader assembly (appending numbers without allocating, searching and
// replacing in the parts) and the pools of TShader. Only the renderer's own sources include this.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/TavrelRendererInternalShader.h"

namespace tavrel::internal {

// Line breaks of the shader texts.
inline constexpr std::string_view ShaderNL = "\r\n";

inline void AppendInteger(std::string& S, int64_t Value) {
  char Buffer[24];
  const auto R = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
  S.append(Buffer, static_cast<size_t>(R.ptr - Buffer));
}

// Value in fixed notation with Decimals digits after ".".
inline void AppendFixed(std::string& S, double Value, int Decimals) {
  char Buffer[64];
  const auto R = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value, std::chars_format::fixed, Decimals);
  S.append(Buffer, static_cast<size_t>(R.ptr - Buffer));
}

// The shortest text that reads back as Value ("2" for 2.0).
inline void AppendShortest(std::string& S, float Value) {
  char Buffer[64];
  const auto R = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
  S.append(Buffer, static_cast<size_t>(R.ptr - Buffer));
}

// Replaces every occurrence of From in S by To; the number of replacements.
inline int32_t ShaderReplaceAll(std::string& S, std::string_view From, std::string_view To) {
  if (From.empty()) return 0;
  int32_t N = 0;
  for (size_t P = S.find(From); P != std::string::npos; P = S.find(From, P + To.size())) {
    S.replace(P, From.size(), To);
    ++N;
  }
  return N;
}

// Replaces the first occurrence; whether there was one.
inline bool ShaderReplaceFirst(std::string& S, std::string_view From, std::string_view To) {
  const size_t P = S.find(From);
  if (P == std::string::npos) return false;
  S.replace(P, From.size(), To);
  return true;
}

// The text without leading and trailing characters below 33.
inline std::string_view ShaderTrim(std::string_view S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) < 33) ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) < 33) --E;
  return S.substr(B, E - B);
}

}  // namespace tavrel::internal

namespace tavrel {

// The objects the lists hand out, kept for the next shapes.
struct TShader::TPools {
  std::vector<std::unique_ptr<TTextureShader>> TextureShaders;
  size_t TextureShadersUsed = 0;
  std::vector<std::unique_ptr<TTextureCoordinateShader>> CoordinateShaders;
  size_t CoordinateShadersUsed = 0;
  std::vector<std::unique_ptr<TDynamicUniformSingle>> Singles;
  size_t SinglesUsed = 0;
  std::vector<std::unique_ptr<TDynamicUniformVec3>> Vec3s;
  size_t Vec3sUsed = 0;
  std::vector<std::unique_ptr<TDynamicUniformVec4>> Vec4s;
  size_t Vec4sUsed = 0;
  std::vector<std::unique_ptr<TDynamicUniformMat4>> Mat4s;
  size_t Mat4sUsed = 0;

  template <class T>
  static T& Take(std::vector<std::unique_ptr<T>>& Pool, size_t& Used) {
    if (Used == Pool.size()) Pool.push_back(std::make_unique<T>());
    return *Pool[Used++];
  }
  void Release() {
    TextureShadersUsed = CoordinateShadersUsed = SinglesUsed = Vec3sUsed = Vec4sUsed = Mat4sUsed = 0;
  }
};

}  // namespace tavrel
