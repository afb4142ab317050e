// KHR_lights_punctual lights, shared by the Transforms that name them, and the "extras" of glTF
// objects as X3D metadata.
#include <cmath>
#include <numbers>

#include "base/TavrelLog.h"
#include "loaders/gltf/X3DLoadInternalGltfImport.h"

namespace tavrel {

namespace {

// The result points into Object and lives only as long as it does; nullptr when the key is absent.
const TGltfJson* GltfLightMember(const TGltfJson& Object, const char* Key) {
  const auto It = Object.find(Key);
  return It == Object.end() ? nullptr : &*It;
}

// A value of the wrong type counts as absent, so malformed numbers give the default instead of a
// JSON exception.
float GltfLightNumber(const TGltfJson& Object, const char* Key, float Default) {
  const TGltfJson* V = GltfLightMember(Object, Key);
  return V && V->is_number() ? GltfJsonToFloat(*V) : Default;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lights

TGltfImport::TPunctualLights::~TPunctualLights() {
  // The list does not own its nodes, so lights that no Transform took are released here. It is
  // unset when the document has no usable "lights" array.
  if (!Lights) return;
  for (TX3DNode* Light : *Lights)
    if (Light) Light->FreeIfUnused();
}

void TGltfImport::TPunctualLights::ReadLights(const TGltfDocument& Document) {
  const TGltfJson* Extension = GltfLightMember(*Document.Extensions, "KHR_lights_punctual");
  if (!Extension || !Extension->is_object()) return;
  const TGltfJson* Array = GltfLightMember(*Extension, "lights");
  if (!Array || !Array->is_array()) return;
  // Created only once the array is known to be valid; AttachLight takes an unset list as "no
  // lights" and stays silent.
  Lights = std::make_unique<TX3DNodeList>(false);
  // Every element keeps its place, also one that makes no light: the nodes name lights by index.
  for (const TGltfJson& Light : *Array) Lights->Add(Light.is_object() ? ReadLight(Light) : nullptr);
}

// Returns a light without a parent, or nullptr with a warning for an unknown type, before any node
// is made.
TX3DNode* TGltfImport::TPunctualLights::ReadLight(const TGltfJson& L) {
  const TGltfJson* TypeValue = GltfLightMember(L, "type");
  const std::string Type = TypeValue && TypeValue->is_string() ? TypeValue->get<std::string>() : std::string();
  TAbstractLightNode* Light;
  if (Type == "directional") {
    auto* Directional = new TDirectionalLightNode();
    // glTF lights shine along their local -Z axis; the Transform they are attached to turns them.
    Directional->FdDirection->SetValue(TVector3(0, 0, -1));
    Light = Directional;
  } else if (Type == "point") {
    Light = new TPointLightNode();
  } else if (Type == "spot") {
    auto* Spot = new TSpotLightNode();
    Spot->FdDirection->SetValue(TVector3(0, 0, -1));
    // The glTF defaults, a cone from 0 to 45 degrees, hold when "spot" is missing, and each angle
    // falls back separately when only one is given.
    float Beam = 0, CutOff = std::numbers::pi_v<float> / 4;
    if (const TGltfJson* S = GltfLightMember(L, "spot"); S && S->is_object()) {
      Beam = GltfLightNumber(*S, "innerConeAngle", 0);
      CutOff = GltfLightNumber(*S, "outerConeAngle", std::numbers::pi_v<float> / 4);
    }
    Spot->FdBeamWidth->SetValue(Beam);
    Spot->FdCutOffAngle->SetValue(CutOff);
    Light = Spot;
  } else {
    LogWarningFormatNoCategory("Invalid glTF light type \"%s\"", Type);
    return nullptr;
  }
  // A glTF light has no scope, whereas an X3D light that is not global reaches only its own group.
  Light->FdGlobal->SetValue(true);
  if (const TGltfJson* Name = GltfLightMember(L, "name"); Name && Name->is_string())
    Light->SetX3DName(Name->get<std::string>());
  Light->FdIntensity->SetValue(GltfLightNumber(L, "intensity", 1));
  TVector3 Color(1, 1, 1);
  // Missing or non-numeric components stay 1: [0.5] gives (0.5, 1, 1). Items after the third are
  // ignored.
  if (const TGltfJson* C = GltfLightMember(L, "color"); C && C->is_array())
    for (size_t I = 0; I < 3 && I < C->size(); ++I)
      if ((*C)[I].is_number()) Color[static_cast<int>(I)] = GltfJsonToFloat((*C)[I]);
  Light->FdColor->SetValue(Color);
  // Directional lights have no position, so they skip range and attenuation.
  if (auto* Positional = dynamic_cast<TAbstractPositionalLightNode*>(Light)) {
    float Radius = GltfLightNumber(L, "range", 0);
    // glTF omits "range" for a light without a limit. The default 0, like an explicit 0, is stored
    // as -1 so that the radius is not zero.
    if (Radius == 0) Radius = -1;
    Positional->FdRadius->SetValue(Radius);
    // Only the quadratic term is set, giving the inverse-square falloff of glTF: at distance 2 a
    // quarter of the intensity arrives.
    Positional->FdAttenuation->SetValue(TVector3(0, 0, 1));
  }
  return Light;
}

// ReadLights must have run before. Several nodes may name the same index; they then share one
// light node rather than getting copies.
void TGltfImport::TPunctualLights::AttachLight(const TGltfNode& Node, TTransformNode* Transform) {
  if (!Lights) return;
  const TGltfJson* Extension = GltfLightMember(*Node.Extensions, "KHR_lights_punctual");
  if (!Extension || !Extension->is_object()) return;
  // A missing or non-numeric "light" stays -1 and ends in the warning below. Huge numbers are
  // clamped by the conversion and fail the same range check.
  int64_t Index = -1;
  if (const TGltfJson* V = GltfLightMember(*Extension, "light"); V && V->is_number()) Index = GltfJsonToInt64(*V);
  if (Index < 0 || Index >= Lights->Count()) {
    LogWarningFormatNoCategory("Invalid light index %d", Index);
    return;
  }
  // An element of "lights" that made no light (reported when read) gives nothing.
  if (TX3DNode* Light = Lights->Items(static_cast<int32_t>(Index))) Transform->AddChildren(Light, true);
}

// ---------------------------------------------------------------------------------------------
// Extras

namespace {

// The first item decides the type of the whole array; later items of another type are skipped with
// a warning, keeping the indices of the rest.
void GltfReadExtraArray(const std::string& Key, const TGltfJson& Array, TAbstractNode* Node) {
  if (Array.empty()) return;
  const int32_t Count = static_cast<int32_t>(Array.size());
  const TGltfJson& First = Array[0];
  const auto Skipped = [&](int32_t Index) {
    LogWarningFormatNoCategory("Cannot read glTF extra \"%s\" index %d, different type than 1st array item", Key,
                               Index);
  };
  if (First.is_string()) {
    // Writing the last index first covers an array whose final items are skipped: for ["a", 5]
    // nothing else would write index 1. The boolean and number branches do the same.
    Node->SetMetadataString(Key, Count - 1, std::string());
    for (int32_t I = 0; I < Count; ++I)
      if (Array[I].is_string())
        Node->SetMetadataString(Key, I, Array[I].get<std::string>());
      else
        Skipped(I);
  } else if (First.is_boolean()) {
    Node->SetMetadataBoolean(Key, Count - 1, false);
    for (int32_t I = 0; I < Count; ++I)
      if (Array[I].is_boolean())
        Node->SetMetadataBoolean(Key, I, Array[I].get<bool>());
      else
        Skipped(I);
  } else if (First.is_number()) {
    Node->SetMetadataDouble(Key, Count - 1, 0);
    for (int32_t I = 0; I < Count; ++I)
      if (Array[I].is_number())
        Node->SetMetadataDouble(Key, I, Array[I].get<double>());
      else
        Skipped(I);
  } else {
    // Arrays starting with null, an object or an array keep each item as JSON text, whatever its
    // type. A string in such an array keeps its quotes.
    for (int32_t I = 0; I < Count; ++I) Node->SetMetadataString(Key, I, Array[I].dump());
  }
}

// Goes one level deep: {"w": 2, "tags": [1, 2]} becomes a set with the double 2 and the string
// "[1,2]". Deeper objects, arrays and null are stored as JSON text.
void GltfReadExtraObject(const std::string& Key, const TGltfJson& Object, TAbstractNode* Node, const std::string& BaseUrl) {
  auto* Set = new TMetadataSetNode(std::string(), BaseUrl);
  Set->FdName->SetValue(Key);
  Node->AddMetadata(Set);
  for (const auto& [Name, Value] : Object.items()) {
    TAbstractMetadataNode* Item;
    if (Value.is_boolean()) {
      auto* B = new TMetadataBooleanNode(std::string(), BaseUrl);
      B->FdValue->Items().Add(Value.get<bool>());
      Item = B;
    } else if (Value.is_number()) {
      auto* D = new TMetadataDoubleNode(std::string(), BaseUrl);
      D->FdValue->Items().Add(Value.get<double>());
      Item = D;
    } else {
      auto* S = new TMetadataStringNode(std::string(), BaseUrl);
      // Strings are taken directly because dump() would add quotes and escapes.
      S->FdValue->Items().Add(Value.is_string() ? Value.get<std::string>() : Value.dump());
      Item = S;
    }
    Item->FdName->SetValue(Name);
    Set->FdValue->Add(Item);
  }
}

}  // namespace

// glTF allows extras of any JSON type, but only an object has keys to name the metadata; anything
// else is ignored without a warning.
void TGltfImport::GltfReadExtras(const TGltfJson& Extras, TAbstractNode* Node) {
  if (!Extras.is_object()) return;
  // A null directly in the extras reaches the final warning, unlike a null inside a nested object
  // or array.
  for (const auto& [Key, Value] : Extras.items()) {
    if (Value.is_string())
      Node->SetMetadataString(Key, Value.get<std::string>());
    else if (Value.is_boolean())
      Node->SetMetadataBoolean(Key, Value.get<bool>());
    else if (Value.is_number())
      Node->SetMetadataDouble(Key, Value.get<double>());
    else if (Value.is_array())
      GltfReadExtraArray(Key, Value, Node);
    else if (Value.is_object())
      GltfReadExtraObject(Key, Value, Node, Node->BaseUrl());
    else
      LogWarningFormatNoCategory("Cannot read glTF extra \"%s\", unexpected type %s", Key, Value.type_name());
  }
}

}  // namespace tavrel
