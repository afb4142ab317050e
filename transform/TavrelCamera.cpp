// Cameras and the viewpoint helpers.
#include "transform/TavrelCamera.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "math/TavrelInternalRays.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorsPersistent.h"

namespace tavrel {

// Turns camera settings into what a renderer needs: view matrices, picking rays, projection angles
// or extents, and near and far planes. A camera owns one perspective and one orthographic settings
// object, and both point back at it so that their setters report changes through its
// VisibleChange. ComputeProjection reads these settings with the viewport size, fills a
// TProjection, and stores the effective values back for the getters. The view itself comes from
// the transform base class, read through CurrentWorldView. AnimateTo records a start and an end
// view, and Update moves between them frame by frame.
TAVREL_ENUM_DEFINE(TFieldOfViewAxis, faSmallest, faLargest, faHorizontal, faVertical)
// The published projection types; ptFrustum is set by code only.
TAVREL_ENUM_DEFINE(TProjectionTypeCore, ptOrthographic, ptPerspective)

// ---------------------------------------------------------------------------------------------
// Viewpoint helpers

TVector2 ViewpointAngleOfView(float FieldOfView, TFieldOfViewAxis Axis, float Width, float Height) {
  // One angle is taken from FieldOfView and the other is derived from the viewport's proportions.
  // Width and Height both serve as divisors here, so neither may be 0.
  constexpr float Pi = 3.1415927f;
  float Horizontal = 0, Vertical = 0;
  switch (Axis) {
    case faSmallest: {
      // The clamp keeps the angle 0.01 away from both 0 and Pi, where a view would have no extent
      // or could not be projected.
      const float F = std::clamp(FieldOfView, 0.01f, 3.1315928f);
      // The shorter side gets the given angle. A 1600 x 900 viewport sets Vertical to F and
      // derives Horizontal with the ratio 1600 / 900; a square one also takes this branch.
      if (Height <= Width) {
        Vertical = F;
        Horizontal = ViewAngleRadForAspectRatio(Vertical, Width / Height);
        // If the derived angle passes Pi it is held there and the given one is worked out again
        // from it, so that the pair still matches the viewport.
        if (Horizontal > Pi) {
          Horizontal = Pi;
          Vertical = ViewAngleRadForAspectRatio(Horizontal, Height / Width);
        }
      } else {
        Horizontal = F;
        Vertical = ViewAngleRadForAspectRatio(Horizontal, Height / Width);
        if (Vertical > Pi) {
          Vertical = Pi;
          Horizontal = ViewAngleRadForAspectRatio(Vertical, Width / Height);
        }
      }
      break;
    }
    case faLargest:
      // Here the longer side gets the angle. The test is strict, so a square viewport treats its
      // height as the longer side; both angles should then come out alike. This case and the two
      // below use FieldOfView without a clamp.
      if (Width > Height) {
        Horizontal = FieldOfView;
        Vertical = ViewAngleRadForAspectRatio(Horizontal, Height / Width);
      } else {
        Vertical = FieldOfView;
        Horizontal = ViewAngleRadForAspectRatio(Vertical, Width / Height);
      }
      break;
    case faHorizontal:
      Horizontal = FieldOfView;
      Vertical = ViewAngleRadForAspectRatio(Horizontal, Height / Width);
      break;
    case faVertical:
      Vertical = FieldOfView;
      Horizontal = ViewAngleRadForAspectRatio(Vertical, Width / Height);
      break;
    default:
      // Reached only by a value outside the enum, for example one cast from an integer.
      throw EInternalError("ViewpointAngleOfView-FieldOfViewAxis?");
  }
  return {Horizontal, Vertical};
}

namespace {

// Scales the extent Min .. Min + Size by Factor around its middle.
void ScaleExtent(float& Min, float& Size, float Factor) {
  const float Max = Min + Size;
  // Happens with a negative Size. The extent is left as it was, because scaling it would keep it
  // inverted.
  if (Max < Min) {
    LogWrite("OrthoViewpoint", "OrthoViewpoint.fieldOfView max extent smaller than min extent");
    return;
  }
  // The middle is taken before Min changes, since both results depend on it. Min -50, Size 100 and
  // Factor 2 give a middle of 0 and a half size of 100, so Min becomes -100 and Size 200.
  const float Middle = (Min + Max) / 2;
  const float HalfSize = (Max - Min) / 2 * Factor;
  Min = Middle - HalfSize;
  Size = HalfSize * 2;
}

}  // namespace

// Enlarges one side of the rectangle until its proportions match the viewport. It never shrinks a
// side, so everything inside the requested rectangle stays visible.
TFloatRectangle AdjustFieldOfViewToAspect(const TFloatRectangle& Rectangle, float Width, float Height) {
  TFloatRectangle Result = Rectangle;
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes. The
  // rectangle then comes back unchanged, and the division below can't meet a zero height.
  if (!(Rectangle.Width > 0) || !(Rectangle.Height > 0)) {
    LogWrite("OrthoViewpoint", "OrthoViewpoint.fieldOfView extent (max-min) is zero");
    return Result;
  }
  const float R = Rectangle.Width / Rectangle.Height;
  const float V = Width / Height;
  // A 200 x 100 rectangle on a square viewport has R = 2 and V = 1, so the height is doubled to
  // 200. With equal proportions neither branch runs.
  if (R > V)
    ScaleExtent(Result.Bottom, Result.Height, R / V);
  else if (V > R)
    ScaleExtent(Result.Left, Result.Width, V / R);
  return Result;
}

// ---------------------------------------------------------------------------------------------
// TTavrelPerspective

TTavrelPerspective::TTavrelPerspective(TComponent* Owner) : TTavrelComponent(Owner) {}

void TTavrelPerspective::Publish(TPropertyTable& T) {
  using C = TTavrelPerspective;
  // The default given here and the one in IsFieldOfViewStored must stay the same constant, or a
  // changed angle could be left out when saving.
  T.Float("FieldOfView", &C::FieldOfView, &C::SetFieldOfView, DefaultFieldOfView)
      .StoredWhen(&C::IsFieldOfViewStored);
  T.Enum("FieldOfViewAxis", &C::FieldOfViewAxis, &C::SetFieldOfViewAxis, faSmallest);
}

// Compares with a tolerance, so an angle that differs from the default only by rounding is not
// stored.
bool TTavrelPerspective::IsFieldOfViewStored() const {
  return !FloatsEqual(static_cast<double>(FFieldOfView), static_cast<double>(DefaultFieldOfView));
}

// The exact comparison stops a repeated value from raising another change notice. FCamera is set
// by the camera's constructor; without a camera the value is just stored.
void TTavrelPerspective::SetFieldOfView(float Value) {
  if (FFieldOfView == Value) return;
  FFieldOfView = Value;
  if (FCamera) FCamera->VisibleChange(TVisibleChanges{vcGeometry});
}

void TTavrelPerspective::SetFieldOfViewAxis(TFieldOfViewAxis Value) {
  if (FFieldOfViewAxis == Value) return;
  FFieldOfViewAxis = Value;
  if (FCamera) FCamera->VisibleChange(TVisibleChanges{vcGeometry});
}

TPropertyGroups TTavrelPerspective::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "FieldOfView" || PropertyName == "FieldOfViewAxis") return TPropertyGroups{pgBasic};
  return TTavrelComponent::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// TTavrelOrthographic

TTavrelOrthographic::TTavrelOrthographic(TComponent* Owner) : TTavrelComponent(Owner) {
  // The persistent vector works through the two callbacks to this object. Its default is FOrigin
  // as it stands during construction, so a different initial origin changes the default with it.
  FOriginPersistent = std::make_unique<TTavrelVector2Persistent>(nullptr);
  FOriginPersistent->OnGetValue = {this, &TTavrelOrthographic::Origin};
  FOriginPersistent->OnSetValue = {this, &TTavrelOrthographic::SetOriginForPersistent};
  FOriginPersistent->DefaultValue = FOrigin;
}

TTavrelOrthographic::~TTavrelOrthographic() = default;

void TTavrelOrthographic::Publish(TPropertyTable& T) {
  using C = TTavrelOrthographic;
  // 0 is a meaningful default for both sizes: ComputeProjection then derives that side from the
  // viewport.
  T.Float("Width", &C::Width, &C::SetWidth, 0.0f);
  T.Float("Height", &C::Height, &C::SetHeight, 0.0f);
  T.Object("OriginPersistent", &C::OriginPersistent);
}

void TTavrelOrthographic::SetWidth(float Value) {
  if (FWidth == Value) return;
  FWidth = Value;
  if (FCamera) FCamera->VisibleChange(TVisibleChanges{vcGeometry});
}

void TTavrelOrthographic::SetHeight(float Value) {
  if (FHeight == Value) return;
  FHeight = Value;
  if (FCamera) FCamera->VisibleChange(TVisibleChanges{vcGeometry});
}

void TTavrelOrthographic::SetOrigin(const TVector2& Value) {
  if (TVector2::PerfectlyEquals(FOrigin, Value)) return;
  FOrigin = Value;
  if (FCamera) FCamera->VisibleChange(TVisibleChanges{vcGeometry});
}

void TTavrelOrthographic::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  if (FCamera) FCamera->VisibleChange(TVisibleChanges{vcGeometry});
}

// Folds an old Scale value into Width and Height while loading. It relies on both sizes already
// holding their loaded values when it runs, because it multiplies them in place.
void TTavrelOrthographic::SerializeExtra(TSerializationProcess& SerializationProcess) {
  TTavrelComponent::SerializeExtra(SerializationProcess);
  // 1 is the neutral factor, so data without a Scale leaves the sizes alone and ends at the next
  // check.
  float OldScale = 1;
  SerializationProcess.ReadWriteSingle("Scale", OldScale, false);
  if (FloatsEqual(OldScale, 1.0f)) return;
  // With both sizes at 0 there is nothing to multiply, so the scale is dropped with a warning.
  if (FWidth == 0 && FHeight == 0) {
    LogWarningNoCategory(Format("Deprecated TTavrelOrthographic.Scale value %f will be lost. Set to non-zero "
                                "TTavrelOrthographic.Width or TTavrelOrthographic.Height to control the viewport "
                                "field of view",
                                OldScale));
    return;
  }
  LogWarningNoCategory(Format("Upgrading deprecated TTavrelOrthographic.Scale %f to just multiply "
                              "TTavrelOrthographic.Width and TTavrelOrthographic.Height. Width x Height: old %f x %f "
                              "-> new %f x %f.",
                              OldScale, FWidth, FHeight, FWidth * OldScale, FHeight * OldScale));
  // Width 100 and Height 50 with Scale 2 become 200 and 100. A single size of 0 stays 0 and so
  // remains automatic. The message above is built first because it prints the old sizes.
  SetWidth(FWidth * OldScale);
  SetHeight(FHeight * OldScale);
}

TPropertyGroups TTavrelOrthographic::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Width" || PropertyName == "Height" || PropertyName == "OriginPersistent")
    return TPropertyGroups{pgBasic};
  return TTavrelComponent::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// TTavrelCamera

TTavrelCamera::TTavrelCamera(TComponent* Owner) : TTavrelTransform(Owner) {
  // The orientation must be set before the next two lines, which take the resulting direction and
  // up vectors as the defaults of the persistent properties.
  SetOrientation(orUpYDirectionMinusZ);
  DirectionPersistent()->DefaultValue = Direction();
  UpPersistent()->DefaultValue = Up();
  FProjectionType = ptPerspective;
  FGravityUp = TVector3{0, 1, 0};
  FProjectionMatrix = IdentityMatrix4;
  FFrustum.InitFromMatrix(IdentityMatrix4);

  // The camera is passed as the owner, which is why the destructor has no delete for either
  // settings object. The back pointer is what lets their setters reach VisibleChange.
  FPerspective = new TTavrelPerspective(this);
  FPerspective->SetName("Perspective");
  FPerspective->SetSubComponent(true);
  FPerspective->FCamera = this;

  FOrthographic = new TTavrelOrthographic(this);
  FOrthographic->SetName("Orthographic");
  FOrthographic->SetSubComponent(true);
  FOrthographic->FCamera = this;

  FGravityUpPersistent = std::make_unique<TTavrelVector3Persistent>(nullptr);
  FGravityUpPersistent->OnGetValue = TDelegate<TVector3()>::FromCallable(this, [this] { return FGravityUp; });
  // Values written through the property pass through SetGravityUp too, so they are normalized like
  // those set from code.
  FGravityUpPersistent->OnSetValue = {this, &TTavrelCamera::SetGravityUp};
  FGravityUpPersistent->DefaultValue = TVector3{0, 1, 0};
}

TTavrelCamera::~TTavrelCamera() = default;

void TTavrelCamera::Publish(TPropertyTable& T) {
  using C = TTavrelCamera;
  T.Float("ProjectionNear", &C::ProjectionNear, &C::SetProjectionNear, 0.0f);
  T.Float("ProjectionFar", &C::ProjectionFar, &C::SetProjectionFar, 0.0f);
  T.Enum("ProjectionType", &C::ProjectionType, &C::SetProjectionType, ptPerspective);
  T.Object("Perspective", &C::Perspective);
  T.Object("Orthographic", &C::Orthographic);
  T.Object("GravityUpPersistent", &C::GravityUpPersistent);
}

void TTavrelCamera::SetProjectionNear(float Value) {
  if (FProjectionNear == Value) return;
  FProjectionNear = Value;
  VisibleChange(TVisibleChanges{vcGeometry});
}

void TTavrelCamera::SetProjectionFar(float Value) {
  if (FProjectionFar == Value) return;
  FProjectionFar = Value;
  VisibleChange(TVisibleChanges{vcGeometry});
}

void TTavrelCamera::SetProjectionType(TProjectionType Value) {
  if (FProjectionType == Value) return;
  FProjectionType = Value;
  VisibleChange(TVisibleChanges{vcGeometry});
}

// Keeps FGravityUp at unit length: (0, 5, 0) is stored as (0, 1, 0).
void TTavrelCamera::SetGravityUp(const TVector3& Value) { FGravityUp = Value.Normalize(); }

// With neither a world nor a parent, the camera's own view already is the world view, so it is
// read directly. The matrices, rays and animation start all use this method and so agree on the
// view.
void TTavrelCamera::CurrentWorldView(TVector3& Position, TVector3& ADirection, TVector3& AUp) const {
  if (!World() && !UncheckedParent())
    GetView(Position, ADirection, AUp);
  else
    GetWorldView(Position, ADirection, AUp);
}

TMatrix4 TTavrelCamera::Matrix() const {
  TVector3 P, D, U;
  CurrentWorldView(P, D, U);
  return LookDirMatrix(P, D, U);
}

// The vectors are normalized first because OrthonormalLookDirMatrix, unlike the function used in
// Matrix, expects unit vectors.
TMatrix4 TTavrelCamera::RotationMatrix() const {
  TVector3 P, D, U;
  CurrentWorldView(P, D, U);
  return OrthonormalLookDirMatrix(D.Normalize(), U.Normalize());
}

// Throws instead of returning an unusable matrix, so callers need not test the result.
TMatrix4 TTavrelCamera::InverseMatrix() const {
  TMatrix4 Result;
  if (!Matrix().TryInverse(Result)) throw Exception("Cannot invert camera matrix, possibly it contains scaling to zero");
  return Result;
}

// The frustum combines the new projection with the view at the moment of the call, so place the
// camera first.
void TTavrelCamera::SetProjectionMatrix(const TMatrix4& Value) {
  FProjectionMatrix = Value;
  FFrustum.Init(Value, Matrix());
}

void TTavrelCamera::CustomRay(const TFloatRectangle& ViewportRect, const TVector2& WindowPosition,
                              const TProjection& Projection, TVector3& RayOrigin, TVector3& RayDirection) const {
  TVector3 P, D, U;
  CurrentWorldView(P, D, U);
  // Window coordinates become relative to the viewport's corner: with Left at 100, a window X of
  // 350 is passed as 250.
  PrimaryRay(WindowPosition.X - ViewportRect.Left, WindowPosition.Y - ViewportRect.Bottom, ViewportRect.Width,
             ViewportRect.Height, P, D, U, Projection, RayOrigin, RayDirection);
}

// 0 means that no effective value has been set, and the configured one is returned instead.
// ComputeProjection sets it.
float TTavrelCamera::EffectiveProjectionNear() const {
  if (FInternalEffectiveProjectionNear != 0) return FInternalEffectiveProjectionNear;
  return FProjectionNear;
}

float TTavrelCamera::EffectiveProjectionFar() const {
  if (FInternalEffectiveProjectionFar != 0) return FInternalEffectiveProjectionFar;
  return FProjectionFar;
}

void TTavrelCamera::InternalSetEffectiveProjection(float Near, float Far) {
  FInternalEffectiveProjectionNear = Near;
  FInternalEffectiveProjectionFar = Far;
}

void TTavrelCamera::ComputeProjection(TProjection& Projection, const TBoxEvent& ItemsBoxForGizmo,
                                      const TBoxEvent& ItemsBox, float ViewportWidth, float ViewportHeight,
                                      bool InternalDesignCamera) {
  const float W = ViewportWidth, H = ViewportHeight;
  Projection.ProjectionType = FProjectionType;
  // The angles are worked out for orthographic cameras as well, so the effective field of view is
  // refreshed on each call.
  Projection.PerspectiveAnglesRad =
      ViewpointAngleOfView(FPerspective->FieldOfView(), FPerspective->FieldOfViewAxis(), W, H);
  FPerspective->FEffectiveFieldOfView = Projection.PerspectiveAnglesRad;

  const bool Ortho = FProjectionType == ptOrthographic;
  float AutoNear = -10, AutoFar = 10;
  // The items' box is asked for only when an orthographic camera has a plane left to choose. If
  // there is no callback or the box is empty, -10 and 10 remain.
  if (Ortho && (FProjectionNear <= 0 || FProjectionFar <= 0)) {
    const TBox3D Box = ItemsBox ? ItemsBox() : TBox3D::Empty();
    if (!Box.IsEmpty()) {
      TVector3 P, D, U;
      CurrentWorldView(P, D, U);
      float MinDistance, MaxDistance;
      Box.DirectionDistances(P, D, MinDistance, MaxDistance);
      // The margins keep items at the very ends from being cut off. Distances of 5 and 20 along
      // the view direction give a near plane at 4 and a far plane at (20 + 1) * 1.1 = 23.1.
      AutoNear = MinDistance - 1;
      AutoFar = (MaxDistance + 1) * 1.1f;
    }
  }

  float Near = FProjectionNear;
  // An orthographic camera may keep a negative near plane, which lies behind it, so only 0 means
  // automatic there. A perspective one needs a positive value, and both 0 and negatives become
  // 0.06.
  if (Near == 0 || (!Ortho && Near < 0)) Near = Ortho ? AutoNear : 0.1f * 0.6f;
  float Far = FProjectionFar;
  // For perspective, 0 is passed on and stands for no far plane, as DesignInfoLines reports it.
  if (!(Far > 0)) Far = Ortho ? AutoFar : 0.0f;
  Projection.ProjectionNear = Near;
  Projection.ProjectionFar = Far;
  InternalSetEffectiveProjection(Near, Far);

  TTavrelOrthographic& O = *FOrthographic;
  TVector2 Size;
  // A size of 0 follows the viewport. On 1600 x 800, a Height of 100 alone gives 200 x 100, and
  // with both at 0 the extent is the viewport size itself.
  if (O.FWidth == 0 && O.FHeight == 0)
    Size = {W, H};
  else if (O.FWidth == 0)
    Size = {O.FHeight * W / H, O.FHeight};
  else if (O.FHeight == 0)
    Size = {O.FWidth, O.FWidth * H / W};
  else
    Size = {O.FWidth, O.FHeight};
  // The origin is a fraction of the extent: (0.5, 0.5) with 200 x 100 puts the left edge at -100
  // and the bottom at -50, which centres the view.
  TFloatRectangle Rect{-O.FOrigin.X * Size.X, -O.FOrigin.Y * Size.Y, Size.X, Size.Y};
  // Only two explicit sizes can disagree with the viewport's proportions. Stretch keeps them as
  // they are.
  if (O.FWidth != 0 && O.FHeight != 0 && !O.FStretch) Rect = AdjustFieldOfViewToAspect(Rect, W, H);
  Projection.Dimensions = Rect;
  O.FEffectiveRect = Rect;
  // The flag limits the warning to one per settings object, since this calculation may run again
  // for every frame.
  if (!(Rect.Width > 0 && Rect.Height > 0) && !O.FWarnedNonPositiveSize) {
    O.FWarnedNonPositiveSize = true;
    LogWarningNoCategory(Format(
        "Orthographic projection effective width and height (calculated based on "
        "Camera.Orthographic.Width,Height,Scale and viewport size) should be > 0, but are %f x %f (further warnings "
        "about it will be supressed, to not spam log)",
        Rect.Width, Rect.Height));
  }
}

// Starts from wherever the camera is now, so a call during a running animation continues from the
// view reached so far. If the target equals the current view, FAnimation becomes false, which also
// ends an earlier animation.
void TTavrelCamera::AnimateTo(const TVector3& Position, const TVector3& ADirection, const TVector3& AUp,
                              double Duration) {
  CurrentWorldView(FAnimationBeginPosition, FAnimationBeginDirection, FAnimationBeginUp);
  FAnimationEndPosition = Position;
  FAnimationEndDirection = ADirection;
  FAnimationEndUp = AUp;
  FAnimationDuration = Duration;
  FAnimationTime = 0;
  FAnimation = !(TVector3::Equals(FAnimationBeginPosition, FAnimationEndPosition) &&
                 TVector3::Equals(FAnimationBeginDirection, FAnimationEndDirection) &&
                 TVector3::Equals(FAnimationBeginUp, FAnimationEndUp));
}

void TTavrelCamera::Update(float SecondsPassed, TRemoveRequest& RemoveMe) {
  TTavrelTransform::Update(SecondsPassed, RemoveMe);
  if (!FAnimation) return;
  FAnimationTime += SecondsPassed;
  // A duration of 0 (or less) ends at once with the end view.
  if (!(FAnimationDuration > 0) || FAnimationTime > FAnimationDuration) {
    FAnimation = false;
    // The end view is set exactly as given, so a long last frame can't carry the camera past it.
    SetWorldView(FAnimationEndPosition, FAnimationEndDirection, FAnimationEndUp, true);
    return;
  }
  // The fraction runs from 0 to 1: after 0.5 of 2 seconds it is 0.25. The check above rules out a
  // division by zero.
  const float T = static_cast<float>(FAnimationTime / FAnimationDuration);
  SetWorldView(TVector3::Lerp(T, FAnimationBeginPosition, FAnimationEndPosition),
               TVector3::Lerp(T, FAnimationBeginDirection, FAnimationEndDirection),
               TVector3::Lerp(T, FAnimationBeginUp, FAnimationEndUp), true);
}

void TTavrelCamera::Assign(TObject* Source) {
  auto* S = dynamic_cast<TTavrelCamera*>(Source);
  // The cast also yields null for a null Source, which is why the message has a "nil" case.
  if (!S)
    throw EConvertError(
        Format("Cannot assign a %s to a %s", Source ? Source->ClassName() : "nil", ClassName()));
  SetTranslation(S->Translation());
  SetRotation(S->Rotation());
  SetGravityUp(S->GravityUp());
  SetProjectionNear(S->ProjectionNear());
  SetProjectionFar(S->ProjectionFar());
  SetProjectionType(S->ProjectionType());
  // Values are copied one by one through the setters, so each camera keeps its own settings
  // objects and changes are reported to this camera.
  FPerspective->SetFieldOfView(S->FPerspective->FieldOfView());
  FPerspective->SetFieldOfViewAxis(S->FPerspective->FieldOfViewAxis());
  FOrthographic->SetOrigin(S->FOrthographic->Origin());
  FOrthographic->SetWidth(S->FOrthographic->Width());
  FOrthographic->SetHeight(S->FOrthographic->Height());
}

// Changes of the projection settings and of both settings objects arrive here as vcGeometry. The
// callback is optional and runs after the base class has handled the change.
void TTavrelCamera::VisibleChange(TVisibleChanges Changes) {
  TTavrelTransform::VisibleChange(Changes);
  if (Changes.Contains(vcGeometry) && InternalOnCameraChanged) InternalOnCameraChanged(this);
}

void TTavrelCamera::SerializeExtra(TSerializationProcess& SerializationProcess) {
  TTavrelTransform::SerializeExtra(SerializationProcess);
  const TVector3 DefaultPosition{0, 0, 0}, DefaultDirection{0, 0, -1}, DefaultUp{0, 1, 0};
  TVector3 Position = DefaultPosition, ADirection = DefaultDirection, AUp = DefaultUp;
  // The three older view properties are read into locals that start at their defaults, so a
  // missing one keeps its default.
  SerializeVector3(SerializationProcess, "InitialPositionPersistent", Position, DefaultPosition, false);
  SerializeVector3(SerializationProcess, "InitialDirectionPersistent", ADirection, DefaultDirection, false);
  SerializeVector3(SerializationProcess, "InitialUpPersistent", AUp, DefaultUp, false);
  // The view is applied only if at least one value differs, so that absent properties don't
  // overwrite the camera's present translation and rotation with the defaults.
  if (!TVector3::PerfectlyEquals(Position, DefaultPosition) || !TVector3::PerfectlyEquals(ADirection, DefaultDirection) ||
      !TVector3::PerfectlyEquals(AUp, DefaultUp))
    SetWorldView(Position, ADirection, AUp, true);
}

TPropertyGroups TTavrelCamera::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "GravityUpPersistent" || PropertyName == "ProjectionFar" || PropertyName == "ProjectionNear" ||
      PropertyName == "ProjectionType" || PropertyName == "Orthographic" || PropertyName == "Perspective")
    return TPropertyGroups{pgBasic};
  return TTavrelTransform::PropertyGroups(PropertyName);
}

// Shows the effective planes, which can differ from the configured ones when those are left
// automatic.
void TTavrelCamera::DesignInfoLines(TTavrelStringList& Lines) const {
  TTavrelTransform::DesignInfoLines(Lines);
  Lines.Add(Format("EffectiveProjectionNear: %f", EffectiveProjectionNear()));
  const float Far = EffectiveProjectionFar();
  Lines.Add(Format("EffectiveProjectionFar: %f%s", Far, Far == 0 ? " (infinity: no far clipping plane)" : ""));
}

}  // namespace tavrel
