// Joints: one engine constraint each, kept in step with the readiness of the bodies it joins.
#include <cfloat>
#include <cmath>

#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "files/TavrelComponentSerialize.h"
#include "transform/TavrelDesignGizmos.h"
#include "transform/TavrelPhysics.h"
#include "transform/TavrelPhysicsEngine.h"
#include "transform/TavrelRootTransform.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TTavrelAbstractJoint

TTavrelAbstractJoint::TTavrelAbstractJoint(TComponent* Owner) : TTavrelBehavior(Owner) { SetListenWorldChange(true); }

TTavrelAbstractJoint::~TTavrelAbstractJoint() {
  FreeVisualization();
  FreePhysicsJoint();
  StopListeningParent();
}

namespace {
const char* const ToolSuffixes[] = {"_Anchor", "_ConnectedAnchor", "_TargetWorld"};
const TTavrelColor ToolColors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
}  // namespace

void TTavrelAbstractJoint::MakeTool(TToolKind Kind, TTavrelTransform* Holder, const TDelegate<TVector3()>& Get,
                                    const TDelegate<void(const TVector3&)>& Set) {
  if (FTools[Kind] || !Holder) return;
  auto* T = new TTavrelJointTool(this);
  T->SetName(Name() + ToolSuffixes[Kind]);
  T->SetJoint(this);
  T->SetColor(ToolColors[Kind]);
  T->OnGetPosition = Get;
  T->OnSetPosition = Set;
  T->FollowPosition();
  Holder->Add(T);
  FTools[Kind] = T;
}

void TTavrelAbstractJoint::FreeTool(TToolKind Kind) {
  TTavrelJointTool* T = FTools[Kind];
  FTools[Kind] = nullptr;
  delete T;
}

void TTavrelAbstractJoint::MoveTool(TToolKind Kind) {
  if (FTools[Kind]) FTools[Kind]->FollowPosition();
}

void TTavrelAbstractJoint::FreeVisualization() {
  for (int K = tkAnchor; K <= tkTargetWorld; ++K) FreeTool(static_cast<TToolKind>(K));
}

void TTavrelAbstractJoint::SetName(const std::string& NewName) {
  TTavrelBehavior::SetName(NewName);
  for (int K = tkAnchor; K <= tkTargetWorld; ++K)
    if (FTools[K]) FTools[K]->SetName(Name() + ToolSuffixes[K]);
}

void TTavrelAbstractJoint::Publish(TPropertyTable& T) {
  using C = TTavrelAbstractJoint;
  T.Bool("Breakable", &C::Breakable, &C::SetBreakable, false);
  T.Float("BreakThresholdForce", &C::BreakThresholdForce, &C::SetBreakThresholdForce, 0.0f);
  T.Float("BreakThresholdTorque", &C::BreakThresholdTorque, &C::SetBreakThresholdTorque, 0.0f);
}

TPropertyGroups TTavrelAbstractJoint::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Breakable" || PropertyName == "BreakThresholdForce" || PropertyName == "BreakThresholdTorque")
    return TPropertyGroups{pgBasic};
  return TTavrelBehavior::PropertyGroups(PropertyName);
}

TPhysicsEngine* TTavrelAbstractJoint::Engine() const { return FParentBody ? FParentBody->InternalEngine() : nullptr; }

bool TTavrelAbstractJoint::RigidBodiesReady() const { return FParentBody && FParentBody->IsReady(); }

void TTavrelAbstractJoint::InitializePhysicsJoint() {
  CreatePhysicsJoint();
  if (!FConstraint) return;
  FParentBody->WakeUp();
  FConstraintEngine->SetBreakable(FConstraint, FBreakable, FBreakThresholdForce, FBreakThresholdTorque);
}

void TTavrelAbstractJoint::FreePhysicsJoint() {
  if (!FConstraint) return;
  FConstraintEngine->FreeConstraint(FConstraint);
  FConstraint = nullptr;
  FConstraintEngine = nullptr;
}

void TTavrelAbstractJoint::RecreatePhysicsJoint() {
  FreePhysicsJoint();
  if (RigidBodiesReady()) InitializePhysicsJoint();
}

void TTavrelAbstractJoint::ListenBody(TTavrelRigidBody* Body) {
  Body->AddInitializedListener({this, &TTavrelAbstractJoint::BodyInitialized});
  Body->AddDeinitializingListener({this, &TTavrelAbstractJoint::BodyDeinitializing});
}

void TTavrelAbstractJoint::UnlistenBody(TTavrelRigidBody* Body) {
  Body->RemoveInitializedListener({this, &TTavrelAbstractJoint::BodyInitialized});
  Body->RemoveDeinitializingListener({this, &TTavrelAbstractJoint::BodyDeinitializing});
}

void TTavrelAbstractJoint::BodyInitialized(TObject*) { RecreatePhysicsJoint(); }
void TTavrelAbstractJoint::BodyDeinitializing(TObject*) { FreePhysicsJoint(); }

void TTavrelAbstractJoint::AttachedToWorld() {
  TTavrelTransform* P = Parent();
  if (!P || FListenedParent == P) return;
  StopListeningParent();
  FListenedParent = P;
  P->AddBehaviorAddedListener(TComponentEvent(this, &TTavrelAbstractJoint::ParentBehaviorAdded));
  P->AddBehaviorRemovedListener(TComponentEvent(this, &TTavrelAbstractJoint::ParentBehaviorRemoved));
  FParentBody = P->FindBehavior<TTavrelRigidBody>();
  if (FParentBody) {
    ListenBody(FParentBody);
    RecreatePhysicsJoint();
  }
}

void TTavrelAbstractJoint::DetachingFromWorld() {
  FreeVisualization();
  FreePhysicsJoint();
  StopListeningParent();
}

void TTavrelAbstractJoint::StopListeningParent() {
  if (FParentBody) UnlistenBody(FParentBody);
  FParentBody = nullptr;
  if (FListenedParent) {
    FListenedParent->RemoveBehaviorAddedListener(TComponentEvent(this, &TTavrelAbstractJoint::ParentBehaviorAdded));
    FListenedParent->RemoveBehaviorRemovedListener(
        TComponentEvent(this, &TTavrelAbstractJoint::ParentBehaviorRemoved));
  }
  FListenedParent = nullptr;
}

void TTavrelAbstractJoint::ParentBehaviorAdded(TComponent* Behavior) {
  auto* Body = dynamic_cast<TTavrelRigidBody*>(Behavior);
  if (!Body || Body == FParentBody) return;
  if (FParentBody) UnlistenBody(FParentBody);
  FParentBody = Body;
  ListenBody(Body);
  // It may have become ready before telling its listeners.
  if (Body->IsReady()) RecreatePhysicsJoint();
}

void TTavrelAbstractJoint::ParentBehaviorRemoved(TComponent* Behavior) {
  if (Behavior != FParentBody || !FParentBody) return;
  FreePhysicsJoint();
  UnlistenBody(FParentBody);
  FParentBody = nullptr;
}

void TTavrelAbstractJoint::SetBreakable(bool Value) {
  if (FBreakable == Value) return;
  FBreakable = Value;
  if (FConstraint) FConstraintEngine->SetBreakable(FConstraint, FBreakable, FBreakThresholdForce, FBreakThresholdTorque);
}

void TTavrelAbstractJoint::SetBreakThresholdForce(float Value) {
  if (FBreakThresholdForce == Value) return;
  FBreakThresholdForce = Value;
  if (FConstraint) FConstraintEngine->SetBreakable(FConstraint, FBreakable, FBreakThresholdForce, FBreakThresholdTorque);
}

void TTavrelAbstractJoint::SetBreakThresholdTorque(float Value) {
  if (FBreakThresholdTorque == Value) return;
  FBreakThresholdTorque = Value;
  if (FConstraint) FConstraintEngine->SetBreakable(FConstraint, FBreakable, FBreakThresholdForce, FBreakThresholdTorque);
}

// ---------------------------------------------------------------------------------------------
// TTavrelAbstractTwoBodiesJoint

TTavrelAbstractTwoBodiesJoint::TTavrelAbstractTwoBodiesJoint(TComponent* Owner) : TTavrelAbstractJoint(Owner) {
  FConnectedObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FConnectedObserver->OnFreeNotification = {this, &TTavrelAbstractTwoBodiesJoint::ConnectedFreed};
}

TTavrelAbstractTwoBodiesJoint::~TTavrelAbstractTwoBodiesJoint() {
  FreePhysicsJoint();
  StopWatchingConnected();
}

void TTavrelAbstractTwoBodiesJoint::Publish(TPropertyTable& T) {
  using C = TTavrelAbstractTwoBodiesJoint;
  T.Object("Connected", &C::Connected, &C::SetConnected);
  T.Bool("ConnectedCollide", &C::ConnectedCollide, &C::SetConnectedCollide, false);
}

TPropertyGroups TTavrelAbstractTwoBodiesJoint::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Connected" || PropertyName == "ConnectedCollide") return TPropertyGroups{pgBasic};
  return TTavrelAbstractJoint::PropertyGroups(PropertyName);
}

bool TTavrelAbstractTwoBodiesJoint::RigidBodiesReady() const {
  if (!TTavrelAbstractJoint::RigidBodiesReady() || !FConnectedBody || !FConnectedBody->IsReady()) return false;
  if (FConnectedBody->InternalEngine() != ParentBody()->InternalEngine()) {
    LogWarning("Physics", Format("Joint %s connects bodies of two different worlds, it has no effect", Name()));
    return false;
  }
  return true;
}

void TTavrelAbstractTwoBodiesJoint::InitializePhysicsJoint() {
  TTavrelAbstractJoint::InitializePhysicsJoint();
  if (FConstraint && FConnectedBody) FConnectedBody->WakeUp();
}

void TTavrelAbstractTwoBodiesJoint::StopWatchingConnected() {
  if (FConnectedBody) UnlistenBody(FConnectedBody);
  FConnectedBody = nullptr;
  if (FConnected) {
    FConnected->RemoveBehaviorAddedListener(
        TComponentEvent(this, &TTavrelAbstractTwoBodiesJoint::ConnectedBehaviorAdded));
    FConnected->RemoveBehaviorRemovedListener(
        TComponentEvent(this, &TTavrelAbstractTwoBodiesJoint::ConnectedBehaviorRemoved));
  }
  if (FConnectedObserver) FConnectedObserver->SetObserved(nullptr);
}

void TTavrelAbstractTwoBodiesJoint::SetConnected(TTavrelTransform* Value) {
  if (Value && Value == Parent()) throw EConnectedSameAsParent("Can't set Connected to behavior Parent.");
  if (FConnected == Value) return;
  const bool Tools = Tool(tkConnectedAnchor) != nullptr;
  FreeTool(tkConnectedAnchor);
  StopWatchingConnected();
  FreePhysicsJoint();
  FConnected = Value;
  if (!Value) return;
  if (Tools) CreateVisualization();
  Value->AddBehaviorAddedListener(TComponentEvent(this, &TTavrelAbstractTwoBodiesJoint::ConnectedBehaviorAdded));
  Value->AddBehaviorRemovedListener(TComponentEvent(this, &TTavrelAbstractTwoBodiesJoint::ConnectedBehaviorRemoved));
  FConnectedObserver->SetObserved(Value);
  FConnectedBody = Value->FindBehavior<TTavrelRigidBody>();
  if (FConnectedBody) {
    ListenBody(FConnectedBody);
    RecreatePhysicsJoint();
  }
}

void TTavrelAbstractTwoBodiesJoint::AttachedToParent() {
  TTavrelAbstractJoint::AttachedToParent();
  if (FConnected && FConnected == Parent()) {
    StopWatchingConnected();
    FConnected = nullptr;
    throw Exception("Connected is the same as Parent of TTavrelAbstractTwoBodiesJoint, this is not allowed");
  }
}

void TTavrelAbstractTwoBodiesJoint::ConnectedFreed(TFreeNotificationObserver*) {
  FreeTool(tkConnectedAnchor);
  FreePhysicsJoint();
  if (FConnectedBody) UnlistenBody(FConnectedBody);
  FConnectedBody = nullptr;
  FConnected = nullptr;
}

void TTavrelAbstractTwoBodiesJoint::ConnectedBehaviorAdded(TComponent* Behavior) {
  auto* Body = dynamic_cast<TTavrelRigidBody*>(Behavior);
  if (!Body || Body == FConnectedBody) return;
  if (FConnectedBody) UnlistenBody(FConnectedBody);
  FConnectedBody = Body;
  ListenBody(Body);
  if (Body->IsReady()) RecreatePhysicsJoint();
}

void TTavrelAbstractTwoBodiesJoint::ConnectedBehaviorRemoved(TComponent* Behavior) {
  if (Behavior != FConnectedBody || !FConnectedBody) return;
  FreePhysicsJoint();
  UnlistenBody(FConnectedBody);
  FConnectedBody = nullptr;
}

void TTavrelAbstractTwoBodiesJoint::SetConnectedCollide(bool Value) {
  FConnectedCollide = Value;
  RecreatePhysicsJoint();
}

// ---------------------------------------------------------------------------------------------
// Kinds

void TTavrelHingeJoint::Publish(TPropertyTable& T) {
  using C = TTavrelHingeJoint;
  T.Bool("AngleLimits", &C::AngleLimits, &C::SetAngleLimits, false);
  T.Float("MinAngle", &C::MinAngle, &C::SetMinAngle, 0.0f);
  T.Float("MaxAngle", &C::MaxAngle, &C::SetMaxAngle, 0.0f);
  T.Object("AnchorPersistent", &C::AnchorPersistent);
  T.Object("AxisPersistent", &C::AxisPersistent);
}

void TTavrelHingeJoint::CreateVisualization() {
  MakeTool(tkAnchor, Parent(), TDelegate<TVector3()>::FromCallable(this, [this] { return Anchor(); }),
           TDelegate<void(const TVector3&)>::FromCallable(this, [this](const TVector3& V) { SetAnchor(V); }));
}

void TTavrelHingeJoint::CreatePhysicsJoint() {
  TPhysicsEngine* E = Engine();
  FConstraint = E->CreateHinge(ParentBody()->InternalEngineBody(), ConnectedBody()->InternalEngineBody(),
                               Parent()->LocalToWorld(FAnchor), Parent()->LocalToWorldDirection(FAxis), FAngleLimits,
                               FMinAngle, FMaxAngle, ConnectedCollide());
  FConstraintEngine = FConstraint ? E : nullptr;
}

void TTavrelHingeJoint::SetAnchor(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FAnchor, Value)) return;
  FAnchor = Value;
  MoveTool(tkAnchor);
  RecreatePhysicsJoint();
}

void TTavrelHingeJoint::SetAxis(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FAxis, Value)) return;
  FAxis = Value;
  if (FConstraint) FConstraintEngine->SetHingeAxis(FConstraint, Parent()->LocalToWorldDirection(FAxis));
}

void TTavrelHingeJoint::SetAngleLimits(bool Value) {
  if (FAngleLimits == Value) return;
  FAngleLimits = Value;
  if (FConstraint) FConstraintEngine->SetHingeLimits(FConstraint, FAngleLimits, FMinAngle, FMaxAngle);
}

void TTavrelHingeJoint::SetMinAngle(float Value) {
  if (FMinAngle == Value) return;
  FMinAngle = Value;
  if (FConstraint) FConstraintEngine->SetHingeLimits(FConstraint, FAngleLimits, FMinAngle, FMaxAngle);
}

void TTavrelHingeJoint::SetMaxAngle(float Value) {
  if (FMaxAngle == Value) return;
  FMaxAngle = Value;
  if (FConstraint) FConstraintEngine->SetHingeLimits(FConstraint, FAngleLimits, FMinAngle, FMaxAngle);
}

void TTavrelRopeJoint::Publish(TPropertyTable& T) {
  using C = TTavrelRopeJoint;
  T.Object("AnchorPersistent", &C::AnchorPersistent);
  T.Object("ConnectedAnchorPersistent", &C::ConnectedAnchorPersistent);
  T.Float("Distance", &C::Distance, &C::SetDistance, 0.0f);
}

void TTavrelRopeJoint::CreateVisualization() {
  MakeTool(tkAnchor, Parent(), TDelegate<TVector3()>::FromCallable(this, [this] { return Anchor(); }),
           TDelegate<void(const TVector3&)>::FromCallable(this, [this](const TVector3& V) { SetAnchor(V); }));
  MakeTool(tkConnectedAnchor, Connected(), TDelegate<TVector3()>::FromCallable(this, [this] { return ConnectedAnchor(); }),
           TDelegate<void(const TVector3&)>::FromCallable(this, [this](const TVector3& V) { SetConnectedAnchor(V); }));
}

void TTavrelRopeJoint::CreatePhysicsJoint() {
  TPhysicsEngine* E = Engine();
  FConstraint = E->CreateRope(ParentBody()->InternalEngineBody(), ConnectedBody()->InternalEngineBody(), FAnchor,
                              FConnectedAnchor, FDistance, ConnectedCollide());
  FConstraintEngine = FConstraint ? E : nullptr;
}

void TTavrelRopeJoint::SetAnchor(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FAnchor, Value)) return;
  FAnchor = Value;
  MoveTool(tkAnchor);
  RecreatePhysicsJoint();
}

void TTavrelRopeJoint::SetConnectedAnchor(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FConnectedAnchor, Value)) return;
  FConnectedAnchor = Value;
  MoveTool(tkConnectedAnchor);
  RecreatePhysicsJoint();
}

void TTavrelRopeJoint::SetDistance(float Value) {
  if (FloatsEqual(FDistance, Value)) return;
  FDistance = Value;
  RecreatePhysicsJoint();
}

void TTavrelBallJoint::Publish(TPropertyTable& T) {
  T.Object("AnchorPersistent", &TTavrelBallJoint::AnchorPersistent);
}

TPropertyGroups TTavrelBallJoint::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "AnchorPersistent") return TPropertyGroups{pgBasic};
  return TTavrelAbstractTwoBodiesJoint::PropertyGroups(PropertyName);
}

void TTavrelBallJoint::CreateVisualization() {
  MakeTool(tkAnchor, Parent(), TDelegate<TVector3()>::FromCallable(this, [this] { return Anchor(); }),
           TDelegate<void(const TVector3&)>::FromCallable(this, [this](const TVector3& V) { SetAnchor(V); }));
}

void TTavrelBallJoint::CreatePhysicsJoint() {
  TPhysicsEngine* E = Engine();
  FConstraint = E->CreateBall(ParentBody()->InternalEngineBody(), ConnectedBody()->InternalEngineBody(),
                              Parent()->LocalToWorld(FAnchor), ConnectedCollide());
  FConstraintEngine = FConstraint ? E : nullptr;
}

void TTavrelBallJoint::SetAnchor(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FAnchor, Value)) return;
  FAnchor = Value;
  MoveTool(tkAnchor);
  RecreatePhysicsJoint();
}

void TTavrelDistanceJoint::Publish(TPropertyTable& T) {
  using C = TTavrelDistanceJoint;
  T.Object("AnchorPersistent", &C::AnchorPersistent);
  T.Object("ConnectedAnchorPersistent", &C::ConnectedAnchorPersistent);
  T.Float("FrequencyHz", &C::FrequencyHz, &C::SetFrequencyHz, 0.0f);
  T.Float("DampingRatio", &C::DampingRatio, &C::SetDampingRatio, 0.0f);
}

TPropertyGroups TTavrelDistanceJoint::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "AnchorPersistent" || PropertyName == "ConnectedAnchorPersistent" ||
      PropertyName == "DampingRatio" || PropertyName == "FrequencyHz")
    return TPropertyGroups{pgBasic};
  return TTavrelAbstractTwoBodiesJoint::PropertyGroups(PropertyName);
}

void TTavrelDistanceJoint::CreateVisualization() {
  MakeTool(tkAnchor, Parent(), TDelegate<TVector3()>::FromCallable(this, [this] { return Anchor(); }),
           TDelegate<void(const TVector3&)>::FromCallable(this, [this](const TVector3& V) { SetAnchor(V); }));
  MakeTool(tkConnectedAnchor, Connected(), TDelegate<TVector3()>::FromCallable(this, [this] { return ConnectedAnchor(); }),
           TDelegate<void(const TVector3&)>::FromCallable(this, [this](const TVector3& V) { SetConnectedAnchor(V); }));
}

void TTavrelDistanceJoint::CreatePhysicsJoint() {
  TPhysicsEngine* E = Engine();
  FConstraint = E->CreateDistance(ParentBody()->InternalEngineBody(), ConnectedBody()->InternalEngineBody(), FAnchor,
                                  FConnectedAnchor, FFrequencyHz, FDampingRatio, ConnectedCollide());
  FConstraintEngine = FConstraint ? E : nullptr;
}

void TTavrelDistanceJoint::SetAnchor(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FAnchor, Value)) return;
  FAnchor = Value;
  MoveTool(tkAnchor);
  RecreatePhysicsJoint();
}

void TTavrelDistanceJoint::SetConnectedAnchor(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FConnectedAnchor, Value)) return;
  FConnectedAnchor = Value;
  MoveTool(tkConnectedAnchor);
  RecreatePhysicsJoint();
}

void TTavrelDistanceJoint::SetFrequencyHz(float Value) {
  if (FloatsEqual(FFrequencyHz, Value)) return;
  FFrequencyHz = Value;
  RecreatePhysicsJoint();
}

void TTavrelDistanceJoint::SetDampingRatio(float Value) {
  if (FloatsEqual(FDampingRatio, Value)) return;
  FDampingRatio = Value;
  RecreatePhysicsJoint();
}

void TTavrelGrabJoint::Publish(TPropertyTable& T) {
  using C = TTavrelGrabJoint;
  T.Float("FrequencyHz", &C::FrequencyHz, &C::SetFrequencyHz, 5.0f);
  T.Float("DampingRatio", &C::DampingRatio, &C::SetDampingRatio, 0.7f);
  T.Float("MaxForce", &C::MaxForce, &C::SetMaxForce, 0.0f);
  T.Object("AnchorPersistent", &C::AnchorPersistent);
  T.Object("TargetWorldPersistent", &C::TargetWorldPersistent);
}

float TTavrelGrabJoint::EffectiveMaxForce() const { return FMaxForce == 0 ? FLT_MAX : FMaxForce; }

void TTavrelGrabJoint::CreateVisualization() {
  MakeTool(tkAnchor, Parent(), TDelegate<TVector3()>::FromCallable(this, [this] { return Anchor(); }),
           TDelegate<void(const TVector3&)>::FromCallable(this, [this](const TVector3& V) { SetAnchor(V); }));
  MakeTool(tkTargetWorld, World(), TDelegate<TVector3()>::FromCallable(this, [this] { return TargetWorld(); }),
           TDelegate<void(const TVector3&)>::FromCallable(this, [this](const TVector3& V) { SetTargetWorld(V); }));
}

void TTavrelGrabJoint::CreatePhysicsJoint() {
  TPhysicsEngine* E = Engine();
  TPhysicsEngineBody* B = ParentBody()->InternalEngineBody();
  TVector3 T;
  TQuaternion R;
  E->GetTransform(B, T, R);
  FConstraint = E->CreateGrab(B, T + R.Rotate(FAnchor), FFrequencyHz, FDampingRatio, EffectiveMaxForce());
  FConstraintEngine = FConstraint ? E : nullptr;
  if (FConstraint) E->SetGrabTarget(FConstraint, FTargetWorld);
}

void TTavrelGrabJoint::SetAnchor(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FAnchor, Value)) return;
  FAnchor = Value;
  MoveTool(tkAnchor);
  RecreatePhysicsJoint();
}

void TTavrelGrabJoint::SetTargetWorld(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FTargetWorld, Value)) return;
  FTargetWorld = Value;
  MoveTool(tkTargetWorld);
  if (!FConstraint) return;
  FConstraintEngine->SetGrabTarget(FConstraint, Value);
  ParentBody()->WakeUp();
}

void TTavrelGrabJoint::SetFrequencyHz(float Value) {
  if (FFrequencyHz == Value) return;
  FFrequencyHz = Value;
  RecreatePhysicsJoint();
}

void TTavrelGrabJoint::SetDampingRatio(float Value) {
  if (FDampingRatio == Value) return;
  FDampingRatio = Value;
  RecreatePhysicsJoint();
}

void TTavrelGrabJoint::SetMaxForce(float Value) {
  if (FMaxForce == Value) return;
  FMaxForce = Value;
  if (FConstraint) FConstraintEngine->SetGrabMaxForce(FConstraint, EffectiveMaxForce());
}

}  // namespace tavrel
