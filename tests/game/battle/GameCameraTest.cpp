#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <numbers>

#include "game/battle/GameCamera.h"
#include "transform/TavrelCamera.h"

namespace quillan {
namespace {

using tavrel::TVector2;
using tavrel::TVector3;

constexpr float TwoPi = static_cast<float>(2 * std::numbers::pi);

void ExpectNear3(const TVector3& Actual, const TVector3& Expected, float Tolerance = 1e-4f) {
  EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
  EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
  EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// Runs frames of Dt until the focus move ends (at most Frames of them).
int FramesUntilFocusEnds(TOrbitCamera& C, float Dt, int Frames = 1000) {
  int N = 0;
  while (C.Focusing && N < Frames) {
    C.Update(Dt, nullptr);
    ++N;
  }
  return N;
}

TEST(GameCamera, StartsAtTheHomeViewAndWritesTheEngineCamera) {
  TOrbitCamera C;
  EXPECT_FLOAT_EQ(C.Yaw, static_cast<float>(std::numbers::pi / 4));
  EXPECT_FLOAT_EQ(C.GoalPitch, static_cast<float>(55 * std::numbers::pi / 180));
  EXPECT_FLOAT_EQ(C.Distance, 18.0f);
  EXPECT_FALSE(C.Focusing);

  // Yaw 0 looks from +Z toward -Z; a quarter turn puts the eye on +X.
  tavrel::TTavrelCamera Camera(nullptr);
  C.SetView({1, 0, 2}, 0, 30, 10);
  C.Update(0.016f, &Camera);
  const float H = 10 * std::cos(static_cast<float>(std::numbers::pi / 6));
  ExpectNear3(Camera.Translation(), {1, 5, 2 + H});
  ExpectNear3(Camera.Direction(), TVector3{0, -5, -H} * 0.1f);
  const TVector3 Up = Camera.Up();
  EXPECT_NEAR(Up.X * 0 + Up.Y * -5 + Up.Z * -H, 0, 1e-4f);  // orthogonal to the direction
  EXPECT_GT(Up.Y, 0);

  C.SetView({0, 0, 0}, 90, 30, 10);
  C.Update(0.016f, &Camera);
  ExpectNear3(Camera.Translation(), {H, 5, 0});
}

TEST(GameCamera, SmoothingCoversTheFrameRateIndependentFraction) {
  TOrbitCamera C;
  C.SetView({0, 0, 0}, 0, 30, 10);
  C.Zoom(2);
  C.Pan(10, 0);
  C.Update(0.1f, nullptr);
  const float A = 1 - std::exp(-1.0f);  // 63.2 %
  EXPECT_NEAR(C.Distance, 10 + 10 * A, 1e-4f);
  ExpectNear3(C.Target, {10 * A, 0, 0});
  // Two frames of 0.05 s come as far as one of 0.1 s.
  TOrbitCamera D;
  D.SetView({0, 0, 0}, 0, 30, 10);
  D.Zoom(2);
  D.Update(0.05f, nullptr);
  D.Update(0.05f, nullptr);
  EXPECT_NEAR(D.Distance, C.Distance, 1e-4f);
}

TEST(GameCamera, GoalsStopAtTheLimits) {
  TOrbitCamera C;
  C.Zoom(0.1f);
  EXPECT_FLOAT_EQ(C.GoalDistance, 4.0f);
  C.Zoom(100);
  EXPECT_FLOAT_EQ(C.GoalDistance, 45.0f);
  C.AddPitch(10);
  EXPECT_FLOAT_EQ(C.GoalPitch, 1.5358897f);  // 88°
  C.AddPitch(-10);
  EXPECT_FLOAT_EQ(C.GoalPitch, 0.2617994f);  // 15°
  C.AddYaw(100);
  EXPECT_FLOAT_EQ(C.GoalYaw, C.HomeYaw + 100);  // never clamped

  // The focus bounds clamp the ground coordinates only, also on a later SetLimits.
  C.SetLimits({-2, -3}, {5, 6});
  C.FocusOn({50, 7, -50});
  EXPECT_EQ(C.FocusTo.X, 5);
  EXPECT_EQ(C.FocusTo.Y, 7);
  EXPECT_EQ(C.FocusTo.Z, -3);
  C.SetView({-10, 0, 10}, 0, 30, 10);
  ExpectNear3(C.Target, {-2, 0, 6});
  C.SetLimits({0, 0}, {1, 1});
  ExpectNear3(C.GoalTarget, {0, 0, 1});
  ExpectNear3(C.Target, {-2, 0, 6});  // the current focus smooths there
}

TEST(GameCamera, FocusMoveLastsByDistanceWithinItsLimits) {
  struct TCase {
    float Away;
    bool Timed;
    float Duration;
  };
  for (const TCase& K : {TCase{10, true, 0.7f}, TCase{1, true, 0.4f}, TCase{40, true, 1.1f}, TCase{0.04f, false, 0}}) {
    SCOPED_TRACE(K.Away);
    TOrbitCamera C;
    C.SetView({2, 0, 3}, 0, 30, 10);
    C.FocusOn({2 + K.Away, 0, 3});
    EXPECT_EQ(C.Focusing, K.Timed);
    if (!K.Timed) {
      // No timed move: the goal is the point and the smoothing takes the focus there.
      ExpectNear3(C.GoalTarget, {2 + K.Away, 0, 3});
      continue;
    }
    EXPECT_FLOAT_EQ(C.FocusDuration, K.Duration);
    ExpectNear3(C.GoalTarget, {2, 0, 3});  // the move, not the smoothing, drives the focus
    // Halfway in time the smootherstep is halfway in space; at the end the focus is there.
    C.Update(K.Duration / 2, nullptr);
    ExpectNear3(C.Target, {2 + K.Away / 2, 0, 3}, 1e-3f);
    EXPECT_TRUE(C.Focusing);
    EXPECT_NEAR(FramesUntilFocusEnds(C, 0.01f), K.Duration / 2 / 0.01f, 1.5f);
    ExpectNear3(C.Target, {2 + K.Away, 0, 3});
    ExpectNear3(C.GoalTarget, C.Target);
  }
}

TEST(GameCamera, AFocusMoveEndsEarly) {
  // A pan stops the move where the focus is and pans from there (forward at yaw 0 is -Z).
  TOrbitCamera C;
  C.SetView({0, 0, 0}, 0, 30, 10);
  C.FocusOn({20, 0, 0});
  C.Update(0.3f, nullptr);
  const TVector3 Reached = C.Target;
  ASSERT_GT(Reached.X, 1);
  ASSERT_LT(Reached.X, 19);
  C.Pan(1, 2);
  EXPECT_FALSE(C.Focusing);
  ExpectNear3(C.GoalTarget, Reached + TVector3{1, 0, -2});
  for (int I = 0; I < 200; ++I) C.Update(0.05f, nullptr);
  ExpectNear3(C.Target, Reached + TVector3{1, 0, -2}, 1e-3f);

  // Pan directions follow the current yaw: at 90° right is -Z and forward is -X.
  C.SetView({0, 0, 0}, 90, 30, 10);
  C.Pan(1, 0);
  ExpectNear3(C.GoalTarget, {0, 0, -1});
  C.Pan(0, 1);
  ExpectNear3(C.GoalTarget, {-1, 0, -1});

  // StopFocus jumps to the end; Snap and SetState end the move too.
  C.SetView({0, 0, 0}, 0, 30, 10);
  C.FocusOn({8, 1, 0});
  C.StopFocus();
  EXPECT_FALSE(C.Focusing);
  ExpectNear3(C.Target, {8, 1, 0});
  ExpectNear3(C.GoalTarget, {8, 1, 0});
  C.FocusOn({0, 0, 0});
  C.Snap();
  EXPECT_FALSE(C.Focusing);
  ExpectNear3(C.GoalTarget, C.HomeTarget);
  C.FocusOn({8, 0, 0});
  C.SetState({3, 0, 3}, 1, 1, 10);
  EXPECT_FALSE(C.Focusing);
  ExpectNear3(C.Target, {3, 0, 3});
}

TEST(GameCamera, TurnsTakeTheShortWayRound) {
  // However many turns a request adds, the eye turns by the rest only: after one frame of 0.1 s
  // by 63.2 % of it, and at rest by all of it.
  const float A = 1 - std::exp(-1.0f);
  for (const float Delta : {TwoPi + 0.1f, -TwoPi - 0.1f, 0.1f, 5 * TwoPi + 0.1f, 3.0f, -3.0f}) {
    SCOPED_TRACE(Delta);
    TOrbitCamera C;
    const float Start = C.Yaw;
    C.AddYaw(Delta);
    EXPECT_FLOAT_EQ(C.GoalYaw, Start + Delta);
    const float Turn = std::remainder(Delta, TwoPi);
    EXPECT_NEAR(C.GoalYaw - C.Yaw, Turn, 1e-4f);
    tavrel::TTavrelCamera Camera(nullptr);
    const auto Turned = [&] {
      const TVector3 E = Camera.Translation() - C.Target;
      return std::remainder(std::atan2(E.X, E.Z) - Start, TwoPi);
    };
    C.Update(0.1f, &Camera);
    EXPECT_NEAR(Turned(), Turn * A, 1e-4f);
    for (int I = 0; I < 200; ++I) C.Update(0.05f, &Camera);
    EXPECT_NEAR(Turned(), Turn, 1e-4f);
  }
}

TEST(GameCamera, SavedViewRoundTripsAndTakesDefaults) {
  TOrbitCamera C;
  C.SetState({1.25f, 2.5f, -3.75f}, 7.5f, 0.9f, 12.0f);
  TDorvekJson View = TDorvekJson::object();
  View["level"] = 1;
  CameraViewToJson(C, View);
  const char* Order[] = {"level", "yaw", "pitch", "distance", "targetX", "targetY", "targetZ"};
  ASSERT_EQ(View.size(), 7u);
  int I = 0;
  for (auto It = View.begin(); It != View.end(); ++It, ++I) {
    EXPECT_EQ(It.key(), Order[I]);
    if (I > 0) {
      EXPECT_TRUE(It->is_number_float()) << It.key();
    }
  }
  TOrbitCamera R;
  ASSERT_TRUE(CameraViewFromJson(TDorvekJson::parse(View.dump(2)), R));
  EXPECT_EQ(R.Yaw, 7.5f);
  EXPECT_EQ(R.GoalPitch, 0.9f);
  EXPECT_EQ(R.Distance, 12.0f);
  EXPECT_EQ(R.Target.X, 1.25f);
  EXPECT_EQ(R.GoalTarget.Z, -3.75f);

  // Without "yaw" the camera is left alone; with it, missing keys, other types and numbers that
  // are not finite in single precision take the defaults (pitch 1, distance 20, focus 0).
  TOrbitCamera Kept;
  EXPECT_FALSE(CameraViewFromJson(TDorvekJson::parse(R"({"level": 1, "pitch": 0.5, "distance": 30})"), Kept));
  EXPECT_FLOAT_EQ(Kept.Distance, 18.0f);
  EXPECT_FALSE(CameraViewFromJson(TDorvekJson::array(), Kept));
  const double NaN = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
  TDorvekJson InMemory = {{"yaw", NaN}, {"pitch", Inf}, {"distance", -Inf}, {"targetX", NaN}, {"targetZ", 1e300}};
  for (const TDorvekJson& Bad : {TDorvekJson::parse(R"({"yaw": null})"),
                                  TDorvekJson::parse(R"({"yaw": "x", "pitch": [], "distance": {}, "targetY": true})"),
                                  TDorvekJson::parse(R"({"yaw": 1e39, "pitch": -1e300, "distance": 1e300,
                                                          "targetX": 4e38, "targetY": -1e39, "targetZ": 1e39})"),
                                  InMemory}) {
    SCOPED_TRACE(Bad.dump());
    TOrbitCamera D;
    ASSERT_TRUE(CameraViewFromJson(Bad, D));
    EXPECT_EQ(D.Yaw, 0);
    EXPECT_EQ(D.Pitch, 1.0f);
    EXPECT_EQ(D.Distance, 20.0f);
    ExpectNear3(D.Target, {0, 0, 0}, 0);
    ExpectNear3(D.Eye(), {0, 20 * std::sin(1.0f), 20 * std::cos(1.0f)});
  }

  // A finite saved value beyond a limit is clamped; one not finite handed straight to SetState
  // takes the default as well.
  TOrbitCamera E;
  ASSERT_TRUE(CameraViewFromJson(TDorvekJson::parse(R"({"yaw": 0, "pitch": 3, "distance": 1})"), E));
  EXPECT_FLOAT_EQ(E.Pitch, 1.5358897f);
  EXPECT_FLOAT_EQ(E.Distance, 4.0f);
  E.SetState({static_cast<float>(NaN), 1, 2}, static_cast<float>(Inf), static_cast<float>(NaN),
             static_cast<float>(-Inf));
  ExpectNear3(E.Target, {0, 1, 2}, 0);
  EXPECT_EQ(E.Yaw, 0);
  EXPECT_EQ(E.Pitch, 1.0f);
  EXPECT_EQ(E.Distance, 20.0f);
}

}  // namespace
}  // namespace quillan
