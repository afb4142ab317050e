/*
 * Turns one COLLADA document into an X3D node graph, using a reader object that lives for a single
 * load. Read parses the XML, creates the root, then walks the top-level elements in passes, so
 * that what a later pass looks up by id or name is already collected. The lists own their effects,
 * geometries and controllers, and hold cameras, lights and visual scenes as bare node pointers
 * that must be released if the graph did not take them. The reader's destructor does that release
 * on success and on an exception alike. The small text and number readers work on views of the
 * document's memory to avoid copies.
 */
#include "loaders/formats/X3DLoadInternalCollada.h"

#include <charconv>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

bool ColladaReflectivityAsMirror = true;

namespace {

// A scheme of RFC 3986 before a ':' (an empty one counts too): the base is an absolute URI.
bool ColladaBaseIsAbsolute(std::string_view Base) {
  const size_t Colon = Base.find(':');
  if (Colon == std::string_view::npos) return false;
  for (size_t I = 0; I < Colon; ++I) {
    const char C = Base[I];
    const bool Allowed = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '+' ||
                         C == '-' || C == '.';
    if (!Allowed) return false;
  }
  return true;
}

bool ColladaStartsWithNoCase(std::string_view S, std::string_view Prefix) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

}  // namespace

// Lists -------------------------------------------------------------------------------------------

TX3DNode* TX3DChildrenList::FindNodeName(std::string_view Name) const {
  // Unnamed nodes have an empty name too, so without this test an empty reference would match the
  // first of them.
  if (Name.empty()) return nullptr;
  for (TX3DNode* N : FItems)
    if (N->X3DName() == Name) return N;
  return nullptr;
}

void TX3DChildrenList::FreeUnused() {
  // The list is emptied before the first node is freed, so it does not hold a dangling pointer at
  // any moment of the loop.
  std::vector<TX3DNode*> Items;
  Items.swap(FItems);
  for (TX3DNode* N : Items) N->FreeIfUnused();
}

TColladaEffect::~TColladaEffect() { FreeIfUnusedAndNil(AppearanceNode); }

// The returned pointer stays valid while the list grows, because the vector moves the unique_ptr
// and not the effect. The reader's Materials map depends on this; Clear ends it.
TColladaEffect* TColladaEffectList::Add(std::unique_ptr<TColladaEffect> Effect) {
  FItems.push_back(std::move(Effect));
  return FItems.back().get();
}

TColladaEffect* TColladaEffectList::FindAppearanceName(std::string_view Name) const {
  for (const auto& E : FItems)
    if (E->AppearanceNode && E->AppearanceNode->X3DName() == Name) return E.get();
  return nullptr;
}

TColladaPrimitive::~TColladaPrimitive() { FreeIfUnusedAndNil(GeometryNode); }

TColladaGeometry* TColladaGeometryList::Add(std::unique_ptr<TColladaGeometry> Geometry) {
  FItems.push_back(std::move(Geometry));
  return FItems.back().get();
}

// With duplicate ids the first geometry wins.
TColladaGeometry* TColladaGeometryList::FindId(std::string_view Id) const {
  for (const auto& G : FItems)
    if (G->Id == Id) return G.get();
  return nullptr;
}

TColladaController* TColladaControllerList::Add(std::unique_ptr<TColladaController> Controller) {
  FItems.push_back(std::move(Controller));
  return FItems.back().get();
}

TColladaController* TColladaControllerList::FindId(std::string_view Id) const {
  for (const auto& C : FItems)
    if (C->Id == Id) return C.get();
  return nullptr;
}

// Shared readers ----------------------------------------------------------------------------------

TDOMElement ColladaChild(TDOMElement Element, const std::string& Name) {
  return XmlChildElement(Element, Name, false, true);
}

std::string ReadColladaChildText(TDOMElement Element, const std::string& Name) {
  const TDOMElement Child = ColladaChild(Element, Name);
  return Child ? XmlElementTextData(Child) : std::string();
}

// Value is left untouched when the child is missing, so a caller can preset its default. A child
// whose text is not a number raises the conversion error instead of returning false.
bool ReadColladaChildFloat(TDOMElement Element, const std::string& Name, double& Value) {
  const TDOMElement Child = ColladaChild(Element, Name);
  if (!Child) return false;
  Value = StrToFloatWithDot(XmlElementTextData(Child));
  return true;
}

bool ReadColladaChildVector3(TDOMElement Element, const std::string& Name, TVector3& Value) {
  const TDOMElement Child = ColladaChild(Element, Name);
  if (!Child) return false;
  Value = Vector3FromStr(XmlElementTextData(Child));
  return true;
}

// The view points into the document or into Storage, so both must outlive it and Storage must not
// be changed meanwhile. Text split into several nodes, by a comment for instance, takes the
// Storage way.
std::string_view ColladaTextView(TDOMElement Element, std::string& Storage) {
  const TDOMNode First = Element.first_child();
  if (!First) return std::string_view();
  if (First.type() == pugi::node_pcdata && !First.next_sibling()) return std::string_view(First.value());
  Storage = XmlElementTextData(Element);
  return Storage;
}

// Pos ends just behind the token, ready for the next call; an empty result means the end of the
// text. For " 1 20" from 0 the calls give "1" (Pos 2), "20" (Pos 5), then an empty view.
std::string_view NextColladaToken(std::string_view Text, size_t& Pos) {
  const size_t Size = Text.size();
  const char* P = Text.data();
  size_t I = Pos;
  while (I < Size && (P[I] == ' ' || P[I] == '\n' || P[I] == '\t' || P[I] == '\r')) ++I;
  const size_t Begin = I;
  while (I < Size && P[I] != ' ' && P[I] != '\n' && P[I] != '\t' && P[I] != '\r') ++I;
  Pos = I;
  return Text.substr(Begin, I - Begin);
}

double ColladaTokenToFloat(std::string_view Token) {
  // The plain decimal forms directly; everything else (signs, special values, errors) by the
  // general conversion.
  if (!Token.empty() && Token.size() < 256) {
    const char C = Token[0];
    if ((C >= '0' && C <= '9') || C == '-' || C == '.') {
      const char* Last = Token.data() + Token.size();
      double Value;
      // The minus is skipped by hand and put back on return: "-2.5" is parsed as 2.5 and negated.
      // A partly read token such as "5x" stops before Last and goes on to the general conversion.
      const auto R = std::from_chars(Token.data() + (C == '-' ? 1 : 0), Last, Value, std::chars_format::general);
      if (R.ec == std::errc() && R.ptr == Last) {
        // from_chars itself accepts a minus, "inf" and "nan". Without this check "--5" would lose
        // its first minus, parse as -5 and come out as 5.
        const char D = Token[C == '-' ? 1 : 0];
        if ((D >= '0' && D <= '9') || D == '.') return C == '-' ? -Value : Value;
      }
    }
  }
  return StrToFloatWithDot(Token);
}

int32_t ColladaTokenToInt(std::string_view Token) {
  // Nine characters hold at most 999999999, which fits int32_t, so the sum below cannot overflow.
  // Longer tokens are left to StrToInt.
  if (!Token.empty() && Token.size() <= 9) {
    int32_t Value = 0;
    size_t I = Token[0] == '-' ? 1 : 0;
    // A lone "-" has no digits and must not pass as 0.
    if (I < Token.size()) {
      for (; I < Token.size(); ++I) {
        const char C = Token[I];
        if (C < '0' || C > '9') break;
        Value = Value * 10 + (C - '0');
      }
      if (I == Token.size()) return Token[0] == '-' ? -Value : Value;
    }
  }
  return StrToInt(Token);  // the other forms, and the conversion error
}

TMatrix4 ReadColladaMatrix(TDOMElement Element) {
  // Starting from identity gives missing numbers a usable value: a text of 12 numbers keeps the
  // last row 0 0 0 1.
  TMatrix4 M = IdentityMatrix4;
  std::string Storage;
  const std::string_view Text = ColladaTextView(Element, Storage);
  size_t Pos = 0;
  for (int Row = 0; Row < 4; ++Row)
    for (int Column = 0; Column < 4; ++Column) {
      const std::string_view Token = NextColladaToken(Text, Pos);
      if (Token.empty()) {
        LogWarning("Collada", "Matrix (<matrix> or <bind_shape_matrix> element) has not enough items");
        break;
      }
      // The text runs row by row but Data is indexed by column first. The fourth number, row 0 and
      // column 3, lands in Data[3][0], the X translation.
      M.Data[Column][Row] = static_cast<float>(ColladaTokenToFloat(Token));
    }
  return M;
}

// The reader --------------------------------------------------------------------------------------

TColladaReader::TColladaReader(const std::string& ABaseUrl) : BaseUrl(ABaseUrl) {}

// Order matters. Materials points into Effects and is cleared first. The lists go before Result: a
// node that the graph holds is skipped by them and dies with the root, whereas deleting the root
// first would leave them with dangling pointers. Images is still null when parsing the XML failed.
TColladaReader::~TColladaReader() {
  FDocument.reset();
  if (Images) FreeUnusedNodesAndNilList(Images);
  Materials.clear();
  Effects.Clear();
  Geometries.Clear();
  Lights.FreeUnused();
  Cameras.FreeUnused();
  VisualScenes.FreeUnused();
  Controllers.Clear();
  if (!FResultTaken) delete Result;
}

TX3DRootNode* TColladaReader::Read(TStream& Stream) {
  FDocument = ReadXmlFromStream(Stream);
  const TDOMElement Root = FDocument->document_element();
  CheckCondition(std::string_view(Root.name()) == "COLLADA", "Root node of Collada file must be <COLLADA>");

  if (const pugi::xml_attribute V = Root.attribute("version")) {
    Version = V.value();
    // The trailing dot is part of the match: "1.4.1" sets the flag, "1.3.0" does not. A missing
    // version leaves it false, which selects the older scene layout in ReadColladaScene.
    Version14 = ColladaStartsWithNoCase(Version, "1.4.") || ColladaStartsWithNoCase(Version, "1.5.");
  } else {
    LogWarning("Collada", "<COLLADA> element misses \"version\" attribute");
  }
  // A relative base is ignored. The change has to come before the root is created, since the root
  // and later nodes take BaseUrl.
  if (const pugi::xml_attribute B = Root.attribute("base"); B && ColladaBaseIsAbsolute(B.value()))
    BaseUrl = B.value();

  Images = std::make_unique<TX3DNodeList>(false);
  Result = NewLoadedModelRoot(BaseUrl);

  // Images and effects are read ahead of the loop wherever they stand in the document, because
  // effects refer to images and materials to effects.
  if (const TDOMElement E = ColladaChild(Root, "library_images")) ReadColladaImages(E);
  if (const TDOMElement E = ColladaChild(Root, "library_effects")) ReadColladaEffects(E);

  for (TDOMElement E = Root.first_child(); E; E = E.next_sibling()) {
    if (E.type() != pugi::node_element) continue;
    const std::string_view Name = E.name();
    if (Name == "library")
      ReadColladaLibrary13(E);
    else if (Name == "library_materials")
      ReadColladaMaterials(E);
    else if (Name == "library_geometries")
      ReadColladaGeometries(E);
    else if (Name == "library_cameras")
      ReadColladaCameras(E);
    else if (Name == "library_lights")
      ReadColladaLights(E);
    else if (Name == "library_controllers")
      ReadColladaControllers(E);
  }
  // Node elements are indexed before any is read, so an instance can refer to a node defined
  // further down. Geometries, cameras, lights and controllers are complete by now for the nodes
  // that instantiate them.
  IndexColladaNodes(Root);
  for (TDOMElement E = Root.first_child(); E; E = E.next_sibling())
    if (E.type() == pugi::node_element && std::string_view(E.name()) == "library_nodes") ReadColladaLibraryNodes(E);
  for (TDOMElement E = Root.first_child(); E; E = E.next_sibling()) {
    if (E.type() != pugi::node_element) continue;
    const std::string_view Name = E.name();
    if (Name == "library_visual_scenes")
      ReadColladaVisualScenes(E);
    else if (Name == "scene")
      ReadColladaScene(E);
  }

  // A new root has no earlier "source" that would be kept as "source-previous".
  Result->Meta.Put("source", UrlFileName(BaseUrl));
  Result->Meta.Put("source-collada-version", Version);
  // Set after the last step that can throw; until then the destructor still deletes Result.
  FResultTaken = true;
  return Result;
}

void TColladaReader::ReadColladaLibrary13(TDOMElement Library) {
  const std::string_view Type = Library.attribute("type").value();
  if (Type == "MATERIAL")
    ReadColladaMaterials(Library);
  else if (Type == "GEOMETRY")
    ReadColladaGeometries(Library);
}

void TColladaReader::ReadColladaScene(TDOMElement Scene) {
  const std::string Id = Scene.attribute("id").value();
  if (Version14) {
    const TDOMElement Instance = ColladaChild(Scene, "instance_visual_scene");
    if (!Instance) return;
    const std::string_view Url = Instance.attribute("url").value();
    // Just references into this document are followed: "#Scene" looks up "Scene", and any other
    // URL is skipped without a warning.
    if (Url.empty() || Url[0] != '#') return;
    const std::string_view SceneId = Url.substr(1);
    if (TX3DNode* Found = VisualScenes.FindNodeName(SceneId))
      Result->FdChildren->Add(Found);
    else
      LogWarningFormat("Collada", "<instance_visual_scene> instantiates non-existing <visual_scene> element \"%s\"",
                       std::string(SceneId));
  } else {
    auto* Group = new TGroupNode(Id, BaseUrl);
    // The group joins the root before its nodes are read, so an exception below frees it together
    // with Result.
    Result->FdChildren->Add(Group);
    for (TDOMElement E = Scene.first_child(); E; E = E.next_sibling())
      if (E.type() == pugi::node_element && std::string_view(E.name()) == "node") ReadColladaNode(Group, E);
  }
}

// The reader is local, so its clean-up runs when Read returns as well as when it throws.
TX3DRootNode* ReadColladaStream(TStream& Stream, const std::string& BaseUrl) {
  TColladaReader Reader(BaseUrl);
  return Reader.Read(Stream);
}

void RegisterColladaModelFormat() {
  RegisterLoaderModelFormat(5, {"model/vnd.collada+xml"}, "Collada (*.dae)", {".dae"}, &ReadColladaStream, false);
}

}  // namespace tavrel
