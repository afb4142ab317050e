// Visual scenes, library nodes, node transformations, controllers and instancing.
#include <algorithm>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "loaders/formats/X3DLoadInternalCollada.h"
#include "math/TavrelTransformMatrices.h"
#include "x3d/nodes/X3DNodeNames.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// The type test turns away text, XML comments and the null handle that ends a sibling walk; the
// name must match in full and in case.
bool ColladaNodeIsNamed(TDOMElement E, std::string_view Name) {
  return E.type() == pugi::node_element && std::string_view(E.name()) == Name;
}

// The id that the url of an instance element names after its '#'; false, with a warning, when
// the url is missing or does not start with '#'.
bool ColladaInstanceUrl(TDOMElement Instance, std::string& Id) {
  const std::string_view Url = Instance.attribute("url").value();
  // An address in front of the '#', as in "other.dae#Box", is refused here too, because only the
  // first character is tested.
  if (Url.empty() || Url[0] != '#') {
    LogWarningFormat("Collada", "Element <%s> missing url attribute (that has to start with #)",
                     std::string(Instance.name()));
    return false;
  }
  // "#Box" gives "Box". A url of just "#" passes with an empty id, so callers must cope with an id
  // that finds nothing.
  Id = Url.substr(1);
  return true;
}

void ColladaWarnMissingInstance(const std::string& Id) {
  LogWarningFormat("Collada", "<node> instantiates non-existing element \"%s\"", Id);
}

// The view matrix of a lookat element's eye, interest point and up vector. Numbers the text
// does not give keep those of the default view (at the origin, looking along -Z, up +Y).
TMatrix4 ReadColladaLookAt(TDOMElement Element) {
  TVector3 Vectors[3] = {TVector3(0, 0, 0), TVector3(0, 0, -1), TVector3(0, 1, 0)};
  std::string Storage;
  const std::string_view Text = ColladaTextView(Element, Storage);
  size_t Pos = 0;
  // Pos runs on from one vector to the next, so the nine numbers are read as one stream in the
  // order eye, interest point, up.
  for (TVector3& V : Vectors) {
    bool Complete = true;
    for (int I = 0; I < 3 && Complete; ++I) {
      const std::string_view Token = NextColladaToken(Text, Pos);
      if (Token.empty())
        Complete = false;
      else
        V[I] = static_cast<float>(ColladaTokenToFloat(Token));
    }
    // With the text "1 2" the eye becomes (1, 2, 0) and the loop stops here, so the other two
    // vectors keep their defaults and the warning is logged once.
    if (!Complete) {
      LogWarning("Collada", "Unexpected end of data of <lookat>");
      break;
    }
  }
  return LookAtMatrix(Vectors[0], Vectors[1], Vectors[2]);
}

// Pops the node path entry of a node element when its reading ends.
struct TColladaNodePathEntry {
  // Held by reference: the path must outlive the entry, and entries must end in the reverse order
  // of their making, which nested scopes give.
  std::vector<TX3DNode*>& Path;
  TColladaNodePathEntry(std::vector<TX3DNode*>& APath, TX3DNode* Node) : Path(APath) { Path.push_back(Node); }
  ~TColladaNodePathEntry() { Path.pop_back(); }
  // A copy would pop the path a second time when destroyed, removing a node that is still being
  // read.
  TColladaNodePathEntry(const TColladaNodePathEntry&) = delete;
  TColladaNodePathEntry& operator=(const TColladaNodePathEntry&) = delete;
};

}  // namespace

void TColladaReader::ReadColladaVisualScenes(TDOMElement Library) {
  auto* Switch = new TSwitchNode(Library.attribute("id").value(), BaseUrl);
  Result->FdChildren->Add(Switch);
  for (TDOMElement Scene = Library.first_child(); Scene; Scene = Scene.next_sibling()) {
    if (!ColladaNodeIsNamed(Scene, "visual_scene")) continue;
    auto* Group = new TGroupNode(Scene.attribute("id").value(), BaseUrl);
    Switch->FdChildren->Add(Group);
    // The group is reachable both through the switch and through VisualScenes, so a change made
    // through one is seen through the other.
    VisualScenes.Add(Group);
    for (TDOMElement E = Scene.first_child(); E; E = E.next_sibling())
      if (ColladaNodeIsNamed(E, "node")) ReadColladaNode(Group, E);
  }
}

// Made on first need, because either the library itself or an instance_node met earlier may ask
// for it first. Later calls return the same switch, so library nodes gather under one parent.
TSwitchNode* TColladaReader::ColladaLibraryNodesSwitch() {
  if (!LibraryNodesSwitch) {
    LibraryNodesSwitch = new TSwitchNode("collada_library_nodes", BaseUrl);
    Result->FdChildren->Add(LibraryNodesSwitch);
  }
  return LibraryNodesSwitch;
}

// Maps ids to node elements so that an instance can name a node that comes later in the document.
// ReadColladaInstanceNode relies on these tables, so they have to be filled before nodes are read.
void TColladaReader::IndexColladaNodes(TDOMElement Root) {
  // An explicit stack: the nesting of the text is not limited before the nodes are read.
  std::vector<TDOMElement> Pending;
  // Pushes children last to first, so that popping from the back yields them in document order.
  const auto PushNodes = [&](TDOMElement Parent) {
    for (TDOMElement E = Parent.last_child(); E; E = E.previous_sibling())
      if (ColladaNodeIsNamed(E, "node")) Pending.push_back(E);
  };
  for (TDOMElement E = Root.last_child(); E; E = E.previous_sibling()) {
    if (ColladaNodeIsNamed(E, "library_nodes")) {
      // Direct children of the library are recorded here, not the nodes nested in them. This
      // decides later whether an instance reads its target into the library switch or in place.
      for (TDOMElement N = E.first_child(); N; N = N.next_sibling())
        if (ColladaNodeIsNamed(N, "node")) FLibraryNodeElements.insert(N.internal_object());
      PushNodes(E);
    } else if (ColladaNodeIsNamed(E, "library_visual_scenes")) {
      for (TDOMElement Scene = E.last_child(); Scene; Scene = Scene.previous_sibling())
        if (ColladaNodeIsNamed(Scene, "visual_scene")) PushNodes(Scene);
    } else if (ColladaNodeIsNamed(E, "scene") && !Version14) {
      PushNodes(E);
    }
  }
  // Document order: the first element of an id wins.
  while (!Pending.empty()) {
    const TDOMElement E = Pending.back();
    Pending.pop_back();
    // emplace leaves an existing entry alone, so a duplicate id does not replace the earlier
    // element. Nodes without an id are not indexed, but their children still are.
    if (const std::string_view Id = E.attribute("id").value(); !Id.empty()) FNodeElements.emplace(Id, E);
    // Children go on top of the waiting siblings: for A holding B, followed by C, the order of
    // visits is A, B, C.
    PushNodes(E);
  }
}

// An instance_node may already have read some of these elements into the switch. Reading them
// again would add the same node to it twice, hence the FNodesRead test.
void TColladaReader::ReadColladaLibraryNodes(TDOMElement Library) {
  TSwitchNode* Switch = ColladaLibraryNodesSwitch();
  for (TDOMElement E = Library.first_child(); E; E = E.next_sibling())
    if (ColladaNodeIsNamed(E, "node") && !FNodesRead.count(E.internal_object())) ReadColladaNode(Switch, E);
}

void TColladaReader::ColladaEnterLevels(int32_t Levels) {
  // The sum is taken in 64 bits so that it cannot overflow, and is tested before FDepth changes,
  // so a throw leaves the depth as it was.
  if (static_cast<int64_t>(FDepth) + Levels > TX3DReaderNames::MaxNestingDepth)
    throw EColladaReadError(
        Format("Collada nodes nested more than %d levels deep", TX3DReaderNames::MaxNestingDepth));
  FDepth += Levels;
}

// Makes the transform node for one element and returns its height in levels, or 0 if the node was
// refused as a cycle. Two passes are made over the children: the first builds the chain of
// transformations, the second hangs the contents below its last link. An element read before is
// shared instead of being read again.
int32_t TColladaReader::ReadColladaNode(TAbstractGroupingNode* Parent, TDOMElement NodeElement) {
  // Puts FDepth back on every way out, exceptions included. It undoes at once the level of the
  // node itself and those its transformations add one by one.
  struct TRestoreDepth {
    int32_t& Depth;
    int32_t Saved;
    ~TRestoreDepth() { Depth = Saved; }
  } RestoreDepth{FDepth, FDepth};
  if (const auto Read = FNodesRead.find(NodeElement.internal_object()); Read != FNodesRead.end())
    return AddColladaReadNode(Parent, Read->second, NodeElement.attribute("id").value());
  ColladaEnterLevels(1);
  auto* Node = new TTransformNode(NodeElement.attribute("id").value(), BaseUrl);
  Parent->FdChildren->Add(Node);
  // Recorded before the contents are read: an instance inside that points back here then finds
  // this node, and the path check refuses it. Recorded later, such a cycle would start reading the
  // element again.
  FNodesRead[NodeElement.internal_object()] = Node;
  const TColladaNodePathEntry PathEntry(FNodePath, Node);
  TAbstractGroupingNode* Current = Node;
  int32_t Height = 1, ContentHeight = 0;

  // Each transformation is nested in the one before it, so a translate followed by a rotate turns
  // the contents first and then moves them. Content listed ahead of a transformation still ends up
  // below it.
  for (TDOMElement E = NodeElement.first_child(); E; E = E.next_sibling()) {
    if (E.type() != pugi::node_element) continue;
    const std::string_view Name = E.name();
    TAbstractGroupingNode* Made = nullptr;
    if (Name == "matrix") {
      const TMatrix4 M = ReadColladaMatrix(E);
      auto* N = new TMatrixTransformNode(std::string(), BaseUrl);
      N->FdMatrix->SetValue(M);
      Made = N;
    } else if (Name == "rotate") {
      const TVector4 V = Vector4FromStr(XmlElementTextData(E));
      // The fourth number is the angle in degrees: "0 0 1 90" is a quarter turn about Z. A zero
      // angle changes nothing, so it costs neither a node nor a level.
      if (V.W != 0) {
        auto* N = new TTransformNode(std::string(), BaseUrl);
        N->FdRotation->SetValueDegrees(V);
        Made = N;
      }
    } else if (Name == "scale") {
      const TVector3 V = Vector3FromStr(XmlElementTextData(E));
      if (!(V.X == 1 && V.Y == 1 && V.Z == 1)) {
        auto* N = new TTransformNode(std::string(), BaseUrl);
        N->FdScale->SetValue(V);
        Made = N;
      }
    } else if (Name == "lookat") {
      const TMatrix4 M = ReadColladaLookAt(E);
      auto* N = new TMatrixTransformNode(std::string(), BaseUrl);
      N->FdMatrix->SetValue(M);
      Made = N;
    } else if (Name == "translate") {
      const TVector3 V = Vector3FromStr(XmlElementTextData(E));
      if (!(V.X == 0 && V.Y == 0 && V.Z == 0)) {
        auto* N = new TTransformNode(std::string(), BaseUrl);
        N->FdTranslation->SetValue(V);
        Made = N;
      }
    }
    // Made stays null for contents, unknown elements and transformations without effect; then
    // neither the chain nor the depth grows.
    if (Made) {
      Current->FdChildren->Add(Made);
      Current = Made;
      ++Height;
      ColladaEnterLevels(1);
    }
  }

  // Runs after the whole chain is built, so Current is now the innermost transformation, or Node
  // itself if there is none.
  for (TDOMElement E = NodeElement.first_child(); E; E = E.next_sibling()) {
    if (E.type() != pugi::node_element) continue;
    const std::string_view Name = E.name();
    if (Name == "instance_geometry" || Name == "instance")
      ReadColladaInstanceGeometry(Current, E);
    else if (Name == "instance_controller")
      ReadColladaInstanceController(Current, E);
    else if (Name == "instance_camera")
      ReadColladaInstanceFromList(Current, E, Cameras);
    else if (Name == "instance_light")
      ReadColladaInstanceFromList(Current, E, Lights);
    else if (Name == "instance_node")
      ContentHeight = std::max(ContentHeight, ReadColladaInstanceNode(Current, E));
    else if (Name == "node")
      ContentHeight = std::max(ContentHeight, ReadColladaNode(Current, E));
  }
  // Shapes, cameras and controller groups add a level or two at most: the limit is generous.
  Height += ContentHeight;
  // Stored once the contents are complete, for later instances to check against the limit. A node
  // with one translate and a child of height 2 gets 1 + 1 + 2 = 4.
  FNodeHeights[Node] = Height;
  return Height;
}

void TColladaReader::ReadColladaInstanceGeometry(TAbstractGroupingNode* Current, TDOMElement Instance) {
  std::string Id;
  if (!ColladaInstanceUrl(Instance, Id)) return;
  TColladaGeometry* Geometry = Geometries.FindId(Id);
  if (!Geometry) {
    LogWarningFormat("Collada", "<node> instantiates non-existing <geometry> element \"%s\"", Id);
    return;
  }
  AddColladaGeometryShapes(Current, Geometry, Instance);
}

// Shapes are made anew for each instance while the geometry node is shared, because the same
// primitive can be bound to different materials in different instances.
void TColladaReader::AddColladaGeometryShapes(TAbstractGroupingNode* Parent, TColladaGeometry* Geometry,
                                              TDOMElement Instance) {
  for (const auto& Primitive : Geometry->Primitives) {
    auto* Shape = new TShapeNode(std::string(), BaseUrl);
    Parent->FdChildren->Add(Shape);
    Shape->FdGeometry->SetValue(Primitive->GeometryNode);
    Shape->FdAppearance->SetValue(ColladaBoundAppearance(Primitive->MaterialName, Instance));
  }
}

// Returns null, which leaves the shape without an appearance, when the primitive names no material
// or the name is unknown; only the latter is warned about. The name is taken by value because a
// binding may replace it.
TAppearanceNode* TColladaReader::ColladaBoundAppearance(std::string MaterialName, TDOMElement Instance) {
  if (MaterialName.empty()) return nullptr;
  if (const TDOMElement Bind = ColladaChild(Instance, "bind_material"))
    if (const TDOMElement Technique = ColladaChild(Bind, "technique_common"))
      for (TDOMElement E = Technique.first_child(); E; E = E.next_sibling()) {
        if (!ColladaNodeIsNamed(E, "instance_material")) continue;
        const pugi::xml_attribute Target = E.attribute("target");
        // A symbol "Red" with target "#RedMat" turns the lookup into one for "RedMat". Without a
        // matching binding the primitive's own name is looked up as a material.
        if (MaterialName != E.attribute("symbol").value() || !Target) continue;
        std::string_view T = Target.value();
        if (!T.empty() && T[0] == '#') T.remove_prefix(1);
        MaterialName = T;
      }
  if (const auto It = Materials.find(MaterialName); It != Materials.end()) return It->second->AppearanceNode;
  LogWarningFormat("Collada", "Referencing non-existing material name \"%s\"", MaterialName);
  return nullptr;
}

// Keeps the id, the geometry that the skin refers to and the bind shape matrix. The source is
// stored as an id and resolved on instancing, so the geometries may be read after the controllers,
// as long as both precede the nodes.
void TColladaReader::ReadColladaControllers(TDOMElement Library) {
  for (TDOMElement E = Library.first_child(); E; E = E.next_sibling()) {
    if (!ColladaNodeIsNamed(E, "controller")) continue;
    TColladaController* Controller = Controllers.Add(std::make_unique<TColladaController>());
    Controller->Id = E.attribute("id").value();
    const TDOMElement Skin = ColladaChild(E, "skin");
    if (!Skin) continue;
    std::string_view Source = Skin.attribute("source").value();
    if (!Source.empty() && Source[0] == '#') Source.remove_prefix(1);
    Controller->SkinSource = Source;
    const TDOMElement BindShape = ColladaChild(Skin, "bind_shape_matrix");
    if (!BindShape) continue;
    // Cleared only when a matrix is present; ReadColladaInstanceController then makes a matrix
    // transform where it would otherwise use a plain group.
    Controller->BindShapeIsIdentity = false;
    Controller->BindShapeMatrix = ReadColladaMatrix(BindShape);
  }
}

void TColladaReader::ReadColladaInstanceController(TAbstractGroupingNode* Current, TDOMElement Instance) {
  std::string Id;
  if (!ColladaInstanceUrl(Instance, Id)) return;
  TColladaController* Controller = Controllers.FindId(Id);
  if (!Controller) {
    LogWarningFormat("Collada", "<node> instantiates non-existing <controller> element \"%s\"", Id);
    return;
  }
  TColladaGeometry* Geometry = Geometries.FindId(Controller->SkinSource);
  if (!Geometry) {
    LogWarningFormat("Collada", "<controller> references non-existing <geometry> element \"%s\"",
                     Controller->SkinSource);
    return;
  }
  // The bind shape sits between the node's transformations and the shapes, so it applies to the
  // mesh before they do.
  TAbstractGroupingNode* Group;
  if (Controller->BindShapeIsIdentity) {
    Group = new TGroupNode(std::string(), BaseUrl);
  } else {
    auto* M = new TMatrixTransformNode(std::string(), BaseUrl);
    M->FdMatrix->SetValue(Controller->BindShapeMatrix);
    Group = M;
  }
  Current->FdChildren->Add(Group);
  AddColladaGeometryShapes(Group, Geometry, Instance);
}

// Returns the levels added below Current, or 0 when nothing was added, for the caller's height.
// The library switch is searched by name first, then the index of elements.
int32_t TColladaReader::ReadColladaInstanceNode(TAbstractGroupingNode* Current, TDOMElement Instance) {
  std::string Id;
  if (!ColladaInstanceUrl(Instance, Id)) return 0;
  TX3DNode* Found = LibraryNodesSwitch ? LibraryNodesSwitch->FdChildren->FindName(Id) : nullptr;
  if (!Found)
    if (const auto Element = FNodeElements.find(Id); Element != FNodeElements.end()) {
      const void* Key = Element->second.internal_object();
      if (const auto Read = FNodesRead.find(Key); Read != FNodesRead.end()) {
        Found = Read->second;
      } else if (FLibraryNodeElements.count(Key)) {
        // The target is read into the switch first and then shared from there, so the later pass
        // over the library finds it done. The lookup after it succeeds because ReadColladaNode
        // records an element before reading its contents.
        ReadColladaNode(ColladaLibraryNodesSwitch(), Element->second);
        Found = FNodesRead.at(Key);
      } else {
        // A node of a scene or inside another node, not read yet: made here, shared at its place.
        return ReadColladaNode(Current, Element->second);
      }
    }
  if (!Found) {
    ColladaWarnMissingInstance(Id);
    return 0;
  }
  return AddColladaReadNode(Current, Found, Id);
}

// Adds the existing node below a further parent without copying it, so all its places show the
// same subtree.
int32_t TColladaReader::AddColladaReadNode(TAbstractGroupingNode* Parent, TX3DNode* Node, const std::string& Id) {
  // A node being read (the instancing one, or one whose reading led here) would end up inside
  // itself: refused like a missing one.
  if (std::find(FNodePath.begin(), FNodePath.end(), Node) != FNodePath.end()) {
    ColladaWarnMissingInstance(Id);
    return 0;
  }
  // The subtree was measured where it was first read and may now hang deeper, so its whole height
  // is checked again: at depth 10, a node of height 4 needs 14 levels. A node without a recorded
  // height counts as one.
  const auto Height = FNodeHeights.find(Node);
  const int32_t Levels = Height == FNodeHeights.end() ? 1 : Height->second;
  ColladaEnterLevels(Levels);  // only checks: the depth is restored by the caller's return
  FDepth -= Levels;
  Parent->FdChildren->Add(Node);
  return Levels;
}

// Adds the listed node itself, so several instances of one camera or light share it. The list must
// be filled before nodes are read, or the id is reported as missing.
void TColladaReader::ReadColladaInstanceFromList(TAbstractGroupingNode* Current, TDOMElement Instance,
                                                 const TX3DChildrenList& List) {
  std::string Id;
  if (!ColladaInstanceUrl(Instance, Id)) return;
  if (TX3DNode* Found = List.FindNodeName(Id))
    Current->FdChildren->Add(Found);
  else
    ColladaWarnMissingInstance(Id);
}

}  // namespace tavrel
