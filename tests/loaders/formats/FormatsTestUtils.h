// Helpers of the tests of the simple model formats: files written inline and loaded by URL,
// lookups in the one-shape graphs they give, and damaged copies of a fixture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "base/TavrelStreams.h"
#include "loaders/LoadersTestUtils.h"

namespace loaderstest {

using tavrel::testing::ReadFile;
using x3dtest::TWarnings;

struct FormatsTest : LoadersTest {
  // Writes the file Name with Content and loads it with LoadNode.
  std::unique_ptr<TX3DRootNode> Load(const std::string& Name, const std::string& Content) {
    WriteFile(Dir / Name, Content);
    return std::unique_ptr<TX3DRootNode>(LoadNode(Url(Name)));
  }
};

// Child Index of the root, as a Shape.
inline TShapeNode* ShapeAt(TX3DRootNode* Root, int32_t Index = 0) {
  return dynamic_cast<TShapeNode*>(Root->FdChildren->Items(Index));
}
// The geometry of child Index, as T (nullptr when it is another class).
template <class T>
T* GeometryAt(TX3DRootNode* Root, int32_t Index = 0) {
  TShapeNode* Shape = ShapeAt(Root, Index);
  return Shape ? dynamic_cast<T*>(Shape->FdGeometry->Value()) : nullptr;
}
inline TAppearanceNode* AppearanceAt(TX3DRootNode* Root, int32_t Index = 0) {
  return dynamic_cast<TAppearanceNode*>(ShapeAt(Root, Index)->FdAppearance->Value());
}

// The warnings of one category.
inline int WarningsOf(const TWarnings& W, const std::string& Category, const std::string& Message) {
  int N = 0;
  for (const auto& [C, M] : W.Items)
    if (C == Category && M == Message) ++N;
  return N;
}

// Loads Count damaged copies of Data (cut at some length, or some bytes changed, chosen by a
// fixed seed) with Load: each must load or fail with one of the engine's exceptions. The
// sanitizers see the rest (overflows, leaks).
inline void ExpectDamagedCopiesFailCleanly(const std::string& Data,
                                           const std::function<void(const std::string&)>& Load, int Count = 150) {
  std::mt19937 Random(68);
  for (int I = 0; I < Count; ++I) {
    std::string Damaged = Data;
    if (I % 2 == 0) {
      Damaged.resize(std::uniform_int_distribution<size_t>(0, Data.size())(Random));
    } else {
      const int Flips = std::uniform_int_distribution<int>(1, 4)(Random);
      for (int F = 0; F < Flips && !Damaged.empty(); ++F) {
        const size_t At = std::uniform_int_distribution<size_t>(0, Damaged.size() - 1)(Random);
        Damaged[At] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(Random));
      }
    }
    try {
      Load(Damaged);
    } catch (const tavrel::Exception&) {
    } catch (const std::exception& E) {
      ADD_FAILURE() << "copy " << I << " failed outside the engine's exceptions: " << E.what();
    }
  }
}

// LoadNodeFromStream of Data as MimeType, the result freed.
inline void LoadBytes(const std::string& Data, const std::string& BaseUrl, const std::string& MimeType) {
  TMemoryStream S;
  if (!Data.empty()) S.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  S.SetPosition(0);
  delete LoadNodeFromStream(S, BaseUrl, MimeType);
}

}  // namespace loaderstest
