#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/battle/GameBattle.h"
#include "game/views/GameEffects.h"
#include "game/views/ViewsTestUtils.h"
#include "render/TavrelPrimitives.h"
#include "transform/TavrelTransform.h"

namespace quillan {
namespace {

using tavrel::TTavrelBox;
using tavrel::TVector3;

constexpr float EffectsTestPi = 3.14159265f;

bool Close(const TVector3& A, const TVector3& B, float E = 1e-4f) {
  return std::fabs(A.X - B.X) <= E && std::fabs(A.Y - B.Y) <= E && std::fabs(A.Z - B.Z) <= E;
}

class GameEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterViewsServices();
    World = std::make_unique<tavrel::TTavrelTransform>(nullptr);
    Effects = std::make_unique<TBattleEffects>(nullptr, World.get());
  }
  void TearDown() override {
    Effects.reset();
    World.reset();
  }
  TTavrelBox* Box(size_t I) const { return dynamic_cast<TTavrelBox*>(Effects->Effects.at(I)->Shape); }
  std::unique_ptr<tavrel::TTavrelTransform> World;
  std::unique_ptr<TBattleEffects> Effects;
};

// A burst of five: five tracers appearing 0.08 s apart, and no projectile.
TEST_F(GameEffects, ABurstGivesDelayedTracersOnly) {
  Effects->OnEffect(0, {0, 1, 0}, {10, 1, 0}, 2, 5);
  ASSERT_EQ(Effects->Effects.size(), 5u);
  for (size_t I = 0; I < 5; ++I) {
    const TEffect& E = *Effects->Effects[I];
    EXPECT_EQ(E.Kind, 7);
    ASSERT_NE(Box(I), nullptr);
    EXPECT_FLOAT_EQ(E.Delay, 0.08f * static_cast<float>(I));
    EXPECT_FLOAT_EQ(E.Life, E.Delay + 1.05f);
    EXPECT_TRUE(Close(Box(I)->Size(), {0.045f, 0.045f, 0.9f}));
    EXPECT_EQ(Box(I)->Exists(), I == 0);
    EXPECT_EQ(Box(I)->Material(), tavrel::pmUnlit);
    EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Box(I)->Color(), TracerColor));
  }
  EXPECT_EQ(World->Count(), 5);
  Effects->UpdateEffects(0.1f);
  EXPECT_TRUE(Box(1)->Exists());
  EXPECT_FALSE(Box(2)->Exists());
  Effects->UpdateEffects(0.07f);
  EXPECT_TRUE(Box(2)->Exists());
  EXPECT_FALSE(Box(3)->Exists());
}

// Tracers point along their line and grow toward the target, then thin out.
TEST_F(GameEffects, TracersFollowTheirLine) {
  struct TCase {
    TVector3 To;
    tavrel::TVector4 Rotation;
  };
  const TCase Cases[] = {{{3, 0, 0}, {0, 1, 0, EffectsTestPi / 2}},
                         {{0, 0, -3}, {0, 1, 0, EffectsTestPi}},
                         {{0, 0, 3}, {0, 0, 1, 0}},
                         // One point: the shortest length and no turn.
                         {{0, 0, 0}, {0, 0, 1, 0}}};
  for (const TCase& C : Cases) {
    TBattleEffects Own(nullptr, World.get());
    Own.SpawnTracer({0, 0, 0}, C.To, 0.6f, 0.035f, 0, TracerColor);
    auto* B = dynamic_cast<TTavrelBox*>(Own.Effects[0]->Shape);
    const tavrel::TVector4 R = B->Rotation();
    EXPECT_NEAR(R.W, C.Rotation.W, 1e-5f) << C.To.ToString();
    if (C.Rotation.W != 0) {
      EXPECT_TRUE(Close({R.X, R.Y, R.Z}, {C.Rotation.X, C.Rotation.Y, C.Rotation.Z}));
    }
    const float Length = C.To.Length() > 0 ? 0.6f : 0.1f;
    EXPECT_FLOAT_EQ(B->Size().Z, Length);
    Own.UpdateEffects(0.35f);
    // Fully grown: its far end at the target.
    const TVector3 Centre = C.To.Length() > 0 ? C.To * ((3 - 0.3f) / 3) : TVector3{0, 0, 0};
    EXPECT_TRUE(Close(B->Translation(), Centre)) << B->Translation().ToString();
    EXPECT_FLOAT_EQ(B->Size().X, 0.035f);
    Own.UpdateEffects(0.35f);
    // Thinner by (1 - 0.6 o) with o = 0.5, at least 0.004.
    EXPECT_NEAR(B->Size().X, 0.035f * 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ(B->Size().Z, Length);
  }
}

TEST_F(GameEffects, SpheresOfEachKindAndTheirPaths) {
  const TVector3 From{0, 1, 0}, To{4, 1, 0};
  // An impact: no tracer, a sphere at the target growing.
  Effects->OnEffect(1, From, To, 1, 1);
  ASSERT_EQ(Effects->Effects.size(), 1u);
  auto* Impact = dynamic_cast<tavrel::TTavrelSphere*>(Effects->Effects[0]->Shape);
  ASSERT_NE(Impact, nullptr);
  EXPECT_FLOAT_EQ(Impact->Radius(), 0.3f);
  EXPECT_FALSE(Impact->Pickable());
  EXPECT_TRUE(Close(Impact->Translation(), From));
  Effects->UpdateEffects(0.1f);
  EXPECT_TRUE(Close(Impact->Translation(), To));
  EXPECT_TRUE(Close(Impact->Scale(), {0.8f, 0.8f, 0.8f}));

  // A thrown arc: half way it is 1.5 above the line.
  Effects->OnEffect(2, From, To, 0, 0);
  tavrel::TTavrelTransform* Arc = Effects->Effects.back()->Shape;
  Effects->UpdateEffects(0.3f);
  EXPECT_TRUE(Close(Arc->Translation(), {2, 2.5f, 0}));

  // A shot past its target (kind 5): a tracer and a projectile toward the point beyond.
  Effects->Effects.clear();
  Effects->OnEffect(5, From, To, 1, 1);
  ASSERT_EQ(Effects->Effects.size(), 2u);
  const TVector3 Beyond{4 + 1.5f + 0.5f, 1.3f, 0.3f};
  EXPECT_TRUE(Close(Effects->Effects[0]->To, Beyond));
  EXPECT_EQ(Effects->Effects[1]->Kind, 5);
  EXPECT_TRUE(Close(Effects->Effects[1]->To, Beyond));
  EXPECT_FLOAT_EQ(Effects->Effects[1]->Life, 0.3f);

  // Pellets: spread sideways around the line, each its own height.
  Effects->Effects.clear();
  Effects->OnEffect(0, From, To, 3, 3);
  ASSERT_EQ(Effects->Effects.size(), 3u);
  EXPECT_TRUE(Close(Effects->Effects[0]->To, {4, 1 - 0.12f, -0.12f}));
  EXPECT_TRUE(Close(Effects->Effects[1]->To, {4, 1, 0}));
  EXPECT_TRUE(Close(Effects->Effects[2]->To, {4, 1 + 0.12f, 0.12f}));
}

TEST_F(GameEffects, AnExplosionWaitsForItsThrow) {
  const TVector3 To{2, 0, 3};
  Effects->OnEffect(3, {0, 0, 0}, To, 0, 0);
  tavrel::TTavrelTransform* Ball = Effects->Effects[0]->Shape;
  for (int I = 0; I < 5; ++I) {
    EXPECT_FALSE(Ball->Exists()) << I;
    Effects->UpdateEffects(0.1f);
  }
  EXPECT_FALSE(Ball->Exists());
  Effects->UpdateEffects(0.3f);
  EXPECT_TRUE(Ball->Exists());
  EXPECT_TRUE(Close(Ball->Translation(), {2, 0.4f, 3}));
  // u = 0.5: the widest.
  EXPECT_NEAR(Ball->Scale().X, 2.7f, 1e-4f);
}

// Every effect is gone 1.2 s after its report, a delayed tracer its delay and 1.05 s after.
TEST_F(GameEffects, AllEffectsEndInTime) {
  TBattle Battle(nullptr);
  Effects->Attach(Battle);
  for (int32_t Kind = 0; Kind < 8; ++Kind) Battle.ShowEffect(Kind, {0, 0, 0}, {5, 0, 5}, 1, 1);
  Battle.ShowEffect(0, {0, 0, 0}, {5, 0, 5}, 2, 4);
  Battle.ShowEffect(9, {0, 0, 0}, {5, 0, 5}, 1, 1);
  EXPECT_EQ(Effects->Effects.size(), 8u + 2 + 4);
  EXPECT_EQ(World->Count(), 14);
  for (int I = 0; I < 61; ++I) Effects->UpdateEffects(0.02f);
  // Past 1.2 s only the burst's last tracer (0.24 s delay) is left.
  ASSERT_EQ(Effects->Effects.size(), 1u);
  EXPECT_FLOAT_EQ(Effects->Effects[0]->Delay, 0.24f);
  Effects->UpdateEffects(0.1f);
  EXPECT_TRUE(Effects->Effects.empty());
  EXPECT_EQ(World->Count(), 0);
  EXPECT_EQ(Effects->ComponentCount(), 0);
}

// The world may go first; the effects then live on without it.
TEST_F(GameEffects, TheWorldFreedFirst) {
  Effects->OnEffect(4, {0, 0, 0}, {1, 0, 1}, 0, 0);
  World.reset();
  EXPECT_EQ(Effects->Parent(), nullptr);
  Effects->OnEffect(6, {0, 0, 0}, {1, 0, 1}, 0, 0);
  Effects->UpdateEffects(0.3f);
  EXPECT_TRUE(Close(Effects->Effects[0]->Shape->Translation(), {1, 0.6f + 0.6f, 1}));
  EXPECT_TRUE(Close(Effects->Effects[1]->Shape->Translation(), {0.75f, 0.5f, 0.75f}));
}

}  // namespace
}  // namespace quillan
