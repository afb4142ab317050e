// Spine reader: bones, slots, attachments and skins.
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "loaders/formats/X3DLoadInternalSpine.h"
#include "loaders/formats/X3DLoadInternalSpineUtils.h"
#include "math/TavrelTriangles.h"
#include "x3d/nodes/TavrelInternalNurbs.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesNURBS.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace tavrel {

namespace {

// Kept as a double, so an angle is multiplied in double precision and rounded to float only once,
// at the end.
constexpr double SpineDegreesToRadians = 0.017453292519943295;

// The skeleton lies in the plane Z = 0: Z is neither moved nor scaled, and the rotation, given in
// degrees, turns around the Z axis.
TTransformNode* NewSpineTransform(const std::string& Name, const std::string& BaseUrl, float X, float Y,
                                  float ScaleX, float ScaleY, float Rotation) {
  auto* T = SpineNewNode<TTransformNode>(Name, BaseUrl);
  T->FdTranslation->SetValue(TVector3(X, Y, 0));
  T->FdScale->SetValue(TVector3(ScaleX, ScaleY, 1));
  T->FdRotation->SetValue(TVector4(0, 0, 1, static_cast<float>(Rotation * SpineDegreesToRadians)));
  return T;
}

}  // namespace

// Bones -----------------------------------------------------------------------------------------

TBone::~TBone() { SpineLetGoAndNil(Node); }

// Expects that the bone is already the last item of Bones. The name is read first because
// Bones.Find puts the bones listed so far, including this one, into its name index.
void TBone::Parse(const TSpineJson& Json, TBoneList& Bones, bool ExpectParent, bool DragonBones) {
  Name = SpineString(Json, "name", std::string());
  Length = SpineFloat(Json, "length", 0);
  if (DragonBones) {
    const TSpineJson* Transform = SpineObject(Json, "transform");
    if (!Transform) throw ESpineReadError(Format("Missing \"transform\" of Dragon Bones bone \"%s\"", Name));
    X = SpineFloat(*Transform, "x", 0);
    Y = SpineFloat(*Transform, "y", 0);
    ScaleX = SpineFloat(*Transform, "scX", 1);
    ScaleY = SpineFloat(*Transform, "scY", 1);
  } else {
    X = SpineFloat(Json, "x", 0);
    Y = SpineFloat(Json, "y", 0);
    ScaleX = SpineFloat(Json, "scaleX", 1);
    ScaleY = SpineFloat(Json, "scaleY", 1);
  }
  Rotation = SpineFloat(Json, "rotation", 0);
  InheritScale = SpineBool(Json, "inheritScale", true);
  InheritRotation = SpineBool(Json, "inheritRotation", true);
  const std::string ParentName = SpineString(Json, "parent", std::string());
  // Only the bones before this one can be parents: a bone never becomes its own ancestor.
  Parent = ParentName.empty() ? nullptr : Bones.Find(ParentName, Bones.Count() - 1);
  if (ExpectParent && !Parent)
    throw ESpineReadError(Format("Parent for bone \"%s\" expected, but not specified", Name));
  if (!ExpectParent && Parent)
    throw ESpineReadError(Format("Parent for bone \"%s\" not expected, but specified", Name));
  // The parent was parsed earlier, so its world values are ready to be used here.
  UpdateWorldTransform();
}

// Derives the world values of this bone alone from its local ones and the world values of its
// parent. After a change the parent has to be updated first and each child after it, or the
// children keep matrices of the old pose.
void TBone::UpdateWorldTransform() {
  WorldPosition = TVector2(X, Y);
  WorldScale = TVector2(ScaleX, ScaleY);
  WorldRotation = Rotation;
  if (Parent) {
    const auto& M = Parent->Matrix;
    // The position passes through the full parent matrix regardless of the two inherit flags,
    // which affect only the scale and the rotation of this bone.
    WorldPosition = TVector2(M[0] * X + M[1] * Y + Parent->WorldPosition.X,
                             M[2] * X + M[3] * Y + Parent->WorldPosition.Y);
    if (InheritScale) WorldScale = TVector2(ScaleX * Parent->WorldScale.X, ScaleY * Parent->WorldScale.Y);
    if (InheritRotation) WorldRotation = Rotation + Parent->WorldRotation;
  }
  const double Angle = WorldRotation * SpineDegreesToRadians;
  const float S = static_cast<float>(std::sin(Angle)), C = static_cast<float>(std::cos(Angle));
  const float SX = WorldScale.X, SY = WorldScale.Y;
  // Row by row, scale first and then rotation. With 90 degrees and scale (2, 1) it is about {0,
  // -1, 2, 0}, which takes (1, 0) to (0, 2).
  Matrix = {C * SX, -S * SY, S * SX, C * SY};
  // A zero scale has no inverse: that axis maps to 0.
  const float IX = SX != 0 ? 1 / SX : 0, IY = SY != 0 ? 1 / SY : 0;
  // The opposite order: rotate back, then divide by the scale. For the same example it is about
  // {0, 0.5, -1, 0} and takes (0, 2) back to (1, 0).
  InverseMatrix = {C * IX, S * IX, -S * IY, C * IY};
}

// Goes from the local space of this bone to skeleton space with the matrix of the last
// UpdateWorldTransform; later changes of X, Y, scale or rotation are not seen until it runs again.
TVector2 TBone::WorldTransformPoint(const TVector2& P) const {
  return TVector2(Matrix[0] * P.X + Matrix[1] * P.Y + WorldPosition.X,
                  Matrix[2] * P.X + Matrix[3] * P.Y + WorldPosition.Y);
}

// The world position is subtracted before the matrix is applied, because WorldTransformPoint adds
// it last.
TVector2 TBone::InverseTransformPoint(const TVector2& P) const {
  const float DX = P.X - WorldPosition.X, DY = P.Y - WorldPosition.Y;
  return TVector2(InverseMatrix[0] * DX + InverseMatrix[1] * DY, InverseMatrix[2] * DX + InverseMatrix[3] * DY);
}

TVector3 TBone::InverseTransformPoint3D(const TVector3& P) const {
  const TVector2 R = InverseTransformPoint(TVector2(P.X, P.Y));
  return TVector3(R.X, R.Y, P.Z);
}

// Ignored while a pose is saved already, so a posed state cannot replace the setup pose. Calls
// have to be paired with RestoreSetupPose.
void TBone::SaveSetupPose() {
  if (Saved) return;
  SavedPosition = TVector2(X, Y);
  SavedScale = TVector2(ScaleX, ScaleY);
  SavedRotation = Rotation;
  Saved = true;
}

// Brings back the local values only. The world matrix still shows the posed state until
// UpdateWorldTransform is called, as ComputeVertices does right after it.
void TBone::RestoreSetupPose() {
  if (!Saved) return;
  X = SavedPosition.X;
  Y = SavedPosition.Y;
  ScaleX = SavedScale.X;
  ScaleY = SavedScale.Y;
  Rotation = SavedRotation;
  Saved = false;
}

// Uses the local values, not the world ones: LinkNodes nests the transforms, and the graph then
// multiplies them along the chain of parents.
void TBone::BuildNodes(const std::string& BaseUrl) {
  SpineLetGoAndNil(Node);
  Node = SpineHold(NewSpineTransform("Bone_" + Name, BaseUrl, X, Y, ScaleX, ScaleY, Rotation));
}

// The first object in the array becomes the root and must not name a parent; each later one has to
// name a bone listed before it. Other kinds of entries are skipped.
void TBoneList::Parse(const TSpineJson& Json, TBone*& Root, bool DragonBones) {
  const char* Key = DragonBones ? "bone" : "bones";
  const TSpineJson* A = SpineArray(Json, Key);
  if (!A) throw ESpineReadError(Format("Spine / Dragon Bones JSON skeleton: Missing \"%s\" array", Key));
  Root = nullptr;
  for (const TSpineJson& E : *A) {
    if (!E.is_object()) continue;
    // The bone joins the list before it is parsed, because TBone::Parse takes Count() - 1 as the
    // number of possible parents.
    Items.push_back(std::make_unique<TBone>());
    TBone* Bone = Items.back().get();
    const bool ExpectParent = Root != nullptr;
    if (!Root) Root = Bone;
    Bone->Parse(E, *this, ExpectParent, DragonBones);
  }
}

// A negative Limit searches all bones, otherwise only the first Limit ones count. A missing name
// throws instead of giving null, so callers use the result without a check.
TBone* TBoneList::Find(const std::string& Name, int32_t Limit) const {
  const size_t N = Limit < 0 ? Items.size() : std::min(Items.size(), size_t(Limit));
  // The index of names covers the bones in order; bones appended since it was made are indexed
  // now (the first of a name wins).
  for (size_t I = FIndexed; I < Items.size(); ++I) FIndex.emplace(Items[I]->Name, I);
  FIndexed = Items.size();
  const auto Found = FIndex.find(Name);
  // The index also covers bones beyond the limit, so the position has to be compared as well.
  if (Found != FIndex.end() && Found->second < N) return Items[Found->second].get();
  throw ESpineReadError(Format("Bone name \"%s\" not found", Name));
}

void TBoneList::BuildNodes(const std::string& BaseUrl) {
  for (auto& B : Items) B->BuildNodes(BaseUrl);
}

void TBoneList::LinkNodes() {
  // Last bone first, each put before the children its parent has so far: the parents are not in
  // the graph yet (nothing to check for cycles above them), and every bone node ends with its
  // child bones in file order, then its slots.
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
    TBone* B = It->get();
    if (!B->Parent) continue;
    B->NodeUsedAsChild = true;
    // Needs the nodes of both bones, so BuildNodes of the whole list comes first. For a root with
    // the children arm and leg, leg is inserted first and arm then goes in front of it, giving
    // arm, leg.
    B->Parent->Node->FdChildren->Insert(0, B->Node);
  }
}

// Slots -----------------------------------------------------------------------------------------

TSlot::~TSlot() {
  SpineLetGoAndNil(SwitchNode);
  SpineLetGoAndNil(Node);
}

void TSlot::Parse(const TSpineJson& Json, const TBoneList& Bones, bool DragonBones) {
  Name = SpineString(Json, "name", std::string());
  // Throws for an unknown bone, so the bones have to be parsed before the slots.
  Bone = Bones.Find(SpineString(Json, DragonBones ? "parent" : "bone", std::string()));
  // The setup attachment takes index 0, also when its name is empty, which stands for a slot that
  // shows nothing at first.
  AttachmentNames.push_back(SpineString(Json, "attachment", std::string()));
  Color = HexToColor(SpineString(Json, "color", "ffffffff"));
}

// Makes one switch child per entry of AttachmentNames, in the same order, so an index into the
// names is also the choice of the switch. The nodes of the attachments and of the bones have to be
// built before.
void TSlot::BuildNodes(const std::string& BaseUrl, const TAttachmentList* Attachments,
                       const TAttachmentList* DefaultAttachments) {
  SpineLetGoAndNil(SwitchNode);
  SpineLetGoAndNil(Node);
  Node = SpineHold(SpineNewNode<TTransformNode>("SlotTransform_" + Name, BaseUrl));
  // Each step in the draw order shifts the slot by 0.01 along Z, so overlapping slots do not share
  // a depth: draw order 3 lies at 0.03.
  Node->FdTranslation->SetValue(TVector3(0, 0, static_cast<float>(DrawOrder) * 0.01f));
  NodeUsedAsChild = true;
  SwitchNode = SpineHold(SpineNewNode<TSwitchNode>("SlotSwitch_" + Name, BaseUrl));
  // Choice 0 is the setup attachment.
  SwitchNode->FdWhichChoice->SetValue(0);
  Materials.clear();

  bool ShowsWeightedMesh = false, ShowsOther = false;
  // If both lists are the same one, a fallback would only repeat the failed search.
  const TAttachmentList* Fallback = DefaultAttachments != Attachments ? DefaultAttachments : nullptr;
  for (const std::string& AttachmentName : AttachmentNames) {
    TAttachment* A = nullptr;
    if (!AttachmentName.empty()) {
      if (Attachments)
        A = Attachments->Find(Name, AttachmentName, Fallback, true);
      else if (Fallback)
        A = Fallback->Find(Name, AttachmentName, nullptr, true);
    }
    if (!A || !A->Node) {
      // The empty group keeps the children aligned with AttachmentNames. Leaving it out would move
      // the later attachments to lower choices.
      SwitchNode->FdChildren->Add(SpineNewNode<TStaticGroupNode>("SlotEmptyAttachment_" + Name, BaseUrl));
      continue;
    }
    const bool White = Color.X == 1 && Color.Y == 1 && Color.Z == 1 && Color.W == 1;
    if (A->NodeUsedAsChild && A->Material && !White) {
      const TVector3 Applied = A->Material->FdEmissiveColor->Value();
      if (!(Applied.X == 1 && Applied.Y == 1 && Applied.Z == 1) || A->Material->FdTransparency->Value() != 0)
        LogWarningFormat("Spine",
                         "Attachment \"%s\" used by multiple slots with different (not opaque white) colors. This is "
                         "not supported, instead make the slot colors to be applied during animations.",
                         A->Node->X3DName());
    }
    if (A->IsWeightedMesh()) {
      // The vertices of a weighted mesh already contain the motion of the bones that influence
      // them, so the slot moves up to the topmost bone instead of following its own. This moves
      // the other attachments of the slot too, hence the warning after the loop.
      ShowsWeightedMesh = true;
      while (Bone->Parent) Bone = Bone->Parent;
    } else {
      ShowsOther = true;
    }
    // Comes after the choice of the bone, since an attachment may convert its coordinates into the
    // space of the bone it gets.
    A->AttachToBone(*Bone);
    A->NodeUsedAsChild = true;
    SwitchNode->FdChildren->Add(A->Node);
    if (A->Material) {
      // The material belongs to the attachment, not to the slot. If several slots show the same
      // attachment, the slot built last sets its color.
      A->Material->FdEmissiveColor->SetValue(TVector3(Color.X, Color.Y, Color.Z));
      // Transparency is the opposite of alpha: an alpha of 0.25 becomes 0.75.
      A->Material->FdTransparency->SetValue(1 - Color.W);
      // An attachment can occur under several names of the slot, but its material is listed once.
      bool Listed = false;
      for (TUnlitMaterialNode* M : Materials) Listed = Listed || M == A->Material;
      if (!Listed) Materials.push_back(A->Material);
    }
  }
  if (ShowsWeightedMesh && ShowsOther)
    LogWarning("Spine",
               "Weighted mesh attachment alongside with other types of attachment in the same slot is not supported");
  // Linked bottom-up: a node without parents takes children without a walk over its ancestors.
  Node->FdChildren->Add(SwitchNode);
  Bone->Node->FdChildren->Add(Node);
}

// A list filled by Assign only borrows its slots and must not delete them.
TSlotList::~TSlotList() {
  if (FOwnsItems)
    for (TSlot* S : Items) delete S;
}

void TSlotList::Parse(const TSpineJson& Json, const TBoneList& Bones, bool DragonBones) {
  const char* Key = DragonBones ? "slot" : "slots";
  const TSpineJson* A = SpineArray(Json, Key);
  if (!A) throw ESpineReadError(Format("Spine / Dragon Bones JSON skeleton: Missing \"%s\" array", Key));
  for (const TSpineJson& E : *A) {
    if (!E.is_object()) continue;
    auto Slot = std::make_unique<TSlot>();
    // Taken before the slot is added, so the first slot has draw order 0.
    Slot->DrawOrder = Count();
    // The slot is in the list before the smart pointer lets go and before parsing, so there is an
    // owner at each moment, even if Parse throws.
    Items.push_back(Slot.get());
    TSlot* S = Slot.release();
    S->Parse(E, Bones, DragonBones);
  }
}

TSlot* TSlotList::Find(const std::string& Name) const {
  for (TSlot* S : Items)
    if (S->Name == Name) return S;
  throw ESpineReadError(Format("Slot name \"%s\" not found", Name));
}

void TSlotList::BuildNodes(const std::string& BaseUrl, const TAttachmentList* Attachments,
                           const TAttachmentList* DefaultAttachments) {
  for (TSlot* S : Items) S->BuildNodes(BaseUrl, Attachments, DefaultAttachments);
}

// Drops its own slots and then shares those of Source, which stays their owner and has to outlive
// this list.
void TSlotList::Assign(const TSlotList& Source) {
  if (FOwnsItems)
    for (TSlot* S : Items) delete S;
  FOwnsItems = false;
  Items = Source.Items;
}

// Attachments -----------------------------------------------------------------------------------

TAttachment::~TAttachment() {
  SpineLetGoAndNil(Appearance);
  SpineLetGoAndNil(Material);
  SpineLetGoAndNil(Node);
}

std::unique_ptr<TAttachment> TAttachment::CreateAndParse(const TSpineJson& Json, const std::string& SlotName,
                                                         const std::string& AttachmentName, const TBoneList& Bones) {
  // An attachment without a type is a plain region.
  const std::string Type = SpineString(Json, "type", "region");
  std::unique_ptr<TAttachment> A;
  if (Type == "mesh") {
    A = std::make_unique<TMeshAttachment>();
  } else if (Type == "region" || Type == "regionsequence") {
    if (Type == "regionsequence")
      LogWarning("Spine", "Spine region type \"regionsequence\" is for now rendered just like normal \"region\"");
    A = std::make_unique<TRegionAttachment>();
  } else if (Type == "path") {
    A = std::make_unique<TPathAttachment>();
  } else if (Type == "clipping") {
    A = std::make_unique<TClippingAttachment>();
  } else if (Type == "skinnedmesh") {
    LogWarning("Spine",
               "Region type skinnedmesh may not be supported in future TVL versions, please export your model again "
               "from latest Spine version");
    A = std::make_unique<TSkinnedMeshAttachment>();
  } else {
    LogWarningFormat("Spine", "Spine region (attachment) type \"%s\" is not supported", Type);
    // An unknown type gives null, and the caller leaves out this attachment and goes on with the
    // rest.
    return nullptr;
  }
  // Set before Parse, because the name of the attachment falls back to AttachmentName when the
  // JSON has none.
  A->SlotName = SlotName;
  A->AttachmentName = AttachmentName;
  A->Parse(Json, Bones);
  return A;
}

void TAttachment::Parse(const TSpineJson& Json, const TBoneList& Bones) {
  (void)Bones;
  Name = SpineString(Json, "name", AttachmentName);
}

// Lets go of the nodes from an earlier call first, so a second build replaces them. The white
// emissive color leaves the texture unchanged until a slot sets its own color.
void TAttachment::BuildCommonNodes(const std::string& BaseUrl) {
  SpineLetGoAndNil(Appearance);
  SpineLetGoAndNil(Material);
  SpineLetGoAndNil(Node);
  Node = SpineHold(SpineNewNode<TTransformNode>(Format("Slot_%s_Attachment_%s", SlotName, Name), BaseUrl));
  Material = SpineHold(SpineNewNode<TUnlitMaterialNode>(Format("Material_Slot_%s_Attachment_%s", SlotName, Name), BaseUrl));
  Material->FdEmissiveColor->SetValue(TVector3(1, 1, 1));
  Appearance = SpineHold(SpineNewNode<TAppearanceNode>(Format("Appearance_Slot_%s_Attachment_%s", SlotName, Name), BaseUrl));
  Appearance->FdMaterial->SetValue(Material);
}

void TAttachmentList::Add(std::unique_ptr<TAttachment> Attachment) {
  // The index entry is made before the pointer is moved away. For a repeated pair of slot and
  // attachment name the index keeps the first attachment, though both stay in Items.
  FIndex.emplace(std::make_pair(Attachment->SlotName, Attachment->AttachmentName), Attachment.get());
  Items.push_back(std::move(Attachment));
}

TAttachment* TAttachmentList::Find(const std::string& SlotName, const std::string& AttachmentName,
                                   const TAttachmentList* Fallback, bool NilWhenMissing) const {
  const auto Found = FIndex.find(std::make_pair(SlotName, AttachmentName));
  if (Found != FIndex.end()) return Found->second;
  // The fallback is searched without a fallback of its own, so the search ends after two lists.
  if (Fallback) return Fallback->Find(SlotName, AttachmentName, nullptr, NilWhenMissing);
  const std::string Message =
      Format("Attachment values for slot \"%s\" and attachment name \"%s\" not found", SlotName, AttachmentName);
  if (!NilWhenMissing) throw ESpineReadError(Message);
  LogWrite("Spine", Message);
  return nullptr;
}

void TRegionAttachment::Parse(const TSpineJson& Json, const TBoneList& Bones) {
  TAttachment::Parse(Json, Bones);
  X = SpineFloat(Json, "x", 0);
  Y = SpineFloat(Json, "y", 0);
  ScaleX = SpineFloat(Json, "scaleX", 1);
  ScaleY = SpineFloat(Json, "scaleY", 1);
  Rotation = SpineFloat(Json, "rotation", 0);
  Width = SpineInteger(Json, "width", 0);
  Height = SpineInteger(Json, "height", 0);
  Path = SpineString(Json, "path", std::string());
}

// The transform holds the region's own placement relative to its bone; the bone's motion comes
// from the nodes above it.
void TRegionAttachment::BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader) {
  if (Node) LogWarning("Spine", "TRegionAttachment.BuildNodes multiple times on same node");
  BuildCommonNodes(BaseUrl);
  Node->FdTranslation->SetValue(TVector3(X, Y, 0));
  Node->FdScale->SetValue(TVector3(ScaleX, ScaleY, 1));
  Node->FdRotation->SetValue(TVector4(0, 0, 1, static_cast<float>(Rotation * SpineDegreesToRadians)));
  TSpineTexCoord TexCoord{};
  TSpineTexRect TexRect{};
  bool Rotated = false;
  // The path names the image when there is one, otherwise the name of the attachment does.
  TImageTextureNode* Texture = TextureLoader.UseNode(Path.empty() ? Name : Path, TexCoord, TexRect, Rotated);
  Appearance->FdTexture->SetValue(Texture);
  Appearance->FdAlphaMode->SetValue("BLEND");
  // Filled before it joins the node: a node without parents takes children without a walk.
  auto* Shape = SpineNewNode<TShapeNode>(std::string(), BaseUrl);
  try {
    Shape->FdAppearance->SetValue(Appearance);
    // Without a texture the shape gets no geometry. For meshes this means that Coord is not set,
    // which the timelines and AttachToBone check.
    if (Texture) Shape->FdGeometry->SetValue(BuildGeometry(BaseUrl, TexCoord, TexRect, Rotated));
  } catch (...) {
    // Nothing else holds the shape yet, so it has to be deleted here if building the geometry
    // fails.
    delete Shape;
    throw;
  }
  Node->FdChildren->Add(Shape);
}

TX3DNode* TRegionAttachment::BuildGeometry(const std::string& BaseUrl, const TSpineTexCoord& TexCoord,
                                           const TSpineTexRect& TexRect, bool Rotated) {
  (void)Rotated;  // the texture coordinates undo a rotation already
  auto* Faces = SpineNewNode<TIndexedTriangleSetNode>(std::string(), BaseUrl);
  Faces->FdNormalPerVertex->SetValue(false);
  Faces->FdSolid->SetValue(false);
  // Two triangles share the diagonal from corner 0 to corner 2.
  Faces->FdIndex->Items().AssignArray({0, 1, 2, 0, 2, 3});
  auto* Coord = SpineNewNode<TCoordinateNode>(Format("Coordinate_Slot_%s_Attachment_%s", SlotName, Name), BaseUrl);
  Faces->FdCoord->SetValue(Coord);
  const float W = static_cast<float>(Width), H = static_cast<float>(Height);
  // TexRect gives the covered part of the region as fractions of its size, centred on the origin.
  // With a width of 100 and fractions from 0.1 to 0.9 the left edge is -50 + 10 = -40 and the
  // right edge -50 + 90 = 40.
  const float Left = -W / 2 + TexRect[0].X * W, Right = -W / 2 + TexRect[1].X * W;
  const float Bottom = -H / 2 + TexRect[0].Y * H, Top = -H / 2 + TexRect[1].Y * H;
  Coord->FdPoint->Items().AssignArray(
      {TVector3(Left, Bottom, 0), TVector3(Right, Bottom, 0), TVector3(Right, Top, 0), TVector3(Left, Top, 0)});
  auto* TexCoordNode = SpineNewNode<TTextureCoordinateNode>(std::string(), BaseUrl);
  // Same corner order as the points above: bottom left, bottom right, top right, top left.
  TexCoordNode->FdPoint->Items().AssignArray({TexCoord[0], TexCoord[1], TexCoord[2], TexCoord[3]});
  Faces->FdTexCoord->SetValue(TexCoordNode);
  return Faces;
}

void TAbstractMeshAttachment::Parse(const TSpineJson& Json, const TBoneList& Bones) {
  TRegionAttachment::Parse(Json, Bones);
  ReadVector2List(Json, "uvs", UVs, false);
  ReadIntegerList(Json, "triangles", Triangles);
  // These checks only warn; the lists are kept as they were read.
  if (Triangles.Count() % 3 != 0) LogWarning("Spine", "Triangles list ends in the middle of the triangle");
  if (Triangles.Count() == 0) LogWarning("Spine", "Triangles empty, mesh is empty");
  ReadIntegerList(Json, "edges", Edges);
  Hull = SpineInteger(Json, "hull", 0);
}

TX3DNode* TAbstractMeshAttachment::BuildGeometry(const std::string& BaseUrl, const TSpineTexCoord& TexCoord,
                                                 const TSpineTexRect& TexRect, bool Rotated) {
  (void)TexRect;  // mesh UVs address the packed rectangle
  auto* Faces = SpineNewNode<TIndexedTriangleSetNode>(std::string(), BaseUrl);
  Faces->FdNormalPerVertex->SetValue(false);
  Faces->FdSolid->SetValue(false);
  Faces->FdIndex->Items().Assign(Triangles);
  Coord = SpineNewNode<TCoordinateNode>(Format("Coordinate_Slot_%s_Attachment_%s", SlotName, Name), BaseUrl);
  Faces->FdCoord->SetValue(Coord);
  TVector3List& Points = Coord->FdPoint->Items();
  Points.SetCapacity(Vertices.Count());
  for (const TVector2& V : Vertices) Points.Add(TVector3(V.X, V.Y, 0));
  if (Rotated)
    LogWarning("Spine " + UrlForDisplay(BaseUrl),
               "Atlas region used for mesh attachment is rotated. This is not supported, texture will be applied "
               "incorrectly. Export with \"Rotation\" turned off in \"Texture Packer Settings\".");
  // Items 0 and 2 are opposite corners of the packed rectangle; min and max put them in order
  // whichever way the rectangle runs.
  const float MinU = std::min(TexCoord[0].X, TexCoord[2].X), MaxU = std::max(TexCoord[0].X, TexCoord[2].X);
  const float MinV = std::min(TexCoord[0].Y, TexCoord[2].Y), MaxV = std::max(TexCoord[0].Y, TexCoord[2].Y);
  auto* TexCoordNode = SpineNewNode<TTextureCoordinateNode>(std::string(), BaseUrl);
  TVector2List& TexPoints = TexCoordNode->FdPoint->Items();
  TexPoints.SetCapacity(UVs.Count());
  // Scales the UV into the packed rectangle and flips V, as 0 is the top edge in the JSON. For V
  // from 0 to 0.5, a UV.Y of 0.2 gives 0 + 0.8 * 0.5 = 0.4.
  for (const TVector2& UV : UVs) TexPoints.Add(TVector2(MinU + UV.X * (MaxU - MinU), MinV + (1 - UV.Y) * (MaxV - MinV)));
  Faces->FdTexCoord->SetValue(TexCoordNode);
  return Faces;
}

// Reads a flat array in which each vertex is a bone count N followed by N groups of bone index, X,
// Y and weight. It stops at the first vertex that does not fit and keeps those read before it.
void ParseMeshVertices(const TSpineJson& Array, const TBoneList& Bones, std::vector<TMeshVertex>& Weights) {
  const int64_t Count = static_cast<int64_t>(Array.size());
  int64_t I = 0;
  int32_t Offset = 0;
  while (I < Count) {
    int64_t N = SpineToInteger(Array[size_t(I)]);
    if (N < 0) N = 0;
    // The last number of the vertex is at I + 4 * N, which must be below Count. One influence at I
    // = 0 needs 5 items, so a count of 5 passes and 4 does not.
    if (I + 4 * N >= Count) {
      LogWarningFormat("Spine",
                       "mesh weights (called \"vertices\" in JSON) do not have enough items (last bonesCount = %d, "
                       "but array does not have enough floats)",
                       static_cast<int32_t>(N));
      return;
    }
    if (N == 0) LogWarning("Spine", "mesh bonesCount is <= 0");
    TMeshVertex Vertex;
    Vertex.Bones.reserve(size_t(N));
    for (int64_t K = 0; K < N; ++K) {
      const size_t At = size_t(I + 1 + 4 * K);
      const int32_t B = SpineToInteger(Array[At]);
      // The index is used directly on the bone list, so it is checked first.
      if (B < 0 || B >= Bones.Count()) throw Exception(Format("Invalid bone index in mesh.vertices: %d", B));
      TMeshVertexBone VB;
      VB.Bone = Bones.Items[size_t(B)].get();
      VB.Position = TVector2(SpineToFloat(Array[At + 1]), SpineToFloat(Array[At + 2]));
      VB.Weight = SpineToFloat(Array[At + 3]);
      Vertex.Bones.push_back(VB);
    }
    // Position of the vertex in the deform data, which has two numbers per influence: vertices
    // with 2, 1 and 3 influences start at 0, 4 and 6.
    Vertex.DeformOffset = Offset;
    Weights.push_back(std::move(Vertex));
    Offset += static_cast<int32_t>(2 * N);
    I += 4 * N + 1;
  }
}

void TMeshAttachment::Parse(const TSpineJson& Json, const TBoneList& Bones) {
  TAbstractMeshAttachment::Parse(Json, Bones);
  ReadVector2List(Json, "vertices", Vertices, true);
  // The UV count tells the two layouts apart. Four plain vertices are 8 numbers, read as 4 pairs
  // for 4 UVs; four weighted ones with one bone each are 20 numbers, read as 10 pairs. Only in the
  // second case is the array read again as weights.
  if (UVs.Count() >= Vertices.Count()) return;
  Vertices.Clear();
  ParseMeshVertices(*SpineArray(Json, "vertices"), Bones, Weights);
  Vertices.SetCapacity(static_cast<int64_t>(Weights.size()));
  for (const TMeshVertex& V : Weights) {
    TVector2 P(0, 0);
    for (const TMeshVertexBone& B : V.Bones) {
      // Uses the bone matrices of the setup pose, so the vertices are in skeleton space, like
      // those TWeightedMeshTimeline computes for its keys.
      const TVector2 W = B.Bone->WorldTransformPoint(B.Position);
      P = TVector2(P.X + B.Weight * W.X, P.Y + B.Weight * W.Y);
    }
    Vertices.Add(P);
  }
}

// Rewrites the built points from skeleton space into the space of the given bone, so that the
// bone's node puts them back in their place. The geometry has to be built before.
void TSkinnedMeshAttachment::AttachToBone(const TBone& Bone) {
  if (!Coord) return;
  for (TVector3& P : Coord->FdPoint->Items()) P = Bone.InverseTransformPoint3D(P);
}

void TPathAttachment::Parse(const TSpineJson& Json, const TBoneList& Bones) {
  TAttachment::Parse(Json, Bones);
  const int32_t Count = SpineInteger(Json, "vertexCount", 0);
  ReadVector2List(Json, "vertices", Vertices, false);
  ReadSingleList(Json, "lengths", Lengths);
  // A wrong count is only reported; the vertices that were read are used.
  if (Count != Vertices.Count())
    LogWarningFormatNoCategory("Spine \"path\" attachment has unexpected \"vertices\" count: expected %d, has %d",
                               Count, static_cast<int32_t>(Vertices.Count()));
  // One length is expected for each three vertices, so 6 vertices go with 2 lengths.
  if (Count / 3 != Lengths.Count())
    LogWarningFormatNoCategory("Spine \"path\" attachment has unexpected \"lengths\" count: expected %d, has %d",
                               Count / 3, static_cast<int32_t>(Lengths.Count()));
}

void TPathAttachment::BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader) {
  (void)TextureLoader;
  if (Node) LogWarning("Spine", "TPathAttachment.BuildNodes multiple times on same node");
  BuildCommonNodes(BaseUrl);
  auto* Shape = SpineNewNode<TShapeNode>(std::string(), BaseUrl);
  Node->FdChildren->Add(Shape);
  Shape->FdAppearance->SetValue(Appearance);
  // The curve is part of the graph but is not drawn.
  Shape->FdVisible->SetValue(false);
  auto* Coord = SpineNewNode<TCoordinateNode>(std::string(), BaseUrl);
  TVector3List& Points = Coord->FdPoint->Items();
  // Leaves out the first and the last vertex, the outer handles of the path ends. Six vertices
  // give 4 control points, which is one cubic segment, and nine give 7 points for two.
  for (int64_t I = 1; I + 1 < Vertices.Count(); ++I) Points.Add(TVector3(Vertices[I].X, Vertices[I].Y, 0));
  auto* Curve = SpineNewNode<TNurbsCurveNode>(std::string(), BaseUrl);
  Shape->FdGeometry->SetValue(Curve);
  Curve->FdControlPoint->SetValue(Coord);
  // Order 4 means cubic, matching the four control points of a segment.
  Curve->FdOrder->SetValue(4);
  Curve->FdTessellation->SetValue(static_cast<int32_t>(10 * Points.Count()));
  try {
    // Runs after the control points and the order are set, since it works on the curve as it
    // stands.
    Curve->PiecewiseBezier();
  } catch (const EInvalidPiecewiseBezierCount&) {
    // The curve stays without a knot vector: it draws nothing, the rest of the skin still loads.
    LogWarningFormat("Spine", "Spine \"path\" attachment \"%s\" has %d control points, not cubic Bezier segments",
                     Name, static_cast<int32_t>(Points.Count()));
  }
}

void TClippingAttachment::Parse(const TSpineJson& Json, const TBoneList& Bones) {
  TAttachment::Parse(Json, Bones);
  const int32_t Count = SpineInteger(Json, "vertexCount", 0);
  ReadVector2List(Json, "vertices", Vertices, false);
  if (Count != Vertices.Count())
    LogWarningFormatNoCategory("Spine \"clipping\" attachment has unexpected \"vertices\" count: expected %d, has %d",
                               Count, static_cast<int32_t>(Vertices.Count()));
}

void TClippingAttachment::BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader) {
  (void)TextureLoader;
  if (Node) LogWarning("Spine", "TClippingAttachment.BuildNodes multiple times on same node");
  BuildCommonNodes(BaseUrl);
  const int64_t N = Vertices.Count();
  for (int64_t I = 0; I < N; ++I) {
    // The modulo closes the polygon: the last corner is joined to the first. A single corner is
    // joined to itself and is then skipped for its zero length.
    const TVector2 P1 = Vertices[I], P2 = Vertices[(I + 1) % N];
    const float L = std::hypot(P2.X - P1.X, P2.Y - P1.Y);
    if (!(L > 0)) continue;  // coinciding corners: no edge, no plane
    const TVector2 M((P1.X + P2.X) / 2, (P1.Y + P2.Y) / 2);
    auto* Plane = SpineNewNode<TClipPlaneNode>(std::string(), BaseUrl);
    // The third point is the middle of the edge raised along Z, so the plane contains the edge and
    // stands upright on the XY plane. Raising it by the edge length keeps the triangle well shaped
    // at each scale.
    Plane->FdPlane->SetValue(TrianglePlane(TVector3(P1.X, P1.Y, 0), TVector3(P2.X, P2.Y, 0), TVector3(M.X, M.Y, L)));
    Node->FdChildren->Add(Plane);
  }
  LogWarning("Spine", "Spine \"clipping\" region type is not yet implemented");
}

// Skins -----------------------------------------------------------------------------------------

void TSkin::ParseAttachments(const TSpineJson& Json, const TBoneList& Bones) {
  if (!Json.is_object()) return;
  for (const auto& [SlotName, SlotMap] : Json.items()) {
    if (!SlotMap.is_object()) continue;
    for (const auto& [AttachmentName, Value] : SlotMap.items()) {
      if (!Value.is_object()) continue;
      std::unique_ptr<TAttachment> A = TAttachment::CreateAndParse(Value, SlotName, AttachmentName, Bones);
      if (A) Attachments.Add(std::move(A));
    }
  }
}

void TSkin::BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader) {
  for (auto& A : Attachments.Items) A->BuildNodes(BaseUrl, TextureLoader);
}

namespace {

// Entries of a skin array must be objects; anything else ends the load with an exception, while
// the form with named members just skips such values.
const TSpineJson& SpineSkinObject(const TSpineJson& E) {
  if (!E.is_object()) throw EInvalidCast(Format("Skin is a JSON %s, not an object", std::string(E.type_name())));
  return E;
}

}  // namespace

// DefaultSkin stays null if no skin qualifies, so the caller has to be ready for that.
void TSkinList::Parse(const TSpineJson& Json, TSkin*& DefaultSkin, const TBoneList& Bones, bool DragonBones) {
  DefaultSkin = nullptr;
  const auto NewSkin = [this](const std::string& Name) {
    // The list stores pointers to the skins, so the returned pointer stays valid when more skins
    // are added.
    Items.push_back(std::make_unique<TSkin>());
    Items.back()->Name = Name;
    return Items.back().get();
  };
  if (DragonBones) {
    const TSpineJson* A = SpineArray(Json, "skin");
    if (!A) throw ESpineReadError("Dragon Bones JSON skeleton: Missing \"skin\" array");
    for (const TSpineJson& E : *A) {
      const TSpineJson& O = SpineSkinObject(E);
      TSkin* Skin = NewSkin(SpineString(O, "name", std::string()));
      Skin->ParseAttachments(O, Bones);
      // Here the first skin is the default, whatever its name.
      if (!DefaultSkin) DefaultSkin = Skin;
    }
  } else {
    const TSpineJson* Skins = SpineMember(Json, "skins");
    if (!Skins) {
      LogWarning("Spine JSON skeleton", "Missing \"skins\" data, Spine JSON is empty");
    } else if (Skins->is_object()) {
      for (const auto& [Name, Value] : Skins->items()) {
        if (!Value.is_object()) continue;
        TSkin* Skin = NewSkin(Name);
        Skin->ParseAttachments(Value, Bones);
        if (Name == "default") DefaultSkin = Skin;
      }
    } else if (Skins->is_array()) {
      for (const TSpineJson& E : *Skins) {
        const TSpineJson& O = SpineSkinObject(E);
        TSkin* Skin = NewSkin(SpineString(O, "name", std::string()));
        const TSpineJson* Attachments = SpineObject(O, "attachments");
        if (!Attachments) {
          LogWarningFormat("Spine JSON skeleton", "No \"attachments\" within skin \"%s\"", Skin->Name);
          // The skin stays in the list without attachments, but the step below that could make it
          // the default is passed over.
          continue;
        }
        Skin->ParseAttachments(*Attachments, Bones);
        if (Skin->Name == "default") DefaultSkin = Skin;
      }
    } else {
      LogWarning("Spine JSON skeleton", "\"skins\" data is neither object nor array, not supported");
    }
  }
  if (!DefaultSkin) LogWarning("Spine JSON skeleton", "Missing \"default\" skin definition, Spine JSON is empty");
}

// A missing skin either throws or gives a warning and null, depending on NilWhenMissing; a caller
// that passes true has to check the result.
TSkin* TSkinList::Find(const std::string& Name, bool NilWhenMissing) const {
  for (const auto& S : Items)
    if (S->Name == Name) return S.get();
  const std::string Message = Format("Skin name \"%s\" not found", Name);
  if (!NilWhenMissing) throw ESpineReadError(Message);
  LogWarning("Spine", Message);
  return nullptr;
}

void TSkinList::BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader) {
  for (auto& S : Items) S->BuildNodes(BaseUrl, TextureLoader);
}

}  // namespace tavrel
