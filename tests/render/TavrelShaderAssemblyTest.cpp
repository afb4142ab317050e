// Shader assembly without a GL context: plugs and their calls, declarations and warnings, the
// geometry shader's varyings, the code hash and its finality, effects that cannot be used, and
// no allocation once a shader object has warmed up.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/rules/AllocationCounter.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/TavrelGLVersion.h"
#include "render/TavrelRendererInternalShader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace tavrel {
namespace {

using testing::TLogCollector;
using testing::TWarningCollector;

// Gives npos when Text is missing. As npos is the largest size_t, a check such as
// EXPECT_LT(Position(a), Position(b)) also fails when a is absent, so the left side needs no check
// of its own.
size_t Position(const std::string& S, const std::string& Text) { return S.find(Text); }

// A fragment shader of one part with a declarations marker and the given plug comments.
void OnePart(TShader& S, const std::string& Body) {
  // After Clear the same shader can be set up again within one test. The part added next is then
  // index 0 of the fragment source, and plugged functions are appended from index 1 on.
  S.Clear();
  // Body lands just before the closing brace, so a plug comment in it marks a place inside main,
  // while the declarations marker stays above main, where forward declarations are legal.
  S.Source[stFragment].Add("/* PLUG-DECLARATIONS */\r\nvoid main(void)\r\n{\r\n" + Body + "}\r\n");
}

TEST(ShaderPlugs, UndeclaredPlugWarnsOnceAndIsStillAppended) {
  TShader S;
  OnePart(S, "");
  TWarningCollector W;
  S.Plug(stFragment, "void PLUG_no_such_plug(inout vec4 c)\r\n{ c = vec4(1.0); }");
  ASSERT_EQ(W.Items.size(), 1u);
  EXPECT_EQ(W.Items[0].Category, "Shader");
  EXPECT_EQ(W.Items[0].Message, "Plug name \"no_such_plug\" not declared (in shader type \"Fragment\")");
  ASSERT_EQ(S.Source[stFragment].Count(), 2);
  // The PLUG_ prefix is replaced by plugged_ and a running number, even though nothing calls the
  // function.
  EXPECT_EQ(S.Source[stFragment][1].Text(), "void plugged_0_no_such_plug(inout vec4 c)\r\n{ c = vec4(1.0); }");
  // The number is used up by an undeclared plug too: the counter goes from 0 to 1.
  EXPECT_EQ(S.PlugIdentifiers, 1);
}

TEST(ShaderPlugs, TwoPlugsOfOneNameAreCalledInOrderBeforeTheComment) {
  TShader S;
  OnePart(S, "  /* PLUG: add_light (result, vertex_eye, normal_eye, material_info) */\r\n");
  TWarningCollector W;
  // The same text is plugged twice on purpose. Without the number in the name the shader would
  // define one function twice, which GLSL refuses.
  const std::string Light =
      "void PLUG_add_light(inout vec4 color, const in vec4 vertex_eye, const in vec3 normal_eye, const in "
      "MaterialInfo material_info)\r\n{ }";
  S.Plug(stFragment, Light);
  S.Plug(stFragment, Light);
  EXPECT_TRUE(W.Items.empty());
  const std::string& P = S.Source[stFragment][0].Text();
  const size_t Call0 = Position(P, "plugged_0_add_light(result, vertex_eye, normal_eye, material_info);\r\n");
  const size_t Call1 = Position(P, "plugged_1_add_light(result, vertex_eye, normal_eye, material_info);\r\n");
  const size_t Comment = Position(P, "/* PLUG: add_light (");
  ASSERT_NE(Call0, std::string::npos) << P;
  ASSERT_NE(Call1, std::string::npos) << P;
  // Each call goes directly before the comment, which stays in place for the next plug. That keeps
  // calls in plugging order, which matters because every light changes the same inout color.
  EXPECT_LT(Call0, Call1);
  EXPECT_LT(Call1, Comment);
  // Forward declarations before the marker, the functions as parts of their own.
  const size_t Declaration = Position(P, "void plugged_1_add_light(inout vec4 color, const in vec4 vertex_eye");
  EXPECT_LT(Declaration, Position(P, "/* PLUG-DECLARATIONS */"));
  // The part from OnePart plus one part for each plugged function, 1 + 2 = 3.
  ASSERT_EQ(S.Source[stFragment].Count(), 3);
  // rfind with start 0 can only match at the very beginning, so this asks whether the part starts
  // with the function.
  EXPECT_EQ(S.Source[stFragment][2].Text().rfind("void plugged_1_add_light(", 0), 0u);
}

TEST(ShaderPlugs, ACommentOfALongerNameOrUnclosedGetsNoCall) {
  TShader S;
  // The plugged name is a prefix of this one. Matching by prefix alone would insert a call with
  // three arguments to a function that takes two.
  OnePart(S, "  /* PLUG: vertex_eye_space_extended (vertex_eye, normal_eye, normal_object) */\r\n");
  TWarningCollector W;
  S.Plug(stFragment, "void PLUG_vertex_eye_space(const in vec4 v, const in vec3 n)\r\n{ }");
  EXPECT_EQ(Position(S.Source[stFragment][0].Text(), "plugged_0"), std::string::npos);
  EXPECT_EQ(W.CountContaining("Plug name \"vertex_eye_space\" not declared"), 1);

  // No closing mark follows anywhere in this part. A call placed here would rest on a comment that
  // swallows the rest of main, so the plug gets the warning instead of a call.
  OnePart(S, "  /* PLUG: fragment_end (gl_FragColor)\r\n");
  W.Items.clear();
  S.Plug(stFragment, "void PLUG_fragment_end(inout vec4 c)\r\n{ }");
  EXPECT_EQ(Position(S.Source[stFragment][0].Text(), "plugged_0_fragment_end("), std::string::npos);
  EXPECT_EQ(W.CountContaining("Plug comment \"/* PLUG: fragment_end \" not properly closed, treating like not declared"),
            1);
}

TEST(ShaderPlugs, MalformedPlugFunctionsAreLoggedAndSkipped) {
  struct TCase {
    const char* Code;
    const char* Log;
  };
  // The three ways a declaration can break off: the text ends before the parenthesis, another
  // character stands in its place, or the list is never closed. In the last case the single ")"
  // pairs with the inner "(", so the outer one stays open; parentheses are counted by nesting.
  const TCase Cases[] = {
      {"void PLUG_a", "PLUG declaration unexpected end (no opening parenthesis \"(\") "},
      {"void PLUG_a ;", "PLUG declaration unexpected character \";\" (expected opening parenthesis \"(\") in \"void "
                        "PLUG_a ;\""},
      {"void PLUG_a(inout (vec4 c)", "PLUG declaration unexpected end (no closing parenthesis \")\")"},
  };
  for (const TCase& C : Cases) {
    // A new shader for each case, so that the plug counter checked below starts at 0.
    TShader S;
    OnePart(S, "");
    // Both collectors are needed: a malformed function is reported in the log and must not show up
    // as a warning.
    TLogCollector L;
    TWarningCollector W;
    S.Plug(stFragment, C.Code);
    EXPECT_EQ(L.CountContaining(C.Log), 1) << C.Code;
    EXPECT_TRUE(W.Items.empty()) << C.Code;
    // No number is spent on a function that could not be read, unlike an undeclared but
    // well-formed plug, which takes one.
    EXPECT_EQ(S.PlugIdentifiers, 0) << C.Code;
    // The code is still appended, with its text unchanged, PLUG_ prefix included.
    EXPECT_EQ(S.Source[stFragment][1].Text(), C.Code);
  }
  // Only a PLUG_ that starts a word counts; what comes later still does.
  TShader S;
  OnePart(S, "/* PLUG: fragment_modify (c) */\r\n");
  // The search has to go on past xPLUG_a. If it stopped at the first PLUG_ it met, fragment_modify
  // would never be called; as xPLUG_a takes no number, the real plug is number 0.
  S.Plug(stFragment, "float xPLUG_a(float b);\r\nvoid PLUG_fragment_modify(inout vec4 c) { }");
  EXPECT_NE(Position(S.Source[stFragment][1].Text(), "xPLUG_a(float b)"), std::string::npos);
  EXPECT_NE(Position(S.Source[stFragment][0].Text(), "plugged_0_fragment_modify(c);"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Geometry shader

const char* const UserGeometry =
    "layout(triangles) in;\r\nlayout(triangle_strip, max_vertices = 3) out;\r\n"
    "void geometryVertexSet(const int index);\r\n"
    "void main()\r\n{\r\n  for (int i = 0; i < 3; i++) { geometryVertexSet(i); EmitVertex(); }\r\n"
    "  EndPrimitive();\r\n}\r\n";

struct ShaderGeometry : ::testing::Test {
  // The GL version set by a test outlives it. An ASSERT that fails inside the loop skips the reset
  // at the loop's end, and this one keeps the NVIDIA version from reaching the next test.
  void TearDown() override { SetGLVersion(nullptr); }
};

TEST_F(ShaderGeometry, VaryingsArePassedOnAndTheUsersCodeGoesFirst) {
  for (const bool Nvidia : {false, true}) {
    SCOPED_TRACE(Nvidia);
    if (Nvidia)
      SetGLVersion(std::make_unique<TGLVersion>("4.6.0 NVIDIA 535.54", "NVIDIA Corporation", "NVIDIA GeForce"));
    TShader S;
    S.Initialize(true);
    S.Plug(stGeometry, UserGeometry);
    // The flag comes from finding a main in the plugged code, and it decides whether assembling
    // keeps the geometry stage.
    EXPECT_TRUE(S.HasGeometryMain);
    S.AssembleSource();
    ASSERT_EQ(S.Source[stGeometry].Count(), 1);
    const std::string& G = S.Source[stGeometry][0].Text();
    // The size of the input arrays depends on the driver: empty brackets for NVIDIA,
    // gl_in.length() otherwise.
    const std::string Size = Nvidia ? "" : "gl_in.length()";
    EXPECT_NE(Position(G, "in vec4 tavrel_vertex_eye[" + Size + "];\r\nout vec4 tavrel_vertex_eye_geoshader;"),
              std::string::npos)
        << G;
    EXPECT_NE(Position(G, "tavrel_vertex_eye_geoshader  = tavrel_vertex_eye[index];"), std::string::npos);
    // A blended normal is a weighted sum over the input vertices, so it has to be zeroed before
    // the first += below.
    EXPECT_NE(Position(G, "tavrel_normal_eye_geoshader = vec3(0.0);"), std::string::npos);
    EXPECT_NE(Position(G, "tavrel_normal_eye_geoshader += tavrel_normal_eye[index] * scale;"), std::string::npos);
    // The placeholder for the array size must be replaced everywhere, whichever size was chosen.
    EXPECT_EQ(Position(G, "TAVREL_GEOMETRY_INPUT_SIZE"), std::string::npos);
    // GLSL knows gl_in.length() only after the input primitive has been declared, so the user's
    // layout line has to stand before the library's arrays.
    EXPECT_LT(Position(G, "layout(triangles) in;"), Position(G, "/* SHADER-MOVE-TO-LAST */"));
    // Every fragment part needs the rename. One that kept the old name would read a varying the
    // geometry shader takes as input but does not write.
    for (int32_t I = 0; I < S.Source[stFragment].Count(); ++I)
      EXPECT_NE(Position(S.Source[stFragment][I].Text(), "#define tavrel_vertex_eye tavrel_vertex_eye_geoshader"),
                std::string::npos)
          << I;
    SetGLVersion(nullptr);
  }
}

TEST_F(ShaderGeometry, WithoutMainThereIsNoGeometryShader) {
  TShader S;
  S.Initialize(false);
  // A plug without a main has nothing to run it, so assembling leaves the geometry source empty,
  // with no stage that could fail to link.
  S.Plug(stGeometry, "void PLUG_geometry_vertex_set(const int index) { }");
  S.AssembleSource();
  EXPECT_EQ(S.Source[stGeometry].Count(), 0);
}

TEST_F(ShaderGeometry, MalformedPassThroughDeclarationsRaise) {
  const std::pair<const char*, const char*> Cases[] = {
      {"/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */\r\nvarying vec4 a",
       "Missing \";\" after \"/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */\""},
      {"/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */\r\nvarying vec4;",
       "Expected \"varying <type> <name>;\" after \"/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */\", but got \"varying "
       "vec4\""},
      {"/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */ varying bvec2 a;",
       "Invalid type \"bvec2\" for varying variable marked with \"/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */\""},
  };
  for (const auto& [Code, Message] : Cases) {
    TShader S;
    S.Initialize(true);
    // Code with a main makes the geometry stage real, so assembling has to read the marked
    // varyings.
    S.Plug(stGeometry, UserGeometry);
    // The marked declaration goes into the vertex source, which is where assembling looks for
    // varyings to pass on; the error comes from AssembleSource, not from adding the part.
    S.Source[stVertex].Add(Code);
    try {
      S.AssembleSource();
      ADD_FAILURE() << "no error for " << Code;
    } catch (const EGLSLError& E) {
      EXPECT_EQ(std::string(E.what()), Message);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hash

TEST(ShaderHash, TermsAndTheFinalSum) {
  TShader S;
  S.Initialize(true);
  S.EnableLighting();
  // Hash can be read while features are still being added; only CodeHash below adds the last terms
  // and closes the sum.
  EXPECT_EQ(S.Hash().Sum, 884u);
  // Whatever should tell two programs apart has to be enabled before the first CodeHash call,
  // since the value is kept from then on.
  const TShaderCodeHash H = S.CodeHash();
  EXPECT_EQ(H.Sum, 23353375u);
  EXPECT_EQ(H.XorValue, 0u);
  EXPECT_EQ(H.ToString(), "23353375/0");
  // Final: later features change the code, not the hash.
  S.EnableFog(ftLinear, fcDepth, {1, 1, 1}, 10);
  EXPECT_EQ(S.CodeHash(), H);
  EXPECT_TRUE(S.FogEnabled);

  TShaderCodeHash F;
  // The float is scaled by 1000 and rounded. A value that rounds to 0 still adds 3 here, so its
  // presence is not lost; the next call adds another 3, giving 6.
  F.AddFloat(0.0005f, 3);  // 0.5 rounds to even: 0
  EXPECT_EQ(F.Sum, 3u);
  F.AddFloat(0.0015f, 1);  // 1.5: 2
  EXPECT_EQ(F.Sum, 6u);
  // 6 - 10 wraps around in the unsigned sum, to 4294967292.
  F.AddInteger(-10);
  EXPECT_EQ(F.Sum, static_cast<uint32_t>(-4));
}

TEST(ShaderHash, AlphaTestText) {
  TShader S;
  S.EnableAlphaTest(0.5f);
  EXPECT_TRUE(S.AlphaTestEnabled);
  EXPECT_EQ(S.FragmentEnd, "if (gl_FragColor.a < 0.5000)\r\n  discard;\r\n");
  TShader T;
  T.EnableAlphaTest(0.5f);
  TShader U;
  U.EnableAlphaTest(0.25f);
  // The cutoff is written into the code as a constant, so equal cutoffs may share a program and
  // different ones must not.
  EXPECT_EQ(T.CodeHash(), S.CodeHash());
  EXPECT_NE(U.CodeHash(), S.CodeHash());
}

// A node's identity in the hash is its serial number: a new node is never taken for a freed
// one, even in the same memory.
TEST(ShaderHash, NodesHashByIdentityNotByAddress) {
  RegisterX3DNodes();
  auto* A = new TEffectNode();
  TShaderCodeHash H1, H2;
  H1.AddPointer(A, 1);
  H2.AddPointer(A, 1);
  EXPECT_EQ(H1, H2);
  EXPECT_NE(H1.XorValue, 0u);
  // With a factor of 1 the xor value is the serial number itself, cut to 32 bits.
  EXPECT_EQ(H1.XorValue, static_cast<uint32_t>(A->SerialNumber()));
  delete A;
  // A node made right after the delete may well get the freed address; several rounds make that
  // likelier. A hash of addresses would then repeat H1.
  for (int I = 0; I < 4; ++I) {
    auto* B = new TEffectNode();
    TShaderCodeHash H3;
    H3.AddPointer(B, 1);
    EXPECT_NE(H3, H1);
    delete B;
  }
  // Disabled effects and other nodes do not count.
  TGroupNode Group;
  auto* On = new TEffectNode();
  auto* Off = new TEffectNode();
  Off->FdEnabled->SetValue(false);
  Group.FdChildren->Add(On);
  Group.FdChildren->Add(Off);
  Group.FdChildren->Add(new TGroupNode());
  TShaderCodeHash E, Only;
  E.AddEffects(Group.FdChildren, 7);
  // Of the three children only On adds to the hash, so the list must equal one AddPointer with the
  // same factor, 7.
  Only.AddPointer(On, 7);
  EXPECT_EQ(E, Only);
}

// ---------------------------------------------------------------------------------------------
// Effects that cannot be used

TEST(ShaderEffects, OtherLanguagesAndLibrariesAreSkippedWithAWarning) {
  RegisterX3DNodes();
  TAppearanceNode Appearance;
  auto* Effect = new TEffectNode();
  Effect->FdLanguage->SetValue("HLSL");
  auto* Part = new TEffectPartNode();
  Part->FdType->SetValue("FRAGMENT");
  Part->FdUrl->Items().Add("void PLUG_fragment_modify(inout vec4 c)\n{ }");
  Effect->FdParts->Add(Part);
  Effect->FdShaderLibraries->Items().Add("tavrel-shader:/Other.glsl");
  Appearance.FdEffects->Add(Effect);

  TShader S;
  S.Initialize(true);
  TWarningCollector W;
  S.EnableAppearanceEffects(&Appearance);
  EXPECT_EQ(W.CountContaining("Unknown shader library \"tavrel-shader:/Other.glsl\" for Effect node. Only "
                              "\"tavrel-shader:/EyeWorldSpace.glsl\" is supported now."),
            1);
  // Counted before assembling, so that the check below measures only what AssembleSource adds.
  const int32_t Parts = S.Source[stFragment].Count();
  S.AssembleSource();
  EXPECT_EQ(W.CountContaining("Unknown shading language \"HLSL\" for Effect node"), 1);
  // The searched text leaves out the PLUG_ prefix, so it would find the function under its plugged
  // name as well.
  for (int32_t I = 0; I < S.Source[stFragment].Count(); ++I)
    EXPECT_EQ(Position(S.Source[stFragment][I].Text(), "fragment_modify(inout vec4 c)"), std::string::npos);
  EXPECT_EQ(S.Source[stFragment].Count(), Parts + 1);  // the colour-space library only
  // A skipped effect must not leave its node in the list of nodes with uniforms either.
  EXPECT_TRUE(S.UniformsNodes().empty());
}

// ---------------------------------------------------------------------------------------------
// Allocations

TEST(ShaderAllocations, ClearToCodeHashAllocatesNothingOnceWarm) {
  RegisterX3DNodes();
  TDirectionalLightNode Sun;
  TPointLightNode Lamp;
  TLightInstance Lights[2];
  Lights[0].Node = &Sun;
  Lights[0].Direction = {0, 0, -1};
  Lights[1].Node = &Lamp;
  Lights[1].Positional = true;
  Lights[1].Location = {0, 2, 0};
  Lights[1].Radius = 100;
  TTextureEnv Env;
  Env.Init(0);
  TShader S;
  // One full cycle from Clear to hash. S and the lights live outside, so memory that S has gained
  // in one run is there for the next.
  auto Shape = [&] {
    S.Clear();
    S.Initialize(true);
    S.EnableLighting();
    S.EnableLight(0, Lights[0]);
    S.EnableLight(1, Lights[1]);
    S.EnableTexture(0, tt2D, nullptr, Env);
    S.EnableTextureTransform(0, TMatrix4::Identity());
    S.EnableTexGen(1, 0, 1, TVector4{1, 0, 0, 0});
    S.EnableFog(ftExponential, fcDepth, {0.5f, 0.5f, 0.5f}, 40);
    S.EnableClipPlane(0, {0, 1, 0, 0});
    S.EnableAlphaTest(0.5f);
    S.EnableColorPerVertex(cmModulate, ctRgb);
    return S.CodeHash();
  };
  const TShaderCodeHash First = Shape();
  // A second run that is not counted, so that S has settled before the third one is measured.
  Shape();
  TShaderCodeHash Again;
  const long Allocations = quillan::test::AllocationsDuring([&] { Again = Shape(); });
  EXPECT_EQ(Allocations, 0);
  // The same hash shows that the counted run built the same shader, not a smaller one that needed
  // no memory.
  EXPECT_EQ(Again, First);
}

}  // namespace
}  // namespace tavrel
