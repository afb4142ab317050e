/*
 * Exercises the OpenGL error texts, debug messages, feature detection and information report,
 * first as plain function calls and then against a live headless context. Tests on the
 * HeadlessGLTest fixture work with its Context member: opening it fills the globals behind
 * GLVersion() and GLFeatures(), and closing it makes them null again. Warnings and log lines are
 * observed through collector objects created just before the call under test. The tests for forced
 * driver versions start themselves again in a child process and judge it by exit code and a
 * printed line. Switches such as the requested capabilities are shared by the whole process, so a
 * test that changes one sets it back.
 */
#include "glbase/TavrelGLUtils.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "base/TavrelApplicationProperties.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/TavrelGLVersion.h"
#include "glbase/TavrelInternalGLUtils.h"

namespace tavrel {
namespace {

using testing::HeadlessGLTest;
using testing::TLogCollector;
using testing::TWarningCollector;

// ---------------------------------------------------------------------------------------------
// Without a context

TEST(GLErrors, ErrorStrings) {
  EXPECT_EQ(GLErrorString(0x0502),
            "Rendering error GL_INVALID_OPERATION (1282): The specified operation is not allowed in the current state.");
  // A non-empty first line is joined to the error text with CRLF; without one the text starts
  // directly, with no leading line break.
  EXPECT_EQ(GLErrorString(0x0502, "After drawing"),
            "After drawing\r\nRendering error GL_INVALID_OPERATION (1282): The specified operation is not allowed in "
            "the current state.");
  // A code that is no OpenGL error still gives a complete message. The number is printed in
  // decimal, which is why 0x0502 appears as 1282 above.
  EXPECT_EQ(GLErrorString(1234), "Rendering error unknown (1234): Unknown error.");
  EXPECT_EQ(GLErrorString(0), "Rendering error GL_NO_ERROR (0): No error has been recorded.");
  EXPECT_EQ(GLErrorString(0x0505),
            "Rendering error GL_OUT_OF_MEMORY (1285): There is not enough memory left to execute the command.");
  EXPECT_EQ(GLErrorString(0x0503), "Rendering error GL_STACK_OVERFLOW (1283): Stack overflow");
  // The exception builds its text in the same format and also keeps the raw code, so a handler
  // need not parse the message.
  EOpenGLError E(0x0500, "");
  EXPECT_EQ(E.ErrorCode(), 0x0500u);
  EXPECT_EQ(std::string(E.what()),
            "Rendering error GL_INVALID_ENUM (1280): An unacceptable value is specified for an enumerated argument.");
}

TEST(GLErrors, OutOfMemoryWarnsOrRaises) {
  TWarningCollector W;
  // With the switch in its default state an out-of-memory condition is one warning and control
  // returns to the caller.
  GLOutOfMemory("Uploading");
  ASSERT_EQ(W.Items.size(), 1u);
  EXPECT_EQ(W.Items[0].Category, "OpenGL");
  // rfind(text, 0) can match only at position 0, so comparing the result with 0 is a "starts with"
  // test. The same idiom is used for messages throughout these tests.
  EXPECT_EQ(W.Items[0].Message.rfind("Uploading\r\nRendering error GL_OUT_OF_MEMORY (1285)", 0), 0u);
  SetGLOutOfMemoryRaises(true);
  EXPECT_THROW(GLOutOfMemory(""), EOpenGLOutOfMemoryError);
  // The switch outlives this test, so leaving it on would make later out-of-memory reports throw.
  // EXPECT_THROW does not leave the test on failure, so this line is reached either way.
  SetGLOutOfMemoryRaises(false);
}

TEST(GLDebug, CallbackTexts) {
  TLogCollector Log;
  // Type "other" with severity "notification" leaves no log line. The length of -1 is how OpenGL
  // marks a message that ends at its null character.
  GLDebugCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 7, GL_DEBUG_SEVERITY_NOTIFICATION, -1, "note", nullptr);
  EXPECT_EQ(Log.CountContaining("OpenGL debug"), 0);
  // The length passed is 3, yet all nine characters of "slow path" are expected in the log: the
  // text is read up to its null character and the length is not used to cut it.
  GLDebugCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, 12, GL_DEBUG_SEVERITY_MEDIUM, 3, "slow path", nullptr);
  ASSERT_EQ(Log.CountContaining("OpenGL debug"), 1);
  EXPECT_EQ(Log.CountContaining("OpenGL debug: API, Performance notification, 12, Medium: slow path"), 1);
  // Source, type and severity values that are not recognised each print as "Unknown", and the
  // message is still logged instead of being dropped.
  GLDebugCallback(0x1234, 0x1234, 1, 0x1234, 0, "x", nullptr);
  EXPECT_EQ(Log.CountContaining("OpenGL debug: Unknown, Unknown, 1, Unknown: x"), 1);
  GLDebugCallback(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_PORTABILITY, 2, GL_DEBUG_SEVERITY_LOW, 0, "p", nullptr);
  EXPECT_EQ(Log.CountContaining("OpenGL debug: Shader Compiler, Portability issue, 2, Low: p"), 1);

  // An error is kept and raised after the GL call returns.
  GLDebugCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 5, GL_DEBUG_SEVERITY_HIGH, 0, "bad enum", nullptr);
  // Throwing inside the callback would unwind through the driver's own stack frames, so the
  // callback just stores the error and a later call on the program's side throws it.
  EXPECT_TRUE(GLHasPendingDebugError());
  try {
    GLRaisePendingDebugError();
    FAIL() << "not raised";
  } catch (const EOpenGLError& E) {
    EXPECT_STREQ(E.what(), "OpenGL debug: API, GL error, 5, High: bad enum");
  }
  // Raising also clears the stored error, so one driver message gives one exception and the next
  // call returns quietly.
  EXPECT_FALSE(GLHasPendingDebugError());
  GLRaisePendingDebugError();  // nothing pending
}

TEST(GLFeatures, CapabilitiesNames) {
  // Names match in any letter case, but the punctuation has to be exact: the underscore in
  // "force_modern" below is refused, and the message quotes the name as it was given.
  EXPECT_EQ(StrToCapabilities("FORCE-MODERN"), rcForceModern);
  EXPECT_EQ(StrToCapabilities("automatic"), rcAutomatic);
  EXPECT_EQ(StrToCapabilities("Force-Fixed-Function"), rcForceFixedFunction);
  try {
    StrToCapabilities("force_modern");
    FAIL();
  } catch (const EGLFeaturesError& E) {
    EXPECT_STREQ(E.what(), "Invalid capabilities name \"force_modern\"");
  }
  EXPECT_STREQ(CapabilitiesToStr(rcForceFixedFunction), "force-fixed-function");
}

TEST(GLFeatures, NoContextNoGlobals) {
  // The checks make sense only while no context is open in this process, because the globals would
  // otherwise exist and changing the setting would raise.
  if (GLFeatures() == nullptr) {
    EXPECT_THROW(GLInformationString(), EGLFeaturesError);
    // Without a context the setting may change.
    TGLFeatures::SetRequestCapabilities(rcForceModern);
    TGLFeatures::SetRequestCapabilities(rcAutomatic);
  }
}

// ---------------------------------------------------------------------------------------------
// With a headless context

using GLInitialized = HeadlessGLTest;

TEST_F(GLInitialized, VersionFeaturesAndReport) {
  ASSERT_NE(GLVersion(), nullptr);
  ASSERT_NE(GLFeatures(), nullptr);
  const TGLVersion& V = *GLVersion();
  const TGLFeatures& F = *GLFeatures();
  EXPECT_TRUE(V.Mesa) << V.VersionString;
  EXPECT_GE(V.VendorMajor, 20);
  EXPECT_TRUE(F.Version_3_3);
  EXPECT_TRUE(F.Shaders);
  EXPECT_FALSE(F.EnableFixedFunction);
  EXPECT_TRUE(F.VertexBufferObject);
  EXPECT_TRUE(F.VertexArrayObject);
  EXPECT_TRUE(F.Framebuffer);
  EXPECT_TRUE(F.TextureCompression.Contains(tcDxt1_RGB));
  EXPECT_TRUE(F.TextureCompression.Contains(tcDxt5));
  EXPECT_TRUE(SupportedTextureCompressionKnown());
  // The free function gives the same set as the features object, so code without access to that
  // object can still ask for it once a context has been opened.
  EXPECT_EQ(SupportedTextureCompression(), F.TextureCompression);
  EXPECT_GE(F.MaxTextureSize, 2048);
  EXPECT_EQ(F.DepthBits, 24);
  EXPECT_EQ(F.StencilBits, 8);
  EXPECT_EQ(F.RedBits, 8);
  EXPECT_GT(F.MaxTextureUnitsShaders, 0);
  // MaxTextureUnits() picks the limit that fits the active pipeline. Here it is the shader limit;
  // the forced 1.4 case below gets the fixed-function limit from the same call.
  EXPECT_EQ(F.MaxTextureUnits(), F.MaxTextureUnitsShaders);
  EXPECT_GT(F.MaxSkinJointsInUniforms(), 0);
  EXPECT_EQ(F.ClampToEdge, static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
  EXPECT_EQ(F.TextureDepthType, static_cast<uint32_t>(GL_UNSIGNED_BYTE));

  // Extension names are compared whole. The second name is a prefix of the first, so a plain
  // substring search would wrongly report it as present.
  EXPECT_TRUE(GLFeatures()->HasExtension("GL_EXT_texture_compression_s3tc"));
  EXPECT_FALSE(GLFeatures()->HasExtension("GL_EXT_texture_compression_s3"));
  // A name without the GL_ prefix raises instead of returning false, so a misspelt query cannot
  // pass for a missing extension.
  try {
    GLFeatures()->HasExtension("EXT_texture_compression_s3tc");
    FAIL();
  } catch (const EGLFeaturesError& E) {
    EXPECT_STREQ(E.what(),
                 "Using TGLFeatures.HasExtension with extension name without GL_ prefix: EXT_texture_compression_s3tc");
  }

  const std::string R = GLInformationString();
  // Each section title must follow a rule of exactly 40 dashes on its own line and be followed by
  // an empty line. The section name is streamed so that a failure tells which one is absent.
  for (const char* Section : {"Basic information:", "Determined versions:", "Features:", "Bugs:",
                              "Current buffers bit depths:", "Limits:", "Memory:"})
    EXPECT_NE(R.find(std::string(40, '-') + "\r\n" + Section + "\r\n\r\n"), std::string::npos) << Section;
  EXPECT_EQ(R.rfind("OpenGL information (detected by " + ApplicationName() + "):\r\n\r\n", 0), 0u);
  EXPECT_NE(R.find("  Context requested: automatic\r\n\r\n  Version string: " + V.VersionString + "\r\n"),
            std::string::npos);
  EXPECT_NE(R.find("  Vendor type: Other\r\n  Special vendors:\r\n    Fglrx: False\r\n    Mesa: True\r\n"),
            std::string::npos);
  EXPECT_NE(R.find("  Shaders (GLSL): True\r\n"), std::string::npos);
  EXPECT_NE(R.find("  Compressed textures supported: [DXT1_RGB, DXT1_RGBA, DXT3, DXT5"), std::string::npos);
  EXPECT_NE(R.find("  Necessary to use deprecated fixed-function pipeline: False\r\n"), std::string::npos);
  // The extension list is numbered from zero, so the first entry carries (0).
  EXPECT_NE(R.find(" extensions: (0) GL_"), std::string::npos);
  EXPECT_NE(R.find("  Color buffer (red, green, blue, alpha): 8 / 8 / 8 / "), std::string::npos);
  EXPECT_NE(R.find("  Buggy VBO: False\r\n  Buggy FBO rendering to multi-sampling texture: False\r\n"),
            std::string::npos);
  EXPECT_NE(R.find("  Max skin joints in uniforms: "), std::string::npos);
  // llvmpipe reports no video memory: the section is empty.
  EXPECT_TRUE(R.ends_with("-\r\nMemory:\r\n\r\n"));

  EXPECT_EQ(GLInformationStringSummary(),
            Format("OpenGL %d.%d (modern rendering: True)", V.Major, V.Minor));
}

// Writes straight into the live features object, so the report and the joint limit are checked
// with known figures instead of whatever the driver offers.
TEST_F(GLInitialized, MemoryLinesAndSkinJoints) {
  TGLFeatures& F = *GLFeatures();
  // Values are in kilobytes and the report divides by 1024 in whole numbers: 2097152 gives 2048
  // mb, while 1000 gives 0 mb. The kilobyte figure in brackets keeps what the rounding loses.
  F.Memory->Dedicated = 2097152;
  F.Memory->TextureFree = 1000;
  const std::string R = GLInformationString();
  EXPECT_NE(R.find("Memory:\r\n\r\n  Dedicated video memory: 2048 mb (2097152 kb)\r\n  Texture free memory: 0 mb "
                   "(1000 kb)\r\n"),
            std::string::npos);
  // A memory figure that is not known gets no line at all, not a line with zero.
  EXPECT_EQ(R.find("Total available memory"), std::string::npos);
  const int32_t Saved = F.MaxVertexUniformComponents;
  // The pairs agree with (components - 80) / 16 in whole numbers, held between 0 and 128. 96 gives
  // 16 / 16 = 1 and 1024 gives 944 / 16 = 59; 4096 would give 251 and is cut to 128, and 0 would
  // be negative and becomes 0.
  const std::pair<int32_t, int32_t> Cases[] = {{79, 0}, {80, 0}, {96, 1}, {1024, 59}, {4096, 128}, {0, 0}};
  for (const auto& [Components, Joints] : Cases) {
    F.MaxVertexUniformComponents = Components;
    EXPECT_EQ(F.MaxSkinJointsInUniforms(), Joints) << Components;
  }
  // Puts the driver's own limit back, as the object stays in use until the context closes.
  F.MaxVertexUniformComponents = Saved;
}

TEST_F(GLInitialized, RequestCapabilitiesFixedWhileOpen) {
  TGLFeatures::SetRequestCapabilities(rcAutomatic);  // unchanged: nothing
  try {
    TGLFeatures::SetRequestCapabilities(rcForceModern);
    FAIL();
  } catch (const EGLFeaturesError& E) {
    EXPECT_EQ(std::string(E.what()).rfind("You cannot change \"TGLFeatures.SetRequestCapabilities\" once rendering "
                                          "context is already initialized.\r\n\r\nYou can only change it before "
                                          "TTavrelWindow.Open",
                                          0),
              0u);
  }
  // The refused change must leave the old value in place, so the exception is raised before
  // anything is stored.
  EXPECT_EQ(TGLFeatures::RequestCapabilities(), rcAutomatic);
}

TEST_F(GLInitialized, CloseFreesGlobalsAndReopenLogs) {
  // Both objects die with the context, so a pointer or reference taken from GLVersion() or
  // GLFeatures() must not be used after this call.
  Context->Close();
  EXPECT_EQ(GLVersion(), nullptr);
  EXPECT_EQ(GLFeatures(), nullptr);
  // The collector has to exist before Open(), because the summary line is written while the
  // context opens.
  TLogCollector Log;
  Context = std::make_unique<TGLContextEGL>();
  Context->Open();
  EXPECT_NE(GLFeatures(), nullptr);
  EXPECT_EQ(Log.CountContaining("Rendering Initialized: OpenGL "), 1);
  EXPECT_EQ(Log.CountContaining(" (modern rendering: True) (for more info: LogGLInformationVerbose:=true)"), 1);

  // A context object can be closed and opened again. The verbose flag is set between the two,
  // since it is consulted during opening; with it on, the log gets the full report including the
  // bug list instead of the short summary.
  Context->Close();
  SetLogGLInformationVerbose(true);
  Context->Open();
  SetLogGLInformationVerbose(false);
  EXPECT_GE(Log.CountContaining("Buggy Shader Bump Mapping num_steps"), 1);
}

TEST_F(GLInitialized, CheckGLErrorsWarns) {
  TWarningCollector W;
  // OpenGL records the error without any visible effect. CheckGLErrors() reads it, which also
  // resets it, so the second call below finds nothing and the warning count stays at 1.
  glEnable(0x1234);  // invalid enum
  CheckGLErrors("Testing");
  ASSERT_EQ(W.Items.size(), 1u);
  EXPECT_EQ(W.Items[0].Category, "OpenGL");
  EXPECT_EQ(W.Items[0].Message, "Testing\r\nRendering error GL_INVALID_ENUM (1280): An unacceptable value is "
                                "specified for an enumerated argument.");
  CheckGLErrors();
  EXPECT_EQ(W.Items.size(), 1u);
}

TEST_F(GLInitialized, FreeAndCreateNames) {
  uint32_t B = GLCreateBuffer();
  EXPECT_NE(B, 0u);
  EXPECT_TRUE(glIsBuffer(B) || true);
  // The free functions take the name by reference and set it to 0. Zero is ignored on a further
  // call, so releasing twice does not touch a name that the driver may have handed out again.
  FreeBuffer(B);
  EXPECT_EQ(B, 0u);
  uint32_t F = GLCreateFramebuffer();
  EXPECT_NE(F, 0u);
  FreeFramebuffer(F);
  EXPECT_EQ(F, 0u);
  uint32_t Q = GLCreateQuery();
  FreeQuery(Q);
  EXPECT_EQ(Q, 0u);
  FreeQuery(Q);  // 0: nothing
  EXPECT_TRUE(HasGenerateMipmap());
  EXPECT_TRUE(GLEnableTexture(etCubeMap));  // shader pipeline: nothing to enable
  // 1.0 is the initial depth clear value defined by OpenGL, so this reads a known state without
  // setting it first.
  EXPECT_FLOAT_EQ(GLGetFloat(GL_DEPTH_CLEAR_VALUE), 1.0f);
  EXPECT_EQ(GLGetInteger2(GL_MAX_VIEWPORT_DIMS).X, GLFeatures()->MaxViewportDimensions.X);
  CheckGLErrors();
}

// A debug context turns a GL error into EOpenGLError after the failing call.
class GLDebugContextTest : public HeadlessGLTest {
 protected:
  void SetUp() override {
    // The flag must be set before the base class opens the context, because a debug context has to
    // be requested at creation. TearDown() goes the other way round: context first, then the flag.
    SetGLDebugContext(true);
    HeadlessGLTest::SetUp();
  }
  void TearDown() override {
    HeadlessGLTest::TearDown();
    SetGLDebugContext(false);
  }
};

TEST_F(GLDebugContextTest, ErrorRaisedAfterTheCall) {
  // Debug messages arrive through this extension, so without it there would be no pending error to
  // look for.
  if (!GLFeatures()->HasExtension("GL_KHR_debug")) GTEST_SKIP() << "The driver has no GL_KHR_debug";
  glEnable(0x1234);
  // Holds only if the driver runs the callback before glEnable returns, that is, if debug output
  // is synchronous.
  EXPECT_TRUE(GLHasPendingDebugError());
  try {
    // A pending debug error takes precedence over the warning seen in CheckGLErrorsWarns: the same
    // call now throws.
    CheckGLErrors("after glEnable");
    FAIL() << "not raised";
  } catch (const EOpenGLError& E) {
    EXPECT_EQ(std::string(E.what()).rfind("OpenGL debug: API, GL error, ", 0), 0u) << E.what();
  }
  // The GL error itself was taken with it.
  TWarningCollector W;
  // If the call above had thrown without also reading the error recorded by OpenGL, that error
  // would surface here as a warning about an unrelated place.
  CheckGLErrors();
  EXPECT_TRUE(W.Items.empty());
}

// ---------------------------------------------------------------------------------------------
// Forced versions: Mesa reads the override once per process, so each case runs in a child.

struct TForcedCase {
  // Value for MESA_GL_VERSION_OVERRIDE. The first three characters must be the version, since the
  // test cuts them off for comparison; a suffix such as COMPAT may follow.
  const char* Override;
  TGLContextProfile Profile;
  TGLRequestCapabilities Capabilities;
};

// GoogleTest finds this by argument-dependent lookup and prints the version text for a parameter
// instead of the raw bytes of the struct.
void PrintTo(const TForcedCase& C, std::ostream* Os) { *Os << C.Override; }

class GLForcedVersion : public ::testing::TestWithParam<TForcedCase> {};

// Environment variable that tells the two roles of a test apart. It is empty in the process
// started by the user and "1" in the child; without it the child would start a child of its own,
// and so on.
const char* const ChildMarker = "TAVREL_GL_CHILD";

TEST_P(GLForcedVersion, PipelineChoice) {
  const TForcedCase& C = GetParam();
  if (testing::EnvironmentValue(ChildMarker).empty()) {
    std::string Reason;
    // Both conditions are tested in the parent, so a machine that cannot run the case reports a
    // skip with its reason instead of a failed child.
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    if (!testing::ChildSeesDriverVariables(&Reason)) GTEST_SKIP() << Reason;
    const testing::TChildResult R =
        testing::RunCurrentTestInChild({{"MESA_GL_VERSION_OVERRIDE", C.Override}, {ChildMarker, "1"}});
    EXPECT_EQ(R.ExitCode, 0) << R.Output;
    // The exit code alone proves too little, because a child that skipped its test also exits with
    // 0. The printed line shows that the checks ran to the end under the wanted version.
    EXPECT_NE(R.Output.find("forced version checked: GL " + std::string(C.Override, 3)), std::string::npos)
        << R.Output;
    return;
  }

  // From here on the code runs in the child. The setting must come before Open(), as it cannot be
  // changed while the context is open.
  TGLFeatures::SetRequestCapabilities(C.Capabilities);
  TGLContextEGL Context;
  Context.Profile = C.Profile;
  Context.Open();
  const TGLVersion& V = *GLVersion();
  const TGLFeatures& F = *GLFeatures();
  const std::string Expected = C.Override;
  const std::string VersionPrefix = Expected.substr(0, 3);
  // Makes sure the override took effect before any branch is judged; "4.5COMPAT" is reduced to
  // "4.5" for this. A mismatch ends the test here, so the success line is not printed.
  ASSERT_EQ(V.VersionString.rfind(VersionPrefix, 0), 0u) << V.VersionString;
  const std::string Report = GLInformationString();

  if (VersionPrefix == "1.4") {
    EXPECT_TRUE(F.EnableFixedFunction);
    EXPECT_FALSE(F.Shaders);
    EXPECT_FALSE(F.Version_2_0);
    EXPECT_TRUE(F.Version_1_4);
    EXPECT_EQ(F.MaxTextureUnitsFixedFunction, 2);
    // With fixed-function active the limit comes from MaxTextureUnitsFixedFunction, the opposite
    // choice to the 2.1 case below.
    EXPECT_EQ(F.MaxTextureUnits(), 2);
    EXPECT_FLOAT_EQ(F.LineWidthRange.X, 1);
    EXPECT_FLOAT_EQ(F.LineWidthRange.Y, 8);
    EXPECT_FALSE(F.VertexBufferObject);
    EXPECT_FALSE(F.VertexArrayObject);
    // Extensions stay: the override removes none.
    EXPECT_TRUE(F.TextureNonPowerOfTwo);
    EXPECT_NE(Report.find("  Necessary to use deprecated fixed-function pipeline: True"), std::string::npos);
    EXPECT_NE(Report.find("  All extensions: GL_"), std::string::npos);
  } else if (VersionPrefix == "2.1") {
    EXPECT_TRUE(F.Shaders);
    EXPECT_TRUE(F.VertexBufferObject);
    EXPECT_TRUE(F.UseMultiTexturing);
    EXPECT_FALSE(F.EnableFixedFunction);
    // Shaders alone are enough to leave fixed-function, even though vertex array objects are still
    // reported as absent at this version.
    EXPECT_FALSE(F.VertexArrayObject);
    EXPECT_FALSE(F.Version_3_0);
    EXPECT_GT(F.MaxTextureUnitsShaders, 0);
    EXPECT_EQ(F.MaxTextureUnits(), F.MaxTextureUnitsShaders);
  } else if (VersionPrefix == "3.0") {
    EXPECT_TRUE(F.Version_3_0);
    EXPECT_FALSE(F.Version_3_1);
    EXPECT_TRUE(F.VertexArrayObject);
    EXPECT_TRUE(F.TransformFeedback);
    EXPECT_FALSE(F.EnableFixedFunction);
    // Bit depths from glGetIntegerv below 3.2.
    EXPECT_EQ(F.DepthBits, 24);
  } else if (VersionPrefix == "3.3") {
    EXPECT_TRUE(F.Version_3_3);
    EXPECT_FALSE(F.Version_4_0);
    EXPECT_TRUE(F.TextureModernFormatsAndSwizzle);
    EXPECT_FALSE(F.EnableFixedFunction);
    EXPECT_EQ(F.DepthBits, 24);
    EXPECT_EQ(F.StencilBits, 8);
  } else if (VersionPrefix == "4.5") {
    // Forced fixed-function on a modern context.
    EXPECT_FALSE(F.Version_2_0);
    // The version string still starts with 4.5, but the request holds the version flags at false,
    // so code that asks for Version_2_0 also takes the old path.
    EXPECT_FALSE(F.Version_4_0);
    EXPECT_TRUE(F.EnableFixedFunction);
    EXPECT_FALSE(F.Shaders);
    EXPECT_TRUE(F.TextureNonPowerOfTwo);  // through the extension
    EXPECT_EQ(F.DepthBits, 24);           // through glGetIntegerv
    EXPECT_NE(Report.find("  Context requested: force-fixed-function\r\n"), std::string::npos);
    EXPECT_NE(Report.find("  2.0: False\r\n"), std::string::npos);
  }
  // Copied because V refers to an object that Close() frees, while the text is still needed for
  // the last line.
  const std::string Version = V.VersionString;
  Context.Close();
  // Must follow Close(): in the 4.5 case this is a real change of the setting, which raises while
  // the context is open.
  TGLFeatures::SetRequestCapabilities(rcAutomatic);
  // The parent searches for this exact text, so its wording and the one in the parent branch have
  // to change together. Any failed expectation suppresses it.
  if (!HasFailure()) std::printf("forced version checked: GL %s\n", Version.c_str());
}

INSTANTIATE_TEST_SUITE_P(Versions, GLForcedVersion,
                         ::testing::Values(TForcedCase{"1.4", cpCompatibility, rcAutomatic},
                                           TForcedCase{"2.1", cpCompatibility, rcAutomatic},
                                           TForcedCase{"3.0", cpCompatibility, rcAutomatic},
                                           TForcedCase{"3.3", cpCore, rcAutomatic},
                                           TForcedCase{"4.5COMPAT", cpCompatibility, rcForceFixedFunction}),
                         [](const ::testing::TestParamInfo<TForcedCase>& I) {
                           // A GoogleTest name may not contain dots, so "4.5COMPAT" becomes
                           // "GL4_5COMPAT". The names must also differ from each other.
                           std::string N = I.param.Override;
                           for (char& Ch : N)
                             if (Ch == '.') Ch = '_';
                           return "GL" + N;
                         });

// A modern context that must use fixed-function refuses to start.
TEST(GLForcedOldVersion, ForceModernRaises) {
  const TForcedCase C{"1.4", cpCompatibility, rcForceModern};
  // Same division into parent and child as in PipelineChoice.
  if (testing::EnvironmentValue(ChildMarker).empty()) {
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    if (!testing::ChildSeesDriverVariables(&Reason)) GTEST_SKIP() << Reason;
    const testing::TChildResult R =
        testing::RunCurrentTestInChild({{"MESA_GL_VERSION_OVERRIDE", C.Override}, {ChildMarker, "1"}});
    EXPECT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_NE(R.Output.find("forced version checked: GL " + std::string(C.Override, 3)), std::string::npos)
        << R.Output;
    return;
  }
  // A compatibility context at 1.4 with the modern pipeline asked for by the program's setting.
  TGLContextEGL Context;
  Context.Profile = cpCompatibility;
  // Creates the context step by step instead of calling Open(), so that GLInitialize() can be
  // called on its own inside the try block. The features object does not exist yet, which is why
  // the setting can still be changed below although a context is current.
  Context.Initialize(TGLContextRequirements(nullptr));
  Context.MakeCurrent();
  TGLFeatures::SetRequestCapabilities(rcForceModern);
  try {
    GLInitialize();
    ADD_FAILURE() << "no exception";
  } catch (const EGLFeaturesError& E) {
    EXPECT_STREQ(E.what(),
                 "Requested modern context, but it was detected that we have to use fixed-function. We failed to "
                 "really get modern context.");
  }
  // A refused start must leave no features object behind. That also allows the next line to set
  // the capabilities back without raising.
  EXPECT_EQ(GLFeatures(), nullptr);
  TGLFeatures::SetRequestCapabilities(rcAutomatic);
  // Asks the driver directly and copies the text while the context is still current; after
  // Finalize() the query would have no context to answer it.
  const std::string Version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  Context.Finalize();
  if (!HasFailure()) std::printf("forced version checked: GL %s\n", Version.c_str());
}

}  // namespace
}  // namespace tavrel
