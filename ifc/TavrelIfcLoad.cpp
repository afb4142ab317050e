/*
 * Moves models between IFC-JSON text and X3D graphs and registers both directions as one model
 * format. Loading goes from stream to string, JSON tree and IFC objects, from which a mapping
 * makes the nodes. Saving triangulates the shapes of a temporary scene into a helper's two lists,
 * hands them to a proxy element as one mesh, and writes the model as text. The registered
 * callbacks only forward to the load and save functions.
 */
#include "ifc/TavrelIfcLoad.h"

#include <memory>
#include <string>

#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "files/TavrelUriUtils.h"
#include "ifc/TavrelIfcX3D.h"
#include "ifc/TavrelInternalIfcJson.h"
#include "math/TavrelTriangles.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Loading

TX3DRootNode* ConvertIfcToX3D(TIfcFile& IfcFile, const std::string& BaseUrl) {
  TTavrelIfcMapping Mapping;
  Mapping.Load(IfcFile, BaseUrl);
  return Mapping.TakeRootNode();
}

TX3DRootNode* LoadIfcModel(TStream& Stream, const std::string& BaseUrl) {
  // Each stage's result goes (in reverse) when a later one raises.
  const TIfcJson Json = ParseIfcJson(ReadStreamToString(Stream));
  const std::unique_ptr<TIfcFile> File = JsonToIfc(Json);
  return ConvertIfcToX3D(*File, BaseUrl);
}

// ---------------------------------------------------------------------------------------------
// Saving

void TSaveTriangulateHelper::AddTriangle(TShape* /*Shape*/, const TTriangle3& Position, const TTriangle3& /*Normal*/,
                                         const TTriangle4& /*TexCoord*/, const TFaceIndex& /*Face*/) {
  for (int K = 0; K < 3; ++K) {
    // The count is read before the corner is added, so it is that corner's own index: the second
    // triangle gets 3, 4, 5.
    Indexes.Add(static_cast<int32_t>(Vertices.Count()));
    Vertices.Add(Position[K]);
  }
  // A negative entry ends the face; AddMeshRepresentation splits the list there.
  Indexes.Add(-1);
}

std::unique_ptr<TIfcFile> ConvertX3DToIfc(TX3DNode* Root) {
  auto File = std::make_unique<TIfcFile>(nullptr);
  auto* Project = new TIfcProject(File.get());
  File->SetProject(Project);
  Project->SetupDefaultUnits();
  // Has to come before the mesh is added: FindModelContext below finds the context made here, and
  // AddMeshRepresentation dereferences it.
  Project->SetupModelContext();
  auto* Site = new TIfcSite(File.get());
  Site->SetIfcName("My Site");
  Project->AddIsDecomposedBy(Site);
  auto* Building = new TIfcBuilding(File.get());
  Building->SetIfcName("My Building");
  Site->AddIsDecomposedBy(Building);
  auto* Storey = new TIfcBuildingStorey(File.get());
  Storey->SetIfcName("My Building Storey");
  Building->AddIsDecomposedBy(Storey);
  auto* Element = new TIfcBuildingElementProxy(File.get());

  {
    TSaveTriangulateHelper Helper;
    // The scene goes before the helper; it frees the copy it owns and lets a caller's root go.
    TTavrelSceneCore Scene(nullptr);
    auto* RootNode = dynamic_cast<TX3DRootNode*>(Root);
    if (!Root) {
      // Nothing to save: an empty body.
    } else if (RootNode && !RootNode->Scene()) {
      Scene.LoadFromNode(RootNode, false);
    } else {
      // A graph that a scene shows is copied, so that its scene is not touched; another node is
      // copied into a root of its own.
      std::unique_ptr<TX3DNode> Copy(Root->DeepCopy());
      auto* CopiedRoot = dynamic_cast<TX3DRootNode*>(Copy.get());
      if (CopiedRoot) {
        Copy.release();
      } else {
        CopiedRoot = new TX3DRootNode(std::string(), Root->BaseUrl());
        // Own frees the new root if AddChildren raises; it lets go afterwards because the scene
        // takes the root over in LoadFromNode.
        std::unique_ptr<TX3DRootNode> Own(CopiedRoot);
        CopiedRoot->AddChildren(Copy.release(), true);
        Own.release();
      }
      Scene.LoadFromNode(CopiedRoot, true);
    }
    const TTriangleEvent Event(&Helper, &TSaveTriangulateHelper::AddTriangle);
    for (TShape* Shape : Scene.Shapes()->TraverseList(true, false, false)) Shape->Triangulate(Event, false);
    // The last argument leaves the face set marked as not closed: triangles share no vertices
    // here, and nothing checks that they bound a volume.
    Element->AddMeshRepresentation(
        Project->FindModelContext(),
        std::span<const TVector3>(Helper.Vertices.begin(), static_cast<size_t>(Helper.Vertices.Count())),
        std::span<const int32_t>(Helper.Indexes.begin(), static_cast<size_t>(Helper.Indexes.Count())), false);
  }
  Storey->AddContainedElement(Element);
  return File;
}

void SaveIfcModel(TX3DNode* Root, TStream& Stream) {
  std::string Text;
  {
    // The inner scope frees the model before writing starts, so only the text is still held while
    // the stream is written.
    const std::unique_ptr<TIfcFile> File = ConvertX3DToIfc(Root);
    Text = IfcToJsonText(*File);
  }
  StreamWriteString(Stream, Text);
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterIfc() {
  const std::string Mime = "application/x-ifc-json";
  // Looking the type up first keeps a repeated call from adding the format twice.
  if (!FindModelFormat(Mime)) {
    TModelFormat Format;
    Format.MimeTypes.push_back(Mime);
    Format.Extensions.push_back(".ifcjson");
    Format.FileFilterName = "IFC (*.ifcjson)";
    Format.Load = [](TStream& Stream, const std::string& BaseUrl) { return LoadIfcModel(Stream, BaseUrl); };
    Format.Save = [](TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* /*Generator*/) {
      SaveIfcModel(Root, Stream);
    };
    Format.ForceMemoryStream = false;
    Format.Row = 17;
    RegisterModelFormat(Format);
  }
  // Stands outside the check, so it runs on each call and puts the same pair again.
  MimeTypesByExtension().PutValue(".ifcjson", Mime);
}

}  // namespace tavrel
