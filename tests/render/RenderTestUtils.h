// Helpers of the renderer tests: the comparison with a reviewed reference picture, the check of
// shader parts by glslangValidator, and a harness that draws a quad with a linked shape program
// (attributes and standard uniforms set by hand) and reads the pixels back.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/TavrelUriUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/TavrelGLShaders.h"
#include "images/TavrelImages.h"
#include "images/TavrelImageFormats.h"
#include "base/TavrelStreams.h"
#include "base/TavrelTimeUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelProjection.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelGLShadowVolumeRenderer.h"
#include "render/TavrelScene.h"
#include "render/TavrelShapesRenderer.h"
#include "render/TavrelX3DShaderProgram.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelCamera.h"
#include "x3d/nodes/generated/X3DNodesAll.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

#if !defined(_WIN32)
extern char** environ;
#endif

namespace tavrel::testing {

// The pixel (R, G, B) of an RGB image.
inline std::array<int, 3> PixelAt(const TRGBImage& Image, uint32_t X, uint32_t Y) {
  const auto* P = reinterpret_cast<const uint8_t*>(Image.PixelPtr(X, Y));
  return {P[0], P[1], P[2]};
}

// How two pictures of one size differ: the pixels with a channel off by more than 2 (the
// rasterizer's rounding), the largest difference of a channel, and whether they match as a
// picture matches its reference (at most 0.1% of the pixels differ so).
struct TPicturesDifference {
  int64_t Differing = 0;
  int MaxDifference = 0;
  bool Matches = true;
};
inline TPicturesDifference PicturesDifference(const TRGBImage& A, const TRGBImage& B) {
  TPicturesDifference R;
  if (A.Width() != B.Width() || A.Height() != B.Height()) {
    R.Matches = false;
    return R;
  }
  for (uint32_t Y = 0; Y < A.Height(); ++Y)
    for (uint32_t X = 0; X < A.Width(); ++X) {
      const auto Pa = PixelAt(A, X, Y), Pb = PixelAt(B, X, Y);
      int D = 0;
      for (int K = 0; K < 3; ++K) D = std::max(D, std::abs(Pa[K] - Pb[K]));
      R.MaxDifference = std::max(R.MaxDifference, D);
      if (D > 2) ++R.Differing;
    }
  R.Matches = R.Differing <= int64_t{A.Width()} * A.Height() / 1000;
  return R;
}

// Compares Image with tests/data/<Library>/<Name>.png: at most 0.1% of the pixels may have a
// channel off by more than 2. With TAVREL_UPDATE_REFERENCE (or TAVREL_UPDATE_REFERENCES) set,
// the picture is written there instead, to be reviewed by eye before it is committed.
inline void ExpectMatchesReference(const TRGBImage& Image, const std::string& Name,
                                   const std::string& Library = "render") {
  const std::string Path = std::string(TAVREL_TEST_DATA) + "/" + Library + "/" + Name + ".png";
  if (!EnvironmentValue("TAVREL_UPDATE_REFERENCE").empty() || !EnvironmentValue("TAVREL_UPDATE_REFERENCES").empty()) {
    SaveImage(Image, FilenameToFileUrl(Path));
    std::cout << "Reference written: " << Path << std::endl;
    return;
  }
  const std::unique_ptr<TTavrelImage> Loaded =
      LoadImage(FilenameToFileUrl(Path), TImageClasses{&TRGBImage::StaticClass()});
  ASSERT_TRUE(Loaded) << Path;
  const auto& Expected = dynamic_cast<const TRGBImage&>(*Loaded);
  ASSERT_EQ(Expected.Width(), Image.Width()) << Path;
  ASSERT_EQ(Expected.Height(), Image.Height()) << Path;
  const TPicturesDifference D = PicturesDifference(Image, Expected);
  EXPECT_TRUE(D.Matches) << Path << ": " << D.Differing << " pixels differ, by up to " << D.MaxDifference;
}

// Whether two pictures match as a picture matches its reference: at most 0.1% of the pixels have
// a channel off by more than 2.
inline bool ImagesMatchAsReference(const TRGBImage& A, const TRGBImage& B) { return PicturesDifference(A, B).Matches; }

// Saves the file Name (a PNG) of two red pixels, opaque on the left and of Alpha on the right;
// returns its URL.
inline std::string SaveRedPixelsOfAlpha(const std::string& Name, uint8_t Alpha) {
  TRGBAlphaImage Image(2, 1);
  *Image.PixelPtr(0, 0) = TVector4Byte{255, 0, 0, 255};
  *Image.PixelPtr(1, 0) = TVector4Byte{255, 0, 0, Alpha};
  SaveImage(Image, FilenameToFileUrl(Name));
  return FilenameToFileUrl(Name);
}

// ---------------------------------------------------------------------------------------------
// Multisampled contexts

// Whether this process is the child that RunInMultisampleChild started.
inline bool InMultisampleChild() { return !EnvironmentValue("TAVREL_MULTISAMPLE_CHILD").empty(); }

// Runs the current test again in a child process whose leak check leaves out what Mesa keeps of a
// multisampled context; the test passes when the child passes it and is skipped when it skips.
inline void RunInMultisampleChild() {
  const TChildResult R = RunCurrentTestInChild(
      {{"TAVREL_MULTISAMPLE_CHILD", "1"},
       {"LSAN_OPTIONS", std::string("suppressions=") + TAVREL_TEST_DATA + "/render/mesa-multisample.supp"}});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  if (R.Output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << R.Output;
  EXPECT_NE(R.Output.find("[  PASSED  ] 1 test"), std::string::npos) << R.Output;
}

// ---------------------------------------------------------------------------------------------
// glslangValidator

#if defined(_WIN32)
// No glslangValidator is built for Windows: under wine the Linux one runs on wine's Unix side.
inline constexpr const wchar_t* WineGlslangName = L"Z:\\usr\\bin\\glslangValidator";
// How long glslangValidator may run under wine (no handle tells when it hangs).
inline constexpr uint32_t WineGlslangTimeoutMs = 60000;

inline bool GlslangAvailable() {
  static const bool Available = [] {
    std::error_code Error;
    return RunningUnderWine() && std::filesystem::is_regular_file(std::filesystem::path(WineGlslangName), Error);
  }();
  return Available;
}

// The name glslangValidator knows a file of ours by.
inline std::string GlslangFileName(const std::string& Name) { return UnixFileName(Name); }
#else
inline bool GlslangAvailable() {
  static const int Available = std::system("glslangValidator --version >/dev/null 2>&1") == 0 ? 1 : 0;
  return Available == 1;
}

inline std::string GlslangFileName(const std::string& Name) { return Name; }
#endif

struct TGlslangResult {
  bool Ok = false;
  std::string Output;
};

// Runs glslangValidator with Arguments (argv[1..]; file names as GlslangFileName gives them) and
// collects its output.
inline TGlslangResult RunGlslang(const std::vector<std::string>& Arguments) {
  TGlslangResult R;
  const std::string Dir = MakeTempDir("tavrel-glslang-out-");
  const std::string OutputName = Dir + "/output.txt";
#if defined(_WIN32)
  std::string Command = "/usr/bin/glslangValidator";
  for (const std::string& A : Arguments) Command += " " + ShellQuoted(A);
  Command += " > " + ShellQuoted(UnixFileName(OutputName)) + " 2>&1";
  TUnixShellCommand Run(Command, WineGlslangTimeoutMs / 1000);
  R.Ok = Run.Wait(WineGlslangTimeoutMs) == 0;
  if (!Run.Started())
    R.Output = "The Unix shell did not start.\n";
  else if (!Run.Ended())
    R.Output = "glslangValidator did not end in " + std::to_string(WineGlslangTimeoutMs / 1000) + " s.\n";
#else
  R.Ok = tavrel::platform::RunProgram("/usr/bin/glslangValidator", Arguments, {}, OutputName,
                                      tavrel::testing::WithinTestTime(60)) == 0;
#endif
  R.Output += TakeChildOutput(OutputName, Dir);
  return R;
}

// Writes each part (as the program layer compiles it) to a file of its stage's extension and
// links them with "glslangValidator -l", every stage's parts together. Preprocess: "-E" on each
// part instead, the outputs joined.
inline TGlslangResult GlslangCheck(const TShaderSource& Source, bool Preprocess = false,
                                   std::initializer_list<TShaderType> Types = {stVertex, stGeometry, stFragment}) {
  static const char* const Extensions[] = {".vert", ".geom", ".frag"};
  const std::string Dir = MakeTempDir("tavrel-glslang-");
  TGlslangResult R;
  std::vector<std::string> Files;
  for (TShaderType Type : Types)
    for (int32_t I = 0; I < Source[Type].Count(); ++I) {
      const std::string File = Dir + "/part" + std::to_string(Files.size()) + Extensions[Type];
      std::ofstream(File, std::ios::binary) << GLSLCompiledSource(Type, Source[Type][I].Text());
      Files.push_back(GlslangFileName(File));
    }
  if (Preprocess) {
    R.Ok = true;
    for (const std::string& F : Files) {
      TGlslangResult P = RunGlslang({"-E", F});
      R.Ok = R.Ok && P.Ok;
      R.Output += P.Output;
    }
  } else {
    std::vector<std::string> Args = {"-l"};
    Args.insert(Args.end(), Files.begin(), Files.end());
    R = RunGlslang(Args);
  }
  std::error_code Error;
  std::filesystem::remove_all(Dir, Error);
  return R;
}

// ---------------------------------------------------------------------------------------------
// Drawing with a shape program

// A square of two triangles from (-0.5, -0.5, 0) to (0.5, 0.5, 0) (the middle of the viewport),
// normal (0, 0, 1), drawn by a program whose standard uniforms the test sets; the pixels read
// back from the whole viewport.
class TQuadHarness {
 public:
  explicit TQuadHarness(int32_t ASize) : Size(ASize) {
    glGenVertexArrays(1, &FVao);
    glGenBuffers(1, &FBuffer);
  }
  ~TQuadHarness() {
    glDeleteBuffers(1, &FBuffer);
    glDeleteVertexArrays(1, &FVao);
  }
  TQuadHarness(const TQuadHarness&) = delete;
  TQuadHarness& operator=(const TQuadHarness&) = delete;

  // The quad's corners in object space, and an extra per-vertex float (tavrel_FogCoord).
  std::array<TVector3, 4> Corners{{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}};
  TVector3 Normal{0, 0, 1};
  float FogCoord = 0;
  int32_t Size;

  // Sets the matrices (orthographic -1..1, eye at z = 0 looking down -z, the quad at Depth),
  // binds the attributes the program has and draws.
  void Draw(TX3DShaderProgramBase& Program, float Depth = -1) {
    const float Vertices[4][7] = {
        {Corners[0].X, Corners[0].Y, Corners[0].Z, Normal.X, Normal.Y, Normal.Z, FogCoord},
        {Corners[1].X, Corners[1].Y, Corners[1].Z, Normal.X, Normal.Y, Normal.Z, FogCoord},
        {Corners[2].X, Corners[2].Y, Corners[2].Z, Normal.X, Normal.Y, Normal.Z, FogCoord},
        {Corners[3].X, Corners[3].Y, Corners[3].Z, Normal.X, Normal.Y, Normal.Z, FogCoord},
    };
    float Triangles[6][7];
    const int Order[6] = {0, 1, 2, 0, 2, 3};
    for (int I = 0; I < 6; ++I)
      for (int K = 0; K < 7; ++K) Triangles[I][K] = Vertices[Order[I]][K];
    glViewport(0, 0, Size, Size);
    glBindVertexArray(FVao);
    glBindBuffer(GL_ARRAY_BUFFER, FBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(Triangles), Triangles, GL_STATIC_DRAW);
    Program.Enable();
    TMatrix4 ModelView = TMatrix4::Identity();
    ModelView.Data[3][2] = Depth;
    TMatrix4 Projection = TMatrix4::Identity();
    // Orthographic: x, y -1..1; eye-space z from 0 (near) to -100 (far).
    Projection.Data[2][2] = -2.0f / 100;
    Projection.Data[3][2] = -1;
    Program.UniformModelViewMatrix.SetMatrix4(ModelView);
    Program.UniformProjectionMatrix.SetMatrix4(Projection);
    Program.UniformNormalMatrix.SetMatrix3(TMatrix3::Identity());
    Attribute(Program.AttributeVertex, 3, 0);
    Attribute(Program.AttributeNormal, 3, 3);
    Attribute(Program.AttributeFogCoord, 1, 6);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
  }

  std::unique_ptr<TRGBImage> Read() const {
    auto Image = std::make_unique<TRGBImage>(static_cast<uint32_t>(Size), static_cast<uint32_t>(Size));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Size, Size, GL_RGB, GL_UNSIGNED_BYTE, Image->PixelPtr(0, 0));
    return Image;
  }

  void Clear(const TVector4& Color = {0, 0, 0, 1}) {
    glViewport(0, 0, Size, Size);
    glClearColor(Color.X, Color.Y, Color.Z, Color.W);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

 private:
  static void Attribute(const TGLSLAttribute& A, int32_t Components, int32_t Offset) {
    if (A.Location < 0) return;
    glEnableVertexAttribArray(static_cast<GLuint>(A.Location));
    glVertexAttribPointer(static_cast<GLuint>(A.Location), Components, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(Offset) * sizeof(float)));
  }
  GLuint FVao = 0, FBuffer = 0;
};

// ---------------------------------------------------------------------------------------------
// A world of rendered scenes drawn into an image

// A world (TTavrelRootTransform) with a main camera, the two collectors and a shapes renderer,
// drawing its scenes in the viewport's pass order: the opaque shapes (with shadow volumes: the
// shapes that receive none, the receivers with the shadow-casting lights off, the volumes into
// the stencil buffer, the receivers again with the lights on where the stencil is 0), then the
// blended shapes. Needs a current context of Width x Height pixels.
class TRenderTestWorld {
 public:
  TRenderTestWorld(int32_t AWidth, int32_t AHeight) : Width(AWidth), Height(AHeight) {
    RegisterX3DNodes();
    RegisterScene();
    World = std::make_unique<TTavrelRootTransform>(nullptr);
    Camera = new TTavrelCamera(World.get());
    World->Add(Camera);
    World->SetMainCamera(Camera);
    SetView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
  }
  ~TRenderTestWorld() {
    // The scenes give their GL resources back while the context is open.
    ShapesRenderer.GLContextClose();
    ShadowVolumeRenderer.reset();
    Collector.Clear();
    PassCollector.Clear();
    World.reset();
  }
  TRenderTestWorld(const TRenderTestWorld&) = delete;
  TRenderTestWorld& operator=(const TRenderTestWorld&) = delete;

  // A scene of X3D classic text (base URL: a file in tests/data/render/), added to the world.
  TTavrelScene* AddScene(const std::string& Text) {
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    auto* Scene = new TTavrelScene(World.get());
    const std::string BaseUrl = FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/render/scene.x3dv");
    Scene->LoadFromNode(ReadX3DClassicStream(S, BaseUrl), true);
    World->Add(Scene);
    return Scene;
  }

  void SetView(const TVector3& Position, const TVector3& Direction, const TVector3& Up) {
    Camera->SetWorldView(Position, Direction, Up);
    SetPerspective(FieldOfView, ProjectionNear, ProjectionFar);
  }
  void SetPerspective(float AFieldOfView, float ANear, float AFar) {
    FieldOfView = AFieldOfView;
    ProjectionNear = ANear;
    ProjectionFar = AFar;
    Projection = PerspectiveProjectionMatrixDeg(FieldOfView, float(Width) / float(Height), ANear, AFar);
    Camera->SetProjectionMatrix(Projection);
  }

  // Collects the world's shapes (one render walk) without drawing them.
  void Collect() {
    Collector.Clear();
    Params.Statistics = TRenderStatistics{};
    Params.Pass = 0;
    Params.UserPass = 0;
    Params.Transformation = &RenderingIdentityTransformation();
    RenderingCamera.FromCamera(Camera);
    Frustum = RenderingCamera.Frustum;
    Params.Frustum = &Frustum;
    Params.RenderingCamera = &RenderingCamera;
    Params.Collector = &Collector;
    Params.Renderer = &ShapesRenderer;
    Params.UsingShadowVolumes = UseShadowVolumes;
    TLightInstancesList& Lights = *Params.GlobalLights();
    Lights.Clear();
    // As the viewport does: each casting scene's lights placed by the scene's world transformation.
    if (const TTavrelSceneList* Casting = World->InternalScenesCastGlobalLights())
      for (TTavrelScene* Scene : *Casting)
        for (int32_t I = 0; I < Scene->GlobalLights().Count(); ++I) {
          TLightInstance Light = Scene->GlobalLights()[I];
          if (auto* Node = dynamic_cast<TAbstractLightNode*>(Light.Node); Node && Scene->HasWorldTransform()) {
            TTransformation T = Scene->WorldTransformation();
            T.Multiply(Node->Transformation.Transform);
            Node->CreateLightInstance(Light, T);
          }
          Lights.Add(Light);
        }
    World->Render(Params);
  }

  // One pass of the collected shapes.
  void RenderPass(bool UsingBlending) {
    TRenderOnePassParams Pass;
    Pass.Init();
    Pass.UsingBlending = UsingBlending;
    RenderOnePass(Params, Pass);
  }
  void RenderOnePass(TRenderParams& P, const TRenderOnePassParams& Pass) {
    PassCollector.Clear();
    PassCollector.CollectFrom(Collector, static_cast<uint8_t>(1 << (Pass.UsingBlending ? 1 : 0)),
                              Pass.FilterShadowVolumesReceivers);
    ShapesRenderer.Render(PassCollector, P, Pass);
  }

  // A new update frame and the world's update (generated textures): the render-everything
  // callback draws the world from the texture's camera unless a test set its own.
  void Update() {
    TRemoveRequest RemoveMe = rtNone;
    if (!World->InternalRenderEverythingEvent)
      World->InternalRenderEverythingEvent = TTavrelAbstractRootTransform::TRenderFromViewFunction::FromCallable(
          this, [this](TRenderingCamera* C) { RenderFromCamera(*C); });
    World->InternalProjectionNear = ProjectionNear;
    World->InternalProjectionFar = ProjectionFar;
    Fps.UpdateBegin();
    World->Update(0, RemoveMe);
  }

  // A frame: the update, the walk and the passes, over a cleared screen.
  void Render() {
    Update();
    Fps.RenderBegin();
    glViewport(0, 0, Width, Height);
    RenderContext()->SetProjectionMatrix(Projection);
    RenderContext()->Clear(TClearBuffers{cbColor, cbDepth, cbStencil}, ClearColor);
    Collect();
    if (UseShadowVolumes) {
      if (!ShadowVolumeRenderer) {
        ShadowVolumeRenderer = std::make_unique<TGLShadowVolumeRenderer>();
        ShadowVolumeRenderer->Initialize();
      }
      ShadowVolumeRenderer->SetShadowVolumesRender(ShadowVolumesRender);
      ShadowVolumeRenderer->InitFrustumAndLight(Frustum, MainLightPosition);
      ShadowVolumeRenderer->Render(
          Params, TRenderOnePassEvent(this, &TRenderTestWorld::RenderOnePass),
          TRenderShadowVolumesEvent::FromCallable(
              this, [this](TRenderParams& P) { World->RenderShadowVolume(P, *ShadowVolumeRenderer); }));
      Params.Pass = 0;
    } else {
      RenderPass(false);
      RenderPass(true);
    }
    Fps.RenderEnd();
  }

  std::unique_ptr<TRGBImage> Read() const {
    auto Image = std::make_unique<TRGBImage>(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, Image->PixelPtr(0, 0));
    return Image;
  }

  int32_t Width, Height;
  float FieldOfView = 45, ProjectionNear = 0.1f, ProjectionFar = 100;
  TTavrelColor ClearColor{0, 0, 0, 1};
  TMatrix4 Projection;
  std::unique_ptr<TTavrelRootTransform> World;
  TTavrelCamera* Camera = nullptr;
  TShapesCollector Collector{true};
  TShapesCollector PassCollector{false};
  TShapesRenderer ShapesRenderer;
  TBasicRenderParams Params;
  TRenderingCamera RenderingCamera;
  TFrustum Frustum;
  TFramesPerSecond Fps;
  // Frames with stencil shadow volumes of the light at MainLightPosition (W = 0: a direction).
  bool UseShadowVolumes = false;
  TVector4 MainLightPosition;
  bool ShadowVolumesRender = false;
  std::unique_ptr<TGLShadowVolumeRenderer> ShadowVolumeRenderer;

 private:
  // The whole world from another camera (generated textures): opaque and blended passes into
  // the current target, keeping the frame's collection.
  void RenderFromCamera(TRenderingCamera& C) {
    TBasicRenderParams P;
    TShapesCollector Own(true), OwnPass(false);
    P.Transformation = &RenderingIdentityTransformation();
    TFrustum F = C.Frustum;
    P.Frustum = &F;
    P.RenderingCamera = &C;
    P.Collector = &Own;
    P.Renderer = &ShapesRenderer;
    P.Pass = 1;
    World->Render(P);
    for (bool Blending : {false, true}) {
      TRenderOnePassParams Pass;
      Pass.Init();
      Pass.UsingBlending = Blending;
      OwnPass.Clear();
      OwnPass.CollectFrom(Own, static_cast<uint8_t>(1 << (Blending ? 1 : 0)), 3);
      ShapesRenderer.Render(OwnPass, P, Pass);
    }
  }
};

// A headless context of Size x Size pixels with a test world, made for each test.
class RenderWorldTest : public HeadlessGLTest {
 protected:
  static constexpr int32_t Size = 64;
  RenderWorldTest() { Width = Height = Size; }
  void SetUp() override {
    HeadlessGLTest::SetUp();
    if (!Context) return;
    RegisterRender();
    World = std::make_unique<TRenderTestWorld>(Size, Size);
  }
  void TearDown() override {
    World.reset();
    HeadlessGLTest::TearDown();
  }
  std::unique_ptr<TRenderTestWorld> World;
};

}  // namespace tavrel::testing
