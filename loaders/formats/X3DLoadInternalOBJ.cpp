/*
 * Turns Wavefront OBJ text and its MTL libraries into an X3D graph. One pass over the lines fills
 * shared coordinate, texture coordinate and normal nodes, together with three parallel index lists
 * in which each face ends with -1; a face record remembers where its entries start and which
 * material was current. Afterwards consecutive faces of the same kind are joined into runs, and
 * each run becomes a shape that refers to the shared nodes. Statement order matters: "usemtl"
 * finds only materials of libraries read before it, and negative indices count back from the items
 * read so far. Nodes that no shape took are freed at the end.
 */
#include "loaders/formats/X3DLoadInternalOBJ.h"

#include <cmath>
#include <utility>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "math/TavrelColors.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// Read while the graph is built: true makes Phong materials, false physical ones, both for named
// materials and for faces without any. Changing it does not touch graphs that are already loaded.
bool WavefrontPhongMaterials = true;

namespace {

const std::string ObjCategory = "Wavefront OBJ";

// Splits a line of an OBJ or MTL file: everything from the first "#" on is a comment; the
// keyword is the first token, the rest what follows it without the characters up to space at
// both ends. False for a line without keyword.
bool SplitObjLine(std::string_view Line, std::string_view& Keyword, std::string_view& Rest) {
  // The comment is cut off before anything else, so a "#" inside a name ends it too: "usemtl
  // wood#2" asks for "wood". Keyword and Rest are views into the caller's text and must not
  // outlive it.
  const size_t Hash = Line.find('#');
  if (Hash != std::string_view::npos) Line = Line.substr(0, Hash);
  size_t Pos = 0;
  Keyword = NextFormatToken(Line, Pos);
  if (Keyword.empty()) return false;
  Rest = TrimFormatLine(Line.substr(Pos));
  return true;
}

// A zero-based index from one part of a face vertex: N > 0 is absolute (from 1), N < 0 counts
// back from the Count items read so far.
int32_t ObjIndex(std::string_view Part, int64_t Count) {
  const int32_t N = FormatTokenToInt(Part);
  if (N > 0) return N - 1;
  if (N < 0) {
    // With 10 items read, -1 gives 9 and -10 gives 0, while -11 gives -1 and is refused. The sum
    // is made in 64 bits, so even the lowest int32_t cannot overflow.
    const int64_t Index = Count + N;
    if (Index < 0) throw EInvalidOBJFile("Invalid OBJ: Index is < 0 after summing with current count");
    return static_cast<int32_t>(Index);
  }
  throw EInvalidOBJFile("Invalid OBJ: Index is 0 (should be < 0 for relative and > 0 for absolute index)");
}

// A colour of an MTL statement: "xyz" or "spectral" colours are white; three numbers, else read
// leniently with a warning when only characters after the third number are wrong.
TVector3 ReadMtlColor(std::string_view Rest) {
  size_t Pos = 0;
  const std::string_view First = NextFormatToken(Rest, Pos);
  // Only the first token decides here; the values that follow one of these words are not read.
  if (SameText(First, "xyz") || SameText(First, "spectral")) return TVector3(1, 1, 1);
  try {
    return Vector3FromStr(Rest);
  } catch (const EConvertError&) {
    Pos = 0;
    TVector3 Result;
    Result.X = FormatTokenToSingle(NextFormatToken(Rest, Pos));
    Result.Y = FormatTokenToSingle(NextFormatToken(Rest, Pos));
    auto IsNumberChar = [](char C) {
      return (C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.' || C == 'e' || C == 'E';
    };
    while (Pos < Rest.size() && !IsNumberChar(Rest[Pos])) ++Pos;
    const size_t Begin = Pos;
    while (Pos < Rest.size() && IsNumberChar(Rest[Pos])) ++Pos;
    Result.Z = FormatTokenToSingle(Rest.substr(Begin, Pos - Begin));
    if (!NextFormatToken(Rest, Pos).empty())
      throw EConvertError("Expected end of data when reading vector from string");
    LogWarningNoCategory(
        Format("Invalid TVector3 format: \"%s\", ignored the incorrect characters at the end", std::string(Rest)));
    return Result;
  }
}

// A texture statement: options, then the file name.
void ReadMtlTexture(std::string_view Rest, TWavefrontTexture& Texture) {
  // Starting from the defaults means that a repeated statement for the same map replaces the
  // earlier one completely, options included.
  Texture = TWavefrontTexture();
  size_t Pos = 0;
  auto Next = [&] { return NextFormatToken(Rest, Pos); };
  // The token is consumed even when it is neither word; the value then stays as it was and the
  // token is not looked at again as a file name.
  auto ReadOnOff = [&](bool& Value) {
    const std::string_view Token = Next();
    if (SameText(Token, "on"))
      Value = true;
    else if (SameText(Token, "off"))
      Value = false;
    else
      LogWarningNoCategory(Format("Expected \"on\" of \"off\", got \"%s\"", std::string(Token)));
  };
  // A token that is not a number (or none) keeps the value.
  auto ReadFloat = [&](float& Value) {
    const std::string_view Token = Next();
    float F;
    if (!Token.empty() && TryStrToSingleWithDot(Token, F)) Value = F;
  };
  // Takes three tokens whatever they contain, so an option needs all its components before the
  // file name can follow.
  auto ReadVector = [&](TVector3& Value) {
    ReadFloat(Value.X);
    ReadFloat(Value.Y);
    ReadFloat(Value.Z);
  };
  bool HasUrl = false;
  // Option names are compared with their exact case, unlike statement keywords. Whatever is not a
  // known option counts as the file name, and the last such token wins: "my wood.png" warns and
  // leaves "wood.png".
  for (std::string_view Token = Next(); !Token.empty(); Token = Next()) {
    if (Token == "-blendu")
      ReadOnOff(Texture.BlendU);
    else if (Token == "-blendv")
      ReadOnOff(Texture.BlendV);
    else if (Token == "-clamp")
      ReadOnOff(Texture.Clamp);
    else if (Token == "-cc")
      ReadOnOff(Texture.ColorCorrection);
    else if (Token == "-boost" || Token == "-texres" || Token == "-imfchan")
      Next();
    else if (Token == "-mm") {
      // The two values of "-mm" are not used, but they have to be consumed, or the loop would take
      // them for file names.
      Next();
      Next();
    } else if (Token == "-o")
      ReadVector(Texture.Offset);
    else if (Token == "-s")
      ReadVector(Texture.Scale);
    else if (Token == "-t")
      ReadVector(Texture.Turbulence);
    else if (Token == "-bm")
      ReadFloat(Texture.BumpMultiplier);
    else {
      if (HasUrl)
        LogWarningNoCategory(Format("Texture line contains more than one URL (submit a TVL bug): \"%s\", \"%s\"",
                                    Texture.URL, std::string(Token)));
      Texture.URL = std::string(Token);
      HasUrl = true;
    }
  }
}

// The MTL statements other than "newmtl", with the description that names them in errors.
enum TMtlStatement { msAmbient, msDiffuse, msSpecular, msFilter, msIllum, msDissolve, msExponent, msSharpness,
                     msRefraction, msDiffuseMap, msBumpMap, msRoughnessMap };
struct TMtlKeyword {
  const char* Keyword;
  TMtlStatement Statement;
  const char* Description;
};
// Searched from the top, ignoring case. Several keywords may share one statement: a "bump" line
// after a "map_bump" line replaces the texture that the first one set. The description is needed
// only for the error about a statement that comes before the first "newmtl".
constexpr TMtlKeyword MtlKeywords[] = {
    {"Ka", msAmbient, "ambient color (Ka)"},
    {"Kd", msDiffuse, "diffuse color (Kd)"},
    {"Ks", msSpecular, "specular color (Ks)"},
    {"Tf", msFilter, "transmission filter color (Tf)"},
    {"illum", msIllum, "illumination model (illum)"},
    {"d", msDissolve, "dissolve (d)"},
    {"Ns", msExponent, "specular exponent (Ns)"},
    {"sharpness", msSharpness, "sharpness"},
    {"Ni", msRefraction, "index of refraction (Ni)"},
    {"map_Kd", msDiffuseMap, "diffuse map (map_Kd)"},
    {"map_bump", msBumpMap, "bump map (map_bump)"},
    {"bump", msBumpMap, "bump map (map_bump)"},
    {"map_Pr", msRoughnessMap, "roughness map (map_Pr)"},
    {"Pr", msRoughnessMap, "roughness map (map_Pr)"},
};

// The texture node of a material's texture (none without URL), found relative to the OBJ file.
TImageTextureNode* ObjTextureNode(const TWavefrontTexture& Texture, const std::string& BaseUrl) {
  // Callers pass the result straight to a texture field, so a null here simply means a material
  // without that texture.
  if (Texture.URL.empty()) return nullptr;
  auto* Node = new TImageTextureNode(std::string(), BaseUrl);
  Node->FdUrl->Items().Add(SearchTextureFile(BaseUrl, Texture.URL));
  // Repeating is the opposite of clamping, and the single "-clamp" flag governs both directions.
  Node->FdRepeatS->SetValue(!Texture.Clamp);
  Node->FdRepeatT->SetValue(!Texture.Clamp);
  return Node;
}

// Compares exactly, without a tolerance, and looks only at scale and offset, the two values that
// go into the texture transform node. Turbulence has no influence.
bool SameTransform(const TWavefrontTexture& A, const TWavefrontTexture& B) {
  return TVector3::PerfectlyEquals(A.Scale, B.Scale) && TVector3::PerfectlyEquals(A.Offset, B.Offset);
}

// The appearance "Material_<name>" of one material.
TAppearanceNode* ObjMaterialAppearance(const TWavefrontMaterial& M, const std::string& BaseUrl) {
  auto* Appearance = new TAppearanceNode("Material_" + M.Name, BaseUrl);
  if (WavefrontPhongMaterials) {
    auto* Material = new TMaterialNode(std::string(), BaseUrl);
    Appearance->FdMaterial->SetValue(Material);
    // The X3D material has a single ambient factor instead of an ambient colour, so the factor is
    // derived from the ambient and diffuse colours together.
    Material->FdAmbientIntensity->SetValue(AmbientIntensityFromColors(M.AmbientColor, M.DiffuseColor));
    Material->FdDiffuseColor->SetValue(M.DiffuseColor);
    Material->FdSpecularColor->SetValue(M.SpecularColor);
    Material->FdTransparency->SetValue(TransparencyFromOpacity(M.Opacity));
    // The factor is 1/128, because X3D lighting multiplies shininess by 128 to get the exponent:
    // Ns 32 is stored as 0.25, and Ns 128 as 1.
    Material->FdShininess->SetValue(M.SpecularExponent * 0.0078125f);
    Material->FdDiffuseTexture->SetValue(ObjTextureNode(M.DiffuseTexture, BaseUrl));
    Material->FdNormalTexture->SetValue(ObjTextureNode(M.NormalTexture, BaseUrl));
  } else {
    auto* Material = new TPhysicalMaterialNode(std::string(), BaseUrl);
    Appearance->FdMaterial->SetValue(Material);
    // The physical material takes over neither the ambient and specular colours nor the exponent.
    // In return, this is the only branch that uses the roughness map.
    Material->FdBaseColor->SetValue(M.DiffuseColor);
    Material->FdTransparency->SetValue(TransparencyFromOpacity(M.Opacity));
    Material->FdBaseTexture->SetValue(ObjTextureNode(M.DiffuseTexture, BaseUrl));
    Material->FdNormalTexture->SetValue(ObjTextureNode(M.NormalTexture, BaseUrl));
    Material->FdMetallicRoughnessTexture->SetValue(ObjTextureNode(M.RoughnessTexture, BaseUrl));
  }
  const TWavefrontTexture& Diffuse = M.DiffuseTexture;
  // The appearance gets one transform for its textures, and the diffuse texture supplies it. No
  // node is made when its scale and offset equal the defaults, or when there is no diffuse
  // texture.
  if (!Diffuse.URL.empty() && !SameTransform(Diffuse, TWavefrontTexture())) {
    auto* Transform = new TTextureTransform3DNode(std::string(), BaseUrl);
    Transform->FdScale->SetValue(Diffuse.Scale);
    Transform->FdTranslation->SetValue(Diffuse.Offset);
    Appearance->FdTextureTransform->SetValue(Transform);
    if (!M.NormalTexture.URL.empty() && !SameTransform(M.NormalTexture, Diffuse))
      LogWarningNoCategory(
          "OBJ texture transformation that differs for diffuse and normalMap is not supported; we will apply the "
          "same transformation for diffuse and normalMap.");
  }
  return Appearance;
}

// The indices of the faces First .. End - 1 (each with its closing -1) into Target: Source itself
// when the faces are all of them (the field takes the list's storage, the scratch list gets the
// field's, emptied), else a copy of their entries.
void TakeFaceIndices(TInt32List& Target, TStructList<int32_t>& Source, const TStructList<TWavefrontFace>& Faces,
                     int64_t First, int64_t End) {
  // Moving is possible only because a run that covers all faces is the only run, so nobody reads
  // Source afterwards. It spares a copy of the whole index list when the model becomes a single
  // shape.
  if (First == 0 && End == Faces.Count()) {
    static_cast<TStructList<int32_t>&>(Target) = std::move(Source);
    return;
  }
  // The same positions serve all three index lists, since ReadFace keeps them equally long.
  // Example: a triangle at 0 fills entries 0 to 3 and a quad after it starts at 4. A run of the
  // quad alone copies 4 + 4 + 1 - 4 = 5 entries, its closing -1 included. The run must hold at
  // least one face.
  const int64_t Begin = Faces[First].FirstIndex;
  const TWavefrontFace& Last = Faces[End - 1];
  Target.AddArray(Source.ItemsPointer() + Begin, int64_t{Last.FirstIndex} + Last.IndexCount + 1 - Begin);
}

}  // namespace

// TWavefrontMaterialList ----------------------------------------------------------------------

TWavefrontMaterial* TWavefrontMaterialList::Add(std::unique_ptr<TWavefrontMaterial> Material) {
  // The list stores owning pointers, so the returned address stays valid while the list grows.
  // ReadMtl and the face records rely on that.
  FItems.push_back(std::move(Material));
  return FItems.back().get();
}

// Names are compared with exact case, and the first match wins: when two materials share a name,
// "usemtl" selects the earlier one.
TWavefrontMaterial* TWavefrontMaterialList::FindName(std::string_view Name) const {
  for (const auto& M : FItems)
    if (M->Name == Name) return M.get();
  return nullptr;
}

// Compares addresses, not names, so materials with equal names keep separate positions. The loader
// uses the position to find the appearance made for the material.
int32_t TWavefrontMaterialList::IndexOf(const TWavefrontMaterial* Material) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].get() == Material) return static_cast<int32_t>(I);
  return -1;
}

// TObject3DOBJ --------------------------------------------------------------------------------

TObject3DOBJ::TObject3DOBJ(TStream& Stream, const std::string& BaseUrl) : FBaseUrl(BaseUrl) {
  // The nodes must exist before reading starts, because the lists that the reader fills are the
  // nodes' own fields.
  FCoordNode = new TCoordinateNode("ObjCoordinates", BaseUrl);
  FTexCoordNode = new TTextureCoordinateNode("ObjTextureCoordinates", BaseUrl);
  FNormalNode = new TNormalNode("ObjNormals", BaseUrl);
  try {
    ReadObj(Stream);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the nodes have to be
    // released here before the error goes on.
    FreeSharedNodes();
    throw;
  }
}

TObject3DOBJ::~TObject3DOBJ() { FreeSharedNodes(); }

// A node that some shape refers to lives on with the graph. Only nodes without a user go, for
// example the normals of a model whose faces name none.
void TObject3DOBJ::FreeSharedNodes() {
  FreeIfUnusedAndNil(FCoordNode);
  FreeIfUnusedAndNil(FTexCoordNode);
  FreeIfUnusedAndNil(FNormalNode);
}

// These three give the lists inside the nodes themselves, so data lands in its final place while
// reading and is not copied when the shapes are built.
TVector3List& TObject3DOBJ::Verts() { return FCoordNode->FdPoint->Items(); }
TVector2List& TObject3DOBJ::TexCoords() { return FTexCoordNode->FdPoint->Items(); }
TVector3List& TObject3DOBJ::Normals() { return FNormalNode->FdVector->Items(); }

void TObject3DOBJ::ReadObj(TStream& Stream) {
  // The text reader takes small pieces at a time: from the big buffer, not from the file.
  TBufferedReadStream Buffered(&Stream, false);
  TTavrelTextReader Reader(&Buffered, false);
  std::string_view Keyword, Rest;
  while (!Reader.Eof()) {
    // Keyword and Rest point into this string, which lasts for one turn of the loop. A handler
    // that wants to keep text must copy it.
    const std::string Line = Reader.ReadLine();
    if (!SplitObjLine(Line, Keyword, Rest)) continue;
    if (SameText(Keyword, "v"))
      ReadVertex(Rest);
    else if (SameText(Keyword, "f"))
      ReadFace(Rest);
    else if (SameText(Keyword, "vt"))
      ReadTexCoord(Rest);
    else if (SameText(Keyword, "vn"))
      Normals().Add(Vector3FromStr(Rest));
    else if (SameText(Keyword, "mtllib"))
      ReadMaterialLibrary(Rest);
    else if (SameText(Keyword, "usemtl"))
      UseMaterial(Rest);
    // "g" and every other statement: ignored.
  }
}

// Accepts x y z, x y z w, or x y z followed by a colour. The seventh token slot exists only to
// notice that a line has too many values.
void TObject3DOBJ::ReadVertex(std::string_view Rest) {
  std::string_view Tokens[7];
  size_t Pos = 0;
  int N = 0;
  while (N < 7 && !(Tokens[N] = NextFormatToken(Rest, Pos)).empty()) ++N;
  if (N == 7) throw EConvertError("Expected end of data when reading vector from string");
  TVector3 V(FormatTokenToSingle(Tokens[0]), FormatTokenToSingle(Tokens[1]), FormatTokenToSingle(Tokens[2]));
  if (N == 6) {
    const TVector3 Color(FormatTokenToSingle(Tokens[3]), FormatTokenToSingle(Tokens[4]),
                         FormatTokenToSingle(Tokens[5]));
    // White is accepted silently, as dropping it changes nothing. For other colours one warning
    // per model is enough, since such files tend to carry a colour on each vertex.
    if (!(FloatsEqual(Color.X, 1.0f) && FloatsEqual(Color.Y, 1.0f) && FloatsEqual(Color.Z, 1.0f)) &&
        !FWarnedVertexColors) {
      FWarnedVertexColors = true;
      LogWarning(ObjCategory, "Ignoring color components of vertex position, not supported");
    }
  } else if (N == 5) {
    throw EConvertError("Unexpected 5 components in vertex position");
  } else if (N == 4) {
    const float W = FormatTokenToSingle(Tokens[3]);
    // Written as a negated comparison so that a NaN is refused as well. The position is then
    // divided by W: "2 4 6 2" becomes (1, 2, 3).
    if (!(std::fabs(W) > 0.0001f)) throw EConvertError("Expected W <> 0 in 4 components vertex position");
    V = V * (1 / W);
  }
  Verts().Add(V);
}

// Reads two components and leaves a possible third one alone. A "nan" component becomes 0 rather
// than dropping the line, because a missing item would shift the index of each later texture
// coordinate.
void TObject3DOBJ::ReadTexCoord(std::string_view Rest) {
  size_t Pos = 0;
  float Values[2];
  for (float& Value : Values) {
    const std::string_view Token = NextFormatToken(Rest, Pos);
    if (SameText(Token, "nan")) {
      Value = 0;
      if (!FWarnedNaN) {
        FWarnedNaN = true;
        LogWarning(ObjCategory, "Ignoring invalid \"NaN\" values in OBJ file");
      }
    } else {
      Value = FormatTokenToSingle(Token);
    }
  }
  TexCoords().Add(TVector2(Values[0], Values[1]));
}

void TObject3DOBJ::ReadFace(std::string_view Rest) {
  if (Rest.empty()) throw EInvalidOBJFile(Format("Incomplete OBJ face specification \"%s\"", std::string(Rest)));
  TWavefrontFace Face;
  // Taken before anything is added, so it is the position of the face's first entry in all three
  // index lists.
  Face.FirstIndex = static_cast<int32_t>(VertIndices->Count());
  Face.Material = FCurrentMaterial;
  // Relative indices count from these totals. They cannot change within the line, as a face adds
  // only indices.
  const int64_t VertCount = Verts().Count(), TexCoordCount = TexCoords().Count(), NormalCount = Normals().Count();
  size_t Pos = 0;
  for (std::string_view Token = NextFormatToken(Rest, Pos); !Token.empty(); Token = NextFormatToken(Rest, Pos)) {
    // Up to three parts: position / texture coordinate / normal; an empty part is absent.
    std::string_view Parts[3];
    std::string_view Left = Token;
    for (int P = 0; P < 3; ++P) {
      // The third part takes all that is left, without looking for another slash. "5//7" gives
      // "5", an empty part and "7"; a plain "5" ends the loop after the first part.
      const size_t Slash = P < 2 ? Left.find('/') : std::string_view::npos;
      Parts[P] = Left.substr(0, Slash);
      if (Slash == std::string_view::npos) break;
      Left = Left.substr(Slash + 1);
    }
    if (Parts[0].empty()) throw EInvalidOBJFile(Format("Invalid OBJ vertex indexes \"%s\"", std::string(Token)));
    VertIndices->Add(ObjIndex(Parts[0], VertCount));
    if (Parts[1].empty()) {
      // One vertex without a texture coordinate clears the flag for the whole face. The 0 is a
      // filler that keeps the three lists equally long; it never reaches the graph, because the
      // loader skips this list for faces without the flag. Normals below work the same way.
      Face.HasTexCoords = false;
      TexCoordIndices->Add(0);
    } else {
      TexCoordIndices->Add(ObjIndex(Parts[1], TexCoordCount));
    }
    if (Parts[2].empty()) {
      Face.HasNormals = false;
      NormalIndices->Add(0);
    } else {
      NormalIndices->Add(ObjIndex(Parts[2], NormalCount));
    }
  }
  // Counted before the closing -1 goes in. If 8 entries were there already, a triangle gets
  // FirstIndex 8 and IndexCount 3, its -1 lands at 11 and the next face starts at 12.
  Face.IndexCount = static_cast<int32_t>(VertIndices->Count() - Face.FirstIndex);
  VertIndices->Add(-1);
  TexCoordIndices->Add(-1);
  NormalIndices->Add(-1);
  Faces->Add(Face);
}

// Both "(null)" and an unknown name leave no current material, so the faces that follow get a
// default one instead of keeping the previous material. Only the unknown name warns.
void TObject3DOBJ::UseMaterial(std::string_view Rest) {
  if (Rest == "(null)") {
    FCurrentMaterial = nullptr;
    return;
  }
  FCurrentMaterial = Materials.FindName(Rest);
  if (!FCurrentMaterial) LogWarning(ObjCategory, Format("Unknown material name \"%s\"", std::string(Rest)));
}

void TObject3DOBJ::ReadMaterialLibrary(std::string_view Rest) {
  std::unique_ptr<TTavrelTextReader> Reader;
  try {
    // Only the opening of the library is guarded: if that fails, the model loads without these
    // materials.
    Reader = TTavrelTextReader::CreateFromUrl(ResolveRelativeUrl(FBaseUrl, std::string(Rest)));
  } catch (const Exception& E) {
    LogWarning("Wavefront OBJ Material", E.Message());
    return;
  }
  // Outside the try block on purpose of the flow: an error in the library's content is not turned
  // into a warning but ends the whole load.
  ReadMtl(*Reader);
}

void TObject3DOBJ::ReadMtl(TTavrelTextReader& Reader) {
  // Each library starts without a current material, also after an earlier library.
  TWavefrontMaterial* Current = nullptr;
  std::string_view Keyword, Rest;
  while (!Reader.Eof()) {
    const std::string Line = Reader.ReadLine();
    if (!SplitObjLine(Line, Keyword, Rest)) continue;
    if (SameText(Keyword, "newmtl")) {
      // Appends even when the name exists already. The statements that follow then go to the new
      // entry, while FindName keeps returning the older one.
      Current = Materials.Add(std::make_unique<TWavefrontMaterial>(std::string(Rest)));
      continue;
    }
    const TMtlKeyword* Found = nullptr;
    for (const TMtlKeyword& K : MtlKeywords)
      if (SameText(Keyword, K.Keyword)) {
        Found = &K;
        break;
      }
    // Unknown statements are dropped before the check for a current material, so they do no harm
    // even ahead of the first "newmtl".
    if (!Found) continue;
    if (!Current) throw EInvalidOBJFile(Format("Material not named yet, but it's %s specified", Found->Description));
    TWavefrontMaterial& M = *Current;
    // Converts the whole rest of the line, and only when one of the numeric cases calls it;
    // colours and textures have their own readers.
    auto Number = [&] { return static_cast<float>(StrToFloatWithDot(Rest)); };
    switch (Found->Statement) {
      case msAmbient: M.AmbientColor = ReadMtlColor(Rest); break;
      case msDiffuse: M.DiffuseColor = ReadMtlColor(Rest); break;
      case msSpecular: M.SpecularColor = ReadMtlColor(Rest); break;
      case msFilter: M.TransmissionFilterColor = ReadMtlColor(Rest); break;
      case msIllum: M.IlluminationModel = Number(); break;
      case msDissolve: M.Opacity = Number(); break;
      case msExponent:
        M.SpecularExponent = Number();
        // Only an exact zero is replaced. The exponent of 1 then gives a shininess of 1/128 in the
        // Phong material.
        if (M.SpecularExponent == 0) {
          LogWarningNoCategory(
              Format("Wavefront material \"%s\" specifies specular exponent (Ns) as zero, ignoring", M.Name));
          M.SpecularExponent = 1;
        }
        break;
      case msSharpness: M.Sharpness = Number(); break;
      case msRefraction: M.IndexOfRefraction = Number(); break;
      case msDiffuseMap: ReadMtlTexture(Rest, M.DiffuseTexture); break;
      case msBumpMap: ReadMtlTexture(Rest, M.NormalTexture); break;
      case msRoughnessMap: ReadMtlTexture(Rest, M.RoughnessTexture); break;
    }
  }
}

// Loading -------------------------------------------------------------------------------------

TX3DRootNode* LoadWavefrontObj(TStream& Stream, const std::string& BaseUrl) {
  // Declared first and therefore destroyed last: if reading or building throws, the graph made so
  // far is freed after the helpers below have let go of their unused nodes.
  std::unique_ptr<TX3DRootNode> Root(NewLoadedModelRoot(BaseUrl));
  TObject3DOBJ Obj(Stream, BaseUrl);

  // One appearance per material, in list order; those that no shape takes are freed.
  std::vector<TAppearanceNode*> Appearances;
  // The destructor runs on success and on an exception alike. The guard is set up before the list
  // is filled, so a failure halfway also frees the appearances made by then.
  struct TFreeUnused {
    std::vector<TAppearanceNode*>& Nodes;
    ~TFreeUnused() {
      for (TAppearanceNode*& N : Nodes) FreeIfUnusedAndNil(N);
    }
  } FreeUnusedAppearances{Appearances};
  // With the room reserved, push_back cannot fail after an appearance has been made, which would
  // leave that node without an owner.
  Appearances.reserve(static_cast<size_t>(Obj.Materials.Count()));
  for (int32_t I = 0; I < Obj.Materials.Count(); ++I)
    Appearances.push_back(ObjMaterialAppearance(*Obj.Materials.Items(I), BaseUrl));

  const TStructList<TWavefrontFace>& Faces = *Obj.Faces;
  for (int64_t First = 0; First < Faces.Count();) {
    // A run: consecutive faces with the same material and the same kinds of indices (their
    // entries lie side by side).
    const TWavefrontFace F = Faces[First];
    // Only neighbours are joined, since a shape takes one unbroken piece of the index lists. Faces
    // with materials A A B A give three shapes, and the two A shapes share one appearance node.
    // End is at least First + 1, so the outer loop always moves on.
    int64_t End = First + 1;
    while (End < Faces.Count() && Faces[End].Material == F.Material && Faces[End].HasTexCoords == F.HasTexCoords &&
           Faces[End].HasNormals == F.HasNormals)
      ++End;

    // Each new node is attached to its parent right away, so that the root owns it if a later step
    // throws.
    auto* Shape = new TShapeNode(std::string(), BaseUrl);
    Root->FdChildren->Add(Shape);
    if (F.Material) {
      Shape->FdAppearance->SetValue(Appearances[static_cast<size_t>(Obj.Materials.IndexOf(F.Material))]);
    } else {
      auto* Appearance = new TAppearanceNode(std::string(), BaseUrl);
      Shape->FdAppearance->SetValue(Appearance);
      if (WavefrontPhongMaterials)
        Appearance->FdMaterial->SetValue(new TMaterialNode(std::string(), BaseUrl));
      else
        Appearance->FdMaterial->SetValue(new TPhysicalMaterialNode(std::string(), BaseUrl));
    }

    auto* Geometry = new TIndexedFaceSetNode(std::string(), BaseUrl);
    Shape->FdGeometry->SetValue(Geometry);
    // The crease angle is in radians, about 28.6 degrees, and matters where normals have to be
    // generated. Convex false allows concave polygons, and solid false keeps both sides of a face
    // visible.
    Geometry->FdCreaseAngle->SetValue(0.5f);
    Geometry->FdConvex->SetValue(false);
    Geometry->FdSolid->SetValue(false);
    // Every shape refers to the complete coordinate list, which is why the indices can be used as
    // read, without renumbering them per shape.
    Geometry->FdCoord->SetValue(Obj.CoordNode());
    if (F.HasTexCoords) Geometry->FdTexCoord->SetValue(Obj.TexCoordNode());
    if (F.HasNormals) Geometry->FdNormal->SetValue(Obj.NormalNode());

    TakeFaceIndices(Geometry->FdCoordIndex->Items(), *Obj.VertIndices, Faces, First, End);
    if (F.HasTexCoords) TakeFaceIndices(Geometry->FdTexCoordIndex->Items(), *Obj.TexCoordIndices, Faces, First, End);
    if (F.HasNormals) TakeFaceIndices(Geometry->FdNormalIndex->Items(), *Obj.NormalIndices, Faces, First, End);
    First = End;
  }
  // From here the caller owns the graph. The local objects are destroyed after this and free only
  // those nodes that no shape uses.
  return Root.release();
}

void RegisterWavefrontObjModelFormat() {
  RegisterLoaderModelFormat(4, {"application/x-wavefront-obj"}, "Wavefront (*.obj)", {".obj"}, &LoadWavefrontObj,
                            false);
}

}  // namespace tavrel
