// The root of a world: a transform that is its own world, with the world-wide settings (time
// scale, pause, the main camera), the counters that tell observers that something visible
// changed, the transforms that want key presses, the world-level queries, and the per-frame
// update of the whole tree, run at most once per update frame.
#pragma once

#include <cstdint>
#include <memory>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "transform/TavrelPhysicsProperties.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

class TPhysicsEngine;

class TTavrelAbstractRootTransform : public TTavrelTransform {
  TAVREL_COMPONENT(TTavrelAbstractRootTransform, TTavrelTransform)

 public:
  explicit TTavrelAbstractRootTransform(TComponent* Owner);
  ~TTavrelAbstractRootTransform() override;
  static void Publish(TPropertyTable& T);

  // Answers true for triangles that collisions of this world ignore.
  virtual bool IgnoreTriangleForCollision(TTavrelTransform* Sender, const TTriangle* Triangle) = 0;

  // The settings of the world's rigid-body simulation (a sub-component).
  TPhysicsProperties* PhysicsProperties() const { return FPhysicsProperties; }
  // A setting of PhysicsProperties that the physics engine world holds changed.
  virtual void InternalPhysicsPropertiesChanged();

  // Applied by the owner that drives the world.
  float TimeScale() const { return FTimeScale; }
  void SetTimeScale(float Value) { FTimeScale = Value; }
  bool Paused() const { return FPaused; }
  void SetPaused(bool Value) { FPaused = Value; }

  TTavrelCamera* MainCamera() const { return FMainCamera; }
  // A new main camera also moves CameraChangeStamp on.
  void SetMainCamera(TTavrelCamera* Value);
  // Grows whenever the main camera moves (the viewport's camera hook tells through
  // InternalIncreaseCameraChangeStamp) or another camera becomes the main one; scenes compare it
  // with the stamp they last applied.
  uint64_t CameraChangeStamp() const { return FCameraChangeStamp; }
  void InternalIncreaseCameraChangeStamp() { ++FCameraChangeStamp; }
  // Grows whenever the headlight moves with the main camera (the viewport's camera hook tells).
  uint64_t HeadlightChangeCounter() const { return FHeadlightChangeCounter; }
  void InternalIncreaseHeadlightChangeCounter() { ++FHeadlightChangeCounter; }
  // The main camera's GravityUp, (0, 1, 0) without one.
  TVector3 GravityUp() const;
  // The index of GravityUp's component of the largest magnitude.
  int GravityCoordinate() const;

  void RegisterPressRelease(TTavrelTransform* Transform);
  void UnregisterPressRelease(TTavrelTransform* Transform);
  // Null until the first registration.
  const TTavrelTransformList* PressReleaseListeners() const { return FPressReleaseListeners.get(); }

  // The world has a physics world and no editor stops the simulation.
  bool PhysicsActive() const;
  // Whether the physics world exists.
  virtual bool HasPhysicsWorld() const { return FPhysicsEngine != nullptr; }
  // Makes the physics world when there is none.
  void CreatePhysicsWorld();
  // Null until the first rigid body needs it.
  TPhysicsEngine* PhysicsEngine() const { return FPhysicsEngine.get(); }
  double InternalPhysicsAccumulator() const { return FPhysicsAccumulator; }
  // The engine steps made in the last frame.
  int InternalPhysicsTicks() const { return FPhysicsTicks; }

  // Only grow; observers compare them with the values they remembered.
  uint64_t VisibleChangeCounter() const { return FVisibleChangeCounter; }
  uint64_t GeometryChangeCounter() const { return FGeometryChangeCounter; }
  uint64_t NonGeometryChangeCounter() const { return FNonGeometryChangeCounter; }
  void InternalVisibleChange(TVisibleChanges Changes) {
    ++FVisibleChangeCounter;
    if (Changes.Contains(vcGeometry)) ++FGeometryChangeCounter;
    if (Changes.Contains(vcNonGeometry)) ++FNonGeometryChangeCounter;
  }
  int64_t LastUpdateFrame() const { return FLastUpdateFrame; }
  // Called with a scene of this world before the scene forgets what it derived from its nodes
  // (their nodes may be freed next), so that the world drops what it keeps about them. Scenes
  // skip it while the world is being destroyed.
  TDelegate<void(TTavrelTransform* Scene)> InternalOnNodesFree;

  // Renders the whole world for a rendering camera; the viewport sets it (with the projection
  // near and far of its main camera) for the scenes' generated textures.
  using TRenderFromViewFunction = TDelegate<void(TRenderingCamera* Camera)>;
  TRenderFromViewFunction InternalRenderEverythingEvent;
  float InternalProjectionNear = 0;
  float InternalProjectionFar = 0;

  // World-level queries, in world coordinates.
  std::unique_ptr<TRayCollision> WorldRay(const TVector3& RayOrigin, const TVector3& RayDirection);
  bool WorldHeight(const TVector3& Position, float& AboveHeight, const TTriangle*& AboveGround);
  bool WorldMoveAllowed(const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos, bool IsRadius,
                        float Radius, const TBox3D& OldBox, const TBox3D& NewBox, bool BecauseOfGravity);
  bool WorldMoveAllowed(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius, float Radius,
                        const TBox3D& OldBox, const TBox3D& NewBox, bool BecauseOfGravity);
  bool WorldSphereCollision(const TVector3& Pos, float Radius);
  bool WorldSphereCollision2D(const TVector2& Pos, float Radius, TCollisionDetails* Details = nullptr);
  bool WorldPointCollision2D(const TVector2& Point);
  bool WorldBoxCollision(const TBox3D& Box);
  bool WorldSegmentCollision(const TVector3& Pos1, const TVector3& Pos2);
  bool WorldLineOfSight(const TVector3& Pos1, const TVector3& Pos2);

  void Update(float SecondsPassed, TRemoveRequest& RemoveMe) override;
  void SerializeExtra(TSerializationProcess& SerializationProcess) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  // Advances the physics simulation; called by Update when PhysicsActive.
  virtual void UpdatePhysics(float SecondsPassed);

 private:
  void MainCameraFreed(TFreeNotificationObserver* Sender);
  void FreePhysicsWorld();

  std::unique_ptr<TPhysicsEngine> FPhysicsEngine;
  bool FPhysicsSteppingStarted = false;
  double FPhysicsAccumulator = 0;
  int FPhysicsTicks = 0;

  TPhysicsProperties* FPhysicsProperties = nullptr;
  float FTimeScale = 1;
  bool FPaused = false;
  int64_t FLastUpdateFrame = 0;
  TTavrelCamera* FMainCamera = nullptr;
  std::unique_ptr<TFreeNotificationObserver> FMainCameraObserver;
  std::unique_ptr<TTavrelTransformList> FPressReleaseListeners;
  uint64_t FVisibleChangeCounter = 0;
  uint64_t FGeometryChangeCounter = 0;
  uint64_t FNonGeometryChangeCounter = 0;
  uint64_t FCameraChangeStamp = 0;
  uint64_t FHeadlightChangeCounter = 0;
};

}  // namespace tavrel
