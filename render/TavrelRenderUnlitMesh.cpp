/*
 * Draws position-only meshes in one flat colour, and captures cube maps face by face. A mesh owns
 * its buffers and vertex array, while two programs, one without and one with colour, are shared
 * between meshes and live until a GL context closes. Callers set vertexes, optionally indexes,
 * then the matrix, and call Render. The pipeline is looked up again in each of these calls, so
 * data must be set under the same pipeline that later draws it: the shader path reads GL buffers,
 * the fixed-function path reads the lists.
 */
#include "render/TavrelRenderUnlitMesh.h"

#include <epoxy/gl.h>

#include "base/TavrelApplicationProperties.h"
#include "glbase/TavrelGLShaders.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "render/TavrelRenderer.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

namespace {

// Indexed directly by the numeric value of TUnlitPrimitiveMode, so the order must follow that
// enum: mode 3 gives GL_LINES.
constexpr GLenum UnlitModes[] = {GL_POINTS,         GL_LINE_STRIP,   GL_LINE_LOOP, GL_LINES,
                                 GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_TRIANGLES};

// The whole vec4 goes through the matrix, so a vertex with w = 0 is drawn as a point at infinity.
constexpr const char* UnlitVertexCode =
    "uniform mat4 tavrel_ModelViewProjectionMatrix;\n"
    "attribute vec4 tavrel_Vertex;\n"
    "void main(void)\n"
    "{\n"
    "  gl_Position = tavrel_ModelViewProjectionMatrix * tavrel_Vertex;\n"
    "}\n";
constexpr const char* UnlitFragmentCode =
    "uniform vec4 color;\n"
    "void main(void)\n"
    "{\n"
    "  gl_FragColor = color;\n"
    "}\n";

struct TUnlitProgram {
  std::unique_ptr<TGLSLProgram> Program;
  TGLSLUniform ModelViewProjection, Color;
  TGLSLAttribute Vertex;
};

// Made on first use (no global constructor) and never destroyed: a context that closes while the
// program exits (after the statics' destructors have run) still frees its programs through here.
TUnlitProgram* UnlitPrograms() {
  static TUnlitProgram* const Programs = new TUnlitProgram[2];
  return Programs;
}
// Stays true after the programs are freed: programs made again for a later context must not add
// the close handler twice.
bool UnlitCloseRegistered = false;

bool UnlitFixedFunction() {
  const TGLFeatures* F = GLFeatures();
  return F && F->EnableFixedFunction;
}

// Returns the entry for that kind, linking it first when it is empty. Needs a current GL context.
TUnlitProgram& SharedProgram(bool UseColor) {
  TUnlitProgram& P = UnlitPrograms()[UseColor ? 1 : 0];
  if (P.Program) return P;
  if (!UnlitCloseRegistered) {
    ApplicationProperties()->OnGLContextClose().Add(&FreeUnlitMeshPrograms);
    UnlitCloseRegistered = true;
  }
  auto Program = std::make_unique<TGLSLProgram>();
  Program->Name = UseColor ? "TTavrelRenderUnlitMesh:UseColor=True" : "TTavrelRenderUnlitMesh:UseColor=False";
  Program->AttachVertexShader(UnlitVertexCode);
  if (UseColor) Program->AttachFragmentShader(UnlitFragmentCode);
  Program->Link();
  P.ModelViewProjection = Program->Uniform("tavrel_ModelViewProjectionMatrix");
  if (UseColor) P.Color = Program->Uniform("color");
  P.Vertex = Program->Attribute("tavrel_Vertex");
  // Stored last: if linking or a lookup throws, the entry still counts as empty and the next call
  // builds it anew.
  P.Program = std::move(Program);
  return P;
}

}  // namespace

// The shared table keeps ownership; the pointer dangles once FreeUnlitMeshPrograms has run.
TGLSLProgram* UnlitMeshProgram(bool UseColor) { return SharedProgram(UseColor).Program.get(); }

void FreeUnlitMeshPrograms() {
  for (int I = 0; I < 2; ++I) {
    TUnlitProgram& P = UnlitPrograms()[I];
    // The context must not keep a pointer to a program about to be destroyed.
    if (TRenderContext* C = RenderContext(); C && P.Program && C->CurrentProgram() == P.Program.get())
      C->SetCurrentProgram(nullptr);
    // Resets the uniform and attribute handles with the program, as they belong to it; the next
    // SharedProgram call makes a new set.
    P = TUnlitProgram();
  }
}

TTavrelRenderUnlitMesh::TTavrelRenderUnlitMesh(bool AUseColor)
    : UseColor(AUseColor), FVertexArray(std::make_unique<TVertexArrayObject>(nullptr)) {}

TTavrelRenderUnlitMesh::~TTavrelRenderUnlitMesh() {
  // Deselected before it is destroyed, so that the context is not left pointing at a deleted
  // vertex array.
  if (TRenderContext* C = RenderContext(); C && C->CurrentVao() == FVertexArray.get()) C->SetCurrentVao(nullptr);
  FVertexArray.reset();
  FreeBuffer(FVertexBuffer);
  FreeBuffer(FIndexBuffer);
}

// A negative count is taken as zero. On the shader path the array buffer stays bound on return.
void TTavrelRenderUnlitMesh::SetVertexes(const TVector4* Vertexes, int32_t Count, bool UsageDynamic) {
  const uint32_t N = static_cast<uint32_t>(std::max(Count, 0));
  if (UnlitFixedFunction()) {
    FVertexList.SetCount(0);
    FVertexList.AddArray(Vertexes, N);
    FVertexCount = N;
    return;
  }
  const bool Existed = FVertexBuffer != 0;
  if (!Existed) FVertexBuffer = GLCreateBuffer();
  RenderContext()->BindBuffer(btArray, FVertexBuffer);
  const uint32_t Size = 16 * N;
  // 8 vertexes take 128 bytes: another 8 overwrite them in place, whereas 36 (576 bytes) allocate
  // again. Existed matters because the stored size starts at 0, which a first call with no
  // vertexes would match without any storage made. An in-place write keeps the earlier usage hint,
  // whatever UsageDynamic says.
  if (Existed && Size == FVertexBufferSize) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, Size, Vertexes);
  } else {
    glBufferData(GL_ARRAY_BUFFER, Size, Vertexes, UsageDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    FVertexBufferSize = Size;
  }
  FVertexCount = N;
}

// Works as SetVertexes does, with 2 bytes per index, but also leaves this mesh's vertex array
// current.
void TTavrelRenderUnlitMesh::SetIndexes(const uint16_t* Indexes, int32_t Count) {
  const uint32_t N = static_cast<uint32_t>(std::max(Count, 0));
  if (UnlitFixedFunction()) {
    FIndexList.SetCount(0);
    FIndexList.AddArray(Indexes, N);
    FIndexCount = N;
    return;
  }
  const bool Existed = FIndexBuffer != 0;
  if (!Existed) FIndexBuffer = GLCreateBuffer();
  TRenderContext* C = RenderContext();
  // The element-array binding belongs to the bound vertex array: ours.
  C->SetCurrentVao(FVertexArray.get());
  C->BindBuffer(btElementArray, FIndexBuffer);
  const uint32_t Size = 2 * N;
  if (Existed && Size == FIndexBufferSize) {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, Size, Indexes);
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, Size, Indexes, GL_STATIC_DRAW);
    FIndexBufferSize = Size;
  }
  FIndexCount = N;
}

void TTavrelRenderUnlitMesh::Render(TUnlitPrimitiveMode Mode) {
  if (UnlitFixedFunction()) {
    RenderFixedFunction(Mode);
    return;
  }
  // Tests the buffer, not the count: after SetVertexes with zero vertexes this passes and nothing
  // is drawn.
  if (FVertexBuffer == 0) throw EInternalError("TTavrelRenderUnlitMesh has no vertexes defined to render");
  TUnlitProgram& P = SharedProgram(UseColor);
  TRenderContext* C = RenderContext();
  C->SetCurrentProgram(P.Program.get());
  // Comes before the binds below, since the element-array binding is recorded in the current
  // vertex array.
  C->SetCurrentVao(FVertexArray.get());
  C->BindBuffer(btArray, FVertexBuffer);
  C->BindBuffer(btElementArray, FIndexBuffer);
  if (UseColor) P.Color.SetVector4(Color);
  P.ModelViewProjection.SetMatrix4(ModelViewProjection);
  // The attribute takes its data from the array buffer bound at this moment, so FVertexBuffer must
  // already be bound.
  P.Vertex.EnableArrayVector4(FVertexArray.get(), 16, nullptr);
  if (FIndexBuffer != 0)
    glDrawElements(UnlitModes[Mode], static_cast<GLsizei>(FIndexCount), GL_UNSIGNED_SHORT, nullptr);
  else
    glDrawArrays(UnlitModes[Mode], 0, static_cast<GLsizei>(FVertexCount));
  P.Vertex.DisableArray();
  C->BindBuffer(btArray, 0);
  // Our vertex array is still current, so this clears its index binding too; that is why each
  // Render binds the index buffer again.
  C->BindBuffer(btElementArray, 0);
}

// Puts the complete product in the modelview matrix and identity in the projection, which gives
// the same positions as the shader. Both matrices and the lighting state are put back; the matrix
// mode ends as GL_MODELVIEW.
void TTavrelRenderUnlitMesh::RenderFixedFunction(TUnlitPrimitiveMode Mode) {
  TRenderContext* C = RenderContext();
  if (UseColor) GLColor(TVector4{Color.X, Color.Y, Color.Z, Color.W});
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  GLLoadMatrix(ModelViewProjection);
  // Client memory: no buffer bound, no vertex array of anyone else.
  C->SetCurrentVao(nullptr);
  // With a buffer bound, GL would read the client pointers below as offsets into it.
  C->BindBuffer(btArray, 0);
  C->BindBuffer(btElementArray, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(4, GL_FLOAT, 16, FVertexList.ItemsPointer());
  const bool SavedLighting = C->FixedFunctionLighting();
  // Lighting would replace the flat colour set by GLColor.
  C->SetFixedFunctionLighting(false);
  if (FIndexList.Count() > 0)
    glDrawElements(UnlitModes[Mode], static_cast<GLsizei>(FIndexList.Count()), GL_UNSIGNED_SHORT,
                   FIndexList.ItemsPointer());
  else
    glDrawArrays(UnlitModes[Mode], 0, static_cast<GLsizei>(FVertexCount));
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glDisableClientState(GL_VERTEX_ARRAY);
  C->SetFixedFunctionLighting(SavedLighting);
}

// ---------------------------------------------------------------------------------------------
// Cube-map capture

void GLCaptureCubeMapTexture(uint32_t Texture, uint32_t Size, const TVector3& CapturePoint,
                             const TDelegate<void(TRenderingCamera* Camera)>& Render, float ProjectionNear,
                             float ProjectionFar, TGLRenderToTexture& RenderToTexture) {
  struct TFace {
    TVector3 Direction, Up;
  };
  static const TFace Faces[6] = {{{1, 0, 0}, {0, -1, 0}},  {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                                 {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}},  {{0, 0, -1}, {0, -1, 0}}};
  RenderToTexture.CompleteTextureTarget = GL_TEXTURE_CUBE_MAP;
  TRenderContext* C = RenderContext();
  const TMatrix4 SavedProjection = C->ProjectionMatrix();
  const TRectangle SavedViewport = C->Viewport();
  // 90 degrees at aspect 1 makes the six views meet at their edges and cover every direction
  // without overlap.
  const TMatrix4 Projection = PerspectiveProjection(90, 1, ProjectionNear, ProjectionFar);
  C->SetViewport(Rectangle(0, 0, Size, Size));
  for (uint32_t I = 0; I < 6; ++I) {
    RenderToTexture.RenderBegin();
    RenderToTexture.SetTexture(Texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X + I);
    // A new camera for each face; the pointer given to Render is valid only during that call.
    TRenderingCamera Camera;
    Camera.FromViewVectors(CapturePoint, Faces[I].Direction, Faces[I].Up, Projection);
    Camera.Target = rtCubeMapEnvironment;
    Render(&Camera);
    // True for faces 0 to 4, while another face follows, and false for the last.
    RenderToTexture.RenderEnd(I < 5);
  }
  C->SetProjectionMatrix(SavedProjection);
  C->SetViewport(SavedViewport);
}

}  // namespace tavrel
