// The simplest mesh drawer (positions, optional 16-bit indexes, one colour, a model-view-projection
// matrix) with a tiny built-in program or the fixed-function pipeline: occlusion query boxes and
// shadow volumes are drawn with it. And the capture of a cube-map texture from one point.
#pragma once

#include <cstdint>
#include <memory>

#include "base/TavrelDelegates.h"
#include "base/TavrelLists.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderToTexture.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectorLists.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TRenderingCamera;
class TVertexArrayObject;

// The primitives of Render, in order: points, line strip, line loop, lines, triangle strip,
// triangle fan, triangles.
using TUnlitPrimitiveMode = TPrimitiveMode;

class TTavrelRenderUnlitMesh {
 public:
  // Without UseColor the program has only a vertex shader (for depth or stencil drawing).
  explicit TTavrelRenderUnlitMesh(bool AUseColor);
  ~TTavrelRenderUnlitMesh();
  TTavrelRenderUnlitMesh(const TTavrelRenderUnlitMesh&) = delete;
  TTavrelRenderUnlitMesh& operator=(const TTavrelRenderUnlitMesh&) = delete;

  const bool UseColor;
  TTavrelColor Color{1, 1, 1, 1};
  // Set before each Render.
  TMatrix4 ModelViewProjection = TMatrix4::Identity();

  // Four floats per vertex. A buffer of the same byte size is written in place, another is
  // allocated again (stream usage when UsageDynamic).
  void SetVertexes(const TVector4* Vertexes, int32_t Count, bool UsageDynamic);
  void SetVertexes(const TVector4List& Vertexes, bool UsageDynamic) {
    SetVertexes(Vertexes.ItemsPointer(), static_cast<int32_t>(Vertexes.Count()), UsageDynamic);
  }
  // The caller keeps the indexes within the vertex count.
  void SetIndexes(const uint16_t* Indexes, int32_t Count);
  void SetIndexes(const TWordList& Indexes) {
    SetIndexes(Indexes.ItemsPointer(), static_cast<int32_t>(Indexes.Count()));
  }
  // EInternalError "TTavrelRenderUnlitMesh has no vertexes defined to render" on the shader path
  // when no vertexes were ever set.
  void Render(TUnlitPrimitiveMode Mode);

  uint32_t VertexBuffer() const { return FVertexBuffer; }
  uint32_t IndexBuffer() const { return FIndexBuffer; }
  uint32_t VertexBufferSize() const { return FVertexBufferSize; }
  uint32_t IndexBufferSize() const { return FIndexBufferSize; }
  uint32_t VertexCount() const { return FVertexCount; }
  uint32_t IndexCount() const { return FIndexCount; }

 private:
  void RenderFixedFunction(TUnlitPrimitiveMode Mode);

  uint32_t FVertexBuffer = 0, FIndexBuffer = 0;
  uint32_t FVertexBufferSize = 0, FIndexBufferSize = 0;
  uint32_t FVertexCount = 0, FIndexCount = 0;
  TVector4List FVertexList;
  TWordList FIndexList;
  std::unique_ptr<TVertexArrayObject> FVertexArray;
};

// The shared program of the unlit meshes of that kind (made on first use, freed when a GL
// context closes); for tests.
class TGLSLProgram;
TGLSLProgram* UnlitMeshProgram(bool UseColor);
// Frees both shared programs (a context close does it).
void FreeUnlitMeshPrograms();

// Renders the world six times from CapturePoint into the faces (GL order +X, -X, +Y, -Y, +Z, -Z)
// of the cube-map texture Texture through RenderToTexture, with a 90-degree perspective;
// Render gets a camera of target rtCubeMapEnvironment. The projection matrix and viewport are
// restored afterwards.
void GLCaptureCubeMapTexture(uint32_t Texture, uint32_t Size, const TVector3& CapturePoint,
                             const TDelegate<void(TRenderingCamera* Camera)>& Render, float ProjectionNear,
                             float ProjectionFar, TGLRenderToTexture& RenderToTexture);

}  // namespace tavrel
