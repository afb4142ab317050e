// Damaged glTF: every prefix of a small GLB and seeded byte flips of the fixtures end in the
// document's own error, the JSON reader's error or a read error, never in a crash, a hang or
// another exception (the sanitizer build checks memory and leaks).
#include <fstream>
#include <random>
#include <sstream>

#include "GltfTestUtils.h"
#include "files/TavrelComponentSerialize.h"

namespace gltftest {
namespace {

// Loads Bytes with no resource outside, decodes every accessor and image; the error that ended
// it, as text ("" when none, "other: ..." for an exception outside those allowed).
std::string LoadAndDecode(const std::string& Bytes) {
  try {
    TGltfDocument D;
    D.GetURI = [](const std::string&) { return std::unique_ptr<TStream>(); };
    D.LoadFromStream(*StreamOf(Bytes));
    for (const TGltfAccessor* A : D.Accessors)
      for (const bool ForVertex : {false, true}) {
        try {
          A->DecodeAsVector3Array(ForVertex);
          A->DecodeAsMatrix4x4Array(ForVertex);
        } catch (const EGltfInvalidDocument&) {
        } catch (const ERangeError&) {
        }
      }
    for (const TGltfImage* I : D.Images) {
      TMemoryStream S;
      try {
        I->GetResourceData(S);
      } catch (const EInOutError&) {
      }
    }
    return std::string();
  } catch (const EGltfInvalidDocument& E) {
    return E.Message();
  } catch (const EJsonParserError& E) {
    return E.Message();
  } catch (const EStreamError& E) {
    return E.Message();
  } catch (const std::exception& E) {
    return std::string("other: ") + E.what();
  }
}

std::string ReadFixture(const std::string& Name) {
  std::ifstream F(GltfDataFile(Name), std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// A 300-byte GLB: a triangle, its positions in the binary chunk.
std::string SmallGlb() {
  const std::string Bin = BytesOf<float>({0, 0, 0, 1, 0, 0, 0, 1, 0});
  std::string Json =
      R"({"asset":{"version":"2.0","generator":"G"},"bufferViews":[{"buffer":0,"byteLength":36}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}]})";
  const size_t Pad = 300 - (20 + 8 + Bin.size()) - Json.size();
  Json.insert(Json.find("\"G\"") + 1, std::string(Pad, 'g'));
  return MakeGlb(Json, Bin);
}

TEST(GltfBadInput, EveryPrefixOfAGlbFailsCleanly) {
  const std::string Glb = SmallGlb();
  ASSERT_EQ(Glb.size(), 300u);
  ASSERT_EQ(LoadAndDecode(Glb), "");
  for (size_t N = 0; N < Glb.size(); ++N) {
    const std::string Result = LoadAndDecode(Glb.substr(0, N));
    EXPECT_FALSE(Result.empty() || Result.rfind("other: ", 0) == 0) << N << ": " << Result;
  }
}

TEST(GltfBadInput, SeededByteFlipsOfTheFixturesFailCleanlyOrLoad) {
  const std::string Triangle = ReadFixture("triangle.gltf");
  ASSERT_EQ(LoadAndDecode(Triangle), "");
  const std::string Inputs[] = {Triangle, SmallGlb()};
  std::mt19937 Random(66);
  int Failed = 0;
  for (const std::string& Input : Inputs)
    for (int Round = 0; Round < 400; ++Round) {
      std::string Bytes = Input;
      const int Flips = 1 + Round % 4;
      for (int F = 0; F < Flips; ++F) {
        const size_t At = Random() % Bytes.size();
        // Half the flips put in characters that keep JSON alive: digits, quotes, brackets.
        static const char Useful[] = "0123456789-\"[]{}:,.eE";
        Bytes[At] = Round % 2 ? Useful[Random() % (sizeof(Useful) - 1)] : static_cast<char>(Random() & 0xFF);
      }
      const std::string Result = LoadAndDecode(Bytes);
      EXPECT_EQ(Result.rfind("other: ", 0), std::string::npos) << Round << ": " << Result;
      if (!Result.empty()) ++Failed;
    }
  // Most damaged inputs fail; the point is that they fail cleanly.
  EXPECT_GT(Failed, 100);
}

}  // namespace
}  // namespace gltftest
