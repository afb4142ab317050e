// The 2D primitives, the blending function and the vertex array objects.
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "glbase/TavrelGLShaders.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelRenderContext.h"

namespace tavrel {

namespace {

// Draws flat shapes in viewport pixels and keeps one vertex array name per render context. The
// rectangle and circle functions compute points and pass them on to DrawPrimitive2D, which sets
// the state, copies the points, draws them with the shader or the fixed-function pipeline and then
// undoes part of that state. The program, buffer and vertex array sit in one holder that is filled
// on demand; after FreePrimitive2DResources empties it, the next draw builds them again.
// TVertexArrayObject looks names up by context and relies on free notifications to drop an entry
// when its context goes away.
const char* const PrimitiveVertexShader =
    "attribute vec2 vertex;\r\nuniform vec2 viewport_size;\r\n\r\n/* Simple GLSL shader to draw 2D primitive (like a "
    "rectangle). */\r\n\r\nvoid main(void)\r\n{\r\n  gl_Position = vec4(vertex * 2.0 / viewport_size - vec2(1.0), "
    "0.0, 1.0);\r\n}\r\n";
const char* const PrimitiveFragmentShader =
    "uniform vec4 color;\r\n\r\nvoid main(void)\r\n{\r\n  gl_FragColor = color;\r\n}\r\n";

// The shared resources of DrawPrimitive2D, made in the context of the first call.
struct TPrimitive2DResources {
  std::unique_ptr<TGLSLProgram> Program;
  TGLSLUniform UniformViewportSize;
  TGLSLUniform UniformColor;
  TGLSLAttribute AttribVertex;
  uint32_t Vbo = 0;
  std::unique_ptr<TVertexArrayObject> Vao;
  // The last points as floats, grown on demand.
  float* PointsBuffer = nullptr;
  // Capacity in bytes, not in points. It never shrinks while the holder lives.
  size_t PointsBufferSize = 0;

  // Deletes GL objects, so it has to run while the context that made them is still current.
  ~TPrimitive2DResources() {
    FreeBuffer(Vbo);
    Vao.reset();
    Program.reset();
    std::free(PointsBuffer);
    PointsBuffer = nullptr;
    PointsBufferSize = 0;
  }
};

// The holder is null until the first draw and again after a reset, which is how DrawPrimitive2D
// knows that it must start afresh.
std::unique_ptr<TPrimitive2DResources>& Primitive2DRes() {
  static std::unique_ptr<TPrimitive2DResources> R;
  return R;
}

GLenum PrimitiveModeToGL(TPrimitiveMode Mode) {
  switch (Mode) {
    case pmPoints: return GL_POINTS;
    case pmLineStrip: return GL_LINE_STRIP;
    case pmLineLoop: return GL_LINE_LOOP;
    case pmLines: return GL_LINES;
    case pmTriangleStrip: return GL_TRIANGLE_STRIP;
    case pmTriangleFan: return GL_TRIANGLE_FAN;
    case pmTriangles: return GL_TRIANGLES;
  }
  // Reached only by a value outside the enumeration.
  return GL_POINTS;
}

// A small block of points for the shapes built here, grown once.
TVector2* ShapePoints(size_t Count) {
  // One block shared by all callers: a later call overwrites the points and, when it asks for
  // more, may move them. DrawPrimitive2D copies its input before drawing, so the pointer is needed
  // only until that call returns.
  static std::vector<TVector2> Points;
  if (Points.size() < Count) Points.resize(Count);
  return Points.data();
}

}  // namespace

void FreePrimitive2DResources() { Primitive2DRes().reset(); }

void DrawPrimitive2D(TPrimitiveMode Mode, const TVector2* Points, size_t Count, const TTavrelColor& Color,
                     TBlendingSourceFactor BlendingSourceFactor, TBlendingDestinationFactor BlendingDestinationFactor,
                     bool ForceBlending, float LineWidth, uint32_t PointSize) {
  // Flushed before the line width, blending, program or buffers are touched below.
  BatchingFlush();
  TRenderContext* C = RenderContext();
  const TGLFeatures* F = GLFeatures();
  // Checked before StartMetric, so this exit leaves no metric running.
  if (!C || !F) throw EInternalError("DrawPrimitive2D needs an open OpenGL context and its RenderContext");
  TTavrelFrameProfiler& Profiler = FrameProfiler();
  Profiler.StartMetric(fmRenderDrawPrimitive2D);

  std::unique_ptr<TPrimitive2DResources>& ResHolder = Primitive2DRes();
  if (!ResHolder) ResHolder = std::make_unique<TPrimitive2DResources>();
  TPrimitive2DResources& Res = *ResHolder;
  const bool Shaders = !F->EnableFixedFunction;
  if (Shaders) {
    if (!Res.Program) {
      // Kept in a local until linking and the lookups are done: if one of them throws, Res.Program
      // stays null and the next call builds the program again.
      auto Program = std::make_unique<TGLSLProgram>();
      Program->Name = "DrawPrimitive2D";
      Program->AttachVertexShader(PrimitiveVertexShader);
      Program->AttachFragmentShader(PrimitiveFragmentShader);
      Program->Link();
      Res.UniformViewportSize = Program->Uniform("viewport_size");
      Res.UniformColor = Program->Uniform("color");
      Res.AttribVertex = Program->Attribute("vertex");
      Res.Program = std::move(Program);
    }
    if (Res.Vbo == 0) Res.Vbo = GLCreateBuffer();
    if (!Res.Vao) Res.Vao = std::make_unique<TVertexArrayObject>(nullptr);
  }

  C->SetLineWidth(LineWidth);
  C->SetPointSize(static_cast<float>(PointSize));

  const bool Blending = ForceBlending || Color.W < 1.0f;
  if (Blending) C->BlendingEnable(BlendingSourceFactor, BlendingDestinationFactor);

  // Two floats, so 8 bytes, per point: the 4 corners of a rectangle take 32 bytes. The copy below
  // relies on TVector2 being exactly two packed floats.
  const size_t Bytes = Count * 2 * sizeof(float);
  if (Bytes > Res.PointsBufferSize) {
    // The old points are about to be overwritten, so free and malloc replace realloc, which would
    // copy them. On failure the size goes back to 0 to match the null pointer.
    std::free(Res.PointsBuffer);
    Res.PointsBuffer = static_cast<float*>(std::malloc(Bytes));
    if (!Res.PointsBuffer) {
      Res.PointsBufferSize = 0;
      throw std::bad_alloc();
    }
    Res.PointsBufferSize = Bytes;
  }
  // With no points, Points and the buffer may both be null, so memcpy is skipped.
  if (Bytes > 0) std::memcpy(Res.PointsBuffer, Points, Bytes);

  if (Shaders) {
    C->SetCurrentProgram(Res.Program.get());
    // The vertex array and the buffer are bound before the attribute is set up, because GL records
    // the attribute in the current vertex array together with the buffer bound at that moment. The
    // null pointer given below is therefore offset 0 in that buffer.
    C->SetCurrentVao(Res.Vao.get());
    C->BindBuffer(btArray, Res.Vbo);
    // New storage first, then the points: every rectangle of a frame reuses this buffer, and Mesa
    // turns a glBufferData of the same size with data into an overwrite in place, for which
    // llvmpipe waits until everything drawn before is rasterized.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Bytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(Bytes), Res.PointsBuffer);
    Res.AttribVertex.EnableArrayVector2(Res.Vao.get(), 2 * sizeof(float), nullptr);
    const TRectangle& V = C->Viewport();
    if ((V.Left != 0 || V.Bottom != 0) && !C->InternalClearColorsByDraw)
      LogWarningNoCategory(
          "Drawing DrawPrimitive2D (DrawRectangle etc.) when viewport (left,bottom) is not (0,0) is undefined now");
    // The shader computes vertex * 2 / size - 1, so in a viewport 800 wide x = 0 becomes -1, 400
    // becomes 0 and 800 becomes 1. Only the size is passed; Left and Bottom do not shift the
    // points.
    Res.UniformViewportSize.SetVector2({static_cast<float>(V.Width), static_cast<float>(V.Height)});
    Res.UniformColor.SetVector4(Color);
  } else {
    // Without shaders the vertices go through the matrix stack, so a transformation left from
    // earlier drawing must be cleared.
    glLoadIdentity();
    GLColor(Color);
    glEnableClientState(GL_VERTEX_ARRAY);
    // GL reads this memory during glDrawArrays, so PointsBuffer must not be freed or grown before
    // the draw.
    glVertexPointer(2, GL_FLOAT, 2 * sizeof(float), Res.PointsBuffer);
  }

  glDrawArrays(PrimitiveModeToGL(Mode), 0, static_cast<GLsizei>(Count));

  if (Shaders) {
    Res.AttribVertex.DisableArray();
    C->BindBuffer(btArray, 0);
  } else {
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  // Blending is switched off, not put back to what it was before the call. Line width, point size,
  // program and vertex array also stay as set here.
  if (Blending) C->BlendingDisable();
  Profiler.StopMetric(fmRenderDrawPrimitive2D);
}

void DrawRectangle(const TFloatRectangle& R, const TTavrelColor& Color, TBlendingSourceFactor BlendingSourceFactor,
                   TBlendingDestinationFactor BlendingDestinationFactor, bool ForceBlending) {
  // Counter-clockwise from the bottom-left corner; the fan makes triangles 0-1-2 and 0-2-3. Left
  // 10, Bottom 20, Width 30, Height 40 gives (10,20), (40,20), (40,60), (10,60).
  const TVector2 Points[4] = {
      {R.Left, R.Bottom}, {R.Left + R.Width, R.Bottom}, {R.Left + R.Width, R.Bottom + R.Height}, {R.Left, R.Bottom + R.Height}};
  DrawPrimitive2D(pmTriangleFan, Points, 4, Color, BlendingSourceFactor, BlendingDestinationFactor, ForceBlending, 1, 1);
}

void DrawRectangle(const TRectangle& R, const TTavrelColor& Color, TBlendingSourceFactor BlendingSourceFactor,
                   TBlendingDestinationFactor BlendingDestinationFactor, bool ForceBlending) {
  DrawRectangle(RectangleToFloat(R), Color, BlendingSourceFactor, BlendingDestinationFactor, ForceBlending);
}

void DrawRectangleOutline(const TFloatRectangle& R, const TTavrelColor& Color, float LineWidth,
                          TBlendingSourceFactor BlendingSourceFactor,
                          TBlendingDestinationFactor BlendingDestinationFactor, bool ForceBlending) {
  const TVector2 Points[4] = {
      {R.Left, R.Bottom}, {R.Left + R.Width, R.Bottom}, {R.Left + R.Width, R.Bottom + R.Height}, {R.Left, R.Bottom + R.Height}};
  // The line loop adds the edge from the last corner back to the first, so four points are enough.
  DrawPrimitive2D(pmLineLoop, Points, 4, Color, BlendingSourceFactor, BlendingDestinationFactor, ForceBlending,
                  LineWidth, 1);
}

// Builds one separate triangle per slice from the middle and two neighbouring rim points, so 4
// slices give 12 points. With 0 slices the loop does not run and nothing is drawn.
void DrawCircle(const TVector2& Middle, float RadiusX, float RadiusY, const TTavrelColor& Color, uint32_t Slices,
                TBlendingSourceFactor BlendingSourceFactor, TBlendingDestinationFactor BlendingDestinationFactor,
                bool ForceBlending) {
  const size_t Count = 3 * static_cast<size_t>(Slices);
  TVector2* Points = ShapePoints(Count);
  auto Rim = [&](uint32_t K) -> TVector2 {
    // The last rim point uses angle 0 instead of a rounded 2 pi, so it equals the first one
    // exactly and leaves no gap. Sine for X and cosine for Y put angle 0 at the top.
    const float Angle = K == Slices ? 0.0f : static_cast<float>(K) * 2.0f * static_cast<float>(M_PI) / Slices;
    return {Middle.X + std::sin(Angle) * RadiusX, Middle.Y + std::cos(Angle) * RadiusY};
  };
  TVector2 Previous = Rim(0);
  for (uint32_t K = 1; K <= Slices; ++K) {
    const TVector2 Current = Rim(K);
    TVector2* T = Points + 3 * (K - 1);
    T[0] = Middle;
    T[1] = Previous;
    T[2] = Current;
    Previous = Current;
  }
  DrawPrimitive2D(pmTriangles, Points, Count, Color, BlendingSourceFactor, BlendingDestinationFactor, ForceBlending, 1,
                  1);
}

void DrawCircleOutline(const TVector2& Middle, float RadiusX, float RadiusY, const TTavrelColor& Color,
                       float LineWidth, uint32_t Slices, TBlendingSourceFactor BlendingSourceFactor,
                       TBlendingDestinationFactor BlendingDestinationFactor, bool ForceBlending) {
  // The angle step divides by Slices - 1.
  if (Slices < 2)
    throw EArgumentOutOfRange(Format("DrawCircleOutline needs at least 2 slices, got %d", Slices));
  TVector2* Points = ShapePoints(Slices);
  for (uint32_t I = 0; I < Slices; ++I) {
    // The first and last points both lie at the top, so N slices give N - 1 visible edges: 5
    // slices step by 90 degrees and draw a four-sided figure.
    const float Angle = static_cast<float>(I) * 2.0f * static_cast<float>(M_PI) / static_cast<float>(Slices - 1);
    Points[I] = {Middle.X + std::sin(Angle) * RadiusX, Middle.Y + std::cos(Angle) * RadiusY};
  }
  DrawPrimitive2D(pmLineLoop, Points, Slices, Color, BlendingSourceFactor, BlendingDestinationFactor, ForceBlending,
                  LineWidth, 1);
}

// Before GL 1.4, glBlendFunc did not accept the source colour as source factor or the destination
// colour as destination factor. Only those combinations are replaced, by the alpha factors that
// are also the defaults of the drawing functions. When GLFeatures is null, the factors pass
// unchanged.
void GLBlendFunction(TBlendingSourceFactor SourceFactor, TBlendingDestinationFactor DestinationFactor) {
  const TGLFeatures* F = GLFeatures();
  if (F && !F->Version_1_4) {
    if (SourceFactor == bsSrcColor || SourceFactor == bsOneMinusSrcColor) {
      LogWarning("Blending", Format("Blending factor \"%s\" as \"source\" requires OpenGL 1.4",
                                    BlendingSourceFactorName(SourceFactor)));
      SourceFactor = bsSrcAlpha;
    }
    if (DestinationFactor == bdDstColor || DestinationFactor == bdOneMinusDstColor) {
      LogWarning("Blending", Format("Blending factor \"%s\" as \"destination\" requires OpenGL 1.4",
                                    BlendingDestinationFactorName(DestinationFactor)));
      DestinationFactor = bdOneMinusSrcAlpha;
    }
  }
  glBlendFunc(BlendingSourceFactorToGL(SourceFactor), BlendingDestinationFactorToGL(DestinationFactor));
}

// ---------------------------------------------------------------------------------------------
// Vertex array objects

TVertexArrayObject::~TVertexArrayObject() = default;

// Slow path of InternalHandle: searches the list and, on a miss, creates a name and remembers it.
// GL creates the name in the current context, so Context must be the current one on its first
// request.
uint32_t TVertexArrayObject::FindHandle(TRenderContext* Context) {
  for (const auto& [Key, Name] : FHandles)
    if (Key == Context) {
      FLastContext = Context;
      FLastHandle = Name;
      return Name;
    }
  const TGLFeatures* F = GLFeatures();
  // A 0 is stored like any other name, so that context keeps getting 0 without another attempt.
  const uint32_t Name = F && F->VertexArrayObject ? GLCreateVertexArray() : 0;
  // Makes the context report its destruction to Notification, which removes the entry added here.
  FreeNotification(Context);
  FHandles.emplace_back(Context, Name);
  FLastContext = Context;
  FLastHandle = Name;
  return Name;
}

void TVertexArrayObject::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != opRemove) return;
  // The cached pair must go too: a new context allocated at the same address would otherwise match
  // in InternalHandle and receive the name of the old one.
  if (Component == FLastContext) {
    FLastContext = nullptr;
    FLastHandle = 0;
  }
  for (auto It = FHandles.begin(); It != FHandles.end(); ++It)
    if (It->first == Component) {
      FreeVertexArray(It->second);
      FHandles.erase(It);
      // FindHandle adds a context only after failing to find it, so there is no second entry to
      // look for. The erase has also invalidated the iterator.
      return;
    }
}

// Runs while the object is still whole: it withdraws from each context, frees the names and
// unbinds itself where it is current, so no context keeps a pointer to it.
void TVertexArrayObject::BeforeDestruction() {
  const TGLFeatures* F = GLFeatures();
  for (auto& [Context, Name] : FHandles) {
    // Otherwise a context destroyed later would notify an object that no longer exists.
    RemoveFreeNotification(Context);
    if (F && F->VertexArrayObject) FreeVertexArray(Name);
    // The render context no longer binds this object.
    if (Context->CurrentVao() == this) Context->SetCurrentVao(nullptr);
  }
  FHandles.clear();
  FLastContext = nullptr;
  FLastHandle = 0;
  TComponent::BeforeDestruction();
}

}  // namespace tavrel
