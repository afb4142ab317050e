/*
 * Builds one fog sheet per floor and keeps its corner colours in step with the opacity of the
 * cells. The constructor lays out a grid of corners, one more than the cells in both directions,
 * and keeps pointers to the scene and colour node of each floor. UpdateFloor compares fresh
 * opacities with CellAlpha and rewrites corner colours in those nodes, so it may run only while
 * the scenes owned by Owner are alive.
 */
#include "game/views/GameFogView.h"

#include <algorithm>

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
    : Map(AMap), FogColor(AFogColor), FSheetColor{AFogColor.X, AFogColor.Y, AFogColor.Z} {
  // Without a usable map the sizes stay 0 and no sheets exist; UpdateFloor then has no floors to
  // loop over.
  if (!Map || Map->Width <= 0 || Map->Height <= 0 || Map->Floors <= 0) return;
  FWidth = Map->Width;
  FHeight = Map->Height;
  FFloors = Map->Floors;
  const int32_t W = FWidth, H = FHeight, R = W + 1;
  // Cells are stored floor by floor, row by row: cell (X, Y) of floor F is at F * W * H + Y * W +
  // X.
  CellAlpha.assign(static_cast<size_t>(W) * static_cast<size_t>(H) * static_cast<size_t>(FFloors), -1.0f);
  FloorScenes.assign(static_cast<size_t>(FFloors), nullptr);
  FloorColors.assign(static_cast<size_t>(FFloors), nullptr);

  const size_t VertexCount = static_cast<size_t>(R) * static_cast<size_t>(H + 1);
  std::vector<int32_t> Indexes;
  Indexes.reserve(static_cast<size_t>(W) * static_cast<size_t>(H) * 6);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      // V is the cell's corner at its lowest X and Y, and R steps to the next row. On a map 3
      // cells wide (R = 4), cell (1, 1) has V = 5 and the triangles 5, 9, 6 and 6, 9, 10.
      const int32_t V = Y * R + X;
      Indexes.insert(Indexes.end(), {V, V + R, V + 1, V + 1, V + R, V + R + 1});
    }
  const std::vector<TVector4> Fogged(VertexCount, TVector4{FogColor.X, FogColor.Y, FogColor.Z, 1});
  std::vector<TVector3> Points(VertexCount);

  for (int32_t F = 0; F < FFloors; ++F) {
    // The height already contains the floor's own 2 units, so floor 1 lies at 2.04 within its
    // root. The half-unit shift below puts cell centres on whole coordinates: cell 0 spans -0.5 to
    // 0.5.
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
    // Not solid, so the sheet is drawn from below as well as from above.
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

// Handles all floors in one call, asking AlphaOf once per cell of each.
void TFogOverlay::UpdateFloor(const TFogAlphaEvent& AlphaOf) {
  if (!AlphaOf) return;
  const int32_t W = FWidth, H = FHeight, R = W + 1;
  const size_t FloorCells = static_cast<size_t>(W) * static_cast<size_t>(H);
  const TVector3 Rgb{FogColor.X, FogColor.Y, FogColor.Z};
  const bool NewColor = !tavrel::TVector3::PerfectlyEquals(Rgb, FSheetColor);
  FSheetColor = Rgb;
  for (int32_t F = 0; F < FFloors; ++F) {
    float* Alpha = CellAlpha.data() + FloorCells * static_cast<size_t>(F);
    // The rectangle of the cells whose opacity changed.
    int32_t X0 = W, X1 = -1, Y0 = H, Y1 = -1;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const float A = AlphaOf(X, Y, F);
        float& Stored = Alpha[Y * W + X];
        if (A != Stored) {
          Stored = A;
          X0 = std::min(X0, X);
          X1 = std::max(X1, X);
          Y0 = std::min(Y0, Y);
          Y1 = std::max(Y1, Y);
        }
      }
    tavrel::TColorRGBANode* Node = FloorColors[static_cast<size_t>(F)];
    if (X1 < 0 || !Node) continue;

    // Each corner averages the four cells around it; beyond the border the fog is full. Only the
    // corners of changed cells can change, unless the list or the colour is not the sheet's.
    auto& Colors = Node->FdColor->Items();
    const int64_t Count = static_cast<int64_t>(R) * (H + 1);
    // The full rectangle makes the loop below write the whole list, which a resized list needs as
    // its new items hold no sheet colour yet.
    if (NewColor || Colors.Count() != Count) {
      Colors.SetCount(Count);
      X0 = Y0 = 0;
      X1 = W - 1;
      Y1 = H - 1;
    }
    TVector4* Out = &Colors[0];
    const auto CellAt = [Alpha, W, H](int32_t X, int32_t Y) {
      return X < 0 || Y < 0 || X >= W || Y >= H ? 1.0f : Alpha[Y * W + X];
    };
    // A cell touches the corners on both its sides, hence the + 1: a change in cell (2, 3) alone
    // rewrites corners 2..3 by 3..4.
    for (int32_t J = Y0; J <= Y1 + 1; ++J)
      for (int32_t I = X0; I <= X1 + 1; ++I) {
        // At the map's own corner three of the four cells lie outside, so a fully clear cell there
        // still leaves 0.75.
        const float Sum = CellAt(I - 1, J - 1) + CellAt(I, J - 1) + CellAt(I - 1, J) + CellAt(I, J);
        Out[J * R + I] = {Rgb.X, Rgb.Y, Rgb.Z, Sum * 0.25f};
      }
    // The colours were written straight into the item list, so the field has to be told of the
    // change.
    Node->FdColor->Changed();
  }
}

}  // namespace quillan
