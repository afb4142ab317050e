// The shape's geometry as arrays and as triangles.
#include "base/TavrelExceptions.h"
#include "scene/TavrelInternalArraysGenerator.h"
#include "scene/TavrelInternalGeometryArrays.h"
#include "scene/TavrelShapes.h"

namespace tavrel {

std::unique_ptr<TGeometryArrays> TShape::BuildGeometryArrays() {
  if (TArraysGeneratorClass GeneratorClass = ArraysGeneratorClass(Geometry())) {
    // The generator lives only until this branch returns; the arrays it hands back are owned by
    // the caller.
    const std::unique_ptr<TArraysGenerator> Generator = GeneratorClass->Create(this);
    Generator->TexCoordsNeeded = TexCoordsNeeded();
    // Faces are requested for every shape, so that Emit can report one with each triangle.
    Generator->FacesNeeded = true;
    return Generator->GenerateArraysOrWarn();
  }
  // A geometry without a generator gets the minimum-Z face of its local box.
  auto Arrays = std::make_unique<TGeometryArrays>();
  const TBox3D Box = LocalBoundingBox();
  // An empty box has no usable corners, so the arrays go back as constructed, without the quad.
  if (Box.IsEmpty()) return Arrays;
  // The corners run counterclockwise seen from +Z, matching the (0, 0, 1) normal; the fan gives
  // triangles 0-1-2 and 0-2-3.
  Arrays->Primitive = pkTriangleFan;
  Arrays->SetCount(4);
  const TVector3& Min = Box.Data[0];
  const TVector3& Max = Box.Data[1];
  const TVector3 Corners[4] = {
      {Min.X, Min.Y, Min.Z}, {Max.X, Min.Y, Min.Z}, {Max.X, Max.Y, Min.Z}, {Min.X, Max.Y, Min.Z}};
  for (int32_t I = 0; I < 4; ++I) {
    *Arrays->Position(I) = Corners[I];
    *Arrays->Normal(I) = TVector3(0, 0, 1);
  }
  return Arrays;
}

// Splits the arrays into ranges and passes each triangle to TriangleEvent as soon as it is formed.
// FrontFaceAlwaysCcw reverses the winding of arrays whose front face is clockwise; without it the
// stored order is kept.
void TriangulateGeometryArrays(const TGeometryArrays& Arrays, TShape* Shape, const TTriangleEvent& TriangleEvent,
                               bool FrontFaceAlwaysCcw) {
  const bool HasIndexes = Arrays.Indexes != nullptr;
  // Counts index positions when indexes exist: 4 vertices with 6 indexes give 6.
  const int64_t Count = HasIndexes ? Arrays.Indexes->Count() : Arrays.Count();
  const TGeometryTexCoord* TexCoord = Arrays.TexCoords(0);
  // Coordinates of another generation are treated as absent, so their triangles carry (0, 0, 0,
  // 1).
  if (TexCoord && TexCoord->Generation != tgExplicit) TexCoord = nullptr;
  const bool HasFaces = Arrays.Faces != nullptr;

  auto Vertex = [&](int64_t Position) -> int32_t {
    return HasIndexes ? static_cast<int32_t>((*Arrays.Indexes)[Position]) : static_cast<int32_t>(Position);
  };
  // Widens to four components, with Z = 0 and W = 1 where missing: a 2D (0.25, 0.5) becomes (0.25,
  // 0.5, 0, 1).
  auto TexCoordOf = [&](int32_t V) -> TVector4 {
    if (!TexCoord) return TVector4(0, 0, 0, 1);
    switch (TexCoord->Dimensions) {
      case 2: {
        const TVector2 T = *Arrays.TexCoord2D(0, V);
        return TVector4(T.X, T.Y, 0, 1);
      }
      case 3: {
        const TVector3 T = *Arrays.TexCoord3D(0, V);
        return TVector4(T.X, T.Y, T.Z, 1);
      }
      case 4: return *Arrays.TexCoord4D(0, V);
      default: throw EInternalError("Arrays.TexCoord[0].Dimensions? at TShape.localtriangulate");
    }
  };
  // One triangle of the index positions A, B, C (already offset by the range start).
  auto Emit = [&](int64_t A, int64_t B, int64_t C) {
    const int32_t V[3] = {Vertex(A), Vertex(B), Vertex(C)};
    TTriangle3 Position, Normal;
    TTriangle4 Tex;
    for (int K = 0; K < 3; ++K) {
      Position[K] = *Arrays.Position(V[K]);
      Normal[K] = *Arrays.Normal(V[K]);
      Tex[K] = TexCoordOf(V[K]);
    }
    // Faces is looked up by index position, not by vertex number, so the first argument of Emit
    // also decides which face is reported.
    const TFaceIndex Face = HasFaces ? (*Arrays.Faces)[A] : TFaceIndex{-1, -1};
    TriangleEvent(Shape, Position, Normal, Tex, Face);
  };
  auto Range = [&](int64_t Start, int64_t N) {
    // Kept per range, because the strip case flips it and the next strip has to start from the
    // unflipped value.
    bool Ccw = !FrontFaceAlwaysCcw || Arrays.FrontFaceCcw;
    switch (Arrays.Primitive) {
      case pkTriangles:
        // The bound drops an incomplete tail: with N = 7 the triangles start at 0 and 3, and
        // position 6 is unused.
        for (int64_t I = 0; I + 2 < N; I += 3)
          if (Ccw)
            Emit(Start + I, Start + I + 1, Start + I + 2);
          else
            Emit(Start + I + 1, Start + I, Start + I + 2);
        break;
      case pkTriangleFan:
        // Reversal swaps the last two corners, so the hub at Start stays first.
        for (int64_t I = 0; I + 2 < N; ++I)
          if (Ccw)
            Emit(Start, Start + I + 1, Start + I + 2);
          else
            Emit(Start, Start + I + 2, Start + I + 1);
        break;
      case pkTriangleStrip:
        for (int64_t I = 0; I + 2 < N; ++I) {
          if (Ccw)
            Emit(Start + I, Start + I + 1, Start + I + 2);
          else
            Emit(Start + I + 1, Start + I, Start + I + 2);
          // Successive strip triangles wind oppositely, so every second one has its first two
          // corners swapped: 0-1-2, then 2-1-3.
          Ccw = !Ccw;
        }
        break;
      default: break;  // lines and points have no triangles
    }
  };

  if (!Arrays.Counts) {
    Range(0, Count);
    return;
  }
  int64_t Start = 0;
  for (int64_t I = 0; I < Arrays.Counts->Count(); ++I) {
    // Ranges lie back to back: counts 4 and 3 start at 0 and 4.
    const int64_t N = (*Arrays.Counts)[I];
    Range(Start, N);
    Start += N;
  }
}

void TShape::LocalTriangulate(const TTriangleEvent& TriangleEvent, bool FrontFaceAlwaysCcw) {
  const std::unique_ptr<TGeometryArrays> Arrays = BuildGeometryArrays();
  TriangulateGeometryArrays(*Arrays, this, TriangleEvent, FrontFaceAlwaysCcw);
}

// Only the positions go through FTransform; the normals are forwarded in the shape's local space.
void TTriangulateRedirect::LocalNewTriangle(TShape* Shape, const TTriangle3& Position, const TTriangle3& Normal,
                                            const TTriangle4& TexCoord, const TFaceIndex& Face) {
  FEvent(Shape, Position.Transform(*FTransform), Normal, TexCoord, Face);
}

void TShape::Triangulate(const TTriangleEvent& TriangleEvent, bool FrontFaceAlwaysCcw) {
  // Redirect is on the stack and points at the shape's transform, so its event must not be kept
  // beyond this call.
  TTriangulateRedirect Redirect(&State()->Transformation.Transform, TriangleEvent);
  LocalTriangulate(TTriangleEvent(&Redirect, &TTriangulateRedirect::LocalNewTriangle), FrontFaceAlwaysCcw);
}

}  // namespace tavrel
