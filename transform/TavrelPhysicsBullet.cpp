// The rigid-body engine over Bullet: one single-threaded discrete dynamics world. A body without
// a collider holds an empty shape; an inactive body, or one whose shape does not collide, is out
// of the Bullet world. Contacts are gathered after each step from the dispatcher's manifolds.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "transform/TavrelPhysicsEngine.h"

namespace tavrel {

// Compares addresses and does not read through the pointer, so a pointer to a body already freed
// may be passed and gives false.
bool TPhysicsEngine::Contains(const TPhysicsEngineBody* Body) const {
  return std::find(FBodies.begin(), FBodies.end(), Body) != FBodies.end();
}

// Restarts interpolation at the body's present pose. With previous, interpolated and current poses
// equal, a body that was just placed is shown there at once instead of sliding in from where it
// stood before.
void TPhysicsEngine::StorePrevious(TPhysicsEngineBody* Body) {
  GetTransform(Body, Body->PreviousTranslation, Body->PreviousRotation);
  Body->InterpolatedTranslation = Body->PreviousTranslation;
  Body->InterpolatedRotation = Body->PreviousRotation;
}

// Records the starting pose of every body, to be taken before a step moves them. Unlike
// StorePrevious it leaves the interpolated poses alone; InterpolateAll rewrites those.
void TPhysicsEngine::StoreAllPrevious() {
  for (TPhysicsEngineBody* B : FBodies) GetTransform(B, B->PreviousTranslation, B->PreviousRotation);
}

namespace {

// Blends two unit rotations at constant angular speed, T running from 0 (A) to 1 (B). With the
// quaternions 90 degrees apart and T = 0.25 the weights are sin(67.5) = 0.924 for A and sin(22.5)
// = 0.383 for B.
TQuaternion Slerp(const TQuaternion& A, TQuaternion B, float T) {
  float Cos = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
  // B and -B are the same rotation, but the blend towards them differs. Flipping B when the dot
  // product is negative takes the shorter way round.
  if (Cos < 0) {
    Cos = -Cos;
    B = {-B.X, -B.Y, -B.Z, -B.W};
  }
  // Plain linear weights serve nearly equal rotations. There Sin approaches 0 and the division
  // below would lose its precision or fail, and a dot product rounded to just above 1 would make
  // acos return NaN. Normalizing at the end repairs the slight loss of length.
  float WA = 1 - T, WB = T;
  if (Cos < 0.9995f) {
    const float Angle = std::acos(Cos), Sin = std::sin(Angle);
    WA = std::sin((1 - T) * Angle) / Sin;
    WB = std::sin(T * Angle) / Sin;
  }
  return TQuaternion{WA * A.X + WB * B.X, WA * A.Y + WB * B.Y, WA * A.Z + WB * B.Z, WA * A.W + WB * B.W}.Normalize();
}

}  // namespace

// Places each body between the pose stored before the step and the pose the engine holds now: 0
// gives the stored one, 1 the current one. With X going from 2 to 4, a Factor of 0.25 gives 2.5.
// The simulated pose itself is not touched.
void TPhysicsEngine::InterpolateAll(float Factor) {
  for (TPhysicsEngineBody* B : FBodies) {
    TVector3 T;
    TQuaternion R;
    GetTransform(B, T, R);
    B->InterpolatedTranslation = B->PreviousTranslation + (T - B->PreviousTranslation) * Factor;
    B->InterpolatedRotation = Factor == 1 ? R : Slerp(B->PreviousRotation, R, Factor);
  }
}

namespace {

// A static inside a function is constructed on first use, so a factory can be set from another
// file's static initialization too. It starts empty, which CreatePhysicsEngine reads as a request
// for Bullet.
TPhysicsEngineFactory& Factory() {
  static TPhysicsEngineFactory F;
  return F;
}

btVector3 Bt(const TVector3& V) { return {V.X, V.Y, V.Z}; }
TVector3 Tv(const btVector3& V) { return {V.x(), V.y(), V.z()}; }

// A Bullet body with the objects it points to. The order of the members matters: they are
// destroyed in reverse, so Compound goes before the Shape it wraps, Shape before the Mesh whose
// triangles it reads, and Body last.
class TBulletBody : public TPhysicsEngineBody {
 public:
  TPhysicsBodyType Type = TPhysicsBodyType::Static;
  std::unique_ptr<btRigidBody> Body;
  std::unique_ptr<btTriangleMesh> Mesh;
  std::unique_ptr<btCollisionShape> Shape;    // the real shape, or null
  std::unique_ptr<btCompoundShape> Compound;  // wraps Shape when placed off the body's origin
  TPhysicsShapeDesc Desc;
  // InWorld mirrors whether Bullet's world holds Body. Every add or removal has to keep it true to
  // the facts, because Place and Remove decide by it.
  bool Active = true, ShapeCollides = true, InWorld = false;
  // The two maxima are distances and angles per step, not per second, and 0 means no limit; Clamp
  // converts them.
  float Density = 1, ForcedMass = 0, GravityScale = 1, MaxLinear = 0, MaxAngular = 0;
  uint32_t Groups = 1, CollidesWith = 1;
  // Where the shape sits relative to the body's origin. Anything but identity makes ApplyShape use
  // a compound.
  btTransform Local = btTransform::getIdentity();
};

// Ours where Bullet has no such constraint, solved by Bullet together with the contacts:
// - a link (no rows): joins two bodies into one simulation island (they sleep and wake
//   together) and lets Bullet skip collisions between them;
// - a spring keeping two anchors at a rest length (one row along the line between them);
// - a spring pulling one anchor to a world target (three rows).
// A spring of frequency f and damping ratio z is the implicit spring-damper: with w = 2 pi f, the
// step h and the row's effective mass m, the row's impulse is the one of the stiffness m w^2 and
// the damper 2 m z w, stable for any stiffness. Bullet's solver takes the constraint force mixing
// 1 / (h w (2 z + h w)) of such a spring without adding it to the row's mass, which diverges
// above 1; so at most 0.5 of it goes to the solver and the target velocity takes the rest,
// giving the same impulse when the row acts alone.
class TSoftConstraint : public btTypedConstraint {
 public:
  enum TMode : uint8_t { smLink, smDistance, smGrab };
  TSoftConstraint(btRigidBody& A, btRigidBody& B, TMode Mode)
      : btTypedConstraint(MAX_CONSTRAINT_TYPE, A, B), Mode(Mode) {}
  // For a constraint on one body, Bullet puts its own fixed body in the place of B.
  TSoftConstraint(btRigidBody& A, TMode Mode) : btTypedConstraint(MAX_CONSTRAINT_TYPE, A), Mode(Mode) {}

  TMode Mode;
  // The anchors are in their bodies' own coordinates, Target is in world coordinates.
  btVector3 LocalAnchor{0, 0, 0}, ConnectedLocalAnchor{0, 0, 0}, Target{0, 0, 0};
  btScalar RestLength = 0, Omega = 0, Damping = 0, MaxImpulsePerSecond = SIMD_INFINITY;

  // Tells the solver how many rows to reserve. A link asks for none, so getInfo2, which would
  // divide by its zero Omega, is not run for it. A distance spring whose anchors are closer than
  // 1e-6 also gets none, as the line between them has no direction.
  void getInfo1(btConstraintInfo1* Info) override {
    Info->nub = 0;
    Info->m_numConstraintRows = 0;
    if (Mode == smGrab) {
      Info->m_numConstraintRows = 3;
    } else if (Mode == smDistance) {
      const btVector3 D = m_rbB.getWorldTransform() * ConnectedLocalAnchor - m_rbA.getWorldTransform() * LocalAnchor;
      if (D.length2() > btScalar(1e-12)) Info->m_numConstraintRows = 1;
    }
  }

  void getInfo2(btConstraintInfo2* Info) override {
    // With 5 Hz, ratio 0.7 and a step of 1/60, Omega is 31.4, Denominator 1.92, Mixing 0.993 and
    // Gain 16.3. SolverMixing is then cut to 0.5 and Share is 1.5 / 1.993 = 0.753. An anchor at
    // rest 0.1 off asks for a velocity of 1.63, passed on as 1.23; 1.23 / 1.5 equals 1.63 / 1.993,
    // about 0.82, so the impulse is unchanged. H, Omega and Denominator must be above zero, which
    // SoftFrequency and SetSpring see to for the last two, given a positive step.
    const btScalar H = 1 / Info->fps, Denominator = 2 * Damping + H * Omega;
    const btScalar Mixing = 1 / (H * Omega * Denominator), Gain = Omega / Denominator;
    const btScalar SolverMixing = std::min(Mixing, btScalar(0.5));
    const btScalar Share = (1 + SolverMixing) / (1 + Mixing);
    // Row: J v = Error, given the row's velocity now (with this step's external forces).
    auto Row = [&](int I, btScalar Error, btScalar Velocity) {
      // The solver subtracts the present velocity itself, so only the change from Velocity to
      // Error is scaled by Share. Scaling Error alone would give a different impulse whenever the
      // anchor is already moving.
      Info->m_constraintError[I * Info->rowskip] = Velocity + (Error - Velocity) * Share;
      Info->cfm[I * Info->rowskip] = SolverMixing;
    };
    // Lever arms are taken from the centre of mass, since the solver's angular terms turn about
    // it.
    const btVector3 PA = m_rbA.getWorldTransform() * LocalAnchor;
    const btVector3 RA = PA - m_rbA.getCenterOfMassPosition();
    const btVector3 VA = PointVelocity(m_rbA, RA, H);
    const int S = Info->rowskip;
    if (Mode == smGrab) {
      const btVector3 C = PA - Target;
      // A force limit becomes an impulse limit for this step: 600 at a step of 1/60 allows 10 on
      // each axis, in both directions.
      const btScalar Limit = MaxImpulsePerSecond * H;
      // One row for each world axis. The velocity of the anchor along E is V.E + W.(RA x E), which
      // is why the angular part of the row is RA x E.
      for (int I = 0; I < 3; ++I) {
        btVector3 E(0, 0, 0);
        E[I] = 1;
        const btVector3 Angular = RA.cross(E);
        for (int K = 0; K < 3; ++K) {
          Info->m_J1linearAxis[I * S + K] = E[K];
          Info->m_J1angularAxis[I * S + K] = Angular[K];
        }
        Row(I, -C[I] * Gain, VA[I]);
        Info->m_lowerLimit[I * S] = -Limit;
        Info->m_upperLimit[I * S] = Limit;
      }
      return;
    }
    const btVector3 PB = m_rbB.getWorldTransform() * ConnectedLocalAnchor;
    const btVector3 RB = PB - m_rbB.getCenterOfMassPosition();
    const btVector3 D = PB - PA;
    const btScalar Length = D.length();
    // Guards the division that follows. The rows are then left as the solver prepared them.
    if (Length <= 0) return;
    // N points from the parent's anchor to the connected one, so a positive row velocity means the
    // anchors move apart. The parent's terms carry the minus sign, and a spring longer than
    // RestLength gets a negative target, pulling the ends together.
    const btVector3 N = D / Length;
    const btVector3 AngularA = RA.cross(N), AngularB = RB.cross(N);
    for (int K = 0; K < 3; ++K) {
      Info->m_J1linearAxis[K] = -N[K];
      Info->m_J1angularAxis[K] = -AngularA[K];
      Info->m_J2linearAxis[K] = N[K];
      Info->m_J2angularAxis[K] = AngularB[K];
    }
    Row(0, -(Length - RestLength) * Gain, N.dot(PointVelocity(m_rbB, RB, H) - VA));
  }

  // Bullet's base class demands these two. The settings of this constraint are its public fields,
  // so there is nothing to pass through here.
  void setParam(int, btScalar, int) override {}
  btScalar getParam(int, int) const override { return 0; }

 private:
  // The velocity of the point R away from the centre, as the solver starts from it.
  static btVector3 PointVelocity(const btRigidBody& B, const btVector3& R, btScalar H) {
    // Forces gathered for this step, gravity among them, are already counted, as the solver adds
    // them to its starting velocities. Without them the row would aim from the wrong velocity and
    // a held body would sag.
    const btVector3 Linear = B.getLinearVelocity() + B.getTotalForce() * (B.getInvMass() * H);
    const btVector3 Angular = B.getAngularVelocity() + B.getInvInertiaTensorWorld() * B.getTotalTorque() * H;
    return Linear + Angular.cross(R);
  }
};

// Frequencies that make a spring: positive and finite; others leave the constraint rigid.
bool SoftFrequency(float FrequencyHz) { return FrequencyHz > 0 && std::isfinite(FrequencyHz); }

// Expects a frequency that passed SoftFrequency: Omega of zero would make getInfo2 divide by zero.
// The factor 2 pi turns cycles per second into radians per second, 5 Hz into 31.4.
void SetSpring(TSoftConstraint* S, float FrequencyHz, float DampingRatio) {
  S->Omega = 2 * SIMD_PI * FrequencyHz;
  // A negative or non-finite ratio would push energy in or poison the solver: no damping.
  S->Damping = DampingRatio > 0 && std::isfinite(DampingRatio) ? DampingRatio : 0;
}

class TBulletConstraint : public TPhysicsEngineConstraint {
 public:
  enum TKind : uint8_t { ckHinge, ckRope, ckGrab, ckBall, ckDistance } Kind = ckHinge;
  // A rope and a rigid distance hold a link here and are kept after each step.
  std::unique_ptr<btTypedConstraint> Constraint;
  // Tells which class Constraint is for a grab or a distance: TSoftConstraint when true, otherwise
  // Bullet's point constraint or a link. The setters cast by it, so it must be set together with
  // Constraint.
  bool Soft = false;
  TBulletBody* P = nullptr;
  TBulletBody* C = nullptr;
  btVector3 LocalAnchor{0, 0, 0}, ConnectedLocalAnchor{0, 0, 0};
  // MaxLength is an upper limit for a rope and the exact length to hold for a distance.
  float MaxLength = 0, MaxForce = 0;
};

class TBulletEngine : public TPhysicsEngine {
 public:
  TBulletEngine()
      : FDispatcher(&FConfiguration),
        FWorld(&FDispatcher, &FBroadphase, &FSolver, &FConfiguration) {
    // Bullet's world begins with a gravity of its own. Zero matches FGravity, so the comparison in
    // SetGravity starts from the truth.
    FWorld.setGravity(btVector3(0, 0, 0));
  }
  ~TBulletEngine() override {
    // Constraints still here belong to joints that outlive the world; they leave Bullet now.
    for (TBulletConstraint* J : FConstraints)
      if (J->Constraint) FWorld.removeConstraint(J->Constraint.get());
    while (!FBodies.empty()) FreeBody(FBodies.back());
  }

  // Anchor and Axis come in world coordinates and are converted into both bodies' frames from
  // where the bodies stand now, so place the bodies first. For unrotated bodies at x = 1 and x =
  // 5, an anchor at x = 3 becomes 2 in the first and -2 in the second.
  TPhysicsEngineConstraint* CreateHinge(TPhysicsEngineBody* P, TPhysicsEngineBody* C, const TVector3& Anchor,
                                        const TVector3& Axis, bool Limits, float Min, float Max,
                                        bool CollideConnected) override {
    auto J = std::make_unique<TBulletConstraint>();
    J->Kind = TBulletConstraint::ckHinge;
    J->P = Cast(P);
    J->C = Cast(C);
    const btTransform& TA = J->P->Body->getWorldTransform();
    const btTransform& TB = J->C->Body->getWorldTransform();
    // An axis of zero length cannot be normalized; the hinge then turns about world Y.
    const btVector3 A = Bt(Anchor), X = Bt(Axis).length2() > 0 ? Bt(Axis).normalized() : btVector3(0, 1, 0);
    // Multiplying by the transposed basis undoes a body's rotation. An axis is a direction, so
    // unlike the anchor it takes no translation.
    auto* H = new btHingeConstraint(*J->P->Body, *J->C->Body, TA.inverse() * A, TB.inverse() * A,
                                    TA.getBasis().transpose() * X, TB.getBasis().transpose() * X);
    J->Constraint.reset(H);
    SetHingeLimits(J.get(), Limits, Min, Max);
    FWorld.addConstraint(H, !CollideConnected);
    return Keep(std::move(J));
  }
  // Only for constraints made by CreateHinge, as the cast is unchecked. The angles are in radians.
  void SetHingeLimits(TPhysicsEngineConstraint* J, bool Limits, float Min, float Max) override {
    auto* H = static_cast<btHingeConstraint*>(static_cast<TBulletConstraint*>(J)->Constraint.get());
    if (Limits)
      H->setLimit(Min, Max);
    else
      H->setLimit(1, -1);  // lower above upper: free
  }
  // Axis is in world coordinates and is turned into the parent's frame as the body stands now. A
  // zero axis leaves the hinge as it was.
  void SetHingeAxis(TPhysicsEngineConstraint* Joint, const TVector3& Axis) override {
    auto* J = static_cast<TBulletConstraint*>(Joint);
    auto* H = static_cast<btHingeConstraint*>(J->Constraint.get());
    if (Bt(Axis).length2() == 0) return;
    btVector3 X = Bt(Axis).normalized();
    btVector3 AInA = J->P->Body->getWorldTransform().getBasis().transpose() * X;
    H->setAxis(AInA);
  }
  // Takes its anchors in the bodies' own coordinates, unlike CreateHinge and CreateBall. The link
  // put into Bullet applies no force; the length is kept by KeepRope after each step.
  TPhysicsEngineConstraint* CreateRope(TPhysicsEngineBody* P, TPhysicsEngineBody* C, const TVector3& LocalAnchor,
                                       const TVector3& ConnectedLocalAnchor, float MaxLength,
                                       bool CollideConnected) override {
    auto J = std::make_unique<TBulletConstraint>();
    J->Kind = TBulletConstraint::ckRope;
    J->P = Cast(P);
    J->C = Cast(C);
    J->LocalAnchor = Bt(LocalAnchor);
    J->ConnectedLocalAnchor = Bt(ConnectedLocalAnchor);
    J->MaxLength = MaxLength;
    AddLink(J.get(), CollideConnected);
    return Keep(std::move(J));
  }
  // The same world point is fixed in both bodies' frames as they stand now, and Bullet then holds
  // the two points together while leaving rotation free.
  TPhysicsEngineConstraint* CreateBall(TPhysicsEngineBody* P, TPhysicsEngineBody* C, const TVector3& Anchor,
                                       bool CollideConnected) override {
    auto J = std::make_unique<TBulletConstraint>();
    J->Kind = TBulletConstraint::ckBall;
    J->P = Cast(P);
    J->C = Cast(C);
    auto* B = new btPoint2PointConstraint(*J->P->Body, *J->C->Body,
                                          J->P->Body->getWorldTransform().inverse() * Bt(Anchor),
                                          J->C->Body->getWorldTransform().inverse() * Bt(Anchor));
    J->Constraint.reset(B);
    FWorld.addConstraint(B, !CollideConnected);
    return Keep(std::move(J));
  }
  TPhysicsEngineConstraint* CreateDistance(TPhysicsEngineBody* P, TPhysicsEngineBody* C, const TVector3& LocalAnchor,
                                           const TVector3& ConnectedLocalAnchor, float FrequencyHz,
                                           float DampingRatio, bool CollideConnected) override {
    auto J = std::make_unique<TBulletConstraint>();
    J->Kind = TBulletConstraint::ckDistance;
    J->P = Cast(P);
    J->C = Cast(C);
    J->LocalAnchor = Bt(LocalAnchor);
    J->ConnectedLocalAnchor = Bt(ConnectedLocalAnchor);
    // The length to keep is measured here, from the bodies' present places: anchors at the origin
    // and at (3, 4, 0) give 5. Moving a body before this call changes the length, moving it
    // afterwards makes the joint pull it back.
    J->MaxLength = (J->C->Body->getWorldTransform() * J->ConnectedLocalAnchor -
                    J->P->Body->getWorldTransform() * J->LocalAnchor)
                       .length();
    // Without a usable frequency the joint is rigid and goes the way of a rope: a link in Bullet
    // and KeepRope after the step.
    if (!SoftFrequency(FrequencyHz)) {
      AddLink(J.get(), CollideConnected);
      return Keep(std::move(J));
    }
    J->Soft = true;
    auto* S = new TSoftConstraint(*J->P->Body, *J->C->Body, TSoftConstraint::smDistance);
    S->LocalAnchor = J->LocalAnchor;
    S->ConnectedLocalAnchor = J->ConnectedLocalAnchor;
    S->RestLength = J->MaxLength;
    SetSpring(S, FrequencyHz, DampingRatio);
    J->Constraint.reset(S);
    FWorld.addConstraint(S, !CollideConnected);
    return Keep(std::move(J));
  }
  // The target starts at the anchor itself, so nothing pulls until SetGrabTarget moves it. Anchor
  // is in world coordinates and is kept in the body's frame, so it travels with the body.
  TPhysicsEngineConstraint* CreateGrab(TPhysicsEngineBody* P, const TVector3& Anchor, float FrequencyHz,
                                       float DampingRatio, float MaxForce) override {
    auto J = std::make_unique<TBulletConstraint>();
    J->Kind = TBulletConstraint::ckGrab;
    J->P = Cast(P);
    const btVector3 LocalAnchor = J->P->Body->getWorldTransform().inverse() * Bt(Anchor);
    if (SoftFrequency(FrequencyHz)) {
      J->Soft = true;
      auto* S = new TSoftConstraint(*J->P->Body, TSoftConstraint::smGrab);
      S->LocalAnchor = LocalAnchor;
      S->Target = Bt(Anchor);
      SetSpring(S, FrequencyHz, DampingRatio);
      J->Constraint.reset(S);
    } else {
      auto* G = new btPoint2PointConstraint(*J->P->Body, LocalAnchor);
      G->setPivotB(Bt(Anchor));
      J->Constraint.reset(G);
    }
    SetGrabMaxForce(J.get(), MaxForce);
    FWorld.addConstraint(J->Constraint.get(), true);
    return Keep(std::move(J));
  }
  void SetGrabTarget(TPhysicsEngineConstraint* Joint, const TVector3& Target) override {
    auto* J = static_cast<TBulletConstraint*>(Joint);
    if (J->Soft)
      static_cast<TSoftConstraint*>(J->Constraint.get())->Target = Bt(Target);
    else
      static_cast<btPoint2PointConstraint*>(J->Constraint.get())->setPivotB(Bt(Target));
  }
  void SetGrabMaxForce(TPhysicsEngineConstraint* Joint, float MaxForce) override {
    auto* J = static_cast<TBulletConstraint*>(Joint);
    J->MaxForce = MaxForce;
    // The stiffness cap: the largest impulse one step may apply.
    if (J->Soft) {
      static_cast<TSoftConstraint*>(J->Constraint.get())->MaxImpulsePerSecond =
          std::isfinite(MaxForce) && MaxForce >= 0 ? MaxForce : SIMD_INFINITY;
      return;
    }
    // Bullet's point constraint limits impulses, so the force is divided by the steps per second:
    // 600 at 60 gives 10. It reads a clamp of 0 as no limit, hence the 0 for huge or non-finite
    // values; the largest single divided by 60 is about 5.7e36 and ends up there.
    const float Impulse = MaxForce / FFrequency;
    static_cast<btPoint2PointConstraint*>(J->Constraint.get())->m_setting.m_impulseClamp =
        std::isfinite(Impulse) && Impulse < 1e30f ? Impulse : 0;
  }
  // Bullet compares one impulse with one threshold, so the larger of the two limits is used,
  // converted to one step: a force of 300 and a torque of 120 at 60 steps per second give 5. The
  // frequency in effect at the time of this call counts.
  void SetBreakable(TPhysicsEngineConstraint* Joint, bool Breakable, float Force, float Torque) override {
    auto* J = static_cast<TBulletConstraint*>(Joint);
    if (!J->Constraint) return;
    J->Constraint->setBreakingImpulseThreshold(Breakable ? std::max(Force, Torque) / FFrequency : SIMD_INFINITY);
  }
  // Takes the constraint out of the world before deleting it, as the world holds a bare pointer.
  // Both bodies must still exist, because removal also strikes the constraint from their lists.
  void FreeConstraint(TPhysicsEngineConstraint* Joint) override {
    auto* J = static_cast<TBulletConstraint*>(Joint);
    // A constraint Bullet broke is only disabled: it leaves the world here, once.
    if (J->Constraint) FWorld.removeConstraint(J->Constraint.get());
    std::erase(FConstraints, J);
    delete J;
  }

  void SetGravity(const TVector3& Value) override {
    // With unchanged gravity there is no need to visit all the bodies; a new body gets the current
    // value in CreateBody.
    if (Bt(Value) == FGravity) return;
    FGravity = Bt(Value);
    FWorld.setGravity(FGravity);
    for (TPhysicsEngineBody* B : FBodies) ApplyGravity(Cast(B));
  }
  // Does not change the length of a step, which Step receives. The number converts between
  // per-step and per-second values, so it should agree with the steps really made. Impulse limits
  // computed before a change keep their old value.
  void SetFrequency(float Value) override { FFrequency = Value; }
  void SetContinuous(bool Value) override { FContinuous = Value; }

  void Step(float TimeStep) override {
    // Zero substeps make Bullet advance by exactly TimeStep in one go, without its own accumulator
    // and interpolation.
    FWorld.stepSimulation(TimeStep, 0);
    // Lengths are corrected on the poses Bullet has just produced, and before the clamping below,
    // so that the speed limits also cover the velocities this leaves.
    for (TBulletConstraint* J : FConstraints)
      if ((J->Kind == TBulletConstraint::ckRope || J->Kind == TBulletConstraint::ckDistance) && !J->Soft) KeepRope(J);
    for (TPhysicsEngineBody* B : FBodies) {
      TBulletBody* Bb = Cast(B);
      // Emptied even when GatherContacts is off, so no body keeps contacts of an earlier step.
      if (!Bb->Contacts.empty()) Bb->Contacts.clear();
      if (Bb->Type == TPhysicsBodyType::Dynamic && (Bb->MaxLinear > 0 || Bb->MaxAngular > 0)) Clamp(Bb);
    }
    if (!GatherContacts) return;
    const int N = FDispatcher.getNumManifolds();
    for (int I = 0; I < N; ++I) {
      btPersistentManifold* M = FDispatcher.getManifoldByIndexInternal(I);
      // Bullet keeps a manifold for bodies that are merely near each other. A point counts when
      // its distance is zero or negative; a gap of 0.01 is no contact.
      bool Touching = false;
      for (int P = 0; P < M->getNumContacts() && !Touching; ++P)
        Touching = M->getContactPoint(P).getDistance() <= 0;
      if (!Touching) continue;
      // The user pointer set in CreateBody leads back to our body. The contact is entered on both
      // sides, once for each touching manifold.
      auto* A = static_cast<TBulletBody*>(M->getBody0()->getUserPointer());
      auto* B = static_cast<TBulletBody*>(M->getBody1()->getUserPointer());
      if (!A || !B || A == B) continue;
      A->Contacts.push_back(B);
      B->Contacts.push_back(A);
    }
  }

  // Reads the manifolds directly, so it works with GatherContacts off. The break counts a manifold
  // once, however many of its points touch.
  int TouchingPairs() const override {
    int Result = 0;
    for (int I = 0; I < FDispatcher.getNumManifolds(); ++I) {
      const btPersistentManifold* M = FDispatcher.getManifoldByIndexInternal(I);
      for (int P = 0; P < M->getNumContacts(); ++P)
        if (M->getContactPoint(P).getDistance() <= 0) {
          ++Result;
          break;
        }
    }
    return Result;
  }

  // The body starts with zero mass and the shared empty shape, and stays out of the world until it
  // has a shape; a dynamic one gets its mass in FinishMass.
  TPhysicsEngineBody* CreateBody(TPhysicsBodyType Type) override {
    auto Result = std::make_unique<TBulletBody>();
    Result->Type = Type;
    btRigidBody::btRigidBodyConstructionInfo Info(0, nullptr, &FEmpty);
    Result->Body = std::make_unique<btRigidBody>(Info);
    Result->Body->setUserPointer(Result.get());
    if (Type == TPhysicsBodyType::Kinematic) {
      Result->Body->setCollisionFlags(Result->Body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // A kinematic body is moved from outside, so Bullet must not put it to sleep for seeming
      // still.
      Result->Body->setActivationState(DISABLE_DEACTIVATION);
    } else if (Type == TPhysicsBodyType::Static) {
      Result->Body->setCollisionFlags(Result->Body->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    }
    // Keeps Bullet from overwriting the body's gravity with the world's, which would lose
    // GravityScale.
    Result->Body->setFlags(Result->Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    TBulletBody* B = Result.release();
    FBodies.push_back(B);
    ApplyGravity(B);
    Place(B);
    return B;
  }

  // The body is erased from every contact list before it is deleted, since those lists hold bare
  // pointers. Joints on it have to be freed earlier, as their constraints refer to it.
  void FreeBody(TPhysicsEngineBody* Body) override {
    TBulletBody* B = Cast(Body);
    if (B->InWorld) FWorld.removeRigidBody(B->Body.get());
    for (TPhysicsEngineBody* Other : FBodies) std::erase(Other->Contacts, Body);
    std::erase(FBodies, Body);
    delete B;
  }

  void SetShape(TPhysicsEngineBody* Body, const TPhysicsShapeDesc& Desc) override {
    TBulletBody* B = Cast(Body);
    // The body leaves the world before its old shape is destroyed. Compound, Shape and Mesh then
    // go in the order of who refers to whom.
    Remove(B);
    B->Compound.reset();
    B->Shape.reset();
    B->Mesh.reset();
    B->Desc = Desc;
    switch (Desc.Kind) {
      case TPhysicsShapeDesc::skPlane:
        B->Shape = std::make_unique<btStaticPlaneShape>(Bt(Desc.Normal), Desc.Distance);
        break;
      case TPhysicsShapeDesc::skBox:
        B->Shape = std::make_unique<btBoxShape>(Bt(Desc.HalfExtents));
        break;
      case TPhysicsShapeDesc::skSphere:
        B->Shape = std::make_unique<btSphereShape>(Desc.Radius);
        break;
      case TPhysicsShapeDesc::skCapsule:
        // Height is the straight part between the two round ends. The volume in FinishMass counts
        // it the same way.
        B->Shape = std::make_unique<btCapsuleShape>(Desc.Radius, Desc.Height);
        break;
      case TPhysicsShapeDesc::skMesh:
        B->Mesh = std::make_unique<btTriangleMesh>();
        for (size_t I = 0; I + 2 < Desc.Vertices.size(); I += 3)
          B->Mesh->addTriangle(Bt(Desc.Vertices[I]), Bt(Desc.Vertices[I + 1]), Bt(Desc.Vertices[I + 2]));
        // Bullet cannot build its triangle tree over nothing, so a mesh without triangles gets an
        // empty shape. Shape is still set, and HasShape is true.
        if (B->Mesh->getNumTriangles() > 0)
          B->Shape = std::make_unique<btBvhTriangleMeshShape>(B->Mesh.get(), true);
        else
          B->Shape = std::make_unique<btEmptyShape>();
        break;
    }
    // Bullet's mesh has its own copy of the triangles. The rest of Desc stays, as FinishMass needs
    // the sizes.
    B->Desc.Vertices.clear();
    B->Desc.Vertices.shrink_to_fit();
    ApplyShape(B);
  }

  void FreeShape(TPhysicsEngineBody* Body) override {
    TBulletBody* B = Cast(Body);
    Remove(B);
    // The body is pointed at the empty shape before its own is destroyed, so it does not hold a
    // dangling pointer. Contacts are dropped on both sides because no step may follow to clear
    // them.
    B->Body->setCollisionShape(&FEmpty);
    B->Compound.reset();
    B->Shape.reset();
    B->Mesh.reset();
    for (TPhysicsEngineBody* Other : FBodies) std::erase(Other->Contacts, Body);
    B->Contacts.clear();
    Place(B);
  }

  bool HasShape(const TPhysicsEngineBody* Body) const override { return Cast(Body)->Shape != nullptr; }

  // May be called before or after SetShape: without a shape the placement is just remembered, with
  // one it is applied at once.
  void SetShapeLocal(TPhysicsEngineBody* Body, const TVector3& T, const TQuaternion& R) override {
    TBulletBody* B = Cast(Body);
    B->Local = btTransform(btQuaternion(R.X, R.Y, R.Z, R.W), Bt(T));
    if (B->Shape) {
      Remove(B);
      ApplyShape(B);
    }
  }

  void SetMaterial(TPhysicsEngineBody* Body, float Density, float Restitution, float Friction) override {
    TBulletBody* B = Cast(Body);
    B->Body->setRestitution(Restitution);
    B->Body->setFriction(Friction);
    // Restitution and friction do not affect mass, so the costlier recalculation runs for a new
    // density alone.
    if (B->Density != Density) {
      B->Density = Density;
      FinishMass(B);
    }
  }

  void SetShapeCollides(TPhysicsEngineBody* Body, bool Value) override {
    Cast(Body)->ShapeCollides = Value;
    Place(Cast(Body));
  }
  void SetActive(TPhysicsEngineBody* Body, bool Value) override {
    Cast(Body)->Active = Value;
    Place(Cast(Body));
  }
  // A sensor still produces contacts, and so collision events, but nothing is pushed away by it.
  void SetSensor(TPhysicsEngineBody* Body, bool Value) override {
    btRigidBody* R = Cast(Body)->Body.get();
    int F = R->getCollisionFlags();
    F = Value ? (F | btCollisionObject::CF_NO_CONTACT_RESPONSE) : (F & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    R->setCollisionFlags(F);
  }
  void SetGravityScale(TPhysicsEngineBody* Body, float Value) override {
    Cast(Body)->GravityScale = Value;
    ApplyGravity(Cast(Body));
  }
  // A mask of 5 locks X and Z, giving the factors (0, 1, 0). Bullet multiplies motion by them, so
  // a zero removes that axis.
  void SetLocks(TPhysicsEngineBody* Body, uint8_t T, uint8_t R) override {
    auto F = [](uint8_t Mask) {
      return btVector3((Mask & 1) ? 0 : 1, (Mask & 2) ? 0 : 1, (Mask & 4) ? 0 : 1);
    };
    Cast(Body)->Body->setLinearFactor(F(T));
    Cast(Body)->Body->setAngularFactor(F(R));
  }
  void SetFilter(TPhysicsEngineBody* Body, uint32_t Groups, uint32_t CollidesWith) override {
    TBulletBody* B = Cast(Body);
    // Bullet reads the filter when a body is added, so a change takes the body out and puts it
    // back. Two bodies collide when each one's Groups share a bit with the other's CollidesWith.
    if (B->Groups == Groups && B->CollidesWith == CollidesWith) return;
    Remove(B);
    B->Groups = Groups;
    B->CollidesWith = CollidesWith;
    Place(B);
  }
  // The sizes come from the shape at the time of the call, so call it after SetShape and again for
  // a new shape. A bounding radius of 0.5 sweeps a sphere of 0.1 once the body moves more than
  // 0.25 in a step; without a shape the sweep is off.
  void SetContinuousBody(TPhysicsEngineBody* Body, bool Value) override {
    TBulletBody* B = Cast(Body);
    if (Value && B->Shape) {
      btVector3 Center;
      btScalar Radius;
      B->Shape->getBoundingSphere(Center, Radius);
      B->Body->setCcdMotionThreshold(Radius * 0.5f);
      B->Body->setCcdSweptSphereRadius(Radius * 0.2f);
    } else {
      B->Body->setCcdMotionThreshold(0);
      B->Body->setCcdSweptSphereRadius(0);
    }
  }
  // Just stored; FinishMass has to run for it to take effect.
  void SetForcedMass(TPhysicsEngineBody* Body, float Value) override { Cast(Body)->ForcedMass = Value; }

  // Settles mass and inertia. A forced mass wins over density; otherwise volume times density
  // counts, so half extents of (1, 1, 1) at density 2 give 16, and a capsule of radius 0.5 and
  // height 1 at density 1 gives about 1.31. A mass of 0, as for static and kinematic bodies, makes
  // Bullet treat the body as immovable.
  void FinishMass(TPhysicsEngineBody* Body) override {
    TBulletBody* B = Cast(Body);
    btScalar Mass = 0;
    if (B->Type == TPhysicsBodyType::Dynamic && B->Shape) {
      if (B->ForcedMass > 0.00001f) {
        Mass = B->ForcedMass;
      } else {
        const TPhysicsShapeDesc& D = B->Desc;
        float Volume = 0;
        constexpr float Pi = 3.14159265f;
        switch (D.Kind) {
          case TPhysicsShapeDesc::skBox: Volume = 8 * D.HalfExtents.X * D.HalfExtents.Y * D.HalfExtents.Z; break;
          case TPhysicsShapeDesc::skSphere: Volume = 4.0f / 3 * Pi * D.Radius * D.Radius * D.Radius; break;
          case TPhysicsShapeDesc::skCapsule:
            Volume = Pi * D.Radius * D.Radius * D.Height + 4.0f / 3 * Pi * D.Radius * D.Radius * D.Radius;
            break;
          default: break;
        }
        Mass = B->Density * Volume;
      }
    }
    btVector3 Inertia(0, 0, 0);
    if (Mass > 0) B->Body->getCollisionShape()->calculateLocalInertia(Mass, Inertia);
    // Bullet sorts bodies into moving and static ones as they are added, so one whose mass changes
    // must be out meanwhile. It returns only if it was in; ApplyShape calls with the body out and
    // places it itself.
    const bool Was = B->InWorld;
    Remove(B);
    B->Body->setMassProps(Mass, Inertia);
    B->Body->updateInertiaTensor();
    ApplyGravity(B);
    if (Was) Place(B);
  }

  void SetVelocities(TPhysicsEngineBody* Body, const TVector3& Linear, const TVector3& Angular) override {
    Cast(Body)->Body->setLinearVelocity(Bt(Linear));
    Cast(Body)->Body->setAngularVelocity(Bt(Angular));
  }
  void GetVelocities(const TPhysicsEngineBody* Body, TVector3& Linear, TVector3& Angular) const override {
    Linear = Tv(Cast(Body)->Body->getLinearVelocity());
    Angular = Tv(Cast(Body)->Body->getAngularVelocity());
  }
  void SetDamping(TPhysicsEngineBody* Body, float Linear, float Angular) override {
    // Bullet's damping is the share of velocity lost in a second, so values outside 0 to 1 make no
    // sense: 0.1 leaves 0.9 of the speed after one second.
    Cast(Body)->Body->setDamping(std::clamp(Linear, 0.0f, 1.0f), std::clamp(Angular, 0.0f, 1.0f));
  }
  void SetMaxVelocities(TPhysicsEngineBody* Body, float Linear, float Angular) override {
    Cast(Body)->MaxLinear = Linear;
    Cast(Body)->MaxAngular = Angular;
  }
  // The forced form also wakes a static or kinematic body, for which the plain one does nothing.
  void WakeUp(TPhysicsEngineBody* Body) override { Cast(Body)->Body->activate(true); }

  // Moves the body at once and leaves its velocities as they are. The interpolation transform is
  // set too, so Bullet keeps no trace of the old place, and the bounds are refreshed so that the
  // broadphase finds the body at the new one.
  void SetTransform(TPhysicsEngineBody* Body, const TVector3& T, const TQuaternion& R) override {
    TBulletBody* B = Cast(Body);
    const btTransform Tr(btQuaternion(R.X, R.Y, R.Z, R.W), Bt(T));
    B->Body->setWorldTransform(Tr);
    B->Body->setInterpolationWorldTransform(Tr);
    if (B->InWorld) FWorld.updateSingleAabb(B->Body.get());
    if (B->Type != TPhysicsBodyType::Static) B->Body->activate();
  }
  // Gives the pose of the body's origin; a shape placed off it through SetShapeLocal is not
  // included.
  void GetTransform(const TPhysicsEngineBody* Body, TVector3& T, TQuaternion& R) const override {
    const btTransform& Tr = Cast(Body)->Body->getWorldTransform();
    T = Tv(Tr.getOrigin());
    const btQuaternion Q = Tr.getRotation();
    R = {Q.x(), Q.y(), Q.z(), Q.w()};
  }

 private:
  static TBulletBody* Cast(TPhysicsEngineBody* B) { return static_cast<TBulletBody*>(B); }
  static const TBulletBody* Cast(const TPhysicsEngineBody* B) { return static_cast<const TBulletBody*>(B); }

  // The rope's and rigid distance's link: one island, and collisions only when asked for.
  void AddLink(TBulletConstraint* J, bool CollideConnected) {
    auto* L = new TSoftConstraint(*J->P->Body, *J->C->Body, TSoftConstraint::smLink);
    J->Constraint.reset(L);
    FWorld.addConstraint(L, !CollideConnected);
  }

  // The list holds a bare pointer for Step and the destructor. The caller receives the joint and
  // gives it back through FreeConstraint.
  TPhysicsEngineConstraint* Keep(std::unique_ptr<TBulletConstraint> J) {
    FConstraints.push_back(J.get());
    return J.release();
  }

  // Ours: a rope pulls its ends back to its length and takes away the velocity that stretches it.
  void KeepRope(TBulletConstraint* J) {
    btRigidBody* A = J->P->Body.get();
    btRigidBody* B = J->C->Body.get();
    const btVector3 PA = A->getWorldTransform() * J->LocalAnchor, PB = B->getWorldTransform() * J->ConnectedLocalAnchor;
    const btVector3 D = PB - PA;
    const btScalar Length = D.length();
    // A rope only stops stretching; a distance joint also stops shrinking.
    const bool Both = J->Kind == TBulletConstraint::ckDistance;
    if (Length <= 0 || (Both ? std::abs(Length - J->MaxLength) <= 1e-6f : Length <= J->MaxLength)) return;
    // The correction is shared by inverse mass, so the lighter body moves more and an immovable
    // one not at all. With masses 1 and 3, a length of 6 and a limit of 5, the first moves 0.75
    // and the second 0.25. For a distance that has become too short Excess is negative and the
    // ends are pushed apart.
    const btScalar WA = A->getInvMass(), WB = B->getInvMass();
    if (WA + WB <= 0) return;
    const btVector3 N = D / Length;
    const btScalar Excess = Length - J->MaxLength;
    if (WA > 0) {
      btTransform T = A->getWorldTransform();
      T.setOrigin(T.getOrigin() + N * (Excess * WA / (WA + WB)));
      A->setWorldTransform(T);
    }
    if (WB > 0) {
      btTransform T = B->getWorldTransform();
      T.setOrigin(T.getOrigin() - N * (Excess * WB / (WA + WB)));
      B->setWorldTransform(T);
    }
    // The speed at which the two bodies part, positive when they separate. Only this part along
    // the line is removed, so a body on a rope still swings.
    const btScalar Stretch = (B->getLinearVelocity() - A->getLinearVelocity()).dot(N);
    if (Stretch > 0 || (Both && Stretch < 0)) {
      if (WA > 0) A->setLinearVelocity(A->getLinearVelocity() + N * (Stretch * WA / (WA + WB)));
      if (WB > 0) B->setLinearVelocity(B->getLinearVelocity() - N * (Stretch * WB / (WA + WB)));
    }
    // A corrected body must not stay asleep, or its new place and velocity would not be simulated.
    A->activate();
    B->activate();
  }

  // Expects the body out of the world and Shape set. The collision shape goes first because
  // FinishMass takes the inertia from it; placing comes last, with the mass known.
  void ApplyShape(TBulletBody* B) {
    if (B->Local == btTransform::getIdentity()) {
      B->Compound.reset();
      B->Body->setCollisionShape(B->Shape.get());
    } else {
      B->Compound = std::make_unique<btCompoundShape>(false, 1);
      B->Compound->addChildShape(B->Local, B->Shape.get());
      B->Body->setCollisionShape(B->Compound.get());
    }
    FinishMass(B);
    Place(B);
  }

  void ApplyGravity(TBulletBody* B) { B->Body->setGravity(FGravity * B->GravityScale); }

  // A MaxLinear of 2 at 60 steps per second allows 120 per second, so a fall at 180 is cut to 120.
  // Scaling the whole vector keeps its direction.
  void Clamp(TBulletBody* B) {
    // The limits are per step; velocities are per second.
    const btScalar PerSecond = FFrequency;
    if (B->MaxLinear > 0) {
      const btVector3 V = B->Body->getLinearVelocity();
      const btScalar Max = B->MaxLinear * PerSecond;
      if (V.length() > Max) B->Body->setLinearVelocity(V * (Max / V.length()));
    }
    if (B->MaxAngular > 0) {
      const btVector3 V = B->Body->getAngularVelocity();
      const btScalar Max = B->MaxAngular * PerSecond;
      if (V.length() > Max) B->Body->setAngularVelocity(V * (Max / V.length()));
    }
  }

  // May be called for a body already out. It leaves Active and ShapeCollides alone, so a later
  // Place can bring the body back.
  void Remove(TBulletBody* B) {
    if (!B->InWorld) return;
    FWorld.removeRigidBody(B->Body.get());
    B->InWorld = false;
  }

  // In the Bullet world exactly when active, colliding and with a shape.
  void Place(TBulletBody* B) {
    const bool Want = B->Active && B->ShapeCollides && B->Shape;
    // Nothing happens when the state already fits, so callers can change a flag and call Place
    // without checking.
    if (Want == B->InWorld) return;
    if (Want) {
      FWorld.addRigidBody(B->Body.get(), static_cast<int>(B->Groups), static_cast<int>(B->CollidesWith));
      ApplyGravity(B);
      B->InWorld = true;
    } else {
      FWorld.removeRigidBody(B->Body.get());
      B->InWorld = false;
    }
  }

  // FWorld refers to the four objects above it, so they must be declared earlier: they are
  // constructed before it and destroyed after it.
  btDefaultCollisionConfiguration FConfiguration;
  mutable btCollisionDispatcher FDispatcher;
  btDbvtBroadphase FBroadphase;
  btSequentialImpulseConstraintSolver FSolver;
  btDiscreteDynamicsWorld FWorld;
  btEmptyShape FEmpty;
  btVector3 FGravity{0, 0, 0};
  float FFrequency = 60;
  bool FContinuous = true;
  std::vector<TBulletConstraint*> FConstraints;
};

}  // namespace

std::unique_ptr<TPhysicsEngine> CreateBulletPhysicsEngine() { return std::make_unique<TBulletEngine>(); }

// Affects engines created afterwards; those in use stay. An empty function brings back the Bullet
// engine.
void SetPhysicsEngineFactory(TPhysicsEngineFactory F) { Factory() = std::move(F); }

std::unique_ptr<TPhysicsEngine> CreatePhysicsEngine() {
  return Factory() ? Factory()() : CreateBulletPhysicsEngine();
}

}  // namespace tavrel
