/*
 * Checks the render options of a scene: default values, hash and equality, change notifications,
 * copying, and saving to and loading from design text. The hash is a weighted sum of the options,
 * and the tests show both how it is built and that equality does not rely on it alone. Default
 * values matter twice, since a property at its default is also left out of the saved text. No GL
 * context is opened; the GL header only supplies constants for the blending factors.
 */
#include "glbase/TavrelRenderOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <epoxy/gl.h>

#include "files/TavrelComponentSerialize.h"
#include "glbase/GLBaseTestUtils.h"

namespace tavrel {
namespace {

using testing::TWarningCollector;

// Counts the calls of BeforeChange, seeing the value stored at the time.
class TCountingOptions : public TTavrelRenderOptions {
  TAVREL_COMPONENT(TCountingOptions, TTavrelRenderOptions)

 public:
  using TTavrelRenderOptions::TTavrelRenderOptions;
  int Changes = 0;
  // Starts as false, so it says something only once Changes has gone up.
  bool PhongAtLastChange = false;

 protected:
  void BeforeChange() override {
    ++Changes;
    // Reading the option inside the notification tells whether the new value was already stored at
    // that moment.
    PhongAtLastChange = PhongShading();
  }
};

class RenderOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponentSerialize();
    // SetUp runs before every test, but the class is to be registered under its name once per
    // process, hence the static flag.
    static bool Registered = false;
    if (!Registered) {
      Registered = true;
      RegisterSerializableComponent<TTavrelRenderOptions>("Render Options");
    }
  }
};

TEST_F(RenderOptions, Defaults) {
  TTavrelRenderOptions O(nullptr);
  EXPECT_TRUE(O.Lighting());
  EXPECT_TRUE(O.ReceiveSceneLights());
  EXPECT_TRUE(O.ReceiveGlobalLights());
  EXPECT_TRUE(O.Textures());
  EXPECT_EQ(O.MinificationFilter(), minDefault);
  EXPECT_EQ(O.MagnificationFilter(), magDefault);
  EXPECT_EQ(O.PointSize(), 3.0f);
  EXPECT_EQ(O.LineWidth(), 2.0f);
  EXPECT_EQ(O.BumpMapping(), bmBasic);
  EXPECT_EQ(O.BumpMappingParallaxHeight(), 0.01f);
  EXPECT_EQ(O.InternalRenderingMode(), rmFull);
  EXPECT_EQ(O.ShadowSampling(), ssPCF16);
  EXPECT_TRUE(O.DepthTest());
  EXPECT_TRUE(O.PhongShading());
  EXPECT_EQ(O.MaxLightsPerShape(), 64u);
  EXPECT_TRUE(O.Blending());
  EXPECT_EQ(O.BlendingSourceFactor(), bsSrcAlpha);
  EXPECT_EQ(O.BlendingDestinationFactor(), bdOneMinusSrcAlpha);
  EXPECT_EQ(O.WireframeEffect(), weNormal);
  EXPECT_EQ(O.SilhouetteScale(), 5.0f);
  EXPECT_EQ(O.ColorChannels(), AllColorChannels);
  // One bit for each of the four channels: 1 + 2 + 4 + 8.
  EXPECT_EQ(O.ColorChannels().Bits(), 15u);
  EXPECT_TRUE(O.SkinnedAnimationShaders());
  EXPECT_FALSE(O.RobustNegativeScale());
  ASSERT_NE(O.WireframeColorPersistent(), nullptr);
  EXPECT_TRUE(TVector3::PerfectlyEquals(O.WireframeColorPersistent()->DefaultValue, TVector3{0, 0, 0}));
}

// The hash of the defaults, summed by hand from the weights.
TEST_F(RenderOptions, HashOfDefaults) {
  // An enabled switch adds its weight, and a disabled one is written as 0 * weight. Real numbers
  // count in thousandths, so a point size of 3 gives 3000 * 17 and a line width of 2 gives 2000 *
  // 19. The sum is 64-bit here and is cut to 32 bits only in the comparison.
  const int64_t Expected = 1 + 3 + 5 + 7 + minDefault * 11 + magDefault * 13 + 3000 * 17 + 2000 * 19 + bmBasic * 23 +
                           10 * 29 + 0 * 41 + ssPCF16 * 43 + 47 + 53 + 0 * 59 + 64 * 73 + 79 + 0 * 83 + 1 * 89 +
                           0 * 97 + 0 * 101 + 1000 * 103 + 1000 * 107 + 5000 * 109 + 5000 * 113 + 0 + 0 +
                           (179 + 181 + 191 + 193) * 137 + 139;
  TTavrelRenderOptions O(nullptr);
  EXPECT_EQ(O.Hash(), static_cast<int32_t>(Expected));
  // The colour weighs its components differently.
  O.SetWireframeColor({0.5f, 0.25f, 0.001f});
  // The components count in thousandths times 1, 1000 and 1000000: 0.5 gives 500, 0.25 gives 250 *
  // 1000 and 0.001 gives 1 * 1000000. Swapping two different components therefore changes the
  // hash.
  EXPECT_EQ(O.Hash(), static_cast<int32_t>(Expected + (500 + 250000 + 1000000) * 97));
}

TEST_F(RenderOptions, BeforeChangeNotifications) {
  TCountingOptions O(nullptr);
  // Going from one PCF mode to another does not notify; only entering or leaving variance shadow
  // maps does.
  O.SetShadowSampling(ssPCF4);
  EXPECT_EQ(O.Changes, 0);
  O.SetShadowSampling(ssVarianceShadowMaps);
  EXPECT_EQ(O.Changes, 1);
  O.SetShadowSampling(ssPCF16);
  EXPECT_EQ(O.Changes, 2);

  // Restarts the count, so the numbers below belong to the texture-related options.
  O.Changes = 0;
  O.SetTextures(true);  // unchanged
  EXPECT_EQ(O.Changes, 0);
  const int32_t H = O.Hash();
  O.SetTextures(false);
  EXPECT_EQ(O.Changes, 1);
  EXPECT_NE(O.Hash(), H);
  O.SetMinificationFilter(minNearest);
  O.SetMagnificationFilter(magNearest);
  O.SetBumpMapping(bmNone);
  // One from SetTextures and one from each of the three setters above.
  EXPECT_EQ(O.Changes, 4);
  // Plain options do not notify.
  O.SetLighting(false);
  O.SetLineWidth(5);
  O.SetWireframeColor({1, 0, 0});
  EXPECT_EQ(O.Changes, 4);
  // Phong shading notifies after storing.
  O.SetPhongShading(false);
  EXPECT_EQ(O.Changes, 5);
  // The option was true before, so false means the notification read the new value. The order
  // matters to an override that looks at the option.
  EXPECT_FALSE(O.PhongAtLastChange);
}

TEST_F(RenderOptions, NaNAlwaysChanges) {
  TCountingOptions O(nullptr);
  O.SetPointSize(NAN);
  // NaN is not equal to itself, so EXPECT_EQ would fail here even with the right value stored.
  EXPECT_TRUE(std::isnan(O.PointSize()));
  O.SetPointSize(NAN);
  EXPECT_TRUE(std::isnan(O.PointSize()));
  // An ordinary number must still replace a stored NaN.
  O.SetPointSize(4);
  EXPECT_EQ(O.PointSize(), 4.0f);
}

TEST_F(RenderOptions, EqualsAndHash) {
  TTavrelRenderOptions A(nullptr), B(nullptr);
  EXPECT_TRUE(A.Equals(&B));
  A.SetLineWidth(7);
  A.SetBlendingSourceFactor(bsOne);
  B.SetLineWidth(7);
  B.SetBlendingSourceFactor(bsOne);
  // Equal settings must give equal hashes, whatever objects hold them.
  EXPECT_EQ(A.Hash(), B.Hash());
  EXPECT_TRUE(A.Equals(&B));

  TTavrelRenderOptions C(nullptr);
  const int32_t H = C.Hash();
  // 2.0004 * 1000 is 2000.4, which rounds to the 2000 of the default. The two objects also count
  // as equal below, so such a small difference is ignored by both.
  C.SetLineWidth(2.0004f);
  EXPECT_EQ(C.Hash(), H);
  TTavrelRenderOptions D(nullptr);
  EXPECT_TRUE(C.Equals(&D));

  // The weighted sum collides: 11 more lights (11 * 73) with Lighting and ReceiveSceneLights
  // off (-1 - 3) weigh as much as PointSize 0.047 higher (47 * 17). Equal hashes, yet different.
  TTavrelRenderOptions G(nullptr), K(nullptr);
  G.SetMaxLightsPerShape(64 + 11);
  G.SetLighting(false);
  G.SetReceiveSceneLights(false);
  K.SetPointSize(3.047f);
  // The collision depends on this product rounding to 3047, so that is confirmed before the hashes
  // are compared.
  ASSERT_EQ(std::nearbyint(3.047f * 1000.0f), 3047.0f);
  EXPECT_EQ(G.Hash(), K.Hash());
  // A comparison of hashes alone would take these two for the same options.
  EXPECT_FALSE(G.Equals(&K));
  EXPECT_FALSE(G.Equals(nullptr));
}

TEST_F(RenderOptions, AssignCopiesEverything) {
  TTavrelRenderOptions S(nullptr);
  S.SetLighting(false);
  S.SetPointSize(9);
  S.SetInternalRenderingMode(rmSolidColor);
  S.SetDepthTest(false);
  S.SetSolidColor({0.1f, 0.2f, 0.3f});
  S.SetWireframeColor({1, 0.5f, 0});
  S.SetColorChannels(TColorChannels{ccRed, ccAlpha});
  S.SetShadowSampling(ssVarianceShadowMaps);
  S.SetBlendingDestinationFactor(bdConstantAlpha);
  TCountingOptions D(nullptr);
  D.Assign(&S);
  EXPECT_TRUE(D.Equals(&S));
  EXPECT_EQ(D.Hash(), S.Hash());
  // Channels are copied as a set, so both the ones left out and the ones kept must match.
  EXPECT_EQ(D.ColorChannels(), (TColorChannels{ccRed, ccAlpha}));
  EXPECT_EQ(D.Changes, 1);  // only the switch to variance shadow maps
  TTavrelComponent Other(nullptr);
  // Assigning from an unrelated component raises instead of copying nothing in silence.
  EXPECT_THROW(D.Assign(&Other), EConvertError);
  EXPECT_TRUE(D.SameTextures(S));
}

TEST_F(RenderOptions, FactorNamesAndGL) {
  // The names are the GL constants without their GL_ prefix.
  EXPECT_STREQ(BlendingSourceFactorName(bsSrcAlphaSaturate), "SRC_ALPHA_SATURATE");
  EXPECT_STREQ(BlendingSourceFactorName(bsOneMinusConstantAlpha), "ONE_MINUS_CONSTANT_ALPHA");
  EXPECT_STREQ(BlendingDestinationFactorName(bdConstantColor), "CONSTANT_COLOR");
  EXPECT_STREQ(BlendingDestinationFactorName(bdOneMinusSrcAlpha), "ONE_MINUS_SRC_ALPHA");
  EXPECT_EQ(BlendingSourceFactorToGL(bsConstantColor), static_cast<uint32_t>(GL_CONSTANT_COLOR));
  EXPECT_EQ(BlendingDestinationFactorToGL(bdConstantColor), static_cast<uint32_t>(GL_CONSTANT_COLOR));
  EXPECT_EQ(BlendingDestinationFactorToGL(bdZero), static_cast<uint32_t>(GL_ZERO));
  // The two enumerations are numbered differently: the same GL factor is 13 as a destination and
  // 14 as a source. A cast from one to the other would pick the wrong factor, so each has its own
  // conversion.
  EXPECT_EQ(static_cast<int>(bdOneMinusConstantAlpha), 13);
  EXPECT_EQ(static_cast<int>(bsOneMinusConstantAlpha), 14);
}

TEST_F(RenderOptions, PropertyGroups) {
  TTavrelRenderOptions O(nullptr);
  EXPECT_EQ(O.PropertyGroups("WireframeColorPersistent"), TPropertyGroups{pgBasic});
  EXPECT_EQ(O.PropertyGroups("ColorChannels"), TPropertyGroups{pgBasic});
  EXPECT_EQ(O.PropertyGroups("Name"), TPropertyGroups{pgBasic});
  // An empty set means that the property belongs to no group.
  EXPECT_EQ(O.PropertyGroups("SkinnedAnimationShaders"), TPropertyGroups{});
}

TEST_F(RenderOptions, PublishedDefaults) {
  // Every published property that can be at a default has one declared.
  const TPropertyTable& T = TTavrelRenderOptions::StaticClassInfo().Properties();
  for (const TPropInfo& P : T) {
    // The table also holds inherited properties, which are not the concern of this class.
    if (P.DeclaringClass() != &TTavrelRenderOptions::StaticClassInfo()) continue;
    // A property that holds an object has no single value to declare as its default.
    if (P.Kind() == tkClass) continue;
    EXPECT_TRUE(P.HasDefault()) << P.Name();
  }
  EXPECT_NE(T.Find("WireframeColorPersistent"), nullptr);
  // These options exist in code but are not published, so they do not reach the saved text.
  EXPECT_EQ(T.Find("InternalRenderingMode"), nullptr);
  EXPECT_EQ(T.Find("DepthTest"), nullptr);
  EXPECT_EQ(T.Find("BlendingSort"), nullptr);
}

TEST_F(RenderOptions, FreshObjectWritesNoValues) {
  TTavrelRenderOptions O(nullptr);
  O.SetName("Options");
  // Only the class and the name appear. If a declared default differed from the value set by the
  // constructor, that property would show up here as an extra key.
  EXPECT_EQ(ComponentToDesignText(&O),
            "{\r\n  \"$$ClassName\" : \"TTavrelRenderOptions\",\r\n  \"Name\" : \"Options\"\r\n}\r\n");
}

TEST_F(RenderOptions, DesignRoundTrip) {
  TTavrelRenderOptions O(nullptr);
  O.SetLighting(false);
  O.SetMinificationFilter(minLinearMipmapLinear);
  O.SetPointSize(4.5f);
  O.SetMaxLightsPerShape(8);
  O.SetBlendingDestinationFactor(bdOneMinusConstantAlpha);
  // Green stays at its default of 0 while red and blue differ, so only part of the colour needs
  // saving.
  O.SetWireframeColor({0.25f, 0, 1});
  O.SetSilhouetteBias(0);
  const std::string Text = ComponentToDesignText(&O);
  EXPECT_NE(Text.find("\"WireframeColorPersistent\""), std::string::npos);
  // The defaults rule also applies inside the nested colour: its green component is left out.
  EXPECT_EQ(Text.find("\"Green\""), std::string::npos);
  // The line width was not touched, so it has no key either.
  EXPECT_EQ(Text.find("LineWidth"), std::string::npos);
  EXPECT_EQ(Text.find("BlendingSort"), std::string::npos);
  EXPECT_EQ(Text.find("Occlusion"), std::string::npos);

  TComponent Owner(nullptr);
  // The cast gives null if loading made another class, which the next check catches before the
  // pointer is used.
  auto* R = dynamic_cast<TTavrelRenderOptions*>(LoadDesignFromString(Text, &Owner));
  ASSERT_NE(R, nullptr);
  EXPECT_TRUE(R->Equals(&O));
  EXPECT_EQ(R->Hash(), O.Hash());
  EXPECT_TRUE(TVector3::PerfectlyEquals(R->WireframeColor(), TVector3{0.25f, 0, 1}));
  EXPECT_EQ(R->BlendingDestinationFactor(), bdOneMinusConstantAlpha);
  // Saving the loaded object gives the same text again, so repeated saving does not alter a
  // design.
  EXPECT_EQ(ComponentToDesignText(R), Text);
}

TEST_F(RenderOptions, LegacyKeysWarn) {
  struct TCase {
    // A JSON fragment with one old key, inserted after the class name in the text below.
    const char* Extra;
    const char* Warning;
  };
  const TCase Cases[] = {
      {R"("OcclusionQuery": true)",
       "Scene \"MyScene\" uses \"OcclusionQuery\", this is no longer supported on scene. Instead set "
       "TTavrelViewport.OcclusionCulling."},
      {R"("OcclusionSort": true)",
       "Scene \"MyScene\" uses \"OcclusionSort\", this is no longer supported on scene. Instead set "
       "TTavrelViewport.OcclusionSort."},
      {R"("BlendingSort": "bs3D")",
       "Scene \"MyScene\" uses \"BlendingSort\" = \"bs3D\", this is no longer supported on scene. Instead set "
       "TTavrelViewport.BlendingSort."},
  };
  for (const TCase& C : Cases) {
    TTavrelComponent Scene(nullptr);
    // The warning takes the scene name from the owner given to the loader.
    Scene.SetName("MyScene");
    // A new collector for each case, so the count of 1 below is not mixed with earlier warnings.
    TWarningCollector W;
    auto* R = dynamic_cast<TTavrelRenderOptions*>(LoadDesignFromString(
        std::string(R"({"$$ClassName": "TTavrelRenderOptions", )") + C.Extra + "}", &Scene));
    ASSERT_NE(R, nullptr);
    ASSERT_EQ(W.Items.size(), 1u) << C.Extra;
    EXPECT_EQ(W.Items[0].Category, "");
    EXPECT_EQ(W.Items[0].Message, C.Warning);
    TTavrelRenderOptions Fresh(nullptr);
    // The old key only warns; the loaded options stay at their defaults.
    EXPECT_TRUE(R->Equals(&Fresh));
    // Written back without the legacy key.
    EXPECT_EQ(ComponentToDesignText(R).find("Occlusion"), std::string::npos);
    EXPECT_EQ(ComponentToDesignText(R).find("BlendingSort"), std::string::npos);
  }
  // False values and an empty text say nothing.
  TTavrelComponent Scene(nullptr);
  TWarningCollector W;
  // A warning is due only when the old key asked for something, and neither of these values does.
  LoadDesignFromString(R"({"$$ClassName": "TTavrelRenderOptions", "OcclusionQuery": false, "BlendingSort": ""})",
                       &Scene);
  EXPECT_TRUE(W.Items.empty());
}

// A reading process that holds one key with a true Boolean.
class TOneBooleanReader : public TSerializationProcess {
 public:
  explicit TOneBooleanReader(std::string Key) : FKey(std::move(Key)) {}
  // The empty overrides leave the passed value as it is, which is how a key missing from the data
  // behaves.
  void ReadWriteInteger(const std::string&, int32_t&, bool) override {}
  void ReadWriteBoolean(const std::string& Key, bool& Value, bool) override {
    // Other keys keep their incoming value, so exactly one old option looks switched on.
    if (Key == FKey) Value = true;
  }
  void ReadWriteString(const std::string&, std::string&, bool) override {}
  void ReadWriteSingle(const std::string&, float&, bool) override {}
  void ReadWriteSubComponent(const std::string&, TComponent*, bool) override {}
  void ReadWriteList(const std::string&, const TListEnumerateEvent&, const TListAddEvent&,
                     const TListClearEvent&) override {}
  // Reports no stored sets, so nothing beyond the one Boolean is read.
  bool InternalHasNonEmptySet(const std::string&) override { return false; }

 private:
  std::string FKey;
};

TEST_F(RenderOptions, UnownedOptionsNameNoScene) {
  // Without an owner there is no scene name to quote, so the message falls back to a general
  // wording.
  TTavrelRenderOptions O(nullptr);
  TWarningCollector W;
  TOneBooleanReader Reader("OcclusionSort");
  // Called directly with the small reader, as loading from text would bring in the whole design
  // loader.
  O.SerializeExtra(Reader);
  ASSERT_EQ(W.Items.size(), 1u);
  EXPECT_EQ(W.Items[0].Message,
            "RenderOptions (in unnamed scene) uses \"OcclusionSort\", this is no longer supported on scene. Instead "
            "set TTavrelViewport.OcclusionSort.");
}

}  // namespace
}  // namespace tavrel
