// Records the GL calls that the render context makes: while a TGLCallRecorder lives, epoxy's
// entry points of those functions are replaced by recording ones that then call the driver's
// own function; the destructor puts epoxy's pointers back.
#pragma once

#include <epoxy/gl.h>
#if defined(_WIN32)
// (Declared here: windows.h would rename the engine's names in the test batches.)
extern "C" __declspec(dllimport) void* __stdcall wglGetProcAddress(const char* Name);
// Handles and entry points are plain void* here, as windows.h's own types are not at hand. The
// names, C linkage and __stdcall have to match the system's exports, because the linker binds by
// them.
extern "C" __declspec(dllimport) void* __stdcall GetModuleHandleA(const char* Name);
extern "C" __declspec(dllimport) void* __stdcall GetProcAddress(void* Module, const char* Name);
#else
#include <epoxy/egl.h>
#endif

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace tavrel::testing {

// Equality is exact, with no tolerance: an argument passed as 0.1f is stored widened from float
// and differs from the double 0.1, while 0.25f matches 0.25.
struct TGLCall {
  std::string Name;
  std::vector<double> Args;
  bool operator==(const TGLCall&) const = default;
};

// The driver's own entry point of a GL function.
inline void* GLDriverProcAddress(const char* Name) {
#if defined(_WIN32)
  // wglGetProcAddress knows only what came after OpenGL 1.1; the rest is OpenGL32.dll's own
  // export (a null entry point would be called otherwise).
  void* Entry = wglGetProcAddress(Name);
  // wglGetProcAddress reports failure as null or, with some drivers, as 1, 2, 3 or -1, so testing
  // for null alone would let an uncallable address through.
  const auto Value = reinterpret_cast<intptr_t>(Entry);
  if (Value >= -1 && Value <= 3) Entry = GetProcAddress(GetModuleHandleA("opengl32.dll"), Name);
  return Entry;
#else
  // A non-null result does not prove that the driver supports the function, since EGL may return a
  // stub for a name it does not know.
  return reinterpret_cast<void*>(eglGetProcAddress(Name));
#endif
}

// One list for the whole process: the replacements are plain functions without an object to write
// to, so they and the recorder meet here.
inline std::vector<TGLCall>& RecordedGLCalls() {
  static std::vector<TGLCall> Calls;
  return Calls;
}

// For each recorded function: the epoxy pointer's saved value, the driver's function and the
// recording replacement.
#define TAVREL_GL_RECORDED(X)    \
  X(glEnable, void, (GLenum a), (a)) \
  X(glDisable, void, (GLenum a), (a)) \
  X(glClearColor, void, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d)) \
  X(glClear, void, (GLbitfield a), (a)) \
  X(glLineWidth, void, (GLfloat a), (a)) \
  X(glPointSize, void, (GLfloat a), (a)) \
  X(glDepthRange, void, (GLdouble a, GLdouble b), (a, b)) \
  X(glFrontFace, void, (GLenum a), (a)) \
  X(glDepthFunc, void, (GLenum a), (a)) \
  X(glColorMask, void, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d)) \
  X(glDepthMask, void, (GLboolean a), (a)) \
  X(glViewport, void, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d)) \
  X(glScissor, void, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d)) \
  X(glBlendFunc, void, (GLenum a, GLenum b), (a, b)) \
  X(glBlendColor, void, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d)) \
  X(glStencilFunc, void, (GLenum a, GLint b, GLuint c), (a, b, c)) \
  X(glStencilOp, void, (GLenum a, GLenum b, GLenum c), (a, b, c)) \
  X(glStencilOpSeparate, void, (GLenum a, GLenum b, GLenum c, GLenum d), (a, b, c, d)) \
  X(glBeginQuery, void, (GLenum a, GLuint b), (a, b)) \
  X(glEndQuery, void, (GLenum a), (a)) \
  X(glUseProgram, void, (GLuint a), (a)) \
  X(glBindVertexArray, void, (GLuint a), (a)) \
  X(glAlphaFunc, void, (GLenum a, GLfloat b), (a, b)) \
  X(glLineStipple, void, (GLint a, GLushort b), (a, b)) \
  X(glPolygonOffset, void, (GLfloat a, GLfloat b), (a, b)) \
  X(glMatrixMode, void, (GLenum a), (a)) \
  X(glLoadMatrixf, void, (const GLfloat* a), (a)) \
  X(glBindBuffer, void, (GLenum a, GLuint b), (a, b)) \
  X(glDrawArrays, void, (GLenum a, GLint b, GLsizei c), (a, b, c)) \
  X(glDrawElements, void, (GLenum a, GLsizei b, GLenum c, const void* d), (a, b, c, d)) \
  X(glBufferData, void, (GLenum a, GLsizeiptr b, const void* c, GLenum d), (a, b, c, d)) \
  X(glBufferSubData, void, (GLenum a, GLintptr b, GLsizeiptr c, const void* d), (a, b, c, d)) \
  X(glLightf, void, (GLenum a, GLenum b, GLfloat c), (a, b, c)) \
  X(glLightfv, void, (GLenum a, GLenum b, const GLfloat* c), (a, b, c)) \
  X(glUniform1f, void, (GLint a, GLfloat b), (a, b)) \
  X(glUniform1i, void, (GLint a, GLint b), (a, b)) \
  X(glUniform3fv, void, (GLint a, GLsizei b, const GLfloat* c), (a, b, c)) \
  X(glUniform4fv, void, (GLint a, GLsizei b, const GLfloat* c), (a, b, c)) \
  X(glUniformMatrix4fv, void, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d)) \
  X(glUniform2fv, void, (GLint a, GLsizei b, const GLfloat* c), (a, b, c)) \
  X(glUniformMatrix3fv, void, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d)) \
  X(glLinkProgram, void, (GLuint a), (a)) \
  X(glEnableVertexAttribArray, void, (GLuint a), (a)) \
  X(glDisableVertexAttribArray, void, (GLuint a), (a)) \
  X(glVertexAttribPointer, void, (GLuint a, GLint b, GLenum c, GLboolean d, GLsizei e, const void* f), \
    (a, b, c, d, e, f))

namespace internal {
// The numeric arguments as doubles; pointers are left out.
template <class... T>
std::vector<double> ToArgs(T... Values) {
  std::vector<double> R;
  // Dropping pointers shifts later arguments down: glBufferData(GL_ARRAY_BUFFER, 48, p,
  // GL_STATIC_DRAW) gives {34962, 48, 35044}, with the usage at index 2 rather than 3.
  auto Add = [&R](auto V) {
    if constexpr (std::is_arithmetic_v<decltype(V)>) R.push_back(static_cast<double>(V));
  };
  (Add(Values), ...);
  // The comma fold runs left to right, which keeps the arguments in call order.
  return R;
}
// Name appears only beside # or ##, which keeps the preprocessor from expanding it. Epoxy defines
// glEnable as a macro for epoxy_glEnable, so passing Name on through another macro would change
// both the recorded text and the generated identifiers. The replacement calls Driver and not
// Saved, because epoxy's pointer may still be its first-call resolver, which would overwrite
// epoxy_glEnable and end the recording.
#define TAVREL_GL_DECLARE(Name, R, Params, Args)             \
  inline R(APIENTRY*& Name##Driver()) Params {                         \
    static R(APIENTRY * F) Params = nullptr;                           \
    return F;                                                          \
  }                                                                    \
  inline R(APIENTRY*& Name##Saved()) Params {                          \
    static R(APIENTRY * F) Params = nullptr;                           \
    return F;                                                          \
  }                                                                    \
  inline R APIENTRY Name##Record Params {                              \
    RecordedGLCalls().push_back(TGLCall{#Name, ToArgs Args});          \
    return Name##Driver() Args;                                        \
  }
TAVREL_GL_RECORDED(TAVREL_GL_DECLARE)
#undef TAVREL_GL_DECLARE
}  // namespace internal

// Needs a current GL context when constructed, as wglGetProcAddress looks functions up for that
// context. Only one may live at a time: the list and the saved pointers are shared, and a second
// recorder would save the first one's replacements as epoxy's.
class TGLCallRecorder {
 public:
  TGLCallRecorder() {
    RecordedGLCalls().clear();
// The driver's function and the saved pointer are stored before the replacement goes in, so a
// replacement is never reachable without its target.
#define TAVREL_GL_INSTALL(Name, R, Params, Args)                                            \
  internal::Name##Driver() = reinterpret_cast<R(APIENTRY*) Params>(GLDriverProcAddress(#Name));           \
  internal::Name##Saved() = epoxy_##Name;                                                              \
  epoxy_##Name = &internal::Name##Record;
    TAVREL_GL_RECORDED(TAVREL_GL_INSTALL)
#undef TAVREL_GL_INSTALL
  }
  // The recorded list is left as it is; the next constructor empties it.
  ~TGLCallRecorder() {
#define TAVREL_GL_RESTORE(Name, R, Params, Args) epoxy_##Name = internal::Name##Saved();
    TAVREL_GL_RECORDED(TAVREL_GL_RESTORE)
#undef TAVREL_GL_RESTORE
  }
  // A copy's destructor would put epoxy's pointers back while the original was still recording.
  TGLCallRecorder(const TGLCallRecorder&) = delete;
  TGLCallRecorder& operator=(const TGLCallRecorder&) = delete;

  // A live view, not a snapshot: further recorded calls extend it and may invalidate iterators and
  // references into it.
  const std::vector<TGLCall>& Calls() const { return RecordedGLCalls(); }
  // Recording goes on afterwards, so a test can drop the calls of its setup and count just those
  // that follow.
  void Clear() { RecordedGLCalls().clear(); }
  int Count(const std::string& Name) const {
    int N = 0;
    for (const TGLCall& C : Calls())
      if (C.Name == Name) ++N;
    return N;
  }
  // The calls of that name, in order.
  std::vector<TGLCall> Only(const std::string& Name) const {
    // Copies the matches, so the result stays valid through later GL calls and Clear.
    std::vector<TGLCall> R;
    for (const TGLCall& C : Calls())
      if (C.Name == Name) R.push_back(C);
    return R;
  }
};

}  // namespace tavrel::testing
