// GLSL programs: compiling and attaching shaders, linking, becoming current through the render
// context, uniforms set by name through a per-program location cache, vertex attributes
// connected to arrays, and giving the GL objects back when the context closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TBooleanList;
class TInt32List;
class TSingleList;
class TVector2List;
class TVector3List;
class TVector4List;
class TMatrix3List;
class TMatrix4List;
class TGLSLProgram;
class TVertexArrayObject;

TAVREL_EXCEPTION(EGLSLError, Exception);
TAVREL_EXCEPTION(EGLSLShaderCompileError, EGLSLError);
TAVREL_EXCEPTION(EGLSLProgramLinkError, EGLSLError);
TAVREL_EXCEPTION(EGLSLAttributeNotFound, EGLSLError);

enum TShaderType : uint8_t { stVertex, stGeometry, stFragment };
// "Vertex", "Geometry", "Fragment".
extern const char* const ShaderTypeName[3];

// What a missing uniform does: a warning once per program and name, or nothing.
enum TUniformMissing : uint8_t { umWarning, umIgnore };

// Sources without a version line get a GLSL 1.40/1.50 header on GL 3.1 and later. Initially
// true.
bool AutoUpgradeGLSLVersion();
void SetAutoUpgradeGLSLVersion(bool Value);
// Every successful link is logged with the program's debug information. Initially false.
bool LogShaders();
void SetLogShaders(bool Value);

// The text that TGLSLProgram.AttachShader compiles for Source in the current context: Source
// with the version header and compatibility definitions prepended when it needs them.
std::string GLSLCompiledSource(TShaderType ShaderType, const std::string& Source);

// A uniform of a linked program; Location -1 when the program has none of that name, and then
// every setter does nothing. The setters make the owner current; a single value equal to the one
// the program last received at that location is not sent again (TGLSLProgram.UniformChanged).
struct TGLSLUniform {
  TGLSLProgram* Owner = nullptr;
  std::string Name;
  int32_t Location = -1;

  void SetBoolean(bool Value) const;
  void SetLongInt(int32_t Value) const;
  void SetSingle(float Value) const;
  void SetVector2(const TVector2& Value) const;
  void SetVector3(const TVector3& Value) const;
  void SetVector4(const TVector4& Value) const;
  void SetMatrix3(const TMatrix3& Value) const;
  void SetMatrix4(const TMatrix4& Value) const;
  void SetBooleanList(const TBooleanList& Value) const;
  void SetLongIntList(const TInt32List& Value) const;
  void SetSingleList(const TSingleList& Value) const;
  void SetVector2List(const TVector2List& Value) const;
  void SetVector3List(const TVector3List& Value) const;
  void SetVector4List(const TVector4List& Value) const;
  void SetMatrix3List(const TMatrix3List& Value) const;
  void SetMatrix4List(const TMatrix4List& Value) const;

 private:
  // False when the uniform is missing; else makes the owner current.
  bool Prepare() const;
  // Whether the owner must receive this value (it differs from the last one sent there).
  bool Changed(const void* Value, uint32_t Size) const;
  // After Prepare, for an array: the owner forgets what it sent there.
  bool PrepareList(int64_t Count) const;
};

// A vertex attribute of a linked program; Location -1 when missing (then nothing happens).
struct TGLSLAttribute {
  TGLSLProgram* Owner = nullptr;
  std::string Name;
  int32_t Location = -1;
  // Which of Location + 0 .. 3 this record enabled as arrays (matrices take one per column).
  bool LocationOffsetsToDisable[4] = {false, false, false, false};

  // Makes Vao and the owner current, enables the array at Location + LocationOffset and sets
  // its pointer (a byte offset when an array buffer is bound).
  void SetArrayPointer(TVertexArrayObject* Vao, int32_t LocationOffset, int32_t Size, uint32_t Type, bool Normalized,
                       int32_t Stride, const void* Ptr);
  void EnableArraySingle(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr);
  void EnableArrayVector2(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr);
  void EnableArrayVector3(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr);
  void EnableArrayVector4(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr);
  void EnableArrayMatrix3(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr);
  void EnableArrayMatrix4(TVertexArrayObject* Vao, int32_t Stride, const void* Ptr);
  // Disables the arrays this record enabled, on whatever vertex array is bound.
  void DisableArray();
};

class TGLSLProgram : public TObject {
 public:
  // EGLSLError "Cannot create GLSL shader program" without shader support.
  TGLSLProgram();
  ~TGLSLProgram() override;

  // Compiles Source (with the version header when it needs one) and attaches it.
  // EGLSLShaderCompileError with the driver's log and the source when it does not compile.
  void AttachShader(TShaderType ShaderType, const std::string& Source);
  // One shader object per part, in order.
  void AttachShader(TShaderType ShaderType, const TTavrelStringList& Parts);
  void AttachVertexShader(const std::string& Source) { AttachShader(stVertex, Source); }
  void AttachFragmentShader(const std::string& Source) { AttachShader(stFragment, Source); }
  void DetachAllShaders();
  // EGLSLProgramLinkError without a vertex shader or when the driver refuses.
  virtual void Link();
  // Called before drawing with the program; overrides set their uniforms. Base: true.
  virtual bool SetupUniforms(uint32_t& BoundTextureUnits);

  // Makes this the current program of RenderContext; Disable makes none current.
  void Enable();
  void Disable();

  std::string DebugInfo();
  std::string ProgramInfoLog() const;
  // False only when the driver says the program runs in software.
  bool RunningInHardware() const;

  TGLSLUniform Uniform(const std::string& Name);
  TGLSLUniform Uniform(const std::string& Name, TUniformMissing UniformMissingPolicy);
  TGLSLAttribute AttributeOptional(const std::string& Name);
  // EGLSLAttributeNotFound "Attribute variable "%s" not found" when missing.
  TGLSLAttribute Attribute(const std::string& Name);

  void SetUniformBooleanPolicy(const std::string& Name, bool Value, TUniformMissing Policy);
  void SetUniformLongIntPolicy(const std::string& Name, int32_t Value, TUniformMissing Policy);
  void SetUniformSinglePolicy(const std::string& Name, float Value, TUniformMissing Policy);
  void SetUniformVector2Policy(const std::string& Name, const TVector2& Value, TUniformMissing Policy);
  void SetUniformVector3Policy(const std::string& Name, const TVector3& Value, TUniformMissing Policy);
  void SetUniformVector4Policy(const std::string& Name, const TVector4& Value, TUniformMissing Policy);
  void SetUniformMatrix3Policy(const std::string& Name, const TMatrix3& Value, TUniformMissing Policy);
  void SetUniformMatrix4Policy(const std::string& Name, const TMatrix4& Value, TUniformMissing Policy);
  void SetUniformBooleanListPolicy(const std::string& Name, const TBooleanList& Value, TUniformMissing Policy);
  void SetUniformLongIntListPolicy(const std::string& Name, const TInt32List& Value, TUniformMissing Policy);
  void SetUniformSingleListPolicy(const std::string& Name, const TSingleList& Value, TUniformMissing Policy);
  void SetUniformVector2ListPolicy(const std::string& Name, const TVector2List& Value, TUniformMissing Policy);
  void SetUniformVector3ListPolicy(const std::string& Name, const TVector3List& Value, TUniformMissing Policy);
  void SetUniformVector4ListPolicy(const std::string& Name, const TVector4List& Value, TUniformMissing Policy);
  void SetUniformMatrix3ListPolicy(const std::string& Name, const TMatrix3List& Value, TUniformMissing Policy);
  void SetUniformMatrix4ListPolicy(const std::string& Name, const TMatrix4List& Value, TUniformMissing Policy);
  void SetUniformLongInt(const std::string& Name, int32_t Value);
  void SetUniformSingle(const std::string& Name, float Value);
  void SetUniformVector3(const std::string& Name, const TVector3& Value);
  void SetUniformVector4(const std::string& Name, const TVector4& Value);
  void SetUniformMatrix3(const std::string& Name, const TMatrix3& Value);
  void SetUniformMatrix4(const std::string& Name, const TMatrix4& Value);
  void SetUniformMatrix4List(const std::string& Name, const TMatrix4List& Value);

  // Whether the Size bytes of Value differ from what this program last received at Location,
  // remembering them; true for locations not remembered. Every single-value setter of the
  // program's uniforms asks it, so an unchanged value costs no GL call.
  bool UniformChanged(int32_t Location, const void* Value, uint32_t Size);
  // Forgets the values of Count locations from Location (an array was set there).
  void ForgetUniforms(int32_t Location, int64_t Count);

  uint32_t ProgramId() const { return FProgramId; }
  const std::vector<uint32_t>& AttachedShaders() const { return FAttachedShaders; }
  bool HasShader(TShaderType ShaderType) const { return FHasShader[ShaderType]; }
  // The default policy for missing uniforms; umWarning after creation.
  TUniformMissing UniformMissing = umWarning;
  // Names the program in messages.
  std::string Name;

 private:
  void ContextClose(TObject* Sender);
  // The location of a uniform, looked up once per name, with the policy applied when missing.
  int32_t UniformLocation(const std::string& Name, TUniformMissing UniformMissingPolicy);
  void ReleaseGL();
  uint32_t CompileShader(TShaderType ShaderType, uint32_t GLType, const std::string& Source);
  std::string ActiveVariables(bool Uniforms);

  uint32_t FProgramId = 0;
  std::vector<uint32_t> FAttachedShaders;
  std::unordered_map<std::string, int32_t> FUniformLocations;
  std::unordered_map<std::string, int32_t> FAttributeLocations;
  std::unique_ptr<TTavrelStringList> FUniformMissingWarned;
  bool FHasShader[3] = {false, false, false};
  // The last single value sent to each location (Size 0: unknown), for the locations below
  // UniformCacheLocations.
  struct TSentUniform {
    uint32_t Size = 0;
    alignas(4) uint8_t Data[64];
  };
  static constexpr int32_t UniformCacheLocations = 1024;
  std::vector<TSentUniform> FSentUniforms;
};

// Binds Program's GL program (0 for none); only the render context calls it, when its current
// program changes. A program whose context closed warns and binds none.
void UseGLSLProgram(TGLSLProgram* Program);

}  // namespace tavrel
