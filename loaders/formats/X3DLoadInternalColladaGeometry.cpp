// Geometries: sources with their accessors, vertices and the seven primitive kinds.
#include <algorithm>
#include <climits>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "loaders/formats/X3DLoadInternalCollada.h"
#include "math/TavrelVectorLists.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// The nodes one mesh makes for all its primitives; what nothing holds at the end goes.
struct TColladaMeshState {
  // Current position node, shared by the primitives read after it. It is null until a vertices
  // element has been met.
  TCoordinateNode* Coord = nullptr;
  // Node of the last texture coordinate source used; consecutive primitives naming the same source
  // share it.
  TTextureCoordinateNode* TexCoord = nullptr;
  TNormalNode* Normal = nullptr;
  // False when the positions could not be read in full. Texture coordinates and normals are then
  // not attached to the primitives.
  bool PositionsComplete = false;
  // Sources met so far in the mesh; vertices and primitives search here by id.
  TColladaSourceList Sources;
  TColladaMeshState() = default;
  // A copy would hold the same raw node pointers, and both destructors would try to free them.
  TColladaMeshState(const TColladaMeshState&) = delete;
  TColladaMeshState& operator=(const TColladaMeshState&) = delete;
  // Runs when the mesh has been read. Nodes that a primitive took over stay alive; those without a
  // holder, such as positions in a mesh without primitives, are freed.
  ~TColladaMeshState() {
    FreeIfUnusedAndNil(Coord);
    FreeIfUnusedAndNil(TexCoord);
    FreeIfUnusedAndNil(Normal);
  }
};

// True just for a MAYA technique in the extra whose double_sided is a nonzero integer; a missing
// element or unreadable text counts as single sided.
bool ColladaMayaDoubleSided(TDOMElement Geometry) {
  const TDOMElement Extra = ColladaChild(Geometry, "extra");
  if (!Extra) return false;
  const TDOMElement Technique = ColladaChild(Extra, "technique");
  if (!Technique || std::string_view(Technique.attribute("profile").value()) != "MAYA") return false;
  const TDOMElement DoubleSided = ColladaChild(Technique, "double_sided");
  if (!DoubleSided) return false;
  int32_t Value = 0;
  return TryStrToInt(XmlElementTextData(DoubleSided), Value) && Value != 0;
}

bool ColladaIsNamed(TDOMElement E, std::string_view Name) {
  return E.type() == pugi::node_element && std::string_view(E.name()) == Name;
}

// Reads the numbers and the accessor that describes their layout, without combining them;
// ReadVectorsXYZ and ReadVectorsST do that later, once it is known what the source is for.
// Incomplete input yields a partly filled source instead of a failure, so a lookup by id still
// succeeds.
std::unique_ptr<TColladaSource> ReadColladaSource(TDOMElement SourceElement) {
  auto Source = std::make_unique<TColladaSource>();
  Source->Id = SourceElement.attribute("id").value();
  const TDOMElement FloatArray = ColladaChild(SourceElement, "float_array");
  if (!FloatArray) return Source;
  int32_t Count = 0;
  if (!XmlTryAttributeInteger(FloatArray, "count", Count)) LogWarning("Collada", "<float_array> without a count attribute");
  const std::string ArrayId = FloatArray.attribute("id").value();

  std::string Storage;
  const std::string_view Text = ColladaTextView(FloatArray, Storage);
  // A count far beyond what the text can hold makes no room (its tokens run out first, which
  // is told below).
  const int64_t Bound = static_cast<int64_t>(Text.size()) + 1024;
  TSingleList& Values = Source->FloatValues;
  // The declared count is held to the text length plus 1024: a count of two billion over 100
  // characters asks for 1124 values, not gigabytes.
  Values.SetCount(std::min<int64_t>(Count, Bound));
  float* Items = Values.ItemsPointer();
  const int64_t N = Values.Count();
  size_t Pos = 0;
  for (int64_t I = 0; I < N; ++I) {
    const std::string_view Token = NextColladaToken(Text, Pos);
    if (Token.empty()) {
      LogWarning("Collada", "Actual number of tokens in <float_array> less than declated in the count attribute");
      break;
    }
    Items[I] = static_cast<float>(ColladaTokenToFloat(Token));
  }

  TDOMElement Technique = ColladaChild(SourceElement, "technique_common");
  // Falls back to a plain technique when there is no common one.
  if (!Technique) Technique = ColladaChild(SourceElement, "technique");
  if (!Technique) return Source;
  const TDOMElement Accessor = ColladaChild(Technique, "accessor");
  if (!Accessor) return Source;
  if (!XmlTryAttributeInteger(Accessor, "count", Source->AccessorCount)) {
    LogWarning("Collada", "<accessor> has no count attribute");
    Source->AccessorCount = 0;
  }
  // A missing stride means tightly packed single values, and a missing offset means the start of
  // the array.
  if (!XmlTryAttributeInteger(Accessor, "stride", Source->AccessorStride)) Source->AccessorStride = 1;
  if (!XmlTryAttributeInteger(Accessor, "offset", Source->AccessorOffset)) Source->AccessorOffset = 0;
  std::string AccessorSource;
  if (!XmlTryAttribute(Accessor, "source", AccessorSource)) LogWarning("Collada", "<accessor> has no source attribute");
  // The mismatch is just reported; reading goes on with the float_array of this source.
  if (AccessorSource != "#" + ArrayId)
    LogWarning("Collada", "<accessor> source does not refer to <float_array> in the same <source>, this is not supported");
  for (TDOMElement Param = Accessor.first_child(); Param; Param = Param.next_sibling()) {
    if (!ColladaIsNamed(Param, "param")) continue;
    const pugi::xml_attribute Name = Param.attribute("name"), Type = Param.attribute("type");
    if (!Name)
      LogWarning("Collada", "Missing \"name\" of <param>");
    else if (!Type)
      LogWarning("Collada", "Missing \"type\" of <param>");
    else if (std::string_view(Type.value()) != "float")
      LogWarningFormat("Collada", "<param> type \"%s\" is not supported", std::string(Type.value()));
    else
      Source->ParamNames.emplace_back(Name.value());
  }
  return Source;
}

}  // namespace

// Sources -----------------------------------------------------------------------------------------

TColladaSource* TColladaSourceList::Add(std::unique_ptr<TColladaSource> Source) {
  // Items are held by unique_ptr, so the returned pointer stays valid when the vector grows.
  FItems.push_back(std::move(Source));
  return FItems.back().get();
}

// Linear search; with duplicate ids the first one added wins. The list keeps ownership, and null
// means not found.
TColladaSource* TColladaSourceList::FindId(std::string_view Id) const {
  for (const auto& S : FItems)
    if (S->Id == Id) return S.get();
  return nullptr;
}

// The index in ParamNames doubles as the position of the component inside one item, so X, Y, Z
// gives 0, 1, 2.
int32_t TColladaSource::ParamIndex(std::string_view Name) const {
  for (size_t I = 0; I < ParamNames.size(); ++I)
    if (ParamNames[I] == Name) return static_cast<int32_t>(I);
  return -1;
}

// Checks the accessor against the values really present and repairs it if they are too few.
// Positions may be rewritten and the accessor fields changed, so callers must take stride and
// offset after this call. False means the declared data was not complete, though the shortened
// part can still be read.
bool TColladaSource::PrepareRead(int32_t* Positions, int32_t Components, int64_t& Count) {
  bool Complete = true;
  const int64_t Available = FloatValues.Count();
  // Components must be at least 1, or there would be no largest element to dereference.
  const int32_t LargestPosition = *std::max_element(Positions, Positions + Components);
  // A stride below 1 is measured as 1: the items can never need fewer values than that.
  const int64_t Needed = (static_cast<int64_t>(AccessorCount) - 1) * std::max(AccessorStride, 1) +
                         static_cast<int64_t>(AccessorOffset) + LargestPosition + 1;
  if (Needed > Available) {
    LogWarningFormat("Collada",
                     "<accessor> count requires at least %d float values in <float_array>, but only %d are available",
                     Needed, Available);
    Complete = false;
    // The stride is the divisor below, so it has to be at least 1.
    AccessorStride = std::max(AccessorStride, 1);
    // A repaired read takes the components from the start of each item, whatever order the params
    // gave.
    for (int32_t I = 0; I < Components; ++I) Positions[I] = I;
    // Whole items that fit. Ten items of stride 3 need 9 * 3 + 0 + 2 + 1 = 30 values; with 24
    // present the count drops to 24 / 3 = 8.
    const int64_t Repaired = (Available - AccessorOffset) / AccessorStride;
    AccessorCount = static_cast<int32_t>(std::clamp<int64_t>(Repaired, INT32_MIN, INT32_MAX));
  }
  Count = AccessorCount;
  // Every item takes at least one value of the array (a negative count stays, and is refused).
  if (Count > Available) Count = Available;
  return Complete;
}

namespace {

// The value at Index, 0 outside the array (Outside set then).
inline float ColladaAccessed(const float* Values, int64_t Available, int64_t Index, bool& Outside) {
  // Outside is set but never cleared here, so one flag can collect the result of a whole loop and
  // lead to a single warning.
  if (Index < 0 || Index >= Available) {
    Outside = true;
    return 0;
  }
  return Values[Index];
}

void ColladaWarnOutside(const std::string& Id) {
  LogWarningFormat("Collada", "<accessor> of <source> \"%s\" reaches outside its <float_array>, reading 0 there", Id);
}

}  // namespace

// Components are located by param name, so their order in the file does not matter. A missing name
// returns false with Target untouched; otherwise Target is filled as far as possible, and false
// still tells that something was short or outside.
bool TColladaSource::ReadVectorsXYZ(TVector3List& Target) {
  int32_t Positions[3];
  const char* Names[3] = {"X", "Y", "Z"};
  for (int I = 0; I < 3; ++I) {
    Positions[I] = ParamIndex(Names[I]);
    if (Positions[I] < 0) {
      LogWarningFormat("Collada", "Missing \"%s\" parameter (for 3D vector) in this <source>", std::string(Names[I]));
      return false;
    }
  }
  int64_t Count;
  const bool Complete = PrepareRead(Positions, 3, Count);
  Target.SetCount(Count);
  TVector3* Out = Target.ItemsPointer();
  const float* Values = FloatValues.ItemsPointer();
  const int64_t Available = FloatValues.Count();
  const int64_t Stride = AccessorStride, Offset = AccessorOffset;
  bool Outside = false;
  for (int64_t I = 0; I < Count; ++I) {
    // Computed in 64 bits, since a large stride times the item number could overflow 32. With
    // stride 3 and offset 0, item 2 starts at value 6.
    const int64_t Base = I * Stride + Offset;
    Out[I] = TVector3(ColladaAccessed(Values, Available, Base + Positions[0], Outside),
                      ColladaAccessed(Values, Available, Base + Positions[1], Outside),
                      ColladaAccessed(Values, Available, Base + Positions[2], Outside));
  }
  if (Outside) ColladaWarnOutside(Id);
  return Complete && !Outside;
}

// Works like ReadVectorsXYZ for two components. Each one falls back on its own, S to U and T to V,
// so mixed names are accepted too.
bool TColladaSource::ReadVectorsST(TVector2List& Target) {
  int32_t Positions[2] = {ParamIndex("S"), ParamIndex("T")};
  if (Positions[0] < 0) Positions[0] = ParamIndex("U");
  if (Positions[0] < 0) {
    LogWarning("Collada", "Missing \"S\" or \"U\" parameter (1st component of 2D tex coord) in this <source>");
    return false;
  }
  if (Positions[1] < 0) Positions[1] = ParamIndex("V");
  if (Positions[1] < 0) {
    LogWarning("Collada", "Missing \"T\" or \"V\" parameter (2nd component of 2D tex coord) in this <source>");
    return false;
  }
  int64_t Count;
  const bool Complete = PrepareRead(Positions, 2, Count);
  Target.SetCount(Count);
  TVector2* Out = Target.ItemsPointer();
  const float* Values = FloatValues.ItemsPointer();
  const int64_t Available = FloatValues.Count();
  const int64_t Stride = AccessorStride, Offset = AccessorOffset;
  bool Outside = false;
  for (int64_t I = 0; I < Count; ++I) {
    const int64_t Base = I * Stride + Offset;
    Out[I] = TVector2(ColladaAccessed(Values, Available, Base + Positions[0], Outside),
                      ColladaAccessed(Values, Available, Base + Positions[1], Outside));
  }
  if (Outside) ColladaWarnOutside(Id);
  return Complete && !Outside;
}

// Indexes -----------------------------------------------------------------------------------------

TIntegersParser::TIntegersParser(TDOMElement Element) { FText = ColladaTextView(Element, FStorage); }

// Delivers the next integer in Value. The end is remembered in FFinished, so further calls keep
// returning false, and Value keeps the last number read.
bool TIntegersParser::Next() {
  if (FFinished) return false;
  const std::string_view Token = NextColladaToken(FText, FPosition);
  if (Token.empty()) {
    FFinished = true;
    return false;
  }
  Value = ColladaTokenToInt(Token);
  return true;
}

TColladaIndexes::TColladaIndexes(TX3DNode* ATargetGeometry, int32_t AIntegersPerVertex, int32_t AVertexOffset,
                                 int32_t ATexCoordOffset, int32_t ANormalOffset)
    : TargetGeometry(ATargetGeometry),
      IntegersPerVertex(AIntegersPerVertex),
      VertexOffset(AVertexOffset),
      TexCoordOffset(ATexCoordOffset),
      NormalOffset(ANormalOffset) {
  // The index lists belong to the geometry node, and this object writes straight into them, so the
  // node must outlive it. Lists for texture coordinates and normals stay null when the primitive
  // has no such offset.
  if (auto* Faces = dynamic_cast<TIndexedFaceSetNode*>(TargetGeometry)) {
    FCoordIndex = &Faces->FdCoordIndex->Items();
    if (TexCoordOffset != -1) FTexCoordIndex = &Faces->FdTexCoordIndex->Items();
    if (NormalOffset != -1) FNormalIndex = &Faces->FdNormalIndex->Items();
  } else {
    // Anything that is not a face set is taken to be a line set, which is what
    // ReadColladaPrimitive makes; another node type would break this cast.
    FCoordIndex = &static_cast<TIndexedLineSetNode*>(TargetGeometry)->FdCoordIndex->Items();
  }
}

// Replaces the previous parser, so integers left over from an earlier p are dropped.
void TColladaIndexes::StartData(TDOMElement Element) { Reader = std::make_unique<TIntegersParser>(Element); }

// Takes one vertex worth of integers and keeps those at the known offsets; the others are consumed
// and ignored. Ending before the first integer is the normal end of data, ending later is
// reported.
bool TColladaIndexes::ReadVertex(TColladaVertex& Vertex) {
  Vertex = TColladaVertex();
  // With zero integers per vertex the loop would succeed without consuming anything, and callers
  // that read until failure would never stop.
  if (IntegersPerVertex <= 0 || !Reader) return false;
  for (int32_t I = 0; I < IntegersPerVertex; ++I) {
    if (!Reader->Next()) {
      if (I > 0) LogWarning("Collada", "Indexes in <p> suddenly end, in the middle of a vertex");
      return false;
    }
    // Inputs sharing an offset share the integer.
    const int32_t V = static_cast<int32_t>(Reader->Value);
    if (I == VertexOffset) Vertex.Coord = V;
    if (I == TexCoordOffset) Vertex.TexCoord = V;
    if (I == NormalOffset) Vertex.Normal = V;
  }
  return true;
}

// Appends to the active lists together, which keeps them the same length and lets one position
// describe the same corner in each.
void TColladaIndexes::AddVertex(const TColladaVertex& Vertex) {
  FCoordIndex->Add(Vertex.Coord);
  if (FTexCoordIndex) FTexCoordIndex->Add(Vertex.TexCoord);
  if (FNormalIndex) FNormalIndex->Add(Vertex.Normal);
}

bool TColladaIndexes::ReadAddVertex() {
  TColladaVertex V;
  if (!ReadVertex(V)) return false;
  AddVertex(V);
  return true;
}

// Geometries --------------------------------------------------------------------------------------

void TColladaReader::ReadColladaGeometries(TDOMElement Library) {
  for (TDOMElement E = Library.first_child(); E; E = E.next_sibling())
    if (ColladaIsNamed(E, "geometry")) ReadColladaGeometry(E);
}

namespace {

// Creates the geometry node for one primitive element, connects the shared mesh nodes and returns
// the object that will fill its indexes. The caller then runs the reading loop that suits the
// element kind. The inputs are walked once, both to attach sources and to learn how many integers
// a vertex takes.
std::unique_ptr<TColladaIndexes> ReadColladaPrimitive(TColladaReader& R, TColladaGeometry& Geometry, bool DoubleSided,
                                                      TColladaMeshState& Mesh, TDOMElement Element) {
  auto* Primitive = Geometry.Primitives.emplace_back(std::make_unique<TColladaPrimitive>()).get();
  // The primitive is already in the list, so numbering starts at 1: geometry "Box" gives
  // "Box_collada_primitive_1".
  const std::string Name = Format("%s_collada_primitive_%d", Geometry.Id, static_cast<int64_t>(Geometry.Primitives.size()));
  const std::string_view Kind = Element.name();
  TIndexedFaceSetNode* Faces = nullptr;
  if (Kind == "lines" || Kind == "linestrips") {
    auto* Lines = new TIndexedLineSetNode(Name, R.BaseUrl);
    Primitive->GeometryNode = Lines;
    Lines->FdCoord->SetValue(Mesh.Coord);
  } else {
    Faces = new TIndexedFaceSetNode(Name, R.BaseUrl);
    Primitive->GeometryNode = Faces;
    // A solid X3D face set may have its back faces culled, so double sided geometry must not be
    // solid.
    Faces->FdSolid->SetValue(!DoubleSided);
    // In radians, about 29 degrees; it controls smoothing where no normals are given.
    Faces->FdCreaseAngle->SetValue(0.5f);
    Faces->FdCoord->SetValue(Mesh.Coord);
  }
  Primitive->MaterialName = Element.attribute("material").value();
  // Older documents write the material as a reference, while Materials is keyed by the bare id.
  if (!R.Version14 && !Primitive->MaterialName.empty() && Primitive->MaterialName[0] == '#')
    Primitive->MaterialName.erase(0, 1);

  // A vertex is the largest offset plus one integers: inputs may share an offset. Inputs without
  // offsets (COLLADA 1.3) take one integer each.
  int32_t InputCount = 0, OffsetsEnd = 0, VertexOffset = 0, TexCoordOffset = -1, NormalOffset = -1;
  bool OffsetsGiven = false;
  for (TDOMElement Input = Element.first_child(); Input; Input = Input.next_sibling()) {
    if (!ColladaIsNamed(Input, "input")) continue;
    ++InputCount;
    if (int32_t Offset = 0; XmlTryAttributeInteger(Input, "offset", Offset)) {
      OffsetsGiven = true;
      // The upper test keeps Offset + 1 from overflowing, and negative offsets do not widen the
      // vertex.
      if (Offset >= 0 && Offset < INT32_MAX) OffsetsEnd = std::max(OffsetsEnd, Offset + 1);
    }
    const std::string_view Semantic = Input.attribute("semantic").value();
    const pugi::xml_attribute SourceAttr = Input.attribute("source");
    std::string_view SourceId = SourceAttr.value();
    if (!SourceId.empty() && SourceId[0] == '#') SourceId.remove_prefix(1);
    if (Semantic == "VERTEX") {
      // A wrong reference is reported, but the mesh's current positions are used anyway.
      if (!SourceAttr || !Mesh.Coord || std::string_view(SourceAttr.value()) != "#" + Mesh.Coord->X3DName())
        LogWarning("Collada",
                   "<input> with semantic=\"VERTEX\" (of primitive element within <mesh>) does not reference "
                   "<vertices> element within the same <mesh>");
      XmlTryAttributeInteger(Input, "offset", VertexOffset);
    } else if (Semantic == "TEXCOORD") {
      // Read before the checks that may skip this input, because its integers still occupy a place
      // in each vertex.
      XmlTryAttributeInteger(Input, "offset", TexCoordOffset);
      if (!Faces || !Mesh.PositionsComplete) continue;
      if (!SourceAttr) {
        LogWarning("Collada",
                   "Missing source for <input> with semantic=\"TEXCOORD\". We have texture coord indexes, but they will "
                   "be ignored, since we have no actual texture coords");
        continue;
      }
      // Builds a new node when the source differs from the last one; otherwise the points already
      // read are used again.
      if (!Mesh.TexCoord || Mesh.TexCoord->X3DName() != SourceId) {
        TColladaSource* Source = Mesh.Sources.FindId(SourceId);
        if (!Source) {
          LogWarningFormat("Collada", "<source> with id \"%s\" for texture coordinates not found", std::string(SourceId));
          continue;
        }
        // Earlier primitives may still hold the old node, so it is freed just when nobody does.
        FreeIfUnusedAndNil(Mesh.TexCoord);
        Mesh.TexCoord = new TTextureCoordinateNode(std::string(SourceId), R.BaseUrl);
        Source->ReadVectorsST(Mesh.TexCoord->FdPoint->Items());
      }
      Faces->FdTexCoord->SetValue(Mesh.TexCoord);
    } else if (Semantic == "NORMAL") {
      XmlTryAttributeInteger(Input, "offset", NormalOffset);
      if (!Faces || !Mesh.PositionsComplete) continue;
      if (!SourceAttr) {
        LogWarning("Collada",
                   "Missing source for <input> with semantic=\"NORMAL\". We have normal indexes, but they will be "
                   "ignored, since we have no actual normals");
        continue;
      }
      // Same sharing as for texture coordinates: primitives that name one normal source in a row
      // point to one node.
      if (!Mesh.Normal || Mesh.Normal->X3DName() != SourceId) {
        TColladaSource* Source = Mesh.Sources.FindId(SourceId);
        if (!Source) {
          LogWarningFormat("Collada", "<source> with id \"%s\" for normals not found", std::string(SourceId));
          continue;
        }
        FreeIfUnusedAndNil(Mesh.Normal);
        Mesh.Normal = new TNormalNode(std::string(SourceId), R.BaseUrl);
        Source->ReadVectorsXYZ(Mesh.Normal->FdVector->Items());
      }
      Faces->FdNormal->SetValue(Mesh.Normal);
    }
  }
  // Offsets 0, 1, 1 give an end of 2, so two integers per vertex although there are three inputs.
  // Without offsets, three inputs mean three integers.
  const int32_t IntegersPerVertex = OffsetsGiven ? std::max(OffsetsEnd, 1) : InputCount;
  return std::make_unique<TColladaIndexes>(Primitive->GeometryNode, IntegersPerVertex, VertexOffset, TexCoordOffset,
                                           NormalOffset);
}

// Makes the position node that the primitives after it will use, filled from the first POSITION
// input whose source is known. That source must come earlier in the mesh, since it is looked up
// right away.
void ReadColladaVertices(TColladaReader& R, TColladaMeshState& Mesh, TDOMElement Vertices) {
  if (Mesh.Coord) {
    LogWarning("Collada", "<vertices> specified multiple times within a geometry");
    // Primitives read before keep the old node; later ones get the new one.
    FreeIfUnusedAndNil(Mesh.Coord);
  }
  Mesh.Coord = new TCoordinateNode(Vertices.attribute("id").value(), R.BaseUrl);
  Mesh.PositionsComplete = true;
  for (TDOMElement Input = Vertices.first_child(); Input; Input = Input.next_sibling()) {
    if (!ColladaIsNamed(Input, "input") || std::string_view(Input.attribute("semantic").value()) != "POSITION")
      continue;
    const std::string_view Source = Input.attribute("source").value();
    if (Source.empty() || Source[0] != '#') continue;
    if (TColladaSource* S = Mesh.Sources.FindId(Source.substr(1))) {
      Mesh.PositionsComplete = S->ReadVectorsXYZ(Mesh.Coord->FdPoint->Items());
      // Further inputs are not looked at once positions have been read.
      return;
    }
    LogWarningFormat("Collada",
                     "Source attribute (of <input> element within <vertices>) references non-existing source \"%s\"",
                     std::string(Source.substr(1)));
  }
  LogWarning("Collada",
             "<vertices> element has no <input> child with semantic=\"POSITION\" and some source attribute");
}

// Read-adds until the data ends, then a separator (polygons, linestrips: one item per p).
void ReadColladaIndexedRuns(TColladaIndexes& Indexes, TDOMElement Element) {
  for (TDOMElement P = Element.first_child(); P; P = P.next_sibling()) {
    if (!ColladaIsNamed(P, "p")) continue;
    Indexes.StartData(P);
    while (Indexes.ReadAddVertex()) {
    }
    // Written after each p, even one without indexes, so runs never merge.
    Indexes.AddSeparator();
  }
}

// Groups of N read-adds with a separator after each, until the data ends (triangles, lines).
void ReadColladaIndexedGroups(TColladaIndexes& Indexes, TDOMElement Element, int N) {
  const TDOMElement P = ColladaChild(Element, "p");
  if (!P) return;
  Indexes.StartData(P);
  for (;;) {
    for (int I = 0; I < N; ++I)
      if (!Indexes.ReadAddVertex()) return;
    Indexes.AddSeparator();
  }
}

// Each number in vcount says how many vertices of p form the next polygon: "4 3" yields a quad, a
// separator, a triangle and a separator. Reading stops at whichever list ends first, and just a
// short p is reported.
void ReadColladaPolylist(TColladaIndexes& Indexes, TDOMElement Element) {
  const TDOMElement P = ColladaChild(Element, "p");
  const TDOMElement VCount = ColladaChild(Element, "vcount");
  if (!P || !VCount) return;
  Indexes.StartData(P);
  TIntegersParser Counts(VCount);
  while (Counts.Next()) {
    for (int64_t I = 0; I < Counts.Value; ++I)
      if (!Indexes.ReadAddVertex()) {
        LogWarning("Collada", "Unexpected end of <p> data in <polylist>");
        return;
      }
    Indexes.AddSeparator();
  }
}

// Unrolls each p into separate triangles. Vertices are read without being added at once, because
// later triangles use them again.
void ReadColladaFansOrStrips(TColladaIndexes& Indexes, TDOMElement Element, bool Strips) {
  for (TDOMElement P = Element.first_child(); P; P = P.next_sibling()) {
    if (!ColladaIsNamed(P, "p")) continue;
    Indexes.StartData(P);
    TColladaVertex A, B, C, D;
    // Fewer than three vertices make no triangle, so the p is skipped and nothing is added.
    if (!Indexes.ReadVertex(A) || !Indexes.ReadVertex(B) || !Indexes.ReadVertex(C)) continue;
    Indexes.AddVertex(A);
    Indexes.AddVertex(B);
    Indexes.AddVertex(C);
    Indexes.AddSeparator();
    // Tells which of the two kept vertices is the older one and is replaced next in a strip.
    bool Flag = true;
    while (Indexes.ReadVertex(D)) {
      if (Strips) {
        // Putting C before B keeps the winding the same along the strip. Vertices 0 1 2 3 4 5
        // become 0 1 2, then 2 1 3, 2 3 4 and 4 3 5.
        Indexes.AddVertex(C);
        Indexes.AddVertex(B);
        Indexes.AddVertex(D);
        Indexes.AddSeparator();
        if (Flag)
          B = D;
        else
          C = D;
        Flag = !Flag;
      } else {
        // A stays the hub of the fan: 0 1 2 3 4 becomes 0 1 2, 0 2 3 and 0 3 4.
        Indexes.AddVertex(A);
        Indexes.AddVertex(C);
        Indexes.AddVertex(D);
        Indexes.AddSeparator();
        C = D;
      }
    }
  }
}

}  // namespace

// Walks the mesh children once, in document order, passing the state from one to the next: sources
// are stored, vertices turn one of them into positions, and primitives refer to both. An element
// that comes before what it refers to finds it missing.
void TColladaReader::ReadColladaGeometry(TDOMElement GeometryElement) {
  const std::string Id = GeometryElement.attribute("id").value();
  const bool DoubleSided = ColladaMayaDoubleSided(GeometryElement);
  // Listed before the mesh is looked for, so a geometry without one stays in the list with no
  // primitives.
  TColladaGeometry* Geometry = Geometries.Add(std::make_unique<TColladaGeometry>(Id));
  const TDOMElement MeshElement = ColladaChild(GeometryElement, "mesh");
  if (!MeshElement) return;

  // Lives until the end of this method, after the primitives have taken the nodes they need; its
  // destructor then frees the rest.
  TColladaMeshState Mesh;
  for (TDOMElement E = MeshElement.first_child(); E; E = E.next_sibling()) {
    if (E.type() != pugi::node_element) continue;
    const std::string_view Name = E.name();
    if (Name == "source") {
      Mesh.Sources.Add(ReadColladaSource(E));
    } else if (Name == "vertices") {
      ReadColladaVertices(*this, Mesh, E);
    } else if (Name == "polygons" || Name == "linestrips") {
      // The index object is a temporary that lasts until the end of this statement, long enough
      // for the reading loop to fill the node; the primitive itself is kept by Geometry.
      ReadColladaIndexedRuns(*ReadColladaPrimitive(*this, *Geometry, DoubleSided, Mesh, E), E);
    } else if (Name == "polylist") {
      ReadColladaPolylist(*ReadColladaPrimitive(*this, *Geometry, DoubleSided, Mesh, E), E);
    } else if (Name == "triangles") {
      // The last argument is the number of vertices per item, 3 for a triangle and 2 for a line
      // segment below.
      ReadColladaIndexedGroups(*ReadColladaPrimitive(*this, *Geometry, DoubleSided, Mesh, E), E, 3);
    } else if (Name == "lines") {
      ReadColladaIndexedGroups(*ReadColladaPrimitive(*this, *Geometry, DoubleSided, Mesh, E), E, 2);
    } else if (Name == "trifans" || Name == "tristrips") {
      ReadColladaFansOrStrips(*ReadColladaPrimitive(*this, *Geometry, DoubleSided, Mesh, E), E, Name == "tristrips");
    } else {
      LogWarningFormat("Collada", "Element \"%s\" within <mesh> not supported", std::string(Name));
    }
  }
}

}  // namespace tavrel
