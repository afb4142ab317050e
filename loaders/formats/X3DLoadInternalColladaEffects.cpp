// Images, COMMON effects and materials (with the shader parameters of the oldest documents).
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "loaders/formats/X3DLoadInternalCollada.h"
#include "math/TavrelColors.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// Builds textures and appearances from the image, effect and material libraries. They depend on
// each other in that order: effects look up textures in Images, and materials of newer documents
// look up finished effects in Effects, so a library read too early finds nothing and logs a
// warning. Within an effect, parameters fill two maps from sid to image, which the shading step
// then uses to resolve the diffuse texture. In older documents a material carries its own shader
// parameters and gets an effect of its own.
bool ColladaEffectIsNamed(TDOMElement E, std::string_view Name) {
  return E.type() == pugi::node_element && std::string_view(E.name()) == Name;
}

// A new effect of the list: an Appearance named Id with a default Material.
TColladaEffect* NewColladaEffect(TColladaReader& R, const std::string& Id) {
  auto* Appearance = new TAppearanceNode(Id, R.BaseUrl);
  // The list takes ownership of the effect; the pointer returned is for use, not for deletion.
  TColladaEffect* Effect = R.Effects.Add(std::make_unique<TColladaEffect>(Appearance));
  // ColladaEffectMaterial casts whatever is in this field, so it must be filled before any
  // parameters are read.
  Appearance->FdMaterial->SetValue(new TMaterialNode(std::string(), R.BaseUrl));
  return Effect;
}

// The unchecked cast holds because NewColladaEffect puts a TMaterialNode into each appearance that
// reaches this point.
TMaterialNode* ColladaEffectMaterial(TAppearanceNode* Appearance) {
  return static_cast<TMaterialNode*>(Appearance->FdMaterial->Value());
}

// The colour of a colour element (white when it has none) and the name of its texture ('' when
// none).
TVector4 ReadColladaColorOrTexture(TDOMElement Element, std::string& TextureName) {
  // Callers reuse one string for many elements; without the clearing, a plain diffuse colour could
  // pick up the texture name of an earlier element.
  TextureName.clear();
  // A colour wins over a texture when both are present, and TextureName then stays empty.
  if (const TDOMElement Color = ColladaChild(Element, "color")) return Vector4FromStr(XmlElementTextData(Color));
  if (const TDOMElement Texture = ColladaChild(Element, "texture")) TextureName = Texture.attribute("texture").value();
  return TVector4(1, 1, 1, 1);
}

float ReadColladaFloatOrOne(TDOMElement Element) {
  double Value = 1;
  ReadColladaChildFloat(Element, "float", Value);
  return static_cast<float>(Value);
}

// Gives the part of the transparency that comes from a transparent element, to be multiplied with
// the other part in ReadColladaShading. The opaque attribute tells whether alpha or the colour
// channels carry it.
float ReadColladaOpaqueFactor(TDOMElement Transparent) {
  const pugi::xml_attribute ModeAttr = Transparent.attribute("opaque");
  // A missing attribute means A_ONE, the default of the format.
  const std::string Mode = ModeAttr ? ModeAttr.value() : "A_ONE";
  std::string TextureName;
  const TVector4 Color = ReadColladaColorOrTexture(Transparent, TextureName);
  // Alpha is an opacity here, so it is converted before use.
  if (Mode == "A_ONE") return TransparencyFromOpacity(Color.W);
  // In this mode the colour already measures transparency, and X3D has one number for it, so the
  // channels are averaged: (0.3, 0.6, 0.9) gives 0.6.
  if (Mode == "RGB_ZERO") return (Color.X + Color.Y + Color.Z) / 3;
  LogWarningFormatNoCategory("Invalid Collada opaque mode \"%s\"", Mode);
  // Zero makes the whole product zero, so an unknown mode ends up opaque rather than invisible.
  return 0;
}

// X3D keeps ambient as one intensity, not a colour, so (0.2, 0.4, 0.6) is reduced to 0.4.
float ColladaAverage(const TVector3& V) { return (V.X + V.Y + V.Z) / 3; }

// A param with a missing or different type is reported and read as 0, and the caller still stores
// that 0 in the material.
float ReadColladaParamFloat(TDOMElement Param) {
  const pugi::xml_attribute Type = Param.attribute("type");
  if (!Type) {
    LogWarning("Collada", "<param> has no type attribute");
    return 0;
  }
  if (std::string_view(Type.value()) != "float") {
    LogWarning("Collada", "Expected <param> with type \"float\"");
    return 0;
  }
  return static_cast<float>(StrToFloatWithDot(XmlElementTextData(Param)));
}

TVector3 ReadColladaParamFloat3(TDOMElement Param) {
  const pugi::xml_attribute Type = Param.attribute("type");
  if (!Type) {
    LogWarning("Collada", "<param> has no type attribute");
    return TVector3(0, 0, 0);
  }
  if (std::string_view(Type.value()) != "float3") {
    LogWarning("Collada", "Expected <param> with type \"float3\"");
    return TVector3(0, 0, 0);
  }
  return Vector3FromStr(XmlElementTextData(Param));
}

// Fills the material from the param elements of an older document, found under shader, technique,
// pass and program. If one level is absent the descent stops and the default material stays as it
// is.
void ReadColladaMaterial13(TMaterialNode* Material, TDOMElement MaterialElement) {
  TDOMElement E = ColladaChild(MaterialElement, "shader");
  for (const char* Name : {"technique", "pass", "program"})
    if (E) E = ColladaChild(E, Name);
  if (!E) return;
  for (TDOMElement Param = E.first_child(); Param; Param = Param.next_sibling()) {
    if (!ColladaEffectIsNamed(Param, "param") || !Param.attribute("name")) continue;
    const std::string_view Name = Param.attribute("name").value();
    if (Name == "EMISSION")
      Material->FdEmissiveColor->SetValue(ReadColladaParamFloat3(Param));
    else if (Name == "AMBIENT")
      Material->FdAmbientIntensity->SetValue(ColladaAverage(ReadColladaParamFloat3(Param)));
    else if (Name == "DIFFUSE")
      Material->FdDiffuseColor->SetValue(ReadColladaParamFloat3(Param));
    else if (Name == "SPECULAR")
      Material->FdSpecularColor->SetValue(ReadColladaParamFloat3(Param));
    else if (Name == "SHININESS")
      Material->FdShininess->SetValue(ReadColladaParamFloat(Param) * 0.0078125f);
    else if (Name == "REFLECTIVE")
      ReadColladaParamFloat3(Param);
    else if (Name == "REFLECTIVITY") {
      // Read before the option is tested, so a badly typed param is reported whether or not the
      // value is used.
      const float Value = ReadColladaParamFloat(Param);
      if (ColladaReflectivityAsMirror) Material->FdMirror->SetValue(Value);
    } else if (Name == "TRANSPARENCY")
      Material->FdTransparency->SetValue(ReadColladaParamFloat(Param));
  }
}

}  // namespace

void TColladaReader::ReadColladaImages(TDOMElement Library) {
  for (TDOMElement E = Library.first_child(); E; E = E.next_sibling()) {
    if (!ColladaEffectIsNamed(E, "image") || !E.attribute("id")) continue;
    auto* Image = new TImageTextureNode(E.attribute("id").value(), BaseUrl);
    // Registered even if no file name follows, so a reference to this id still finds a node.
    Images->Add(Image);
    // COLLADA 1.5 names the file in a ref child of init_from.
    const TDOMElement InitFrom = ColladaChild(E, "init_from");
    const TDOMElement Ref = InitFrom ? ColladaChild(InitFrom, "ref") : TDOMElement();
    const std::string Url = Ref ? XmlElementTextData(Ref) : InitFrom ? XmlElementTextData(InitFrom) : std::string();
    if (!Url.empty()) Image->SetUrl({Url});
  }
}

void TColladaReader::ReadColladaEffects(TDOMElement Library) {
  for (TDOMElement E = Library.first_child(); E; E = E.next_sibling()) {
    if (!ColladaEffectIsNamed(E, "effect")) continue;
    // Created before the profile is checked: an effect without profile_COMMON can still be
    // referenced by a material and shows the default look.
    TColladaEffect* Effect = NewColladaEffect(*this, E.attribute("id").value());
    const TDOMElement Profile = ColladaChild(E, "profile_COMMON");
    if (!Profile) continue;
    // Sids are resolved within one effect, so both maps start empty for each. The single pass
    // below needs a surface before the sampler that names it, and both before the technique that
    // uses them.
    std::unordered_map<std::string, TX3DNode*> Surfaces, Samplers;
    for (TDOMElement Child = Profile.first_child(); Child; Child = Child.next_sibling()) {
      if (ColladaEffectIsNamed(Child, "newparam"))
        ReadColladaNewParam(Child, Surfaces, Samplers);
      else if (ColladaEffectIsNamed(Child, "technique"))
        ReadColladaShading(Child, Effect->AppearanceNode, Samplers);
    }
  }
}

// Records one parameter under its sid. The older chain goes from sampler to surface to image;
// storing the image node at each step means the shading code needs one lookup in Samplers.
void TColladaReader::ReadColladaNewParam(TDOMElement NewParam, std::unordered_map<std::string, TX3DNode*>& Surfaces,
                                         std::unordered_map<std::string, TX3DNode*>& Samplers) {
  const pugi::xml_attribute Sid = NewParam.attribute("sid");
  if (!Sid) return;
  if (const TDOMElement Surface = ColladaChild(NewParam, "surface")) {
    const std::string ImageName = ReadColladaChildText(Surface, "init_from");
    if (TX3DNode* Image = Images->FindName(ImageName))
      Surfaces[Sid.value()] = Image;
    else
      LogWarningFormat("Collada", "<surface> refers to missing image name \"%s\"", ImageName);
  } else if (const TDOMElement Sampler = ColladaChild(NewParam, "sampler2D")) {
    // COLLADA 1.5 has no surfaces: the sampler names its image.
    if (const TDOMElement Instance = ColladaChild(Sampler, "instance_image")) {
      std::string_view ImageName = Instance.attribute("url").value();
      // The url is a local reference while Images is searched by bare name: "#Wood" becomes
      // "Wood".
      if (!ImageName.empty() && ImageName[0] == '#') ImageName.remove_prefix(1);
      if (TX3DNode* Image = Images->FindName(ImageName))
        Samplers[Sid.value()] = Image;
      else
        LogWarningFormat("Collada", "<sampler2D> refers to missing image name \"%s\"", std::string(ImageName));
      return;
    }
    const std::string SurfaceName = ReadColladaChildText(Sampler, "source");
    if (const auto It = Surfaces.find(SurfaceName); It != Surfaces.end())
      Samplers[Sid.value()] = It->second;
    else
      LogWarningFormat("Collada", "<sampler2D> refers to missing surface name \"%s\"", SurfaceName);
  }
}

// Copies the first shading model found, tried as phong, blinn, then lambert, into the effect's
// material. Another technique in the same profile would write over the same material.
void TColladaReader::ReadColladaShading(TDOMElement Technique, TAppearanceNode* Appearance,
                                        const std::unordered_map<std::string, TX3DNode*>& Samplers) {
  TDOMElement Shading = ColladaChild(Technique, "phong");
  if (!Shading) Shading = ColladaChild(Technique, "blinn");
  if (!Shading) Shading = ColladaChild(Technique, "lambert");
  if (!Shading) return;
  TMaterialNode* Material = ColladaEffectMaterial(Appearance);
  float Transparency = 1;
  // Keeps an explicit transparency apart from the starting value of 1, which is just the neutral
  // factor of the product.
  bool TransparencySeen = false;
  std::string TextureName;
  for (TDOMElement E = Shading.first_child(); E; E = E.next_sibling()) {
    if (E.type() != pugi::node_element) continue;
    const std::string_view Name = E.name();
    if (Name == "emission") {
      Material->FdEmissiveColor->SetValue(ReadColladaColorOrTexture(E, TextureName).XYZ());
    } else if (Name == "ambient") {
      Material->FdAmbientIntensity->SetValue(ColladaAverage(ReadColladaColorOrTexture(E, TextureName).XYZ()));
    } else if (Name == "diffuse") {
      Material->FdDiffuseColor->SetValue(ReadColladaColorOrTexture(E, TextureName).XYZ());
      // An untextured diffuse is finished here; an empty name must not reach the sampler search
      // and its warning.
      if (TextureName.empty()) continue;
      if (const auto It = Samplers.find(TextureName); It != Samplers.end()) {
        // The node is shared, not copied: effects that name the same image point to one texture.
        Appearance->FdTexture->SetValue(It->second);
      } else if (TX3DNode* Image = Images->FindName(TextureName)) {
        Appearance->FdTexture->SetValue(Image);
        LogWarningFormat("Collada",
                         "<diffuse> texture refers to missing sampler2D name \"%s\". Found <image> with the same id, "
                         "will use it",
                         TextureName);
      } else {
        LogWarningFormat("Collada", "<diffuse> texture refers to missing sampler2D name \"%s\"", TextureName);
      }
    } else if (Name == "specular") {
      Material->FdSpecularColor->SetValue(ReadColladaColorOrTexture(E, TextureName).XYZ());
    } else if (Name == "shininess") {
      // The factor is 1/128, bringing the exponent to the 0 to 1 range of X3D: 64 becomes 0.5.
      Material->FdShininess->SetValue(ReadColladaFloatOrOne(E) * 0.0078125f);
    } else if (Name == "reflective") {
      ReadColladaColorOrTexture(E, TextureName);
    } else if (Name == "reflectivity") {
      const float Value = ReadColladaFloatOrOne(E);
      if (ColladaReflectivityAsMirror) Material->FdMirror->SetValue(Value);
    } else if (Name == "transparent") {
      // Both elements scale one product in either order: factors of 0.5 and 0.5 give 0.25.
      Transparency *= ReadColladaOpaqueFactor(E);
      TransparencySeen = true;
    } else if (Name == "transparency") {
      Transparency *= ReadColladaFloatOrOne(E);
      TransparencySeen = true;
    } else if (Name == "index_of_refraction") {
      ReadColladaFloatOrOne(E);
    }
  }
  // Without this test a shading that mentions no transparency would store 1 and vanish completely.
  if (TransparencySeen) Material->FdTransparency->SetValue(Transparency);
}

// Maps material ids to effects. Newer documents point to an effect by url, and several materials
// may share one; older ones get a new effect each. A repeated id replaces the earlier entry in
// Materials.
void TColladaReader::ReadColladaMaterials(TDOMElement Library) {
  for (TDOMElement E = Library.first_child(); E; E = E.next_sibling()) {
    if (!ColladaEffectIsNamed(E, "material")) continue;
    const std::string Id = E.attribute("id").value();
    if (Version14) {
      if (Id.empty()) continue;
      const TDOMElement Instance = ColladaChild(E, "instance_effect");
      if (!Instance) continue;
      const std::string_view Url = Instance.attribute("url").value();
      // Just references into the same document are followed; "#Red-fx" looks for the appearance
      // named "Red-fx".
      if (Url.empty() || Url[0] != '#') continue;
      const std::string EffectId(Url.substr(1));
      if (TColladaEffect* Effect = Effects.FindAppearanceName(EffectId))
        Materials[Id] = Effect;
      else
        LogWarningFormat("Collada", "Material \"%s\" references non-existing effect \"%s\"", Id, EffectId);
    } else {
      TColladaEffect* Effect = NewColladaEffect(*this, Id);
      Materials[Id] = Effect;
      ReadColladaMaterial13(ColladaEffectMaterial(Effect->AppearanceNode), E);
    }
  }
}

}  // namespace tavrel
