// The glTF formats in the registry and the import: the document, the required extensions, the
// scene, the node hierarchy with cameras and visibility, the exports and the clean-up.
#include "loaders/gltf/X3DLoadInternalGltf.h"

#include <algorithm>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "loaders/gltf/X3DLoadInternalGltfImport.h"
#include "math/TavrelQuaternions.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace tavrel {

// Registers the class under the X3D name "Appearance" with the version test of its parent, so it
// passes for an ordinary Appearance while remaining a type of its own. The static is built on the
// first call, which also makes the parent's information exist first.
const TX3DNodeClassInfo& TGltfAppearanceNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TGltfAppearanceNode", &TAppearanceNode::StaticClassInfo(), &internal::CreateX3DNode<TGltfAppearanceNode>,
      "Appearance", TAppearanceNode::StaticClassInfo().SuitsVersionFn);
  return Info;
}

namespace {

// The extensions the import understands (others that a file requires are reported).
const char* const GltfSupportedExtensions[] = {"KHR_materials_pbrSpecularGlossiness", "KHR_texture_transform",
                                               "KHR_lights_punctual", "KHR_materials_unlit", "KHR_node_visibility"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The document

TMyGltfDocument::TMyGltfDocument(TStream& Stream, const std::string& BaseUrl) {
  // The path and the callback have to be set before LoadFromStream, which is where external
  // buffers get requested and resolved against them.
  RootPath = BaseUrl;
  // The callback captures this, so the document must stay at its address. Run keeps it behind a
  // unique_ptr.
  GetURI = [this](const std::string& URI) { return GetUriStream(URI); };
  // The import's document lives within the load, while the caller's stream does.
  ReadChunksInPlace = true;
  LoadFromStream(Stream);
}

// Relative URIs are resolved against the URL of the glTF file, not the working directory.
std::unique_ptr<TStream> TMyGltfDocument::GetUriStream(const std::string& URI) const {
  return DownloadUrl(ResolveRelativeUrl(RootPath, URI));
}

// ---------------------------------------------------------------------------------------------
// The import

TGltfImport::TGltfImport(TStream& Stream, const std::string& ABaseUrl) : BaseUrl(ABaseUrl), FStream(Stream) {}

// Repeats the clean-up for an import that ended early; after a finished Run there is nothing left
// to release.
TGltfImport::~TGltfImport() { Cleanup(); }

// Returns a new root that the caller owns. On an exception everything built so far is released and
// the exception passes on, so no partial model gets out.
TX3DRootNode* TGltfImport::Run() {
  Result = NewLoadedModelRoot(BaseUrl);
  try {
    Document = std::make_unique<TMyGltfDocument>(FStream, BaseUrl);
    ExportedNodes = std::make_unique<TX3DNodeList>(false);
    PunctualLights = std::make_unique<TPunctualLights>();
    GltfCheckRequiredExtensions();
    // Must come before the scene is read, because GltfReadNode attaches these lights to the nodes.
    PunctualLights->ReadLights(*Document);

    // The appearances are shared by Shapes: kept while the import works (a Shape freed on an
    // error must not take its appearance along), freed at the end when nothing uses them.
    DefaultAppearance = new TGltfAppearanceNode(std::string(), BaseUrl);
    DefaultAppearance->KeepExistingBegin();
    DefaultAppearance->FdMaterial->SetValue(new TPhysicalMaterialNode(std::string(), BaseUrl));
    Appearances = std::make_unique<TX3DNodeList>(false);
    Appearances->Reserve(static_cast<int32_t>(Document->Materials.Count()));
    // One appearance per material in the same order, so a position in Appearances equals the
    // material's index in the document.
    for (const TGltfMaterial* Material : Document->Materials) {
      TGltfAppearanceNode* Appearance = GltfReadAppearance(*Material);
      Appearance->KeepExistingBegin();
      Appearances->Add(Appearance);
    }

    SceneGroup = new TGroupNode(std::string(), BaseUrl);
    Result->AddChildren(SceneGroup, true);
    ImportedNodes = std::make_unique<TX3DNodeList>(false);
    // One flag for each glTF node, set while GltfReadNode is inside that node's children.
    FOnPath.assign(static_cast<size_t>(Document->Nodes.Count()), 0);
    // -1 means the file names no default scene. If it has no scenes at all, GltfImportScene warns
    // about index 0 and the group stays empty.
    if (Document->Scene == -1) {
      LogWarningNoCategory(
          "glTF does not specify a default scene to render. We will import the 1st scene, if available.");
      GltfImportScene(0, SceneGroup);
    } else {
      GltfImportScene(Document->Scene, SceneGroup);
    }

    GltfFixLinesAndPointsColors();
    for (const TGltfAnimation* Animation : Document->Animations) GltfReadAnimation(*Animation, Result);
    GltfInitializeSkins();
    // Comes last because it walks the lists of viewpoints, appearances, transforms and animations,
    // and before Cleanup, which drops them.
    GltfExportNodes();
  } catch (...) {
    // Cleanup has to precede the delete: its lists point at nodes that hang below Result and would
    // otherwise refer to freed memory.
    Cleanup();
    delete Result;
    Result = nullptr;
    throw;
  }
  Cleanup();
  TX3DRootNode* Root = Result;
  // Gives up the pointer, as the root now belongs to the caller.
  Result = nullptr;
  return Root;
}

// May run more than once: each pointer is tested or reset in a way that does nothing the second
// time. Nodes that found a place in the model stay alive, and just the unused ones are freed.
void TGltfImport::Cleanup() {
  ImportedAnimations.clear();
  SkinsByGltfSkin.clear();
  SkinsToInitialize.clear();
  if (DefaultAppearance) {
    // The hold must end before the test for use, or the appearance would not be freed.
    DefaultAppearance->KeepExistingEnd();
    FreeIfUnusedAndNil(DefaultAppearance);
  }
  if (Appearances) {
    for (TX3DNode* Appearance : *Appearances) Appearance->KeepExistingEnd();
    FreeUnusedNodesAndNilList(Appearances);
  }
  if (ImportedNodes) FreeUnusedNodesAndNilList(ImportedNodes);
  ExportedNodes.reset();
  PunctualLights.reset();
  Document.reset();
}

// An unsupported required extension gives a warning and no error, so the model still loads with
// whatever is understood.
void TGltfImport::GltfCheckRequiredExtensions() {
  for (const std::string& Name : Document->ExtensionsRequired)
    if (std::find(std::begin(GltfSupportedExtensions), std::end(GltfSupportedExtensions), Name) ==
        std::end(GltfSupportedExtensions))
      LogWarningFormatNoCategory("Required extension \"%s\" not supported by glTF reader", Name);
}

// An index out of range leaves Parent unchanged.
void TGltfImport::GltfImportScene(int64_t SceneIndex, TAbstractGroupingNode* Parent) {
  if (SceneIndex < 0 || SceneIndex >= Document->Scenes.Count()) {
    LogWarningFormat("glTF", "Scene index invalid: %d", SceneIndex);
    return;
  }
  CurrentScene = Document->Scenes[SceneIndex];
  // The roots are unsigned; one too large for the signed type turns negative and is refused by the
  // range check in GltfReadNode.
  for (const uint64_t Root : CurrentScene->Nodes) GltfReadNode(static_cast<int64_t>(Root), Parent);
}

// Creates a transform for the node, fills it with mesh, skin, camera and light, and then recurses
// into the children. A refused node is skipped with its whole subtree while its siblings are still
// read.
void TGltfImport::GltfReadNode(int64_t NodeIndex, TAbstractGroupingNode* Parent) {
  if (NodeIndex < 0 || NodeIndex >= Document->Nodes.Count()) {
    LogWarningFormat("glTF", "Node index invalid: %d", NodeIndex);
    return;
  }
  // A node among its own ancestors (a hierarchy that is no tree) is not entered again.
  if (FOnPath[static_cast<size_t>(NodeIndex)]) {
    LogWarningFormat("glTF", "Node %d is its own descendant (the glTF node hierarchy has a cycle), not reading it again",
                     NodeIndex);
    return;
  }
  // Limits the recursion so that a very long chain of nodes cannot exhaust the call stack. A
  // scene's root is at depth 0 and its children are at 1.
  if (FDepth >= GltfMaxNodeDepth) {
    LogWarningFormat("glTF", "Node %d is nested deeper than %d levels, not reading it", NodeIndex, GltfMaxNodeDepth);
    return;
  }
  const TGltfNode& Node = *Document->Nodes[NodeIndex];

  TVector3 Translation, Scale;
  TVector4 Rotation;
  // A matrix other than the identity takes precedence, and the separate translation, rotation and
  // scale are then ignored. The quaternion is converted because X3D stores rotations as axis and
  // angle.
  if (TMatrix4::PerfectlyEquals(Node.Matrix, TMatrix4::Identity())) {
    Translation = Node.Translation;
    Rotation = TQuaternion{Node.Rotation.X, Node.Rotation.Y, Node.Rotation.Z, Node.Rotation.W}.ToAxisAngleVector4();
    Scale = Node.Scale;
  } else {
    MatrixDecompose(Node.Matrix, Translation, Rotation, Scale);
  }

  // An unnamed node with index 7 becomes "Node7". So every transform has a name, which
  // GltfExportNodes needs.
  auto* Transform = new TTransformNode(Node.Name.empty() ? "Node" + std::to_string(NodeIndex) : Node.Name, BaseUrl);
  Transform->FdTranslation->SetValue(Translation);
  Transform->FdRotation->SetValue(Rotation);
  Transform->FdScale->SetValue(Scale);
  // Attached before its contents are read, so that it already belongs to the tree if a later step
  // throws.
  Parent->AddChildren(Transform, true);

  GltfReadExtras(*Node.Extras, Transform);
  if (Node.Mesh != -1) {
    // The count before and after shows whether the mesh added anything. With an invalid mesh index
    // there is nothing to skin and the skin is not registered.
    const int32_t ChildrenBefore = Transform->FdChildren->Count();
    GltfReadMeshByIndex(Node.Mesh, Transform);
    if (Node.Skin != -1 && Transform->FdChildren->Count() > ChildrenBefore) {
      if (Node.Skin >= 0 && Node.Skin < Document->Skins.Count())
        GltfRegisterSkinnedMesh(*Document->Skins[Node.Skin], Transform);
      else
        LogWarningFormat("glTF", "Skin index invalid: %d", Node.Skin);
    }
  }
  if (Node.Camera != -1) GltfReadCameraByIndex(Node.Camera, Transform);
  PunctualLights->AttachLight(Node, Transform);
  GltfReadNodeVisibility(Node, Transform);

  // The mark covers just the time spent in the children. If A holds B and B holds A, the second A
  // is refused. If A holds B and C, and C holds B as well, B is read twice, which is reported
  // further down.
  FOnPath[static_cast<size_t>(NodeIndex)] = 1;
  ++FDepth;
  try {
    for (const int64_t Child : Node.Children) GltfReadNode(Child, Transform);
  } catch (...) {
    // Undoes the mark and the depth on the way out of an exception as well, keeping the two in
    // step with the recursion.
    FOnPath[static_cast<size_t>(NodeIndex)] = 0;
    --FDepth;
    throw;
  }
  FOnPath[static_cast<size_t>(NodeIndex)] = 0;
  --FDepth;

  // The list is indexed by glTF node and grows on demand: index 5 in an empty list makes the count
  // 6. Slots of nodes not reached stay null.
  if (ImportedNodes->Count() <= NodeIndex) ImportedNodes->SetCount(static_cast<int32_t>(NodeIndex + 1));
  // The first transform read for a node keeps the slot. A repeated one remains in the scene but is
  // not entered here.
  if (ImportedNodes->Items(static_cast<int32_t>(NodeIndex)))
    LogWarningFormat("glTF", "Node %d read multiple times (impossible if glTF is a strict tree)", NodeIndex);
  else
    ImportedNodes->SetItems(static_cast<int32_t>(NodeIndex), Transform);
}

// Changes the field just for a proper boolean; if the extension is absent or malformed, the
// transform keeps its default visibility.
void TGltfImport::GltfReadNodeVisibility(const TGltfNode& Node, TTransformNode* Transform) {
  const TGltfJson& Extensions = *Node.Extensions;
  const auto It = Extensions.find("KHR_node_visibility");
  if (It == Extensions.end() || !It->is_object()) return;
  const auto Visible = It->find("visible");
  if (Visible != It->end() && Visible->is_boolean()) Transform->FdVisible->SetValue(Visible->get<bool>());
}

void TGltfImport::GltfReadCameraByIndex(int64_t CameraIndex, TTransformNode* Transform) {
  if (CameraIndex < 0 || CameraIndex >= Document->Cameras.Count()) {
    LogWarningFormat("glTF", "Camera index invalid: %d", CameraIndex);
    return;
  }
  GltfReadCamera(*Document->Cameras[CameraIndex], Transform);
}

// Whatever is not orthographic becomes a perspective viewpoint. The position is set to the origin
// because an X3D viewpoint starts at (0, 0, 10), while a glTF camera sits at the origin of its
// node.
void TGltfImport::GltfReadCamera(const TGltfCamera& Camera, TTransformNode* Transform) {
  TAbstractViewpointNode* Viewpoint;
  if (Camera.Type_ == TGltfCamera::TCameraType::Orthographic) {
    auto* Ortho = new TOrthoViewpointNode(Camera.Name, BaseUrl);
    Ortho->FdPosition->SetValue(TVector3(0, 0, 0));
    Viewpoint = Ortho;
  } else {
    auto* Perspective = new TViewpointNode(Camera.Name, BaseUrl);
    Perspective->FdPosition->SetValue(TVector3(0, 0, 0));
    // 0 is taken as "not given" and leaves the viewpoint's default angle.
    if (Camera.Perspective->YFov != 0) Perspective->FdFieldOfView->SetValue(Camera.Perspective->YFov);
    Viewpoint = Perspective;
  }
  if (EngineX3DExtensions) {
    Viewpoint->FdAutoCenterOfRotation->SetValue(true);
    Viewpoint->FdGravityTransform->SetValue(false);
  }
  Transform->AddChildren(Viewpoint, true);
  GltfReadExtras(*Camera.Extras, Viewpoint);
  // Remembered for GltfExportNodes, which skips it if the camera has no name.
  ExportedNodes->Add(Viewpoint);
}

// Makes nodes reachable by name from outside the model, so nameless ones are passed over.
void TGltfImport::GltfExportNodes() {
  for (int32_t I = 0; I < ExportedNodes->Count(); ++I) {
    TX3DNode* Node = ExportedNodes->Items(I);
    if (!Node->X3DName().empty()) Result->ExportNode(Node);
  }
  for (int32_t I = 0; I < Appearances->Count(); ++I) {
    TX3DNode* Node = Appearances->Items(I);
    // Held by a Shape (the import itself keeps every appearance until its end).
    if (!Node->X3DName().empty() && Node->ParentFieldsCount() > 0) Result->ExportNode(Node);
  }
  for (int32_t I = 0; I < ImportedNodes->Count(); ++I) {
    TX3DNode* Node = ImportedNodes->Items(I);
    // Checks for null first, as nodes outside the imported scene have empty slots.
    if (Node && !Node->X3DName().empty() && !Node->IsUnused()) Result->ExportNode(Node);
  }
  for (const auto& Animation : ImportedAnimations) Result->ExportNode(Animation->TimeSensor);
}

// ---------------------------------------------------------------------------------------------
// The formats

TX3DRootNode* LoadGltf(TStream& Stream, const std::string& BaseUrl) {
  // The import lives just for this call, and its destructor cleans up even when Run throws.
  TGltfImport Import(Stream, BaseUrl);
  return Import.Run();
}

// Both formats share one loader, which is not told which of them it reads; they differ in their
// MIME type, extension and saver.
void RegisterGltfModelFormats() {
  RegisterLoaderModelFormat(10, {"model/gltf-binary"}, "glTF Binary (*.glb)", {".glb"}, &LoadGltf, true, &SaveGlb);
  RegisterLoaderModelFormat(11, {"model/gltf+json"}, "glTF JSON (*.gltf)", {".gltf"}, &LoadGltf, true,
                            &SaveGltfJson);
}

}  // namespace tavrel
