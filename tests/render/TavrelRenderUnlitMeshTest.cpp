// The unlit mesh in both pipelines (one indexed draw, buffers updated in place, a program without
// colour, the shared programs remade after a context closes) and the cube-map capture.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "glbase/GLBaseTestUtils.h"
#include "glbase/GLCallRecorder.h"
#include "glbase/TavrelGLShaders.h"
#include "render/RenderTestUtils.h"
#include "render/RendererTestUtils.h"
#include "render/TavrelRenderUnlitMesh.h"

namespace tavrel {
namespace {

using testing::PixelAt;
using testing::TGLCallRecorder;
using TRGB = std::array<int, 3>;

// The unit cube: 8 corners, 12 triangles.
const std::vector<TVector4> CubeCorners = {{-1, -1, -1, 1}, {1, -1, -1, 1}, {1, 1, -1, 1}, {-1, 1, -1, 1},
                                           {-1, -1, 1, 1},  {1, -1, 1, 1},  {1, 1, 1, 1},  {-1, 1, 1, 1}};
// Two triangles for each of the 6 faces, 6 * 2 * 3 = 36 indexes, all below 8; the draws that pass
// 36 as the count depend on this length.
const std::vector<uint16_t> CubeIndexes = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                           3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};

// What the shader pipeline alone has: buffers and programs.
class UnlitMesh : public testing::RendererTest {};

// Runs each of its tests once with shaders and once with the fixed-function pipeline; the bool
// parameter is true for fixed function.
class UnlitMeshPipelines : public testing::RendererTest, public ::testing::WithParamInterface<bool> {
 protected:
  // GoogleTest constructs the fixture before it calls SetUp, so the choice of pipeline is already
  // made when set-up starts.
  UnlitMeshPipelines() { FixedFunction = GetParam(); }
};

// The lambda turns the parameter into the last part of the test name, so a failure reads as
// FixedFunction or Shaders instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Pipelines, UnlitMeshPipelines, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "FixedFunction" : "Shaders"; });

TEST_P(UnlitMeshPipelines, CubeIsOneIndexedDrawOf36ShortIndexes) {
  TTavrelRenderUnlitMesh Mesh(true);
  Mesh.SetVertexes(CubeCorners.data(), 8, false);
  Mesh.SetIndexes(CubeIndexes.data(), 36);
  Mesh.Color = {1, 0, 0, 1};
  Mesh.ModelViewProjection = TMatrix4::Identity();
  // Halves X, Y and Z but leaves W at 1, so the corners land at -0.5 and 0.5 and the cube fills
  // only the middle half of the view each way. That leaves a border in the clear colour for the
  // second pixel check.
  Mesh.ModelViewProjection.Data[0][0] = Mesh.ModelViewProjection.Data[1][1] = Mesh.ModelViewProjection.Data[2][2] =
      0.5f;
  RenderContext()->Clear(TClearBuffers{cbColor}, TTavrelColor{0, 0, 0, 1});
  // Made after the uploads and the clear, so what it counts comes from Render alone.
  TGLCallRecorder Recorder;
  Mesh.Render(pmTriangles);
  const auto Draws = Recorder.Only("glDrawElements");
  ASSERT_EQ(Draws.size(), 1u);
  // The expected arguments are mode, count and type, without the offset glDrawElements also takes.
  // The type follows from the uint16_t indexes.
  EXPECT_EQ(Draws[0].Args, (std::vector<double>{GL_TRIANGLES, 36, GL_UNSIGNED_SHORT}));
  EXPECT_EQ(Recorder.Count("glDrawArrays"), 0);
  const auto Image = Read();
  EXPECT_EQ(PixelAt(*Image, 16, 16), (TRGB{255, 0, 0}));
  EXPECT_EQ(PixelAt(*Image, 2, 2), (TRGB{0, 0, 0}));
}

// The first upload happens before the recorder exists, so only the repeated one is counted: same 8
// vertexes, same size, one glBufferSubData and no new storage.
TEST_F(UnlitMesh, SameSizeUpdatesInPlaceAnotherReallocates) {
  TTavrelRenderUnlitMesh Mesh(true);
  Mesh.SetVertexes(CubeCorners.data(), 8, true);
  TGLCallRecorder Recorder;
  Mesh.SetVertexes(CubeCorners.data(), 8, true);
  EXPECT_EQ(Recorder.Count("glBufferSubData"), 1);
  EXPECT_EQ(Recorder.Count("glBufferData"), 0);
  Recorder.Clear();
  // A smaller size reallocates too, it does not reuse the front of the old buffer: 8 * 16 = 128
  // bytes before, 4 * 16 = 64 after, which is the size checked below.
  Mesh.SetVertexes(CubeCorners.data(), 4, true);
  EXPECT_EQ(Recorder.Count("glBufferData"), 1);
  EXPECT_EQ(Mesh.VertexBufferSize(), 64u);
  EXPECT_EQ(Mesh.VertexCount(), 4u);
}

TEST_F(UnlitMesh, WithoutColourOnlyAVertexShaderAndNoColourUniform) {
  TTavrelRenderUnlitMesh Mesh(false);
  Mesh.SetVertexes(CubeCorners.data(), 8, false);
  TGLCallRecorder Recorder;
  Mesh.Render(pmPoints);
  // The program is shared by all meshes with the same colour flag, so asking with false after the
  // draw gives the one this mesh used.
  TGLSLProgram* Program = UnlitMeshProgram(false);
  ASSERT_NE(Program, nullptr);
  EXPECT_TRUE(Program->HasShader(stVertex));
  EXPECT_FALSE(Program->HasShader(stFragment));
  EXPECT_EQ(Program->Name, "TTavrelRenderUnlitMesh:UseColor=False");
  EXPECT_EQ(Recorder.Count("glUniform4fv"), 0);
  // The one matrix upload is the model-view-projection; with no fragment shader there is no colour
  // to send.
  EXPECT_EQ(Recorder.Count("glUniformMatrix4fv"), 1);
}

// Render needs a SetVertexes before it; without one it throws instead of quietly drawing nothing.
// This is checked for the shader pipeline only.
TEST_F(UnlitMesh, WithoutVertexesTheShaderPathRaises) {
  TTavrelRenderUnlitMesh Mesh(true);
  EXPECT_THROW(Mesh.Render(pmTriangles), EInternalError);
}

TEST_F(UnlitMesh, ProgramsAreMadeAgainAfterAContextCloses) {
  {
    // The inner scope destroys this mesh while its context is still open; the shared program is
    // what remains for Close to deal with.
    TTavrelRenderUnlitMesh Mesh(true);
    Mesh.SetVertexes(CubeCorners.data(), 8, false);
    Mesh.Render(pmTriangles);
  }
  // Proves that a program existed before the context closes; otherwise the second half would only
  // test a first creation.
  ASSERT_NE(UnlitMeshProgram(true)->ProgramId(), 0u);
  Context->Close();
  Context->Open();
  TTavrelRenderUnlitMesh Mesh(true);
  Mesh.SetVertexes(CubeCorners.data(), 8, false);
  Mesh.SetIndexes(CubeIndexes.data(), 36);
  Mesh.ModelViewProjection = TMatrix4::Identity();
  Mesh.Color = {0, 1, 0, 1};
  Mesh.Render(pmTriangles);
  // Green in the middle shows that the program was linked again and its uniforms set in the new
  // context; a stale program id would not draw this.
  EXPECT_EQ(PixelAt(*Read(), 16, 16), (TRGB{0, 255, 0}));
}

// A context still open when the program exits is closed by a handler that ran before the programs
// were first made, so it runs after every static made later has been destroyed.
TEST_F(UnlitMesh, AContextClosedAtExitFreesTheProgramsOnce) {
  // In this style the child process starts the test binary afresh and runs this test from its
  // beginning, so it opens a context of its own instead of inheriting one through a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A handler for atexit cannot capture, so the context reaches it through a static pointer. Exit
  // code 0 needs both a program that was really made and an exit that gets through all handlers
  // and static destructors without crashing.
  EXPECT_EXIT(
      {
        static TGLContextEGL* OpenAtExit = Context.get();
        std::atexit([] { OpenAtExit->Close(); });
        TTavrelRenderUnlitMesh Mesh(true);
        Mesh.SetVertexes(CubeCorners.data(), 8, false);
        Mesh.Render(pmTriangles);
        std::exit(UnlitMeshProgram(true)->ProgramId() != 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Six walls around the origin, each of its own colour; the capture puts each on its face.
TEST_P(UnlitMeshPipelines, CubeMapCaptureOfSixWalls) {
  // Listed in the order of the GL face constants, +X, -X, +Y, -Y, +Z, -Z, because one index picks
  // the axis, the colour and the face.
  const TVector3 Axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Each component is 0 or 1, so it becomes exactly 0 or 255 in an 8-bit texture and can be
  // compared without tolerance.
  const TTavrelColor Colors[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};
  std::vector<std::unique_ptr<TTavrelRenderUnlitMesh>> Walls;
  for (int I = 0; I < 6; ++I) {
    // A square at distance 1 across the axis, two triangles.
    const TVector3 A = Axes[I];
    // U must not be parallel to A, or the cross product would be zero and the wall would collapse.
    // For A = (0, 1, 0), U is (1, 0, 0) and V is (0, 0, -1), so Corner(-2, -2) is (-2, 1, 2).
    const TVector3 U = std::abs(A.X) > 0 ? TVector3{0, 1, 0} : TVector3{1, 0, 0};
    const TVector3 V = TVector3::CrossProduct(A, U);
    auto Corner = [&](float S, float T) {
      const TVector3 P = A + U * S + V * T;
      return TVector4{P.X, P.Y, P.Z, 1};
    };
    // At distance 1 a 90 degree face sees from -1 to 1, so a wall from -2 to 2 overfills its face.
    // It also reaches into the neighbouring faces near their edges, which is why only the middle
    // texel is compared later.
    const TVector4 Quad[6] = {Corner(-2, -2), Corner(2, -2), Corner(2, 2), Corner(-2, -2), Corner(2, 2), Corner(-2, 2)};
    auto W = std::make_unique<TTavrelRenderUnlitMesh>(true);
    W->SetVertexes(Quad, 6, false);
    W->Color = Colors[I];
    Walls.push_back(std::move(W));
  }
  constexpr uint32_t FaceSize = 16;
  uint32_t Texture = 0;
  glGenTextures(1, &Texture);
  glBindTexture(GL_TEXTURE_CUBE_MAP, Texture);
  for (uint32_t I = 0; I < 6; ++I)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + I, 0, GL_RGB8, FaceSize, FaceSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 nullptr);
  // The default minifying filter needs mipmaps and only level 0 has storage here, so without this
  // the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  TGLRenderToTexture Target(FaceSize, FaceSize);
  Target.SetTexture(Texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
  Target.Buffer = tbColor;
  Target.GLContextOpen();

  TRenderContext* C = RenderContext();
  // The capture works through the shared render context, so its projection and viewport are saved
  // here and must be found unchanged afterwards.
  const TMatrix4 ProjectionBefore = C->ProjectionMatrix();
  const TRectangle ViewportBefore = C->Viewport();
  int Calls = 0;
  // Called once for each face. The walls are already in world space, so projection times camera
  // matrix is their whole transformation; the projection is read inside the call because it must
  // be the one in force during the capture.
  auto Render = [&](TRenderingCamera* Camera) {
    ++Calls;
    EXPECT_EQ(Camera->Target, rtCubeMapEnvironment);
    RenderContext()->Clear(TClearBuffers{cbColor}, TTavrelColor{0, 0, 0, 1});
    for (auto& W : Walls) {
      W->ModelViewProjection = RenderContext()->ProjectionMatrix() * Camera->Matrix;
      W->Render(pmTriangles);
    }
  };
  GLCaptureCubeMapTexture(Texture, FaceSize, {0, 0, 0},
                          TDelegate<void(TRenderingCamera*)>::FromCallable(&Calls, Render), 0.1f, 10, Target);
  EXPECT_EQ(Calls, 6);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(C->ProjectionMatrix(), ProjectionBefore));
  const TRectangle ViewportAfter = C->Viewport();
  EXPECT_EQ((std::array<int64_t, 4>{ViewportAfter.Left, ViewportAfter.Bottom, ViewportAfter.Width, ViewportAfter.Height}),
            (std::array<int64_t, 4>{ViewportBefore.Left, ViewportBefore.Bottom, ViewportBefore.Width,
                                    ViewportBefore.Height}));

  std::vector<uint8_t> Face(FaceSize * FaceSize * 3);
  glBindTexture(GL_TEXTURE_CUBE_MAP, Texture);
  // Packs rows without padding, as the buffer size assumes. At 16 texels a row is 48 bytes,
  // already a multiple of the default 4, but another FaceSize need not be.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (uint32_t I = 0; I < 6; ++I) {
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + I, 0, GL_RGB, GL_UNSIGNED_BYTE, Face.data());
    // Row 8, column 8 of 16: (8 * 16 + 8) * 3 = 408 is the offset of its red byte.
    const uint8_t* Middle = &Face[(FaceSize / 2 * FaceSize + FaceSize / 2) * 3];
    EXPECT_EQ((TRGB{Middle[0], Middle[1], Middle[2]}),
              (TRGB{int(Colors[I].X * 255), int(Colors[I].Y * 255), int(Colors[I].Z * 255)}))
        << "face " << I;
  }
  glDeleteTextures(1, &Texture);
}

}  // namespace
}  // namespace tavrel
