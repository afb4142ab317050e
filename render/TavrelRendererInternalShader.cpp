// The shader of a shape, first half: the source lists and the hash, the feature calls that
// record what the shape needs, and the plugs that join code.
#include "render/TavrelRendererInternalShader.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "math/TavrelVectorGeometry.h"
#include "render/TavrelInternalShaderCode.h"
#include "render/TavrelRendererInternalShaderText.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/generated/X3DNodesShaders.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace tavrel {

using internal::AppendFixed;
using internal::AppendInteger;
using internal::ShaderNL;

namespace {

TToneMapping ToneMappingValue = tmNone;

constexpr std::string_view PlugDeclarationsMarker = "/* PLUG-DECLARATIONS */";
constexpr std::string_view PlugDeclarationsEarlyMarker = "/* PLUG-DECLARATIONS-EARLY */";
constexpr std::string_view EyeWorldSpaceLibraryUrl = "tavrel-shader:/EyeWorldSpace.glsl";

bool PlugIdentifierChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}
bool PlugWhitespace(char C) { return C == '\t' || C == '\n' || C == '\r' || C == ' '; }

// The next plug function of Code from Pos: its name and its parameters in parentheses. Pos
// becomes where the occurrence starts (or, for skipped ones, where scanning goes on).
bool FindPlugName(const std::string& Code, size_t& Pos, std::string& Name, std::string& Parameters) {
  // For "void PLUG_vertex_eye_space(inout vec4 v)" Name becomes vertex_eye_space and Parameters
  // "(inout vec4 v)", parentheses included, ready for a forward declaration.
  constexpr std::string_view Start = "PLUG_";
  for (;;) {
    const size_t P = Code.find(Start, Pos);
    if (P == std::string::npos) {
      Name.clear();
      return false;
    }
    const size_t NameStart = P + Start.size();
    // Moving on before the tests below lets them simply continue: the same occurrence is not met
    // again and the loop comes to an end.
    Pos = NameStart;
    // The prefix must stand at the start or after whitespace, so a definition like "void PLUG_a("
    // counts while "(PLUG_a" or "myPLUG_a" is passed over.
    if (P > 0 && !PlugWhitespace(Code[P - 1])) continue;
    size_t NameEnd = NameStart;
    while (NameEnd < Code.size() && PlugIdentifierChar(Code[NameEnd])) ++NameEnd;
    if (NameEnd == NameStart) continue;
    size_t Open = NameEnd;
    while (Open < Code.size() && PlugWhitespace(Code[Open])) ++Open;
    if (Open >= Code.size()) {
      LogWrite("Shader", "PLUG declaration unexpected end (no opening parenthesis \"(\") ");
      continue;
    }
    if (Code[Open] != '(') {
      LogWrite("Shader", Format("PLUG declaration unexpected character \"%s\" (expected opening parenthesis \"(\") in \"%s\"",
                                Code[Open], Code));
      continue;
    }
    int32_t Depth = 0;
    size_t Close = Open;
    for (; Close < Code.size(); ++Close) {
      if (Code[Close] == '(') {
        ++Depth;
      } else if (Code[Close] == ')') {
        if (--Depth == 0) break;
      }
    }
    if (Close >= Code.size()) {
      LogWrite("Shader", "PLUG declaration unexpected end (no closing parenthesis \")\")");
      continue;
    }
    Name.assign(Code, NameStart, NameEnd - NameStart);
    Parameters.assign(Code, Open, Close - Open + 1);
    Pos = P;
    return true;
  }
}

bool IsEffectNode(const TX3DNode* Node) { return Node && Node->InheritsFrom(TEffectNode::StaticClassInfo()); }

}  // namespace

TToneMapping ToneMapping() { return ToneMappingValue; }
void SetToneMapping(TToneMapping Value) { ToneMappingValue = Value; }

// ---------------------------------------------------------------------------------------------
// Parts

namespace {

// The positions of "/*" in Text, appended to Comments with Base added.
void FindComments(std::string_view Text, uint32_t Base, std::vector<uint32_t>& Comments) {
  // Positions come out ascending, and a Base at the end of the buffer keeps the list sorted, which
  // the binary search in Find needs.
  const char* const Begin = Text.data();
  const char* const End = Begin + Text.size();
  for (const char* P = Begin; P < End;) {
    const void* Slash = std::memchr(P, '/', static_cast<size_t>(End - P));
    if (!Slash) break;
    const char* S = static_cast<const char*>(Slash);
    if (S + 1 < End && S[1] == '*') Comments.push_back(Base + static_cast<uint32_t>(S - Begin));
    P = S + 1;
  }
}

// The comment index of a static text, made on its first use.
const std::vector<uint32_t>& StaticComments(std::string_view Text) {
  // The key is the address, not the characters, so a static text must stay unchanged in place for
  // the life of the process. Pieces keep pointers to these vectors; an unordered_map does not move
  // its elements when it grows.
  static std::unordered_map<const char*, std::vector<uint32_t>> Index;
  auto It = Index.find(Text.data());
  if (It == Index.end()) {
    It = Index.emplace(Text.data(), std::vector<uint32_t>()).first;
    FindComments(Text, 0, It->second);
  }
  return It->second;
}

}  // namespace

// A static text is referenced where it lies. Other text is copied to the end of FBuffer and known
// by its offset, since a pointer would dangle when the buffer grows: 20 characters added to a
// buffer of 100 make a piece with offset 100 and size 20.
TShaderPart::TPiece TShaderPart::MakePiece(std::string_view Text, bool Static) {
  if (Static) return TPiece{Text.data(), &StaticComments(Text), 0, static_cast<uint32_t>(Text.size())};
  const auto Offset = static_cast<uint32_t>(FBuffer.size());
  FBuffer.append(Text);
  FindComments(Text, Offset, FBufferComments);
  return TPiece{nullptr, nullptr, Offset, static_cast<uint32_t>(Text.size())};
}

void TShaderPart::Assign(std::string_view Text, bool Static) {
  // A text of this part's own storage is copied first.
  std::string Copy;
  // The copy is needed because the resets below would destroy the very characters Text points to.
  if (!Static && !Text.empty() && FFinished && Text.data() >= FFinished->data() &&
      Text.data() < FFinished->data() + FFinished->size()) {
    Copy.assign(Text);
    Text = Copy;
  } else if (!Static && !Text.empty() &&
      ((Text.data() >= FBuffer.data() && Text.data() < FBuffer.data() + FBuffer.size()) ||
       (Text.data() >= FText.data() && Text.data() < FText.data() + FText.size()))) {
    Copy.assign(Text);
    Text = Copy;
  }
  FFinished.reset();
  FPieces.clear();
  FBuffer.clear();
  FBufferComments.clear();
  FSize = 0;
  FTextValid = false;
  if (!Text.empty()) {
    FPieces.push_back(MakePiece(Text, Static));
    FSize = Text.size();
  }
}

// Takes the characters without copying them. The caller's string gets the part's former buffer,
// emptied, whose capacity can then serve the next text.
void TShaderPart::AssignSwapping(std::string& Text) {
  FFinished.reset();
  FPieces.clear();
  FBuffer.swap(Text);
  Text.clear();
  FBufferComments.clear();
  FindComments(FBuffer, 0, FBufferComments);
  FSize = FBuffer.size();
  FTextValid = false;
  if (FSize > 0) FPieces.push_back(TPiece{nullptr, nullptr, 0, static_cast<uint32_t>(FSize)});
}

// Joins the pieces on first use after a change and keeps the result; the returned reference holds
// only until the part is changed.
const std::string& TShaderPart::Text() const {
  if (FFinished) return *FFinished;
  if (!FTextValid) {
    FText.clear();
    FText.reserve(FSize);
    for (const TPiece& P : FPieces) FText.append(PieceData(P) + P.Offset, P.Size);
    FTextValid = true;
  }
  return FText;
}

// Shares the string with its other owners and builds neither pieces nor a comment index until an
// edit calls Unfinish. Text must not be null.
void TShaderPart::AssignFinished(std::shared_ptr<const std::string> Text) {
  FPieces.clear();
  FBuffer.clear();
  FBufferComments.clear();
  FTextValid = false;
  FSize = Text->size();
  FFinished = std::move(Text);
}

// The shared string is const and may have other users, so an edit first makes a private copy, held
// as a single piece.
void TShaderPart::Unfinish() {
  if (!FFinished) return;
  FBuffer = *FFinished;
  FFinished.reset();
  FBufferComments.clear();
  FindComments(FBuffer, 0, FBufferComments);
  FPieces.clear();
  if (FSize > 0) FPieces.push_back(TPiece{nullptr, nullptr, 0, static_cast<uint32_t>(FSize)});
}

size_t TShaderPart::Find(std::string_view Pattern, size_t From) const {
  if (FFinished) return FFinished->find(Pattern, From);
  // Patterns that do not open a comment are looked for in the joined text. The others are tried
  // just at indexed comment starts and must lie within one piece; a marker split between two
  // pieces is not found.
  if (Pattern.size() < 2 || Pattern[0] != '/' || Pattern[1] != '*') return Text().find(Pattern, From);
  size_t Global = 0;
  for (const TPiece& P : FPieces) {
    const size_t End = Global + P.Size;
    if (End > From) {
      const std::vector<uint32_t>& Comments = PieceComments(P);
      // Converts From into the piece's own storage. With Global 100, Offset 40, Size 50 and From
      // 120 the search covers 60 to 90, and a comment at 70 is returned as 100 + 30 = 130. The
      // bounds also keep out comments of other pieces, as those in FBuffer share one index.
      const uint32_t Start = P.Offset + static_cast<uint32_t>(From > Global ? From - Global : 0);
      const uint32_t Stop = P.Offset + P.Size;
      const char* Data = PieceData(P);
      // Past "/*", most comments differ in their next characters: those are compared first.
      const size_t Rest = Pattern.size() - 2;
      const char* const Tail = Pattern.data() + 2;
      // The length test comes before the comparison, so no characters past the piece are read; a
      // Rest of 0 means the pattern is the bare opening and has no next character.
      for (auto It = std::lower_bound(Comments.begin(), Comments.end(), Start); It != Comments.end() && *It < Stop; ++It)
        if (*It + Pattern.size() <= Stop && (Rest == 0 || (Data[*It + 2] == Tail[0] &&
                                                            std::memcmp(Data + *It + 2, Tail, Rest) == 0)))
          return Global + (*It - P.Offset);
    }
    Global = End;
  }
  return std::string::npos;
}

// Returns the index of the piece that starts at Pos, cutting one in two if needed: with sizes 10
// and 20, Pos 15 gives 10, 5, 15 and index 2. The halves share their text and comment index. A Pos
// at or past the end gives the number of pieces.
size_t TShaderPart::SplitAt(size_t Pos) {
  size_t Global = 0;
  for (size_t K = 0; K < FPieces.size(); ++K) {
    if (Pos == Global) return K;
    const size_t End = Global + FPieces[K].Size;
    if (Pos < End) {
      TPiece Second = FPieces[K];
      const auto Inner = static_cast<uint32_t>(Pos - Global);
      FPieces[K].Size = Inner;
      Second.Offset += Inner;
      Second.Size -= Inner;
      FPieces.insert(FPieces.begin() + static_cast<std::ptrdiff_t>(K + 1), Second);
      return K + 1;
    }
    Global = End;
  }
  return FPieces.size();
}

void TShaderPart::Insert(size_t Pos, std::string_view Text, bool Static) {
  if (Text.empty()) return;
  // Unfinish comes first because it overwrites FBuffer, to which MakePiece appends.
  Unfinish();
  const TPiece Piece = MakePiece(Text, Static);
  const size_t K = SplitAt(Pos);
  FPieces.insert(FPieces.begin() + static_cast<std::ptrdiff_t>(K), Piece);
  FSize += Text.size();
  FTextValid = false;
}

void TShaderPart::Replace(size_t Pos, size_t Count, std::string_view Text, bool Static) {
  Unfinish();
  // The range must stay inside the text, as FSize is lowered by Count unchecked. The second cut
  // falls at or after First and leaves that index valid.
  const size_t First = SplitAt(Pos);
  const size_t Last = SplitAt(Pos + Count);
  FPieces.erase(FPieces.begin() + static_cast<std::ptrdiff_t>(First),
                FPieces.begin() + static_cast<std::ptrdiff_t>(Last));
  FSize -= Count;
  FTextValid = false;
  if (Text.empty()) return;
  FPieces.insert(FPieces.begin() + static_cast<std::ptrdiff_t>(First), MakePiece(Text, Static));
  FSize += Text.size();
}

// The view ends with its piece, not with the part, and is good only until the part changes. Past
// the end it is empty.
std::string_view TShaderPart::PieceFrom(size_t Pos) const {
  if (FFinished) return Pos < FSize ? std::string_view(*FFinished).substr(Pos) : std::string_view();
  size_t Global = 0;
  for (const TPiece& P : FPieces) {
    const size_t End = Global + P.Size;
    if (Pos < End) return std::string_view(PieceData(P) + P.Offset + (Pos - Global), End - Pos);
    Global = End;
  }
  return std::string_view();
}

// ---------------------------------------------------------------------------------------------
// Source lists

TShaderPart& TShaderSourceList::Add(std::string_view Text, bool Static) {
  // FCount is the number of parts in use; FParts may be longer, holding parts left from earlier
  // use with their buffers. They are separate allocations, so a reference to a part survives
  // growth of the vector.
  if (static_cast<size_t>(FCount) == FParts.size()) FParts.push_back(std::make_unique<TShaderPart>());
  TShaderPart& Part = *FParts[static_cast<size_t>(FCount++)];
  Part.Assign(Text, Static);
  return Part;
}

TShaderPart& TShaderSourceList::AddSwapping(std::string& Text) {
  if (static_cast<size_t>(FCount) == FParts.size()) FParts.push_back(std::make_unique<TShaderPart>());
  TShaderPart& Part = *FParts[static_cast<size_t>(FCount++)];
  Part.AssignSwapping(Text);
  return Part;
}

TShaderPart& TShaderSourceList::AddFinished(std::shared_ptr<const std::string> Text) {
  if (static_cast<size_t>(FCount) == FParts.size()) FParts.push_back(std::make_unique<TShaderPart>());
  TShaderPart& Part = *FParts[static_cast<size_t>(FCount++)];
  Part.AssignFinished(std::move(Text));
  return Part;
}

// Adds at the end and rotates the part into place: A B C with Index 1 becomes A N B C. Index may
// run from 0 to the former count.
TShaderPart& TShaderSourceList::Insert(int32_t Index, std::string_view Text, bool Static) {
  Add(Text, Static);
  std::rotate(FParts.begin() + Index, FParts.begin() + (FCount - 1), FParts.begin() + FCount);
  return *FParts[static_cast<size_t>(Index)];
}

// The removed part is parked just behind the parts in use, where the next Add takes it up again.
void TShaderSourceList::Delete(int32_t Index) {
  MoveToEnd(Index);
  --FCount;
}

void TShaderSourceList::MoveToEnd(int32_t Index) {
  std::rotate(FParts.begin() + Index, FParts.begin() + Index + 1, FParts.begin() + FCount);
}

void TShaderSource::Clear() {
  for (TShaderSourceList& L : FLists) L.Clear();
}

// Other's code goes only to the types this source already has code for, and part 0 of
// SkipFirstOfType is left out. Other must be another object, since the loop reads its count anew
// while adding.
void TShaderSource::Append(const TShaderSource& Other, TShaderType SkipFirstOfType) {
  for (int T = 0; T < 3; ++T) {
    TShaderSourceList& Own = FLists[T];
    if (Own.Empty()) continue;
    const TShaderSourceList& From = Other.FLists[T];
    for (int32_t I = T == SkipFirstOfType ? 1 : 0; I < From.Count(); ++I) Own.Add(From[I].Text());
  }
}

// ---------------------------------------------------------------------------------------------
// Hash

void TShaderCodeHash::AddPointer(const TX3DNode* Node, uint32_t Multiplier) {
  if (!Node) return;
  // The node goes in by serial number; an address could be given to another node after this one is
  // freed. Sum and XorValue both ignore the order of calls, and Terms, if set, receive the number
  // before it is cut to 32 bits.
  const uint32_t T = static_cast<uint32_t>(Node->SerialNumber()) * Multiplier;
  Sum += T;
  XorValue ^= T;
  if (Terms) {
    Terms->push_back({TShaderCodeHashTerm::tkPointer, static_cast<int64_t>(Node->SerialNumber())});
    Terms->push_back({TShaderCodeHashTerm::tkPointer, Multiplier});
  }
}

void TShaderCodeHash::AddFloat(float Value, uint32_t Multiplier) {
  const float Scaled = Value * 1000.0f;
  const int64_t R = static_cast<int64_t>(std::nearbyint(Scaled));
  Sum += Multiplier * static_cast<uint32_t>(R + 1);
  if (Terms) {
    Terms->push_back({TShaderCodeHashTerm::tkFloat, R});
    Terms->push_back({TShaderCodeHashTerm::tkFloat, Multiplier});
  }
}

void TShaderCodeHash::AddEffects(const TMFNode* Effects, uint32_t Multiplier) {
  if (Effects) AddEffects(&Effects->ItemsList(), Multiplier);
}

void TShaderCodeHash::AddEffects(const TX3DNodeList* Effects, uint32_t Multiplier) {
  if (!Effects) return;
  for (int32_t I = 0; I < Effects->Count(); ++I) {
    TX3DNode* N = Effects->Items(I);
    // Disabled effects are passed over, as EnableEffect does when plugging, so switching one on or
    // off changes the hash.
    if (!IsEffectNode(N) || !static_cast<TEffectNode*>(N)->FdEnabled->Value()) continue;
    AddPointer(N, Multiplier);
    // The code of its parts as it stands now (a part written since makes another program).
    const TMFNode* Parts = static_cast<TEffectNode*>(N)->FdParts;
    for (int32_t K = 0; K < Parts->Count(); ++K)
      if (TX3DNode* Part = Parts->Items(K); Part && Part->InheritsFrom(TEffectPartNode::StaticClassInfo()))
        AddInteger(static_cast<int64_t>(static_cast<TEffectPartNode*>(Part)->SourceSerial() * 7927 * Multiplier));
  }
}

std::string TShaderCodeHash::ToString() const { return std::to_string(Sum) + "/" + std::to_string(XorValue); }

// ---------------------------------------------------------------------------------------------
// Life cycle

TShader::TShader() : FPools(std::make_unique<TPools>()) {
  FCodeHash.Terms = &FCodeHashTerms;
  Clear();
}

TShader::~TShader() = default;

// Returns a used shader to the state of a new one, and the constructor relies on it too. A field
// added to the class needs its line here, or the value of one shape carries over to the next.
void TShader::Clear() {
  Source.Clear();
  PlugIdentifiers = 0;
  FLightShadersCount = 0;
  FTextureCoordinateShaders.clear();
  FShadowMapShaders.Clear();
  FCodeHash.Clear();
  CodeHashFinalized = false;
  FUniformsNodes.clear();
  TextureCoordGen.clear();
  FragmentEnd.clear();
  ClipPlanesCount = 0;
  ClipPlaneAlgorithm = cpClipVertex;
  ShadowSampling = ssSimple;
  ShadowMapsUsed = false;
  SelectedNode = nullptr;
  WarnMissingPlugs = true;
  BumpMapping = bmNone;
  NormalMapTextureUnit = 0;
  NormalMapTextureCoordinatesId = 0;
  NormalScale = 1;
  HeightMapInAlpha = false;
  HeightMapScale = 0;
  SkinEnabled = false;
  JointTextureUnit = -1;
  SkinJointMatrices = nullptr;
  for (TSurfaceTextureSlot& S : SurfaceTextures) {
    S.Enabled = false;
    S.TextureUnit = 0;
    S.TextureCoordinatesId = 0;
    S.UniformTextureName.clear();
    S.TextureType = tt2D;
  }
  for (int32_t I = 0; I < SurfaceTextureCount; ++I) SurfaceTextures[I].Kind = static_cast<TSurfaceTexture>(I);
  FogEnabled = false;
  FogType = ftLinear;
  FogCoordinateSource = fcDepth;
  FogColor = TVector3();
  FogVisibilityRange = 0;
  HasGeometryMain = false;
  TextureMatrixUnits.clear();
  NeedsCameraInverseMatrix = false;
  NeedsMirrorPlaneTexCoords = false;
  TexGenNeedsNormals = false;
  ShaderLibraries = {};
  PhongShading = false;
  LightingModel = lmPhong;
  AlphaTestEnabled = false;
  AppearanceEffectsNode = nullptr;
  GroupEffects = nullptr;
  MaterialInfo = nullptr;
  Lighting = false;
  ColorPerVertexType = ctNone;
  ColorPerVertexMode = cmReplace;
  ShapeBoundingBox = nullptr;
  ShapeBoundingBoxData = nullptr;
  FShapeBoxInWorldKnown = false;
  // This list holds plain pointers into the pools, so it is emptied before they are released.
  FDynamicUniforms.clear();
  FPools->Release();
  SceneModelview = TMatrix4::Identity();
  SceneTransform = TMatrix4::Identity();
  LightsIgnoreRadius = false;
  MirrorPlaneUniforms = nullptr;
  RenderingCamera = nullptr;
  MainTextureCoordinateId = -1;
  GammaCorrection = false;
  MultiTextureColor = TVector4{1, 1, 1, 1};
  SkinJointTextureUnit = -1;
  FTextureDeclarationsPlaced = false;
  FLightsPlugged = false;
  FBumpMappingPlugged = false;
  FParallaxPlugged = false;
  FAssembled = false;
  FAssemblyWarnings = 0;
}

void TShader::Initialize(bool APhongShading) {
  PhongShading = APhongShading;
  // The two template sets differ in code, so the choice enters the hash, as 877 with Phong shading
  // and 0 without. The templates become part 0 of their lists, the place several plugs address by
  // index, so they must be here before code is plugged.
  Hash().AddInteger(877 * int64_t{APhongShading});
  Source[stVertex].Clear();
  Source[stVertex].Add(APhongShading ? glsl::template_phong_vs : glsl::template_gouraud_vs, true);
  Source[stFragment].Clear();
  Source[stFragment].Add(APhongShading ? glsl::template_phong_fs : glsl::template_gouraud_fs, true);
  Source[stGeometry].Clear();
  Source[stGeometry].Add(glsl::geometry_default_gs, true);
}

// Once CodeHash has finished the hash, feature calls write to a discarded one, so a hash already
// handed out stays fixed.
TShaderCodeHash& TShader::Hash() { return CodeHashFinalized ? FDiscardedHash : FCodeHash; }

// ---------------------------------------------------------------------------------------------
// Features

void TShader::EnableLighting() {
  Lighting = true;
  Hash().AddInteger(7);
}

void TShader::EnableColorPerVertex(TColorPerVertexMode Mode, TColorPerVertexType Type) {
  ColorPerVertexMode = Mode;
  ColorPerVertexType = Type;
  // 630 is 29 + 601, so a Mode and Type of 0 still change the hash.
  Hash().AddInteger(int64_t{Mode} * 29 + int64_t{Type} * 601 + 630);
}

void TShader::EnableLight(int32_t Number, const TLightInstance& Light) {
  if (static_cast<size_t>(FLightShadersCount) == FLightShaders.size())
    FLightShaders.push_back(std::make_unique<TLightShader>());
  TLightShader& L = *FLightShaders[static_cast<size_t>(FLightShadersCount++)];
  L.Reset();
  L.Shader = this;
  L.RenderingCamera = RenderingCamera;
  L.LightInstance = Light;
  L.Node = Light.Node && Light.Node->InheritsFrom(TAbstractLightNode::StaticClassInfo())
               ? static_cast<TAbstractLightNode*>(Light.Node)
               : nullptr;
  // Libraries have to be asked for before the hash is finished, since a new one adds a term.
  if (L.Node && L.Node->FdEffects->Count() > 0) RequestShaderLibraries(L.Node->FdEffects);
  L.Prepare(Hash(), Number);
}

TLightShader* TShader::FindLightShader(const TX3DNode* Node) {
  for (int32_t I = 0; I < FLightShadersCount; ++I)
    if (FLightShaders[static_cast<size_t>(I)]->Node == Node) return FLightShaders[static_cast<size_t>(I)].get();
  return nullptr;
}

void TShader::EnableClipPlane(int32_t Index, const TVector4& Plane, bool ForceDiscard) {
  ++ClipPlanesCount;
  const TGLFeatures* F = GLFeatures();
  // Without clip distances in shaders GL clips by its own plane, transformed by the modelview
  // current now; with no features there are no GL calls, just the record. Otherwise the plane goes
  // to eye space through SceneModelview, which must be set before, and travels as a uniform. One
  // algorithm is kept for all planes, that of the last call.
  if (!F || F->EnableFixedFunction || !F->ShaderClipDistance) {
    ClipPlaneAlgorithm = cpClipVertex;
    if (F) {
      GLClipPlane(GL_CLIP_PLANE0 + static_cast<uint32_t>(Index),
                  TVector4Double{Plane.X, Plane.Y, Plane.Z, Plane.W});
      glEnable(GL_CLIP_PLANE0 + static_cast<GLenum>(Index));
    }
  } else {
    if (ForceDiscard) {
      ClipPlaneAlgorithm = cpDiscard;
    } else {
      ClipPlaneAlgorithm = cpClipDistance;
      glEnable(GL_CLIP_DISTANCE0 + static_cast<GLenum>(Index));
    }
    AddDynamicVec4(NumberedName("tavrel_ClipPlane", Index), false).Value = PlaneTransform(Plane, SceneModelview);
  }
  Hash().AddInteger(2003);
}

// Goes by the algorithm of the last EnableClipPlane, so it has to run before Clear sets that back
// to cpClipVertex.
void TShader::DisableClipPlane(int32_t Index) {
  if (!GLFeatures()) return;
  switch (ClipPlaneAlgorithm) {
    case cpClipVertex: glDisable(GL_CLIP_PLANE0 + static_cast<GLenum>(Index)); break;
    case cpClipDistance: glDisable(GL_CLIP_DISTANCE0 + static_cast<GLenum>(Index)); break;
    case cpDiscard: break;
  }
}

// The threshold is written into the code as a number, not passed as a uniform, so it belongs in
// the hash. A second call adds a second test.
void TShader::EnableAlphaTest(float Threshold) {
  AlphaTestEnabled = true;
  FragmentEnd += "if (gl_FragColor.a < ";
  AppendFixed(FragmentEnd, Threshold, 4);
  FragmentEnd += ")";
  FragmentEnd += ShaderNL;
  FragmentEnd += "  discard;";
  FragmentEnd += ShaderNL;
  Hash().AddInteger(2011);
  Hash().AddFloat(Threshold, 2017);
}

void TShader::EnableShaderBumpMapping(TBumpMapping ABumpMapping, int32_t ANormalMapTextureUnit,
                                      int32_t ANormalMapTextureCoordinatesId, float ANormalScale,
                                      bool AHeightMapInAlpha, float AHeightMapScale) {
  BumpMapping = ABumpMapping;
  NormalMapTextureUnit = ANormalMapTextureUnit;
  NormalMapTextureCoordinatesId = ANormalMapTextureCoordinatesId;
  NormalScale = ANormalScale;
  HeightMapInAlpha = AHeightMapInAlpha;
  HeightMapScale = AHeightMapScale;
  // With bmNone the fields are stored and the hash stays as if this had not been called.
  if (BumpMapping == bmNone) return;
  Hash().AddInteger(int64_t{BumpMapping} * 47 + int64_t{NormalMapTextureUnit} * 373 +
                    int64_t{NormalMapTextureCoordinatesId} * 379 + int64_t{HeightMapInAlpha} * 383);
  Hash().AddFloat(HeightMapScale, 2203);
  Hash().AddFloat(NormalScale, 2281);
}

void TShader::EnableSurfaceTexture(TSurfaceTexture Kind, TTextureType TextureType, int32_t TextureUnit,
                                   int32_t TextureCoordinatesId, const std::string& UniformTextureName) {
  TSurfaceTextureSlot& S = SurfaceTextures[Kind];
  S.Enabled = true;
  S.Kind = Kind;
  S.TextureType = TextureType;
  S.TextureUnit = TextureUnit;
  S.TextureCoordinatesId = TextureCoordinatesId;
  S.UniformTextureName = UniformTextureName;
  // 6237 is 2087 + 2069 + 2081, so a type, unit and coordinates id of 0 still count. The factor of
  // Kind ties them to their slot: two textures swapping units change the hash, which a plain sum
  // would not show.
  Hash().AddInteger((int64_t{Kind} + 1) * 2063 *
                    (int64_t{TextureType} * 2087 + int64_t{TextureUnit} * 2069 + int64_t{TextureCoordinatesId} * 2081 +
                     6237));
}

void TShader::EnableFog(TFogType AFogType, TFogCoordinateSource CoordinateSource, const TVector3& Color,
                        float VisibilityRange) {
  FogEnabled = true;
  FogType = AFogType;
  FogCoordinateSource = CoordinateSource;
  FogColor = Color;
  FogVisibilityRange = VisibilityRange;
  // Range and color are uniforms and stay out of the hash, so fogs differing just in these can
  // share a program.
  AddDynamicSingle("tavrel_FogVisibilityRange").Value = VisibilityRange;
  AddDynamicVec3("tavrel_FogColor").Value = Color;
  Hash().AddInteger(int64_t{AFogType} * 67 + int64_t{CoordinateSource} * 709 + 776);
}

void TShader::ModifyFog(TFogType AFogType, TFogCoordinateSource CoordinateSource, float VisibilityRange) {
  FogType = AFogType;
  FogCoordinateSource = CoordinateSource;
  FogVisibilityRange = VisibilityRange;
  // Adds a term of its own and leaves that of EnableFog in place; 864 is 433 + 431, so values of 0
  // count as well.
  Hash().AddInteger(int64_t{CoordinateSource} * 433 + int64_t{AFogType} * 431 + 864);
}

void TShader::EnableShadowMap(int32_t TextureUnit, TGeneratedShadowMapNode* ShadowMapNode) {
  ShadowMapsUsed = true;
  FShadowMapShaders.Add(TShadowMapShader{TextureUnit, ShadowMapNode});
  Hash().AddInteger(int64_t{TextureUnit} * 6353);
  Hash().AddPointer(ShadowMapNode, 1);
}

void TShader::EnableSkin(const TMatrix4List* JointMatrices) {
  // The first call fixes the unit and the hash; later ones just change the matrices, which are
  // kept by pointer and must outlive their use. SkinJointTextureUnit has to be set before; at -1
  // it adds -5689 + 11378 = 5689.
  if (!SkinEnabled) {
    SkinEnabled = true;
    JointTextureUnit = SkinJointTextureUnit;
    Hash().AddInteger(5683);
    Hash().AddInteger(int64_t{JointTextureUnit} * 5689 + 11378);
  }
  SkinJointMatrices = JointMatrices;
}

bool TShader::EnableCustomShaderCode(const TMFNode* ShadersField, TX3DNode*& Node) {
  Node = nullptr;
  if (!ShadersField) return false;
  // The first ComposedShader with an empty or "GLSL" language is taken. Shaders before it are told
  // they are not selected, those after it are told nothing. Finding none returns false with Source
  // untouched.
  TComposedShaderNode* Usable = nullptr;
  for (int32_t I = 0; I < ShadersField->Count(); ++I) {
    TX3DNode* Item = ShadersField->Items(I);
    if (!Item) continue;
    if (Item->InheritsFrom(TComposedShaderNode::StaticClassInfo())) {
      auto* C = static_cast<TComposedShaderNode*>(Item);
      const std::string& Language = C->FdLanguage->Value();
      if (Language.empty() || Language == "GLSL") {
        Usable = C;
        break;
      }
    }
    if (Item->InheritsFrom(TAbstractShaderNode::StaticClassInfo()))
      static_cast<TAbstractShaderNode*>(Item)->EventIsSelected->SendAtSceneTime(false);
  }
  if (!Usable) return false;

  // The templates placed by Initialize go: custom code stands in for them entirely.
  Source.Clear();
  for (int32_t I = 0; I < Usable->FdParts->Count(); ++I) {
    TX3DNode* Item = Usable->FdParts->Items(I);
    if (!Item || !Item->InheritsFrom(TShaderPartNode::StaticClassInfo())) continue;
    auto* Part = static_cast<TShaderPartNode*>(Item);
    const std::string& Contents = Part->Contents();
    // The program is made of the text as it stands now: a part written since, told or not,
    // makes another.
    Hash().AddInteger(static_cast<int64_t>(Part->SourceSerial() * 7919));
    if (Contents.empty()) continue;
    // A type outside the range is pulled to its nearest end, so the list index stays valid: -1
    // gives 0, 7 gives 2.
    const auto Type = static_cast<TShaderType>(std::clamp(Part->GetType(), 0, 2));
    Source[Type].Add(Contents);
    if (Type == stGeometry) HasGeometryMain = true;
  }
  Usable->EventIsSelected->SendAtSceneTime(true);
  FUniformsNodes.push_back(Usable);
  SelectedNode = Usable;
  // Custom code need not hold the plug points of the templates, so effects that miss one bring no
  // warning.
  WarnMissingPlugs = false;
  Hash().AddPointer(Usable, 1);
  Node = Usable;
  return true;
}

// Records the node, its libraries and its hash; no code is plugged here. An empty list leaves the
// hash as it would be without the node.
void TShader::EnableAppearanceEffects(TX3DNode* Node) {
  AppearanceEffectsNode = Node;
  if (!Node || !Node->InheritsFrom(TAppearanceNode::StaticClassInfo())) return;
  const TMFNode* Effects = static_cast<TAppearanceNode*>(Node)->FdEffects;
  if (Effects->Count() == 0) return;
  RequestShaderLibraries(Effects);
  Hash().AddEffects(Effects, 1);
}

void TShader::EnableGroupEffects(const TX3DNodeList* Effects) {
  GroupEffects = Effects;
  if (!Effects || Effects->Count() == 0) return;
  RequestShaderLibraries(Effects);
  Hash().AddEffects(Effects, 1);
}

void TShader::RequestShaderLibraries(const TMFNode* Effects) {
  if (Effects) RequestShaderLibraries(&Effects->ItemsList());
}

void TShader::RequestShaderLibraries(const TX3DNodeList* Effects) {
  if (!Effects) return;
  for (int32_t I = 0; I < Effects->Count(); ++I) RequestShaderLibrariesOf(Effects->Items(I));
}

void TShader::RequestShaderLibrariesOf(TX3DNode* Effect) {
  if (!IsEffectNode(Effect)) return;
  auto* E = static_cast<TEffectNode*>(Effect);
  if (!E->FdEnabled->Value()) return;
  const TTavrelStringList& Libraries = E->FdShaderLibraries->Items();
  for (int32_t I = 0; I < Libraries.Count(); ++I) {
    if (Libraries[I] == EyeWorldSpaceLibraryUrl) {
      // Several effects may ask for the same library; it enters the hash once.
      if (!ShaderLibraries.Contains(slEyeWorldSpace)) {
        ShaderLibraries.Include(slEyeWorldSpace);
        Hash().AddInteger(1427);
      }
    } else {
      LogWarningNoCategory(Format("Unknown shader library \"%s\" for Effect node. Only \"%s\" is supported now.",
                                  Libraries[I], EyeWorldSpaceLibraryUrl));
    }
  }
}

const TShaderCodeHash& TShader::CodeHash() {
  if (!CodeHashFinalized) {
    // These values can still change while the shape is being set up, so they are added on the
    // first call, not when set. That call closes the hash, and what is set afterwards is not in
    // it.
    FCodeHash.AddInteger(int64_t{ShadowSampling} * 1009);
    FCodeHash.AddInteger(int64_t{LightingModel} * 503);
    FCodeHash.AddInteger(int64_t{GammaCorrection} * 347);
    FCodeHash.AddInteger(int64_t{ToneMappingValue} * 331);
    FCodeHash.AddInteger(int64_t{MainTextureCoordinateId} * 839);
    FCodeHash.AddFloat(MultiTextureColor.X, 5821);
    FCodeHash.AddFloat(MultiTextureColor.Y, 5827);
    FCodeHash.AddFloat(MultiTextureColor.Z, 5839);
    FCodeHash.AddFloat(MultiTextureColor.W, 5843);
    // A shadow map's code goes into the code of its light's number, or nowhere when the shape is
    // not lit by that light: which it is depends on the lights chosen for the shape (a headlight
    // turned on takes the only light of a shape limited to one).
    for (int64_t I = 0; I < FShadowMapShaders.Count(); ++I)
      if (const TShadowMapShader& Map = FShadowMapShaders[I]; Map.ShadowMap) {
        const TLightShader* Light = FindLightShader(Map.ShadowMap->GetLight());
        // The light's number counts from 2, no light as 1, and the unit from 1, so that none of
        // them makes the product zero. Unit 3 gives 2 * 6367 * 4 = 50936 with light 0 and 25468
        // without a light.
        FCodeHash.AddInteger((int64_t{Light ? Light->Number : -1} + 2) * 6367 * (int64_t{Map.TextureUnit} + 1));
      }
    CodeHashFinalized = true;
  }
  return FCodeHash;
}

std::string TShader::ShadowFunctionDeclaration() const {
  return ShadowSampling == ssVarianceShadowMaps
             ? "float shadow(sampler2D       shadowMap, const shadowsPrecision vec4 shadowMapCoord, const in float size);"
             : "float shadow(sampler2DShadow shadowMap, const shadowsPrecision vec4 shadowMapCoord, const in float size);";
}

const TBox3D& TShader::ShapeBoundingBoxInWorld() {
  // Computed on first need and kept until Clear, so SceneTransform and the box callback must be
  // set before. With no callback the box is empty, and LightReaches then turns away lights that
  // have a radius.
  if (!FShapeBoxInWorldKnown) {
    const TBox3D Local = ShapeBoundingBox ? ShapeBoundingBox(ShapeBoundingBoxData) : TBox3D::Empty();
    FShapeBoxInWorld = Local.IsEmpty() ? Local : Local.Transform(SceneTransform);
    FShapeBoxInWorldKnown = true;
  }
  return FShapeBoxInWorld;
}

// ---------------------------------------------------------------------------------------------
// Dynamic uniforms

template <class T>
T& TShader::AddDynamic(std::vector<std::unique_ptr<T>>& Pool, size_t& Used, std::string_view Name,
                       std::string_view DeclaredType) {
  // The pool owns the uniform and FDynamicUniforms only points to it. Value is not set here, so
  // the caller has to do it.
  T& U = TPools::Take(Pool, Used);
  // Copied, because Name may be the shared buffer of NumberedName.
  U.Name.assign(Name);
  U.Declaration.clear();
  if (!DeclaredType.empty()) {
    U.Declaration += "uniform ";
    U.Declaration += DeclaredType;
    U.Declaration += ' ';
    U.Declaration += Name;
    U.Declaration += ';';
  }
  FDynamicUniforms.push_back(&U);
  return U;
}

TDynamicUniformSingle& TShader::AddDynamicSingle(std::string_view Name) {
  return AddDynamic(FPools->Singles, FPools->SinglesUsed, Name, {});
}
void TShader::AddDynamicUniformSingle(std::string_view Name, float Value) { AddDynamicSingle(Name).Value = Value; }
TDynamicUniformVec3& TShader::AddDynamicVec3(std::string_view Name) {
  return AddDynamic(FPools->Vec3s, FPools->Vec3sUsed, Name, {});
}
TDynamicUniformVec4& TShader::AddDynamicVec4(std::string_view Name, bool Declared) {
  return AddDynamic(FPools->Vec4s, FPools->Vec4sUsed, Name, Declared ? "vec4" : "");
}
TDynamicUniformMat4& TShader::AddDynamicMat4(std::string_view Name, bool Declared) {
  return AddDynamic(FPools->Mat4s, FPools->Mat4sUsed, Name, Declared ? "mat4" : "");
}

// Gives "tavrel_ClipPlane2" for that prefix and 2. The result is one buffer of the shader,
// overwritten by the next call, so it must be copied before asking again.
const std::string& TShader::NumberedName(std::string_view Prefix, int64_t Number, std::string_view Suffix) {
  FNameBuffer.assign(Prefix);
  AppendInteger(FNameBuffer, Number);
  FNameBuffer += Suffix;
  return FNameBuffer;
}

bool TShader::TextureMatrixUnit(int32_t Unit) const {
  return std::find(TextureMatrixUnits.begin(), TextureMatrixUnits.end(), static_cast<uint32_t>(Unit)) !=
         TextureMatrixUnits.end();
}

// A uniform the program lacks is treated by the program's own UniformMissing setting, here and in
// the three types below.
void TDynamicUniformSingle::SetUniform(TGLSLProgram& Program) {
  Program.SetUniformSinglePolicy(Name, Value, Program.UniformMissing);
}
void TDynamicUniformVec3::SetUniform(TGLSLProgram& Program) {
  Program.SetUniformVector3Policy(Name, Value, Program.UniformMissing);
}
void TDynamicUniformVec4::SetUniform(TGLSLProgram& Program) {
  Program.SetUniformVector4Policy(Name, Value, Program.UniformMissing);
}
void TDynamicUniformMat4::SetUniform(TGLSLProgram& Program) {
  Program.SetUniformMatrix4Policy(Name, Value, Program.UniformMissing);
}

void TMirrorPlaneUniforms::SetUniforms(TGLSLProgram& Program) {
  Program.SetUniformVector4("tavrel_NormalizedPlane", NormalizedPlane);
  Program.SetUniformVector3("tavrel_CameraPositionOnPlane", CameraPositionOnPlane);
  Program.SetUniformVector3("tavrel_CameraSide", CameraSide);
  Program.SetUniformVector3("tavrel_CameraUp", CameraUp);
  Program.SetUniformVector4("tavrel_FrustumDimensions", TVector4{FrustumDimensions.Left, FrustumDimensions.Bottom,
                                                                 FrustumDimensions.Width, FrustumDimensions.Height});
}

// ---------------------------------------------------------------------------------------------
// Plugs

bool TShader::PlugDirectly(TShaderSourceList& List, int32_t Index, std::string_view PlugPoint,
                           std::string_view InsertedCode, bool InsertAtBeginIfNotFound) {
  bool Inserted = false;
  if (Index < List.Count()) {
    TShaderPart& Part = List[Index];
    size_t P = Part.Find(PlugPoint);
    // In a part without the marker the code goes to the very start, so a later insertion there
    // precedes an earlier one.
    if (P == std::string::npos && InsertAtBeginIfNotFound) P = 0;
    if (P != std::string::npos) {
      // Both go in at P, the line end first, so the code ends up before it. A marker found at P
      // stays behind them, and the next insertion follows this one.
      Part.Insert(P, ShaderNL, true);
      Part.Insert(P, InsertedCode);
      Inserted = true;
    }
  }
  if (!Inserted && WarnMissingPlugs) {
    ++FAssemblyWarnings;
    LogWarning("Shader", Format("Plug point \"%s\" not found", PlugPoint));
  }
  return Inserted;
}

void TShader::Define(std::string_view Name, TShaderType ShaderType, bool Early) {
  std::string Line = "#define ";
  Line += Name;
  TShaderSourceList& L = Source[ShaderType];
  // The fallback to the start is on, so the define reaches each part of the type with or without
  // the marker.
  for (int32_t I = 0; I < L.Count(); ++I)
    PlugDirectly(L, I, Early ? PlugDeclarationsEarlyMarker : PlugDeclarationsMarker, Line, true);
}

bool TShader::LookForPlugDeclaration(TShaderSourceList& List, const std::string& Name,
                                     const std::string& ProcedureName, const std::string& ForwardDeclaration,
                                     bool ForwardDeclareInFinalShader, TShaderType ShaderType) {
  std::string& Prefix = FPlug.Prefix;
  // The space after the name keeps "main" from matching a plug point "main_texture_apply".
  Prefix.assign("/* PLUG: ");
  Prefix += Name;
  Prefix += ' ';
  bool Result = false;
  for (int32_t I = 0; I < List.Count(); ++I) {
    bool AnyCall = false;
    size_t Pos = 0;
    for (;;) {
      TShaderPart& Part = List[I];
      const size_t P = Part.Find(Prefix, Pos);
      if (P == std::string::npos) break;
      // A comment lies within one piece of the part.
      const std::string_view Comment = Part.PieceFrom(P);
      const size_t End = Comment.find("*/", Prefix.size());
      if (End == std::string::npos) {
        ++FAssemblyWarnings;
        LogWarning("Shader", Format("Plug comment \"%s\" not properly closed, treating like not declared", Prefix));
        break;
      }
      std::string& Call = FCallBuffer;
      Call.assign(ProcedureName);
      // The arguments come from the comment: a plug point fragment_modify with (fragment_color)
      // and the procedure plugged_3_fragment_modify yield
      // "plugged_3_fragment_modify(fragment_color);".
      Call += internal::ShaderTrim(Comment.substr(Prefix.size(), End - Prefix.size()));
      Call += ';';
      Call += ShaderNL;
      // The call goes before the comment, which stays, so code plugged here later is called after
      // this one. Comment may dangle from here on, which is why just the offset End is used below.
      Part.Insert(P, Call);
      // Skips past the comment, which the insertion has moved, or it would be found again without
      // end: P 100, a call of 30 and End 40 continue at 172.
      Pos = P + Call.size() + End + 2;
      AnyCall = true;
    }
    if (AnyCall) {
      Result = true;
      // One declaration serves however many calls the part got. With the flag, that of the first
      // part goes to part 0 of the shader's own Source instead of List.
      if (ForwardDeclareInFinalShader && I == 0)
        PlugDirectly(Source[ShaderType], 0, PlugDeclarationsMarker, ForwardDeclaration, true);
      else
        PlugDirectly(List, I, PlugDeclarationsMarker, ForwardDeclaration, true);
    }
  }
  return Result;
}

void TShader::Plug(TShaderType ShaderType, const std::string& PlugValue, TShaderSource* CompleteCode,
                   bool ForwardDeclareInFinalShader) {
  // A type without code has no plug point to offer, so the piece is dropped without a warning.
  if (Source[ShaderType].Empty()) return;
  TShaderSource& Code = CompleteCode ? *CompleteCode : Source;
  TShaderSourceList& Target = Code[ShaderType];
  // The buffers are the shader's own, kept between calls.
  std::string& Value = FPlug.Value;
  Value.assign(PlugValue);
  if (ShaderType == stGeometry && Value.find("main()") != std::string::npos) HasGeometryMain = true;

  std::string &Name = FPlug.Name, &Parameters = FPlug.Parameters, &ProcedureName = FPlug.ProcedureName,
              &Declared = FPlug.Declared, &ForwardDeclaration = FPlug.ForwardDeclaration;
  size_t Pos = 0;
  while (FindPlugName(Value, Pos, Name, Parameters)) {
    if (Name == "texture_coord_shift")
      PlugDirectly(Source[stFragment], 0, PlugDeclarationsMarker, "#define HAS_TEXTURE_COORD_SHIFT", false);
    else if (Name == "texture_apply")
      ++FAssemblyWarnings, LogWarningNoCategory(
          "Using PLUG_texture_apply is deprecated. Upgrade to 1. PLUG_main_texture_apply (to do something after main "
          "texture application; but remember that it happens *before* lighting application in case of Phong "
          "shading), 2. or PLUG_fragment_modify (to do final fragment color adjustment)");

    // The running number makes names unique, so two effects that both define PLUG_fragment_modify
    // can be called one after the other.
    ProcedureName.assign("plugged_");
    AppendInteger(ProcedureName, PlugIdentifiers);
    ProcedureName += '_';
    ProcedureName += Name;
    Declared.assign("PLUG_");
    Declared += Name;
    // Every occurrence is renamed; those before Pos move it along.
    size_t NewPos = Pos;
    for (size_t P = Value.find(Declared); P != std::string::npos; P = Value.find(Declared, P + ProcedureName.size())) {
      Value.replace(P, Declared.size(), ProcedureName);
      if (P < Pos) NewPos += ProcedureName.size() - Declared.size();
    }
    // With PLUG_x at Pos 50 and a use at 10, renaming to plugged_0_x adds 5 characters before Pos,
    // so NewPos is 55 and scanning goes on at 55 + 11 = 66.
    Pos = NewPos + ProcedureName.size();
    ++PlugIdentifiers;

    ForwardDeclaration.assign("void ");
    ForwardDeclaration += ProcedureName;
    ForwardDeclaration += Parameters;
    ForwardDeclaration += ';';
    ForwardDeclaration += ShaderNL;
    // CompleteCode is tried first; Source is the fallback, and just when it is another list, so
    // the same list is not searched twice.
    bool Found = LookForPlugDeclaration(Target, Name, ProcedureName, ForwardDeclaration, ForwardDeclareInFinalShader,
                                        ShaderType);
    if (!Found && &Target != &Source[ShaderType])
      Found = LookForPlugDeclaration(Source[ShaderType], Name, ProcedureName, ForwardDeclaration,
                                     ForwardDeclareInFinalShader, ShaderType);
    if (!Found && WarnMissingPlugs) {
      ++FAssemblyWarnings;
      LogWarning("Shader",
                 Format("Plug name \"%s\" not declared (in shader type \"%s\")", Name, ShaderTypeName[ShaderType]));
    }
  }
  // The code joins the list after the search, so its own plug points are open to later pieces, not
  // to itself. Value gets the part's old storage back for the next call.
  Target.AddSwapping(Value);
}

void TShader::EnableEffects(const TMFNode* Effects, TShaderSource* CompleteCode, bool ForwardDeclareInFinalShader) {
  if (Effects) EnableEffects(&Effects->ItemsList(), CompleteCode, ForwardDeclareInFinalShader);
}

void TShader::EnableEffects(const TX3DNodeList* Effects, TShaderSource* CompleteCode,
                            bool ForwardDeclareInFinalShader) {
  if (!Effects) return;
  // Effects plug in list order, which is the order their calls run in at a shared plug point.
  for (int32_t I = 0; I < Effects->Count(); ++I) EnableEffect(Effects->Items(I), CompleteCode, ForwardDeclareInFinalShader);
}

void TShader::EnableEffect(TX3DNode* Effect, TShaderSource* CompleteCode, bool ForwardDeclareInFinalShader) {
  if (!IsEffectNode(Effect)) return;
  auto* E = static_cast<TEffectNode*>(Effect);
  if (!E->FdEnabled->Value()) return;
  const std::string& Language = E->FdLanguage->Value();
  // An empty language counts as GLSL; an effect in another one is left out whole and not recorded
  // in FUniformsNodes.
  if (!Language.empty() && Language != "GLSL") {
    LogWarning("Shader", Format("Unknown shading language \"%s\" for Effect node", Language));
    return;
  }
  for (int32_t I = 0; I < E->FdParts->Count(); ++I) {
    TX3DNode* Item = E->FdParts->Items(I);
    if (!Item || !Item->InheritsFrom(TEffectPartNode::StaticClassInfo())) continue;
    auto* Part = static_cast<TEffectPartNode*>(Item);
    const std::string& Contents = Part->Contents();
    if (Contents.empty()) continue;
    Plug(static_cast<TShaderType>(std::clamp(Part->GetType(), 0, 2)), Contents, CompleteCode,
         ForwardDeclareInFinalShader);
  }
  FUniformsNodes.push_back(E);
}

}  // namespace tavrel
