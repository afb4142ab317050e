// Extrusion: spine frames, boxes, counts and the IndexedFaceSet proxy.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorGeometry.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace tavrel {

namespace {

const TVector3 UnitY(0, 1, 0), UnitZ(0, 0, 1);

TVector3 CrossSection3D(const TVector2& P) { return TVector3(P.X, 0, P.Y); }

// Z from Y when the spine gives no plane: (0, 0, 1) turned as (0, 1, 0) turns onto Y.
TVector3 ZFromY(const TVector3& Y) {
  const TVector3 A = TVector3::CrossProduct(UnitY, Y);
  if (A.IsZero()) return UnitZ;
  const float Alpha = AngleRadBetweenVectors(UnitY, Y);
  const TVector3 Plus = RotatePointAroundAxisRad(Alpha, UnitY, A), Minus = RotatePointAroundAxisRad(-Alpha, UnitY, A);
  const float Angle = (Plus - Y).LengthSqr() <= (Minus - Y).LengthSqr() ? Alpha : -Alpha;
  return RotatePointAroundAxisRad(Angle, UnitZ, A).Normalize();
}

bool Same(const TVector2& A, const TVector2& B) { return A.X == B.X && A.Y == B.Y; }
bool Same(const TVector3& A, const TVector3& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }
bool Same(const TVector4& A, const TVector4& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W; }

}  // namespace

void TExtrusionUtility::SetNode(TExtrusionNode* ANode) {
  Node = ANode;
  const int64_t S = std::min<int64_t>(Node->FdSpine->Count(), std::numeric_limits<int32_t>::max() - 1);
  High = -1;
  if (S == 0) {
  } else if (Node->FdScale->Count() == 0 || Node->FdOrientation->Count() == 0) {
    LogWarning("VRML/X3D", "Extrusion has no scale or orientation specified");
  } else {
    High = int32_t(S - 1);
    if (Node->FdScale->Count() > 1 && Node->FdScale->Count() < S)
      LogWarning("VRML/X3D",
                 "Extrusion has more scales than 1, but not as much as spines. We'll use only the first scale.");
    if (Node->FdOrientation->Count() > 1 && Node->FdOrientation->Count() < S)
      LogWarning("VRML/X3D", "Extrusion has more orientations than 1, but not as much as spines. We'll use only the "
                             "first orientation.");
  }
  SpineClosed = Node->SpineClosed();
  CrossSectionClosed = Node->CrossSectionClosed();
  CrossSectionOmit = CrossSectionClosed ? 1 : 0;
  BeginEndCapsMatching = High >= 0 && SpineClosed && Same(OrientationAt(0), OrientationAt(High)) &&
                         Same(ScaleAt(0), ScaleAt(High));
}

TVector2 TExtrusionUtility::ScaleAt(int32_t I) const {
  const TVector2List& L = Node->FdScale->ConstItems();
  return L.Count() > High && I < L.Count() ? L[I] : L[0];
}

TVector4 TExtrusionUtility::OrientationAt(int32_t I) const {
  const TVector4List& L = Node->FdOrientation->ConstItems();
  return L.Count() > High && I < L.Count() ? L[I] : L[0];
}

bool TExtrusionUtility::CrossSectionEmpty() const { return Node->FdCrossSection->Count() == 0; }

TMatrix4 TExtrusionUtility::SpineTransform(int32_t I, TVector3& LastY, TVector3& LastZ) const {
  const TVector3List& Sp = Node->FdSpine->ConstItems();
  TVector3 Y, Z;
  auto FirstSegment = [&] {
    for (int32_t K = 1; K <= High; ++K) {
      const TVector3 D = Sp[K] - Sp[K - 1];
      if (!D.IsZero()) return D.Normalize();
    }
    return UnitY;
  };
  auto FirstCross = [&](TVector3& Out) {
    for (int32_t K = 1; K <= High - 1; ++K) {
      const TVector3 C = TVector3::CrossProduct(Sp[K + 1] - Sp[K], Sp[K - 1] - Sp[K]);
      if (!C.IsZero()) {
        Out = C.Normalize();
        return true;
      }
    }
    return false;
  };
  if (High == 0) {
    Y = UnitY;
    Z = UnitZ;
  } else if ((I == 0 || I == High) && SpineClosed) {
    Y = Sp[1] - Sp[High - 1];
    Y = Y.IsZero() ? FirstSegment() : Y.Normalize();
    Z = TVector3::CrossProduct(Sp[1] - Sp[0], Sp[High - 1] - Sp[0]);
    if (!Z.IsZero())
      Z = Z.Normalize();
    else if (!FirstCross(Z))
      Z = ZFromY(Y);
  } else if (I == 0) {
    Y = Sp[1] - Sp[0];
    Y = Y.IsZero() ? FirstSegment() : Y.Normalize();
    if (!FirstCross(Z)) Z = ZFromY(Y);
  } else if (I < High) {
    Y = Sp[I + 1] - Sp[I - 1];
    Y = Y.IsZero() ? LastY : Y.Normalize();
    Z = TVector3::CrossProduct(Sp[I + 1] - Sp[I], Sp[I - 1] - Sp[I]);
    Z = Z.IsZero() ? LastZ : Z.Normalize();
  } else {
    Y = Sp[High] - Sp[High - 1];
    Y = Y.IsZero() ? LastY : Y.Normalize();
    Z = LastZ;
  }
  if (I > 0 && TVector3::DotProduct(Z, LastZ) < 0) Z = -Z;
  LastY = Y;
  LastZ = Z;
  const TVector3 X = TVector3::CrossProduct(Y, Z);
  TMatrix4 P = IdentityMatrix4;
  P.SetColumn(0, TVector4(X.X, X.Y, X.Z, 0));
  P.SetColumn(1, TVector4(Y.X, Y.Y, Y.Z, 0));
  P.SetColumn(2, TVector4(Z.X, Z.Y, Z.Z, 0));
  P.SetColumn(3, TVector4(Sp[I].X, Sp[I].Y, Sp[I].Z, 1));
  const TVector4 O = OrientationAt(I);
  const TVector2 Sc = ScaleAt(I);
  return P * RotationMatrixRad(O.W, TVector3(O.X, O.Y, O.Z)) * ScalingMatrix(TVector3(Sc.X, 1, Sc.Y));
}

TAVREL_X3D_HAND_NODE_DEFINE(TExtrusionNode, "Extrusion")

TExtrusionNode::TExtrusionNode(const std::string& Name, const std::string& BaseUrl) : TExtrusionNodeGen(Name, BaseUrl) {
  for (TX3DEvent* E : {static_cast<TX3DEvent*>(EventSet_crossSection), static_cast<TX3DEvent*>(EventSet_orientation),
                       static_cast<TX3DEvent*>(EventSet_scale), static_cast<TX3DEvent*>(EventSet_spine)})
    E->AddReceiver(TX3DEventReceive(this, &TExtrusionNode::FieldEventReceive));
}

// Each input event's value goes straight into its field, reported as changed.
void TExtrusionNode::FieldEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime&) {
  TX3DField* Field = Event == EventSet_crossSection ? static_cast<TX3DField*>(FdCrossSection)
                     : Event == EventSet_orientation ? static_cast<TX3DField*>(FdOrientation)
                     : Event == EventSet_scale       ? static_cast<TX3DField*>(FdScale)
                     : Event == EventSet_spine       ? static_cast<TX3DField*>(FdSpine)
                                                     : nullptr;
  if (!Field || !Value) return;
  Field->CopyValueFrom(*Value);
  Field->Changed();
}

bool TExtrusionNode::SpineClosed() const {
  const TVector3List& L = FdSpine->ConstItems();
  return L.Count() > 0 && Same(L[0], L[L.Count() - 1]);
}

bool TExtrusionNode::CrossSectionClosed() const {
  const TVector2List& L = FdCrossSection->ConstItems();
  return L.Count() > 0 && Same(L[0], L[L.Count() - 1]);
}

bool TExtrusionNode::AutoGeneratesTexCoords() const {
  return !(FdTexCoord->Value() && FdTexCoord->CurrentChildAllowed());
}

void* TExtrusionNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = TExtrusionNodeGen::EnumerateActiveChildren(Func)) return R;
  return FdTexCoord->Value() ? Func(this, FdTexCoord->Value()) : nullptr;
}

namespace {

TBox3D ExtrusionBox(TExtrusionNode* Node, const TMatrix4& M) {
  TExtrusionUtility E;
  E.SetNode(Node);
  TBox3D Box = TBox3D::Empty();
  if (E.CrossSectionEmpty() || E.High < 0) return Box;
  const TVector2List& Cs = Node->FdCrossSection->ConstItems();
  TVector3 LastY, LastZ;
  for (int32_t I = 0; I <= E.High; ++I) {
    const TMatrix4 T = M * E.SpineTransform(I, LastY, LastZ);
    for (int64_t J = 0; J < Cs.Count(); ++J) Box.IncludePoint(T.TransformPoint(CrossSection3D(Cs[J])));
  }
  return Box;
}

}  // namespace

TBox3D TExtrusionNode::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                        const TX3DGraphTraverseState*) {
  return ExtrusionBox(this, IdentityMatrix4);
}

TBox3D TExtrusionNode::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                   const TX3DGraphTraverseState*) {
  return ExtrusionBox(this, State.Transformation.Transform);
}

uint32_t TExtrusionNode::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                        const TX3DGraphTraverseState*) {
  TExtrusionUtility E;
  E.SetNode(this);
  if (E.CrossSectionEmpty() || E.High < 0) return 0;
  const int64_t C = FdCrossSection->Count();
  int64_t R = int64_t(E.High) * (C - 1) * 2;
  if (C >= 2) {
    const int64_t Cap = std::max<int64_t>(0, C - 2 - E.CrossSectionOmit);
    if (FdBeginCap->Value()) R += Cap;
    if (FdEndCap->Value()) R += Cap;
  }
  return R > int64_t(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max() : uint32_t(R);
}

TAbstractGeometryNode* TExtrusionNode::Proxy(TX3DGraphTraverseState*&) {
  auto* Result = new TIndexedFaceSetNode(X3DName(), BaseUrl());
  TExtrusionUtility E;
  E.SetNode(this);
  if (E.CrossSectionEmpty()) return Result;
  const TVector2List& Cs = FdCrossSection->ConstItems();
  const int64_t C = Cs.Count();
  const int64_t Rings = int64_t(E.High) + 1;
  if (Rings * C > X3DProxyMaxVertices) {
    LogWarning("VRML/X3D", Format("%s would need %d vertices, more than the limit %d: not built", X3DType(), Rings * C,
                                  X3DProxyMaxVertices));
    return Result;
  }
  auto* Coord = new TCoordinateNode("", BaseUrl());
  Result->FdCoord->SetValue(Coord);
  TVector3List& Points = Coord->FdPoint->Items();
  Points.Reserve(Rings * C);
  TVector3 LastY, LastZ;
  for (int32_t I = 0; I <= E.High; ++I) {
    const TMatrix4 T = E.SpineTransform(I, LastY, LastZ);
    for (int64_t J = 0; J < C; ++J) Points.Add(T.TransformPoint(CrossSection3D(Cs[J])));
  }
  const bool Caps = FdBeginCap->Value() || FdEndCap->Value();
  TInt32List* TexIndex = nullptr;
  if (FdTexCoord->Value() && FdTexCoord->CurrentChildAllowed()) {
    Result->FdTexCoord->SetValue(FdTexCoord->Value());
  } else {
    auto* Tex = new TTextureCoordinateNode("", BaseUrl());
    Result->FdTexCoord->SetValue(Tex);
    TVector2List& T = Tex->FdPoint->Items();
    for (int32_t I = 0; I <= E.High; ++I)
      for (int64_t J = 0; J < C; ++J)
        T.Add(TVector2(C < 2 ? 0.f : float(J) / float(C - 1), E.High < 1 ? 0.f : float(I) / float(E.High)));
    if (Caps) {
      TVector2 Lo = Cs[0], Hi = Cs[0];
      for (int64_t J = 1; J < C; ++J) {
        Lo = TVector2(std::min(Lo.X, Cs[J].X), std::min(Lo.Y, Cs[J].Y));
        Hi = TVector2(std::max(Hi.X, Cs[J].X), std::max(Hi.Y, Cs[J].Y));
      }
      float Offset = 0, Factor = 1;
      if (Hi.Y - Lo.Y > Hi.X - Lo.X) {
        Offset = -Lo.Y;
        Factor = 1 / (Hi.Y - Lo.Y);
      } else if (Hi.X - Lo.X > 0) {
        Offset = -Lo.X;
        Factor = 1 / (Hi.X - Lo.X);
      }
      for (int64_t J = 0; J < C; ++J) T.Add(TVector2((Cs[J].X + Offset) * Factor, (Cs[J].Y + Offset) * Factor));
    }
    TexIndex = &Result->FdTexCoordIndex->Items();
  }
  TInt32List& Index = Result->FdCoordIndex->Items();
  const int32_t S = int32_t(Rings);
  auto Vertex = [&](int32_t I, int64_t J, bool Cap) {
    const int32_t Ii = (I == S - 1 && E.BeginEndCapsMatching) ? 0 : I;
    const int64_t Jj = (J == C - 1 && E.CrossSectionClosed) ? 0 : J;
    Index.Add(int32_t(Jj + int64_t(Ii) * C));
    if (TexIndex) TexIndex->Add(int32_t(Cap ? Rings * C + J : J + int64_t(I) * C));
  };
  auto EndFace = [&] {
    Index.Add(-1);
    if (TexIndex) TexIndex->Add(-1);
  };
  for (int32_t I = 1; I <= E.High; ++I)
    for (int64_t J = 1; J < C; ++J) {
      Vertex(I - 1, J - 1, false);
      Vertex(I - 1, J, false);
      Vertex(I, J, false);
      Vertex(I, J - 1, false);
      EndFace();
    }
  if (FdBeginCap->Value() && E.High >= 0) {
    for (int64_t J = C - 1; J >= E.CrossSectionOmit; --J) Vertex(0, J, true);
    EndFace();
  }
  if (FdEndCap->Value() && E.High >= 0) {
    for (int64_t J = E.CrossSectionOmit; J <= C - 1; ++J) Vertex(E.High, J, true);
    EndFace();
  }
  Result->FdSolid->SetValue(FdSolid->Value());
  Result->FdCcw->SetValue(FdCcw->Value());
  Result->FdCreaseAngle->SetValue(FdCreaseAngle->Value());
  Result->FdConvex->SetValue(FdConvex->Value());
  return Result;
}

}  // namespace tavrel
