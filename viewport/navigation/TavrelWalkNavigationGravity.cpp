// The body model of the walk navigation: standing at the eye height, growing, falling, jumping,
// head bobbing, the climb limit of moves and the fall notification.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "math/TavrelVectorGeometry.h"
#include "transform/TavrelCamera.h"
#include "viewport/navigation/TavrelWalkNavigation.h"

namespace tavrel {

namespace {
// The fractional part toward zero.
float FracTowardZero(float V) { return V - std::trunc(V); }
}  // namespace

// The height without bobbing; OnGroundTest builds its band around this value.
float TTavrelWalkNavigation::StandingEyeHeight() const {
  return FIsCrouching ? FPreferredHeight * FCrouchHeight : FPreferredHeight;
}

float TTavrelWalkNavigation::EyeHeight() const {
  const float H = StandingEyeHeight();
  if (!HeadBobbingInUse()) return H;
  const float F = FracTowardZero(FBobbingPhase);
  // A triangle wave: F = 0 gives -1, 0.25 gives 0, 0.5 gives 1 and 0.75 gives 0 again. With H = 2
  // and FHeadBobbing = 0.02 the eye moves between 1.96 and 2.04.
  const float W = F <= 0.5f ? -1 + 4 * F : 1 - 4 * (F - 0.5f);
  return H + W * H * FHeadBobbing;
}

// The state must start non-zero: zero stays zero through the shifts, and each toss would then give
// -1.
int32_t TTavrelWalkNavigation::RandomSign() {
  // xorshift32: enough for a coin toss per fall.
  FRandomState ^= FRandomState << 13;
  FRandomState ^= FRandomState >> 17;
  FRandomState ^= FRandomState << 5;
  return (FRandomState & 0x100) ? 1 : -1;
}

// Leaves its result in fields read by the gravity steps, StartJump and MoveAllowed, so they see
// the distance of the last query, not of a position reached since.
void TTavrelWalkNavigation::QueryGround() {
  // The world position the way camera moves convert it (no direction or up needed).
  TTavrelCamera* C = Camera();
  TTavrelTransform* P = C->UncheckedParent();
  const TVector3 Position =
      P && P->World() && P->HasWorldTransform() ? P->LocalToWorld(C->Translation()) : C->Translation();
  HeightAboveGround(Position, FHasGround, FGroundDistance, FGroundTriangle);
}

bool TTavrelWalkNavigation::StartJump() {
  if (FIsJumping || FIsFalling || !FGravity) return false;
  QueryGround();
  // The same limit beyond which FallStep starts a fall, tested on a fresh query because the last
  // one may predate a move.
  if (FGroundDistance > EyeHeight() + EyeHeightMargin()) return false;
  FIsJumping = true;
  FJumpRisen = 0;
  return true;
}

bool TTavrelWalkNavigation::MoveAllowed(const TVector3& OldPosition, const TVector3& ProposedNewPosition,
                                        TVector3& NewPosition, bool BecauseOfGravity, bool CheckClimbHeight) {
  bool Result =
      TTavrelMouseLookNavigation::MoveAllowed(OldPosition, ProposedNewPosition, NewPosition, BecauseOfGravity,
                                              CheckClimbHeight);
  if (Result && FGravity && CheckClimbHeight && FClimbHeight != 0 && FHasGround && FClimbHeight < FGroundDistance) {
    bool NewHasGround = false;
    float NewGroundDistance = 0;
    const TTriangle* NewGroundTriangle = nullptr;
    HeightAboveGround(NewPosition, NewHasGround, NewGroundDistance, NewGroundTriangle);
    if (NewHasGround) {
      const TVector3 G = Camera()->GravityUp();
      // Ground height is the position along G minus the distance to the ground; this is the new
      // height less the old. On a level move, distances 1.8 then 1.5 mean a rise of 0.3, refused
      // when FClimbHeight is 0.25.
      const float GroundRise = (FGroundDistance - NewGroundDistance) -
                               (TVector3::DotProduct(G, OldPosition) - TVector3::DotProduct(G, NewPosition));
      Result = GroundRise <= FClimbHeight;
    }
  }
  return Result;
}

bool TTavrelWalkNavigation::OnGroundTest() const {
  const float H = StandingEyeHeight();
  return FHasGround && (H - H * FHeadBobbing) * 0.99f <= FGroundDistance &&
         FGroundDistance <= (H + H * FHeadBobbing) * 1.01f;
}

// The steps are tried in order and the first that returns true ends the chain: a jump keeps
// growing and falling out of the frame, and bobbing returns to rest only when nothing else acted.
void TTavrelWalkNavigation::GravityStep(float SecondsPassed) {
  const bool WasFalling = FIsFalling;
  if (!FGravity) {
    FIsFalling = false;
    FallTurnFade(SecondsPassed);
  } else {
    QueryGround();
    FIsOnGround = OnGroundTest();
    FIsWalkingOnGround = FMovedThisFrame && FIsOnGround;
    (void)(JumpStep(SecondsPassed) || GrowStep(SecondsPassed) || FallStep(SecondsPassed) ||
           FallTurnFade(SecondsPassed) || BobbingReturn(SecondsPassed));
  }
  if (WasFalling && !FIsFalling) FallEnded();
}

bool TTavrelWalkNavigation::JumpStep(float SecondsPassed) {
  // The frame that ends the jump still returns true, so falling starts one frame later.
  const bool WasJumping = FIsJumping;
  if (FIsJumping) {
    const float MaxRise = FJumpMaxHeight * FPreferredHeight;
    const float S = MaxRise * SecondsPassed / FJumpTime;
    FJumpRisen += S;
    // A zero jump time gives an infinite (or undefined) step: the jump ends without moving.
    if (FJumpRisen <= MaxRise && std::isfinite(S))
      MoveBy(GravityUpLocal() * S, false, false);
    else
      FIsJumping = false;
  }
  return WasJumping;
}

bool TTavrelWalkNavigation::GrowStep(float SecondsPassed) {
  const float H = EyeHeight();
  if (!(FGroundDistance < H - EyeHeightMargin())) return false;
  const float G = std::min(H - FGroundDistance, FMoveSpeed * FMoveVerticalSpeed * FGrowSpeed * SecondsPassed);
  MoveBy(GravityUpLocal() * G, true, false);
  FallTurnFade(SecondsPassed);
  return true;
}

bool TTavrelWalkNavigation::FallStep(float SecondsPassed) {
  const float H = EyeHeight();
  if (FGroundDistance <= H + EyeHeightMargin()) {
    FIsFalling = false;
    return false;
  }
  // FFallSpeed may still hold the speed of an earlier fall, and D is computed from it below.
  if (!FIsFalling) FFallSpeed = FFallStartSpeed;
  const TVector3 Old = Camera()->Translation();
  const float D = std::min(FMoveSpeed * FMoveVerticalSpeed * FFallSpeed * SecondsPassed, FGroundDistance - H);
  const bool Moved = MoveBy(GravityUpLocal() * -D, true, false);
  if (!Moved || TVector3::PerfectlyEquals(Camera()->Translation(), Old)) {
    FIsFalling = false;
    return false;
  }
  if (!FIsFalling) {
    FFallStartPosition = Old;
    FFallSpeed = FFallStartSpeed;
    FIsFalling = true;
  }
  // The distance was measured before this move. A drop that begins below 1.1 * H sets and clears
  // FIsFalling within one frame, so GravityStep reports no fall for it: with H = 1.8, that is a
  // distance under 1.98.
  if (FGroundDistance < 1.1f * H) {
    FIsFalling = false;
    return true;
  }
  if (FFallTurnEffect && FFallSpeed > 3 * FFallStartSpeed) {
    if (FFallSpeed > 5 * FFallStartSpeed) {
      if (FFallTurnSign == 0) FFallTurnSign = RandomSign();
      TurnAroundGravity(static_cast<float>(FFallTurnSign) * (15 * std::numbers::pi_v<float> / 180) * SecondsPassed);
    }
    const float Step = 50 * SecondsPassed;
    if (FFallTurnAngle < 0)
      FFallTurnAngle -= Step;
    else if (FFallTurnAngle > 0)
      FFallTurnAngle += Step;
    else
      FFallTurnAngle = static_cast<float>(RandomSign()) * Step;
  }
  // The acceleration is a factor per 1/50 second, which makes the growth independent of the frame
  // rate: 1.2 over 0.04 s multiplies the speed by 1.2 squared, 1.44.
  if (FFallAcceleration != 1)
    FFallSpeed = static_cast<float>(FFallSpeed * std::pow(double(FFallAcceleration), double(SecondsPassed) * 50));
  return true;
}

bool TTavrelWalkNavigation::FallTurnFade(float SecondsPassed) {
  const bool Result = FFallTurnSign != 0 || FFallTurnAngle != 0;
  FFallTurnSign = 0;
  if (FFallTurnAngle != 0) {
    // Whole turns are dropped at once, as they look the same. From 800 degrees with 0.1 s, Step is
    // 35 + 720 and 45 degrees remain.
    const float Whole = std::trunc(std::fabs(FFallTurnAngle) / 360) * 360;
    const float Step = 350 * SecondsPassed + Whole;
    FFallTurnAngle = FFallTurnAngle > 0 ? std::max(0.0f, FFallTurnAngle - Step) : std::min(0.0f, FFallTurnAngle + Step);
  }
  return Result;
}

// Moves the phase to the nearer whole number, the lowest point of the wave in EyeHeight, by at
// most 5 per second. From a fraction of 0.7 with 0.04 s it goes to 0.9.
bool TTavrelWalkNavigation::BobbingReturn(float SecondsPassed) {
  if (!HeadBobbingInUse() || FBobbingDone) return false;
  const float F = FracTowardZero(FBobbingPhase);
  if (F > 0.5f && 1 - F > 0.0001f) {
    FBobbingPhase += std::min(1 - F, 5 * SecondsPassed);
    return true;
  }
  if (F <= 0.5f && F > 0.0001f) {
    FBobbingPhase -= std::min(F, 5 * SecondsPassed);
    return true;
  }
  return false;
}

// Compares the two positions along the gravity axis only, so sideways drift does not count: with
// up along Y, a fall from (3, 10, 0) to (5, 4, 1) reports 6. An end above the start reports
// nothing.
void TTavrelWalkNavigation::FallEnded() {
  if (!OnFallen) return;
  const TVector3 G = GravityUpLocal();
  const TVector3 A = PointOnLineClosestToPoint(TVector3{}, G, FFallStartPosition);
  const TVector3 B = PointOnLineClosestToPoint(TVector3{}, G, Camera()->Translation());
  const TVector3 AB = A - B;
  if (TVector3::DotProduct(AB.Normalize(), G) > 0) OnFallen(this, AB.Length());
}

}  // namespace tavrel
