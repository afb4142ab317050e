/*
 * Wraps raw OpenGL calls and turns GL errors into exceptions or log warnings. An error travels one
 * of two ways: the debug output parks a message with GLSetPendingDebugError and the next
 * CheckGLErrors throws it, or glGetError reports a code that is logged, or thrown for out of
 * memory when that is switched on. The pending message and the out-of-memory switch are shared by
 * the whole process, not kept per context. Functions that reach GL need a current context, and
 * those that depend on optional features ask GLFeatures() first.
 */
#include "glbase/TavrelInternalGLUtils.h"

#include <epoxy/gl.h>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLUtils.h"

namespace tavrel {

namespace {

bool OutOfMemoryRaises = false;

// Present is kept apart from Message so that an error with an empty text still counts as pending.
struct TPendingDebugError {
  bool Present = false;
  std::string Message;
};
TPendingDebugError& PendingDebugError() {
  static TPendingDebugError P;
  return P;
}

}  // namespace

bool GLOutOfMemoryRaises() { return OutOfMemoryRaises; }
void SetGLOutOfMemoryRaises(bool Value) { OutOfMemoryRaises = Value; }

// An unlisted code still shows its number. For GL_INVALID_ENUM and the comment "Load" the text is
// "Load", a line break, then "Rendering error GL_INVALID_ENUM (1280): " and the description.
std::string GLErrorString(uint32_t ErrorCode, const std::string& Comment) {
  const char* Name;
  const char* Description;
  switch (ErrorCode) {
    case GL_NO_ERROR:
      Name = "GL_NO_ERROR";
      Description = "No error has been recorded.";
      break;
    case GL_INVALID_ENUM:
      Name = "GL_INVALID_ENUM";
      Description = "An unacceptable value is specified for an enumerated argument.";
      break;
    case GL_INVALID_VALUE:
      Name = "GL_INVALID_VALUE";
      Description = "A numeric argument is out of range.";
      break;
    case GL_INVALID_OPERATION:
      Name = "GL_INVALID_OPERATION";
      Description = "The specified operation is not allowed in the current state.";
      break;
    case GL_STACK_OVERFLOW:
      Name = "GL_STACK_OVERFLOW";
      Description = "Stack overflow";
      break;
    case GL_STACK_UNDERFLOW:
      Name = "GL_STACK_UNDERFLOW";
      Description = "Stack underflow";
      break;
    case GL_OUT_OF_MEMORY:
      Name = "GL_OUT_OF_MEMORY";
      Description = "There is not enough memory left to execute the command.";
      break;
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      Name = "GL_INVALID_FRAMEBUFFER_OPERATION";
      Description =
          "The command is trying to render to or read from the framebuffer while the currently bound framebuffer "
          "is not framebuffer complete (i.e. the return value from glCheckFramebufferStatus is not "
          "GL_FRAMEBUFFER_COMPLETE).";
      break;
    default:
      Name = "unknown";
      Description = "Unknown error.";
  }
  std::string Result = Format("Rendering error %s (%d): %s", Name, static_cast<int64_t>(ErrorCode), Description);
  if (!Comment.empty()) Result = Comment + "\r\n" + Result;
  return Result;
}

EOpenGLError::EOpenGLError(uint32_t ErrorCode, const std::string& Comment)
    : Exception(GLErrorString(ErrorCode, Comment)), FErrorCode(ErrorCode) {}

void GLOutOfMemory(const std::string& Comment) {
  if (OutOfMemoryRaises) throw EOpenGLOutOfMemoryError(GL_OUT_OF_MEMORY, Comment);
  LogWarning("OpenGL", GLErrorString(GL_OUT_OF_MEMORY, Comment));
}

// With a debug error pending, control leaves by the exception and the second glGetError is not
// reached. Taking the GL error first matters: left in place, it would be reported again by the
// next check and blamed on unrelated calls.
void CheckGLErrors(const std::string& Comment) {
  if (GLHasPendingDebugError()) {
    // The same error is also pending in glGetError: take it, the debug text says more.
    glGetError();
    GLRaisePendingDebugError();
  }
  const GLenum Error = glGetError();
  if (Error == GL_NO_ERROR) return;
  if (Error == GL_OUT_OF_MEMORY)
    GLOutOfMemory(Comment);
  else
    LogWarning("OpenGL", GLErrorString(Error, Comment));
}

void GLSetPendingDebugError(const std::string& Message) {
  TPendingDebugError& P = PendingDebugError();
  if (P.Present) return;
  P.Present = true;
  P.Message = Message;
}

bool GLHasPendingDebugError() { return PendingDebugError().Present; }

void GLRaisePendingDebugError() {
  TPendingDebugError& P = PendingDebugError();
  if (!P.Present) return;
  // The record is cleared before the throw, so the error is raised once and a new one can be
  // recorded. A moved-from string has no specified content, hence the explicit clear.
  P.Present = false;
  std::string Message = std::move(P.Message);
  P.Message.clear();
  throw EOpenGLError(Message);
}

float GLGetFloat(uint32_t Name) {
  // glGetFloatv writes as many values as the queried state has, 16 for a matrix, so a single float
  // would be overrun. The zeros are the result when GL rejects Name, since it then writes nothing.
  GLfloat V[16] = {};
  glGetFloatv(Name, V);
  return V[0];
}
TVector2 GLGetFloat2(uint32_t Name) {
  GLfloat V[16] = {};
  glGetFloatv(Name, V);
  return {V[0], V[1]};
}
int32_t GLGetInteger(uint32_t Name) {
  // Room for the queries that answer several values.
  GLint V[16] = {};
  glGetIntegerv(Name, V);
  return V[0];
}
TVector2Integer GLGetInteger2(uint32_t Name) {
  GLint V[16] = {};
  glGetIntegerv(Name, V);
  return {V[0], V[1]};
}
bool GLGetBoolean(uint32_t Name) {
  GLboolean V[16] = {};
  glGetBooleanv(Name, V);
  return V[0] != 0;
}

uint32_t GLCreateBuffer() {
  GLuint N = 0;
  glGenBuffers(1, &N);
  return N;
}
// Zeroing the caller's variable makes a second call harmless. Otherwise it could delete a buffer
// that GL has since created under the same, reused name. The other Free functions follow the same
// pattern.
void FreeBuffer(uint32_t& Buffer) {
  if (Buffer == 0) return;
  glDeleteBuffers(1, &Buffer);
  Buffer = 0;
}
uint32_t GLCreateVertexArray() {
  GLuint N = 0;
  glGenVertexArrays(1, &N);
  return N;
}
void FreeVertexArray(uint32_t& VertexArray) {
  if (VertexArray == 0) return;
  glDeleteVertexArrays(1, &VertexArray);
  VertexArray = 0;
}
uint32_t GLCreateTexture() {
  GLuint N = 0;
  glGenTextures(1, &N);
  return N;
}
// Takes the name by value, unlike the Free functions: the caller's variable keeps the deleted name
// and has to be reset there. GL ignores the name 0.
void GLDeleteTexture(uint32_t Texture) { glDeleteTextures(1, &Texture); }

namespace {
// Null features count as no support, so the Free functions below then skip the GL call and
// GenerateMipmap throws.
bool FramebufferSupported() { return GLFeatures() && GLFeatures()->Framebuffer; }
}  // namespace

uint32_t GLCreateRenderbuffer() {
  GLuint N = 0;
  glGenRenderbuffers(1, &N);
  return N;
}
void FreeRenderbuffer(uint32_t& Renderbuffer) {
  if (Renderbuffer == 0) return;
  if (FramebufferSupported()) glDeleteRenderbuffers(1, &Renderbuffer);
  Renderbuffer = 0;
}
uint32_t GLCreateFramebuffer() {
  GLuint N = 0;
  glGenFramebuffers(1, &N);
  return N;
}
void FreeFramebuffer(uint32_t& Framebuffer) {
  if (Framebuffer == 0) return;
  if (FramebufferSupported()) glDeleteFramebuffers(1, &Framebuffer);
  Framebuffer = 0;
}
uint32_t GLCreateQuery() {
  GLuint N = 0;
  glGenQueries(1, &N);
  return N;
}
void FreeQuery(uint32_t& Query) {
  if (Query == 0) return;
  glDeleteQueries(1, &Query);
  Query = 0;
}

bool HasGenerateMipmap() { return FramebufferSupported(); }

void GenerateMipmap(uint32_t Target) {
  if (!FramebufferSupported())
    throw EGenerateMipmapNotAvailable("Framebuffer not supported, glGenerateMipmap not available");
  glGenerateMipmap(Target);
}

// Fixed-function GL samples one enabled target per texture unit, with cube map before 3D and 3D
// before 2D. The other targets are therefore switched off in each case; a cube map left enabled
// would hide a 2D texture. Without known features or without the fixed-function pipeline nothing
// is switched and the result is true.
bool GLEnableTexture(TEnableTextureTarget Target) {
  const TGLFeatures* F = GLFeatures();
  if (!F || !F->EnableFixedFunction) return true;
  // An unsupported target is skipped even for disabling, because glDisable with an unknown
  // capability records GL_INVALID_ENUM, which a later CheckGLErrors would report.
  auto CubeMap = [F](bool Enable) {
    if (!F->TextureCubeMap) return;
    GLSetEnabled(GL_TEXTURE_CUBE_MAP, Enable);
  };
  auto Texture3D = [F](bool Enable) {
    if (!F->Texture3D) return;
    GLSetEnabled(GL_TEXTURE_3D, Enable);
  };
  bool Result = true;
  switch (Target) {
    case etNone:
      glDisable(GL_TEXTURE_2D);
      CubeMap(false);
      Texture3D(false);
      break;
    case et2D:
      glEnable(GL_TEXTURE_2D);
      CubeMap(false);
      Texture3D(false);
      break;
    case etCubeMap:
      glDisable(GL_TEXTURE_2D);
      // When cube maps are missing, 2D and 3D still end up disabled, so a false result leaves the
      // unit with no target enabled. The 3D case behaves alike.
      if (F->TextureCubeMap)
        glEnable(GL_TEXTURE_CUBE_MAP);
      else
        Result = false;
      Texture3D(false);
      break;
    case et3D:
      glDisable(GL_TEXTURE_2D);
      CubeMap(false);
      if (F->Texture3D)
        glEnable(GL_TEXTURE_3D);
      else
        Result = false;
      break;
    default:
      throw EInternalError("GLEnableTexture:Target?");
  }
  return Result;
}

void GLSetEnabled(uint32_t Capability, bool Enabled) {
  if (Enabled)
    glEnable(Capability);
  else
    glDisable(Capability);
}

// These wrappers pass the address of X, so the vector's components must lie next to each other in
// order. The three-component colour sets alpha to 1.
void GLColor(const TVector3& Color) { glColor3fv(&Color.X); }
void GLColor(const TVector4& Color) { glColor4fv(&Color.X); }
// GL transforms the equation by the inverse of the modelview matrix current at this call, so that
// matrix must be set before.
void GLClipPlane(uint32_t Plane, const TVector4Double& Equation) { glClipPlane(Plane, &Equation.X); }
void GLMaterial(uint32_t Face, uint32_t Parameter, const TVector4& Value) { glMaterialfv(Face, Parameter, &Value.X); }
void GLTexGen(uint32_t Coord, uint32_t Parameter, const TVector4& Value) { glTexGenfv(Coord, Parameter, &Value.X); }
void GLLight(uint32_t Light, uint32_t Parameter, const TVector4& Value) { glLightfv(Light, Parameter, &Value.X); }
// For parameters of at most three values, such as GL_SPOT_DIRECTION; GL_POSITION reads four and
// needs the TVector4 overload.
void GLLight(uint32_t Light, uint32_t Parameter, const TVector3& Value) { glLightfv(Light, Parameter, &Value.X); }
void GLFog(uint32_t Parameter, const TVector4& Value) { glFogfv(Parameter, &Value.X); }
// Multiplies the current matrix of the active matrix mode on the right, so Matrix applies to
// vertices before what was there; GLLoadMatrix replaces it instead. GL reads 16 floats column by
// column.
void GLMultMatrix(const TMatrix4& Matrix) { glMultMatrixf(Matrix.Ptr()); }
void GLLoadMatrix(const TMatrix4& Matrix) { glLoadMatrixf(Matrix.Ptr()); }
void GLTexEnv(uint32_t Target, uint32_t Parameter, const TVector4& Value) { glTexEnvfv(Target, Parameter, &Value.X); }

}  // namespace tavrel
