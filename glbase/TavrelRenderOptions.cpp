/*
 * Holds the rendering options of a scene and condenses them into a 32-bit hash and a change
 * counter, both refreshed by UpdateHash after every effective change. Setters return early on an
 * equal value, and several call BeforeChange as well. The hash and Equals share the same rounding
 * of floats and colours, so options that Equals accepts also hash alike, while different options
 * may still collide. A new option therefore has to be added consistently to UpdateHash, Equals and
 * Assign. Two tables translate the blending factors to names and GL constants.
 */
#include "glbase/TavrelRenderOptions.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"

namespace tavrel {

namespace {

struct TFactorInfo {
  const char* Name;
  uint32_t GL;
};

// Indexed by the numeric value of the enum, so the rows must stay in the order of its members.
constexpr TFactorInfo SourceFactors[] = {
    {"SRC_ALPHA", GL_SRC_ALPHA},
    {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
    {"ZERO", GL_ZERO},
    {"ONE", GL_ONE},
    {"DST_COLOR", GL_DST_COLOR},
    {"SRC_COLOR", GL_SRC_COLOR},
    {"DST_ALPHA", GL_DST_ALPHA},
    {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
    {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
    {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
    {"SRC_ALPHA_SATURATE", GL_SRC_ALPHA_SATURATE},
    {"CONSTANT_COLOR", GL_CONSTANT_COLOR},
    {"ONE_MINUS_CONSTANT_COLOR", GL_ONE_MINUS_CONSTANT_COLOR},
    {"CONSTANT_ALPHA", GL_CONSTANT_ALPHA},
    {"ONE_MINUS_CONSTANT_ALPHA", GL_ONE_MINUS_CONSTANT_ALPHA},
};

// Has no SRC_ALPHA_SATURATE row, so the later rows sit one index lower than in the source table:
// CONSTANT_COLOR is 10 here and 11 there. An index must not be carried from one table to the
// other.
constexpr TFactorInfo DestinationFactors[] = {
    {"SRC_ALPHA", GL_SRC_ALPHA},
    {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
    {"ZERO", GL_ZERO},
    {"ONE", GL_ONE},
    {"DST_COLOR", GL_DST_COLOR},
    {"SRC_COLOR", GL_SRC_COLOR},
    {"DST_ALPHA", GL_DST_ALPHA},
    {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
    {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
    {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
    {"CONSTANT_COLOR", GL_CONSTANT_COLOR},
    {"ONE_MINUS_CONSTANT_COLOR", GL_ONE_MINUS_CONSTANT_COLOR},
    {"CONSTANT_ALPHA", GL_CONSTANT_ALPHA},
    {"ONE_MINUS_CONSTANT_ALPHA", GL_ONE_MINUS_CONSTANT_ALPHA},
};

const TFactorInfo& SourceInfo(TBlendingSourceFactor F) {
  const size_t I = static_cast<size_t>(F);
  // A value beyond the table, for example cast from a bad number, falls back to row 0 (SRC_ALPHA)
  // instead of reading past the end.
  return SourceFactors[I < std::size(SourceFactors) ? I : 0];
}
const TFactorInfo& DestinationInfo(TBlendingDestinationFactor F) {
  const size_t I = static_cast<size_t>(F);
  return DestinationFactors[I < std::size(DestinationFactors) ? I : 0];
}

// A float product rounded to the nearest integer (ties to even). NaN has its own value, unlike
// every number, and values beyond the 64-bit range stay at its ends.
int64_t RoundedProduct(float Value, float Scale) {
  const float P = Value * Scale;
  // Tested first because both range comparisons below are false for NaN, and converting NaN to an
  // integer is undefined.
  if (std::isnan(P)) return std::numeric_limits<int64_t>::min();
  const float R = std::nearbyint(P);
  // The limit lies just under 2^63 (about 9.223e18), so whatever passes both tests fits the cast.
  // Infinities end up in these two branches as well.
  if (R >= 9.2e18f) return std::numeric_limits<int64_t>::max();
  // One above the minimum, since the minimum itself stands for NaN.
  if (R <= -9.2e18f) return std::numeric_limits<int64_t>::min() + 1;
  return static_cast<int64_t>(R);
}

// The low 32 bits, as a signed integer.
int64_t Low32(int64_t V) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(V))); }

// Three decimals count: 1.0001 and 1.0004 both become 1000, while 1.001 becomes 1001.
int64_t HashFloat(float X) { return Low32(RoundedProduct(X, 1000.0f)); }

// The rounded components of a colour as the hash weighs them.
struct TRoundedColor {
  // Kept at 64 bits, before Low32 cuts them, so that Equals tells apart components whose low 32
  // bits happen to agree.
  int64_t R, G, B;
  bool operator==(const TRoundedColor&) const = default;
};
TRoundedColor RoundColor(const TTavrelColorRGB& C) {
  // Red is scaled by a thousand, green by a million and blue by a billion, so swapping components
  // normally changes the sum. Green and blue are thereby also compared more finely than red.
  return {RoundedProduct(C.X, 1000.0f), RoundedProduct(C.Y * 1000.0f, 1000.0f),
          RoundedProduct(C.Z * 1000.0f * 1000.0f, 1000.0f)};
}
int64_t HashColor(const TTavrelColorRGB& C) {
  const TRoundedColor R = RoundColor(C);
  // For the colour (0.5, 0.5, 0.5) the sum is 500 + 500000 + 500000000 = 500500500. A blue of 3
  // gives 3000000000, which Low32 wraps to -1294967296. Adding as unsigned makes such wrapping
  // well defined.
  return Low32(static_cast<int64_t>(static_cast<uint64_t>(Low32(R.R)) + static_cast<uint64_t>(Low32(R.G)) +
                                    static_cast<uint64_t>(Low32(R.B))));
}

int64_t HashChannels(TColorChannels C) {
  // A weight for each channel in the set: red and blue give 179 + 191 = 370, all four give 744 and
  // an empty set gives 0.
  return (C.Contains(ccRed) ? 179 : 0) + (C.Contains(ccGreen) ? 181 : 0) + (C.Contains(ccBlue) ? 191 : 0) +
         (C.Contains(ccAlpha) ? 193 : 0);
}

// Two NaNs count as the same here, since both round to the reserved value; the == of the setters
// treats them as different.
bool SameFloat(float A, float B) { return RoundedProduct(A, 1000.0f) == RoundedProduct(B, 1000.0f); }

// Componentwise equality where a NaN differs from everything.
bool SameColorExactly(const TTavrelColorRGB& A, const TTavrelColorRGB& B) {
  return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
}

}  // namespace

const char* BlendingSourceFactorName(TBlendingSourceFactor Factor) { return SourceInfo(Factor).Name; }
const char* BlendingDestinationFactorName(TBlendingDestinationFactor Factor) {
  return DestinationInfo(Factor).Name;
}
uint32_t BlendingSourceFactorToGL(TBlendingSourceFactor Factor) { return SourceInfo(Factor).GL; }
uint32_t BlendingDestinationFactorToGL(TBlendingDestinationFactor Factor) { return DestinationInfo(Factor).GL; }

namespace {
uint64_t NextRenderOptionsCounterStart() {
  static std::atomic<uint64_t> Next{1};
  // Gives each options object its own block of counter values: the first starts at 4294967296, the
  // second at 8589934592. Counters of two objects thus cannot meet until one has changed about
  // 2^32 times. Relaxed ordering is enough, because only the uniqueness of the number matters.
  return Next.fetch_add(1, std::memory_order_relaxed) << 32;
}
}  // namespace

TTavrelRenderOptions::TTavrelRenderOptions(TComponent* Owner)
    : TTavrelComponent(Owner), FChangeCounter(NextRenderOptionsCounterStart()) {
  // Makes FHash match the initial field values before any setter has run.
  UpdateHash();
  FWireframeColorPersistent = std::make_unique<TTavrelColorRGBPersistent>(nullptr);
  // The persistent wrapper is wired to this object's getter and setter, so a colour set through it
  // goes through SetWireframeColor and refreshes the hash too.
  FWireframeColorPersistent->OnGetValue = {this, &TTavrelRenderOptions::WireframeColor};
  FWireframeColorPersistent->OnSetValue = {this, &TTavrelRenderOptions::SetWireframeColor};
  FWireframeColorPersistent->DefaultValue = TTavrelColorRGB{0, 0, 0};
}

TTavrelRenderOptions::~TTavrelRenderOptions() = default;

void TTavrelRenderOptions::UpdateHash() {
  // Counts even when the new hash equals the old one, so a change lost in rounding or in a
  // collision still shows in the counter.
  ++FChangeCounter;
  // Unsigned arithmetic: the sum wraps like the 64-bit integers it is defined in.
  auto U = [](int64_t V) { return static_cast<uint64_t>(V); };
  // Each option is multiplied by its own weight, so that equal changes in two options move the sum
  // differently. Turning FLighting on adds 1 and FTextures adds 7; a point size of 3 contributes
  // 3000 * 17 = 51000.
  uint64_t H = 0;
  H += U(FLighting) * 1;
  H += U(FReceiveSceneLights) * 3;
  H += U(FReceiveGlobalLights) * 5;
  H += U(FTextures) * 7;
  H += U(FMinificationFilter) * 11;
  H += U(FMagnificationFilter) * 13;
  H += U(HashFloat(FPointSize)) * 17;
  H += U(HashFloat(FLineWidth)) * 19;
  H += U(FBumpMapping) * 23;
  H += U(HashFloat(FBumpMappingParallaxHeight)) * 29;
  H += U(FInternalRenderingMode) * 41;
  H += U(FShadowSampling) * 43;
  H += U(FDepthTest) * 47;
  H += U(FPhongShading) * 53;
  H += U(HashColor(FSolidColor)) * 59;
  H += static_cast<uint64_t>(FMaxLightsPerShape) * 73;
  H += U(FBlending) * 79;
  H += U(FBlendingSourceFactor) * 83;
  H += U(FBlendingDestinationFactor) * 89;
  H += U(HashColor(FWireframeColor)) * 97;
  H += U(FWireframeEffect) * 101;
  H += U(HashFloat(FSolidWireframeScale)) * 103;
  H += U(HashFloat(FSolidWireframeBias)) * 107;
  H += U(HashFloat(FSilhouetteScale)) * 109;
  H += U(HashFloat(FSilhouetteBias)) * 113;
  H += U(FRobustNegativeScale) * 127;
  H += U(FWholeSceneManifold) * 131;
  H += U(HashChannels(FColorChannels)) * 137;
  H += U(FSkinnedAnimationShaders) * 139;
  // Only the low 32 bits are kept. Equal hashes therefore do not prove equal options; Equals has
  // to decide.
  FHash = static_cast<int32_t>(static_cast<uint32_t>(H));
}

// Setters of options that need no notification.
#define TAVREL_PLAIN_SETTER(Name, Type)                      \
  void TTavrelRenderOptions::Set##Name(Type Value) {         \
    if (F##Name == Value) return;                            \
    F##Name = Value;                                         \
    UpdateHash();                                            \
  }
// Setters that tell BeforeChange first.
#define TAVREL_NOTIFYING_SETTER(Name, Type)                  \
  void TTavrelRenderOptions::Set##Name(Type Value) {         \
    if (F##Name == Value) return;                            \
    BeforeChange();                                          \
    F##Name = Value;                                         \
    UpdateHash();                                            \
  }

TAVREL_PLAIN_SETTER(Lighting, bool)
TAVREL_PLAIN_SETTER(ReceiveSceneLights, bool)
TAVREL_PLAIN_SETTER(ReceiveGlobalLights, bool)
TAVREL_NOTIFYING_SETTER(Textures, bool)
TAVREL_NOTIFYING_SETTER(MinificationFilter, TAutoMinificationFilter)
TAVREL_NOTIFYING_SETTER(MagnificationFilter, TAutoMagnificationFilter)
TAVREL_PLAIN_SETTER(PointSize, float)
TAVREL_PLAIN_SETTER(LineWidth, float)
TAVREL_NOTIFYING_SETTER(BumpMapping, TBumpMapping)
TAVREL_PLAIN_SETTER(BumpMappingParallaxHeight, float)
TAVREL_PLAIN_SETTER(InternalRenderingMode, TRenderingMode)
TAVREL_PLAIN_SETTER(DepthTest, bool)
TAVREL_PLAIN_SETTER(MaxLightsPerShape, uint32_t)
TAVREL_PLAIN_SETTER(Blending, bool)
TAVREL_PLAIN_SETTER(BlendingSourceFactor, TBlendingSourceFactor)
TAVREL_PLAIN_SETTER(BlendingDestinationFactor, TBlendingDestinationFactor)
TAVREL_PLAIN_SETTER(WireframeEffect, TWireframeEffect)
TAVREL_PLAIN_SETTER(SolidWireframeScale, float)
TAVREL_PLAIN_SETTER(SolidWireframeBias, float)
TAVREL_PLAIN_SETTER(SilhouetteScale, float)
TAVREL_PLAIN_SETTER(SilhouetteBias, float)
TAVREL_PLAIN_SETTER(RobustNegativeScale, bool)
TAVREL_PLAIN_SETTER(WholeSceneManifold, bool)
TAVREL_PLAIN_SETTER(ColorChannels, TColorChannels)
TAVREL_PLAIN_SETTER(SkinnedAnimationShaders, bool)

#undef TAVREL_PLAIN_SETTER
#undef TAVREL_NOTIFYING_SETTER

void TTavrelRenderOptions::SetShadowSampling(TShadowSampling Value) {
  if (FShadowSampling == Value) return;
  // Only variance shadow maps need other GL resources.
  if ((FShadowSampling == ssVarianceShadowMaps) != (Value == ssVarianceShadowMaps)) BeforeChange();
  // By now BeforeChange, where it was needed, has run with the old mode still stored. A switch
  // between two modes that are both not variance shadow maps only refreshes the hash.
  FShadowSampling = Value;
  UpdateHash();
}

void TTavrelRenderOptions::SetPhongShading(bool Value) {
  if (FPhongShading == Value) return;
  FPhongShading = Value;
  BeforeChange();
  UpdateHash();
}

void TTavrelRenderOptions::SetSolidColor(const TTavrelColorRGB& Value) {
  // Exact comparison, finer than the one in Equals: going from red 0.5 to 0.5001 is stored and
  // counted, yet Equals sees 500 in both cases.
  if (SameColorExactly(FSolidColor, Value)) return;
  FSolidColor = Value;
  UpdateHash();
}

void TTavrelRenderOptions::SetWireframeColor(const TTavrelColorRGB& Value) {
  if (SameColorExactly(FWireframeColor, Value)) return;
  FWireframeColor = Value;
  UpdateHash();
}

bool TTavrelRenderOptions::Equals(const TObject* Other) const {
  const auto* O = dynamic_cast<const TTavrelRenderOptions*>(Other);
  // A null Other and an object of another class both fail the cast and count as different.
  if (!O) return false;
  if (O == this) return true;
  // Covers the same fields as UpdateHash, with floats and colours rounded in the same way. Leaving
  // a field out here but not there would let equal objects have different hashes.
  return FLighting == O->FLighting && FReceiveSceneLights == O->FReceiveSceneLights &&
         FReceiveGlobalLights == O->FReceiveGlobalLights && FTextures == O->FTextures &&
         FMinificationFilter == O->FMinificationFilter && FMagnificationFilter == O->FMagnificationFilter &&
         SameFloat(FPointSize, O->FPointSize) && SameFloat(FLineWidth, O->FLineWidth) &&
         FBumpMapping == O->FBumpMapping && SameFloat(FBumpMappingParallaxHeight, O->FBumpMappingParallaxHeight) &&
         FInternalRenderingMode == O->FInternalRenderingMode && FShadowSampling == O->FShadowSampling &&
         FDepthTest == O->FDepthTest && FPhongShading == O->FPhongShading &&
         RoundColor(FSolidColor) == RoundColor(O->FSolidColor) && FMaxLightsPerShape == O->FMaxLightsPerShape &&
         FBlending == O->FBlending && FBlendingSourceFactor == O->FBlendingSourceFactor &&
         FBlendingDestinationFactor == O->FBlendingDestinationFactor &&
         RoundColor(FWireframeColor) == RoundColor(O->FWireframeColor) && FWireframeEffect == O->FWireframeEffect &&
         SameFloat(FSolidWireframeScale, O->FSolidWireframeScale) &&
         SameFloat(FSolidWireframeBias, O->FSolidWireframeBias) && SameFloat(FSilhouetteScale, O->FSilhouetteScale) &&
         SameFloat(FSilhouetteBias, O->FSilhouetteBias) && FRobustNegativeScale == O->FRobustNegativeScale &&
         FWholeSceneManifold == O->FWholeSceneManifold && FColorChannels == O->FColorChannels &&
         FSkinnedAnimationShaders == O->FSkinnedAnimationShaders;
}

void TTavrelRenderOptions::Assign(const TObject* Source) {
  const auto* S = dynamic_cast<const TTavrelRenderOptions*>(Source);
  // Checked before anything is copied, so a null or foreign source throws and leaves this object
  // unchanged.
  if (!S)
    throw EConvertError(
        Format("Cannot assign a %s to a %s", Source ? Source->ClassName() : "nil", ClassName()));
  // Copies through the setters rather than the fields, so BeforeChange and the hash are handled
  // for each option that really differs and equal ones cost just a comparison. The counter may
  // advance many times in one Assign.
  SetLighting(S->Lighting());
  SetReceiveSceneLights(S->ReceiveSceneLights());
  SetReceiveGlobalLights(S->ReceiveGlobalLights());
  SetTextures(S->Textures());
  SetMinificationFilter(S->MinificationFilter());
  SetMagnificationFilter(S->MagnificationFilter());
  SetPointSize(S->PointSize());
  SetLineWidth(S->LineWidth());
  SetBumpMapping(S->BumpMapping());
  SetBumpMappingParallaxHeight(S->BumpMappingParallaxHeight());
  SetInternalRenderingMode(S->InternalRenderingMode());
  SetShadowSampling(S->ShadowSampling());
  SetDepthTest(S->DepthTest());
  SetPhongShading(S->PhongShading());
  // The colour wrapper is not copied: it reads and writes through this object's own methods, so
  // setting the wireframe colour further down is sufficient.
  SetSolidColor(S->SolidColor());
  SetMaxLightsPerShape(S->MaxLightsPerShape());
  SetBlending(S->Blending());
  SetBlendingSourceFactor(S->BlendingSourceFactor());
  SetBlendingDestinationFactor(S->BlendingDestinationFactor());
  SetWireframeColor(S->WireframeColor());
  SetWireframeEffect(S->WireframeEffect());
  SetSolidWireframeScale(S->SolidWireframeScale());
  SetSolidWireframeBias(S->SolidWireframeBias());
  SetSilhouetteScale(S->SilhouetteScale());
  SetSilhouetteBias(S->SilhouetteBias());
  SetRobustNegativeScale(S->RobustNegativeScale());
  SetWholeSceneManifold(S->WholeSceneManifold());
  SetColorChannels(S->ColorChannels());
  SetSkinnedAnimationShaders(S->SkinnedAnimationShaders());
}

bool TTavrelRenderOptions::SameTextures(const TTavrelRenderOptions& Other) const {
  // Looks at the one switch only; differing filters or bump mapping do not matter here.
  return FTextures == Other.FTextures;
}

void TTavrelRenderOptions::SerializeExtra(TSerializationProcess& SerializationProcess) {
  // The base class handles its own data first; what follows only reports obsolete settings.
  TTavrelComponent::SerializeExtra(SerializationProcess);

  // Keys that older designs stored here; read only, never written.
  std::string BlendingSort;
  bool OcclusionSort = false;
  bool OcclusionQuery = false;
  SerializationProcess.ReadWriteString("BlendingSort", BlendingSort, false);
  SerializationProcess.ReadWriteBoolean("OcclusionSort", OcclusionSort, false);
  SerializationProcess.ReadWriteBoolean("OcclusionQuery", OcclusionQuery, false);
  // A key stored as empty or false is treated like a missing one, so it causes no warning.
  if (BlendingSort.empty() && !OcclusionSort && !OcclusionQuery) return;

  // Names the owner so that the user can find the design to update. The old values are only
  // reported, not carried over to the viewport named in the message.
  const std::string OwnerText =
      Owner() ? "Scene \"" + Owner()->Name() + "\"" : std::string("RenderOptions (in unnamed scene)");
  if (!BlendingSort.empty())
    LogWarningFormatNoCategory(
        "%s uses \"BlendingSort\" = \"%s\", this is no longer supported on scene. Instead set "
        "TTavrelViewport.BlendingSort.",
        OwnerText, BlendingSort);
  if (OcclusionSort)
    LogWarningFormatNoCategory(
        "%s uses \"OcclusionSort\", this is no longer supported on scene. Instead set TTavrelViewport.OcclusionSort.",
        OwnerText);
  if (OcclusionQuery)
    LogWarningFormatNoCategory(
        "%s uses \"OcclusionQuery\", this is no longer supported on scene. Instead set "
        "TTavrelViewport.OcclusionCulling.",
        OwnerText);
}

TPropertyGroups TTavrelRenderOptions::PropertyGroups(const std::string& PropertyName) const {
  // Matched by exact, case-sensitive name. The wireframe colour is listed under its persistent
  // wrapper, so the plain name "WireframeColor" is not found here.
  static const char* const Basic[] = {"Lighting",
                                      "ReceiveSceneLights",
                                      "ReceiveGlobalLights",
                                      "Textures",
                                      "MinificationFilter",
                                      "MagnificationFilter",
                                      "PointSize",
                                      "LineWidth",
                                      "BumpMapping",
                                      "BumpMappingParallaxHeight",
                                      "PhongShading",
                                      "ShadowSampling",
                                      "MaxLightsPerShape",
                                      "Blending",
                                      "BlendingSourceFactor",
                                      "BlendingDestinationFactor",
                                      "WireframeEffect",
                                      "WireframeColorPersistent",
                                      "SolidWireframeScale",
                                      "SolidWireframeBias",
                                      "SilhouetteScale",
                                      "SilhouetteBias",
                                      "RobustNegativeScale",
                                      "WholeSceneManifold",
                                      "ColorChannels"};
  for (const char* Name : Basic)
    if (PropertyName == Name) return TPropertyGroups{pgBasic};
  // Names outside the list, such as "SolidColor" or "DepthTest", are left to the base class.
  return TTavrelComponent::PropertyGroups(PropertyName);
}

}  // namespace tavrel
