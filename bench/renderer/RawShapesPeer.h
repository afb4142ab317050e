// The raw-GL peer of the shape-drawing benchmarks: per shape, it binds the program and texture
// the renderer made for the first shape and a vertex array over the shape's own buffers (set up
// once, as a bare program would keep it), sets the shape's modelview and normal matrices and
// draws the same triangles; a frame ends with glFinish. The shapes must have been drawn once.
#pragma once

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchFreshMemory.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelTransformMatrices.h"
#include "render/TavrelRenderer.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel::bench {

// Side x Side quads over -1..1 in the z = 0 plane, each its own Shape with one shared lit and
// textured appearance (the last shape: an appearance of its own, alike, whose material is named
// "LastMaterial"), under a directional light.
inline std::string QuadGridSceneText(int Side) {
  std::string T = "#X3D V4.0 utf8\nPROFILE Interchange\nDirectionalLight { direction 0 0 -1 }\n";
  const float Cell = 2.0f / float(Side);
  for (int Y = 0; Y < Side; ++Y)
    for (int X = 0; X < Side; ++X) {
      T += "Transform { translation " + std::to_string(-1 + Cell * (float(X) + 0.5f)) + " " +
           std::to_string(-1 + Cell * (float(Y) + 0.5f)) + " 0 children Shape { appearance ";
      if (X == 0 && Y == 0)
        T += "DEF A Appearance { material Material { diffuseColor 1 0.8 0.6 } texture DEF PT PixelTexture "
             "{ image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFFFF } }";
      else if (X == Side - 1 && Y == Side - 1)
        T += "Appearance { material DEF LastMaterial Material { diffuseColor 1 0.8 0.6 } texture USE PT }";
      else
        T += "USE A";
      const std::string H = std::to_string(Cell * 0.4f);
      T += " geometry IndexedFaceSet { coord Coordinate { point [ -" + H + " -" + H + " 0, " + H + " -" + H + " 0, " +
           H + " " + H + " 0, -" + H + " " + H + " 0 ] } coordIndex [ 0 1 2 3 -1 ] texCoord TextureCoordinate { "
           "point [ 0 0, 1 0, 1 1, 0 1 ] } } } }\n";
    }
  return T;
}

class TRawShapesPeer {
 public:
  // The shapes' world transformations are Shape->State()->Transformation (their scene untransformed).
  template <class TShapeVector>
  TRawShapesPeer(const TShapeVector& Shapes, const TMatrix4& CameraMatrix) {
    TX3DGLSLProgram* P = Shapes[0]->ProgramCache[0]->ShaderProgram.get();
    FProgram = P->ProgramId();
    FModelView = P->UniformModelViewMatrix.Location;
    FNormal = P->UniformNormalMatrix.Location;
    const GLint Vertex = P->AttributeVertex.Location, NormalAttribute = P->AttributeNormal.Location,
                TexCoord = P->TexCoordAttribute(0).Location;
    TAppearanceNode* A = Shapes[0]->State()->Appearance;
    FTexture = static_cast<T2DTextureResource*>(TTextureResources::Get(A->FdTexture->Value()))->GLName();
    for (TX3DRendererShape* S : Shapes) {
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
      const TMatrix4 M = CameraMatrix * S->State()->Transformation.Transform;
      const bool Indexed = C.Arrays->HasIndexes();
      FDraws.push_back({Vao, Indexed, Indexed ? C.Arrays->IndexesCount() : C.Arrays->Count(), M,
                        ModelViewToNormalMatrix(M)});
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    RenderContext()->SetCurrentVao(nullptr);
    RenderContext()->SetCurrentProgram(nullptr);
  }
  ~TRawShapesPeer() {
    for (const TDraw& D : FDraws) glDeleteVertexArrays(1, &D.Vao);
  }
  TRawShapesPeer(const TRawShapesPeer&) = delete;
  TRawShapesPeer& operator=(const TRawShapesPeer&) = delete;

  void Frame() const {
    for (const TDraw& D : FDraws) {
      glUseProgram(FProgram);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, FTexture);
      glBindVertexArray(D.Vao);
      glUniformMatrix4fv(FModelView, 1, GL_FALSE, &D.ModelView.Data[0][0]);
      glUniformMatrix3fv(FNormal, 1, GL_FALSE, &D.Normal.Data[0][0]);
      if (D.Indexed)
        glDrawElements(GL_TRIANGLES, D.Count, GL_UNSIGNED_INT, nullptr);
      else
        glDrawArrays(GL_TRIANGLES, 0, D.Count);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glFinish();
  }

 private:
  struct TDraw {
    GLuint Vao;
    bool Indexed;
    GLsizei Count;
    TMatrix4 ModelView;
    TMatrix3 Normal;
  };
  std::vector<TDraw> FDraws;
  GLuint FProgram = 0, FTexture = 0;
  GLint FModelView = -1, FNormal = -1;
};

// Frames of the quad grid (World->Frame() draws one) in which the last shape's material changes
// its colour before each: what a frame costs when one shape of the grid changed.
template <class TWorld>
void FramesWithOneMaterialChanged(benchmark::State& State, TWorld* W, int Side, const char* NoWorld) {
  if (!W->Ok) {
    State.SkipWithError(NoWorld);
    return;
  }
  auto* Material = dynamic_cast<TMaterialNode*>(
      W->Scene->RootNode()->SearchNodeByName(TX3DNode::StaticClassInfo(), "LastMaterial", false));
  if (!Material) {
    State.SkipWithError("No material to change");
    return;
  }
  bool Flip = false;
  TFreshMemory Memory;
  for (auto _ : State) {
    Flip = !Flip;
    Material->FdDiffuseColor->Send(Flip ? TVector3(0.6f, 0.8f, 1) : TVector3(1, 0.8f, 0.6f));
    W->Frame();
  }
  Memory.Report(State);
  State.SetItemsProcessed(State.iterations() * Side * Side);
}

}  // namespace tavrel::bench
