// Shared helpers of the views tests: a data folder of small model files written on the spot
// (glTF text tiles, binary glTF furniture and items), command-line options set for one test, the
// engine's registrations the views need, and the comparison with the reviewed pictures of
// tests/data/views/.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelParameters.h"
#include "base/TavrelTimeUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameStartup.h"
#include "loaders/X3DLoad.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "scene/TavrelSceneModule.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace quillan::test {

// The node classes, the scene, the renderer's components and the model formats.
inline void RegisterViewsServices() {
  tavrel::RegisterX3DNodes();
  tavrel::RegisterScene();
  tavrel::RegisterRender();
  tavrel::RegisterModelLoaders();
}

// Compares Image with tests/data/views/<Name>.png (see ExpectMatchesReference).
inline void ExpectMatchesViewsReference(const tavrel::TRGBImage& Image, const std::string& Name) {
  tavrel::testing::ExpectMatchesReference(Image, Name, "views");
}

// Options appended to the program's parameters while it lives; the parameters are restored.
class TParametersScope {
 public:
  explicit TParametersScope(std::initializer_list<std::string> Options) {
    FSaved.Assign(tavrel::Parameters());
    for (const std::string& O : Options) tavrel::Parameters().Add(O);
  }
  ~TParametersScope() { tavrel::Parameters().Assign(FSaved); }
  TParametersScope(const TParametersScope&) = delete;
  TParametersScope& operator=(const TParametersScope&) = delete;

 private:
  tavrel::TTavrelStringList FSaved;
};

// "tavrel-data:/" pointed at a folder while it lives, then back.
class TDataFolderScope {
 public:
  explicit TDataFolderScope(const std::string& Folder) : FSaved(tavrel::ApplicationDataOverride) {
    tavrel::ApplicationDataOverride = tavrel::FilenameToFileUrl(Folder + "/");
  }
  ~TDataFolderScope() { tavrel::ApplicationDataOverride = FSaved; }
  TDataFolderScope(const TDataFolderScope&) = delete;
  TDataFolderScope& operator=(const TDataFolderScope&) = delete;

 private:
  std::string FSaved;
};

inline std::string Base64(const std::string& Bytes) {
  static const char* const Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string R;
  size_t I = 0;
  for (; I + 2 < Bytes.size(); I += 3) {
    const uint32_t V = uint32_t(uint8_t(Bytes[I])) << 16 | uint32_t(uint8_t(Bytes[I + 1])) << 8 | uint8_t(Bytes[I + 2]);
    for (int S = 18; S >= 0; S -= 6) R += Digits[(V >> S) & 63];
  }
  if (I + 1 == Bytes.size()) {
    const uint32_t V = uint32_t(uint8_t(Bytes[I])) << 16;
    R += Digits[(V >> 18) & 63];
    R += Digits[(V >> 12) & 63];
    R += "==";
  } else if (I + 2 == Bytes.size()) {
    const uint32_t V = uint32_t(uint8_t(Bytes[I])) << 16 | uint32_t(uint8_t(Bytes[I + 1])) << 8;
    for (int S = 18; S >= 6; S -= 6) R += Digits[(V >> S) & 63];
    R += "=";
  }
  return R;
}

// A glTF document of one quad from (Min.X, Min.Y, Min.Z) to (Max.X, Max.Y, Max.Z) across its
// diagonal (so its bounding box is that box) with one metallic-roughness material of Color; the
// vertices in a data URI.
inline std::string QuadGltf(const std::array<float, 3>& Min, const std::array<float, 3>& Max,
                            const std::array<float, 4>& Color = {0.5f, 0.5f, 0.5f, 1}) {
  const float P[4][3] = {{Min[0], Min[1], Min[2]}, {Max[0], Min[1], Min[2]}, {Max[0], Max[1], Max[2]},
                         {Min[0], Max[1], Max[2]}};
  const uint16_t Index[6] = {0, 1, 2, 0, 2, 3};
  std::string Bytes(sizeof(P) + sizeof(Index), '\0');
  std::memcpy(Bytes.data(), P, sizeof(P));
  std::memcpy(Bytes.data() + sizeof(P), Index, sizeof(Index));
  auto F = [](float V) { return std::to_string(V); };
  auto V3 = [&F](const std::array<float, 3>& V) { return "[" + F(V[0]) + "," + F(V[1]) + "," + F(V[2]) + "]"; };
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],)"
         R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[)" +
         F(Color[0]) + "," + F(Color[1]) + "," + F(Color[2]) + "," + F(Color[3]) +
         R"(],"metallicFactor":0,"roughnessFactor":1},"doubleSided":true}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":)" +
         V3(Min) + R"(,"max":)" + V3(Max) +
         R"(},{"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}],)"
         R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],)"
         R"("buffers":[{"byteLength":60,"uri":"data:application/octet-stream;base64,)" +
         Base64(Bytes) + R"("}]})";
}

// The glTF text in a binary glTF container (one JSON chunk).
inline std::string GlbOf(std::string Json) {
  while (Json.size() % 4) Json += ' ';
  std::string R;
  auto U32 = [&R](uint32_t V) {
    for (int I = 0; I < 4; ++I) R += char((V >> (8 * I)) & 0xFF);
  };
  R += "glTF";
  U32(2);
  U32(static_cast<uint32_t>(12 + 8 + Json.size()));
  U32(static_cast<uint32_t>(Json.size()));
  R += "JSON";
  R += Json;
  return R;
}

// A temporary data folder: files written into it by path relative to it, folders made on the
// way; "tavrel-data:/" points at it while it lives.
class TViewsDataFolder {
 public:
  TViewsDataFolder() : FScope(FDir.Path()) {}
  void Write(const std::string& RelativePath, const std::string& Contents) {
    for (size_t P = RelativePath.find('/'); P != std::string::npos; P = RelativePath.find('/', P + 1))
      tavrel::testing::MakeDir((FDir / RelativePath.substr(0, P)));
    tavrel::testing::WriteFile(FDir / RelativePath, Contents);
  }
  const std::string& Path() const { return FDir.Path(); }

 private:
  tavrel::testing::TTempDir FDir;
  TDataFolderScope FScope;
};

// The small rules set of tests/data/views/rules/ (read once per process) as the program's database
// while it lives; the database that was there before comes back afterwards.
class TFixtureRules {
 public:
  TFixtureRules() : Raw(Loaded().get()), FSaved(SetDorvekDB(std::move(Loaded()))) {}
  ~TFixtureRules() { Loaded() = SetDorvekDB(std::move(FSaved)); }
  TFixtureRules(const TFixtureRules&) = delete;
  TFixtureRules& operator=(const TFixtureRules&) = delete;

  TDorvekDB* const Raw;

 private:
  static std::unique_ptr<TDorvekDB>& Loaded() {
    static std::unique_ptr<TDorvekDB> Db;
    if (!Db) {
      Db = std::make_unique<TDorvekDB>();
      Db->Load(tavrel::FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/views/rules/"));
    }
    return Db;
  }
  std::unique_ptr<TDorvekDB> FSaved;
};

// Copies of the game's own data files into a test's data folder. The settings file names the fonts
// that the build copies beside the program, so they come with it.
inline void CopyGameData(TViewsDataFolder& Data, std::initializer_list<const char*> Names) {
  for (const char* Name : Names) {
    Data.Write(Name, tavrel::testing::ReadFile(std::string(TAVREL_SOURCE_DIR) + "/data/" + Name));
    if (std::strcmp(Name, "TavrelSettings.xml") != 0) continue;
    Data.Write("fonts/DejaVuSans.ttf", tavrel::testing::ReadFile(QUILLAN_DEJAVU_SANS));
    Data.Write("fonts/DejaVuSans-Bold.ttf", tavrel::testing::ReadFile(QUILLAN_DEJAVU_SANS_BOLD));
  }
}

// The game's data folder as it ships beside the program: the whole of data/ with the fonts.
inline void CopyShippedData(TViewsDataFolder& Data) {
  std::filesystem::copy(std::string(TAVREL_SOURCE_DIR) + "/data", Data.Path(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  CopyGameData(Data, {"TavrelSettings.xml"});
}

// A rules set of the test data (a folder of tests/data/views/) as the data folder's "dorvek/".
inline void CopyTestRules(TViewsDataFolder& Data, const std::string& Folder) {
  for (const char* Name : {"archetypes", "items", "races", "rules", "skills", "spells"})
    Data.Write(std::string("dorvek/") + Name + ".json",
               tavrel::testing::ReadFile(std::string(TAVREL_TEST_DATA) + "/views/" + Folder + "/" + Name + ".json"));
}

// Colours compared component by component; Where names the case in a failure.
inline void ExpectColour(const tavrel::TTavrelColor& Actual, const tavrel::TTavrelColor& Expected,
                         const std::string& Where = "") {
  for (int32_t C = 0; C < 4; ++C) EXPECT_NEAR(Actual[C], Expected[C], 1e-5f) << Where << " component " << C;
}

// The clock advances Seconds per frame while it lives (the game's own QUILLAN_FRAME_STEP).
class TFrameStepScope {
 public:
  explicit TFrameStepScope(const char* Seconds) {
    tavrel::testing::SetEnv("QUILLAN_FRAME_STEP", Seconds);
    ApplyTestEnvironment();
    tavrel::testing::UnsetEnv("QUILLAN_FRAME_STEP");
  }
  ~TFrameStepScope() {
    tavrel::SetTimerSource(nullptr);
    ApplyTestEnvironment();
  }
  TFrameStepScope(const TFrameStepScope&) = delete;
  TFrameStepScope& operator=(const TFrameStepScope&) = delete;
};

}  // namespace quillan::test
