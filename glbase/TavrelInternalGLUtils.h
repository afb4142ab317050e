// Small helpers around raw OpenGL calls: error texts and checks, single-value queries, GL object
// names made and freed one at a time, fixed-function texture targets and typed wrappers of
// fixed-function calls. GL types appear as their fixed-width equivalents (GLenum is uint32_t,
// GLint int32_t, GLuint uint32_t), so that this header needs no GL header.
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelExceptions.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// A GL error code, or a GL debug message of the error type.
class EOpenGLError : public Exception {
 public:
  explicit EOpenGLError(const std::string& Message) : Exception(Message) {}
  // The message is GLErrorString(ErrorCode, Comment).
  EOpenGLError(uint32_t ErrorCode, const std::string& Comment);
  const char* ClassName() const noexcept override { return "EOpenGLError"; }
  uint32_t ErrorCode() const { return FErrorCode; }

 private:
  uint32_t FErrorCode = 0;
};
TAVREL_EXCEPTION(EOpenGLOutOfMemoryError, EOpenGLError);
TAVREL_EXCEPTION(EGenerateMipmapNotAvailable, Exception);

// GL_OUT_OF_MEMORY found by CheckGLErrors raises EOpenGLOutOfMemoryError instead of warning.
// Initially false.
bool GLOutOfMemoryRaises();
void SetGLOutOfMemoryRaises(bool Value);

// "Rendering error <name> (<code>): <description>", with Comment and CR LF first when given.
std::string GLErrorString(uint32_t ErrorCode, const std::string& Comment = std::string());
// Reads glGetError once: out of memory goes to GLOutOfMemory, another error is a warning
// (category "OpenGL"). An error that the debug output recorded during the previous GL calls is
// raised first (see GLRaisePendingDebugError).
void CheckGLErrors(const std::string& Comment = std::string());
void GLOutOfMemory(const std::string& Comment = std::string());

// The debug output stores a GL error message here while the driver is inside the GL call that
// produced it; this raises it (once) as EOpenGLError after the call has returned. Nothing when
// none is pending.
void GLRaisePendingDebugError();
bool GLHasPendingDebugError();
// Records Message as the pending debug error (the first one wins until raised).
void GLSetPendingDebugError(const std::string& Message);

float GLGetFloat(uint32_t Name);
TVector2 GLGetFloat2(uint32_t Name);
int32_t GLGetInteger(uint32_t Name);
TVector2Integer GLGetInteger2(uint32_t Name);
bool GLGetBoolean(uint32_t Name);

uint32_t GLCreateBuffer();
void FreeBuffer(uint32_t& Buffer);
uint32_t GLCreateVertexArray();
void FreeVertexArray(uint32_t& VertexArray);
uint32_t GLCreateTexture();
void GLDeleteTexture(uint32_t Texture);
uint32_t GLCreateRenderbuffer();
// Renderbuffers and framebuffers are deleted only when framebuffers are supported; the
// variable becomes 0 in any case.
void FreeRenderbuffer(uint32_t& Renderbuffer);
uint32_t GLCreateFramebuffer();
void FreeFramebuffer(uint32_t& Framebuffer);
uint32_t GLCreateQuery();
void FreeQuery(uint32_t& Query);

// Whether glGenerateMipmap is available (framebuffer support).
bool HasGenerateMipmap();
// EGenerateMipmapNotAvailable without framebuffer support.
void GenerateMipmap(uint32_t Target);

enum TEnableTextureTarget : uint8_t { etNone, et2D, etCubeMap, et3D };
// Enables the one fixed-function texture target (nothing with shaders). False when the target
// is not supported.
bool GLEnableTexture(TEnableTextureTarget Target);
void GLSetEnabled(uint32_t Capability, bool Enabled);
inline uint8_t BoolToGL(bool Value) { return Value ? 1 : 0; }

void GLColor(const TVector3& Color);
void GLColor(const TVector4& Color);
void GLClipPlane(uint32_t Plane, const TVector4Double& Equation);
void GLMaterial(uint32_t Face, uint32_t Parameter, const TVector4& Value);
void GLTexGen(uint32_t Coord, uint32_t Parameter, const TVector4& Value);
void GLLight(uint32_t Light, uint32_t Parameter, const TVector4& Value);
void GLLight(uint32_t Light, uint32_t Parameter, const TVector3& Value);
void GLFog(uint32_t Parameter, const TVector4& Value);
void GLMultMatrix(const TMatrix4& Matrix);
void GLLoadMatrix(const TMatrix4& Matrix);
void GLTexEnv(uint32_t Target, uint32_t Parameter, const TVector4& Value);

// The platform's parts (TavrelGLLibraryPosix.cpp, TavrelGLLibraryWin32.cpp): loads the GL
// library for the rest of the process (false when it has no glGetString), and keeps the heap's
// top of Bytes when memory is freed (the software rasteriser frees and takes much each frame).
bool LoadGLLibraryForLife();
void KeepHeapTop(size_t Bytes);
// The window system's extension list of the current context (on Windows the WGL extensions),
// space-separated; "" when it has none.
std::string PlatformGLExtensions();

}  // namespace tavrel
