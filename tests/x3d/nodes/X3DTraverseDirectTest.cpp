// The traversal's direct paths for the node classes it knows (children of Transforms and lights
// enumerated and registered without their virtual methods) against the general path: random
// graphs of nested groups, global and scoped lights, shared subtrees and visitors that change
// the children lists, every visit compared.
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include "X3DNodesTestUtils.h"
#include "X3DReaderTestUtils.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace x3dtest {
namespace {

// Makes a random graph text: groups of several kinds nested a few levels, lights of the three
// kinds with and without "global", shapes with and without geometry, a subtree used twice. Shapes named "Cut..." have a
// visitor that deletes their parent's last child (when that is not the shape itself), shapes
// named "Stop..." end the traversal.
std::string RandomGraph(uint32_t Seed, bool WithStop) {
  std::mt19937 R(Seed);
  auto Pick = [&](int N) { return static_cast<int>(R() % static_cast<uint32_t>(N)); };
  int Names = 0;
  bool DefDone = false, UseDone = false;
  std::string S = "#X3D V3.2 utf8\nPROFILE Interchange\n";
  auto Light = [&]() {
    std::string L;
    const char* Global = Pick(3) == 0 ? "" : (Pick(2) ? " global TRUE" : " global FALSE");
    switch (Pick(3)) {
      case 0:
        L = "DirectionalLight { direction " + std::to_string(Pick(3) - 1) + " -1 " + std::to_string(Pick(5)) + Global +
            " }";
        break;
      case 1:
        L = "PointLight { location " + std::to_string(Pick(4)) + " 1 0 radius " + std::to_string(1 + Pick(9)) + Global +
            " }";
        break;
      default:
        L = std::string("SpotLight { location 0 ") + std::to_string(Pick(3)) + " 1 direction 1 0 0" + Global + " }";
    }
    return L;
  };
  std::function<void(int)> Children = [&](int Depth) {
    const int N = 1 + Pick(5);
    for (int I = 0; I < N; ++I) {
      const int Kind = Depth >= 4 ? 3 + Pick(3) : Pick(8);
      const std::string Name = std::to_string(Names++);
      switch (Kind) {
        case 0:
        case 1: {
          std::string T = "Transform { translation " + std::to_string(Pick(5)) + " " + std::to_string(Pick(3)) + " -1";
          if (Pick(4) == 0) T += " scale 2 2 2";
          if (Pick(4) == 0) T += " rotation 0 1 0 0.5";
          if (!DefDone && Depth >= 1 && Pick(3) == 0) {
            T = "DEF Shared " + T;
            DefDone = true;
          }
          S += T + " children [\n";
          Children(Depth + 1);
          S += "]}\n";
          break;
        }
        case 2:
          if (DefDone && !UseDone && Pick(2) == 0) {
            S += "USE Shared\n";
            UseDone = true;
          } else {
            S += Pick(2) ? "Group { children [\n" : "Switch { whichChoice 0 children [\n";
            Children(Depth + 1);
            S += "]}\n";
          }
          break;
        case 3:
        case 4:
          S += Light() + "\n";
          break;
        default: {
          std::string Shape = "Shape";
          if (Pick(6) == 0) Shape = "Cut";
          if (WithStop && Pick(25) == 0) Shape = "Stop";
          // Some with a geometry (their children enumerated), with or without an appearance.
          const char* Body = Pick(4) == 0 ? " geometry Box { } appearance Appearance { }"
                                          : (Pick(8) == 0 ? " geometry Box { }" : "");
          S += "DEF " + Shape + Name + " Shape {" + Body + " }\n";
        }
      }
    }
  };
  S += "Transform { children [\n";
  Children(0);
  S += "]}\n";
  return S;
}

// Everything a visitor and the lights can see of a traversal, as text: for every visited node
// its index, the indices of its parents, the state's transformation and every light instance;
// after the traversal, each light node's last transformation.
// Sets the direct paths' switch for its life, then turns them on again.
struct TDirectPaths {
  explicit TDirectPaths(bool Direct) { internal::X3DTraverseDirectPaths = Direct; }
  ~TDirectPaths() { internal::X3DTraverseDirectPaths = true; }
};

std::string TraversalRecord(const std::string& Text, bool Direct) {
  TDirectPaths Paths(Direct);
  std::unique_ptr<TX3DRootNode> Root(ReadText(Text));
  EXPECT_TRUE(Root);
  if (!Root) return {};
  std::map<const TX3DNode*, int> Index;
  std::vector<TAbstractLightNode*> Lights;
  Root->EnumerateNodes(TX3DNodeProc::FromCallable(&Index,
                                                  [&](TX3DNode* N) {
                                                    Index.emplace(N, static_cast<int>(Index.size()));
                                                    if (N->InheritsFrom(TAbstractLightNode::StaticClassInfo()))
                                                      Lights.push_back(static_cast<TAbstractLightNode*>(N));
                                                  }),
                       false);
  auto Id = [&](const TX3DNode* N) {
    auto It = Index.find(N);
    return std::to_string(It == Index.end() ? -1 : It->second);
  };
  auto Bytes = [](const void* P, size_t N) {
    std::string Out;
    const auto* B = static_cast<const unsigned char*>(P);
    char Hex[3];
    for (size_t I = 0; I < N; ++I) {
      std::snprintf(Hex, sizeof(Hex), "%02x", B[I]);
      Out += Hex;
    }
    return Out;
  };
  std::string Out;
  for (const TClassInfo* Class : {&TX3DNode::StaticClassInfo(), &TShapeNode::StaticClassInfo()}) {
    void* Result = Root->Traverse(
        *Class, TTraversingFunc::FromCallable(&Out, [&](TX3DNode* Node, TX3DGraphTraverseStateStack* Stack,
                                                        const TTraverseParentInfo* Parent, bool&) -> void* {
          Out += "node " + Id(Node) + " parents";
          for (const TTraverseParentInfo* P = Parent; P; P = P->ParentInfo) Out += " " + Id(P->Node);
          TX3DGraphTraverseState* S = Stack->Top();
          Out += " depth " + std::to_string(Stack->Count()) + " transform " +
                 Bytes(&S->Transformation.Transform, sizeof(TMatrix4)) + " inverse " +
                 Bytes(&S->Transformation.InverseTransform, sizeof(TMatrix4)) + " scale " +
                 Bytes(&S->Transformation.Scale, sizeof(float)) + " shape " + Id(S->ShapeNode) + "\n";
          if (TLightInstancesList* L = S->Lights()) {
            for (int64_t I = 0; I < L->Count(); ++I) {
              const TLightInstance& Li = (*L)[I];
              Out += "  light " + Id(Li.Node) + " " + (Li.Positional ? "positional " : "") +
                     Bytes(&Li.Location, sizeof(TVector3)) + " " + Bytes(&Li.Direction, sizeof(TVector3)) + " " +
                     Bytes(&Li.Transform, sizeof(TMatrix4)) + " " + Bytes(&Li.TransformScale, sizeof(float)) + " " +
                     Bytes(&Li.Radius, sizeof(float)) + (Li.WorldCoordinates ? " world" : "") + "\n";
            }
          } else {
            Out += "  no lights\n";
          }
          const std::string& Name = Node->X3DName();
          if (Name.rfind("Stop", 0) == 0) return Node;
          if (Name.rfind("Cut", 0) == 0 && Parent) {
            auto* G = dynamic_cast<TAbstractGroupingNode*>(Parent->Node);
            if (G && G->FdChildren->Count() > 0 && G->FdChildren->Items(G->FdChildren->Count() - 1) != Node) {
              Out += "  cut " + Id(G->FdChildren->Items(G->FdChildren->Count() - 1)) + "\n";
              G->FdChildren->Delete(G->FdChildren->Count() - 1);
            }
          }
          return nullptr;
        }));
    Out += "result " + Id(static_cast<TX3DNode*>(Result)) + "\n";
  }
  // Deleted lights are gone from the graph: only those still in it.
  std::map<const TX3DNode*, int> Remaining;
  Root->EnumerateNodes(TX3DNodeProc::FromCallable(&Remaining, [&](TX3DNode* N) { Remaining[N] = 1; }), false);
  for (TAbstractLightNode* L : Lights)
    if (Remaining.count(L))
      Out += "light node " + Id(L) + " " + Bytes(&L->Transformation.Transform, sizeof(TMatrix4)) + "\n";
  return Out;
}

TEST(X3DTraverseDirect, SameVisitsAsTheGeneralPath) {
  int Compared = 0;
  for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
    SCOPED_TRACE(Seed);
    const std::string Text = RandomGraph(Seed, Seed % 3 == 0);
    const std::string General = TraversalRecord(Text, false);
    const std::string Direct = TraversalRecord(Text, true);
    ASSERT_FALSE(General.empty());
    EXPECT_EQ(Direct, General) << Text;
    if (Direct != General) break;
    ++Compared;
  }
  EXPECT_EQ(Compared, 60);
}

// Group-scoped lights of nested Transforms: each level sees its own light and its ancestors',
// a sibling after a pushed state none of that state's lights, a global light none of them.
TEST(X3DTraverseDirect, NestedScopesAndSiblingsAfterPushedStates) {
  const std::string Text =
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Transform { children [\n"
      "  DirectionalLight { }\n"
      "  Transform { translation 1 0 0 children [ DEF A Shape { } DirectionalLight { }\n"
      "    Transform { translation 0 1 0 children [ DirectionalLight { global TRUE } DEF B Shape { }\n"
      "      PointLight { global FALSE } ] }\n"
      "    DEF C Shape { } ] }\n"
      "  DEF D Shape { }\n"
      "  Transform { children [ DEF E Shape { } ] }\n"
      "] }\n";
  for (bool Direct : {false, true}) {
    SCOPED_TRACE(Direct);
    TDirectPaths Paths(Direct);
    std::unique_ptr<TX3DRootNode> Root(ReadText(Text));
    ASSERT_TRUE(Root);
    std::map<std::string, int64_t> Seen;
    Root->Traverse(TShapeNode::StaticClassInfo(),
                   TTraversingFunc::FromCallable(&Seen, [&](TX3DNode* Node, TX3DGraphTraverseStateStack* Stack,
                                                           const TTraverseParentInfo*, bool&) -> void* {
                     TLightInstancesList* L = Stack->Top()->Lights();
                     Seen[Node->X3DName()] = L ? L->Count() : -1;
                     return nullptr;
                   }));
    EXPECT_EQ(Seen["A"], 2);
    // The global light is the scene's; the point light without "global" lights its group,
    // also the shape before it.
    EXPECT_EQ(Seen["B"], 3);
    EXPECT_EQ(Seen["C"], 2);
    EXPECT_EQ(Seen["D"], 1);
    EXPECT_EQ(Seen["E"], 1);
  }
}

}  // namespace
}  // namespace x3dtest
