/*
 * Turns a background node into a small scene of its own and draws it with a projection chosen for
 * it. CreateBackgroundRenderer picks the class by node type: TBackground3D builds a coloured
 * sphere and up to six textured cube sides, TBackground2D a quad that fills the viewport. Each
 * one's Render sets the projection, calls TBackgroundScene::Render for the shared work, and puts
 * the old projection back. Depth testing is off in these scenes, so what covers what depends on
 * drawing order alone, and the order in which the constructors add shapes and faces matters.
 */
#include "render/TavrelInternalBackgroundRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/TavrelLog.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "glbase/TavrelRenderOptions.h"
#include "render/TavrelRenderer.h"
#include "render/TavrelScene.h"
#include "render/TavrelShapesRenderer.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// Clipping planes for the 3D background. The sphere radius is derived from them, so the geometry
// stays between the two when they change.
constexpr float BackgroundNear = 1, BackgroundFar = 100;
// Vertices of one ring of the sky sphere.
constexpr int32_t RingSlices = 24;

// A point of the sky sphere of radius R at polar angle Theta (from +Y) and slice K.
TVector3 SpherePoint(float R, float Theta, int32_t K) {
  // Slice 0 lies towards +Z and slice 6 of the 24, a quarter turn, towards +X. Slice 24 would
  // repeat slice 0, so callers wrap the index instead.
  const float Phi = static_cast<float>(K) * 2 * std::numbers::pi_v<float> / RingSlices;
  return {R * std::sin(Theta) * std::sin(Phi), R * std::cos(Theta), R * std::sin(Theta) * std::cos(Phi)};
}

}  // namespace

// The middle between the far distance and sqrt(3) times the near distance, the radius at which the
// sides of the inscribed cube would lie at the near distance. With 1 and 100 this is (1.732 + 100)
// / 2, about 50.87, which puts the cube sides at about 29.37.
float BackgroundSkySphereRadius() {
  return (BackgroundNear * 2 * (std::sqrt(3.0f) / 2) + BackgroundFar) / 2;
}

// ---------------------------------------------------------------------------------------------
// TBackgroundScene

TBackgroundScene::TBackgroundScene()
    : FScene(std::make_unique<TTavrelScene>(nullptr)), FParams(std::make_unique<TBasicRenderParams>()) {
  // Every part of the background is drawn regardless of depth; later parts cover earlier ones.
  FScene->RenderOptions()->SetDepthTest(false);
  // The graphs loaded here contain nodes of the background node itself, such as its textures, so
  // those nodes sit in more than one graph.
  FScene->InternalNodeSharing = true;
  FParams->Transformation = &RenderingIdentityTransformation();
}

TBackgroundScene::~TBackgroundScene() = default;

TTavrelRenderOptions* TBackgroundScene::RenderOptions() const { return FScene->RenderOptions(); }

void TBackgroundScene::Render(TRenderingCamera& RenderingCamera, bool Wireframe, const TFloatRectangle&,
                              const TProjection&, TShapesCollector& ShapesCollector, TShapesCollector& PassCollector,
                              TShapesRenderer& ShapesRenderer) {
  FScene->RenderOptions()->SetWireframeEffect(Wireframe ? weWireframeOnly : weNormal);
  // Clearing is wanted when the sky is one plain colour, for which no sky sphere is built.
  if (ClearColorNeeded) RenderContext()->Clear(TClearBuffers{cbColor}, ClearColor);

  // The background's own walk: no frustum (nothing of it is culled), its statistics its own.
  TBasicRenderParams& P = *FParams;
  // The parameter object is kept between frames, so everything an earlier render may have left in
  // it is set anew before the scene is walked.
  P.Pass = 0;
  P.UserPass = 0;
  P.Statistics = TRenderStatistics{};
  P.Transformation = &RenderingIdentityTransformation();
  P.Frustum = nullptr;
  P.RenderingCamera = &RenderingCamera;
  P.Collector = &ShapesCollector;
  P.Renderer = &ShapesRenderer;
  ShapesCollector.Clear();
  FScene->Render(P);

  // Its shapes in the order of the scene, every one drawn.
  struct TSaved {
    TShapesRenderer& R;
    bool OcclusionCulling;
    TShapeSort OcclusionSort, BlendingSort;
    ~TSaved() {
      R.SetOcclusionCulling(OcclusionCulling);
      R.OcclusionSort = OcclusionSort;
      R.BlendingSort = BlendingSort;
    }
  } Saved{ShapesRenderer, ShapesRenderer.OcclusionCulling(), ShapesRenderer.OcclusionSort,
          ShapesRenderer.BlendingSort};
  ShapesRenderer.SetOcclusionCulling(false);
  ShapesRenderer.OcclusionSort = sortNone;
  ShapesRenderer.BlendingSort = sortNone;
  // Opaque shapes first (mask 1), then blended ones (mask 2). A partly transparent skybox side
  // therefore blends over the sky sphere that is already drawn.
  for (int Pass = 0; Pass < 2; ++Pass) {
    TRenderOnePassParams PassParams;
    PassParams.Init();
    PassParams.UsingBlending = Pass == 1;
    PassCollector.Clear();
    PassCollector.CollectFrom(ShapesCollector, static_cast<uint8_t>(1 << Pass),
                              PassParams.FilterShadowVolumesReceivers);
    ShapesRenderer.Render(PassCollector, P, PassParams);
  }
}

void TBackgroundScene::FreeResources() { FScene->FreeResources(TSceneFreeResources{frTextureDataInNodes}); }

// The scene's request to be removed is dropped: this object owns the scene, and there is no parent
// to take it out of.
void TBackgroundScene::Update(float SecondsPassed) {
  TRemoveRequest RemoveMe = rtNone;
  FScene->Update(SecondsPassed, RemoveMe);
}

// ---------------------------------------------------------------------------------------------
// TBackground3D

// The rings of the sky and the ground, growing one shared geometry.
class TBackground3D::TRings {
 public:
  TRings(TTransformNode* Parent, float ARadius, TShapeNode*& Shape) : FParent(Parent), R(ARadius), FShape(Shape) {}

  // One pole vertex (top for Theta 0, else bottom) of PoleColor, a ring of RingColor at
  // Theta, and the triangles between them.
  void FirstRing(float PoleTheta, const TVector3& PoleColor, float Theta, const TVector3& RingColor) {
    const int32_t Pole = AddVertex(PoleTheta == 0 ? TVector3{0, R, 0} : TVector3{0, -R, 0}, PoleColor);
    const int32_t Ring = AddRingVertices(Theta, RingColor);
    for (int32_t K = 0; K < RingSlices; ++K)
      AddFace({Pole, Ring + K, Ring + (K + 1) % RingSlices});
    FPrevious = Ring;
  }
  // Joins the new ring to the previous one with 24 four-sided faces. Colours belong to vertices,
  // so they blend from one ring to the next.
  void NextRing(float Theta, const TVector3& Color) {
    const int32_t Ring = AddRingVertices(Theta, Color);
    for (int32_t K = 0; K < RingSlices; ++K) {
      const int32_t K1 = (K + 1) % RingSlices;
      AddFace({Ring + K, Ring + K1, FPrevious + K1, FPrevious + K});
    }
    FPrevious = Ring;
  }
  // Closes the sphere with a fan from the last ring to the pole. The pole gets a vertex of its
  // own, coloured like the ring when the caller passes that colour.
  void ClosingPole(float PoleTheta, const TVector3& Color) {
    const int32_t Pole = AddVertex(PoleTheta == 0 ? TVector3{0, R, 0} : TVector3{0, -R, 0}, Color);
    for (int32_t K = 0; K < RingSlices; ++K) AddFace({Pole, FPrevious + (K + 1) % RingSlices, FPrevious + K});
  }

 private:
  // Makes the shape with the first vertex, so a background with neither sky rings nor ground gets
  // no empty shape. FShape is a reference, so this also fills the pointer that the caller passed
  // in.
  void Need() {
    if (FGeometry) return;
    FShape = new TShapeNode();
    FGeometry = new TIndexedFaceSetNode();
    FCoordinate = new TCoordinateNode();
    FColor = new TColorNode();
    FGeometry->FdCoord->SetValue(FCoordinate);
    FGeometry->FdColor->SetValue(FColor);
    // The fans of sky and ground start at opposite poles with the same index order, so they wind
    // opposite ways; showing both sides makes that irrelevant.
    FGeometry->FdSolid->SetValue(false);
    FShape->FdGeometry->SetValue(FGeometry);
    FParent->AddChildren(FShape);
  }
  // Adds point and colour together, so that one index serves both lists.
  int32_t AddVertex(const TVector3& Point, const TVector3& Color) {
    Need();
    FCoordinate->FdPoint->Items().Add(Point);
    FColor->FdColor->Items().Add(Color);
    return static_cast<int32_t>(FCoordinate->FdPoint->Items().Count()) - 1;
  }
  int32_t AddRingVertices(float Theta, const TVector3& Color) {
    const int32_t First = AddVertex(SpherePoint(R, Theta, 0), Color);
    for (int32_t K = 1; K < RingSlices; ++K) AddVertex(SpherePoint(R, Theta, K), Color);
    return First;
  }
  void AddFace(std::initializer_list<int32_t> Indexes) {
    for (int32_t I : Indexes) FGeometry->FdCoordIndex->Items().Add(I);
    // In an indexed face set, -1 ends a face.
    FGeometry->FdCoordIndex->Items().Add(-1);
  }

  TTransformNode* FParent;
  float R;
  TShapeNode*& FShape;
  TIndexedFaceSetNode* FGeometry = nullptr;
  TCoordinateNode* FCoordinate = nullptr;
  TColorNode* FColor = nullptr;
  int32_t FPrevious = 0;
};

TBackground3D::TBackground3D(TAbstract3DBackgroundNode* Node) {
  const float R = BackgroundSkySphereRadius();
  auto* Root = new TX3DRootNode(std::string(), Node->BaseUrl());
  FTransformNode = new TTransformNode(std::string(), Node->BaseUrl());
  FTransformNode->FdRotation->SetValue(Node->TransformRotation());
  Root->AddChildren(FTransformNode);
  TRings Rings(FTransformNode, R, FSkyGroundShape);

  // Copies, because the counts are corrected below without touching the node's own fields.
  const std::vector<float> GroundAngles(Node->FdGroundAngle->Items().begin(), Node->FdGroundAngle->Items().end());
  const std::vector<TVector3> GroundColors(Node->FdGroundColor->Items().begin(), Node->FdGroundColor->Items().end());
  const std::vector<float> SkyAngles(Node->FdSkyAngle->Items().begin(), Node->FdSkyAngle->Items().end());
  const std::vector<TVector3> SkyColors(Node->FdSkyColor->Items().begin(), Node->FdSkyColor->Items().end());
  const float Pi = std::numbers::pi_v<float>;

  // Sky.
  const float GroundHighest = GroundAngles.empty() ? 4.1415925f : Pi - GroundAngles.back();
  size_t A = SkyAngles.size(), C = SkyColors.size();
  if (C == 0) {
    LogWarning("VRML/X3D", "Background node incorrect: Sky must have at least one color");
  } else {
    if (A + 1 != C) {
      LogWarning("VRML/X3D", "Background node incorrect: Sky must have exactly one more Color than Angles");
      // The surplus of the longer list is ignored: 3 angles with 2 colours leave 1 angle, and 1
      // angle with 4 colours leaves 2 colours. From here on C equals A + 1, which the indexing
      // below relies on.
      if (C < A + 1)
        A = C - 1;
      else
        C = A + 1;
    }
    ClearColor = TTavrelColor{SkyColors[0].X, SkyColors[0].Y, SkyColors[0].Z, 1};
    ClearColorNeeded = C == 1;
    if (C >= 2) {
      Rings.FirstRing(0, SkyColors[0], SkyAngles[0], SkyColors[1]);
      for (size_t I = 1; I < A; ++I) {
        // A ring below the ground's edge would be hidden, but the first one past it is still
        // needed to close the gap. With the edge at 1.57 and sky angles 1.0, 2.0 and 2.5, the
        // rings at 1.0 and 2.0 are built and the one at 2.5 is not.
        if (SkyAngles[I - 1] > GroundHighest) break;
        Rings.NextRing(SkyAngles[I], SkyColors[I + 1]);
      }
      // When the last sky ring ends above the ground's edge, the last colour continues to the
      // bottom pole and the ground is drawn over it. The small margin lets a ring that just meets
      // the edge count as above it.
      if (GroundHighest + 0.01f >= SkyAngles[A - 1]) Rings.ClosingPole(Pi, SkyColors[C - 1]);
    }
  }

  // Ground.
  A = GroundAngles.size();
  C = GroundColors.size();
  if (A != 0) {
    if (A + 1 != C) {
      LogWarning("VRML/X3D", "Background node incorrect: Ground must have exactly one more Color than Angles");
      // With one colour or none, A becomes 0 and no ground is built, so GroundColors[1] below
      // exists whenever it is read.
      if (C < A + 1) A = C == 0 ? 0 : C - 1;
    }
    if (A >= 1) {
      // Built upwards from the bottom pole; Pi minus the angle turns an angle from the bottom into
      // one from the top. There is no closing pole, because the sky continues above.
      Rings.FirstRing(Pi, GroundColors[0], Pi - GroundAngles[0], GroundColors[1]);
      for (size_t I = 1; I < A; ++I) Rings.NextRing(Pi - GroundAngles[I], GroundColors[I + 1]);
    }
  }

  // Skybox: the sides of a cube inscribed in the sky sphere.
  static const TVector3 Corners[BackgroundSideCount][4] = {
      {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},
      {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
      {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},
      {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}},
      {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},
      {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
  };
  // Half the cube's edge: a corner such as (H, H, H) is then exactly R from the centre.
  const float H = R / std::sqrt(3.0f);
  for (int32_t Side = 0; Side < BackgroundSideCount; ++Side) {
    TAbstractTextureNode* Texture = Node->Texture(Side);
    // A side without a texture gets no shape, so the sky and ground colours show there.
    if (!Texture) continue;
    auto* Shape = new TShapeNode();
    auto* Quad = new TQuadSetNode();
    auto* Coordinate = new TCoordinateNode();
    for (const TVector3& Corner : Corners[Side]) Coordinate->FdPoint->Items().Add(Corner * H);
    auto* TexCoord = new TTextureCoordinateNode();
    for (const TVector2& T : {TVector2{0, 0}, TVector2{1, 0}, TVector2{1, 1}, TVector2{0, 1}})
      TexCoord->FdPoint->Items().Add(T);
    Quad->FdCoord->SetValue(Coordinate);
    Quad->FdTexCoord->SetValue(TexCoord);
    auto* Appearance = new TAppearanceNode();
    Appearance->FdShaders->AssignItems(Node->FdShaders->ItemsList());
    Appearance->FdEffects->AssignItems(Node->FdEffects->ItemsList());
    // Without repetition, filtering at a side's border does not mix in the opposite edge, which
    // would show as a seam along the cube's edges. This is set on the background's own texture
    // node.
    if (Texture->InheritsFrom(TAbstractTexture2DNode::StaticClassInfo())) {
      static_cast<TAbstractTexture2DNode*>(Texture)->FdRepeatS->SetValue(false);
      static_cast<TAbstractTexture2DNode*>(Texture)->FdRepeatT->SetValue(false);
    }
    Appearance->FdTexture->SetValue(Texture);
    Shape->FdAppearance->SetValue(Appearance);
    Shape->FdGeometry->SetValue(Quad);
    // Added after the sky and ground shape, so the sides are drawn over the colours.
    FTransformNode->AddChildren(Shape);
  }
  Scene()->LoadFromNode(Root, true);
}

// Uses Send, unlike the constructor, because the scene is loaded by now and has to be told of the
// change.
void TBackground3D::UpdateRotation(const TVector4& Rotation) { FTransformNode->FdRotation->Send(Rotation); }

void TBackground3D::Render(TRenderingCamera& RenderingCamera, bool Wireframe, const TFloatRectangle& RenderRect,
                           const TProjection& Projection, TShapesCollector& ShapesCollector,
                           TShapesCollector& PassCollector, TShapesRenderer& ShapesRenderer) {
  TRenderContext* C = RenderContext();
  const TMatrix4 Saved = C->ProjectionMatrix();
  // A rectangle without height gets aspect 1 instead of a division by zero.
  const float Aspect = RenderRect.Height > 0 ? RenderRect.Width / RenderRect.Height : 1;
  // The view angles of the camera are kept, but its near and far planes are replaced, since those
  // fit the world and could clip the sphere. Any other projection type gets a fixed perspective,
  // because a sky around the viewer needs one.
  if (Projection.ProjectionType == ptPerspective) {
    TProjection P = Projection;
    P.ProjectionNear = BackgroundNear;
    P.ProjectionFar = BackgroundFar;
    C->SetProjectionMatrix(P.Matrix(Aspect));
  } else {
    C->SetProjectionMatrix(PerspectiveProjection(45, Aspect, BackgroundNear, BackgroundFar));
  }
  TBackgroundScene::Render(RenderingCamera, Wireframe, RenderRect, Projection, ShapesCollector, PassCollector,
                           ShapesRenderer);
  C->SetProjectionMatrix(Saved);
}

// ---------------------------------------------------------------------------------------------
// TBackground2D

TBackground2D::TBackground2D(TImageBackgroundNode* Node) : FNode(Node) {
  TX3DNode* T = Node->FdTexture->Value();
  // Without a 2D texture no graph is built, and Render returns at once.
  if (!T || !T->InheritsFrom(TAbstractTexture2DNode::StaticClassInfo())) return;
  FTexture = static_cast<TAbstractTexture2DNode*>(T);
  auto* Root = new TX3DRootNode(std::string(), Node->BaseUrl());
  FShape = new TShapeNode();
  FGeometry = new TIndexedFaceSetNode();
  auto* Coordinate = new TCoordinateNode();
  for (const TVector3& P : {TVector3{-1, -1, 0}, TVector3{1, -1, 0}, TVector3{1, 1, 0}, TVector3{-1, 1, 0}})
    Coordinate->FdPoint->Items().Add(P);
  // One face; the closing -1 may be left out after the last one.
  for (int32_t I = 0; I < 4; ++I) FGeometry->FdCoordIndex->Items().Add(I);
  FTextureCoordinate = new TTextureCoordinateNode();
  FGeometry->FdCoord->SetValue(Coordinate);
  FGeometry->FdTexCoord->SetValue(FTextureCoordinate);
  FMaterial = new TUnlitMaterialNode();
  auto* Appearance = new TAppearanceNode();
  Appearance->FdTexture->SetValue(FTexture);
  Appearance->FdMaterial->SetValue(FMaterial);
  FShape->FdAppearance->SetValue(Appearance);
  FShape->FdGeometry->SetValue(FGeometry);
  Root->AddChildren(FShape);
  Scene()->LoadFromNode(Root, true);
}

void TBackground2D::Render(TRenderingCamera& RenderingCamera, bool Wireframe, const TFloatRectangle& RenderRect,
                           const TProjection& Projection, TShapesCollector& ShapesCollector,
                           TShapesCollector& PassCollector, TShapesRenderer& ShapesRenderer) {
  if (!FTexture) return;
  // Colour and texture coordinates are read from the node at each render, so changes to them show
  // in the next frame. The texture is the one found at construction.
  const TVector4 Color = FNode->FdColor->Value();
  FMaterial->FdEmissiveColor->Send(TVector3{Color.X, Color.Y, Color.Z});
  // Alpha becomes transparency: 0.25 gives 0.75. The clamp covers alpha values outside 0 to 1.
  FMaterial->FdTransparency->Send(std::clamp(1 - Color.W, 0.0f, 1.0f));
  FTextureCoordinate->FdPoint->Send(FNode->FdTexCoords->Items());
  const TGLFeatures* F = GLFeatures();
  // In the fixed-function pipeline the modelview matrix is GL state, so it is reset here as well
  // as in the camera below.
  if (F && F->EnableFixedFunction) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  TRenderContext* C = RenderContext();
  const TMatrix4 SavedCamera = RenderingCamera.Matrix, SavedRotation = RenderingCamera.RotationMatrix;
  // With identity camera matrices the quad stays fixed on the screen however the viewer moves. The
  // camera belongs to the caller, so both matrices are restored at the end.
  RenderingCamera.Matrix = RenderingCamera.RotationMatrix = IdentityMatrix4;
  const TMatrix4 SavedProjection = C->ProjectionMatrix();
  // The projection covers -1 to 1 on both axes, exactly the corners of the quad, so the image
  // fills the viewport at any aspect.
  C->SetProjectionMatrix(OrthoProjection(TFloatRectangle(-1, -1, 2, 2), -1, 1));
  TBackgroundScene::Render(RenderingCamera, Wireframe, RenderRect, Projection, ShapesCollector, PassCollector,
                           ShapesRenderer);
  C->SetProjectionMatrix(SavedProjection);
  RenderingCamera.Matrix = SavedCamera;
  RenderingCamera.RotationMatrix = SavedRotation;
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TBackgroundRenderer> CreateBackgroundRenderer(TX3DNode* Node) {
  // The type tests make the static casts valid. A null node or another type gives nullptr, so
  // callers have to expect no renderer.
  if (Node && Node->InheritsFrom(TAbstract3DBackgroundNode::StaticClassInfo()))
    return std::make_unique<TBackground3D>(static_cast<TAbstract3DBackgroundNode*>(Node));
  if (Node && Node->InheritsFrom(TImageBackgroundNode::StaticClassInfo()))
    return std::make_unique<TBackground2D>(static_cast<TImageBackgroundNode*>(Node));
  return nullptr;
}

}  // namespace tavrel
