#include "game/views/GameFogView.h"

#include "render/TavrelScene.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace quillan {

using tavrel::TVector3;
using tavrel::TVector4;

namespace {

constexpr int32_t ColorModeReplace = 0;
constexpr int32_t AlphaModeBlend = 3;

}  // namespace

TFogOverlay::TFogOverlay(tavrel::TComponent* Owner, TGridMap* AMap,
                         const std::vector<tavrel::TTavrelTransform*>& FloorRoots, const tavrel::TTavrelColor& AFogColor)
    : Map(AMap), FogColor(AFogColor) {
  if (!Map || Map->Width <= 0 || Map->Height <= 0 || Map->Floors <= 0) return;
  FWidth = Map->Width;
  FHeight = Map->Height;
  FFloors = Map->Floors;
  const int32_t W = FWidth, H = FHeight, R = W + 1;
  CellAlpha.assign(static_cast<size_t>(W) * static_cast<size_t>(H) * static_cast<size_t>(FFloors), -1.0f);
  FloorScenes.assign(static_cast<size_t>(FFloors), nullptr);
  FloorColors.assign(static_cast<size_t>(FFloors), nullptr);

  const size_t VertexCount = static_cast<size_t>(R) * static_cast<size_t>(H + 1);
  std::vector<int32_t> Indexes;
  Indexes.reserve(static_cast<size_t>(W) * static_cast<size_t>(H) * 6);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const int32_t V = Y * R + X;
      Indexes.insert(Indexes.end(), {V, V + R, V + 1, V + 1, V + R, V + R + 1});
    }
  const std::vector<TVector4> Fogged(VertexCount, TVector4{FogColor.X, FogColor.Y, FogColor.Z, 1});
  std::vector<TVector3> Points(VertexCount);

  for (int32_t F = 0; F < FFloors; ++F) {
    const float Height = static_cast<float>(F) * 2.0f + FogSheetHeight;
    for (int32_t J = 0; J <= H; ++J)
      for (int32_t I = 0; I <= W; ++I)
        Points[static_cast<size_t>(J * R + I)] = {static_cast<float>(I) - 0.5f, Height, static_cast<float>(J) - 0.5f};

    auto* Coordinate = new tavrel::TCoordinateNode();
    Coordinate->SetPoint(Points);
    auto* Colors = new tavrel::TColorRGBANode();
    Colors->SetMode(ColorModeReplace);
    Colors->SetColor(Fogged);
    auto* Triangles = new tavrel::TIndexedTriangleSetNode();
    Triangles->FdSolid->SetValue(false);
    Triangles->SetCoord(Coordinate);
    Triangles->SetColor(Colors);
    Triangles->SetIndex(Indexes);
    auto* Material = new tavrel::TUnlitMaterialNode();
    Material->SetEmissiveColor({1, 1, 1});
    auto* Appearance = new tavrel::TAppearanceNode();
    Appearance->SetMaterial(Material);
    Appearance->SetAlphaMode(AlphaModeBlend);
    auto* Shape = new tavrel::TShapeNode();
    Shape->SetGeometry(Triangles);
    Shape->SetAppearance(Appearance);
    auto* Root = new tavrel::TX3DRootNode();
    Root->AddChildren(Shape);

    auto* Scene = new tavrel::TTavrelScene(Owner);
    Scene->LoadFromNode(Root, true);
    Scene->SetPickable(false);
    Scene->SetCastShadows(false);
    if (static_cast<size_t>(F) < FloorRoots.size() && FloorRoots[static_cast<size_t>(F)])
      FloorRoots[static_cast<size_t>(F)]->Add(Scene);
    FloorScenes[static_cast<size_t>(F)] = Scene;
    FloorColors[static_cast<size_t>(F)] = Colors;
  }
}

void TFogOverlay::UpdateFloor(const TFogAlphaEvent& AlphaOf) {
  if (!AlphaOf) return;
  const int32_t W = FWidth, H = FHeight, R = W + 1;
  const size_t FloorCells = static_cast<size_t>(W) * static_cast<size_t>(H);
  for (int32_t F = 0; F < FFloors; ++F) {
    float* Alpha = CellAlpha.data() + FloorCells * static_cast<size_t>(F);
    bool Changed = false;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const float A = AlphaOf(X, Y, F);
        float& Stored = Alpha[Y * W + X];
        if (A != Stored) {
          Stored = A;
          Changed = true;
        }
      }
    tavrel::TColorRGBANode* Node = FloorColors[static_cast<size_t>(F)];
    if (!Changed || !Node) continue;

    // Each corner averages the four cells around it; beyond the border the fog is full.
    auto& Colors = Node->FdColor->Items();
    Colors.SetCount(static_cast<int64_t>(R) * (H + 1));
    TVector4* Out = &Colors[0];
    const float CR = FogColor.X, CG = FogColor.Y, CB = FogColor.Z;
    // Pairs of neighbouring cells of row j - 1 and row j summed per corner, a row beyond the
    // border counting 1 + 1.
    FPairs.resize(static_cast<size_t>(R));
    for (int32_t J = 0; J <= H; ++J) {
      const float* Above = J > 0 ? Alpha + (J - 1) * W : nullptr;
      const float* Below = J < H ? Alpha + J * W : nullptr;
      float* Pairs = FPairs.data();
      for (int32_t I = 0; I <= W; ++I) Pairs[I] = 0;
      for (const float* Row : {Above, Below}) {
        if (!Row) {
          for (int32_t I = 0; I <= W; ++I) Pairs[I] += 2.0f;
          continue;
        }
        Pairs[0] += 1.0f + Row[0];
        for (int32_t I = 1; I < W; ++I) Pairs[I] += Row[I - 1] + Row[I];
        Pairs[W] += Row[W - 1] + 1.0f;
      }
      for (int32_t I = 0; I <= W; ++I) *Out++ = {CR, CG, CB, Pairs[I] * 0.25f};
    }
    Node->FdColor->Changed();
  }
}

}  // namespace quillan
