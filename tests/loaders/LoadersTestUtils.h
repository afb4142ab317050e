// Helpers of the model loaders' tests: the registrations, a temporary directory with frame files,
// small frames built in code, and lookups in baked graphs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LogTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "loaders/TavrelInternalNodeInterpolator.h"
#include "loaders/X3DLoad.h"
#include "x3d/fields/X3DFieldsTestUtils.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace loaderstest {

using namespace tavrel;
using tavrel::testing::TLogLines;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;
using x3dtest::ThrownMessage;

// "X Y Z" of a vector, for comparisons that print well.
inline std::string Vec(const TVector3& V) { return V.ToString(); }
// The items of a value list (TInt32List, TSingleList ...), for comparisons that print well.
template <class TList>
std::vector<std::remove_cvref_t<decltype(*std::declval<const TList&>().begin())>> ListItems(const TList& List) {
  return {List.begin(), List.end()};
}

inline std::string LoadersDataFile(const std::string& Name) {
  return std::string(TAVREL_TEST_DATA) + "/loaders/" + Name;
}

// The node classes and every model format, once for the suite; a temporary directory.
struct LoadersTest : ::testing::Test {
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterModelLoaders();
  }
  std::string Url(const std::string& Name) const { return FilenameToFileUrl(Dir / Name); }
  TTempDir Dir;
};

// A classic X3D file: a Transform "T" at (X, 0, 0) holding a box.
inline std::string TransformFrameText(float X) {
  return "#X3D V3.2 utf8\nPROFILE Interchange\nDEF T Transform { translation " + std::to_string(X) +
         " 0 0 children Shape { geometry Box { } } }\n";
}

// A frame built in code: a root holding a Transform "T" at (X, 0, 0) with an IndexedFaceSet of
// the given points (a Coordinate "C").
inline TX3DRootNode* TransformFrame(float X, std::vector<TVector3> Points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) {
  auto* Root = new TX3DRootNode(std::string(), "file:///frames/a.x3dv");
  auto* T = new TTransformNode("T", Root->BaseUrl());
  Root->FdChildren->Add(T);
  T->FdTranslation->SetValue(TVector3(X, 0, 0));
  auto* Shape = new TShapeNode(std::string(), Root->BaseUrl());
  T->FdChildren->Add(Shape);
  auto* Faces = new TIndexedFaceSetNode(std::string(), Root->BaseUrl());
  Shape->FdGeometry->SetValue(Faces);
  auto* Coord = new TCoordinateNode("C", Root->BaseUrl());
  Faces->FdCoord->SetValue(Coord);
  Coord->FdPoint->Items().AssignArray(Points);
  Faces->FdCoordIndex->Items().AssignArray({0, 1, 2, -1});
  return Root;
}

inline TTransformNode* FrameTransform(TX3DNode* Frame) {
  return static_cast<TTransformNode*>(static_cast<TX3DRootNode*>(Frame)->FdChildren->Items(0));
}
inline TCoordinateNode* FrameCoordinate(TX3DNode* Frame) {
  auto* Shape = static_cast<TShapeNode*>(FrameTransform(Frame)->FdChildren->Items(0));
  return static_cast<TCoordinateNode*>(static_cast<TIndexedFaceSetNode*>(Shape->FdGeometry->Value())->FdCoord->Value());
}

// The node of that name in a graph (nullptr when none).
template <class T = TX3DNode>
T* Named(TX3DNode* Root, const std::string& Name) {
  return dynamic_cast<T*>(Root->SearchNodeByName(TX3DNode::StaticClassInfo(), Name, false));
}

// The frames of a baked animation N: the children of its frame Switch.
inline const TMFNode& BakedFrames(TX3DNode* Root, const std::string& N) {
  return *Named<TSwitchNode>(Root, N + "_Switch_ChooseAnimationFrame")->FdChildren;
}

}  // namespace loaderstest
