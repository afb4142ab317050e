// One frame of 10,000 prepared shapes (each its own quad, one lit textured appearance): the
// renderer's RenderBegin, RenderShape per shape and RenderEnd; beside a raw-GL loop that, per
// shape, binds the same program and texture and a vertex array over the same buffers (set up
// once, as a bare program would keep it), sets the shape's modelview and normal matrices and
// draws the same triangles. Both end with glFinish.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelProjection.h"
#include "math/TavrelTransformMatrices.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelRenderer.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace {

using namespace tavrel;

constexpr int Side = 100;  // Side x Side shapes

class TBenchScene : public TTavrelSceneCore {
 public:
  using TTavrelSceneCore::TTavrelSceneCore;
  TShape* CreateShape(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State,
                      const TTraverseParentInfo* ParentInfo) override {
    return new TX3DRendererShape(this, Geometry, State, ParentInfo);
  }
};

std::string SceneText() {
  std::string T = "#X3D V4.0 utf8\nPROFILE Interchange\nDirectionalLight { direction 0 0 -1 }\n";
  const float Cell = 2.0f / Side;
  for (int Y = 0; Y < Side; ++Y)
    for (int X = 0; X < Side; ++X) {
      T += "Transform { translation " + std::to_string(-1 + Cell * (X + 0.5f)) + " " +
           std::to_string(-1 + Cell * (Y + 0.5f)) + " 0 children Shape { appearance ";
      T += X == 0 && Y == 0 ? "DEF A Appearance { material Material { diffuseColor 1 0.8 0.6 } texture PixelTexture "
                              "{ image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFFFF } }"
                            : "USE A";
      const std::string H = std::to_string(Cell * 0.4f);
      T += " geometry IndexedFaceSet { coord Coordinate { point [ -" + H + " -" + H + " 0, " + H + " -" + H + " 0, " +
           H + " " + H + " 0, -" + H + " " + H + " 0 ] } coordIndex [ 0 1 2 3 -1 ] texCoord TextureCoordinate { "
           "point [ 0 0, 1 0, 1 1, 0 1 ] } } } }\n";
    }
  return T;
}

// The context, the scene with its shapes prepared and drawn once, and the renderer.
struct TWorld {
  TGLContextEGL Context;
  std::unique_ptr<TTavrelRenderOptions> Options;
  std::unique_ptr<TRenderer> Renderer;
  std::unique_ptr<TBenchScene> Scene;
  TRenderingCamera Camera;
  std::vector<TX3DRendererShape*> Shapes;
  bool Ok = false;

  TWorld() {
    if (!HeadlessGLAvailable()) return;
    Context.Width = Context.Height = 256;
    Context.Open();
    RegisterX3DNodes();
    RegisterScene();
    Options = std::make_unique<TTavrelRenderOptions>(nullptr);
    Renderer = std::make_unique<TRenderer>(nullptr);
    const std::string Text = SceneText();
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    Scene = std::make_unique<TBenchScene>(nullptr);
    Scene->LoadFromNode(ReadX3DClassicStream(S, "file:///bench.x3dv"), true);
    for (TShape* Shape : Scene->Shapes()->TraverseList(true, true)) {
      auto* R = static_cast<TX3DRendererShape*>(Shape);
      R->EnumerateTextures(TEnumerateShapeTexturesFunction::FromCallable(
          this, [this](TShape*, TAbstractTextureNode* Texture) -> void* {
            TTextureResources::Prepare(Options.get(), Texture);
            return nullptr;
          }));
      Shapes.push_back(R);
    }
    const TMatrix4 Projection = OrthoProjection(FloatRectangle(-1, -1, 2, 2), 0.1f, 100);
    Camera.FromViewVectors({0, 0, 3}, {0, 0, -1}, {0, 1, 0}, Projection);
    for (int I = 0; I < 2; ++I) Frame();
    Ok = Shapes.size() == size_t{Side} * Side;
  }
  ~TWorld() {
    Scene.reset();
    Renderer.reset();
    Options.reset();
    if (Context.IsOpen()) Context.Close();
    FinalizeRender();
  }
  void Frame() {
    Renderer->RenderBegin(nullptr, &Camera, TLightRenderEvent(), 0, 0, 0, nullptr);
    for (TX3DRendererShape* S : Shapes) Renderer->RenderShape(S, Options.get(), TMatrix4::Identity(), false, drFull);
    Renderer->RenderEnd();
    glFinish();
  }
};

TWorld* World() {
  static TWorld* W = new TWorld();
  return W;
}

void BM_RenderShape10000(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL");
    return;
  }
  for (auto _ : State) W->Frame();
  State.SetItemsProcessed(State.iterations() * Side * Side);
}
BENCHMARK(BM_RenderShape10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RawGL10000(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL");
    return;
  }
  // What the renderer made: the program, its locations, the texture, each shape's buffers.
  TX3DGLSLProgram* P = W->Shapes[0]->ProgramCache[0]->ShaderProgram.get();
  const GLuint Program = P->ProgramId();
  const GLint ModelView = P->UniformModelViewMatrix.Location, Normal = P->UniformNormalMatrix.Location;
  const GLint Vertex = P->AttributeVertex.Location, NormalAttribute = P->AttributeNormal.Location,
              TexCoord = P->TexCoordAttribute(0).Location;
  TAppearanceNode* A = W->Shapes[0]->State()->Appearance;
  const GLuint Texture = static_cast<T2DTextureResource*>(TTextureResources::Get(A->FdTexture->Value()))->GLName();
  struct TDraw {
    GLuint Vao;
    bool Indexed;
    GLsizei Count;
    TMatrix4 ModelView;
    TMatrix3 Normal;
  };
  std::vector<TDraw> Draws;
  for (TX3DRendererShape* S : W->Shapes) {
    const TShapeCache& C = *S->Cache;
    GLuint Vao = 0;
    glGenVertexArrays(1, &Vao);
    glBindVertexArray(Vao);
    glBindBuffer(GL_ARRAY_BUFFER, C.Vbo[vtCoordinate]);
    const GLsizei CoordinateSize = C.Arrays->CoordinateSize();
    glEnableVertexAttribArray(static_cast<GLuint>(Vertex));
    glVertexAttribPointer(static_cast<GLuint>(Vertex), 3, GL_FLOAT, GL_FALSE, CoordinateSize, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(NormalAttribute));
    glVertexAttribPointer(static_cast<GLuint>(NormalAttribute), 3, GL_FLOAT, GL_FALSE, CoordinateSize,
                          reinterpret_cast<const void*>(uintptr_t{12}));
    glBindBuffer(GL_ARRAY_BUFFER, C.Vbo[vtAttribute]);
    glEnableVertexAttribArray(static_cast<GLuint>(TexCoord));
    glVertexAttribPointer(static_cast<GLuint>(TexCoord), 2, GL_FLOAT, GL_FALSE, C.Arrays->AttributeSize(),
                          reinterpret_cast<const void*>(uintptr_t(C.Arrays->TexCoords(0)->Offset)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, C.Vbo[vtIndex]);
    glBindVertexArray(0);
    const TMatrix4 M = W->Camera.Matrix * S->State()->Transformation.Transform;
    const bool Indexed = C.Arrays->HasIndexes();
    Draws.push_back({Vao, Indexed, Indexed ? C.Arrays->IndexesCount() : C.Arrays->Count(), M,
                     ModelViewToNormalMatrix(M)});
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  RenderContext()->SetCurrentVao(nullptr);
  RenderContext()->SetCurrentProgram(nullptr);
  for (auto _ : State) {
    for (const TDraw& D : Draws) {
      glUseProgram(Program);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, Texture);
      glBindVertexArray(D.Vao);
      glUniformMatrix4fv(ModelView, 1, GL_FALSE, &D.ModelView.Data[0][0]);
      glUniformMatrix3fv(Normal, 1, GL_FALSE, &D.Normal.Data[0][0]);
      if (D.Indexed)
        glDrawElements(GL_TRIANGLES, D.Count, GL_UNSIGNED_INT, nullptr);
      else
        glDrawArrays(GL_TRIANGLES, 0, D.Count);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glFinish();
  }
  State.SetItemsProcessed(State.iterations() * Side * Side);
  for (const TDraw& D : Draws) glDeleteVertexArrays(1, &D.Vao);
}
BENCHMARK(BM_RawGL10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete World();
  return 0;
}
