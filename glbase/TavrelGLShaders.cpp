/*
 * Compiles GLSL shaders, links them into a program object and sends values to its uniforms and
 * vertex attributes. Source passes through GLSLCompiledSource, which may put a compatibility
 * header in front, then is compiled, attached and finally linked; uniforms and attributes are
 * looked up after that. The small uniform and attribute objects keep a plain pointer to their
 * program plus a location, and -1 stands for a missing variable that setters pass over. The
 * program remembers looked-up locations and the last bytes sent per uniform, so repeated calls can
 * skip work in the driver. When the GL context closes, the program drops its GL objects and these
 * caches, and its id becomes 0.
 */
#include "glbase/TavrelGLShaders.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLists.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelGLVersion.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelVectorLists.h"

namespace tavrel {

// Indexed by TShaderType when a compile error is worded, so the order here has to follow that
// enum.
const char* const ShaderTypeName[3] = {"Vertex", "Geometry", "Fragment"};

namespace {

// Read each time a shader is compiled, so a change affects shaders attached later and leaves
// compiled ones as they are.
bool AutoUpgrade = true;
bool LogShadersValue = false;

// Also false when GLFeatures() gives null. The methods below test this before calling GL, so that
// they don't call shader functions that the context lacks.
bool ShadersAvailable() {
  const TGLFeatures* F = GLFeatures();
  return F && F->Shaders;
}

// Lets source in the older GLSL style compile as version 140: the preprocessor turns "attribute"
// into "in", "varying" into "out", and the texture lookups with a dimension in their name into the
// overloaded "texture" and "textureProj".
const char* const VertexHeader =
    "#version 140\r\n"
    "#define TAVREL_GLSL_VERSION_UPGRADE\r\n"
    "#define attribute in\r\n"
    "#define varying out\r\n"
    "#define texture2D texture\r\n"
    "#define texture3D texture\r\n"
    "#define textureCube texture\r\n"
    "#define texture2DProj textureProj\r\n"
    "#define texture3DProj textureProj\r\n";
// Geometry shaders entered core GLSL with version 150, hence the higher number than in the other
// two headers. No keywords are mapped here.
const char* const GeometryHeader =
    "#version 150\r\n"
    "#define TAVREL_GLSL_VERSION_UPGRADE\r\n";
// "varying" becomes "in" here, the receiving end of the vertex header's "out". Writes to
// gl_FragColor go to an output declared by the header itself. "shadowsPrecision" is defined as
// nothing, so the word vanishes from the source.
const char* const FragmentHeader =
    "#version 140\r\n"
    "#define TAVREL_GLSL_VERSION_UPGRADE\r\n"
    "#define varying in\r\n"
    "#define texture2D texture\r\n"
    "#define texture3D texture\r\n"
    "#define textureCube texture\r\n"
    "#define texture2DProj textureProj\r\n"
    "#define texture3DProj textureProj\r\n"
    "#define gl_FragColor tavrel_FragColor\r\n"
    "out mediump vec4 tavrel_FragColor;\r\n"
    "#define shadowsPrecision\r\n";

// "#version " at the start of the text or right after a CR or an LF.
bool HasVersionLine(const std::string& Source) {
  static const std::string Version = "#version ";
  // compare() clamps the length to the text, so a source shorter than the marker, even an empty
  // one, just compares unequal.
  if (Source.compare(0, Version.size(), Version) == 0) return true;
  // Starting at 1 keeps Source[Pos - 1] inside the text. A mention in the middle of a line does
  // not count: in "// #version 120" the character before the marker is a space.
  for (size_t Pos = Source.find(Version, 1); Pos != std::string::npos; Pos = Source.find(Version, Pos + 1))
    if (Source[Pos - 1] == '\r' || Source[Pos - 1] == '\n') return true;
  return false;
}

std::string ShaderInfoLog(GLuint Shader) {
  GLint Length = 0;
  // GL counts the terminating zero in this length but not in Written. A log of 5 characters gives
  // Length 6 and Written 5, and the resize below cuts the string back to 5.
  glGetShaderiv(Shader, GL_INFO_LOG_LENGTH, &Length);
  if (Length <= 0) return std::string();
  std::string Log(static_cast<size_t>(Length), '\0');
  GLsizei Written = 0;
  glGetShaderInfoLog(Shader, Length, &Written, Log.data());
  Log.resize(static_cast<size_t>(Written < 0 ? 0 : (Written > Length ? Length : Written)));
  return Log;
}

std::string GLTypeName(GLenum Type) {
  switch (Type) {
    case GL_INT: return "INT";
    case GL_FLOAT: return "FLOAT";
    case GL_FLOAT_VEC2: return "FLOAT_VEC2";
    case GL_FLOAT_VEC3: return "FLOAT_VEC3";
    case GL_FLOAT_VEC4: return "FLOAT_VEC4";
    case GL_INT_VEC2: return "INT_VEC2";
    case GL_INT_VEC3: return "INT_VEC3";
    case GL_INT_VEC4: return "INT_VEC4";
    case GL_BOOL: return "BOOL";
    case GL_BOOL_VEC2: return "BOOL_VEC2";
    case GL_BOOL_VEC3: return "BOOL_VEC3";
    case GL_BOOL_VEC4: return "BOOL_VEC4";
    case GL_FLOAT_MAT2: return "FLOAT_MAT2";
    case GL_FLOAT_MAT3: return "FLOAT_MAT3";
    case GL_FLOAT_MAT4: return "FLOAT_MAT4";
    case GL_FLOAT_MAT2x3: return "FLOAT_MAT2x3";
    case GL_FLOAT_MAT2x4: return "FLOAT_MAT2x4";
    case GL_FLOAT_MAT3x2: return "FLOAT_MAT3x2";
    case GL_FLOAT_MAT3x4: return "FLOAT_MAT3x4";
    case GL_FLOAT_MAT4x2: return "FLOAT_MAT4x2";
    case GL_FLOAT_MAT4x3: return "FLOAT_MAT4x3";
    case GL_SAMPLER_1D: return "SAMPLER_1D";
    case GL_SAMPLER_2D: return "SAMPLER_2D";
    case GL_SAMPLER_3D: return "SAMPLER_3D";
    case GL_SAMPLER_CUBE: return "SAMPLER_CUBE";
    case GL_SAMPLER_1D_SHADOW: return "SAMPLER_1D_SHADOW";
    case GL_SAMPLER_2D_SHADOW: return "SAMPLER_2D_SHADOW";
    case GL_SAMPLER_2D_RECT: return "SAMPLER_2D_RECT";
    case GL_SAMPLER_2D_RECT_SHADOW: return "SAMPLER_2D_RECT_SHADOW";
    case GL_INT_SAMPLER_2D_RECT: return "INT_SAMPLER_2D_RECT";
    case GL_UNSIGNED_INT_SAMPLER_2D_RECT: return "UNSIGNED_INT_SAMPLER_2D_RECT";
    case GL_SAMPLER_2D_MULTISAMPLE: return "SAMPLER_2D_MULTISAMPLE";
  }
  // A type without a case is shown by its decimal enum value instead of failing, since this text
  // is only for logs. GL_UNSIGNED_INT, for example, shows as 5125.
  return Format("Unrecognized uniform type \"%d\"", static_cast<int64_t>(Type));
}

// The length of Source's leading "#extension" lines (with blank lines among them), up to and
// including the line break after the last one; 0 when Source does not start with one.
size_t LeadingExtensionsLength(const std::string& Source) {
  static const std::string Extension = "#extension";
  // Pos is the start of the line being read, End the end of the last extension line seen. For
  // "\n#extension A\n\nvoid main" the blank line moves Pos to 1, the extension line sets End to
  // 14, the next blank line moves only Pos, and "void" stops the loop: the result is 14.
  size_t Pos = 0, End = 0;
  while (Pos < Source.size()) {
    size_t LineEnd = Source.find('\n', Pos);
    // The last line may lack a line break; it then ends with the text.
    LineEnd = LineEnd == std::string::npos ? Source.size() : LineEnd + 1;
    size_t First = Pos;
    while (First < LineEnd && (Source[First] == ' ' || Source[First] == '\t')) ++First;
    // The '\r' test makes an empty line in CR LF text count as blank. First == LineEnd happens
    // when the text ends in spaces or tabs with no line break.
    const bool Blank = First == LineEnd || Source[First] == '\r' || Source[First] == '\n';
    if (!Blank && Source.compare(First, Extension.size(), Extension) != 0) break;
    // Blank lines don't move End, so those after the last extension line stay with the rest of the
    // source.
    if (!Blank) End = LineEnd;
    Pos = LineEnd;
  }
  return End;
}

}  // namespace

std::string GLSLCompiledSource(TShaderType ShaderType, const std::string& Source) {
  const TGLFeatures* F = GLFeatures();
  // The source is returned untouched when upgrading is off, when the context is below 3.1 or
  // absent, or when the text names its own version, because a second version line would not
  // compile.
  if (!AutoUpgrade || !F || !F->Version_3_1 || HasVersionLine(Source)) return Source;
  // A view is enough: the headers are string literals and live as long as the program runs. Any
  // type other than vertex and geometry gets the fragment header.
  const std::string_view Header =
      ShaderType == stVertex ? VertexHeader : ShaderType == stGeometry ? GeometryHeader : FragmentHeader;
  // "#extension" must precede every declaration (the fragment header declares its output), so
  // the source's leading extension lines go right after the header's version line.
  const size_t Extensions = LeadingExtensionsLength(Source);
  if (Extensions == 0) return std::string(Header) + Source;
  // Splits the header after its first line. "#version" must stay the first directive, so the
  // result is version line, extension lines, remaining header, remaining source.
  const size_t VersionEnd = Header.find('\n') + 1;
  std::string R(Header.substr(0, VersionEnd));
  R.append(Source, 0, Extensions);
  // The extension line may be the very end of the source and have no line break. Without one added
  // here, the header's first "#define" would run on in the same line.
  if (R.back() != '\n') R += "\r\n";
  R += Header.substr(VersionEnd);
  R.append(Source, Extensions, std::string::npos);
  return R;
}

bool AutoUpgradeGLSLVersion() { return AutoUpgrade; }
void SetAutoUpgradeGLSLVersion(bool Value) { AutoUpgrade = Value; }
bool LogShaders() { return LogShadersValue; }
void SetLogShaders(bool Value) { LogShadersValue = Value; }

// ---------------------------------------------------------------------------------------------
// Program

TGLSLProgram::TGLSLProgram() {
  // Without shader support the id stays 0, the same value glCreateProgram returns on failure, so
  // the one test below covers both cases.
  if (ShadersAvailable()) FProgramId = glCreateProgram();
  if (FProgramId == 0) throw EGLSLError("Cannot create GLSL shader program");
  // Registered only after the id is known to be good: a throwing constructor gets no destructor
  // call, so nothing would take the registration back.
  ApplicationProperties()->OnGLContextCloseNotify().Add({this, &TGLSLProgram::ContextClose});
}

TGLSLProgram::~TGLSLProgram() {
  // The notification list holds a pointer to this object, so it has to be removed before the
  // object is gone. With false the call may return null, and then there is nothing to remove from.
  if (TTavrelApplicationProperties* A = ApplicationProperties(false))
    A->OnGLContextCloseNotify().Remove({this, &TGLSLProgram::ContextClose});
  ReleaseGL();
}

void TGLSLProgram::ContextClose(TObject*) { ReleaseGL(); }

void TGLSLProgram::ReleaseGL() {
  // Detaching comes first because it needs the program id, which is set to 0 below. Both
  // ContextClose and the destructor get here; the second run finds an empty shader list and a zero
  // id and makes no further delete calls.
  DetachAllShaders();
  // The render context must not keep a pointer to this program. GL also puts off deleting a
  // program for as long as it is in use.
  if (TRenderContext* C = RenderContext())
    if (C->CurrentProgram() == this) C->SetCurrentProgram(nullptr);
  if (FProgramId != 0) {
    glDeleteProgram(FProgramId);
    FProgramId = 0;
  }
  // Locations and sent values belong to the deleted program. With the id at 0, later lookups give
  // -1 and the setters do nothing.
  FUniformLocations.clear();
  FAttributeLocations.clear();
  FSentUniforms.clear();
}

uint32_t TGLSLProgram::CompileShader(TShaderType ShaderType, uint32_t GLType, const std::string& Source) {
  const GLuint Shader = glCreateShader(GLType);
  const GLchar* Text = Source.c_str();
  // The length is passed explicitly, so GL doesn't search for a terminating zero.
  const GLint Length = static_cast<GLint>(Source.size());
  glShaderSource(Shader, 1, &Text, &Length);
  glCompileShader(Shader);
  GLint Status = GL_FALSE;
  glGetShaderiv(Shader, GL_COMPILE_STATUS, &Status);
  if (Status != GL_TRUE) {
    // The log has to be read before the shader is deleted, and the shader deleted before the
    // throw, as nobody else knows its id yet.
    const std::string Log = ShaderInfoLog(Shader);
    glDeleteShader(Shader);
    const std::string Line(55, '-');
    // Source is the text after any upgrade, with its header, so line numbers in the driver's log
    // can be matched against what is printed here.
    throw EGLSLShaderCompileError(Format("%s shader not compiled:\r\n%s", ShaderTypeName[ShaderType], Log) +
                                  "\r\n\r\nThe shader source code is below:\r\n" + Line + "\r\n" + Source + "\r\n" +
                                  Line);
  }
  return Shader;
}

void TGLSLProgram::AttachShader(TShaderType ShaderType, const std::string& Source) {
  if (!ShadersAvailable()) return;
  GLenum GLType;
  switch (ShaderType) {
    case stVertex:
      GLType = GL_VERTEX_SHADER;
      break;
    case stGeometry:
      // Geometry shaders became core in OpenGL 3.2. Testing here gives a clear error before
      // anything is created.
      if (!GLVersion() || !GLVersion()->AtLeast(3, 2))
        throw EGLSLShaderCompileError("Geometry shaders not supported by your OpenGL version");
      GLType = GL_GEOMETRY_SHADER;
      break;
    case stFragment:
      GLType = GL_FRAGMENT_SHADER;
      break;
    default:
      throw EInternalError("TGLSLProgram.AttachShader ShaderType?");
  }
  // A compile error throws from this call, before the program's list and flags change, so shaders
  // attached earlier stay valid.
  const GLuint Shader = CompileShader(ShaderType, GLType, GLSLCompiledSource(ShaderType, Source));
  glAttachShader(FProgramId, Shader);
  // From here the program owns the shader object, and DetachAllShaders deletes it.
  FAttachedShaders.push_back(Shader);
  FHasShader[ShaderType] = true;
}

void TGLSLProgram::AttachShader(TShaderType ShaderType, const TTavrelStringList& Parts) {
  // Each part becomes a shader object of its own and must compile alone, with its own header if
  // upgraded; the parts are joined only by linking. If one fails, the parts before it stay
  // attached. An empty list attaches nothing.
  for (int32_t I = 0; I < Parts.Count(); ++I) AttachShader(ShaderType, Parts[I]);
}

void TGLSLProgram::DetachAllShaders() {
  for (uint32_t Shader : FAttachedShaders) {
    glDetachShader(FProgramId, Shader);
    // GL frees a shader only once it is both detached and marked for deletion, hence the two
    // calls.
    glDeleteShader(Shader);
  }
  FAttachedShaders.clear();
  // With the flags cleared, Link refuses to run until a vertex shader is attached again.
  for (bool& H : FHasShader) H = false;
}

void TGLSLProgram::Link() {
  if (!ShadersAvailable()) return;
  // Only the vertex shader is required here; the other types are optional to this check.
  if (!FHasShader[stVertex]) throw EGLSLProgramLinkError("Vertex shader not attached");
  // Linking gives the uniforms new locations and their initial values.
  FSentUniforms.clear();
  glLinkProgram(FProgramId);
  GLint Status = GL_FALSE;
  glGetProgramiv(FProgramId, GL_LINK_STATUS, &Status);
  if (Status != GL_TRUE)
    throw EGLSLProgramLinkError(Format("Shader \"%s\" not linked:", Name) + "\r\n" + ProgramInfoLog());
  if (LogShadersValue)
    LogWriteMultiline("GLSL", Format("Shader \"%s\" successfully linked:", Name) + "\r\nInformation:\r\n" + DebugInfo());
}

bool TGLSLProgram::SetupUniforms(uint32_t&) { return true; }

void TGLSLProgram::Enable() {
  // Going through the render context keeps its record of the current program true. UseGLSLProgram
  // alone would change GL without telling it, so it is used directly only when there is no render
  // context.
  if (TRenderContext* C = RenderContext())
    C->SetCurrentProgram(this);
  else
    UseGLSLProgram(this);
}

void TGLSLProgram::Disable() {
  if (TRenderContext* C = RenderContext())
    C->SetCurrentProgram(nullptr);
  else
    UseGLSLProgram(nullptr);
}

std::string TGLSLProgram::ProgramInfoLog() const {
  // A released program yields an empty log, not a GL error.
  if (!ShadersAvailable() || FProgramId == 0) return std::string();
  GLint Length = 0;
  glGetProgramiv(FProgramId, GL_INFO_LOG_LENGTH, &Length);
  if (Length <= 0) return std::string();
  std::string Log(static_cast<size_t>(Length), '\0');
  GLsizei Written = 0;
  glGetProgramInfoLog(FProgramId, Length, &Written, Log.data());
  Log.resize(static_cast<size_t>(Written < 0 ? 0 : (Written > Length ? Length : Written)));
  return Log;
}

bool TGLSLProgram::RunningInHardware() const {
  // Relies on a phrase in the driver's log. True therefore means that the phrase is absent, which
  // is also the case for an empty log.
  return ProgramInfoLog().find("shader will run in software due to the") == std::string::npos;
}

std::string TGLSLProgram::ActiveVariables(bool Uniforms) {
  std::string R;
  if (!ShadersAvailable()) return R;
  GLint Count = 0;
  glGetProgramiv(FProgramId, Uniforms ? GL_ACTIVE_UNIFORMS : GL_ACTIVE_ATTRIBUTES, &Count);
  // An error left pending by earlier calls would surface here and be blamed on this query, which
  // is why DebugInfo checks for errors before it starts.
  const GLenum Error = glGetError();
  if (Error == GL_INVALID_ENUM)
    return "  Cannot get variables count (probably buggy fglrx (Radeon closed-source drivers) or Mesa)\r\n";
  if (Error != GL_NO_ERROR) throw EOpenGLError(Error, Uniforms ? "GetActiveUniforms" : "GetActiveAttribs");
  GLint MaxLength = 0;
  glGetProgramiv(FProgramId, Uniforms ? GL_ACTIVE_UNIFORM_MAX_LENGTH : GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &MaxLength);
  // The reported maximum includes the terminating zero. At least one byte is kept so that the
  // buffer handed to GL is never empty.
  std::string NameBuffer(static_cast<size_t>(MaxLength > 0 ? MaxLength : 1), '\0');
  for (GLint I = 0; I < Count; ++I) {
    GLsizei Written = 0;
    GLint Size = 0;
    GLenum Type = 0;
    if (Uniforms)
      glGetActiveUniform(FProgramId, static_cast<GLuint>(I), static_cast<GLsizei>(NameBuffer.size()), &Written, &Size,
                         &Type, NameBuffer.data());
    else
      glGetActiveAttrib(FProgramId, static_cast<GLuint>(I), static_cast<GLsizei>(NameBuffer.size()), &Written, &Size,
                        &Type, NameBuffer.data());
    // The buffer is reused, so only the characters written this time are taken; otherwise the tail
    // of a longer earlier name would remain.
    const std::string VarName = NameBuffer.substr(0, static_cast<size_t>(Written < 0 ? 0 : Written));
    R += Format("  %d: Name: %s, type: %s, size: %d", I, VarName, GLTypeName(Type), Size) + "\r\n";
  }
  return R;
}

std::string TGLSLProgram::DebugInfo() {
  const std::string NL = "\r\n";
  std::string R = std::string("GLSL program support: ") + (ShadersAvailable() ? "True" : "False");
  CheckGLErrors("Check at the beginning of TGLSLProgram.DebugInfo");
  R += NL + "Active uniforms:" + NL + ActiveVariables(true);
  R += NL + "Active attribs:" + NL + ActiveVariables(false);
  // Covers the shaders still attached, so it has to run before DetachAllShaders to show their
  // logs.
  for (size_t I = 0; I < FAttachedShaders.size(); ++I)
    R += NL + Format("Shader number %d (OpenGL id %d) log:", static_cast<int64_t>(I),
                     static_cast<int64_t>(FAttachedShaders[I])) +
         NL + (ShadersAvailable() ? ShaderInfoLog(FAttachedShaders[I]) : std::string());
  R += NL + "Program info log:" + NL + ProgramInfoLog();
  R += NL + "Program detected as running in hardware: " + (RunningInHardware() ? "True" : "False");
  return R;
}

// ---------------------------------------------------------------------------------------------
// Uniform and attribute lookups

TGLSLUniform TGLSLProgram::Uniform(const std::string& UniformName) { return Uniform(UniformName, UniformMissing); }

TGLSLUniform TGLSLProgram::Uniform(const std::string& UniformName, TUniformMissing UniformMissingPolicy) {
  TGLSLUniform U;
  // A plain pointer: the returned object must not be used after this program is destroyed.
  U.Owner = this;
  U.Name = UniformName;
  U.Location = UniformLocation(UniformName, UniformMissingPolicy);
  return U;
}

int32_t TGLSLProgram::UniformLocation(const std::string& UniformName, TUniformMissing UniformMissingPolicy) {
  int32_t Location;
  auto It = FUniformLocations.find(UniformName);
  if (It != FUniformLocations.end()) {
    Location = It->second;
  } else {
    Location = ShadersAvailable() && FProgramId != 0 ? glGetUniformLocation(FProgramId, UniformName.c_str()) : -1;
    // A result of -1 is stored too, so GL is asked once per name, whether or not the uniform
    // exists.
    FUniformLocations.emplace(UniformName, Location);
  }
  if (Location == -1) {
    if (!FUniformMissingWarned) FUniformMissingWarned = std::make_unique<TTavrelStringList>();
    // A name is reported at most once. The list is shared by both policies, so a name first looked
    // up with umIgnore stays silent in a later lookup with umWarning.
    if (!FUniformMissingWarned->Contains(UniformName)) {
      switch (UniformMissingPolicy) {
        case umWarning:
          FUniformMissingWarned->Add(UniformName);
          LogWarning("GLSL",
                     Format("Uniform variable \"%s\" not found (or not used) in the shader source code", UniformName));
          break;
        case umIgnore:
          FUniformMissingWarned->Add(UniformName);
          break;
        default:
          throw EInternalError("AUniformMissing? in TGLSLProgram.UniformMissing");
      }
    }
  }
  return Location;
}

TGLSLAttribute TGLSLProgram::AttributeOptional(const std::string& AttributeName) {
  TGLSLAttribute A;
  A.Owner = this;
  A.Name = AttributeName;
  auto It = FAttributeLocations.find(AttributeName);
  if (It != FAttributeLocations.end()) {
    A.Location = It->second;
  } else {
    // A missing attribute is stored as -1 and returned without a message; Attribute is the variant
    // that throws.
    A.Location = ShadersAvailable() && FProgramId != 0 ? glGetAttribLocation(FProgramId, AttributeName.c_str()) : -1;
    FAttributeLocations.emplace(AttributeName, A.Location);
  }
  return A;
}

TGLSLAttribute TGLSLProgram::Attribute(const std::string& AttributeName) {
  TGLSLAttribute A = AttributeOptional(AttributeName);
  if (A.Location == -1) throw EGLSLAttributeNotFound(Format("Attribute variable \"%s\" not found", AttributeName));
  return A;
}

// The setters by name copy no name: a uniform set every frame allocates nothing.
#define TAVREL_UNIFORM_BY_NAME(Suffix, Type, Setter)                                                \
  void TGLSLProgram::SetUniform##Suffix##Policy(const std::string& N, Type Value, TUniformMissing P) { \
    TGLSLUniform U;                                                                                   \
    U.Owner = this;                                                                                   \
    U.Location = UniformLocation(N, P);                                                               \
    U.Setter(Value);                                                                                  \
  }
// Each line defines one method. The first makes SetUniformBooleanPolicy(N, Value, P), which finds
// the location under policy P and calls U.SetBoolean(Value); for a missing uniform that call does
// nothing.
TAVREL_UNIFORM_BY_NAME(Boolean, bool, SetBoolean)
TAVREL_UNIFORM_BY_NAME(LongInt, int32_t, SetLongInt)
TAVREL_UNIFORM_BY_NAME(Single, float, SetSingle)
TAVREL_UNIFORM_BY_NAME(Vector2, const TVector2&, SetVector2)
TAVREL_UNIFORM_BY_NAME(Vector3, const TVector3&, SetVector3)
TAVREL_UNIFORM_BY_NAME(Vector4, const TVector4&, SetVector4)
TAVREL_UNIFORM_BY_NAME(Matrix3, const TMatrix3&, SetMatrix3)
TAVREL_UNIFORM_BY_NAME(Matrix4, const TMatrix4&, SetMatrix4)
TAVREL_UNIFORM_BY_NAME(BooleanList, const TBooleanList&, SetBooleanList)
TAVREL_UNIFORM_BY_NAME(LongIntList, const TInt32List&, SetLongIntList)
TAVREL_UNIFORM_BY_NAME(SingleList, const TSingleList&, SetSingleList)
TAVREL_UNIFORM_BY_NAME(Vector2List, const TVector2List&, SetVector2List)
TAVREL_UNIFORM_BY_NAME(Vector3List, const TVector3List&, SetVector3List)
TAVREL_UNIFORM_BY_NAME(Vector4List, const TVector4List&, SetVector4List)
TAVREL_UNIFORM_BY_NAME(Matrix3List, const TMatrix3List&, SetMatrix3List)
TAVREL_UNIFORM_BY_NAME(Matrix4List, const TMatrix4List&, SetMatrix4List)
#undef TAVREL_UNIFORM_BY_NAME

void TGLSLProgram::SetUniformLongInt(const std::string& N, int32_t Value) {
  // The shorter setters pass the program's own UniformMissing as the policy.
  SetUniformLongIntPolicy(N, Value, UniformMissing);
}
void TGLSLProgram::SetUniformSingle(const std::string& N, float Value) {
  SetUniformSinglePolicy(N, Value, UniformMissing);
}
void TGLSLProgram::SetUniformVector3(const std::string& N, const TVector3& Value) {
  SetUniformVector3Policy(N, Value, UniformMissing);
}
void TGLSLProgram::SetUniformVector4(const std::string& N, const TVector4& Value) {
  SetUniformVector4Policy(N, Value, UniformMissing);
}
void TGLSLProgram::SetUniformMatrix3(const std::string& N, const TMatrix3& Value) {
  SetUniformMatrix3Policy(N, Value, UniformMissing);
}
void TGLSLProgram::SetUniformMatrix4(const std::string& N, const TMatrix4& Value) {
  SetUniformMatrix4Policy(N, Value, UniformMissing);
}
void TGLSLProgram::SetUniformMatrix4List(const std::string& N, const TMatrix4List& Value) {
  SetUniformMatrix4ListPolicy(N, Value, UniformMissing);
}

void UseGLSLProgram(TGLSLProgram* Program) {
  // An id of 0 on an existing program means ReleaseGL has run. Any bound program is then unbound,
  // so drawing doesn't go on with whichever one was used before.
  if (Program && Program->ProgramId() == 0) {
    LogWarning("",
               "Trying to use a GLSL shader after the OpenGL context for which it was prepared closed; you have to "
               "create new TGLSLProgram instance");
    if (GLFeatures() && GLFeatures()->Shaders) glUseProgram(0);
    return;
  }
  if (!ShadersAvailable()) return;
  // A null Program selects program 0, which means no program.
  glUseProgram(Program ? Program->ProgramId() : 0);
}

// ---------------------------------------------------------------------------------------------
// Uniform setters

bool TGLSLProgram::UniformChanged(int32_t Location, const void* Value, uint32_t Size) {
  // True tells the caller to send the value. Locations or values the cache cannot hold are thus
  // sent each time.
  if (Location < 0 || Location >= UniformCacheLocations || Size > sizeof(TSentUniform::Data)) return true;
  const auto L = static_cast<size_t>(Location);
  // Grows with 16 entries from the wanted one, up to the limit: location 3 gives 19 entries. L is
  // below the limit, so the entry exists afterwards.
  if (L >= FSentUniforms.size()) FSentUniforms.resize(std::min<size_t>(UniformCacheLocations, L + 16));
  TSentUniform& S = FSentUniforms[L];
  // Compares bytes, not numbers: 0.0 and -0.0 count as different and are sent again. The new value
  // is recorded before it is sent, so a caller that gets true has to send it.
  if (S.Size == Size && std::memcmp(S.Data, Value, Size) == 0) return false;
  S.Size = Size;
  std::memcpy(S.Data, Value, Size);
  return true;
}

void TGLSLProgram::ForgetUniforms(int32_t Location, int64_t Count) {
  if (Location < 0) return;
  // Array elements take consecutive locations: Location 5 with Count 3 clears 5, 6 and 7. An empty
  // list still clears one entry. Entries past the cache's end hold nothing to forget.
  for (int64_t L = Location; L < Location + std::max<int64_t>(Count, 1) && L < static_cast<int64_t>(FSentUniforms.size());
       ++L)
    FSentUniforms[static_cast<size_t>(L)].Size = 0;
}

bool TGLSLUniform::Prepare() const {
  if (Location == -1) return false;
  // The glUniform calls act on the program in use, so the owner is made current first. It stays
  // current after the setter returns.
  if (TRenderContext* C = RenderContext())
    C->SetCurrentProgram(Owner);
  else
    UseGLSLProgram(Owner);
  return ShadersAvailable();
}

bool TGLSLUniform::Changed(const void* Value, uint32_t Size) const {
  // Setters call this after Prepare, in that order: were the value recorded although Prepare had
  // refused, a later call with the same value would be skipped without ever having been sent.
  return !Owner || Owner->UniformChanged(Location, Value, Size);
}

bool TGLSLUniform::PrepareList(int64_t Count) const {
  if (!Prepare()) return false;
  // Lists are sent without comparison, but they overwrite values the cache remembers. After
  // SetSingle(1) and a list that puts 2 at the same location, another SetSingle(1) would be
  // skipped if the entry were still there.
  if (Owner) Owner->ForgetUniforms(Location, Count);
  return true;
}

namespace {
// The count is in elements, not floats: a list of two three-component vectors passes 2, though it
// holds 6 floats.
GLsizei ListCount(int64_t Count) { return static_cast<GLsizei>(Count); }
}  // namespace

void TGLSLUniform::SetBoolean(bool Value) const {
  // GL has no call for boolean uniforms and accepts them through glUniform1i, so the value is
  // widened to an integer and cached in that form.
  const GLint V = Value ? 1 : 0;
  if (Prepare() && Changed(&V, sizeof(V))) glUniform1i(Location, V);
}
void TGLSLUniform::SetLongInt(int32_t Value) const {
  if (Prepare() && Changed(&Value, sizeof(Value))) glUniform1i(Location, Value);
}
void TGLSLUniform::SetSingle(float Value) const {
  if (Prepare() && Changed(&Value, sizeof(Value))) glUniform1f(Location, Value);
}
void TGLSLUniform::SetVector2(const TVector2& Value) const {
  if (Prepare() && Changed(&Value, sizeof(Value))) glUniform2fv(Location, 1, &Value.X);
}
void TGLSLUniform::SetVector3(const TVector3& Value) const {
  if (Prepare() && Changed(&Value, sizeof(Value))) glUniform3fv(Location, 1, &Value.X);
}
void TGLSLUniform::SetVector4(const TVector4& Value) const {
  if (Prepare() && Changed(&Value, sizeof(Value))) glUniform4fv(Location, 1, &Value.X);
}
void TGLSLUniform::SetMatrix3(const TMatrix3& Value) const {
  // GL_FALSE means no transposing, so GL reads the nine floats column by column.
  if (Prepare() && Changed(&Value, sizeof(Value))) glUniformMatrix3fv(Location, 1, GL_FALSE, &Value.Data[0][0]);
}
void TGLSLUniform::SetMatrix4(const TMatrix4& Value) const {
  if (Prepare() && Changed(&Value, sizeof(Value))) glUniformMatrix4fv(Location, 1, GL_FALSE, Value.Ptr());
}
void TGLSLUniform::SetBooleanList(const TBooleanList& Value) const {
  // Saves building the integer copy for a missing uniform. The copy is needed because GL reads an
  // array of 32-bit integers.
  if (Location == -1) return;
  TInt32List Ints;
  Ints.SetCount(Value.Count());
  for (int64_t I = 0; I < Value.Count(); ++I) Ints[I] = Value[I] ? 1 : 0;
  SetLongIntList(Ints);
}
void TGLSLUniform::SetLongIntList(const TInt32List& Value) const {
  if (PrepareList(Value.Count())) glUniform1iv(Location, ListCount(Value.Count()), Value.ItemsPointer());
}
void TGLSLUniform::SetSingleList(const TSingleList& Value) const {
  if (PrepareList(Value.Count())) glUniform1fv(Location, ListCount(Value.Count()), Value.ItemsPointer());
}
void TGLSLUniform::SetVector2List(const TVector2List& Value) const {
  if (PrepareList(Value.Count()))
    glUniform2fv(Location, ListCount(Value.Count()), reinterpret_cast<const GLfloat*>(Value.ItemsPointer()));
}
void TGLSLUniform::SetVector3List(const TVector3List& Value) const {
  if (PrepareList(Value.Count()))
    glUniform3fv(Location, ListCount(Value.Count()), reinterpret_cast<const GLfloat*>(Value.ItemsPointer()));
}
void TGLSLUniform::SetVector4List(const TVector4List& Value) const {
  if (PrepareList(Value.Count()))
    glUniform4fv(Location, ListCount(Value.Count()), reinterpret_cast<const GLfloat*>(Value.ItemsPointer()));
}
void TGLSLUniform::SetMatrix3List(const TMatrix3List& Value) const {
  if (PrepareList(Value.Count()))
    glUniformMatrix3fv(Location, ListCount(Value.Count()), GL_FALSE,
                       reinterpret_cast<const GLfloat*>(Value.ItemsPointer()));
}
void TGLSLUniform::SetMatrix4List(const TMatrix4List& Value) const {
  if (PrepareList(Value.Count()))
    glUniformMatrix4fv(Location, ListCount(Value.Count()), GL_FALSE,
                       reinterpret_cast<const GLfloat*>(Value.ItemsPointer()));
}

// ---------------------------------------------------------------------------------------------
// Attributes

void TGLSLAttribute::SetArrayPointer(TVertexArrayObject* Vao, int32_t LocationOffset, int32_t Size, uint32_t Type,
                                     bool Normalized, int32_t Stride, const void* Ptr) {
  if (Location == -1 || !ShadersAvailable()) return;
  if (TRenderContext* C = RenderContext()) {
    // The vertex array object is bound first because the enable and pointer calls below are
    // recorded in the one that is bound.
    C->SetCurrentVao(Vao);
    C->SetCurrentProgram(Owner);
  }
  // LocationOffset must lie in 0 to 3, the range DisableArray walks. The marks are kept in this
  // object, so DisableArray has to be called on the same object that enabled the array.
  LocationOffsetsToDisable[LocationOffset] = true;
  const GLuint L = static_cast<GLuint>(Location + LocationOffset);
  glEnableVertexAttribArray(L);
  glVertexAttribPointer(L, Size, Type, Normalized ? GL_TRUE : GL_FALSE, Stride, Ptr);
}

void TGLSLAttribute::EnableArraySingle(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr) {
  SetArrayPointer(Vao, 0, 1, GL_FLOAT, false, Stride, Ptr);
}
void TGLSLAttribute::EnableArrayVector2(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr) {
  SetArrayPointer(Vao, 0, 2, GL_FLOAT, false, Stride, Ptr);
}
void TGLSLAttribute::EnableArrayVector3(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr) {
  SetArrayPointer(Vao, 0, 3, GL_FLOAT, false, Stride, Ptr);
}
void TGLSLAttribute::EnableArrayVector4(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr) {
  SetArrayPointer(Vao, 0, 4, GL_FLOAT, false, Stride, Ptr);
}
void TGLSLAttribute::EnableArrayMatrix3(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr) {
  const auto P = reinterpret_cast<uintptr_t>(Ptr);
  // GL gives a matrix attribute one location per column. Each column is three 4-byte floats, so
  // Ptr 24 gives 24, 36 and 48, while Stride stays the distance between vertices. The sum is done
  // on integers because Ptr may be an offset into a bound buffer and not a real address.
  for (int32_t I = 0; I < 3; ++I)
    SetArrayPointer(Vao, I, 3, GL_FLOAT, false, Stride, reinterpret_cast<const void*>(P + 12u * I));
}
void TGLSLAttribute::EnableArrayMatrix4(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr) {
  const auto P = reinterpret_cast<uintptr_t>(Ptr);
  // Four columns of four floats, 16 bytes apart: offsets 0, 16, 32 and 48, at four consecutive
  // locations.
  for (int32_t I = 0; I < 4; ++I)
    SetArrayPointer(Vao, I, 4, GL_FLOAT, false, Stride, reinterpret_cast<const void*>(P + 16u * I));
}

void TGLSLAttribute::DisableArray() {
  if (Location == -1 || !ShadersAvailable()) return;
  // Turns off only what this object enabled: one location for a vector, three or four for a
  // matrix. No vertex array object is selected here, so the one used for enabling has to be bound.
  // The marks are kept, and a second call just disables the same locations again.
  for (int32_t I = 0; I < 4; ++I)
    if (LocationOffsetsToDisable[I]) glDisableVertexAttribArray(static_cast<GLuint>(Location + I));
}

}  // namespace tavrel
