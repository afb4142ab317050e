// Engine extension nodes with code of their own: Skin, Teapot, VemriInline, Logger, the
// CommonSurfaceShader material information, the generated textures' update modes, the screen
// effect's renderer resource and the image background's children.
#include <algorithm>
#include <string>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "glbase/TavrelRenderOptions.h"
#include "images/TavrelImages.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DEventsEngine.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace tavrel {

// Most of this code animates skinned meshes: InternalUpdateSkin chooses a mode, computes one
// matrix per joint from the transformations the scene recorded, and then either moves the vertices
// on the CPU or leaves them at rest for the shaders. The CPU path overwrites the mesh's own
// fields, so the geometry keeps rest copies until the skin moves to the GPU. The other nodes are
// small: one expands into a face set, one swaps named nodes after loading, one logs events, and
// the rest present their fields through common interfaces. The skin and shader constructors also
// install global hooks through which other code reaches these classes.
TAVREL_X3D_HAND_NODE_DEFINE(TSkinNode, "Skin")
TAVREL_X3D_HAND_NODE_DEFINE(TTeapotNode, "Teapot")
TAVREL_X3D_HAND_NODE_DEFINE(TVemriInlineNode, "VemriInline")
TAVREL_X3D_HAND_NODE_DEFINE(TLoggerNode, "Logger")
TAVREL_X3D_HAND_NODE_DEFINE(TCommonSurfaceShaderNode, "CommonSurfaceShader")
TAVREL_X3D_HAND_NODE_DEFINE(TGeneratedShadowMapNode, "GeneratedShadowMap")
TAVREL_X3D_HAND_NODE_DEFINE(TRenderedTextureNode, "RenderedTexture")
TAVREL_X3D_HAND_NODE_DEFINE(TScreenEffectNode, "ScreenEffect")
TAVREL_X3D_HAND_NODE_DEFINE(TImageBackgroundNode, "ImageBackground")

// ---------------------------------------------------------------------------------------------
// Skin

int32_t TX3DSkinningCapabilities::JointsInUniforms() const {
  // 80 components are kept back for other uniforms, and each matrix takes 16 of the rest, with at
  // most 128 joints. For example, 1024 components give 944 / 16 = 59 joints, and 4096 give 251,
  // cut to 128. The early return keeps the subtraction from going negative.
  if (MaxVertexUniformComponents < 80) return 0;
  return std::min<int32_t>((MaxVertexUniformComponents - 80) / 16, 128);
}

// One writable record shared by all skins. InternalSkinningMode reads it again at each update, so
// a change here takes effect at the next one.
TX3DSkinningCapabilities& X3DSkinningCapabilities() {
  static TX3DSkinningCapabilities Capabilities;
  return Capabilities;
}

namespace {

bool SkinHasShape(TSkinNode* Skin, TAbstractShapeNode* Shape) {
  return Skin->FdShapes->Contains(Shape);
}

// Shared by the check of the whole joint list and by the vertex loop in SkinPoints. Both use the
// same warned flag, so a skin reports a bad index once, whichever finds it first.
const char* const SkinJointIndexWarning =
    "Skin geometry %s refers to joint %d, but the skin has %d joints: using joint 0 instead";

}  // namespace

// Installed as a hook by the skin's constructor. A null skin contains no shape, so callers need
// not test for one.
bool SkinContainsShape(TSkinNode* Skin, TAbstractShapeNode* Shape) { return Skin && SkinHasShape(Skin, Shape); }

TSkinNode::TSkinNode(const std::string& Name, const std::string& BaseUrl) : TSkinNodeGen(Name, BaseUrl) {
  X3DMaterialInfoHooks().SkinContainsShape = &SkinContainsShape;
  auto* Texture = new TPixelTextureNode("", BaseUrl);
  // The skin holds this texture itself, not through a field, so it must survive without a parent
  // until the destructor releases it.
  Texture->WaitForRelease();
  auto* Properties = new TTexturePropertiesNode("", BaseUrl);
  // Each texel is a quarter of a matrix. Linear filtering would blend the numbers of neighbouring
  // joints, and repeating would mix the first and last rows, so the sampling must be exact and
  // clamped.
  Properties->FdMagnificationFilter->SetValue("NEAREST_PIXEL");
  Properties->FdMinificationFilter->SetValue("NEAREST_PIXEL");
  Properties->FdBoundaryModeS->SetValue("CLAMP_TO_EDGE");
  Properties->FdBoundaryModeT->SetValue("CLAMP_TO_EDGE");
  Properties->FdGuiTexture->SetValue(true);
  Texture->FdTextureProperties->SetValue(Properties);
  // A placeholder: its width is not 4, so the first UpdateJointTexture replaces it with an image
  // of the right size.
  Texture->FdImage->SetValue(std::make_unique<TRGBAlphaFloatImage>(1, 1, 1));
  FJointMatricesTexture = Texture;
}

TSkinNode::~TSkinNode() {
  TX3DNode* Texture = FJointMatricesTexture;
  // Cleared before the release, so that nothing reached from NodeRelease can find the dying
  // texture through this skin.
  FJointMatricesTexture = nullptr;
  NodeRelease(Texture);
}

// Stops at the first non-null result, as enumerations of this kind do. The joints field is not
// walked here: a joint gets its transformation from its place in the scene, and NodeTransformation
// warns when it has none.
void* TSkinNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = TX3DNode::EnumerateActiveChildren(Func)) return R;
  if (void* R = FdSkeleton->EnumerateValue(Func)) return R;
  return FdShapes->EnumerateItems(Func);
}

void TSkinNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TSkinNodeGen::TraverseBegin(StateStack);
  // The pushed state keeps Skin visible only to what is traversed below this node. TraverseEnd
  // undoes the steps in reverse order, so the pop must come before the inherited TraverseEnd.
  StateStack->Push();
  StateStack->Top()->Skin = this;
}

void TSkinNode::TraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
  StateStack->Pop();
  TSkinNodeGen::TraverseEnd(StateStack);
}

// Chooses one mode for the whole skin, going to the CPU as soon as one condition rules the shaders
// out. The answer can change between updates, for example when an option is toggled, and
// UpdateShape handles the change from CPU to GPU.
TSkinNode::TSkinningMode TSkinNode::InternalSkinningMode() {
  const TX3DSkinningCapabilities& C = X3DSkinningCapabilities();
  if (!C.Shaders) return smCpu;
  // Without a scene there are no options or shadow settings to ask, so only the GPU limits decide.
  if (TX3DEventsEngine* S = Scene()) {
    if (auto* Options = dynamic_cast<TTavrelRenderOptions*>(S->EffectiveRenderOptions()))
      if (!Options->SkinnedAnimationShaders()) return smCpu;
    if (S->CastsShadowVolumes())
      for (int32_t I = 0; I < FdShapes->Count(); ++I)
        if (auto* Shape = dynamic_cast<TAbstractShapeNode*>(FdShapes->Items(I))) {
          TAppearanceNode* A = Shape->GetAppearance();
          // A shape without an appearance counts as a shadow caster. One caster is enough to move
          // all shapes of the skin to the CPU, because the mode is not chosen per shape.
          if (!A || A->FdShadowCaster->Value()) return smCpu;
        }
  }
  const int32_t Joints = static_cast<int32_t>(FdJoints->Count());
  const int32_t InUniforms = C.JointsInUniforms(), InTexture = C.MaxTextureSize;
  // The texture has one row per joint, so its maximum size is the joint limit. It is preferred
  // even where the uniforms would be enough; these serve when float textures are missing or too
  // small.
  if (C.TextureFloat && Joints <= InTexture) return smGpuTexture;
  if (Joints <= InUniforms) return smGpuUniforms;
  LogWarningFormatOnce(FWarned[swTooManyJoints],
                       "Too many joints (%d) to perform skinning on GPU using shaders. The current GPU capabilities "
                       "allow only %d joints in uniforms, and %d joints in texture. Consider adjusting your animation "
                       "to use less joints. ",
                       Joints, InUniforms, InTexture);
  return smCpu;
}

// Returns what the scene recorded at its last traversal, so a transformation changed since then is
// not seen yet. Without a scene, or for a node the scene does not show, the result is the
// identity, with a warning given once per skin.
TMatrix4 TSkinNode::NodeTransformation(TX3DNode* Node) {
  int32_t Count = 0;
  const TTransformation* T = Scene() ? Scene()->NodeTransformation(Node, Count) : nullptr;
  if (Count == 0 || !T) {
    LogWarningFormatOnce(FWarned[swJointAbsent], "Joint %s is not present in the scene, cannot determine transformation",
                         Node->X3DName());
    return TMatrix4::Identity();
  }
  if (Count > 1)
    LogWarningFormatOnce(FWarned[swJointRepeated],
                         "Joint %s is present in the scene more than once, using random transformation", Node->X3DName());
  return T->Transform;
}

// The recorded transformation does not include the joint's own, so that is applied on top. A joint
// that cannot transform keeps the recorded one. Joint must not be null; CalculateJointMatrices
// checks that.
TMatrix4 TSkinNode::JointTransformation(TX3DNode* Joint) {
  TTransformation T;
  T.Transform = NodeTransformation(Joint);
  if (TTransformFunctionality* F = Joint->TransformFunctionality())
    F->ApplyTransform(T);
  else
    LogWarningFormatOnce(FWarned[swJointWithoutTransform],
                         "Joint %s does not support TTransformFunctionality, cannot determine transformation",
                         Joint->X3DName());
  return T.Transform;
}

// Fills FJointMatrices with S * joint * inverse bind for each joint. Read from the right: a rest
// point goes into the joint's space, then to where the joint stands now, then out of the
// transformation recorded for the skeleton, so the movement of the whole model is not applied
// twice.
void TSkinNode::CalculateJointMatrices() {
  TMatrix4 S = TMatrix4::Identity();
  if (TX3DNode* Skeleton = FdSkeleton->Value())
    if (Skeleton->TransformFunctionality()) {
      TMatrix4 Inverse;
      // A matrix without an inverse, such as one with a zero scale, leaves S as the identity.
      if (NodeTransformation(Skeleton).TryInverse(Inverse)) S = Inverse;
    }
  if (!FJointMatrices) FJointMatrices = std::make_unique<TMatrix4List>();
  const int64_t Count = FdJoints->Count();
  // The inverse bind matrices are used only when there is one for each joint. An empty list is a
  // normal case and passes silently; any other count is warned about and the list is ignored.
  const bool WithInverseBind = FdInverseBindMatrices->Count() == Count;
  if (!WithInverseBind && FdInverseBindMatrices->Count() != 0)
    LogWarningFormatOnce(FWarned[swInverseBindCount],
                         "Count of TSkinNode.inverseBindMatrices (%d) does not match count of TSkinNode.joints (%d)",
                         FdInverseBindMatrices->Count(), Count);
  FJointMatrices->SetCount(Count);
  for (int64_t I = 0; I < Count; ++I) {
    TX3DNode* Joint = FdJoints->Items(static_cast<int32_t>(I));
    // A null joint still gets a matrix, so that the indexes stored in the meshes keep matching the
    // list.
    TMatrix4 M = Joint ? S * JointTransformation(Joint) : S;
    if (WithInverseBind) M = M * FdInverseBindMatrices->Items()[I];
    (*FJointMatrices)[I] = M;
  }
}

// Collects pointers into the fields of the geometry's child nodes. Coordinates, weights and joints
// are required, and false means the shape is left as it is; normals and tangents are optional and
// stay null when absent or of the wrong count. The pointers refer to the live lists, so writing
// through them changes the fields without notice, and UpdateShape reports the change afterwards.
bool TSkinNode::SkinData(TAbstractGeometryNode* G, TAbstractShapeNode* Shape, TSkinData& Data) {
  TSFNode* CoordField = G->CoordField();
  if (!CoordField || !CoordField->Value()) {
    LogWarningFormatOnce(FWarned[swNoCoordinates], "Cannot animate using skin geometry %s, it does not have coordinates",
                         G->DescriptiveName());
    return false;
  }
  Data.Coord = dynamic_cast<TCoordinateNode*>(CoordField->Value());
  if (!Data.Coord) {
    LogWarningFormatOnce(FWarned[swNotCoordinateNode],
                         "Cannot animate using skin geometry %s, the coordinates are not expressed as Coordinate node",
                         G->DescriptiveName());
    return false;
  }
  const int64_t Count = Data.Coord->FdPoint->Count();
  TX3DNode* Material = nullptr;
  if (TAppearanceNode* A = Shape->GetAppearance()) Material = A->FdMaterial->Value();
  // Only lit materials need normals, so the warnings about missing normals and tangents are
  // limited to them.
  const bool Lit = dynamic_cast<TMaterialNode*>(Material) || dynamic_cast<TPhysicalMaterialNode*>(Material);

  Data.Normals = nullptr;
  if (TSFNode* F = G->NormalField())
    if (auto* N = dynamic_cast<TNormalNode*>(F->Value())) {
      // SkinPoints uses one vertex number for all lists, so a list of another length cannot be
      // used.
      if (N->FdVector->Count() == Count)
        Data.Normals = &N->FdVector->Items();
      else
        LogWarningFormatOnce(FWarned[swNormalsCount],
                             "When animating using skin geometry %s, coords and normals counts different",
                             G->DescriptiveName());
    }
  if (!Data.Normals && Lit)
    LogWarningFormatOnce(FWarned[swNoNormals],
                         "TODO: Normal vectors are not provided for a skinned geometry (using lit material), and in "
                         "effect the resulting animation will be slow as we'll recalculate normals more often than "
                         "necessary. For now it is adviced to generate models with normals included for skinned meshes.");

  Data.Tangents = nullptr;
  if (TSFNode* F = G->TangentField())
    if (auto* T = dynamic_cast<TTangentNode*>(F->Value())) {
      if (T->FdVector->Count() == Count)
        Data.Tangents = &T->FdVector->Items();
      else
        LogWarningFormatOnce(FWarned[swTangentsCount],
                             "When animating using skin geometry %s, coords and tangents counts different",
                             G->DescriptiveName());
    }
  if (!Data.Tangents && Lit)
    if (auto* M = dynamic_cast<TAbstractOneSidedMaterialNode*>(Material); M && M->FdNormalTexture->Value())
      LogWarningFormatOnce(FWarned[swNoTangents],
                           "TODO: Tangent vectors are not provided for a skinned geometry (using lit material with "
                           "normalmap), and in effect the resulting animation will be slow as we'll recalculate "
                           "tangents more often than necessary. For now it is adviced to generate models with tangents "
                           "included for skinned meshes.");

  Data.Weights = nullptr;
  Data.Joints = nullptr;
  // Each vertex has one four-part weight and four joint indexes: 100 points need 100 weights and
  // 400 indexes. The null tests come before the counts because a geometry may report success for
  // only one of the lists.
  if (!G->SkinWeightsJoints(Data.Weights, Data.Joints) || !Data.Weights || !Data.Joints ||
      Data.Weights->Count() != Count || Data.Joints->Count() / 4 != Count) {
    LogWarningFormatOnce(FWarned[swJointsWeights],
                         "Cannot animate using skin geometry %s, JOINTS_0 and WEIGHTS_0 information for the mesh not "
                         "provided or has invalid size",
                         G->DescriptiveName());
    return false;
  }
  return true;
}

namespace {

// Replaces every joint index outside 0 .. JointCount - 1 by 0 (the first bad one warned once), so
// that neither the CPU nor the shaders read past the joint matrices.
void SkinCheckJointIndexes(TInt32List& Joints, int64_t JointCount, bool& Warned, const std::string& Geometry) {
  for (int64_t I = 0; I < Joints.Count(); ++I) {
    const int32_t J = Joints[I];
    if (J >= 0 && J < JointCount) continue;
    LogWarningFormatOnce(Warned, SkinJointIndexWarning, Geometry, J, JointCount);
    Joints[I] = 0;
  }
}

template <class TList>
void SkinSaveRestCopy(std::unique_ptr<TList>& Copy, const TList* Current) {
  // No current list means no rest copy either, so a copy from earlier data cannot be applied to
  // new normals or tangents.
  if (!Current) {
    Copy.reset();
    return;
  }
  if (!Copy) Copy = std::make_unique<TList>();
  // Copies only when the sizes differ, which covers the first, empty copy. After that the current
  // list holds the pose of the last update, and copying it would add each pose on top of the one
  // before.
  if (Copy->Count() != Current->Count()) Copy->Assign(*Current);
}

}  // namespace

// Computes each vertex from the rest copies, never from its last position, so errors do not build
// up from update to update. Needs FJointMatrices and the rest coordinates to be filled already.
void TSkinNode::SkinPoints(TAbstractGeometryNode* G, const TSkinData& Data) {
  const TMatrix4List& M = *FJointMatrices;
  const int64_t JointCount = M.Count();
  TVector3List& Points = Data.Coord->FdPoint->Items();
  const TVector3List& RestPoints = *G->InternalSkinRestCoords;
  const TVector3List* RestNormals = G->InternalSkinRestNormals.get();
  const TVector4List* RestTangents = G->InternalSkinRestTangents.get();
  const int64_t Count = Points.Count();
  for (int64_t V = 0; V < Count; ++V) {
    const TVector4 W = (*Data.Weights)[V];
    TMatrix4 Matrix;
    if (JointCount == 0) {
      Matrix = TMatrix4::Identity();
    } else if (W.X == 0 && W.Y == 0 && W.Z == 0 && W.W == 0) {
      LogWarningFormatOnce(FWarned[swZeroWeights],
                           "Encountered a vertex with zero weights, transforming it with weight 1 by the joint number "
                           "0. This is workarounding known Blender < 3.2 bug. We recommend to upgrade to Blender 3.2 "
                           "or newer and use \"Vertex Groups\" instead of \"Bone Envelopes\" at \"Armature\" modifier "
                           "to avoid this issue.");
      Matrix = M[0];
    } else {
      const float Weights[4] = {W.X, W.Y, W.Z, W.W};
      Matrix = TMatrix4::Zero();
      for (int K = 0; K < 4; ++K) {
        // Weight K of vertex V goes with index 4 * V + K: for vertex 2, the Y weight (K = 1) uses
        // entry 9.
        int32_t J = (*Data.Joints)[4 * V + K];
        if (J < 0 || J >= JointCount) {
          LogWarningFormatOnce(FWarned[swJointIndex], SkinJointIndexWarning, G->DescriptiveName(), J, JointCount);
          J = 0;
        }
        // Weights are used as given, not scaled to a sum of 1: 0.75 and 0.25 give three quarters
        // of one matrix and one quarter of the other.
        if (Weights[K] != 0) Matrix = Matrix + TMatrix4::MultiplyScalar(M[J], Weights[K]);
      }
    }
    Points[V] = Matrix.TransformPoint(RestPoints[V]);
    if (Data.Normals && RestNormals) (*Data.Normals)[V] = Matrix.TransformDirection((*RestNormals)[V]);
    if (Data.Tangents && RestTangents) {
      // Only X, Y and Z are a direction. W is carried over from the rest tangent unchanged.
      const TVector4 T = (*RestTangents)[V];
      const TVector3 D = Matrix.TransformDirection(TVector3(T.X, T.Y, T.Z));
      (*Data.Tangents)[V] = TVector4(D.X, D.Y, D.Z, T.W);
    }
  }
}

// Brings one shape to the state its mode needs. On the CPU it saves the rest pose and writes the
// skinned one into the fields; for the shaders the fields must hold the rest pose, since the
// matrices are applied there.
void TSkinNode::UpdateShape(TAbstractShapeNode* Shape, TSkinningMode Mode) {
  TAbstractGeometryNode* G = Shape->GetGeometry();
  if (!G) return;
  TSkinData Data;
  if (Mode != smCpu) {
    TVector4List* Weights = nullptr;
    TInt32List* Joints = nullptr;
    if (G->SkinWeightsJoints(Weights, Joints) && Joints)
      SkinCheckJointIndexes(*Joints, FdJoints->Count(), FWarned[swJointIndex], G->DescriptiveName());
    // No rest copy means the CPU has not moved this mesh, so the fields are already at rest.
    // Leaving here also avoids marking them changed at each update, which would cost the GPU modes
    // their advantage.
    if (!G->InternalSkinRestCoords) return;
    std::string SceneText = "nil";
    if (TX3DEventsEngine* S = Scene()) SceneText = S->Name() + ":" + S->ClassName();
    LogWriteFormatNoCategory(
        "Shape %s (geometry: %s, scene: %s) was doing skinned animation on CPU, now it will do it on GPU.\r\n  This "
        "may happen if you started animating it before rendering context was initialized, or if you toggle "
        "CastShadows at run-time.\r\n  This requires to reinitialize the Geometry.InternalXxx data, and shaders, so "
        "avoid changing this too often at run-time to avoid performance hit.",
        Shape->DescriptiveName(), G->DescriptiveName(), SceneText);
    if (!SkinData(G, Shape, Data)) return;
    Data.Coord->FdPoint->Items().Assign(*G->InternalSkinRestCoords);
    if (Data.Normals && G->InternalSkinRestNormals) Data.Normals->Assign(*G->InternalSkinRestNormals);
    if (Data.Tangents && G->InternalSkinRestTangents) Data.Tangents->Assign(*G->InternalSkinRestTangents);
    // Dropping the copies marks the mesh as being at rest. If the skin later returns to the CPU,
    // SkinSaveRestCopy takes new copies from the fields just restored.
    G->InternalSkinRestCoords.reset();
    G->InternalSkinRestNormals.reset();
    G->InternalSkinRestTangents.reset();
  } else {
    if (!SkinData(G, Shape, Data)) return;
    SkinCheckJointIndexes(*Data.Joints, FdJoints->Count(), FWarned[swJointIndex], G->DescriptiveName());
    // Must come before SkinPoints, which overwrites the very lists copied here.
    SkinSaveRestCopy(G->InternalSkinRestCoords, &Data.Coord->FdPoint->Items());
    SkinSaveRestCopy(G->InternalSkinRestNormals, static_cast<const TVector3List*>(Data.Normals));
    SkinSaveRestCopy(G->InternalSkinRestTangents, static_cast<const TVector4List*>(Data.Tangents));
    SkinPoints(G, Data);
  }
  // The lists were written directly, past the fields, so the change has to be announced. The casts
  // below hold because SkinData sets Normals and Tangents only after checking the node types.
  Data.Coord->FdPoint->Changed();
  if (Data.Normals) static_cast<TNormalNode*>(G->NormalField()->Value())->FdVector->Changed();
  if (Data.Tangents) static_cast<TTangentNode*>(G->TangentField()->Value())->FdVector->Changed();
}

void TSkinNode::UpdateJointTexture() {
  const int32_t Count = static_cast<int32_t>(FJointMatrices->Count());
  auto* Image = dynamic_cast<TRGBAlphaFloatImage*>(FJointMatricesTexture->FdImage->Value());
  // One row per joint, with the 16 floats of its matrix in four RGBA texels: 50 joints make an
  // image 4 wide and 50 high. A new image is made only when the joint count changes.
  if (!Image || Image->Width() != 4 || static_cast<int32_t>(Image->Height()) != Count) {
    FJointMatricesTexture->FdImage->SetValue(std::make_unique<TRGBAlphaFloatImage>(4, std::max(Count, 0), 1));
    Image = static_cast<TRGBAlphaFloatImage*>(FJointMatricesTexture->FdImage->Value());
  }
  // The list may be empty, and then it has no first element to point to.
  const float* Matrices = Count > 0 ? &(*FJointMatrices)[0].Data[0][0] : nullptr;
  // The image always holds the matrices: a texture made again from it (after the renderer let
  // its resource go, on a rebuild) shows the pose, not whatever the image held before.
  if (Count > 0) std::copy(Matrices, Matrices + 16 * int64_t(Count), static_cast<float*>(Image->RawPixels()));
  // With a renderer resource the contents are replaced in place. Otherwise the texture is marked
  // as not loaded, so that it is loaded from the image just filled.
  if (TInternalRendererResource* R = FJointMatricesTexture->RendererResource()) {
    R->UpdateTextureContentsRgbaFloat(4, Count, Matrices);
    return;
  }
  FJointMatricesTexture->SetTextureLoaded(false);
}

// The order matters: the mode decides how shapes are treated, the CPU path of UpdateShape reads
// the matrices, and the texture is filled from them last. The matrices are computed in every mode,
// as the uniforms mode needs them too.
void TSkinNode::InternalUpdateSkin() {
  if (FdShapes->Count() == 0) return;
  const TSkinningMode Mode = InternalSkinningMode();
  CalculateJointMatrices();
  for (int32_t I = 0; I < FdShapes->Count(); ++I)
    if (auto* Shape = dynamic_cast<TAbstractShapeNode*>(FdShapes->Items(I))) UpdateShape(Shape, Mode);
  if (Mode == smGpuTexture) UpdateJointTexture();
}

// ---------------------------------------------------------------------------------------------
// Teapot

TTeapotNode::TTeapotNode(const std::string& Name, const std::string& BaseUrl) : TTeapotNodeGen(Name, BaseUrl) {
  // Proxy builds the mesh from these four fields, so a change to one of them has to count as a
  // change of geometry.
  for (TX3DField* F : std::initializer_list<TX3DField*>{FdSize, FdSolid, FdManifold, FdTexCoord}) F->SetChangeKind(chGeometry);
}

bool TTeapotNode::AutoGeneratesTexCoords() const { return FdTexCoord->Value() == nullptr; }

void* TTeapotNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = TX3DNode::EnumerateActiveChildren(Func)) return R;
  return FdTexCoord->EnumerateValue(Func);
}

// Builds a new face set on each call and hands it to the caller. The traverse state is left as it
// is.
TAbstractGeometryNode* TTeapotNode::Proxy(TX3DGraphTraverseState*&) {
  auto* F = new TIndexedFaceSetNode(X3DName(), BaseUrl());
  auto* C = new TCoordinateNode("", BaseUrl());
  F->FdCoord->SetValue(C);
  const bool Manifold = FdManifold->Value();
  TVector3List& Points = C->FdPoint->Items();
  // Points and indexes come in matching pairs, so both must be chosen by the same flag.
  Points.Assign(Manifold ? TeapotManifoldCoords() : TeapotCoords());
  F->FdCoordIndex->Items().Assign(Manifold ? TeapotManifoldCoordIndex() : TeapotCoordIndex());
  const TVector3 Size = FdSize->Value();
  if (!TVector3::PerfectlyEquals(Size, TVector3(3, 3, 3))) {
    // The stored points are made for a size of 3 3 3. A size of 6 3 1.5 gives the factors 2, 1 and
    // 0.5; the default size skips the loop.
    const TVector3 Factor(Size.X / 3, Size.Y / 3, Size.Z / 3);
    for (TVector3& P : Points) P = TVector3(P.X * Factor.X, P.Y * Factor.Y, P.Z * Factor.Z);
  }
  F->FdSolid->SetValue(FdSolid->Value());
  // The field accepts only the generator classes.
  if (TX3DNode* T = FdTexCoord->Value()) F->FdTexCoord->SetValue(T);
  // The angle is in radians and larger than pi, so no edge counts as a crease and the whole
  // surface is shaded smoothly.
  F->FdCreaseAngle->SetValue(4.0f);
  return F;
}

// ---------------------------------------------------------------------------------------------
// VemriInline

void TVemriInlineNode::NotifyChildrenLoaded() {
  TVemriInlineNodeGen::NotifyChildrenLoaded();
  const int64_t NamesCount = FdReplaceNames->Count(), NodesCount = FdReplaceNodes->Count();
  // Surplus entries are ignored: 3 names with 2 nodes use the first two pairs.
  const int64_t R = std::min(NamesCount, NodesCount);
  if (NamesCount != R || NodesCount != R)
    LogWarning("VRML/X3D", "replaceNames and replaceNodes for VemriInline node should have the same number of items");
  if (R == 0 || Vrml1ChildrenCount() == 0) return;
  const TTavrelStringList& Names = FdReplaceNames->Items();
  TX3DNode* Root = Vrml1Child(0);
  // The root of the inlined content is tested first, because the enumeration below reaches only
  // nodes under it. When the root matches, everything is replaced and the other names are not
  // looked for.
  for (int64_t I = 0; I < R; ++I)
    if (!Names[I].empty() && Names[I] == Root->X3DName()) {
      ReplaceInlined(FdReplaceNodes->Items(static_cast<int32_t>(I)));
      return;
    }
  struct TReplacer {
    TVemriInlineNode* Inline;
    int64_t Count;
    void Replace(TX3DNode*, TX3DNode*& Node) {
      if (!Node) return;
      for (int64_t I = 0; I < Count; ++I) {
        const std::string& Name = Inline->FdReplaceNames->Items()[I];
        // Unnamed nodes have an empty name, so an empty entry must not match or it would replace
        // all of them. When a name is listed twice, the first pair wins.
        if (!Name.empty() && Name == Node->X3DName()) {
          // Node is a reference to the place that holds the child, so this assignment is the
          // replacement.
          Node = Inline->FdReplaceNodes->Items(static_cast<int32_t>(I));
          return;
        }
      }
    }
  } Replacer{this, R};
  Root->EnumerateReplaceChildren(TEnumerateReplaceNodesFunction(&Replacer, &TReplacer::Replace));
}

// ---------------------------------------------------------------------------------------------
// Logger

TLoggerNode::TLoggerNode(const std::string& Name, const std::string& BaseUrl) : TLoggerNodeGen(Name, BaseUrl) {
  EventWrite->AddReceiver(TX3DEventReceive(this, &TLoggerNode::EventWriteReceive));
}

void TLoggerNode::EventWriteReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  // Levels 0 and 1 log nothing for a received event. Level 2 logs the field, time and value, and
  // level 3 adds the node that sent it.
  if (!FdEnabled->Value() || FdLevel->Value() < 2 || !Value) return;
  std::string Line = Format("Logger \"%s\": received field \"%s\" (%s). Time: %f.", X3DName(), Value->X3DName(),
                            Value->X3DType(), Time.Seconds);
  if (FdLevel->Value() >= 3)
    if (TX3DNodeInterface* P = Value->ParentNode())
      if (TX3DNode* N = P->AsX3DNode()) Line += Format(" Sending node: \"%s\" (%s).", N->X3DName(), N->X3DType());
  TMemoryStream S;
  {
    TX3DWriter Writer(&S, TX3DVersion{3, 2}, encClassic);
    Value->SaveToStreamValue(Writer);
    // The writer must be flushed, and here also destroyed, before the stream's memory is read, or
    // the end of the value could be missing.
    Writer.Flush();
  }
  Line += " Value: ";
  Line.append(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  LogWrite(std::string(), Line);
}

// ---------------------------------------------------------------------------------------------
// CommonSurfaceShader

TCommonSurfaceShaderNode::~TCommonSurfaceShaderNode() = default;

TMaterialInfo* TCommonSurfaceShaderNode::MaterialInfo() {
  // Created on first request and owned by the node, so the pointer returned is valid only as long
  // as the node lives.
  if (!FMaterialInfo) FMaterialInfo = std::make_unique<TCommonSurfaceShaderInfo>(this);
  return FMaterialInfo.get();
}

using TCSSInfo = TCommonSurfaceShaderNode::TCommonSurfaceShaderInfo;

TVector3 TCSSInfo::DiffuseLikeColor() const { return FNode->FdDiffuseFactor->Value(); }
// The setters go through Send, so that the change travels as an event and not as a silent write.
void TCSSInfo::SetDiffuseLikeColor(const TVector3& Value) { FNode->FdDiffuseFactor->Send(Value); }
TVector3 TCSSInfo::SpecularLikeColor() const { return FNode->FdSpecularFactor->Value(); }
void TCSSInfo::SetSpecularLikeColor(const TVector3& Value) { FNode->FdSpecularFactor->Send(Value); }
TVector3 TCSSInfo::AmbientColor() const { return FNode->FdAmbientFactor->Value(); }
float TCSSInfo::Shininess() const { return FNode->FdShininessFactor->Value(); }
TVector3 TCSSInfo::ReflectionColor() const { return FNode->FdReflectionFactor->Value(); }
TVector3 TCSSInfo::TransmissionColor() const { return FNode->FdTransmissionFactor->Value(); }
TVector3 TCSSInfo::EmissiveLikeColor() const { return FNode->FdEmissiveFactor->Value(); }
void TCSSInfo::SetEmissiveLikeColor(const TVector3& Value) { FNode->FdEmissiveFactor->Send(Value); }
// The node stores opacity while the interface speaks of transparency: an alpha of 0.25 reads as
// 0.75, and setting 0.75 sends 0.25 back.
float TCSSInfo::Transparency() const { return 1 - FNode->FdAlphaFactor->Value(); }
void TCSSInfo::SetTransparency(float Value) { FNode->FdAlphaFactor->Send(1 - Value); }

TX3DNode* TCSSInfo::MainTexture(TAppearanceNode*, TVRML1State*) {
  // The multi-texture wins when both are set.
  if (TX3DNode* T = FNode->FdMultiDiffuseAlphaTexture->Value()) return T;
  return FNode->FdDiffuseTexture->Value();
}

TX3DNode* TCSSInfo::MainTextureMapping(TAppearanceNode* Appearance, TVRML1State* Vrml1State, TX3DNode*,
                                       int32_t& TexCoordIndex) {
  TX3DNode* T = MainTexture(Appearance, Vrml1State);
  // -1 tells the caller that there is no texture to map. The index comes from the diffuse
  // texture's field even when the multi-texture was chosen.
  TexCoordIndex = T ? FNode->FdDiffuseTextureCoordinatesId->Value() : -1;
  return T;
}

namespace {
TMaterialInfo* CommonSurfaceShaderMaterialInfo(TX3DNode* Shader) {
  auto* S = dynamic_cast<TCommonSurfaceShaderNode*>(Shader);
  // Any other kind of shader, or none, gives nullptr, as the dynamic cast of a null pointer is
  // null.
  return S ? S->MaterialInfo() : nullptr;
}
}  // namespace

// The appearance asks for the shader's material through the hook, set once the class is used.
TCommonSurfaceShaderNode::TCommonSurfaceShaderNode(const std::string& Name, const std::string& BaseUrl)
    : TCommonSurfaceShaderNodeGen(Name, BaseUrl) {
  TAppearanceNode::CommonSurfaceShaderInfo = &CommonSurfaceShaderMaterialInfo;
}

// ---------------------------------------------------------------------------------------------
// GeneratedShadowMap, RenderedTexture

TGeneratedShadowMapNode::TGeneratedShadowMapNode(const std::string& Name, const std::string& BaseUrl)
    : TGeneratedShadowMapNodeGen(Name, BaseUrl) {
  AddFunctionality(new TGenShadowMapGenTex(this));
}

TTextureUpdate TGeneratedShadowMapNode::TGenShadowMapGenTex::Update() const {
  // The mode lives only in the node's field, so reading and setting it here agree with events sent
  // to that field. The cast holds because the constructor creates this object with the node itself
  // as parent.
  return UpdateOfField(*static_cast<TGeneratedShadowMapNode*>(Parent())->FdUpdate);
}

void TGeneratedShadowMapNode::TGenShadowMapGenTex::SetUpdate(TTextureUpdate Value) {
  SetUpdateOfField(*static_cast<TGeneratedShadowMapNode*>(Parent())->FdUpdate, Value);
}

TRenderedTextureNode::TRenderedTextureNode(const std::string& Name, const std::string& BaseUrl)
    : TRenderedTextureNodeGen(Name, BaseUrl) {
  AddFunctionality(new TRenderedTextureGenTex(this));
}

TTextureUpdate TRenderedTextureNode::TRenderedTextureGenTex::Update() const {
  // Works on the field of the rendered texture in the same way, so there is no second copy of the
  // mode to keep in step.
  return UpdateOfField(*static_cast<TRenderedTextureNode*>(Parent())->FdUpdate);
}

void TRenderedTextureNode::TRenderedTextureGenTex::SetUpdate(TTextureUpdate Value) {
  SetUpdateOfField(*static_cast<TRenderedTextureNode*>(Parent())->FdUpdate, Value);
}

// ---------------------------------------------------------------------------------------------
// ScreenEffect, ImageBackground

void* TScreenEffectNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = TX3DNode::EnumerateActiveChildren(Func)) return R;
  // The shaders are listed after the basic children, and a non-null result from those ends the
  // walk before the shaders are reached.
  return FdShaders->EnumerateItems(Func);
}

void* TImageBackgroundNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  // Starts from the generated class's enumeration, unlike the screen effect, which starts from
  // TX3DNode, so what the generated class lists comes before the texture.
  if (void* R = TImageBackgroundNodeGen::EnumerateActiveChildren(Func)) return R;
  return FdTexture->EnumerateValue(Func);
}

}  // namespace tavrel
