/*
 * Detects what the current OpenGL context can do, keeps the answer for the rest of the program,
 * and turns it into log text. GLInitialize drives it: it loads the library, parses the version
 * strings and then builds TGLFeatures, whose constructor runs the detection steps in a fixed order
 * and publishes itself for GLFeatures. One process-wide state record holds the settings made
 * before the context exists, the features, and the extension list. When the context closes, the
 * features, version and extension list are dropped, while the settings and the last known texture
 * compressions stay. Driver debug messages are either logged or parked as a pending error that is
 * raised later, outside the driver.
 */
#include "glbase/TavrelGLUtils.h"

#include <epoxy/gl.h>

#include <cstring>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLVersion.h"
#include "glbase/TavrelInternalGLUtils.h"

namespace tavrel {

namespace {

// Settings and per-context results side by side. ContextClose resets the features and the
// extension list; the other fields outlive a context, so a second GLInitialize starts with the
// same requests.
struct TGLUtilsState {
  // Can change only while Features is null; see SetRequestCapabilities.
  TGLRequestCapabilities RequestCapabilities = rcAutomatic;
  bool LogVerbose = false;
  bool DebugContext = false;
  // A copy of TextureCompression from the last detection. It is not cleared with the context, so
  // the Known flag below stays true once the first detection has passed that step.
  TTextureCompressions SupportedCompression;
  bool SupportedCompressionKnown = false;
  // Owns the object; Features is a plain pointer to it, set earlier than this holder because the
  // constructor publishes itself before make_unique returns.
  std::unique_ptr<TGLFeatures> FeaturesHolder;
  // The features being built or held; set by the constructor before the memory information.
  TGLFeatures* Features = nullptr;
  // The features whose constructor runs (the debug output asks it for extensions).
  TGLFeatures* Building = nullptr;
  // Set once for the process, so repeated GLInitialize calls do not add the close handler again.
  bool Registered = false;
  // Set only after a successful load, so a failed GLInitialize tries the library again next time.
  bool LibraryLoaded = false;
  // The extension names of a 3.0+ context, read on the first HasExtension.
  std::vector<std::string> Extensions;
  // Kept apart from the vector being empty: a context that reports no extensions is still asked
  // only once.
  bool ExtensionsRead = false;
};

// A function-local static is built on first use, so settings can be made from static initialisers
// of other units whatever their order.
TGLUtilsState& State() {
  static TGLUtilsState S;
  return S;
}

const char* BoolText(bool B) { return B ? "True" : "False"; }

// Runs on every context close. The 2D primitive resources go first, while the version and features
// of the closing context can still be looked up; after that GLFeatures returns null until the next
// GLInitialize.
void ContextClose() {
  TGLUtilsState& S = State();
  FreePrimitive2DResources();
  SetGLVersion(nullptr);
  S.FeaturesHolder.reset();
  S.Features = nullptr;
  S.Extensions.clear();
  S.ExtensionsRead = false;
}

}  // namespace

// The names are both the report text and the input of StrToCapabilities. Automatic shares the
// final return, which also covers a value outside the enumeration.
const char* CapabilitiesToStr(TGLRequestCapabilities Value) {
  switch (Value) {
    case rcForceFixedFunction: return "force-fixed-function";
    case rcForceModern: return "force-modern";
    case rcAutomatic: break;
  }
  return "automatic";
}

// Matches against the output of CapabilitiesToStr instead of a second table of names. A new
// enumeration value has to be added to the list in this loop as well, or its name is rejected.
// Text that matches nothing, including empty text, throws.
TGLRequestCapabilities StrToCapabilities(const std::string& Text) {
  for (TGLRequestCapabilities C : {rcAutomatic, rcForceFixedFunction, rcForceModern})
    if (SameText(Text, CapabilitiesToStr(C))) return C;
  throw EGLFeaturesError(Format("Invalid capabilities name \"%s\"", Text));
}

// Null before detection has published its object and after the context closes, so callers that may
// run outside a context must test it. During the last detection steps it already returns the
// object under construction.
TGLFeatures* GLFeatures() { return State().Features; }

bool LogGLInformationVerbose() { return State().LogVerbose; }
void SetLogGLInformationVerbose(bool Value) { State().LogVerbose = Value; }
bool GLDebugContext() { return State().DebugContext; }
void SetGLDebugContext(bool Value) { State().DebugContext = Value; }
TTextureCompressions SupportedTextureCompression() { return State().SupportedCompression; }
bool SupportedTextureCompressionKnown() { return State().SupportedCompressionKnown; }

// Static, so the choice can be read and made when no features object exists yet.
TGLRequestCapabilities TGLFeatures::RequestCapabilities() { return State().RequestCapabilities; }

void TGLFeatures::SetRequestCapabilities(TGLRequestCapabilities Value) {
  TGLUtilsState& S = State();
  // Asking again for the value already in force is accepted even with an open context; only a real
  // change is refused below.
  if (S.RequestCapabilities == Value) return;
  // Detection has already derived the pipeline from the old value and would not run again, so a
  // later change would leave the request and the features in disagreement.
  if (S.Features)
    throw EGLFeaturesError(Format(
        "You cannot change \"%s\" once rendering context is already initialized.\r\n\r\nYou can only change it before "
        "TTavrelWindow.Open and before TTavrelApplication.OnInitialize. In usual applications, put it in "
        "\"initialization\" of unit like GameInitialize that creates TTavrelWindow.",
        "TGLFeatures.SetRequestCapabilities"));
  S.RequestCapabilities = Value;
}

// ---------------------------------------------------------------------------------------------
// Memory

TGLMemoryInfo::TGLMemoryInfo() {
  // Works inside the TGLFeatures constructor only because that publishes itself first. With null
  // features both flags end up false and Refresh queries nothing.
  TGLFeatures* F = GLFeatures();
  NvxGpuMemoryInfo = F && F->HasExtension("GL_NVX_gpu_memory_info");
  AtiMemInfo = F && F->HasExtension("GL_ATI_meminfo");
  Refresh();
}

// Can be called again for fresh figures. The two extension blocks are independent, and the fields
// of an absent extension are left as they were. The report treats the values as kilobytes and zero
// as unknown.
void TGLMemoryInfo::Refresh() {
  if (NvxGpuMemoryInfo) {
    Dedicated = GLGetInteger(0x9047);         // GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX
    TotalAvailable = GLGetInteger(0x9048);    // GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX
    CurrentAvailable = GLGetInteger(0x9049);  // GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX
  }
  if (AtiMemInfo) {
    const TGLFeatures* F = GLFeatures();
    // The buffer and renderbuffer figures are asked for only when the matching feature is in use;
    // texture memory needs no such test.
    if (F && F->VertexBufferObject) VboFree = GLGetInteger(0x87FB);  // GL_VBO_FREE_MEMORY_ATI
    TextureFree = GLGetInteger(0x87FC);                                  // GL_TEXTURE_FREE_MEMORY_ATI
    if (F && F->Framebuffer) RenderbufferFree = GLGetInteger(0x87FD);    // GL_RENDERBUFFER_FREE_MEMORY_ATI
  }
}

// ---------------------------------------------------------------------------------------------
// Features

TGLFeatures::TGLFeatures() {
  TGLUtilsState& S = State();
  // Extensions are read again for this context.
  S.Extensions.clear();
  // HasExtension reads the shared list on 3.0 and later, so without this reset it would answer
  // from the previous context.
  S.ExtensionsRead = false;

  // GLInitialize must have set the version first: every Version_ flag and several workarounds for
  // driver bugs come from it.
  const TGLVersion* V = GLVersion();
  if (!V) throw EGLFeaturesError("Cannot detect OpenGL features before GLVersion is known");
  // Read once here; it hides the newer versions below and settles the pipeline in step 16.
  const bool ForceFixed = S.RequestCapabilities == rcForceFixedFunction;

  // 1. Versions.
  Version_1_2 = V->AtLeast(1, 2);
  Version_1_3 = V->AtLeast(1, 3);
  Version_1_4 = V->AtLeast(1, 4);
  Version_1_5 = V->AtLeast(1, 5);
  // With fixed function forced, a newer context is treated as 1.5. On a 4.6 context 1.2 to 1.5 are
  // set and the flags from 2.0 on are not, so everything derived from them, such as shaders and
  // vertex array objects, stays off, and HasExtension takes the single-string route.
  if (!ForceFixed) {
    Version_2_0 = V->AtLeast(2, 0);
    Version_2_1 = V->AtLeast(2, 1);
    Version_3_0 = V->AtLeast(3, 0);
    Version_3_1 = V->AtLeast(3, 1);
    Version_3_2 = V->AtLeast(3, 2);
    Version_3_3 = V->AtLeast(3, 3);
    Version_4_0 = V->AtLeast(4, 0);
  }

  // 2. Entry points are resolved by the binding on first use. 3. Debug output.
  if (S.DebugContext) {
    // GLEnableDebug calls HasExtension, which needs the Version_ flags set above but finds nothing
    // in Features yet. Building lends it this object for the duration of the call.
    S.Building = this;
    try {
      GLEnableDebug();
    } catch (...) {
      // A constructor that throws leaves no object behind, so the pointer must not outlive the
      // failure.
      S.Building = nullptr;
      throw;
    }
    S.Building = nullptr;
  }

  // 4.
  NVMultisampleFilterHint = HasExtension("GL_NV_multisample_filter_hint");
  // GL_CLAMP_TO_EDGE entered the core with 1.2; older contexts get the closest mode they know.
  ClampToEdge = Version_1_2 ? GL_CLAMP_TO_EDGE : GL_CLAMP;
  MaxTextureSize = GLGetInteger(GL_MAX_TEXTURE_SIZE);
  // For drivers flagged in the version, a reported limit of 8192 becomes 2048; a reported 1024 is
  // kept.
  if (V->BuggyTextureSizeAbove2048 && MaxTextureSize > 2048) MaxTextureSize = 2048;
  MaxLights = 8;

  // 5.
  TextureCubeMap = Version_1_3;
  // Limits of absent features are set to 0 instead of being queried: an enum the context does not
  // know raises a GL error, which would surface at the check ending this constructor.
  MaxCubeMapTextureSize = TextureCubeMap ? GLGetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE) : 0;

  // 6.
  Texture3D = Version_1_2;
  if (Texture3D) {
    MaxTexture3DSize = GLGetInteger(GL_MAX_3D_TEXTURE_SIZE);
    // A zero limit withdraws the feature, so Texture3D being true implies a usable maximum size.
    if (MaxTexture3DSize == 0) {
      Texture3D = false;
      LogWrite("OpenGL",
               "Buggy OpenGL 3D texture support: reported as supported, but GL_MAX_3D_TEXTURE_SIZE is zero. (Bug may "
               "be found on Mesa 7.0.4.)");
    }
  }

  // 7.
  TextureFilterAnisotropic = HasExtension("GL_EXT_texture_filter_anisotropic");
  // The anisotropy limit exists only with the extension, so it is not queried without it.
  MaxTextureMaxAnisotropyEXT = TextureFilterAnisotropic ? GLGetFloat(0x84FF /* GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT */) : 0;
  OcclusionQuery = Version_1_5;
  if (OcclusionQuery) {
    GLint Bits = 0;
    glGetQueryiv(GL_SAMPLES_PASSED, GL_QUERY_COUNTER_BITS, &Bits);
    QueryCounterBits = Bits;
  }

  // 8.
  Framebuffer = Version_3_0 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
  // The same demotion as for 3D textures. It has to come before FBOMultiSampling and the
  // renderbuffer memory query, which both build on Framebuffer.
  if (Framebuffer) {
    MaxRenderbufferSize = GLGetInteger(GL_MAX_RENDERBUFFER_SIZE);
    if (MaxRenderbufferSize == 0) {
      Framebuffer = false;
      LogWrite("OpenGL",
               "Buggy OpenGL Framebuffer: reported as supported, but GL_MAX_RENDERBUFFER_SIZE is zero. (Bug may be "
               "found on Mesa 7.0.4.)");
    }
  }

  // 9.
  UseMultiTexturing = Version_1_3;
  // The fixed-function path is given two units at most, whatever the driver offers; the shader
  // limit is queried separately in step 17.
  MaxTextureUnitsFixedFunction = UseMultiTexturing ? 2 : 1;
  FBOMultiSampling =
      Framebuffer && epoxy_has_gl_extension("GL_ARB_texture_multisample") && !V->BuggyFBOMultiSampling;

  // 10.
  Multisample = Version_1_3 || HasExtension("GL_ARB_multisample");
  // One sample per pixel means no multi-sampling, so the count can be used as a factor or divisor
  // without a test for zero.
  CurrentMultiSampling = 1;
  if (Multisample && GLGetInteger(GL_SAMPLE_BUFFERS) != 0) {
    const int32_t Samples = GLGetInteger(GL_SAMPLES);
    // A sample buffer with 0 or 1 samples contradicts itself; it is logged and counted as 1. With
    // 4 samples the branch below stores 4.
    if (Samples <= 1) {
      LogWarning("MultiSampling",
                 Format("We successfully got multi-sampling buffer, but only %d samples per pixel. This doesn't make "
                        "much sense, assuming buggy OpenGL implementation, and anti-aliasing may not work.",
                        Samples));
      CurrentMultiSampling = 1;
    } else {
      CurrentMultiSampling = static_cast<uint32_t>(Samples);
    }
  }

  // 11.
  PackedDepthStencil = HasExtension("GL_EXT_packed_depth_stencil");

  // 12.
  QueryBitDepths();

  // 13.
  DepthRenderbufferFormat = GL_DEPTH_COMPONENT;
  TextureDepthFormat = GL_DEPTH_COMPONENT;
  TextureDepthType = GL_UNSIGNED_BYTE;
  // Needs the stencil depth from QueryBitDepths, so step 12 has to run earlier. Version 2.0
  // supplies the two-sided stencil operations that the report mentions.
  ShadowVolumesPossible = StencilBits >= 4 && Version_2_0;
  TextureNonPowerOfTwo = Version_2_0 || HasExtension("GL_ARB_texture_non_power_of_two");

  // 14.
  DetectTextureCompression();
  // Stored outside this object so that SupportedTextureCompression can still answer after the
  // context has closed.
  S.SupportedCompression = TextureCompression;
  S.SupportedCompressionKnown = true;

  // 15.
  VertexBufferObject = Version_1_5 && !V->BuggyVBO;
  BlendConstant = Version_1_4;
  TextureFloat = HasExtension("GL_ATI_texture_float") || HasExtension("GL_ARB_texture_float") || Version_3_0;
  TextureFloatLinear = TextureFloat;
  TextureDepth = Version_1_4 || HasExtension("GL_ARB_depth_texture");
  TextureDepthCompare = Version_1_4 || HasExtension("GL_ARB_shadow");
  // From 1.4 on both flags are true. This is reached only on an older context that has
  // GL_ARB_shadow but lacks GL_ARB_depth_texture.
  if (TextureDepthCompare && !TextureDepth) {
    LogWarningNoCategory("OpenGL(ES) feature TextureDepthCompare is not possible without TextureDepth, fixing");
    TextureDepthCompare = false;
  }

  // 16. The pipeline.
  Shaders = Version_2_0;
  // The modern pipeline is all or nothing: multi-texturing, shaders and buffer objects are needed
  // together. A 2.1 context with BuggyVBO set therefore falls back to fixed function, and the
  // block below also switches its shaders off.
  EnableFixedFunction = !(UseMultiTexturing && Shaders && VertexBufferObject);
  if (EnableFixedFunction) {
    Shaders = false;
    VertexBufferObject = false;
  }
  // Makes the forced choice final, whatever the detection above concluded.
  if (ForceFixed) {
    EnableFixedFunction = true;
    Shaders = false;
    VertexBufferObject = false;
  }

  // 17.
  MaxTextureUnitsShaders = Shaders ? GLGetInteger(GL_MAX_TEXTURE_IMAGE_UNITS) : 0;
  // This and the other values of step 17 depend on the final Shaders and EnableFixedFunction, so
  // they cannot move above step 16.
  VertexArrayObject = !EnableFixedFunction && Version_3_0;
  MaxClipPlanes = GLGetInteger(GL_MAX_CLIP_PLANES);
  ShaderClipDistance = Version_3_0 && Shaders;
  MaxViewportDimensions = GLGetInteger2(GL_MAX_VIEWPORT_DIMS);
  TextureModernFormatsAndSwizzle =
      !EnableFixedFunction &&
      (Version_3_3 || HasExtension("GL_ARB_texture_swizzle") || HasExtension("GL_EXT_texture_swizzle"));
  // Before 2.0 the range is not queried; widths 1 to 8 are assumed.
  LineWidthRange = Version_2_0 ? GLGetFloat2(GL_ALIASED_LINE_WIDTH_RANGE) : TVector2{1, 8};
  TextureMaxLevel = Version_1_2;
  TransformFeedback = Version_3_0 && Shaders;
  MaxFragmentUniformComponents = Shaders ? GLGetInteger(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS) : 0;
  MaxVertexUniformComponents = Shaders ? GLGetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS) : 0;

  // 18. Published before the memory figures, which ask GLFeatures for extensions.
  S.Features = this;
  // Built once per detection; its constructor takes the first reading.
  Memory = std::make_unique<TGLMemoryInfo>();

  // 19.
  if (S.RequestCapabilities == rcForceModern && EnableFixedFunction) {
    // The destructor does not run when a constructor throws, so the published pointer is withdrawn
    // by hand; otherwise GLFeatures would return a destroyed object.
    S.Features = nullptr;
    throw EGLFeaturesError(
        "Requested modern context, but it was detected that we have to use fixed-function. We failed to really get "
        "modern context.");
  }

  // 20.
  CheckGLErrors("End of TGLFeatures.Create");
}

TGLFeatures::~TGLFeatures() {
  // Clears the pointer only if it is still this object's, so destroying an older instance cannot
  // hide a newer one.
  if (State().Features == this) State().Features = nullptr;
}

// Fills the bit depths and DoubleBuffer. Step 13 relies on StencilBits, so this has to finish
// before the shadow volume test.
void TGLFeatures::QueryBitDepths() {
  // Core profiles no longer answer GL_RED_BITS and its relatives, so from 3.2 on the sizes are
  // asked of the framebuffer's attachments. With fixed function forced, Version_3_2 is unset and
  // the old queries are used.
  if (Version_3_2) {
    // Settles errors left by earlier calls, so that the glGetError after each query below speaks
    // for that query alone.
    CheckGLErrors("before glGetFramebufferAttachmentParameteriv");
    struct TQuery {
      GLenum Attachment, Pname;
      const char* PnameName;
      int32_t Default;
      int32_t* Target;
    };
    // Each row names its own fallback and destination: 8 bits for a colour channel or stencil, 24
    // for depth.
    const TQuery Queries[] = {
        {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, "RED_SIZE", 8, &RedBits},
        {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, "GREEN_SIZE", 8, &GreenBits},
        {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, "BLUE_SIZE", 8, &BlueBits},
        {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, "ALPHA_SIZE", 8, &AlphaBits},
        {GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, "STENCIL_SIZE", 8, &StencilBits},
        {GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, "DEPTH_SIZE", 24, &DepthBits},
    };
    for (const TQuery& Q : Queries) {
      GLint Value = 0;
      glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, Q.Attachment, Q.Pname, &Value);
      const GLenum Error = glGetError();
      // A refused query costs only its own figure. If the stencil query fails, StencilBits becomes
      // 8 and the other rows are still asked.
      if (Error != GL_NO_ERROR) {
        LogWarningNoCategory(Format(
            "glGetFramebufferAttachmentParameteriv failed with error.\r\n  Error: %s\r\n  Call parameters: Target=%d, "
            "Attachment=%d, Pname=%s.\r\n  We continue, assuming reasonable context properties: %d",
            GLErrorString(Error), static_cast<int64_t>(GL_DRAW_FRAMEBUFFER), static_cast<int64_t>(Q.Attachment),
            Q.PnameName, Q.Default));
        Value = Q.Default;
      }
      *Q.Target = Value;
    }
    // Not queried on this path; the colour rows above already address the back buffer.
    DoubleBuffer = true;
  } else {
    RedBits = GLGetInteger(GL_RED_BITS);
    GreenBits = GLGetInteger(GL_GREEN_BITS);
    BlueBits = GLGetInteger(GL_BLUE_BITS);
    AlphaBits = GLGetInteger(GL_ALPHA_BITS);
    StencilBits = GLGetInteger(GL_STENCIL_BITS);
    DepthBits = GLGetInteger(GL_DEPTH_BITS);
    DoubleBuffer = GLGetBoolean(GL_DOUBLEBUFFER);
  }
}

void TGLFeatures::DetectTextureCompression() {
  TextureCompression.Clear();
  // Compressed textures joined the core in 1.3; below that the set stays empty whatever the
  // extensions say.
  if (!Version_1_3) return;
  // Includes both ends and everything declared between them, so it depends on the order of
  // TTextureCompression. Inserting or moving a value there changes which formats an extension
  // switches on.
  auto AddRange = [this](TTextureCompression First, TTextureCompression Last) {
    for (int I = First; I <= Last; ++I) TextureCompression.Include(static_cast<TTextureCompression>(I));
  };
  if (HasExtension("GL_OES_texture_compression_S3TC") || HasExtension("GL_EXT_texture_compression_s3tc") ||
      HasExtension("GL_NV_texture_compression_s3tc"))
    AddRange(tcDxt1_RGB, tcDxt5);
  // The single-format extensions cover drivers that lack the general S3TC one. When both are
  // present the same members are merely included twice, which changes nothing in a set.
  if (HasExtension("GL_EXT_texture_compression_dxt1")) AddRange(tcDxt1_RGB, tcDxt1_RGBA);
  if (HasExtension("GL_EXT_texture_compression_dxt3")) TextureCompression.Include(tcDxt3);
  if (HasExtension("GL_EXT_texture_compression_dxt5")) TextureCompression.Include(tcDxt5);
  if (HasExtension("GL_IMG_texture_compression_pvrtc")) AddRange(tcPvrtc1_4bpp_RGB, tcPvrtc1_2bpp_RGBA);
  if (HasExtension("GL_IMG_texture_compression_pvrtc2")) AddRange(tcPvrtc2_4bpp, tcPvrtc2_2bpp);
  if (HasExtension("GL_AMD_compressed_ATC_texture") || HasExtension("GL_ATI_texture_compression_atitc"))
    AddRange(tcATITC_RGB, tcATITC_RGBA_InterpolatedAlpha);
  if (HasExtension("GL_OES_compressed_ETC1_RGB8_texture")) TextureCompression.Include(tcETC1);
  // Either profile enables the whole ASTC range, from the first RGBA block size to the last sRGB
  // one.
  if (HasExtension("GL_KHR_texture_compression_astc_ldr") || HasExtension("GL_KHR_texture_compression_astc_hdr"))
    AddRange(tcASTC_4x4_RGBA, tcASTC_12x12_SRGB8_ALPHA8);
}

// Looks for an exact, case-sensitive name in one of two caches: the shared list on 3.0 and later,
// or this object's ExtensionsText before that. It needs Version_3_0 to be decided already, so the
// constructor sets the versions before its first call.
bool TGLFeatures::HasExtension(const std::string& Name) {
  // A name without the prefix could never match, so it is reported as a caller's mistake instead
  // of returning false.
  if (!HasPrefix("GL_", Name, false))
    throw EGLFeaturesError(Format("Using TGLFeatures.HasExtension with extension name without GL_ prefix: %s", Name));
  if (Version_3_0) {
    TGLUtilsState& S = State();
    if (!S.ExtensionsRead) {
      S.ExtensionsRead = true;
      const GLint Count = GLGetInteger(GL_NUM_EXTENSIONS);
      // A negative count would turn into a huge size_t, so it is taken as zero; the loop below
      // then does nothing either.
      S.Extensions.reserve(static_cast<size_t>(Count > 0 ? Count : 0));
      for (GLint I = 0; I < Count; ++I) {
        const GLubyte* E = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(I));
        // A null entry is kept as an empty string, which no name with the GL_ prefix can equal.
        S.Extensions.emplace_back(E ? reinterpret_cast<const char*>(E) : "");
      }
    }
    for (const std::string& E : S.Extensions)
      if (E == Name) return true;
    return false;
  }
  if (ExtensionsText.empty()) {
    // GL's extensions followed by the window system's.
    const GLubyte* E = glGetString(GL_EXTENSIONS);
    // A null result leaves the text empty. If the platform list is empty too, nothing is cached
    // and the next call asks again.
    if (E) ExtensionsText = reinterpret_cast<const char*>(E);
    const std::string Platform = PlatformGLExtensions();
    if (!Platform.empty()) ExtensionsText += (ExtensionsText.empty() ? "" : " ") + Platform;
  }
  // A whole word of the space-separated list.
  size_t Pos = 0;
  // A plain search would also hit longer names. Looking for GL_EXT_texture in "GL_EXT_texture3D
  // GL_EXT_texture", the match at 0 ends at 14 before a "3" and is passed over; the next one at 17
  // follows a space and ends the text at 31, so it counts.
  while ((Pos = ExtensionsText.find(Name, Pos)) != std::string::npos) {
    const size_t End = Pos + Name.size();
    if ((Pos == 0 || ExtensionsText[Pos - 1] == ' ') && (End == ExtensionsText.size() || ExtensionsText[End] == ' '))
      return true;
    Pos = End;
  }
  return false;
}

int32_t TGLFeatures::MaxSkinJointsInUniforms() const {
  // Below 80 components the subtraction would go negative. This also gives 0 without shaders,
  // where the limit was never queried.
  if (MaxVertexUniformComponents < 80) return 0;
  // 1024 components give (1024 - 80) / 16 = 59 joints, rounded down. 4096 would give 251 and is
  // cut to 128.
  const int32_t Joints = (MaxVertexUniformComponents - 80) / 16;
  return Joints > 128 ? 128 : Joints;
}

// ---------------------------------------------------------------------------------------------
// Initialisation

void RegisterGLUtils() {
  TGLUtilsState& S = State();
  if (S.Registered) return;
  S.Registered = true;
  // The handler is added once and serves every later context, since ContextClose works on the
  // shared state and not on one features object.
  ApplicationProperties()->OnGLContextClose().Add(&ContextClose);
  // Added after: its close work runs before the features are freed.
  RegisterGLImages();
}

namespace {
// A software rasteriser (Mesa's llvmpipe, softpipe) allocates and frees large blocks on the heap
// for every draw call. With glibc's default trim threshold the freed top of the heap goes back
// to the kernel after each draw and is faulted in again by the next one, which costs more than
// the drawing itself when text or many controls make a few hundred draws a frame. Keep it.
void KeepHeapForSoftwareRasterizer(const std::string& Renderer) {
  static bool Done = false;
  // Done is set only after a software renderer was found, so a hardware context leaves the check
  // open for a later context, while the heap setting is applied at most once.
  if (Done) return;
  if (Renderer.find("llvmpipe") == std::string::npos && Renderer.find("softpipe") == std::string::npos) return;
  Done = true;
  // 64 shifted left by 20 is 67108864 bytes, that is 64 MiB.
  KeepHeapTop(size_t(64) << 20);
}
}  // namespace

// Needs a current context, because the version strings come from glGetString. It may run again for
// a new context: library and handlers are kept, version and features are rebuilt. On an exception
// during detection the holder stays empty.
void GLInitialize() {
  TGLUtilsState& S = State();
  RegisterGLUtils();
  // 1, 2. The GL library: kept loaded for the life of the process.
  if (!S.LibraryLoaded) {
    if (!LoadGLLibraryForLife()) throw EGLFeaturesError("Failed to load OpenGL(ES) library");
    S.LibraryLoaded = true;
  }
  // 3.
  SetGLVersion(nullptr);
  // glGetString returns null when it fails, and a std::string cannot be built from null, so that
  // case becomes empty text.
  auto Text = [](GLenum Name) {
    const GLubyte* T = glGetString(Name);
    return T ? std::string(reinterpret_cast<const char*>(T)) : std::string();
  };
  const std::string VersionText = Text(GL_VERSION);
  // Must precede the features, whose constructor throws without a version.
  SetGLVersion(std::make_unique<TGLVersion>(VersionText, Text(GL_VENDOR), Text(GL_RENDERER)));
  KeepHeapForSoftwareRasterizer(GLVersion()->Renderer);
  // 4. The constructor publishes the object as GLFeatures (before its memory figures).
  S.FeaturesHolder.reset();
  // The old object is gone before the new one is built, so nothing called during detection can
  // read the features of the previous context.
  S.Features = nullptr;
  S.FeaturesHolder = std::make_unique<TGLFeatures>();
  // 5.
  if (S.LogVerbose)
    LogWriteMultiline("Rendering Initialized", GLInformationString());
  else
    LogWrite("Rendering Initialized", GLInformationStringSummary() + " (for more info: LogGLInformationVerbose:=true)");
}

// ---------------------------------------------------------------------------------------------
// Report

std::string GLInformationStringSummary() {
  const TGLVersion* V = GLVersion();
  const TGLFeatures* F = GLFeatures();
  // Both are needed, so this works only between GLInitialize and the closing of the context.
  if (!V || !F) throw EGLFeaturesError("GLInformationStringSummary needs an initialized OpenGL context");
  std::string VendorPart;
  // The vendor is named only when it was recognised. Without it, a 4.6 context reads "OpenGL 4.6
  // (modern rendering: True)".
  if (V->VendorType != gvOther) VendorPart = std::string(" (") + VendorTypeToStr(V->VendorType) + ")";
  return Format("%s %d.%d%s (modern rendering: %s)", "OpenGL", V->Major, V->Minor, VendorPart,
                BoolText(!F->EnableFixedFunction));
}

// Builds the verbose report from the detected values, so it shows what the program will use and
// not always what the driver claims; a capped texture size appears as capped. A few entries, such
// as the extension list on 3.0 and later, are asked of GL again, so the context must still be
// current.
std::string GLInformationString() {
  const TGLVersion* V = GLVersion();
  TGLFeatures* F = GLFeatures();
  if (!V || !F) throw EGLFeaturesError("GLInformationString needs an initialized OpenGL context");
  const std::string NL = "\r\n";
  std::string R;
  R.reserve(16384);
  // Adds the line end itself. The longer Format texts carry their inner line ends but not the last
  // one.
  auto Line = [&](const std::string& L) { R += L + NL; };
  auto Section = [&](const std::string& Title) {
    Line(std::string(40, '-'));
    Line(Title);
    Line("");
  };
  auto BoolLine = [&](const char* Label, bool Value) { Line(std::string(Label) + BoolText(Value)); };
  auto IntLine = [&](const char* Label, int64_t Value) { Line(std::string(Label) + IntToStr(Value)); };

  Line("OpenGL information (detected by " + ApplicationName() + "):");
  Line("");

  Section("Basic information:");
  Line(std::string("  Context requested: ") + CapabilitiesToStr(TGLFeatures::RequestCapabilities()));
  Line("");
  Line("  Version string: " + V->VersionString);
  Line(Format("  Version parsed: major: %d, minor: %d, release exists: %s, release: %d, vendor-specific information: "
              "\"%s\"",
              V->Major, V->Minor, BoolText(V->ReleaseExists), V->Release, V->VendorVersion));
  Line(Format("  Version in suffix, specific to vendor: major: %d, minor: %d, release: %d\r\n\r\n  Vendor string: "
              "%s\r\n  Vendor type: %s\r\n  Special vendors:\r\n    Fglrx: %s\r\n    Mesa: %s\r\n\r\n  Renderer: %s",
              V->VendorMajor, V->VendorMinor, V->VendorRelease, V->Vendor, VendorTypeToStr(V->VendorType),
              BoolText(V->Fglrx), BoolText(V->Mesa), V->Renderer));
  Line("");

  Section("Determined versions:");
  BoolLine("  1.2: ", F->Version_1_2);
  BoolLine("  1.3: ", F->Version_1_3);
  BoolLine("  1.4: ", F->Version_1_4);
  BoolLine("  1.5: ", F->Version_1_5);
  BoolLine("  2.0: ", F->Version_2_0);
  BoolLine("  2.1: ", F->Version_2_1);
  BoolLine("  3.0: ", F->Version_3_0);
  BoolLine("  3.1: ", F->Version_3_1);
  BoolLine("  3.2: ", F->Version_3_2);
  BoolLine("  3.3: ", F->Version_3_3);
  BoolLine("  4.0: ", F->Version_4_0);
  Line("");

  // Lists the set in enumeration order, as "[A, B]", or "[]" when it is empty.
  std::string Compressions = "[";
  bool First = true;
  for (int I = 0; I < TextureCompressionCount; ++I) {
    const auto C = static_cast<TTextureCompression>(I);
    if (!F->TextureCompression.Contains(C)) continue;
    if (!First) Compressions += ", ";
    First = false;
    Compressions += TextureCompressionInfo(C).Name;
  }
  Compressions += "]";

  std::string ExtensionList;
  // Mirrors the two routes of HasExtension: numbered entries from 3.0 on, the raw text before.
  if (F->Version_3_0) {
    const GLint Count = GLGetInteger(GL_NUM_EXTENSIONS);
    ExtensionList = Format("%d extensions: ", Count);
    for (GLint I = 0; I < Count; ++I) {
      const GLubyte* E = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(I));
      ExtensionList += Format("(%d) %s ", I, E ? reinterpret_cast<const char*>(E) : "");
    }
  } else {
    if (F->ExtensionsText.empty()) F->HasExtension("GL_ARB_multitexture");  // reads the text
    ExtensionList = F->ExtensionsText;
  }

  Section("Features:");
  BoolLine("  Shaders (GLSL): ", F->Shaders);
  BoolLine("  Multi-texturing: ", F->UseMultiTexturing);
  BoolLine("  Framebuffer Object: ", F->Framebuffer);
  BoolLine("  Multi-sampling for FBO buffers and textures: ", F->FBOMultiSampling);
  BoolLine("  Vertex Buffer Object: ", F->VertexBufferObject);
  BoolLine("  Vertex Array Object: ", F->VertexArrayObject);
  BoolLine("  GenerateMipmap available (and reliable): ", HasGenerateMipmap());
  BoolLine("  Cube map textures: ", F->TextureCubeMap);
  Line("  Compressed textures supported: " + Compressions);
  BoolLine("  3D textures: ", F->Texture3D);
  BoolLine("  Textures non-power-of-2: ", F->TextureNonPowerOfTwo);
  BoolLine("  Blend constant parameter: ", F->BlendConstant);
  BoolLine("  Float textures: ", F->TextureFloat);
  BoolLine("  Linear filtering of float textures: ", F->TextureFloatLinear);
  BoolLine("  Depth textures: ", F->TextureDepth);
  BoolLine("  Shadow samplers (necessary for shadow maps): ", F->TextureDepthCompare);
  BoolLine("  Packed depth + stencil: ", F->PackedDepthStencil);
  BoolLine("  Texture Modern Formats + Swizzle: ", F->TextureModernFormatsAndSwizzle);
  BoolLine("  Shadow Volumes Possible (stencil buffer, two-sided stencil operations): ", F->ShadowVolumesPossible);
  BoolLine("  Occlusion Query: ", F->OcclusionQuery);
  BoolLine("  Texture Max Level: ", F->TextureMaxLevel);
  BoolLine("  Transform Feedback Varyings: ", F->TransformFeedback);
  Line("");
  BoolLine("  Necessary to use deprecated fixed-function pipeline: ", F->EnableFixedFunction);
  Line("");
  Line("  All extensions: " + ExtensionList);
  Line("");

  Section("Bugs:");
  Line(Format("  Buggy VBO: %s\r\n  Buggy FBO rendering to multi-sampling texture: %s\r\n  Buggy FBO rendering to cube "
              "map texture: %s\r\n  Buggy swap buffers with non-standard glViewport: %s\r\n  Buggy 32-bit depth buffer: "
              "%s\r\n  Buggy GLSL gl_FrontFacing: %s\r\n  Buggy GLSL read varying: %s\r\n  Buggy Texture Size Above "
              "2048: %s\r\n  Buggy Shader Bump Mapping num_steps: %s",
              BoolText(V->BuggyVBO), BoolText(V->BuggyFBOMultiSampling), BoolText(V->BuggyFBOCubeMap),
              BoolText(V->BuggySwapNonStandardViewport), BoolText(V->BuggyDepth32), BoolText(V->BuggyGLSLFrontFacing),
              BoolText(V->BuggyGLSLReadVarying), BoolText(V->BuggyTextureSizeAbove2048),
              BoolText(V->BuggyShaderBumpMappingNumSteps)));
  Line("");

  Section("Current buffers bit depths:");
  Line(Format("  Color buffer (red, green, blue, alpha): %d / %d / %d / %d", F->RedBits, F->GreenBits, F->BlueBits,
              F->AlphaBits));
  IntLine("  Depth: ", F->DepthBits);
  IntLine("  Stencil: ", F->StencilBits);
  BoolLine("  Double buffer: ", F->DoubleBuffer);
  BoolLine("  Multi-sampling (full-screen anti-aliasing) possible: ", F->Multisample);
  Line("    Current: " + IntToStr(F->CurrentMultiSampling) + " samples per pixel");
  Line("");

  Section("Limits:");
  IntLine("  Max clip planes: ", F->MaxClipPlanes);
  IntLine("  Max lights (fixed-function limit): ", F->MaxLights);
  IntLine("  Max texture size: ", F->MaxTextureSize);
  Line(Format("  Max viewport dims (width, height): %d %d", F->MaxViewportDimensions.X, F->MaxViewportDimensions.Y));
  IntLine("  Max texture units (shader pipeline): ", F->MaxTextureUnitsShaders);
  IntLine("  Max texture units (fixed-function): ", F->MaxTextureUnitsFixedFunction);
  IntLine("  Max cube map texture size: ", F->MaxCubeMapTextureSize);
  IntLine("  Max 3d texture size: ", F->MaxTexture3DSize);
  Line("  Max texture max anisotropy: " + (F->TextureFilterAnisotropic
                                               ? FloatToStrWithDot(F->MaxTextureMaxAnisotropyEXT)
                                               : std::string("EXT_texture_filter_anisotropic not available")));
  Line("  Occlusion query counter bits: " +
       (F->OcclusionQuery ? IntToStr(F->QueryCounterBits) : std::string("Occlusion query not available")));
  IntLine("  Max renderbuffer size: ", F->MaxRenderbufferSize);
  Line("  Max line width: " + F->LineWidthRange.ToString());
  IntLine("  Max fragment uniform components: ", F->MaxFragmentUniformComponents);
  IntLine("  Max vertex uniform components: ", F->MaxVertexUniformComponents);
  IntLine("  Max skin joints in uniforms: ", F->MaxSkinJointsInUniforms());
  Line("");

  Section("Memory:");
  const TGLMemoryInfo* M = F->Memory.get();
  // The features are published before Memory is assigned, so a report made in between finds null
  // here.
  if (M) {
    const std::pair<const char*, int32_t> Figures[] = {
        {"Dedicated video memory", M->Dedicated},
        {"Total available memory", M->TotalAvailable},
        {"Currently available dedicated video memory", M->CurrentAvailable},
        {"VBO free memory", M->VboFree},
        {"Texture free memory", M->TextureFree},
        {"Renderbuffer free memory", M->RenderbufferFree},
    };
    // Figures of zero are left out, which hides those of an absent extension. The division drops
    // the remainder: 8388608 kb prints as 8192 mb and 1535 kb as 1 mb.
    for (const auto& [Label, Value] : Figures)
      if (Value != 0) R += Format("  %s: %d mb (%d kb)\r\n", Label, Value / 1024, Value);
  }

  // The report makes GL queries of its own, so errors from them are raised here and not blamed on
  // later code.
  CheckGLErrors("End of GLInformationString");
  return R;
}

// ---------------------------------------------------------------------------------------------
// Debug output

namespace {

// Carries the calling convention the driver expects and passes everything on to GLDebugCallback.
// If that throws, the message is dropped and the GL call goes on.
void APIENTRY DebugCallbackForGL(GLenum Source, GLenum Type, GLuint Id, GLenum Severity, GLsizei Length,
                                 const GLchar* Message, const void* UserParam) {
  // Nothing may leave this function: the driver's frames are below it.
  try {
    GLDebugCallback(Source, Type, Id, Severity, Length, Message, UserParam);
  } catch (...) {
  }
}

// This and the two functions below turn GL's debug enums into words for the log; a value they do
// not list becomes "Unknown" instead of failing.
const char* DebugSourceText(uint32_t Source) {
  switch (Source) {
    case GL_DEBUG_SOURCE_API: return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "Window System";
    case GL_DEBUG_SOURCE_SHADER_COMPILER: return "Shader Compiler";
    case GL_DEBUG_SOURCE_THIRD_PARTY: return "3rd Party";
    case GL_DEBUG_SOURCE_APPLICATION: return "Application";
    case GL_DEBUG_SOURCE_OTHER: return "Other";
  }
  return "Unknown";
}

const char* DebugTypeText(uint32_t Type) {
  switch (Type) {
    case GL_DEBUG_TYPE_ERROR: return "GL error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "Attempted use of deprecated features";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "Triggering of undefined behavior";
    case GL_DEBUG_TYPE_PORTABILITY: return "Portability issue";
    case GL_DEBUG_TYPE_PERFORMANCE: return "Performance notification";
    case GL_DEBUG_TYPE_OTHER: return "Other";
    case GL_DEBUG_TYPE_MARKER: return "Marker";
    case GL_DEBUG_TYPE_PUSH_GROUP: return "Group push";
    case GL_DEBUG_TYPE_POP_GROUP: return "Group pop";
  }
  return "Unknown";
}

const char* DebugSeverityText(uint32_t Severity) {
  switch (Severity) {
    case GL_DEBUG_SEVERITY_HIGH: return "High";
    case GL_DEBUG_SEVERITY_MEDIUM: return "Medium";
    case GL_DEBUG_SEVERITY_LOW: return "Low";
    case GL_DEBUG_SEVERITY_NOTIFICATION: return "Notification";
  }
  return "Unknown";
}

}  // namespace

// Sorts a driver message into one of three outcomes: an error is parked, a notification is
// dropped, the rest is logged. A GL error with id 1282 and high severity starts as "OpenGL debug:
// API, GL error, 1282, High: " followed by the driver's text.
void GLDebugCallback(uint32_t Source, uint32_t Type, uint32_t Id, uint32_t Severity, int32_t Length,
                     const char* Message, const void* UserParam) {
  const std::string Text = Format("OpenGL debug: %s, %s, %d, %s: %s", DebugSourceText(Source), DebugTypeText(Type),
                                  static_cast<int64_t>(Id), DebugSeverityText(Severity), Message ? Message : "");
  // Throwing here would achieve nothing, as DebugCallbackForGL swallows exceptions. The type is
  // tested before the severity, so an error is kept even when it is marked as a notification.
  if (Type == GL_DEBUG_TYPE_ERROR) {
    // Raised by the next CheckGLErrors (or GLRaisePendingDebugError), after the GL call.
    GLSetPendingDebugError(Text);
    return;
  }
  if (Severity != GL_DEBUG_SEVERITY_NOTIFICATION) LogWriteNoCategory(Text);
}

void GLEnableDebug() {
  TGLUtilsState& S = State();
  // Called while the features are detected, before they are published.
  TGLFeatures* F = S.Building ? S.Building : S.Features;
  // Debug output is an aid, so a context without the extension carries on silently; only an
  // announced extension without entry points is treated as a failure.
  if (!F || !F->HasExtension("GL_KHR_debug")) return;
  // The binding provides the entry points with the extension or with GL 4.3.
  const bool EntryPoints = epoxy_has_gl_extension("GL_KHR_debug") || epoxy_gl_version() >= 43;
  if (!EntryPoints) throw EGLFeaturesError("glDebugMessageCallback missing");
  // Synchronous output makes the driver call back on the calling thread before the GL call
  // returns, so a parked error is already there when the next CheckGLErrors looks for it.
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(&DebugCallbackForGL, nullptr);
  LogWriteNoCategory("OpenGL(ES) debugging enabled, expect extra log messages");
}

}  // namespace tavrel
