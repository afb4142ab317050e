// Lights in the shader of a shape: the symbols that specialise the light code to the light's
// kind, the light's code, and its uniforms, sent only when their values change.
#include <cmath>

#include "math/TavrelTransformMatrices.h"
#include "render/TavrelInternalShaderCode.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelRendererInternalShaderText.h"
#include "render/TavrelX3DShaderProgram.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"

namespace tavrel {

namespace {

// The symbol formats of the light defines and their hash primes, by TLightDefine.
struct TLightDefineInfo {
  // The light's number goes between the two parts, so light 2 with a radius gets "#define
  // LIGHT2_HAS_RADIUS".
  std::string_view Prefix, Suffix;
  int64_t Prime;
};
// Indexed by TLightDefine, so the rows must stay in the order of that enum.
constexpr TLightDefineInfo LightDefineInfos[TLightShader::DefinesMax] = {
    {"LIGHT", "_TYPE_POSITIONAL", 107},   {"LIGHT", "_TYPE_SPOT", 109},       {"LIGHT", "_TYPE_ENVIRONMENT", 421},
    {"LIGHT", "_TYPE_PUNCTUAL", 443},     {"LIGHT", "_HAS_ATTENUATION", 113}, {"LIGHT", "_HAS_RADIUS", 127},
    {"LIGHT", "_HAS_AMBIENT", 131},       {"LIGHT", "_HAS_SPECULAR", 137},    {"LIGHT", "_HAS_BEAM_WIDTH", 139},
    {"LIGHT", "_HAS_SPOT_EXPONENT", 149},
};

// Gives null both for a null Node and for a node of another class, so callers can test the kind
// and get the typed pointer in one step.
template <class T>
T* LightNodeAs(TAbstractLightNode* Node) {
  return Node && Node->InheritsFrom(T::StaticClassInfo()) ? static_cast<T*>(Node) : nullptr;
}

// An exact comparison with no tolerance. Written as a negated equality so that a NaN on either
// side counts as different and the value is sent.
bool DiffersFrom(float Last, float Value) { return !(Last == Value); }

// The light code of a lighting model: the light's uniforms, then the model's function with the
// shared direction and scale code in place of its "<LightScale>" line.
std::string LightTemplate(std::string_view Model) {
  std::string R(glsl::light_uniforms_glsl);
  R += "\r\n";
  R += Model;
  constexpr std::string_view Mark = "<LightScale>\r\n";
  // Only the first mark is replaced, and it must end in CR LF to be found. A model without it is
  // used as it stands.
  const size_t P = R.find(Mark);
  if (P != std::string::npos) R.replace(P, Mark.size(), glsl::light_scale_glsl);
  return R;
}

// The text between the "<Light>" of a light template (which stays alive: static).
std::vector<std::string_view> LightTemplatePieces(const std::string& Template) {
  // N marks give N + 1 pieces, some possibly empty: "a<Light>b<Light>c" gives "a", "b" and "c".
  // The views point into Template, so it must outlive them.
  constexpr std::string_view Mark = "<Light>";
  const std::string_view T = Template;
  std::vector<std::string_view> R;
  size_t Start = 0;
  for (size_t P = T.find(Mark); P != std::string_view::npos; P = T.find(Mark, Start)) {
    R.push_back(T.substr(Start, P - Start));
    Start = P + Mark.size();
  }
  R.push_back(T.substr(Start));
  return R;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Light shader

void TLightShader::Reset() {
  // Clearing the flag makes the next Code() build the text again. The FCode object itself is kept
  // and refilled.
  FCodeMade = false;
  DefinesCount = 0;
  LightingModel = lmPhong;
}

bool TLightShader::Positional() const { return LightNodeAs<TAbstractPositionalLightNode>(Node) != nullptr; }
bool TLightShader::Punctual() const { return LightNodeAs<TAbstractPunctualLightNode>(Node) != nullptr; }
bool TLightShader::Environment() const { return LightNodeAs<TEnvironmentLightNode>(Node) != nullptr; }

// Records the define for Code() and adds it to the hash, so that both describe the same text. The
// number is raised by one because light 0 would otherwise add zero for every define: HAS_RADIUS
// adds 127 for light 0 and 381 for light 2.
void TLightShader::AddDefine(TShaderCodeHash& Hash, TLightDefine Define) {
  Defines[DefinesCount++] = Define;
  Hash.AddInteger((int64_t{Number} + 1) * LightDefineInfos[Define].Prime);
}

// Must run before Code(), which writes out the Number and Defines collected here. The constant
// added first makes a light count in the hash even when it gets no define.
void TLightShader::Prepare(TShaderCodeHash& Hash, int32_t ANumber) {
  Number = ANumber;
  DefinesCount = 0;
  Hash.AddInteger(101);
  if (auto* P = LightNodeAs<TAbstractPositionalLightNode>(Node)) {
    AddDefine(Hash, ldTypePositional);
    // The two spot classes differ in falloff: the first uses an exponent, the second a beam width.
    // SetDynamicUniforms makes the same choice in the same order, so the uniforms it sends are the
    // ones the defines ask for.
    if (LightNodeAs<TSpotLightNode_1>(Node)) {
      AddDefine(Hash, ldTypeSpot);
      AddDefine(Hash, ldHasSpotExponent);
    } else if (LightNodeAs<TSpotLightNode>(Node)) {
      AddDefine(Hash, ldTypeSpot);
      AddDefine(Hash, ldHasBeamWidth);
    }
    if (P->HasAttenuation()) AddDefine(Hash, ldHasAttenuation);
    if (P->HasRadius()) AddDefine(Hash, ldHasRadius);
  }
  if (Node && Node->FdAmbientIntensity->Value() != 0) AddDefine(Hash, ldHasAmbient);
  // The specular part is compiled in only for a Phong material whose specular colour is not
  // exactly black, so a change to or from black changes the hash.
  if (Shader && Shader->MaterialInfo && Shader->MaterialInfo->InheritsFrom(TPhongMaterialInfo::StaticClassInfo()) &&
      !TVector3::PerfectlyEquals(static_cast<TPhongMaterialInfo*>(Shader->MaterialInfo)->SpecularLikeColor(), TVector3()))
    AddDefine(Hash, ldHasSpecular);
  if (Punctual())
    AddDefine(Hash, ldTypePunctual);
  else if (Environment())
    AddDefine(Hash, ldTypeEnvironment);
  // Code() enables these effects inside the light's source, so they have to take part in the hash
  // too.
  if (Node) Hash.AddEffects(Node->FdEffects, static_cast<uint32_t>(Number + 1));
}

// Builds the source on the first call after Reset() and returns the same object afterwards. This
// matters because shadow maps plug code into the returned source before the lights are put into
// the shader; building it again would lose those plugs.
TShaderSource& TLightShader::Code() {
  if (!FCode) FCode = std::make_unique<TShaderSource>();
  if (!FCodeMade) {
    FCodeMade = true;
    FCode->Clear();
    std::string& Text = FTextBuffer;
    Text.clear();
    for (int32_t I = 0; I < DefinesCount; ++I) {
      const TLightDefineInfo& D = LightDefineInfos[Defines[I]];
      Text += "#define ";
      Text += D.Prefix;
      internal::AppendInteger(Text, Number);
      Text += D.Suffix;
      Text += internal::ShaderNL;
    }
    // The template with every "<Light>" replaced by the number.
    static const std::string PhongTemplate = LightTemplate(glsl::light_phong_glsl);
    static const std::string PhysicalTemplate = LightTemplate(glsl::light_physical_glsl);
    // The pieces are views into the static templates above, which therefore have to be constructed
    // first.
    static const std::vector<std::string_view> PhongPieces = LightTemplatePieces(PhongTemplate);
    static const std::vector<std::string_view> PhysicalPieces = LightTemplatePieces(PhysicalTemplate);
    // An unlit model takes no light function; the text then holds just the defines.
    if (LightingModel != lmUnlit) {
      const std::vector<std::string_view>& Pieces = LightingModel == lmPhong ? PhongPieces : PhysicalPieces;
      for (size_t I = 0; I < Pieces.size(); ++I) {
        // The number belongs between two pieces, so none is written before the first.
        if (I > 0) internal::AppendInteger(Text, Number);
        Text += Pieces[I];
      }
    }
    // The code goes to the stage that computes lighting: fragments for Phong shading, vertices
    // otherwise.
    const bool Phong = Shader && Shader->PhongShading;
    (*FCode)[Phong ? stFragment : stVertex].AddSwapping(Text);
    if (Shader && Node) Shader->EnableEffects(Node->FdEffects, FCode.get(), false);
  }
  return *FCode;
}

void TLightShader::SetDynamicUniforms(TX3DShaderProgram& Program) {
  TLightUniforms& U = Program.LightUniformsList().Get(Number, &Program);
  if (!Node) return;
  if (Punctual()) {
    // M takes the light to eye space. A light given in world coordinates needs just the camera
    // matrix; any other goes through the scene's modelview.
    const TMatrix4& M = LightInstance.WorldCoordinates
                            ? (RenderingCamera ? RenderingCamera->Matrix : IdentityMatrix4)
                            : (Shader ? Shader->SceneModelview : IdentityMatrix4);
    const bool IsPositional = Positional();
    // A positional light sends its location, with w = 1 so that translation applies. Another
    // punctual light sends the reversed direction, pointing towards the light, with w = 0 to leave
    // translation out: direction (0, 0, -1) under an identity matrix sends (0, 0, 1).
    const TVector4 Position = IsPositional
                                  ? M.MultiplyVector(TVector4{LightInstance.Location.X, LightInstance.Location.Y,
                                                              LightInstance.Location.Z, 1})
                                  : M.MultiplyVector(TVector4{-LightInstance.Direction.X, -LightInstance.Direction.Y,
                                                              -LightInstance.Direction.Z, 0});
    TLightUniforms::Send(U.UniformPosition, U.Position, Position.XYZ());
    if (auto* P = LightNodeAs<TAbstractPositionalLightNode>(Node)) {
      // The radius is brought to eye space as well: radius 10 under a uniform scale of 2 is sent
      // as 20.
      if (P->HasRadius())
        TLightUniforms::Send(U.UniformRadius, U.Radius, ApproximateScaleOfMatrix(M) * LightInstance.Radius);
      const TVector3 SpotDirection =
          M.MultiplyVector(TVector4{LightInstance.Direction.X, LightInstance.Direction.Y, LightInstance.Direction.Z, 0})
              .XYZ();
      if (auto* Spot1 = LightNodeAs<TSpotLightNode_1>(Node)) {
        TLightUniforms::Send(U.UniformSpotCosCutoff, U.SpotCosCutoff, Spot1->SpotCosCutOffAngle());
        TLightUniforms::Send(U.UniformSpotDirection, U.SpotDirection, SpotDirection);
        TLightUniforms::Send(U.UniformSpotExponent, U.SpotExponent, Spot1->SpotExponent());
      } else if (auto* Spot = LightNodeAs<TSpotLightNode>(Node)) {
        TLightUniforms::Send(U.UniformSpotCosCutoff, U.SpotCosCutoff, Spot->CosCutOffAngle());
        TLightUniforms::Send(U.UniformSpotDirection, U.SpotDirection, SpotDirection);
        TLightUniforms::Send(U.UniformBeamWidth, U.BeamWidth, Spot->FdBeamWidth->Value());
        TLightUniforms::Send(U.UniformSpotCutoff, U.SpotCutoff, Spot->FdCutOffAngle->Value());
      }
      if (P->HasAttenuation())
        TLightUniforms::Send(U.UniformAttenuation, U.Attenuation, P->FdAttenuation->Value());
    }
  }
  const TVector3 Color = Node->FdColor->Value();
  const float AmbientIntensity = Node->FdAmbientIntensity->Value();
  // The same test as for the ambient define in Prepare(), so the uniform is sent when the code
  // uses it.
  if (AmbientIntensity != 0)
    TLightUniforms::Send(U.UniformAmbientColor, U.AmbientColor, Color * AmbientIntensity);
  TLightUniforms::Send(U.UniformColor, U.Color, Color * Node->FdIntensity->Value());
}

void TLightShader::SetInitialUniforms(TX3DShaderProgram& Program) {
  // Each call appends to the program's list, so this belongs to the set-up after linking, not to
  // every frame.
  if (auto* E = LightNodeAs<TEnvironmentLightNode>(Node)) {
    if (E->FdDiffuseTexture->Value()) Program.TextureFields.push_back(E->FdDiffuseTexture);
    if (E->FdSpecularTexture->Value()) Program.TextureFields.push_back(E->FdSpecularTexture);
  }
}

// ---------------------------------------------------------------------------------------------
// Light uniforms

TLightUniforms::TLightUniforms(int32_t ANumber, TX3DShaderProgram* AProgram) : Number(ANumber), Program(AProgram) {
  // Light 3 with "Radius" looks up "tavrel_LightSource3Radius". Missing names are ignored because
  // the defines leave many of these uniforms out of a given program.
  auto Named = [this](const char* Suffix) {
    return Program->Uniform(Format("tavrel_LightSource%d%s", Number, Suffix), umIgnore);
  };
  UniformPosition = Named("Position");
  UniformRadius = Named("Radius");
  UniformSpotCosCutoff = Named("SpotCosCutoff");
  UniformBeamWidth = Named("BeamWidth");
  UniformSpotDirection = Named("SpotDirection");
  UniformSpotExponent = Named("SpotExponent");
  UniformSpotCutoff = Named("SpotCutoff");
  UniformAttenuation = Named("Attenuation");
  UniformAmbientColor = Named("AmbientColor");
  UniformColor = Named("Color");
}

// Last mirrors what this program holds. GL keeps uniform values per program object, so the
// remembered values must not be shared between programs.
void TLightUniforms::Send(const TGLSLUniform& Uniform, float& Last, float Value) {
  if (!DiffersFrom(Last, Value)) return;
  Last = Value;
  Uniform.SetSingle(Value);
}

void TLightUniforms::Send(const TGLSLUniform& Uniform, TVector3& Last, const TVector3& Value) {
  // One changed component is enough to send the whole vector.
  if (!DiffersFrom(Last.X, Value.X) && !DiffersFrom(Last.Y, Value.Y) && !DiffersFrom(Last.Z, Value.Z)) return;
  Last = Value;
  Uniform.SetVector3(Value);
}

TLightUniforms& TLightUniformsList::Get(int32_t Number, TX3DShaderProgram* Program) {
  while (Count() <= Number) FItems.push_back(std::make_unique<TLightUniforms>(Count(), Program));
  // The loop above fills any gap, so that an item's index equals its number: Get(2) on an empty
  // list makes lights 0, 1 and 2. Items are held by pointer, so references given out earlier stay
  // valid while the list grows. Number must not be negative.
  return *FItems[static_cast<size_t>(Number)];
}

}  // namespace tavrel
