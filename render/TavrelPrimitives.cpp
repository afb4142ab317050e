/*
 * Builds visible primitives (text, box, sphere, plane, cone, cylinder) as transforms that each
 * hold an inner scene with one X3D shape, and offers some of them to design code through a factory
 * and styler. The base constructor builds the root, shape, appearance and material and loads the
 * scene; the derived constructor then adds its geometry node. Setters skip equal values, store the
 * new one and send it to the node, and size changes also tell the collider. Material, colour and
 * texture changes pass through CommonUpdateMaterialNode, which may replace the material node, so
 * the texture nodes are held separately.
 */
#include "render/TavrelPrimitives.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelVectorsPersistent.h"
#include "scene/TavrelShapes.h"
#include "transform/TavrelPhysics.h"
#include "ui/TavrelFonts.h"
#include "x3d/nodes/generated/X3DNodesAll.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Material

namespace {

// Puts one texture slot into a material's texture field.
void UpdateMaterialTexture(TSFNode* Field, TMaterialTexture& Texture) {
  // An image assigned directly counts as a texture even when Url is empty.
  if (!Texture.Url.empty() || Texture.ImageAssigned) {
    // This runs on each colour change as well, so the field is sent only when it really differs.
    if (Field->Value() != Texture.Node) Field->Send(Texture.Node);
    // The node already carries its image; sending a Url would disturb it.
    if (Texture.ImageAssigned) return;
    const TTavrelStringList& Urls = Texture.Node->FdUrl->Items();
    // Sending the same address again would make the texture change for nothing, for example when
    // only the colour was set.
    if (Urls.Count() == 1 && Urls[0] == Texture.Url) return;
    Texture.Node->FdUrl->Send({Texture.Url});
  } else {
    // The node can be detached without being lost because CreateHeldTextureNode holds it; it goes
    // back in when a Url is set again.
    if (Field->Value()) Field->Send(static_cast<TX3DNode*>(nullptr));
    if (Texture.Node->FdUrl->Items().Count() != 0) Texture.Node->FdUrl->Send(std::vector<std::string>{});
  }
}

// The material node of Appearance when it is of class T, else a new one set as "material".
template <class T>
T* MaterialOfClass(TAppearanceNode* Appearance) {
  TX3DNode* Current = Appearance->FdMaterial->Value();
  // Compares the exact class, so a material of a derived class is replaced too.
  if (Current && &Current->ClassInfo() == static_cast<const TClassInfo*>(&T::StaticClassInfo())) return static_cast<T*>(Current);
  auto* Result = new T();
  // The new material comes without colour or textures, so the caller has to fill in everything
  // after this call.
  Appearance->FdMaterial->Send(Result);
  return Result;
}

}  // namespace

// Brings the appearance in line with the given settings, and can be called repeatedly: the
// material node is kept while its class fits. The same five inputs go to differently named fields
// depending on the kind of material.
void CommonUpdateMaterialNode(TPrimitiveMaterial Material, const TTavrelColor& Color, TAppearanceNode* Appearance,
                              TMaterialTexture& Texture, TMaterialTexture& NormalMap) {
  // Color.W is an opacity while X3D materials store transparency, so it is converted once for the
  // three cases.
  const float Transparency = TransparencyFromOpacity(Color.W);
  switch (Material) {
    case pmPhysical: {
      auto* M = MaterialOfClass<TPhysicalMaterialNode>(Appearance);
      M->FdBaseColor->Send(Color.XYZ());
      M->FdTransparency->Send(Transparency);
      UpdateMaterialTexture(M->FdBaseTexture, Texture);
      UpdateMaterialTexture(M->FdNormalTexture, NormalMap);
      break;
    }
    case pmPhong: {
      auto* M = MaterialOfClass<TMaterialNode>(Appearance);
      M->FdDiffuseColor->Send(Color.XYZ());
      M->FdTransparency->Send(Transparency);
      UpdateMaterialTexture(M->FdDiffuseTexture, Texture);
      UpdateMaterialTexture(M->FdNormalTexture, NormalMap);
      break;
    }
    case pmUnlit: {
      auto* M = MaterialOfClass<TUnlitMaterialNode>(Appearance);
      // An unlit material ignores lights and shows its emissive colour, so the colour and the
      // texture go there.
      M->FdEmissiveColor->Send(Color.XYZ());
      M->FdTransparency->Send(Transparency);
      UpdateMaterialTexture(M->FdEmissiveTexture, Texture);
      UpdateMaterialTexture(M->FdNormalTexture, NormalMap);
      break;
    }
    default:
      // An unknown value throws before any node has been touched.
      throw EInternalError("CommonUpdateMaterialNode:Material?");
  }
}

// The hold keeps the node alive while no material refers to it, as after a change of material or
// with an empty Url. It must be paired with NodeRelease, which the primitive's destructor calls.
TImageTextureNode* CreateHeldTextureNode() {
  auto* Node = new TImageTextureNode();
  Node->WaitForRelease();
  return Node;
}

// ---------------------------------------------------------------------------------------------
// TTavrelAbstractPrimitive

TTavrelAbstractPrimitive::TTavrelAbstractPrimitive(TComponent* Owner) : TTavrelTransform(Owner) {
  // Owned by this component, unlike the inner scene of the lights; the destructor has to allow for
  // that.
  FScene = new TTavrelScene(this);
  FScene->MakeTransient();
  Add(FScene);

  FAppearance = new TAppearanceNode();
  FShapeNode = new TShapeNode();
  // The tree is not in a scene yet, so there is nobody to notify and SetValue is enough.
  FShapeNode->FdAppearance->SetValue(FAppearance);
  FRootNode = new TX3DRootNode();
  FRootNode->AddChildren(FShapeNode);

  // Both texture nodes must exist before UpdateMaterial, which reads them even when no texture is
  // set.
  FTexture.Node = CreateHeldTextureNode();
  FNormalMap.Node = CreateHeldTextureNode();
  UpdateMaterial();
  FTextureTransformNode = new TTextureTransformNode();
  // Held for the same reason as the textures: SetTextureScale takes it out of the appearance at
  // scale 1 and may put it back later.
  FTextureTransformNode->WaitForRelease();

  // The shape has no geometry yet. Derived constructors add theirs with Send, so the loaded scene
  // learns of it.
  FScene->LoadFromNode(FRootNode, true);

  using C = TTavrelAbstractPrimitive;
  FColorPersistent = internal::MakeValuePersistent<TTavrelColorPersistent>(this, &C::FColor, &C::SetColor);
  FTextureScalePersistent =
      internal::MakeValuePersistent<TTavrelVector2Persistent>(this, &C::FTextureScale, &C::SetTextureScale);
}

TTavrelAbstractPrimitive::~TTavrelAbstractPrimitive() {
  FColorPersistent.reset();
  FTextureScalePersistent.reset();
  // Owned by this component: already gone when it was deleted through its owner.
  if (!ComponentState().Contains(csDestroying)) delete FScene;
  FScene = nullptr;
  // Released after the scene, which may still refer to these nodes, has gone. Each release ends
  // one hold taken in the constructor.
  TX3DNode* Node = FTexture.Node;
  NodeRelease(Node);
  Node = FNormalMap.Node;
  NodeRelease(Node);
  Node = FTextureTransformNode;
  NodeRelease(Node);
}

void TTavrelAbstractPrimitive::Publish(TPropertyTable& T) {
  using C = TTavrelAbstractPrimitive;
  // TTavrelText publishes this property again with its own default.
  T.Enum("Material", &C::Material, &C::SetMaterial, pmPhysical);
  T.String("Texture", &C::Texture, &C::SetTexture);
  T.String("TextureNormalMap", &C::TextureNormalMap, &C::SetTextureNormalMap);
  T.Bool("PreciseCollisions", &C::PreciseCollisions, &C::SetPreciseCollisions, false);
  T.Object("RenderOptions", &C::RenderOptions);
  T.Object("ColorPersistent", &C::ColorPersistent);
  T.Object("TextureScalePersistent", &C::TextureScalePersistent);
}

TPropertyGroups TTavrelAbstractPrimitive::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Material" || PropertyName == "Texture" || PropertyName == "TextureNormalMap" ||
      PropertyName == "PreciseCollisions" || PropertyName == "RenderOptions" || PropertyName == "ColorPersistent" ||
      PropertyName == "TextureScalePersistent")
    return TPropertyGroups{pgBasic};
  return TTavrelTransform::PropertyGroups(PropertyName);
}

void TTavrelAbstractPrimitive::UpdateMaterial() {
  // The single route from the fields to the nodes: a setter stores its value first, then calls
  // this.
  CommonUpdateMaterialNode(FMaterial, FColor, FAppearance, FTexture, FNormalMap);
}

void TTavrelAbstractPrimitive::SetMaterial(TPrimitiveMaterial Value) {
  if (FMaterial == Value) return;
  FMaterial = Value;
  UpdateMaterial();
}

void TTavrelAbstractPrimitive::SetTexture(const std::string& Value) {
  // Only the address is compared and stored; whether an assigned image takes precedence is decided
  // in UpdateMaterialTexture.
  if (FTexture.Url == Value) return;
  FTexture.Url = Value;
  UpdateMaterial();
}

void TTavrelAbstractPrimitive::SetTextureNormalMap(const std::string& Value) {
  if (FNormalMap.Url == Value) return;
  FNormalMap.Url = Value;
  UpdateMaterial();
}

void TTavrelAbstractPrimitive::SetPreciseCollisions(bool Value) {
  if (FPreciseCollisions == Value) return;
  FPreciseCollisions = Value;
  FScene->SetPreciseCollisions(Value);
}

void TTavrelAbstractPrimitive::SetColor(const TTavrelColor& Value) {
  if (TVector4::PerfectlyEquals(FColor, Value)) return;
  FColor = Value;
  UpdateMaterial();
}

void TTavrelAbstractPrimitive::SetTextureScale(const TVector2& Value) {
  if (TVector2::PerfectlyEquals(FTextureScale, Value)) return;
  FTextureScale = Value;
  // A scale of 1 by 1 needs no transform, so the node is detached instead of being left in with no
  // effect.
  if (FTextureScale.X == 1 && FTextureScale.Y == 1) {
    FAppearance->FdTextureTransform->Send(static_cast<TX3DNode*>(nullptr));
  } else {
    // The scale is set before the node is attached, so the shape never shows the previous one.
    FTextureTransformNode->FdScale->Send(FTextureScale);
    FAppearance->FdTextureTransform->Send(FTextureTransformNode);
  }
}

TTavrelRenderOptions* TTavrelAbstractPrimitive::RenderOptions() const { return FScene->RenderOptions(); }

// Copies the shape with its appearance and geometry, but not the root or this component's own
// transform.
TX3DNode* TTavrelAbstractPrimitive::InternalBuildNodeInside() { return FShapeNode->DeepCopy(); }

void TTavrelAbstractPrimitive::EnumerateColliderMesh(const TEnumerateTriangleFunc& TriangleEvent) {
  FScene->EnumerateColliderMesh(TriangleEvent);
}

// Setters that change dimensions call this last, after the node has its new value, so the collider
// finds the new geometry. Without a collider it does nothing.
void TTavrelAbstractPrimitive::ShapeChanged() {
  if (TTavrelCollider* C = FindBehavior<TTavrelCollider>()) C->GeometryChanged(this);
}

// ---------------------------------------------------------------------------------------------
// TTavrelText

TTavrelText::TTavrelText(TComponent* Owner) : TTavrelAbstractPrimitive(Owner) {
  // Text starts unlit, in step with the default in Publish.
  SetMaterial(pmUnlit);
  FFontStyle = new TFontStyleNode();
  FFontStyle->FdFamily->Items().AssignArray({"SANS"});
  // The first item is the horizontal alignment and the second the vertical one. They must match
  // the initial hpLeft and vpBottom, because the setters return early on an equal value and would
  // not correct them.
  FFontStyle->FdJustify->Items().AssignArray({"BEGIN", "END"});
  FTextNode = new TTextNode();
  FTextNode->FdFontStyle->SetValue(FFontStyle);
  ShapeNode()->FdGeometry->Send(FTextNode);
  // Connects the line list to the node, so editing the list directly has the same effect as
  // setting the caption.
  FText.OnChange = TSimpleNotifyEvent::FromCallable(this, [this] { TextChanged(); });
  // The font belongs to someone else; the observer reports its destruction so that FCustomFont
  // does not dangle.
  FCustomFontObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FCustomFontObserver->OnFreeNotification = {this, &TTavrelText::CustomFontFreed};
}

TTavrelText::~TTavrelText() {
  Unregister();
  // The handler captures this object, so it is detached before the members are destroyed.
  FText.OnChange = {};
}

void TTavrelText::BeforeDestruction() {
  // Done here and again in the destructor; the second call finds a null font and changes nothing.
  Unregister();
  TTavrelAbstractPrimitive::BeforeDestruction();
}

void TTavrelText::Unregister() {
  // The font keeps a callback to this object, which must be removed while both still exist.
  if (FCustomFont) FCustomFont->RemoveFontSizeChangeNotification({this, &TTavrelText::FontChanged});
  FCustomFont = nullptr;
  if (FCustomFontObserver) FCustomFontObserver->SetObserved(nullptr);
}

void TTavrelText::Publish(TPropertyTable& T) {
  using C = TTavrelText;
  T.Enum("Material", &C::Material, &C::SetMaterial, pmUnlit);
  // Only another view of Text, which is the property that gets stored.
  T.String("Caption", &C::Caption, &C::SetCaption).NotStored();
  T.StringList("Text", &C::Text, &C::SetText);
  T.Bool("CaptionTranslate", &C::CaptionTranslate, &C::SetCaptionTranslate, true);
  T.Bool("DoubleSided", &C::DoubleSided, &C::SetDoubleSided, true);
  T.Enum("Alignment", &C::Alignment, &C::SetAlignment, hpLeft);
  T.Enum("VerticalAlignment", &C::VerticalAlignment, &C::SetVerticalAlignment, vpBottom);
  T.Float("Size", &C::Size, &C::SetSize, 1.0f);
  T.Float("Spacing", &C::Spacing, &C::SetSpacing, 1.0f);
  T.Object("CustomFont", &C::CustomFont, &C::SetCustomFont);
}

TPropertyGroups TTavrelText::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Caption" || PropertyName == "Text" || PropertyName == "DoubleSided" || PropertyName == "Size" ||
      PropertyName == "Spacing" || PropertyName == "Alignment" || PropertyName == "VerticalAlignment" ||
      PropertyName == "CustomFont")
    return TPropertyGroups{pgBasic};
  return TTavrelAbstractPrimitive::PropertyGroups(PropertyName);
}

// Drops one trailing line break, so lines A and B joined as "A\r\nB\r\n" come back as "A\r\nB".
// Just one is removed, so a blank last line is kept. The CR LF test comes first, as such a text
// also ends with "\n" and would otherwise keep its "\r".
std::string TTavrelText::Caption() const {
  std::string Result = FText.Text();
  if (Result.ends_with("\r\n"))
    Result.resize(Result.size() - 2);
  else if (Result.ends_with("\n"))
    Result.pop_back();
  return Result;
}

// FTextNode is not touched here: the change of the list triggers TextChanged.
void TTavrelText::SetCaption(const std::string& Value) { FText.SetText(Value); }

void TTavrelText::TextChanged() {
  // The whole list is sent anew on each change; an empty list clears the node's text.
  std::vector<std::string> Lines;
  Lines.reserve(static_cast<size_t>(FText.Count()));
  for (int32_t I = 0; I < FText.Count(); ++I) Lines.push_back(FText[I]);
  FTextNode->FdString->Send(Lines);
}

void TTavrelText::TranslateTexts(const TTranslatePropertyEvent& Event) {
  TTavrelAbstractPrimitive::TranslateTexts(Event);
  if (!FCaptionTranslate) return;
  // The text is translated as one string with its line breaks, then split into lines again by
  // SetCaption, so a translation may have another number of lines.
  std::string Value = Caption();
  if (Value.empty()) return;
  Event(this, "Caption", Value);
  SetCaption(Value);
}

void TTavrelText::SetDoubleSided(bool Value) {
  if (FDoubleSided == Value) return;
  FDoubleSided = Value;
  // In X3D, solid means that back faces may be skipped, hence the negation here and in the other
  // primitives.
  FTextNode->FdSolid->Send(!Value);
}

void TTavrelText::SetAlignment(THorizontalPosition Value) {
  if (FAlignment == Value) return;
  const char* Major;
  // The names are chosen before anything is stored, so an invalid value throws and leaves the text
  // as it was.
  switch (Value) {
    case hpLeft: Major = "BEGIN"; break;
    case hpMiddle: Major = "MIDDLE"; break;
    case hpRight: Major = "END"; break;
    default: throw EInternalError("TTavrelText.SetAlignment:Value?");
  }
  FAlignment = Value;
  const TTavrelStringList& J = FFontStyle->FdJustify->Items();
  // Copied out before Send replaces the list that J refers to. The vertical part is kept: from
  // {"BEGIN", "END"}, hpMiddle gives {"MIDDLE", "END"}.
  const std::string Minor = J.Count() >= 2 ? J[1] : std::string("END");
  FFontStyle->FdJustify->Send({std::string(Major), Minor});
}

void TTavrelText::SetVerticalAlignment(TVerticalPosition Value) {
  if (FVerticalAlignment == Value) return;
  const char* Minor;
  switch (Value) {
    case vpBottom: Minor = "END"; break;
    case vpMiddle: Minor = "MIDDLE"; break;
    case vpTop: Minor = "BEGIN"; break;
    default: throw EInternalError("TTavrelText.SetVerticalAlignment:Value?");
  }
  FVerticalAlignment = Value;
  const TTavrelStringList& J = FFontStyle->FdJustify->Items();
  // The counterpart of SetAlignment: the horizontal part is kept, so from {"BEGIN", "END"}, vpTop
  // gives {"BEGIN", "BEGIN"}.
  const std::string Major = J.Count() >= 1 ? J[0] : std::string("BEGIN");
  FFontStyle->FdJustify->Send({Major, std::string(Minor)});
}

void TTavrelText::SetSize(float Value) {
  if (FSize == Value) return;
  FSize = Value;
  FFontStyle->FdSize->Send(Value);
}

void TTavrelText::SetSpacing(float Value) {
  if (FSpacing == Value) return;
  FSpacing = Value;
  FFontStyle->FdSpacing->Send(Value);
}

void TTavrelText::SetCustomFont(TTavrelAbstractFont* Value) {
  if (FCustomFont == Value) return;
  // Must use the old pointer, so it comes before the assignment; otherwise the old font would go
  // on calling this text.
  if (FCustomFont) FCustomFont->RemoveFontSizeChangeNotification({this, &TTavrelText::FontChanged});
  FCustomFont = Value;
  if (FCustomFont) FCustomFont->AddFontSizeChangeNotification({this, &TTavrelText::FontChanged});
  FCustomFontObserver->SetObserved(FCustomFont);
  // The font style needs the new font before FontChanged makes the shapes update from it.
  FFontStyle->SetCustomFont(FCustomFont);
  FontChanged();
}

void TTavrelText::CustomFontFreed(TFreeNotificationObserver*) { FCustomFont = nullptr; }

void TTavrelText::FontChanged(TObject*) {
  // Runs on a change of font and on a size change reported by the font itself. A null font, or one
  // of another class, skips this block.
  if (auto* Font = dynamic_cast<TTavrelFont*>(FCustomFont); Font && Font->DistanceField()) {
    LogWarningNoCategory(Format(
        "TODO: Distance field font rendering not supported by TTavrelText (only TTavrelLabel), on component \"%s\" "
        "using font \"%s\". Forcing \"%s.DistanceField\" to false, otherwise rendering result would be nonsense.",
        Name(), Font->Name(), Font->Name()));
    // Changed on the font itself, so other users of the same font are affected as well.
    Font->SetDistanceField(false);
  }
  // The font object is not an X3D field and has no change kind of its own, so the shapes are told
  // the same as for a new family.
  const TX3DChangeKind Kind = FFontStyle->FdFamily->ChangeKind();
  for (int32_t I = 0; I < TShapeTree::GetNodeAssociationCount(FTextNode); ++I)
    if (auto* Shape = dynamic_cast<TShape*>(TShapeTree::GetNodeAssociation(FTextNode, I)))
      Shape->ApplyChanges(false, TX3DChangeKinds{Kind});
}

// ---------------------------------------------------------------------------------------------
// TTavrelBox

TTavrelBox::TTavrelBox(TComponent* Owner) : TTavrelAbstractPrimitive(Owner) {
  FBoxNode = new TBoxNode();
  // The size is in place before the geometry is attached, so the scene sees one finished box and
  // not two changes.
  FBoxNode->FdSize->SetValue(FSize);
  ShapeNode()->FdGeometry->Send(FBoxNode);
  FSizePersistent = internal::MakeValuePersistent<TTavrelVector3Persistent>(this, &TTavrelBox::FSize, &TTavrelBox::SetSize);
}

TTavrelBox::~TTavrelBox() { FSizePersistent.reset(); }

void TTavrelBox::Publish(TPropertyTable& T) {
  using C = TTavrelBox;
  T.Object("SizePersistent", &C::SizePersistent);
  T.Bool("DoubleSided", &C::DoubleSided, &C::SetDoubleSided, false);
}

TPropertyGroups TTavrelBox::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "SizePersistent" || PropertyName == "DoubleSided") return TPropertyGroups{pgBasic};
  return TTavrelAbstractPrimitive::PropertyGroups(PropertyName);
}

void TTavrelBox::SetSize(const TVector3& Value) {
  if (TVector3::PerfectlyEquals(FSize, Value)) return;
  FSize = Value;
  // The node comes first: ShapeChanged may lead the collider to read the size from it.
  FBoxNode->FdSize->Send(Value);
  ShapeChanged();
}

void TTavrelBox::SetDoubleSided(bool Value) {
  if (FDoubleSided == Value) return;
  FDoubleSided = Value;
  FBoxNode->FdSolid->Send(!Value);
}

// ---------------------------------------------------------------------------------------------
// TTavrelSphere

TTavrelSphere::TTavrelSphere(TComponent* Owner) : TTavrelAbstractPrimitive(Owner) {
  FSphereNode = new TSphereNode();
  FSphereNode->FdRadius->SetValue(FRadius);
  // The fields are copied to the node explicitly, so their initial values count and not those of
  // the node.
  FSphereNode->FdSolid->SetValue(!FDoubleSided);
  FSphereNode->FdSlices->SetValue(static_cast<int32_t>(FSlices));
  FSphereNode->FdStacks->SetValue(static_cast<int32_t>(FStacks));
  ShapeNode()->FdGeometry->Send(FSphereNode);
  // The collision sphere follows the radius from the start, and SetRadius sets it again, replacing
  // a value given separately.
  SetCollisionSphereRadius(FRadius);
}

void TTavrelSphere::Publish(TPropertyTable& T) {
  using C = TTavrelSphere;
  T.Float("Radius", &C::Radius, &C::SetRadius, 1.0f);
  T.Bool("DoubleSided", &C::DoubleSided, &C::SetDoubleSided, false);
  // Follows from Radius, so it is not stored.
  T.Float("CollisionSphereRadius", &C::CollisionSphereRadius, &C::SetCollisionSphereRadius).NotStored();
  T.Integer("Slices", &C::Slices, &C::SetSlices, 0);
  T.Integer("Stacks", &C::Stacks, &C::SetStacks, 0);
}

TPropertyGroups TTavrelSphere::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Radius" || PropertyName == "DoubleSided" || PropertyName == "Slices" ||
      PropertyName == "Stacks")
    return TPropertyGroups{pgBasic};
  return TTavrelAbstractPrimitive::PropertyGroups(PropertyName);
}

void TTavrelSphere::SetRadius(float Value) {
  if (FRadius == Value) return;
  FRadius = Value;
  FSphereNode->FdRadius->Send(Value);
  SetCollisionSphereRadius(Value);
  ShapeChanged();
}

void TTavrelSphere::SetDoubleSided(bool Value) {
  if (FDoubleSided == Value) return;
  FDoubleSided = Value;
  FSphereNode->FdSolid->Send(!Value);
}

void TTavrelSphere::SetSlices(uint32_t Value) {
  if (FSlices == Value) return;
  FSlices = Value;
  // The node field is signed, so the count has to stay within the range of int32_t.
  FSphereNode->FdSlices->Send(static_cast<int32_t>(Value));
}

void TTavrelSphere::SetStacks(uint32_t Value) {
  if (FStacks == Value) return;
  FStacks = Value;
  FSphereNode->FdStacks->Send(static_cast<int32_t>(Value));
}

// ---------------------------------------------------------------------------------------------
// TTavrelPlane

TTavrelPlane::TTavrelPlane(TComponent* Owner) : TTavrelAbstractPrimitive(Owner) {
  FQuadSet = new TQuadSetNode();
  FCoordinate = new TCoordinateNode();
  FQuadSet->FdCoord->SetValue(FCoordinate);
  // Fills the four points before the quad is attached.
  UpdateCoordinates();
  ShapeNode()->FdGeometry->Send(FQuadSet);
  FSizePersistent =
      internal::MakeValuePersistent<TTavrelVector2Persistent>(this, &TTavrelPlane::FSize, &TTavrelPlane::SetSize);
}

TTavrelPlane::~TTavrelPlane() { FSizePersistent.reset(); }

void TTavrelPlane::Publish(TPropertyTable& T) {
  using C = TTavrelPlane;
  T.Integer("Axis", &C::Axis, &C::SetAxis, 1);
  T.Bool("DoubleSided", &C::DoubleSided, &C::SetDoubleSided, false);
  T.Object("SizePersistent", &C::SizePersistent);
}

TPropertyGroups TTavrelPlane::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Axis" || PropertyName == "DoubleSided" || PropertyName == "SizePersistent")
    return TPropertyGroups{pgBasic};
  return TTavrelAbstractPrimitive::PropertyGroups(PropertyName);
}

// Places the rectangle centred on the origin, flat at 0 on FAxis. With axis 1 and size (2, 4), A
// is 2 and B is 0, so the corner (-1, -2) becomes the point (-2, 0, -1).
void TTavrelPlane::UpdateCoordinates() {
  const float X = FSize.X / 2, Y = FSize.Y / 2;
  const TVector2 Corners[4] = {{-X, -Y}, {X, -Y}, {X, Y}, {-X, Y}};
  // The two other axes in cyclic order.
  const int32_t A = (FAxis + 1) % 3, B = (FAxis + 2) % 3;
  std::vector<TVector3> Points;
  Points.reserve(4);
  for (const TVector2& C : Corners) {
    TVector3 P{};
    P[A] = C.X;
    P[B] = C.Y;
    Points.push_back(P);
  }
  FCoordinate->FdPoint->Send(Points);
}

void TTavrelPlane::SetAxis(T3DAxis Value) {
  if (FAxis == Value) return;
  // Checked before storing, because UpdateCoordinates computes array indexes from the axis.
  if (Value < 0 || Value > 2) throw EInternalError("TTavrelPlane.SetAxis:Value?");
  FAxis = Value;
  UpdateCoordinates();
  ShapeChanged();
}

void TTavrelPlane::SetSize(const TVector2& Value) {
  if (TVector2::PerfectlyEquals(FSize, Value)) return;
  FSize = Value;
  // The size is not a field of the quad, so the points are computed again.
  UpdateCoordinates();
  ShapeChanged();
}

void TTavrelPlane::SetDoubleSided(bool Value) {
  if (FDoubleSided == Value) return;
  FDoubleSided = Value;
  FQuadSet->FdSolid->Send(!Value);
}

// ---------------------------------------------------------------------------------------------
// TTavrelCone

TTavrelCone::TTavrelCone(TComponent* Owner) : TTavrelAbstractPrimitive(Owner) {
  FConeNode = new TConeNode();
  // The node is fully set up while still detached, and the single Send below then announces it
  // complete.
  FConeNode->FdBottomRadius->SetValue(FBottomRadius);
  FConeNode->FdHeight->SetValue(FHeight);
  FConeNode->FdSolid->SetValue(!FDoubleSided);
  FConeNode->FdSlices->SetValue(static_cast<int32_t>(FSlices));
  FConeNode->FdStacks->SetValue(static_cast<int32_t>(FStacks));
  FConeNode->FdBottom->SetValue(FBottom);
  FConeNode->FdSide->SetValue(FSide);
  ShapeNode()->FdGeometry->Send(FConeNode);
}

void TTavrelCone::Publish(TPropertyTable& T) {
  using C = TTavrelCone;
  T.Float("BottomRadius", &C::BottomRadius, &C::SetBottomRadius, 1.0f);
  T.Float("Height", &C::Height, &C::SetHeight, 2.0f);
  T.Bool("DoubleSided", &C::DoubleSided, &C::SetDoubleSided, false);
  T.Bool("Bottom", &C::Bottom, &C::SetBottom, true);
  T.Bool("Side", &C::Side, &C::SetSide, true);
  T.Integer("Slices", &C::Slices, &C::SetSlices, 0);
  T.Integer("Stacks", &C::Stacks, &C::SetStacks, 0);
}

TPropertyGroups TTavrelCone::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "BottomRadius" || PropertyName == "Height" || PropertyName == "DoubleSided" ||
      PropertyName == "Bottom" || PropertyName == "Side" || PropertyName == "Slices" || PropertyName == "Stacks")
    return TPropertyGroups{pgBasic};
  return TTavrelAbstractPrimitive::PropertyGroups(PropertyName);
}

void TTavrelCone::SetBottomRadius(float Value) {
  if (FBottomRadius == Value) return;
  FBottomRadius = Value;
  FConeNode->FdBottomRadius->Send(Value);
  ShapeChanged();
}

void TTavrelCone::SetHeight(float Value) {
  if (FHeight == Value) return;
  FHeight = Value;
  FConeNode->FdHeight->Send(Value);
  ShapeChanged();
}

void TTavrelCone::SetDoubleSided(bool Value) {
  if (FDoubleSided == Value) return;
  FDoubleSided = Value;
  FConeNode->FdSolid->Send(!Value);
}

void TTavrelCone::SetBottom(bool Value) {
  if (FBottom == Value) return;
  FBottom = Value;
  // Hides or shows the base without touching the side, which has its own switch.
  FConeNode->FdBottom->Send(Value);
}

void TTavrelCone::SetSide(bool Value) {
  if (FSide == Value) return;
  FSide = Value;
  FConeNode->FdSide->Send(Value);
}

void TTavrelCone::SetSlices(uint32_t Value) {
  if (FSlices == Value) return;
  FSlices = Value;
  FConeNode->FdSlices->Send(static_cast<int32_t>(Value));
}

void TTavrelCone::SetStacks(uint32_t Value) {
  if (FStacks == Value) return;
  FStacks = Value;
  FConeNode->FdStacks->Send(static_cast<int32_t>(Value));
}

// ---------------------------------------------------------------------------------------------
// TTavrelCylinder

TTavrelCylinder::TTavrelCylinder(TComponent* Owner) : TTavrelAbstractPrimitive(Owner) {
  FCylinderNode = new TCylinderNode();
  FCylinderNode->FdRadius->SetValue(FRadius);
  FCylinderNode->FdHeight->SetValue(FHeight);
  FCylinderNode->FdSolid->SetValue(!FDoubleSided);
  // There is no count of stacks here, unlike for the cone and the sphere.
  FCylinderNode->FdSlices->SetValue(static_cast<int32_t>(FSlices));
  FCylinderNode->FdBottom->SetValue(FBottom);
  FCylinderNode->FdSide->SetValue(FSide);
  FCylinderNode->FdTop->SetValue(FTop);
  ShapeNode()->FdGeometry->Send(FCylinderNode);
}

void TTavrelCylinder::Publish(TPropertyTable& T) {
  using C = TTavrelCylinder;
  T.Float("Radius", &C::Radius, &C::SetRadius, 1.0f);
  T.Float("Height", &C::Height, &C::SetHeight, 2.0f);
  T.Bool("DoubleSided", &C::DoubleSided, &C::SetDoubleSided, false);
  T.Bool("Bottom", &C::Bottom, &C::SetBottom, true);
  T.Bool("Side", &C::Side, &C::SetSide, true);
  T.Bool("Top", &C::Top, &C::SetTop, true);
  T.Integer("Slices", &C::Slices, &C::SetSlices, 0);
}

TPropertyGroups TTavrelCylinder::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Radius" || PropertyName == "Height" || PropertyName == "DoubleSided" ||
      PropertyName == "Bottom" || PropertyName == "Side" || PropertyName == "Top" || PropertyName == "Slices")
    return TPropertyGroups{pgBasic};
  return TTavrelAbstractPrimitive::PropertyGroups(PropertyName);
}

void TTavrelCylinder::SetRadius(float Value) {
  if (FRadius == Value) return;
  FRadius = Value;
  // Same order as for the box: field, node, then the collider.
  FCylinderNode->FdRadius->Send(Value);
  ShapeChanged();
}

void TTavrelCylinder::SetHeight(float Value) {
  if (FHeight == Value) return;
  FHeight = Value;
  FCylinderNode->FdHeight->Send(Value);
  ShapeChanged();
}

void TTavrelCylinder::SetDoubleSided(bool Value) {
  if (FDoubleSided == Value) return;
  FDoubleSided = Value;
  FCylinderNode->FdSolid->Send(!Value);
}

void TTavrelCylinder::SetBottom(bool Value) {
  if (FBottom == Value) return;
  FBottom = Value;
  FCylinderNode->FdBottom->Send(Value);
}

void TTavrelCylinder::SetSide(bool Value) {
  if (FSide == Value) return;
  FSide = Value;
  FCylinderNode->FdSide->Send(Value);
}

void TTavrelCylinder::SetTop(bool Value) {
  if (FTop == Value) return;
  FTop = Value;
  FCylinderNode->FdTop->Send(Value);
}

void TTavrelCylinder::SetSlices(uint32_t Value) {
  if (FSlices == Value) return;
  FSlices = Value;
  FCylinderNode->FdSlices->Send(static_cast<int32_t>(Value));
}

// ---------------------------------------------------------------------------------------------
// Design primitives

TTavrelTransform* TRenderDesignPrimitives::CreatePrimitive(TComponent* Owner, TDesignPrimitive Kind) {
  // Makes primitives of a standard size, changing the class defaults where they differ. The caller
  // gets the new component, owned by Owner if one is given.
  switch (Kind) {
    case dpBox: {
      auto* Box = new TTavrelBox(Owner);
      Box->SetSize({1, 1, 1});
      return Box;
    }
    case dpSphere:
      return new TTavrelSphere(Owner);
    case dpCylinder: {
      auto* Cylinder = new TTavrelCylinder(Owner);
      // Height goes from 2 to 1; the radius stays at its default.
      Cylinder->SetHeight(1);
      return Cylinder;
    }
    case dpPlane: {
      auto* Plane = new TTavrelPlane(Owner);
      Plane->SetSize({1, 1});
      return Plane;
    }
  }
  // Reached only for a value outside the cases above, so callers should be ready for null.
  return nullptr;
}

bool TRenderDesignPrimitives::IsPrimitive(TTavrelTransform* Transform) const {
  // Also false for null, since the cast then gives null.
  return dynamic_cast<TTavrelAbstractPrimitive*>(Transform) != nullptr;
}

void TRenderDesignPrimitives::SetColor(TTavrelTransform* Primitive, const TTavrelColor& Color) {
  // The cast is unchecked: pass only a transform for which IsPrimitive is true. The same goes for
  // the two methods below.
  static_cast<TTavrelAbstractPrimitive*>(Primitive)->SetColor(Color);
}

void TRenderDesignPrimitives::SetMaterial(TTavrelTransform* Primitive, TPrimitiveMaterial Material) {
  static_cast<TTavrelAbstractPrimitive*>(Primitive)->SetMaterial(Material);
}

TTavrelRenderOptions* TRenderDesignPrimitives::RenderOptions(TTavrelTransform* Primitive) {
  // These options belong to the primitive's inner scene, so the pointer must not outlive the
  // primitive.
  return static_cast<TTavrelAbstractPrimitive*>(Primitive)->RenderOptions();
}

}  // namespace tavrel
