// What the current OpenGL context offers: version levels, features and extensions, limits,
// framebuffer bit depths and video memory; the choice between the shader pipeline and the
// fixed-function one; initialising all of it when a context opens (GLInitialize) and the
// information report. Also the GL debug output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelSets.h"
#include "images/TavrelGPUCompressed.h"
#include "glbase/TavrelRenderOptions.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

TAVREL_EXCEPTION(EGLFeaturesError, Exception);

enum TGLRequestCapabilities : uint8_t { rcAutomatic, rcForceFixedFunction, rcForceModern };

// "automatic", "force-fixed-function", "force-modern".
const char* CapabilitiesToStr(TGLRequestCapabilities Value);
// ASCII case ignored; EGLFeaturesError "Invalid capabilities name "%s"" otherwise.
TGLRequestCapabilities StrToCapabilities(const std::string& Text);

using TTextureCompressions = TEnumSet<TTextureCompression>;

// Video memory figures in kilobytes; 0 when the driver does not report them.
class TGLMemoryInfo {
 public:
  TGLMemoryInfo();
  void Refresh();

  bool NvxGpuMemoryInfo = false;
  bool AtiMemInfo = false;
  int32_t Dedicated = 0;
  int32_t TotalAvailable = 0;
  int32_t CurrentAvailable = 0;
  int32_t VboFree = 0;
  int32_t TextureFree = 0;
  int32_t RenderbufferFree = 0;
};

class TGLFeatures {
 public:
  // Detects everything of the current context. EGLFeaturesError when a modern context was
  // requested and fixed-function rendering must be used.
  TGLFeatures();
  ~TGLFeatures();
  TGLFeatures(const TGLFeatures&) = delete;
  TGLFeatures& operator=(const TGLFeatures&) = delete;

  // The pipeline requested for the next contexts (class-wide); changing it while a context is
  // initialised raises EGLFeaturesError.
  static TGLRequestCapabilities RequestCapabilities();
  static void SetRequestCapabilities(TGLRequestCapabilities Value);

  // Whether the extension (with the "GL_" prefix, else EGLFeaturesError) is offered.
  bool HasExtension(const std::string& Name);

  int32_t MaxTextureUnits() const { return EnableFixedFunction ? MaxTextureUnitsFixedFunction : MaxTextureUnitsShaders; }
  // Joints that skinned animation can pass in vertex uniforms: 16 components each after 80.
  int32_t MaxSkinJointsInUniforms() const;

  bool Version_1_2 = false, Version_1_3 = false, Version_1_4 = false, Version_1_5 = false;
  bool Version_2_0 = false, Version_2_1 = false, Version_3_0 = false, Version_3_1 = false, Version_3_2 = false,
       Version_3_3 = false, Version_4_0 = false;
  bool TextureFilterAnisotropic = false;
  bool NVMultisampleFilterHint = false;
  bool OcclusionQuery = false;
  uint32_t ClampToEdge = 0;
  int32_t MaxTextureSize = 0;
  int32_t MaxLights = 8;
  int32_t MaxCubeMapTextureSize = 0;
  int32_t MaxTexture3DSize = 0;
  float MaxTextureMaxAnisotropyEXT = 0;
  int32_t QueryCounterBits = 0;
  int32_t MaxRenderbufferSize = 0;
  int32_t MaxClipPlanes = 0;
  // Shaders can clip through gl_ClipDistance (GL 3.0 with shaders).
  bool ShaderClipDistance = false;
  bool Multisample = false;
  int32_t MaxTextureUnitsFixedFunction = 1;
  int32_t MaxTextureUnitsShaders = 0;
  bool UseMultiTexturing = false;
  bool Texture3D = false;
  bool Framebuffer = false;
  bool FBOMultiSampling = false;
  uint32_t CurrentMultiSampling = 1;
  bool PackedDepthStencil = false;
  bool ShadowVolumesPossible = false;
  bool TextureNonPowerOfTwo = false;
  bool TextureCubeMap = false;
  TTextureCompressions TextureCompression;
  bool VertexBufferObject = false;
  bool VertexArrayObject = false;
  bool BlendConstant = false;
  bool TextureFloat = false;
  bool TextureFloatLinear = false;
  bool TextureDepth = false;
  bool TextureDepthCompare = false;
  bool Shaders = false;
  bool EnableFixedFunction = false;
  std::unique_ptr<TGLMemoryInfo> Memory;
  TVector2Integer MaxViewportDimensions;
  bool TextureModernFormatsAndSwizzle = false;
  std::string ExtensionsText;
  int32_t RedBits = 0, GreenBits = 0, BlueBits = 0, AlphaBits = 0, DepthBits = 0, StencilBits = 0;
  bool DoubleBuffer = false;
  TVector2 LineWidthRange;
  bool TextureMaxLevel = false;
  bool TransformFeedback = false;
  int32_t MaxFragmentUniformComponents = 0;
  int32_t MaxVertexUniformComponents = 0;
  uint32_t DepthRenderbufferFormat = 0;
  uint32_t TextureDepthFormat = 0;
  uint32_t TextureDepthType = 0;

 private:
  void QueryBitDepths();
  void DetectTextureCompression();
};

// The features of the last initialised context; null before the first one and after a context
// closes.
TGLFeatures* GLFeatures();

// Log the whole report at initialisation instead of its one-line summary. Initially false.
bool LogGLInformationVerbose();
void SetLogGLInformationVerbose(bool Value);
// Contexts are created for debugging and the driver's debug messages go to the log (errors
// raise EOpenGLError). Initially false.
bool GLDebugContext();
void SetGLDebugContext(bool Value);

// The compressed texture formats that the last context can take, and whether a context has
// told them yet.
TTextureCompressions SupportedTextureCompression();
bool SupportedTextureCompressionKnown();

// Called right after a context has been created and made current: makes GLVersion and
// GLFeatures for it and logs them ("Rendering Initialized").
void GLInitialize();
// Registers the context-close listener that frees GLVersion and GLFeatures (and what other GL
// modules keep per context); GLInitialize does it too. Repeated calls do nothing.
void RegisterGLUtils();

// The multi-line report of the current context, and its one-line summary.
std::string GLInformationString();
std::string GLInformationStringSummary();

// Installs the debug-message callback when the driver has GL_KHR_debug.
void GLEnableDebug();
// The debug-message callback, as the driver calls it.
void GLDebugCallback(uint32_t Source, uint32_t Type, uint32_t Id, uint32_t Severity, int32_t Length,
                     const char* Message, const void* UserParam);

// ---------------------------------------------------------------------------------------------
// 2D primitives in pixels of the current viewport ((0, 0) at its bottom-left corner), with one
// shared program, buffer and vertex array kept until the context closes.

class TRenderContext;

enum TPrimitiveMode : uint8_t {
  pmPoints,
  pmLineStrip,
  pmLineLoop,
  pmLines,
  pmTriangleStrip,
  pmTriangleFan,
  pmTriangles
};

// Blending is used when ForceBlending or Color's alpha is below 1.
void DrawPrimitive2D(TPrimitiveMode Mode, const TVector2* Points, size_t Count, const TTavrelColor& Color,
                     TBlendingSourceFactor BlendingSourceFactor = bsSrcAlpha,
                     TBlendingDestinationFactor BlendingDestinationFactor = bdOneMinusSrcAlpha,
                     bool ForceBlending = false, float LineWidth = 1, uint32_t PointSize = 1);
void DrawRectangle(const TFloatRectangle& R, const TTavrelColor& Color,
                   TBlendingSourceFactor BlendingSourceFactor = bsSrcAlpha,
                   TBlendingDestinationFactor BlendingDestinationFactor = bdOneMinusSrcAlpha,
                   bool ForceBlending = false);
void DrawRectangle(const TRectangle& R, const TTavrelColor& Color,
                   TBlendingSourceFactor BlendingSourceFactor = bsSrcAlpha,
                   TBlendingDestinationFactor BlendingDestinationFactor = bdOneMinusSrcAlpha,
                   bool ForceBlending = false);
void DrawRectangleOutline(const TFloatRectangle& R, const TTavrelColor& Color, float LineWidth = 1,
                          TBlendingSourceFactor BlendingSourceFactor = bsSrcAlpha,
                          TBlendingDestinationFactor BlendingDestinationFactor = bdOneMinusSrcAlpha,
                          bool ForceBlending = false);
// The rim starts at the top and goes towards +X.
void DrawCircle(const TVector2& Middle, float RadiusX, float RadiusY, const TTavrelColor& Color, uint32_t Slices = 32,
                TBlendingSourceFactor BlendingSourceFactor = bsSrcAlpha,
                TBlendingDestinationFactor BlendingDestinationFactor = bdOneMinusSrcAlpha,
                bool ForceBlending = false);
// Slices of at least 2 (EArgumentOutOfRange otherwise).
void DrawCircleOutline(const TVector2& Middle, float RadiusX, float RadiusY, const TTavrelColor& Color,
                       float LineWidth = 1, uint32_t Slices = 32,
                       TBlendingSourceFactor BlendingSourceFactor = bsSrcAlpha,
                       TBlendingDestinationFactor BlendingDestinationFactor = bdOneMinusSrcAlpha,
                       bool ForceBlending = false);

// glBlendFunc of the factors; colour factors below GL 1.4 are replaced (with a warning).
void GLBlendFunction(TBlendingSourceFactor SourceFactor, TBlendingDestinationFactor DestinationFactor);

// Frees the shared resources of the 2D primitives (done when a context closes).
void FreePrimitive2DResources();

// A vertex array object with one GL name per render context (names are not shared between GL
// contexts); the name of a render context is freed with that context.
class TVertexArrayObject : public TComponent {
  TAVREL_COMPONENT(TVertexArrayObject, TComponent)

 public:
  explicit TVertexArrayObject(TComponent* Owner) : TComponent(Owner) {}
  ~TVertexArrayObject() override;
  // The name for Context, made on first use (0 without vertex array objects).
  uint32_t InternalHandle(TRenderContext* Context) {
    return Context && Context == FLastContext ? FLastHandle : FindHandle(Context);
  }
  int32_t HandlesCount() const { return static_cast<int32_t>(FHandles.size()); }

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  uint32_t FindHandle(TRenderContext* Context);
  std::vector<std::pair<TRenderContext*, uint32_t>> FHandles;
  // The entry of FHandles asked for last (every draw of a shape asks).
  TRenderContext* FLastContext = nullptr;
  uint32_t FLastHandle = 0;
};

}  // namespace tavrel
