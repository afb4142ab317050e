// The rendering walk of the transform tree and what travels down it.
#include <cmath>

#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "glbase/TavrelRenderOptions.h"
#include "transform/TavrelCamera.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

// Carries rendering state down a tree of transforms. Render and RenderShadowVolume derive a node's
// transformation and frustum from its parent's, put pointers to them in the shared TRenderParams,
// visit the children through the matching Local method, then put the parent's pointers back. The
// layer and the real-parent flag travel down the same way, in the rendering walk alone. The
// rendering camera must be filled by one of its From methods before its matrices are read, and its
// inverses are computed on first request.
void TTavrelTransform::PublishRenderLayer(TPropertyTable& T) {
  T.Enum("RenderLayer", &TTavrelTransform::RenderLayer, &TTavrelTransform::SetRenderLayer, rlParent);
}

// ---------------------------------------------------------------------------------------------
// Statistics

std::string FormatRenderStatistics(const TRenderStatistics& Statistics) {
  // With no boxes queried the part vanishes, so it brings its own leading space. For 10 shapes, 2
  // blended, 3 boxes and 40 visible, the text starts "Shapes 10 (with blending: 2) (+ 3 boxes for
  // occlusion query) / 40".
  const std::string Occlusion = Statistics.BoxesOcclusionQueried != 0
                                    ? Format(" (+ %d boxes for occlusion query)", Statistics.BoxesOcclusionQueried)
                                    : std::string();
  return Format("Shapes %d (with blending: %d)%s / %d, Scenes: %d / %d, Draw calls: %d", Statistics.ShapesRendered,
                Statistics.ShapesRenderedBlending, Occlusion, Statistics.ShapesVisible, Statistics.ScenesRendered,
                Statistics.ScenesVisible, Statistics.DrawCalls);
}

// ---------------------------------------------------------------------------------------------
// TRenderingCamera

void TRenderingCamera::FromCamera(TTavrelCamera* ACamera) {
  Camera = ACamera;
  ACamera->GetWorldView(View.Position, View.Direction, View.Up);
  Matrix = ACamera->Matrix();
  RotationMatrix = ACamera->RotationMatrix();
  // The cached inverses belong to the previous matrices; with the flags left set, InverseMatrix
  // would go on returning the old result.
  FInverseMatrixDone = false;
  FRotationInverseMatrixDone = false;
  Frustum = ACamera->Frustum();
}

void TRenderingCamera::FromViewVectors(const TViewVectors& AView, const TMatrix4& ProjectionMatrix) {
  // Bare view vectors have no camera object behind them, so readers of Camera must accept nullptr
  // after this call.
  Camera = nullptr;
  View = AView;
  Matrix = LookDirMatrixFromViewVectors(AView);
  RotationMatrix = LookDirRotationMatrix(AView);
  FInverseMatrixDone = false;
  FRotationInverseMatrixDone = false;
  // Comes last because the frustum is built from the Matrix assigned above.
  Frustum.Init(ProjectionMatrix, Matrix);
}

void TRenderingCamera::FromViewVectors(const TVector3& Position, const TVector3& Direction, const TVector3& Up,
                                       const TMatrix4& ProjectionMatrix) {
  FromViewVectors(TViewVectors{Position, Direction, Up}, ProjectionMatrix);
}

namespace {

void InvertCameraMatrix(const TMatrix4& M, TMatrix4& Result, const char* What) {
  if (!M.TryInverse(Result)) {
    // A singular matrix, such as one with zero scale on an axis, gives identity, so callers need
    // no failure path and points pass through unchanged.
    Result = IdentityMatrix4;
    LogWrite("Camera", std::string(What) +
                           " cannot be inverted, conversions between world and camera space will not be done. Camera "
                           "matrix is: " +
                           "\r\n" + M.ToRawString("  ", "%g"));
  }
}

}  // namespace

const TMatrix4& TRenderingCamera::InverseMatrix() {
  if (!FInverseMatrixDone) {
    InvertCameraMatrix(Matrix, FInverseMatrix, "Camera matrix");
    // Set after a failed inversion too, so a singular matrix is logged once per camera setup and
    // not on every request.
    FInverseMatrixDone = true;
  }
  return FInverseMatrix;
}

const TMatrix4& TRenderingCamera::RotationInverseMatrix() {
  if (!FRotationInverseMatrixDone) {
    InvertCameraMatrix(RotationMatrix, FRotationInverseMatrix, "Camera rotation matrix");
    FRotationInverseMatrixDone = true;
  }
  return FRotationInverseMatrix;
}

namespace {
TMatrix3 UpperLeft3x3(const TMatrix4& M) {
  TMatrix3 R;
  for (int C = 0; C < 3; ++C)
    for (int Row = 0; Row < 3; ++Row) R.Data[C][Row] = M.Data[C][Row];
  return R;
}
}  // namespace

TMatrix3 TRenderingCamera::RotationMatrix3() const { return UpperLeft3x3(RotationMatrix); }
// Not const, unlike RotationMatrix3, because it may fill the cached inverse.
TMatrix3 TRenderingCamera::RotationInverseMatrix3() { return UpperLeft3x3(RotationInverseMatrix()); }

// ---------------------------------------------------------------------------------------------
// TRenderParams

TTransformation& RenderingIdentityTransformation() {
  // One object shared by all default-constructed parameters. Writing through the reference would
  // shift the root of later walks; Render changes a copy instead.
  static TTransformation Identity;
  return Identity;
}

TRenderParams::TRenderParams() : Transformation(&RenderingIdentityTransformation()) {}

TVector3 TRenderParams::CameraPositionLocal() const {
  // Takes the camera from world space into the current node's space. If the accumulated
  // transformation is a move by (5, 0, 0), a camera at (7, 0, 0) becomes (2, 0, 0).
  return Transformation->InverseTransform.TransformPoint(RenderingCamera->View.Position);
}

// ---------------------------------------------------------------------------------------------
// The walk

void TTavrelTransform::CallBeforeRender(TRenderParams& Params) {
  // A behaviour may detach itself or others meanwhile: the index is checked anew.
  for (size_t I = 0; I < FBehaviors.size(); ++I)
    FBehaviors[I]->BeforeRender(Params.RenderingCamera->View, *Params.Transformation);
}

namespace {

void WarnNaNMatrix(const TTavrelTransform* T, const TMatrix4& M) {
  LogWarning("Transform",
             Format("Inverse transform of \"%s\" (%s) matrix has NaN value inside:\r\n%s\r\n  Matrix source: Center "
                    "%s, Rotation %s, Scale %s, ScaleOrientation %s, Translation %s",
                    T->Name(), T->ClassName(), M.ToString("  "), T->Center().ToString(), T->Rotation().ToString(),
                    T->Scale().ToString(), T->ScaleOrientation().ToString(), T->Translation().ToString()));
}

bool HasNaN(const TTransformation& T) {
  return std::isnan(T.Transform.Data[0][0]) || std::isnan(T.InverseTransform.Data[0][0]);
}

}  // namespace

void TTavrelTransform::Render(TRenderParams& Params) {
  const bool SavedOnlyRealParents = Params.OnlyRealParents;
  // The flag can only turn from true to false on the way down: one node without
  // FChildrenTakeParent clears it for its whole subtree.
  Params.OnlyRealParents = SavedOnlyRealParents && FChildrenTakeParent;
  const bool LayerChanged = FRenderLayer != rlParent;
  const int32_t SavedLayer = Params.Layer;
  // rlParent keeps the inherited layer. Otherwise the node's own choice replaces that of its
  // ancestors: 2 for rlBack, 1 for the rest.
  if (LayerChanged) Params.Layer = FRenderLayer == rlBack ? 2 : 1;

  // Such a node changes nothing, so the parent's transformation and frustum serve without copying.
  // FIgnoreParentScale rules this out, since dropping the parent's scale alters the matrix even
  // with no translation.
  if (FOnlyTranslation && FTranslation.IsZero() && !FIgnoreParentScale) {
    if (FBehaviorsNeedBeforeRender) CallBeforeRender(Params);
    RenderLocal(Params);
  } else {
    // Behaviours run before the new transformation is built: they receive the parent's, and a
    // change they make to this node's translation is picked up below. They also run for invisible
    // nodes, as visibility is tested in RenderLocal.
    if (FBehaviorsNeedBeforeRender) CallBeforeRender(Params);
    TTransformation* SavedTransformation = Params.Transformation;
    TFrustum* SavedFrustum = Params.Frustum;
    // The copies live in this call's stack frame, so nothing below may keep the pointers from
    // Params after Render returns.
    TTransformation NewTransformation = *SavedTransformation;
    TFrustum NewFrustum;
    if (SavedFrustum) NewFrustum = *SavedFrustum;
    // Must precede the node's own transformation, or the node's own scale would be lost as well.
    if (FIgnoreParentScale) NewTransformation.RemoveScaling();
    if (FOnlyTranslation) {
      NewTransformation.Translate(FTranslation);
      // The frustum moves the opposite way, into the node's coordinates: a node at (3, 0, 0) sees
      // it shifted by (-3, 0, 0).
      NewFrustum.Move(-FTranslation);
    } else {
      NewTransformation.MultiplyTransform(FCenter, FRotation, FScale, FScaleOrientation, FTranslation);
      if (HasNaN(NewTransformation)) WarnNaNMatrix(this, NewTransformation.InverseTransform);
      NewFrustum = NewFrustum.Transform(LocalTransform());
    }
    Params.Transformation = &NewTransformation;
    // A null frustum stays null for the whole subtree; NewFrustum is then a placeholder that no
    // child sees.
    Params.Frustum = SavedFrustum ? &NewFrustum : nullptr;
    try {
      RenderLocal(Params);
    } catch (...) {
      // The local copies die as the exception unwinds, so Params must not go on pointing at them.
      Params.Transformation = SavedTransformation;
      Params.Frustum = SavedFrustum;
      Params.OnlyRealParents = SavedOnlyRealParents;
      if (LayerChanged) Params.Layer = SavedLayer;
      throw;
    }
    Params.Transformation = SavedTransformation;
    Params.Frustum = SavedFrustum;
  }

  Params.OnlyRealParents = SavedOnlyRealParents;
  if (LayerChanged) Params.Layer = SavedLayer;
}

void TTavrelTransform::RenderLocal(TRenderParams& Params) {
  // An invisible node ends the walk here, together with all its descendants.
  if (!EffectiveVisible()) return;
  const TTavrelTransformList& Children = ChildrenToRender();
  for (int I = 0; I < Children.Count(); ++I)
    if (TTavrelTransform* Child = Children.Items(I)) Child->Render(Params);
}

// Derives the transformation and frustum by the same steps as Render, so a change there belongs
// here too, or shadows would part from their shapes. It calls no behaviours and leaves the layer
// and real-parent flag alone.
void TTavrelTransform::RenderShadowVolume(TRenderParams& Params, TBaseShadowVolumeRenderer& ShadowVolumeRenderer) {
  if (FOnlyTranslation && FTranslation.IsZero() && !FIgnoreParentScale) {
    RenderShadowVolumeLocal(Params, ShadowVolumeRenderer);
    return;
  }
  TTransformation* SavedTransformation = Params.Transformation;
  TFrustum* SavedFrustum = Params.Frustum;
  TTransformation NewTransformation = *SavedTransformation;
  TFrustum NewFrustum;
  if (SavedFrustum) NewFrustum = *SavedFrustum;
  if (FIgnoreParentScale) NewTransformation.RemoveScaling();
  if (FOnlyTranslation) {
    NewTransformation.Translate(FTranslation);
    NewFrustum.Move(-FTranslation);
  } else {
    NewTransformation.MultiplyTransform(FCenter, FRotation, FScale, FScaleOrientation, FTranslation);
    if (HasNaN(NewTransformation)) WarnNaNMatrix(this, NewTransformation.InverseTransform);
    NewFrustum = NewFrustum.Transform(LocalTransform());
  }
  Params.Transformation = &NewTransformation;
  Params.Frustum = SavedFrustum ? &NewFrustum : nullptr;
  try {
    RenderShadowVolumeLocal(Params, ShadowVolumeRenderer);
  } catch (...) {
    Params.Transformation = SavedTransformation;
    Params.Frustum = SavedFrustum;
    throw;
  }
  Params.Transformation = SavedTransformation;
  Params.Frustum = SavedFrustum;
}

void TTavrelTransform::RenderShadowVolumeLocal(TRenderParams& Params,
                                               TBaseShadowVolumeRenderer& ShadowVolumeRenderer) {
  // Turning off FCastShadows silences the whole subtree, not just this node.
  if (!EffectiveVisible() || !FCastShadows) return;
  for (int I = 0; I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I)) Child->RenderShadowVolume(Params, ShadowVolumeRenderer);
}

}  // namespace tavrel
