// Cameras: a transform of the world whose position, direction and up define the view, with
// the perspective and orthographic projection settings, the projection computed for a
// viewport's size, the camera matrices and rays, and a smooth animation towards a new view.
// Also the two viewpoint helpers that cameras and the viewpoint nodes share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "math/TavrelProjection.h"
#include "math/TavrelRectangles.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

class TTavrelVector2Persistent;

// Which viewport dimension a field of view applies to.
enum TFieldOfViewAxis : uint8_t { faSmallest, faLargest, faHorizontal, faVertical };
const TEnumTypeInfo& TavrelEnumTypeInfo(TFieldOfViewAxis*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TProjectionTypeCore*);

// The horizontal (X) and vertical (Y) view angles, radians, of FieldOfView applied by Axis to a
// viewport Width x Height. faSmallest clamps FieldOfView to 0.01 .. 3.1315928.
TVector2 ViewpointAngleOfView(float FieldOfView, TFieldOfViewAxis Axis, float Width, float Height);
// Rectangle enlarged around its centre to the aspect ratio Width / Height; a rectangle without
// extent is logged (category "OrthoViewpoint") and returned unchanged.
TFloatRectangle AdjustFieldOfViewToAspect(const TFloatRectangle& Rectangle, float Width, float Height);

// The perspective settings of one camera.
class TTavrelPerspective : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelPerspective, TTavrelComponent)

 public:
  static constexpr float DefaultFieldOfView = 0.7853982f;  // pi / 4

  explicit TTavrelPerspective(TComponent* Owner);
  static void Publish(TPropertyTable& T);

  float FieldOfView() const { return FFieldOfView; }
  void SetFieldOfView(float Value);
  TFieldOfViewAxis FieldOfViewAxis() const { return FFieldOfViewAxis; }
  void SetFieldOfViewAxis(TFieldOfViewAxis Value);
  // Horizontal and vertical angles of the last projection computation.
  TVector2 EffectiveFieldOfView() const { return FEffectiveFieldOfView; }
  TTavrelCamera* Camera() const { return FCamera; }

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 private:
  friend class TTavrelCamera;
  bool IsFieldOfViewStored() const;

  float FFieldOfView = DefaultFieldOfView;
  TFieldOfViewAxis FFieldOfViewAxis = faSmallest;
  TVector2 FEffectiveFieldOfView;
  TTavrelCamera* FCamera = nullptr;
};

// The orthographic settings of one camera.
class TTavrelOrthographic : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelOrthographic, TTavrelComponent)

 public:
  explicit TTavrelOrthographic(TComponent* Owner);
  ~TTavrelOrthographic() override;
  static void Publish(TPropertyTable& T);

  // 0: derived from Height (Width) and the viewport.
  float Width() const { return FWidth; }
  void SetWidth(float Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  // Where the camera position lies in the visible rectangle, as a fraction of its size.
  TVector2 Origin() const { return FOrigin; }
  void SetOrigin(const TVector2& Value);
  TTavrelVector2Persistent* OriginPersistent() const { return FOriginPersistent.get(); }
  // When true, an explicit Width x Height is used even when its aspect differs from the
  // viewport's.
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  // The rectangle of the last projection computation.
  TFloatRectangle EffectiveRect() const { return FEffectiveRect; }
  TTavrelCamera* Camera() const { return FCamera; }

  void SerializeExtra(TSerializationProcess& SerializationProcess) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 private:
  friend class TTavrelCamera;
  void SetOriginForPersistent(const TVector2& Value) { SetOrigin(Value); }

  float FWidth = 0;
  float FHeight = 0;
  TVector2 FOrigin;
  std::unique_ptr<TTavrelVector2Persistent> FOriginPersistent;
  bool FStretch = false;
  TFloatRectangle FEffectiveRect;
  bool FWarnedNonPositiveSize = false;
  TTavrelCamera* FCamera = nullptr;
};

class TTavrelCamera : public TTavrelTransform {
  TAVREL_COMPONENT(TTavrelCamera, TTavrelTransform)

 public:
  using TBoundViewpointChangedEvent = TDelegate<void(TObject* Sender)>;

  explicit TTavrelCamera(TComponent* Owner);
  ~TTavrelCamera() override;
  static void Publish(TPropertyTable& T);

  // 0: automatic.
  float ProjectionNear() const { return FProjectionNear; }
  void SetProjectionNear(float Value);
  // 0: automatic (no far plane for perspective).
  float ProjectionFar() const { return FProjectionFar; }
  void SetProjectionFar(float Value);
  TProjectionType ProjectionType() const { return FProjectionType; }
  void SetProjectionType(TProjectionType Value);
  TTavrelPerspective* Perspective() const { return FPerspective; }
  TTavrelOrthographic* Orthographic() const { return FOrthographic; }

  // The world's up for navigation and gravity; stored normalised (a zero vector as it is).
  const TVector3& GravityUp() const { return FGravityUp; }
  void SetGravityUp(const TVector3& Value);
  TTavrelVector3Persistent* GravityUpPersistent() const { return FGravityUpPersistent.get(); }

  // The look-at matrix of the world position, direction and up; its rotation-only form; its
  // inverse (Exception when the matrix cannot be inverted).
  TMatrix4 Matrix() const;
  TMatrix4 RotationMatrix() const;
  TMatrix4 InverseMatrix() const;
  const TMatrix4& ProjectionMatrix() const { return FProjectionMatrix; }
  void SetProjectionMatrix(const TMatrix4& Value);
  const TFrustum& Frustum() const { return FFrustum; }
  // The primary ray through WindowPosition of the viewport rectangle ViewportRect.
  void CustomRay(const TFloatRectangle& ViewportRect, const TVector2& WindowPosition, const TProjection& Projection,
                 TVector3& RayOrigin, TVector3& RayDirection) const;

  float EffectiveProjectionNear() const;
  float EffectiveProjectionFar() const;
  float InternalEffectiveProjectionNear() const { return FInternalEffectiveProjectionNear; }
  float InternalEffectiveProjectionFar() const { return FInternalEffectiveProjectionFar; }
  void InternalSetEffectiveProjection(float Near, float Far);

  // The projection of a viewport Width x Height (pixels); ItemsBoxForGizmo and
  // InternalDesignCamera are accepted and not used.
  virtual void ComputeProjection(TProjection& Projection, const TBoxEvent& ItemsBoxForGizmo,
                                 const TBoxEvent& ItemsBox, float ViewportWidth, float ViewportHeight,
                                 bool InternalDesignCamera = false);

  // Moves smoothly to the view (world space) over Duration seconds, during the next updates.
  void AnimateTo(const TVector3& Position, const TVector3& Direction, const TVector3& Up, double Duration);
  bool Animation() const { return FAnimation; }
  // Ends a running animation where the camera is now (a view placed at once stays).
  void StopAnimation() { FAnimation = false; }

  // Copies the view and projection settings of another camera; EConvertError for another
  // source.
  void Assign(TObject* Source);

  void Update(float SecondsPassed, TRemoveRequest& RemoveMe) override;
  void VisibleChange(TVisibleChanges Changes) override;
  void SerializeExtra(TSerializationProcess& SerializationProcess) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  void DesignInfoLines(TTavrelStringList& Lines) const override;

  // Set by the viewport that shows this camera; called by the world root (never by the camera).
  TBoundViewpointChangedEvent InternalOnBoundViewpointChanged;
  TBoundViewpointChangedEvent InternalOnBoundViewpointFieldsChanged;
  TBoundViewpointChangedEvent InternalOnBoundNavigationInfoChanged;
  // After every visible change that includes vcGeometry.
  TNotifyEvent InternalOnCameraChanged;

  // The world view, or the local one for a camera outside any tree.
  void CurrentWorldView(TVector3& Position, TVector3& Direction, TVector3& Up) const;

 private:

  float FProjectionNear = 0;
  float FProjectionFar = 0;
  TProjectionType FProjectionType = ptPerspective;
  TTavrelPerspective* FPerspective = nullptr;
  TTavrelOrthographic* FOrthographic = nullptr;
  std::unique_ptr<TTavrelVector3Persistent> FGravityUpPersistent;
  TVector3 FGravityUp{0, 1, 0};
  TMatrix4 FProjectionMatrix = IdentityMatrix4;
  float FInternalEffectiveProjectionNear = 0;
  float FInternalEffectiveProjectionFar = 0;
  bool FAnimation = false;
  double FAnimationDuration = 0;
  double FAnimationTime = 0;
  TVector3 FAnimationBeginPosition, FAnimationBeginDirection, FAnimationBeginUp;
  TVector3 FAnimationEndPosition, FAnimationEndDirection, FAnimationEndUp;
  TFrustum FFrustum;
};

}  // namespace tavrel
