/*
 * Runs GLSL programs through compiling, linking, setting variables and release against a real
 * driver. Most tests attach small sources to a TGLSLProgram, link it, and compare exception texts,
 * collected warnings or values read back from GL. Linking comes before uniforms and attributes are
 * looked up. The source given to the driver may gain a version header, so several checks look at
 * the text after that step. A program belongs to the context it was created in, which the last
 * tests close or do without.
 */
#include "glbase/TavrelGLShaders.h"

#include <gtest/gtest.h>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLists.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/GLCallRecorder.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelVectorLists.h"

namespace tavrel {
namespace {

using testing::TWarningCollector;

using GLSLProgram = testing::HeadlessGLTest;

// The inputs all take part in the result, because a compiler may drop unused ones and looking them
// up would then fail. The fragment source does the same with its three flags.
const char* const VertexSource =
    "attribute vec4 position;\n"
    "attribute mat4 instance;\n"
    "uniform float scale;\n"
    "void main(void) { gl_Position = instance * position * scale; }\n";
const char* const FragmentSource =
    "uniform vec4 color;\n"
    "uniform bool flags[3];\n"
    "void main(void) { gl_FragColor = flags[0] && !flags[1] && flags[2] ? color : vec4(0.0); }\n";

// Returns a fixed text when nothing is raised, so a missing exception shows up as a mismatch in
// the caller's comparison.
std::string Message(const std::function<void()>& F) {
  try {
    F();
  } catch (const std::exception& E) {
    return E.what();
  }
  return "(nothing raised)";
}

TEST_F(GLSLProgram, CompileErrorCarriesLogAndSource) {
  TGLSLProgram P;
  // The message is built as title, driver log, separator, then the source between two dashed
  // lines. The log differs between drivers, so the test fixes the parts around it and only
  // requires something in between.
  const std::string Bad = "void main(void) { this is not glsl; }\n";
  try {
    P.AttachVertexShader(Bad);
    FAIL() << "compiled";
  } catch (const EGLSLShaderCompileError& E) {
    const std::string M = E.what();
    EXPECT_EQ(M.rfind("Vertex shader not compiled:\r\n", 0), 0u) << M;
    const std::string Line(55, '-');
    // The source as the driver got it: with the version header of a 3.1+ context.
    const std::string Tail = "\r\n\r\nThe shader source code is below:\r\n" + Line + "\r\n#version 140\r\n";
    EXPECT_NE(M.find(Tail), std::string::npos) << M;
    EXPECT_TRUE(M.ends_with(Bad + "\r\n" + Line)) << M;
    // The driver's log comes between.
    EXPECT_GT(M.find(Tail), std::string("Vertex shader not compiled:\r\n").size());
  }
  // A shader that failed to compile must not stay on the program.
  EXPECT_TRUE(P.AttachedShaders().empty());
  EXPECT_FALSE(P.HasShader(stVertex));
}

TEST_F(GLSLProgram, VersionLines) {
  // A version line at the start, or after a CR or an LF, is kept as it is: the compile error
  // then shows no header.
  const std::string Cases[] = {"#version 330\nvoid main(void) { error }\n",
                               "// comment\r#version 330\nvoid main(void) { error }\n",
                               "// comment\n#version 330\nvoid main(void) { error }\n"};
  for (const std::string& Source : Cases) {
    TGLSLProgram P;
    const std::string M = Message([&] { P.AttachShader(stFragment, Source); });
    // The marker belongs to the added header, so its absence shows the source went out unchanged.
    // The broken body is there to make the driver refuse it and the error quote the source.
    EXPECT_EQ(M.find("TAVREL_GLSL_VERSION_UPGRADE"), std::string::npos) << Source;
    EXPECT_EQ(M.rfind("Fragment shader not compiled:", 0), 0u);
  }
  TGLSLProgram P;
  // Leading spaces keep this from counting as a version line, so the header is added and its
  // defines appear in the quoted source.
  const std::string M = Message([&] { P.AttachShader(stFragment, "  #version 330\nvoid main(void) { error }\n"); });
  EXPECT_NE(M.find("#define gl_FragColor tavrel_FragColor\r\nout mediump vec4 tavrel_FragColor;\r\n"), std::string::npos);
  // Without the upgrade a version-less source goes as it is.
  SetAutoUpgradeGLSLVersion(false);
  const std::string Plain = Message([&] { P.AttachShader(stFragment, "void main(void) { error }\n"); });
  // Restored before the check, since the switch is global.
  SetAutoUpgradeGLSLVersion(true);
  EXPECT_EQ(Plain.find("#version"), std::string::npos);
}

// Leading "#extension" lines go between the header's version line and its declarations (the
// driver refuses them after a declaration); a later one stays where it is.
TEST_F(GLSLProgram, LeadingExtensionsPrecedeTheHeader) {
  const std::string Extension = "#extension GL_ARB_texture_multisample : enable\r\n";
  const std::string Body = "uniform sampler2DMS s;\nvoid main(void) { gl_FragColor = texelFetch(s, ivec2(0), 0); }\n";
  // The empty line between the two extension lines does not end the leading run; both end up ahead
  // of the defines.
  const std::string Compiled = GLSLCompiledSource(stFragment, Extension + "\n" + Extension + Body);
  ASSERT_EQ(Compiled.rfind("#version 140\r\n" + Extension + "\n" + Extension + "#define TAVREL_GLSL_VERSION_UPGRADE", 0),
            0u)
      << Compiled;
  EXPECT_TRUE(Compiled.ends_with("out mediump vec4 tavrel_FragColor;\r\n#define shadowsPrecision\r\n" + Body));
  TGLSLProgram P;
  // Compiling the same kind of source for real shows that the driver accepts this order.
  P.AttachFragmentShader(Extension + Body);
  EXPECT_TRUE(P.HasShader(stFragment));
  // A source of extension lines only, without a final line break, still ends its line.
  EXPECT_EQ(GLSLCompiledSource(stVertex, "#extension GL_ARB_shader_bit_encoding : enable")
                .rfind("#version 140\r\n#extension GL_ARB_shader_bit_encoding : enable\r\n#define", 0),
            0u);
  const std::string Later = "uniform float a;\n" + Extension;
  // Here a declaration comes first, so the header is put in front of the whole text and nothing
  // moves.
  EXPECT_TRUE(GLSLCompiledSource(stFragment, Later).ends_with("#define shadowsPrecision\r\n" + Later));
}

// Separates what is refused before linking, a missing vertex shader, from what the driver's linker
// refuses, whose log follows the program's name.
TEST_F(GLSLProgram, LinkErrors) {
  TGLSLProgram Fragment;
  Fragment.Name = "OnlyFragment";
  Fragment.AttachFragmentShader(FragmentSource);
  EXPECT_EQ(Message([&] { Fragment.Link(); }), "Vertex shader not attached");
  try {
    Fragment.Link();
  } catch (const EGLSLProgramLinkError&) {
  }

  TGLSLProgram Broken;
  Broken.Name = "Broken";
  // Declared, used and never defined: the linker refuses.
  Broken.AttachVertexShader("vec4 helper(void);\nvoid main(void) { gl_Position = helper(); }\n");
  const std::string M = Message([&] { Broken.Link(); });
  EXPECT_EQ(M.rfind("Shader \"Broken\" not linked:\r\n", 0), 0u) << M;
  EXPECT_GT(M.size(), std::string("Shader \"Broken\" not linked:\r\n").size());
  // A failed link leaves the program in a state where trying again raises the same kind of error.
  EXPECT_THROW(Broken.Link(), EGLSLProgramLinkError);

  // A fragment shader is optional: a vertex shader alone links.
  TGLSLProgram VertexOnly;
  VertexOnly.AttachVertexShader("void main(void) { gl_Position = vec4(0.0); }");
  VertexOnly.Link();
  EXPECT_TRUE(VertexOnly.RunningInHardware());
}

TEST_F(GLSLProgram, UniformsAndAttributes) {
  TGLSLProgram P;
  P.Name = "Test";
  P.AttachVertexShader(VertexSource);
  P.AttachFragmentShader(FragmentSource);
  P.Link();
  EXPECT_EQ(P.AttachedShaders().size(), 2u);

  TWarningCollector W;
  EXPECT_EQ(Message([&] { P.Attribute("missing_attribute"); }), "Attribute variable \"missing_attribute\" not found");
  EXPECT_THROW(P.Attribute("missing_attribute"), EGLSLAttributeNotFound);
  // The optional lookup reports absence as location -1, without an exception or a warning.
  EXPECT_EQ(P.AttributeOptional("missing_attribute").Location, -1);
  EXPECT_TRUE(W.Items.empty());

  // A missing uniform warns once per program and name.
  P.SetUniformSingle("missing", 1);
  P.SetUniformSingle("missing", 2);
  P.SetUniformSinglePolicy("Missing", 2, umWarning);  // another name
  P.SetUniformSinglePolicy("ignored", 2, umIgnore);
  P.SetUniformSinglePolicy("ignored", 2, umWarning);  // already recorded
  // Five attempts leave two warnings. Names are case-sensitive, so "Missing" counts separately,
  // and "ignored" was recorded under umIgnore, which also silences the later umWarning.
  ASSERT_EQ(W.Items.size(), 2u);
  EXPECT_EQ(W.Items[0].Category, "GLSL");
  EXPECT_EQ(W.Items[0].Message, "Uniform variable \"missing\" not found (or not used) in the shader source code");
  EXPECT_EQ(W.Items[1].Message, "Uniform variable \"Missing\" not found (or not used) in the shader source code");
  TGLSLProgram Second;
  Second.AttachVertexShader("void main(void) { gl_Position = vec4(0.0); }");
  Second.Link();
  // The record of reported names belongs to a program, so the same name warns again here.
  Second.SetUniformSingle("missing", 1);
  EXPECT_EQ(W.Items.size(), 3u);

  // A missing uniform leaves the current program; a present one makes its owner current.
  Second.Enable();
  P.Uniform("missing").SetSingle(3);
  EXPECT_EQ(RenderContext()->CurrentProgram(), &Second);
  P.Uniform("scale").SetSingle(3);
  EXPECT_EQ(RenderContext()->CurrentProgram(), &P);
  GLfloat Scale = 0;
  glGetUniformfv(P.ProgramId(), P.Uniform("scale").Location, &Scale);
  EXPECT_EQ(Scale, 3.0f);

  TBooleanList Flags;
  Flags.Add(true);
  Flags.Add(false);
  Flags.Add(true);
  P.SetUniformBooleanListPolicy("flags", Flags, umWarning);
  GLint Flag = -1;
  // Array elements are looked up by indexed name. Reading false at 1 and true at 2 shows that the
  // list arrived in order.
  glGetUniformiv(P.ProgramId(), glGetUniformLocation(P.ProgramId(), "flags[1]"), &Flag);
  EXPECT_EQ(Flag, 0);
  glGetUniformiv(P.ProgramId(), glGetUniformLocation(P.ProgramId(), "flags[2]"), &Flag);
  EXPECT_EQ(Flag, 1);
  P.SetUniformVector4("color", {0.25f, 0.5f, 0.75f, 1});
  GLfloat Colour[4] = {};
  glGetUniformfv(P.ProgramId(), P.Uniform("color").Location, Colour);
  EXPECT_EQ(Colour[2], 0.75f);

  // A matrix attribute takes four locations, 16 bytes apart.
  TGLSLAttribute Instance = P.Attribute("instance");
  TVertexArrayObject Vao(nullptr);
  testing::TGLCallRecorder R;
  // A mat4 attribute is four columns of four floats, so one matrix fills the 64-byte stride and
  // the columns start at 0, 16, 32 and 48.
  Instance.EnableArrayMatrix4(&Vao, 64, nullptr);
  for (int I = 0; I < 4; ++I) {
    // These marks record which of the four locations were enabled, so that DisableArray can undo
    // them.
    EXPECT_TRUE(Instance.LocationOffsetsToDisable[I]);
    void* Pointer = nullptr;
    glGetVertexAttribPointerv(static_cast<GLuint>(Instance.Location + I), GL_VERTEX_ATTRIB_ARRAY_POINTER, &Pointer);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Pointer), 16u * static_cast<unsigned>(I));
    GLint Enabled = 0;
    glGetVertexAttribiv(static_cast<GLuint>(Instance.Location + I), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &Enabled);
    EXPECT_EQ(Enabled, 1);
  }
  Instance.DisableArray();
  for (int I = 0; I < 4; ++I) {
    GLint Enabled = 1;
    glGetVertexAttribiv(static_cast<GLuint>(Instance.Location + I), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &Enabled);
    EXPECT_EQ(Enabled, 0);
  }
  // The vertex array is bound once when enabling; disabling finds it still current and does not
  // bind again.
  EXPECT_EQ(R.Count("glBindVertexArray"), 1);
  // Vao is local to the test, so it is released as current before it is destroyed.
  RenderContext()->SetCurrentVao(nullptr);

  const std::string Info = P.DebugInfo();
  EXPECT_EQ(Info.rfind("GLSL program support: True\r\nActive uniforms:\r\n", 0), 0u) << Info;
  EXPECT_NE(Info.find("Name: scale, type: FLOAT, size: 1"), std::string::npos) << Info;
  EXPECT_NE(Info.find("Name: instance, type: FLOAT_MAT4, size: 1"), std::string::npos) << Info;
  EXPECT_NE(Info.find("Shader number 1 (OpenGL id "), std::string::npos);
  EXPECT_TRUE(Info.ends_with("Program detected as running in hardware: True"));
}

TEST_F(GLSLProgram, GeometryShaderAndLists) {
  TGLSLProgram P;
  TTavrelStringList Parts{"vec4 helper(void) { return vec4(0.0); }\n",
                          "vec4 helper(void);\nvoid main(void) { gl_Position = helper(); }\n"};
  P.AttachShader(stVertex, Parts);
  // Each string of the list becomes its own shader object. The second calls a function defined in
  // the first, which the link has to resolve.
  EXPECT_EQ(P.AttachedShaders().size(), 2u);
  P.Link();
  // Attaching is still possible after a link, and DetachAllShaders then removes the shaders from
  // before and after it.
  P.AttachShader(stGeometry,
                 "layout(points) in;\nlayout(points, max_vertices = 1) out;\nvoid main(void) { EmitVertex(); }\n");
  EXPECT_TRUE(P.HasShader(stGeometry));
  P.DetachAllShaders();
  EXPECT_TRUE(P.AttachedShaders().empty());
  EXPECT_FALSE(P.HasShader(stVertex));
  // The cast makes a value outside the shader types, which must raise and not reach GL.
  EXPECT_THROW(P.AttachShader(static_cast<TShaderType>(7), ""), EInternalError);
}

TEST_F(GLSLProgram, ContextCloseReleases) {
  // Held by pointer so that the program can be destroyed explicitly after its context has gone and
  // another is open.
  auto P = std::make_unique<TGLSLProgram>();
  P->AttachVertexShader("void main(void) { gl_Position = vec4(0.0); }");
  P->Link();
  P->Enable();
  // A uniform that was not found still names its program as owner.
  EXPECT_NE(P->Uniform("nothing", umIgnore).Owner, nullptr);
  // Closing the context clears the program's id and its shaders, while the object itself lives on.
  Context->Close();
  EXPECT_EQ(P->ProgramId(), 0u);
  EXPECT_TRUE(P->AttachedShaders().empty());
  EXPECT_FALSE(P->HasShader(stVertex));
  Context = std::make_unique<TGLContextEGL>();
  Context->Open();
  TWarningCollector W;
  P->Enable();
  P->Disable();
  P->Enable();
  // Two Enable calls give two warnings, and the Disable between them adds none.
  ASSERT_EQ(W.Items.size(), 2u);
  EXPECT_EQ(W.Items[0].Message,
            "Trying to use a GLSL shader after the OpenGL context for which it was prepared closed; you have to create "
            "new TGLSLProgram instance");
  P->Disable();
  P.reset();
}

TEST(GLSLProgramWithoutContext, CannotCreate) {
  // The program needs an open context as early as its constructor, so the message can be tested
  // only when none is open.
  if (GLFeatures()) GTEST_SKIP() << "A context is open";
  EXPECT_EQ(Message([] { TGLSLProgram P; }), "Cannot create GLSL shader program");
}

}  // namespace
}  // namespace tavrel
