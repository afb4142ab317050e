// Textures in the shader of a shape: the texture environment of MultiTexture, the texture
// coordinates passed between the stages, the texture reads and how they combine with the colour,
// texture-coordinate generation and matrices, and the material's own textures.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "render/TavrelInternalShaderCode.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelRendererInternalShaderText.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

using internal::AppendInteger;
using internal::ShaderNL;

namespace {

// Process-wide, and set by EnvironmentCode the first time it meets an unsupported combine value,
// so shaders rebuilt for many shapes log that warning once instead of flooding the log.
bool CombineWarningDone = false;

// One row of the mode table: a lower-case mode name and the codes it stores for a channel.
// EnvironmentCode switches on Combine: 0 multiplies, 1 picks one operand, 2 adds and subtracts
// 0.5, 3 adds, 4 subtracts.
struct TSingleChannelMode {
  const char* Name;
  int32_t Combine, Argument0, Argument1;
  float Scale;  // 0: unchanged
};
// ParseSingleChannelMode falls back to the first row for an unknown name, so "modulate" has to
// stay first. An Argument1 of 0, as in "replace", also tells TTextureEnv::Parse that the mode
// reads no source.
constexpr TSingleChannelMode SingleChannelModes[] = {
    {"modulate", 0, 1, 2, 0},    {"modulate2x", 0, 1, 2, 2},  {"modulate4x", 0, 1, 2, 4}, {"replace", 1, 1, 0, 0},
    {"selectarg1", 1, 1, 0, 0},  {"selectarg2", 1, 0, 1, 0},  {"add", 3, 1, 2, 0},        {"addsigned", 2, 1, 2, 0},
    {"addsigned2x", 2, 1, 2, 2}, {"subtract", 4, 1, 2, 0},
};

// The blend modes and the colour source whose alpha they blend by.
struct TBlendMode {
  const char* Name;
  // Uses the codes of SourceExpression. Code 2 blends by the constant colour, so Parse also sets
  // NeedsConstantColor for it.
  int32_t AlphaSource;
};
constexpr TBlendMode BlendModes[] = {
    {"blenddiffusealpha", 0}, {"blendtexturealpha", 1}, {"blendfactoralpha", 2}, {"blendcurrentalpha", 3}};

// Expects a name already in lower case. Null means "not a blend mode", on which Parse goes on to
// ParseSingleChannelMode.
const TBlendMode* FindBlendMode(const std::string& Lower) {
  for (const TBlendMode& B : BlendModes)
    if (Lower == B.Name) return &B;
  return nullptr;
}

// Splits at the first "," or "/": false when there is neither.
bool SplitChannels(const std::string& Text, std::string& RGB, std::string& Alpha) {
  // Text after the first separator stays whole, so "a,b/c" gives "a" and "b/c", and spaces around
  // the separator are kept. Without a separator RGB and Alpha are left untouched.
  const size_t P = Text.find_first_of(",/");
  if (P == std::string::npos) return false;
  RGB = Text.substr(0, P);
  Alpha = Text.substr(P + 1);
  return true;
}

// Sets one channel from a single-channel mode; an unknown one modulates, with the warning.
void ParseSingleChannelMode(TTextureEnv& Env, bool AlphaChannel, const std::string& Mode, const char* ChannelName) {
  const std::string Lower = LowerCase(Mode);
  const TSingleChannelMode* Found = nullptr;
  for (const TSingleChannelMode& M : SingleChannelModes)
    if (Lower == M.Name) Found = &M;
  if (!Found) {
    LogWarning("VRML/X3D", Format("Not supported multi-texturing mode \"%s\" for channels \"%s\"", Mode, ChannelName));
    Found = &SingleChannelModes[0];
  }
  (AlphaChannel ? Env.Combine.Alpha : Env.Combine.RGB) = Found->Combine;
  (AlphaChannel ? Env.Argument0.Alpha : Env.Argument0.RGB) = Found->Argument0;
  (AlphaChannel ? Env.Argument1.Alpha : Env.Argument1.RGB) = Found->Argument1;
  // A table scale of 0 leaves the channel at the 1 that Parse stored beforehand; "modulate2x"
  // overwrites it with 2.
  if (Found->Scale != 0) (AlphaChannel ? Env.Scale.Alpha : Env.Scale.RGB) = Found->Scale;
}

// Turns a source name into the code SourceExpression understands. An empty name and an unknown one
// both give 3, the current fragment colour, but the unknown one also logs a warning. "specular"
// shares code 0 with "diffuse".
int32_t ParseSource(TTextureEnv& Env, const std::string& Source) {
  const std::string Lower = LowerCase(Source);
  if (Lower.empty()) return 3;
  if (Lower == "diffuse" || Lower == "specular") return 0;
  if (Lower == "factor") {
    Env.NeedsConstantColor = true;
    return 2;
  }
  LogWarning("VRML/X3D", Format("Not supported multi-texturing source \"%s\"", Source));
  return 3;
}

// GLSL text for a source code. The result is a vec4 expression to which the caller appends a
// swizzle such as ".rgb" or ".a", so a new case has to be an expression that accepts one. The
// factor colour is written into the text as literals, not passed as a uniform.
std::string SourceExpression(int32_t Source, const TVector4& MultiTextureColor) {
  switch (Source) {
    case 0: return "vec4(0.8, 0.8, 0.8, 1.0)";
    case 1: return "texture_color";
    case 2:
      return FormatWithDot("vec4(%f, %f, %f, %f)", MultiTextureColor.X, MultiTextureColor.Y, MultiTextureColor.Z,
                           MultiTextureColor.W);
    default: return "fragment_color";
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texture environment

void TTextureEnv::Init(int32_t ACombine) {
  // Starts both channels as texture (argument 1) combined with source (argument 2), unscaled and
  // with no final function. ACombine is stored unchecked; EnvironmentCode handles a value it
  // doesn't know in its default branch.
  Combine = {ACombine, ACombine};
  Argument0 = {1, 1};
  Argument1 = {2, 2};
  Scale = {1, 1};
  Disabled = false;
  NeedsConstantColor = false;
  Source = {0, 0};
  Function = 0;
  BlendAlphaSource = 0;
}

// Works in three steps: the mode fills Combine, the arguments and Scale; the source is then read
// only if an argument needs it; the function comes last. The source step depends on Argument1, so
// it can't move ahead of the mode.
void TTextureEnv::Parse(const std::string& Mode, const std::string& ASource, const std::string& AFunction) {
  // These fields are reset first because the code below sets them only in some branches. Without
  // the reset, a scale or flag from an earlier Parse of the same object would survive.
  Disabled = false;
  NeedsConstantColor = false;
  Scale = {1, 1};
  BlendAlphaSource = 0;

  std::string RGBMode, AlphaMode;
  // With "modulate2x,replace" RGB gets Combine 0 and Scale 2, while alpha gets Combine 1 and keeps
  // Scale 1.
  if (SplitChannels(Mode, RGBMode, AlphaMode)) {
    const std::string Lower = LowerCase(RGBMode);
    if (Lower == "dotproduct3") {
      Combine.RGB = 6;
      Argument0.RGB = 1;
      Argument1.RGB = 2;
    } else if (const TBlendMode* B = FindBlendMode(Lower)) {
      Combine.RGB = 5;
      Argument0.RGB = 1;
      Argument1.RGB = 2;
      BlendAlphaSource = B->AlphaSource;
      if (B->AlphaSource == 2) NeedsConstantColor = true;
    } else {
      ParseSingleChannelMode(*this, false, RGBMode, "RGB");
    }
    ParseSingleChannelMode(*this, true, AlphaMode, "Alpha");
  } else {
    const std::string Lower = LowerCase(Mode);
    // An empty mode means modulate for both channels. The channel name can be empty because
    // "modulate" is in the table and no warning is printed.
    if (Lower.empty()) {
      ParseSingleChannelMode(*this, false, "modulate", "");
      ParseSingleChannelMode(*this, true, "modulate", "");
    } else if (Lower == "off") {
      // Combine and the arguments keep their earlier values here; EnvironmentCode tests Disabled
      // first and returns no text.
      Disabled = true;
    } else if (Lower == "dotproduct3") {
      // The unequal codes 7 and 1 make EnvironmentCode write two statements: the dot product into
      // .rgb and, since Argument1.Alpha is 2 and not 1, the texture's alpha into .a.
      Combine = {7, 1};
      Argument0 = {1, 1};
      Argument1 = {2, 2};
    } else if (const TBlendMode* B = FindBlendMode(Lower)) {
      Combine = {5, 5};
      Argument0 = {1, 1};
      Argument1 = {2, 2};
      BlendAlphaSource = B->AlphaSource;
      if (B->AlphaSource == 2) NeedsConstantColor = true;
    } else {
      // The mode is parsed once and copied to alpha, so an unknown name is reported once and not
      // once per channel.
      ParseSingleChannelMode(*this, false, Mode, "both RGB and Alpha");
      Combine.Alpha = Combine.RGB;
      Argument0.Alpha = Argument0.RGB;
      Argument1.Alpha = Argument1.RGB;
      Scale.Alpha = Scale.RGB;
    }
  }

  // One channel with a non-zero Argument1 is enough to read the source text for both. For
  // "diffuse/factor" this gives Source.RGB 0 and Source.Alpha 2, and sets NeedsConstantColor.
  if (Argument1.RGB != 0 || Argument1.Alpha != 0) {
    std::string RGBSource, AlphaSource;
    if (SplitChannels(ASource, RGBSource, AlphaSource)) {
      Source.RGB = ParseSource(*this, RGBSource);
      Source.Alpha = ParseSource(*this, AlphaSource);
    } else {
      Source.RGB = Source.Alpha = ParseSource(*this, ASource);
    }
  } else {
    // The source text is ignored here, so a fixed value keeps environments that differ only in
    // that text equal in Hash.
    Source = {0, 0};
  }

  const std::string LowerFunction = LowerCase(AFunction);
  if (LowerFunction.empty()) {
    Function = 0;
  } else if (LowerFunction == "complement") {
    Function = 1;
  } else if (LowerFunction == "alphareplicate") {
    Function = 2;
  } else {
    LogWarning("VRML/X3D", Format("Invalid multi-texturing function \"%s\"", AFunction));
    Function = 0;
  }
}

// A sum of fields with a different multiplier for each; the +1 lets a zero field contribute too.
// Scales enter in hundredths: an RGB scale of 2 adds (200 + 1) * 1733 = 348333. A new field that
// changes the text of EnvironmentCode has to be added here as well, or two different shaders would
// get the same environment hash.
int64_t TTextureEnv::Hash() const {
  auto Rounded = [](float V) { return static_cast<int64_t>(std::nearbyint(V * 100.0f)); };
  return (int64_t{Combine.RGB} + 1) * 1693 + (int64_t{Combine.Alpha} + 1) * 1697 + (int64_t{Argument0.RGB} + 1) * 1699 +
         (int64_t{Argument0.Alpha} + 1) * 1709 + (int64_t{Argument1.RGB} + 1) * 1721 +
         (int64_t{Argument1.Alpha} + 1) * 1723 + (Rounded(Scale.RGB) + 1) * 1733 + (Rounded(Scale.Alpha) + 1) * 1741 +
         (int64_t{Disabled} + 1) * 1747 + (int64_t{NeedsConstantColor} + 1) * 1753 + (int64_t{Source.RGB} + 1) * 1759 +
         (int64_t{Source.Alpha} + 1) * 1777 + (int64_t{BlendAlphaSource} + 1) * 1783 + (int64_t{Function} + 1) * 1787;
}

// ---------------------------------------------------------------------------------------------
// Texture coordinates and texture reads

void TTextureCoordinateShader::Prepare(TShaderCodeHash& Hash) {
  // The +1 terms keep unit 0 and a missing matrix from cancelling the product: unit 0 gives 977
  // without a matrix and 972 * 977 = 949644 with one.
  Hash.AddInteger((int64_t{HasMatrixTransform} * 971 + 1) * (int64_t{TextureUnit} + 1) * 977);
}

// Adds the coordinate's path through the stages: attribute, varying on both sides, the copy from
// attribute to varying, and the optional matrix. The colour, apply and uniform texts pass through
// unchanged; TTextureShader::GenerateCode fills those after calling this.
void TTextureCoordinateShader::GenerateCode(int32_t MainTextureCoordinateId, const TVector4& MultiTextureColor,
                                            std::string& TextureApply, std::string& TextureColorDeclare,
                                            std::string& TextureCoordInitialize, std::string& TextureCoordMatrix,
                                            std::string& TextureAttributeDeclare,
                                            std::string& TextureVaryingDeclareVertex,
                                            std::string& TextureVaryingDeclareFragment,
                                            std::string& TextureUniformsDeclare) {
  const std::string C = Format("tavrel_TexCoord%d", TextureUnit);
  TextureCoordInitialize += Format("%s = tavrel_MultiTexCoord%d;", C, TextureUnit);
  TextureCoordInitialize += ShaderNL;
  TextureAttributeDeclare += Format("attribute vec4 tavrel_MultiTexCoord%d;", TextureUnit);
  TextureAttributeDeclare += ShaderNL;
  TextureVaryingDeclareVertex += "/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */";
  TextureVaryingDeclareVertex += ShaderNL;
  TextureVaryingDeclareVertex += "varying vec4 " + C + ";";
  TextureVaryingDeclareVertex += ShaderNL;
  TextureVaryingDeclareFragment += "varying vec4 " + C + ";";
  TextureVaryingDeclareFragment += ShaderNL;
  // The uniform named here is added by EnableTextureTransform. The flag must be true only for
  // units that had that call, since GLSL rejects an undeclared name.
  if (HasMatrixTransform) {
    TextureCoordMatrix += C + " = " + Format("tavrel_TextureMatrix%d", TextureUnit) + " * " + C + ";";
    TextureCoordMatrix += ShaderNL;
  }
}

void TTextureShader::Prepare(TShaderCodeHash& Hash) {
  TTextureCoordinateShader::Prepare(Hash);
  // The arithmetic is unsigned so that a large product wraps around; overflow of a signed product
  // would be undefined behaviour.
  const uint64_t EnvTerm = static_cast<uint64_t>(Env.Hash() + int64_t{TextureType} * 181 + 1);
  Hash.AddInteger(static_cast<int64_t>(EnvTerm * (static_cast<uint64_t>(TextureUnit + 1) * 179)));
  // Node may be null, and FdEffects exists only on single-texture nodes, so the cast has to stay
  // behind this check.
  if (Node && Node->InheritsFrom(TAbstractSingleTextureNode::StaticClassInfo()))
    Hash.AddEffects(static_cast<TAbstractSingleTextureNode*>(Node)->FdEffects, static_cast<uint32_t>(TextureUnit + 1));
}

// Unit 2 gives "tavrel_texture_2". A ttShader texture has no sampler, so its name stays empty, and
// GenerateCode declares no uniform for it.
void TTextureShader::NameUniform() {
  UniformName.clear();
  if (TextureType != ttShader) {
    UniformName += "tavrel_texture_";
    AppendInteger(UniformName, TextureUnit);
  }
  UniformValue = TextureUnit;
}

// Writes the coordinate code first, then the statements that read the texture into texture_color,
// let effects change it and mix it into fragment_color. TextureApply is appended to, so a texture
// generated later works on the fragment_color left by the earlier ones.
void TTextureShader::GenerateCode(int32_t MainTextureCoordinateId, const TVector4& MultiTextureColor,
                                  std::string& TextureApply, std::string& TextureColorDeclare,
                                  std::string& TextureCoordInitialize, std::string& TextureCoordMatrix,
                                  std::string& TextureAttributeDeclare, std::string& TextureVaryingDeclareVertex,
                                  std::string& TextureVaryingDeclareFragment, std::string& TextureUniformsDeclare) {
  TTextureCoordinateShader::GenerateCode(MainTextureCoordinateId, MultiTextureColor, TextureApply, TextureColorDeclare,
                                         TextureCoordInitialize, TextureCoordMatrix, TextureAttributeDeclare,
                                         TextureVaryingDeclareVertex, TextureVaryingDeclareFragment,
                                         TextureUniformsDeclare);
  // EnableTexture clears UniformName, so it has to be built before the read, the plug marker and
  // the declaration below use it.
  NameUniform();
  // A main coordinate id overrides the texture's own unit: with id 0, the texture on unit 2
  // samples at tavrel_TexCoord0. AddTextureCoordinateShaders makes sure that id has an entry.
  const std::string Coord =
      Format("tavrel_TexCoord%d", MainTextureCoordinateId != -1 ? MainTextureCoordinateId : TextureUnit);
  // The textures of a shape share one variable, so it is declared by the first that finds the text
  // empty; a second declaration in the same scope would not compile.
  if (TextureColorDeclare.empty()) {
    TextureColorDeclare = "vec4 texture_color;";
    TextureColorDeclare += ShaderNL;
  }

  const std::string NL(ShaderNL);
  std::string Read;
  switch (TextureType) {
    case tt2D:
      // Unit 0 alone can use the shifted coordinate; the #ifdef leaves that choice to the GLSL
      // preprocessor. Preprocessor directives need lines of their own, hence the line breaks at
      // both ends, which also matter when the read is wrapped in a function call below.
      if (TextureUnit == 0)
        Read = Format(NL + "#ifdef HAS_TEXTURE_COORD_SHIFT" + NL + "  texture2D(%0:s, texture_coord_shifted(%1:s.st))" +
                          NL + "#else" + NL + "  texture2DProj(%0:s, %1:s)" + NL + "#endif" + NL,
                      UniformName, Coord);
      else
        Read = Format("texture2DProj(%0:s, %1:s)", UniformName, Coord);
      break;
    case ttCubeMap: Read = Format("textureCube(%s, %s.xyz)", UniformName, Coord); break;
    case tt3D: Read = Format("texture3DProj(%s, %s)", UniformName, Coord); break;
    case ttShader: Read = "vec4(1.0, 0.0, 1.0, 1.0)"; break;
  }
  // Wrapping the read itself means that effects and the environment mixing already work on the
  // converted colour. ttShader is left out because its colour is a constant and not a texture
  // read.
  if (Shader && Shader->GammaCorrection && TextureType != ttShader) Read = "tavrel_texture_color_to_linear(" + Read + ")";

  std::string Part0 = "texture_color = " + Read + ";" + NL;
  // The marker's arguments are what a plugged function receives. ttShader has no sampler, so the
  // uniform name is left out; an empty argument would break the call.
  if (TextureType == ttShader)
    Part0 += Format("/* PLUG: texture_color (texture_color, %0:s) */", Coord);
  else
    Part0 += Format("/* PLUG: texture_color (texture_color, %0:s, %1:s) */", UniformName, Coord);
  Part0 += NL;
  const TMFNode* Effects = Node && Node->InheritsFrom(TAbstractSingleTextureNode::StaticClassInfo())
                               ? static_cast<TAbstractSingleTextureNode*>(Node)->FdEffects
                               : nullptr;
  if (Shader && Effects && Effects->Count() > 0) {
    // The effects plug into the texture's own code: its reads of texture_color.
    TShaderSource T;
    // Part0 must be the first part added, because index 0 is read back below with whatever the
    // effects plugged into it.
    T[stFragment].Add(Part0);
    Shader->EnableEffects(Effects, &T, true);
    TextureApply += T[stFragment][0].Text();
    // T is local, so the fragment code the effects put there has to reach the shader's own source
    // before this block ends.
    Shader->Source.Append(T, stFragment);
  } else {
    TextureApply += Part0;
  }
  // Comes after the plug marker, so effects change texture_color before it is mixed into
  // fragment_color.
  TextureApply += EnvironmentCode(Env, MultiTextureColor);
  TextureApply += NL;
  if (TextureType != ttShader) {
    const char* Sampler = TextureType == tt2D ? "sampler2D" : TextureType == ttCubeMap ? "samplerCube" : "sampler3D";
    TextureUniformsDeclare += Format("uniform %s %s;", Sampler, UniformName);
    TextureUniformsDeclare += NL;
  }
}

// Builds the statements that mix texture_color into fragment_color: first the combine, then the
// scale, then the function. A disabled environment gives empty text, so fragment_color passes on
// unchanged although the texture is still read.
std::string TTextureShader::EnvironmentCode(const TTextureEnv& Env, const TVector4& MultiTextureColor) {
  std::string R;
  if (Env.Disabled) return R;
  const std::string C = "fragment_color", T = "texture_color";
  // When both channels agree, one vec4 statement does the work of two. Scale is left out of the
  // test because it gets its own statements further down.
  const bool Whole = Env.Combine.RGB == Env.Combine.Alpha && Env.Source.RGB == Env.Source.Alpha &&
                     Env.Argument1.RGB == Env.Argument1.Alpha;
  struct TChannel {
    const char* Suffix;
    const char* Type;
    int32_t Combine, Source, Argument1;
  };
  TChannel Channels[2];
  int ChannelsCount;
  if (Whole) {
    Channels[0] = {"", "vec4", Env.Combine.RGB, Env.Source.RGB, Env.Argument1.RGB};
    ChannelsCount = 1;
  } else {
    Channels[0] = {".rgb", "vec3", Env.Combine.RGB, Env.Source.RGB, Env.Argument1.RGB};
    // The empty type turns a constructor such as vec3(0.5) into plain "(0.5)", which is a valid
    // float expression for the alpha channel.
    Channels[1] = {".a", "", Env.Combine.Alpha, Env.Source.Alpha, Env.Argument1.Alpha};
    ChannelsCount = 2;
  }
  // The .rgb statement goes first. With "blendcurrentalpha" it reads fragment_color.a, and so sees
  // the alpha from before the .a statement changes it.
  for (int I = 0; I < ChannelsCount; ++I) {
    const TChannel& Ch = Channels[I];
    const std::string S = SourceExpression(Ch.Source, MultiTextureColor);
    const bool SourceIsCurrent = Ch.Source == 3;
    const std::string X = C + Ch.Suffix, Y = T + Ch.Suffix, Z = S + Ch.Suffix;
    switch (Ch.Combine) {
      // With source 3 for both channels this gives "fragment_color *= texture_color"; with source
      // 0 it gives "fragment_color = texture_color * vec4(0.8, 0.8, 0.8, 1.0)".
      case 0: R += SourceIsCurrent ? X + " *= " + Y : X + " = " + Y + " * " + Z; break;
      // An Argument1 of 1 marks "selectarg2", which takes the source. "replace" and "selectarg1"
      // store 0 there and take the texture.
      case 1: R += Ch.Argument1 == 1 ? X + " = " + Z : X + " = " + Y; break;
      // Subtracting 0.5 lets a texture darken as well as brighten: texture 0.7 and source 0.6 give
      // 0.8, while texture 0.2 with the same source gives 0.3.
      case 2: R += X + " = " + Y + " + " + Z + " - " + Ch.Type + "(0.5)"; break;
      case 3: R += SourceIsCurrent ? X + " += " + Y : X + " = " + Y + " + " + Z; break;
      case 4: R += X + " = " + Y + " - " + Z; break;
      // A blend alpha of 0 keeps fragment_color and 1 takes the texture. The weight comes from
      // BlendAlphaSource; the channel's own source isn't used.
      case 5: R += X + " = mix(" + X + ", " + Y + ", " + SourceExpression(Env.BlendAlphaSource, MultiTextureColor) + ".a)"; break;
      case 6:
      case 7:
        // 2 * (x - 0.5) maps 0..1 to -1..1, so a texture colour of (0.5, 0.5, 1) becomes the
        // vector (0, 0, 1). Both operands use their full .rgb whatever the channel, and the type
        // spreads the single result over the components.
        R += X + " = " + Ch.Type + "(dot(" + "2 * (" + T + ".rgb - vec3(0.5)), " + "2 * (" + S + ".rgb - vec3(0.5))))";
        break;
      default:
        R += X + " *= " + Y;
        if (!CombineWarningDone) {
          CombineWarningDone = true;
          LogWarning("MultiTexture mixing", Format("Not supported in GLSL pipeline: combine value %d", Ch.Combine));
        }
        break;
    }
    R += ";";
    R += ShaderNL;
  }
  auto ScaleText = [](float V) {
    std::string S;
    internal::AppendShortest(S, V);
    return S;
  };
  // Factors of 1 produce no text. "modulate2x,replace" has scales 2 and 1, so it gets an .rgb line
  // and no .a line.
  if (Env.Scale.RGB != Env.Scale.Alpha) {
    if (Env.Scale.RGB != 1) R += C + ".rgb *= " + ScaleText(Env.Scale.RGB) + ";" + std::string(ShaderNL);
    if (Env.Scale.Alpha != 1) R += C + ".a *= " + ScaleText(Env.Scale.Alpha) + ";" + std::string(ShaderNL);
  } else if (Env.Scale.RGB != 1) {
    R += C + " *= " + ScaleText(Env.Scale.RGB) + ";" + std::string(ShaderNL);
  }
  // Runs after the scale, so "alphareplicate" copies the scaled alpha. Complement leaves alpha as
  // it is.
  if (Env.Function == 1)
    R += C + ".rgb = vec3(1.0) - " + C + ".rgb;" + std::string(ShaderNL);
  else if (Env.Function == 2)
    R += C + ".rgb = vec3(" + C + ".a);" + std::string(ShaderNL);
  return R;
}

// ---------------------------------------------------------------------------------------------
// TShader: the texture calls

void TShader::EnableTexture(int32_t TextureUnit, TTextureType TextureType, TX3DNode* Node, const TTextureEnv& Env) {
  if (const TGLFeatures* F = GLFeatures(); F && F->EnableFixedFunction) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(TextureUnit));
    // Indexed by TTextureType, so the entries have to follow the order of that enum. etNone stands
    // for ttShader, which has no texture target.
    static constexpr TEnableTextureTarget Targets[] = {et2D, etCubeMap, et3D, etNone};
    GLEnableTexture(Targets[TextureType]);
  }
  // The pool may return an object left from an earlier shape, as Release resets only the counters,
  // so the fields are assigned again here. The pool holds unique_ptrs, so the pointer stored in
  // the list stays valid when the pool grows.
  TTextureShader& T = TPools::Take(FPools->TextureShaders, FPools->TextureShadersUsed);
  T.TextureUnit = TextureUnit;
  // The matrix flag is read now and hashed at the end of this call, so EnableTextureTransform for
  // a unit belongs before EnableTexture.
  T.HasMatrixTransform = TextureMatrixUnit(TextureUnit);
  T.TextureType = TextureType;
  T.Node = Node;
  T.Env = Env;
  T.Shader = this;
  T.UniformName.clear();
  T.UniformValue = 0;
  // The first texture finds nothing mixed into fragment_color yet, so source 0 is changed to 3 and
  // reads that colour instead of the constant grey. This has to happen before the push, which
  // makes the list non-empty, and before Prepare, which hashes Env.
  if (FTextureCoordinateShaders.empty()) {
    if (T.Env.Source.RGB == 0) T.Env.Source.RGB = 3;
    if (T.Env.Source.Alpha == 0) T.Env.Source.Alpha = 3;
  }
  FTextureCoordinateShaders.push_back(&T);
  if (Node && Node->InheritsFrom(TAbstractSingleTextureNode::StaticClassInfo())) {
    const TMFNode* Effects = static_cast<TAbstractSingleTextureNode*>(Node)->FdEffects;
    if (Effects->Count() > 0) RequestShaderLibraries(Effects);
  }
  T.Prepare(Hash());
}

// Generation selects the formula: 0 sphere map, 1 normal, 2 reflection, 3 mirror plane. Other
// values throw before any GL state or shader text is touched. Mirror planes have no fixed-function
// counterpart, so for them only the shader text is written.
void TShader::EnableTexGen(int32_t TextureUnit, int32_t Generation, bool TransformToWorldSpace) {
  if (Generation < 0 || Generation > 3) throw EInternalError("TShader.EnableTexGen:Generation?");
  if (const TGLFeatures* F = GLFeatures(); F && F->EnableFixedFunction && Generation < 3) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(TextureUnit));
    if (Generation == 0) {
      // A sphere map yields two coordinates, so R is not generated; the normal and reflection
      // modes below need three.
      for (GLenum Coord : {GL_S, GL_T}) glTexGeni(Coord, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      for (GLenum Gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}) glEnable(Gen);
    } else {
      const GLint Mode = Generation == 1 ? GL_NORMAL_MAP : GL_REFLECTION_MAP;
      for (GLenum Coord : {GL_S, GL_T, GL_R}) glTexGeni(Coord, GL_TEXTURE_GEN_MODE, Mode);
      for (GLenum Gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) glEnable(Gen);
    }
  }
  // 2610 is 1303 + 1307, so this equals (Generation + 1) * 1303 + (TextureUnit + 1) * 1307.
  // Generation 1 on unit 0 gives 3913.
  Hash().AddInteger(int64_t{Generation} * 1303 + int64_t{TextureUnit} * 1307 + 2610);
  const std::string& C = NumberedName("tavrel_TexCoord", TextureUnit);
  switch (Generation) {
    case 0:
      TextureCoordGen += C;
      TextureCoordGen += ".st = tavrel_generate_tex_coords_sphere(tavrel_vertex_eye, tavrel_normal_eye);";
      break;
    case 1:
      TextureCoordGen += C;
      TextureCoordGen += ".xyz = tavrel_normal_eye;";
      TextureCoordGen += ShaderNL;
      break;
    case 2:
      TextureCoordGen += C;
      // reflect is linear in its first argument, so the two minus signs cancel and the result is
      // the eye-space view direction reflected at the normal. A vertex direction (0, 0, -1) with
      // the normal (0, 0, 1) gives (0, 0, 1).
      TextureCoordGen += ".xyz = -reflect(-vec3(tavrel_vertex_eye), tavrel_normal_eye);";
      TextureCoordGen += ShaderNL;
      break;
    default:
      TextureCoordGen += C;
      TextureCoordGen += ".xyz = tavrel_generate_tex_coords_mirror_plane(tavrel_CameraInverseMatrix * tavrel_vertex_eye);";
      TextureCoordGen += ShaderNL;
      NeedsMirrorPlaneTexCoords = true;
      NeedsCameraInverseMatrix = true;
      break;
  }
  // Modes 0 to 2 read tavrel_normal_eye in their text; the mirror plane uses just the vertex
  // position.
  if (Generation < 3) TexGenNeedsNormals = true;
  // With w at 0 the translation part of the camera matrix has no effect, so the coordinate is
  // turned as a direction. These lines must follow the generating line, whose result they change,
  // and the extra hash term separates this shader from the untransformed one.
  if (TransformToWorldSpace) {
    TextureCoordGen += C;
    TextureCoordGen += ".w = 0.0; ";
    TextureCoordGen += C;
    TextureCoordGen += " = tavrel_CameraInverseMatrix * ";
    TextureCoordGen += C;
    TextureCoordGen += ";";
    TextureCoordGen += ShaderNL;
    NeedsCameraInverseMatrix = true;
    Hash().AddInteger(263);
  }
}

// Generates a single component as the dot product of a plane and the vertex: in eye space for
// Generation 0, in object space for 1. A coordinate with several generated components needs one
// call for each.
void TShader::EnableTexGen(int32_t TextureUnit, int32_t Generation, int32_t Component, const TVector4& Plane) {
  if (Generation < 0 || Generation > 1) throw EInternalError("TShader.EnableTexGen:Generation?");
  if (Component < 0 || Component > 3) throw EInternalError("TShader.EnableTexGen:Component?");
  static constexpr const char* ComponentNames[] = {"S", "T", "R", "Q"};
  // GLSL names the third texture component p, because r already belongs to the rgba set.
  static constexpr const char* Swizzles[] = {"s", "t", "p", "q"};
  if (const TGLFeatures* F = GLFeatures(); F && F->EnableFixedFunction) {
    static constexpr GLenum Coords[] = {GL_S, GL_T, GL_R, GL_Q};
    static constexpr GLenum Gens[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(TextureUnit));
    glTexGeni(Coords[Component], GL_TEXTURE_GEN_MODE, Generation == 0 ? GL_EYE_LINEAR : GL_OBJECT_LINEAR);
    GLTexGen(Coords[Component], Generation == 0 ? GL_EYE_PLANE : GL_OBJECT_PLANE, Plane);
    glEnable(Gens[Component]);
  }
  std::string_view Prefix = Generation == 0 ? "tavrel_EyePlane" : "tavrel_ObjectPlane";
  TDynamicUniformVec4& U = AddDynamicVec4(NumberedName(Prefix, TextureUnit), true);
  // The component letter goes between the prefix and the unit.
  U.Name.insert(Prefix.size(), ComponentNames[Component]);
  // The declaration needs the same letter in the same place as the name, or the dot product below
  // would use an undeclared uniform. Component 2 on unit 1 turns "tavrel_EyePlane1" into
  // "tavrel_EyePlaneR1".
  U.Declaration.insert(std::string_view("uniform vec4 ").size() + Prefix.size(), ComponentNames[Component]);
  U.Value = Plane;
  const std::string& PlaneName = U.Name;
  TextureCoordGen += NumberedName("tavrel_TexCoord", TextureUnit);
  TextureCoordGen += '.';
  TextureCoordGen += Swizzles[Component];
  TextureCoordGen += " = dot(";
  TextureCoordGen += PlaneName;
  TextureCoordGen += Generation == 0 ? ", tavrel_vertex_eye);" : ", vertex_object);";
  TextureCoordGen += ShaderNL;
  // The plane itself isn't hashed: its value travels in the uniform and doesn't change the shader
  // text.
  Hash().AddInteger((int64_t{TextureUnit} + 1) * 1319 * (int64_t{Generation} + 1) * (int64_t{Component} + 1));
}

// Undoes fixed-function state only, and switches off the four coordinates whichever were on. Text
// already added to TextureCoordGen stays.
void TShader::DisableTexGen(int32_t TextureUnit) {
  if (const TGLFeatures* F = GLFeatures(); F && F->EnableFixedFunction) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(TextureUnit));
    for (GLenum Gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) glDisable(Gen);
  }
}

// The matrix goes into a uniform and the hash covers just the unit, so a changed matrix leaves the
// code hash the same.
void TShader::EnableTextureTransform(int32_t TextureUnit, const TMatrix4& Matrix) {
  AddDynamicMat4(NumberedName("tavrel_TextureMatrix", TextureUnit), true).Value = Matrix;
  // The check keeps a repeated call from listing the unit twice.
  if (!TextureMatrixUnit(TextureUnit)) TextureMatrixUnits.push_back(static_cast<uint32_t>(TextureUnit));
  Hash().AddInteger(int64_t{TextureUnit} * 1973 + 1973);
}

// ---------------------------------------------------------------------------------------------
// Link time: the coordinates the textures need, the material textures

void TShader::AddTextureCoordinateShaders() {
  // Adds a coordinate entry unless a texture or an earlier call already covers the unit; a second
  // entry would declare the same attribute and varying again. The search sees only entries present
  // now, so textures have to be enabled first.
  auto Add = [this](int32_t Id) {
    for (TTextureCoordinateShader* E : FTextureCoordinateShaders)
      if (E->TextureUnit == Id) return;
    TTextureCoordinateShader& C = TPools::Take(FPools->CoordinateShaders, FPools->CoordinateShadersUsed);
    C.TextureUnit = Id;
    C.HasMatrixTransform = TextureMatrixUnit(Id);
    FTextureCoordinateShaders.push_back(&C);
  };
  // These coordinates are read by the fragment code even when no ordinary texture uses their unit,
  // so they need entries of their own. A main id of -1 means there is none.
  if (BumpMapping != bmNone) Add(NormalMapTextureCoordinatesId);
  if (MainTextureCoordinateId != -1) Add(MainTextureCoordinateId);
  for (const TSurfaceTextureSlot& S : SurfaceTextures)
    if (S.Enabled) Add(S.TextureCoordinatesId);
}

// Builds one fragment plug for each enabled material texture by filling placeholders in a
// template. The coordinate varying it reads comes from AddTextureCoordinateShaders, which tests
// the same Enabled flag.
void TShader::GenerateSurfaceTexturesCode() {
  // Indexed by the slot's Kind, so the order here has to match those values.
  static const std::string_view* const Functions[SurfaceTextureCount] = {
      &glsl::material_emissive_fs,  &glsl::material_ambient_fs,           &glsl::material_specular_fs,
      &glsl::material_shininess_fs, &glsl::material_metallic_roughness_fs, &glsl::material_occlusion_fs};
  for (const TSurfaceTextureSlot& S : SurfaceTextures) {
    if (!S.Enabled) continue;
    const char* Query = S.TextureType == ttCubeMap ? "textureCube  ({uniform_texture_name}, {coord_name}.xyz)"
                        : S.TextureType == tt3D    ? "texture3DProj({uniform_texture_name}, {coord_name})"
                                                   : "texture2DProj({uniform_texture_name}, {coord_name})";
    const char* Sampler = S.TextureType == ttCubeMap ? "samplerCube" : S.TextureType == tt3D ? "sampler3D" : "sampler2D";
    std::string Code(glsl::material_texture_declarations_fs);
    Code += *Functions[S.Kind];
    // The query goes in first because its text contains {uniform_texture_name} and {coord_name},
    // which the next two replacements fill. In another order those placeholders would remain in
    // the shader. A 2D texture with coordinate id 1 ends up sampling at tavrel_TexCoord1.
    internal::ShaderReplaceAll(Code, "{texture_query}", Query);
    internal::ShaderReplaceAll(Code, "{uniform_texture_name}", S.UniformTextureName);
    internal::ShaderReplaceAll(Code, "{coord_name}", NumberedName("tavrel_TexCoord", S.TextureCoordinatesId));
    internal::ShaderReplaceAll(Code, "{texture_sampler_type}", Sampler);
    Plug(stFragment, Code);
  }
}

}  // namespace tavrel
