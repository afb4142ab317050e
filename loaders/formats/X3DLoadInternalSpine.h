// Spine (and Dragon Bones) skeletons read into X3D: the URL anchor settings, the texture sources
// (a texture atlas, else one PNG per image), curves and number lists of the JSON, bones, slots,
// attachments (regions, meshes, paths, clipping polygons) and skins, and the load entry.
//
// Bones become nested Transform nodes, slots a Transform (their place in the drawing order) with
// a Switch of the attachments they can show. Every node the reader makes is held (kept existing)
// by the object that made it until that object is freed, so a failed load frees everything it
// made, whatever order the pieces go in. Raised errors are ESpineReadError (the load adds the
// file's URL to those raised while the skeleton is read and built); JSON syntax errors are
// EJsonParserError and wrong JSON kinds where an object is required EInvalidCast.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/TavrelExceptions.h"
#include "base/TavrelLists.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectorLists.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TStream;
class TX3DNode;
class TX3DRootNode;
class TAppearanceNode;
class TCoordinateNode;
class TImageTextureNode;
class TSwitchNode;
class TTransformNode;
class TUnlitMaterialNode;

TAVREL_EXCEPTION(ESpineReadError, Exception);

using TSpineJson = nlohmann::ordered_json;
// Texture coordinates of a quad's corners: bottom-left, bottom-right, top-right, top-left.
using TSpineTexCoord = std::array<TVector2, 4>;
// Lower-left and upper-right corner of the held part of the source image, fractions 0..1.
using TSpineTexRect = std::array<TVector2, 2>;

// Deepest JSON nesting a skeleton may have.
inline constexpr int32_t SpineMaxJsonDepth = 256;

// URL settings and texture loaders -------------------------------------------------------------

// The skin and atlas names of the anchor (skin:name,atlas:name); empty when not given.
void ParseSpineUrlAnchor(const std::string& Url, std::string& SkinName, std::string& AtlasName);

// Gives a texture node the texture properties every Spine texture has.
void SetSpineTextureProperties(TImageTextureNode* Texture, bool Repeat);

class TTextureLoader {
 public:
  virtual ~TTextureLoader() = default;
  // The shared texture node of the image Name (nullptr when there is none) and where the image
  // lies in it.
  virtual TImageTextureNode* UseNode(const std::string& Name, TSpineTexCoord& TexCoord, TSpineTexRect& TexRect,
                                     bool& Rotated) = 0;
};

// One PNG per image: images/<name>.png next to the skeleton.
class TSimpleTextureLoader : public TTextureLoader {
 public:
  explicit TSimpleTextureLoader(std::string ABaseUrl) : BaseUrl(std::move(ABaseUrl)) {}
  ~TSimpleTextureLoader() override;
  TImageTextureNode* UseNode(const std::string& Name, TSpineTexCoord& TexCoord, TSpineTexRect& TexRect,
                             bool& Rotated) override;
  std::unordered_map<std::string, TImageTextureNode*> Nodes;
  std::string BaseUrl;
};

// Atlas ----------------------------------------------------------------------------------------

class TAtlasRegion {
 public:
  std::string Name;
  bool Rotate = false;
  TVector2Integer XY{0, 0};
  TVector2Integer Size{0, 0};
  TVector2Integer Orig{0, 0};
  TVector2Integer Offset{0, 0};
  TSpineTexCoord TexCoord{};
  TSpineTexRect TexRect{};
  int32_t Index = 0;
  void CalculateTexCoord(int32_t ImageWidth, int32_t ImageHeight);
};

class TAtlasPage {
 public:
  TAtlasPage() = default;
  ~TAtlasPage();
  TAtlasPage(const TAtlasPage&) = delete;
  TAtlasPage& operator=(const TAtlasPage&) = delete;
  std::string Name;
  std::string Pma;
  std::string Format;
  std::string Filter;
  bool Repeat = false;
  TVector2Integer Size{0, 0};
  float Scale = 1;
  std::vector<std::unique_ptr<TAtlasRegion>> Regions;
  TImageTextureNode* Node = nullptr;
  bool NodeUsedAsChild = false;
  void BuildNodes(const std::string& BaseUrl);
};

class TAtlas : public TTextureLoader {
 public:
  std::vector<std::unique_ptr<TAtlasPage>> Pages;
  // Reads the atlas file; ESpineReadError for what it cannot read.
  void Parse(const std::string& Url);
  void BuildNodes(const std::string& BaseUrl);
  bool Find(const std::string& Name, TAtlasPage*& Page, TAtlasRegion*& Region) const;
  TImageTextureNode* UseNode(const std::string& Name, TSpineTexCoord& TexCoord, TSpineTexRect& TexRect,
                             bool& Rotated) override;

 private:
  // The first page and region of each region name (made by the first Find).
  mutable std::unordered_map<std::string, std::pair<TAtlasPage*, TAtlasRegion*>> FIndex;
  mutable bool FIndexed = false;
};

// Curves and number lists ----------------------------------------------------------------------

float ToUnitRange(float X, float Low, float High);
// The easing curve (x1, y1, x2, y2) of the key's "curve" between this key and the next.
void ReadCurve(TVector4& Curve, const std::string& Context, const TSpineJson& Key, bool Absolute,
               int32_t ComponentsCount, float Time0, float Time1, const TVector4& Value0, const TVector4& Value1);
void ReadCurveSimple(TVector4& Curve, const TSpineJson& Key, bool Absolute, float Time0, float Time1);
// Whether the key's "curve" is "stepped": the key holds its value until the next key.
bool SpineKeyStepped(const TSpineJson& Key);
// Makes the stepped keys hold: after each stepped key I with a later next key, a key a moment
// before the next one with the same value (InsertHeld(I) copies value I to a new I + 1), so that
// the interpolators jump where the runtime does. Curves with an entry per key get linear entries
// for the held segment and the jump.
void SpineHoldSteppedKeys(TSingleList& Time, const std::vector<bool>& Stepped, TVector4List& Curves,
                          const std::function<void(int64_t)>& InsertHeld);
void ReadVector2List(const TSpineJson& Json, const std::string& Name, TVector2List& List, bool IgnoreOddCount);
void ReadIntegerList(const TSpineJson& Json, const std::string& Name, TInt32List& List);
void ReadSingleList(const TSpineJson& Json, const std::string& Name, TSingleList& List);

// Bones and slots ------------------------------------------------------------------------------

class TBoneList;
class TAttachment;
class TAttachmentList;

class TBone {
 public:
  TBone() = default;
  ~TBone();
  TBone(const TBone&) = delete;
  TBone& operator=(const TBone&) = delete;
  std::string Name;
  float Length = 0;
  float X = 0, Y = 0;
  float ScaleX = 1, ScaleY = 1;
  float Rotation = 0;
  bool InheritScale = true;
  bool InheritRotation = true;
  TBone* Parent = nullptr;
  TVector2 WorldPosition{0, 0};
  TVector2 WorldScale{1, 1};
  float WorldRotation = 0;
  // Rows: m00 m01, m10 m11.
  std::array<float, 4> Matrix{1, 0, 0, 1};
  std::array<float, 4> InverseMatrix{1, 0, 0, 1};
  TVector2 SavedPosition{0, 0}, SavedScale{1, 1};
  float SavedRotation = 0;
  bool Saved = false;
  TTransformNode* Node = nullptr;
  bool NodeUsedAsChild = false;

  void Parse(const TSpineJson& Json, TBoneList& Bones, bool ExpectParent, bool DragonBones);
  void UpdateWorldTransform();
  TVector2 WorldTransformPoint(const TVector2& P) const;
  TVector2 InverseTransformPoint(const TVector2& P) const;
  TVector3 InverseTransformPoint3D(const TVector3& P) const;
  void SaveSetupPose();
  void RestoreSetupPose();
  void BuildNodes(const std::string& BaseUrl);
};

class TBoneList {
 public:
  std::vector<std::unique_ptr<TBone>> Items;
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  void Parse(const TSpineJson& Json, TBone*& Root, bool DragonBones);
  // The first bone of that name among the first Limit bones (all when negative);
  // ESpineReadError when none.
  TBone* Find(const std::string& Name, int32_t Limit = -1) const;
  // The bones' nodes, not yet under their parents' nodes (LinkNodes does that).
  void BuildNodes(const std::string& BaseUrl);
  void LinkNodes();

 private:
  mutable std::unordered_map<std::string, size_t> FIndex;
  mutable size_t FIndexed = 0;
};

class TSlot {
 public:
  TSlot() = default;
  ~TSlot();
  TSlot(const TSlot&) = delete;
  TSlot& operator=(const TSlot&) = delete;
  std::string Name;
  TBone* Bone = nullptr;
  TTavrelColor Color{1, 1, 1, 1};
  std::vector<std::string> AttachmentNames;
  int32_t DrawOrder = 0;
  TTransformNode* Node = nullptr;
  TSwitchNode* SwitchNode = nullptr;
  bool NodeUsedAsChild = false;
  std::vector<TUnlitMaterialNode*> Materials;

  void Parse(const TSpineJson& Json, const TBoneList& Bones, bool DragonBones);
  void BuildNodes(const std::string& BaseUrl, const TAttachmentList* Attachments,
                  const TAttachmentList* DefaultAttachments);
};

class TSlotList {
 public:
  // Owning unless filled by Assign.
  std::vector<TSlot*> Items;
  TSlotList() = default;
  ~TSlotList();
  TSlotList(const TSlotList&) = delete;
  TSlotList& operator=(const TSlotList&) = delete;
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  void Parse(const TSpineJson& Json, const TBoneList& Bones, bool DragonBones);
  TSlot* Find(const std::string& Name) const;
  void BuildNodes(const std::string& BaseUrl, const TAttachmentList* Attachments,
                  const TAttachmentList* DefaultAttachments);
  // Empties the list and refers to Source's slots (a copy that does not free them).
  void Assign(const TSlotList& Source);

 private:
  bool FOwnsItems = true;
};

// Attachments ----------------------------------------------------------------------------------

class TAttachment {
 public:
  TAttachment() = default;
  virtual ~TAttachment();
  TAttachment(const TAttachment&) = delete;
  TAttachment& operator=(const TAttachment&) = delete;
  std::string SlotName;
  std::string AttachmentName;
  std::string Name;
  TTransformNode* Node = nullptr;
  bool NodeUsedAsChild = false;
  TUnlitMaterialNode* Material = nullptr;
  TAppearanceNode* Appearance = nullptr;

  // A new attachment of the class "type" names, parsed; nullptr (with a warning) for other types.
  static std::unique_ptr<TAttachment> CreateAndParse(const TSpineJson& Json, const std::string& SlotName,
                                                     const std::string& AttachmentName, const TBoneList& Bones);
  virtual void Parse(const TSpineJson& Json, const TBoneList& Bones);
  virtual void BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader) = 0;
  virtual void AttachToBone(const TBone& Bone) { (void)Bone; }
  // A mesh with at least one weighted vertex.
  virtual bool IsWeightedMesh() const { return false; }

 protected:
  // Node, a new Material and Appearance named after the slot and attachment.
  void BuildCommonNodes(const std::string& BaseUrl);
};

class TAttachmentList {
 public:
  // Append through Add, which keeps the index of Find.
  std::vector<std::unique_ptr<TAttachment>> Items;
  void Add(std::unique_ptr<TAttachment> Attachment);
  TAttachment* Find(const std::string& SlotName, const std::string& AttachmentName, const TAttachmentList* Fallback,
                    bool NilWhenMissing) const;

 private:
  struct TNamesHash {
    size_t operator()(const std::pair<std::string, std::string>& K) const {
      return std::hash<std::string>()(K.first) * 31 + std::hash<std::string>()(K.second);
    }
  };
  // The first attachment of each slot and attachment name.
  std::unordered_map<std::pair<std::string, std::string>, TAttachment*, TNamesHash> FIndex;
};

class TRegionAttachment : public TAttachment {
 public:
  float X = 0, Y = 0;
  float ScaleX = 1, ScaleY = 1;
  float Rotation = 0;
  int32_t Width = 0, Height = 0;
  std::string Path;
  void Parse(const TSpineJson& Json, const TBoneList& Bones) override;
  void BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader) override;
  virtual TX3DNode* BuildGeometry(const std::string& BaseUrl, const TSpineTexCoord& TexCoord,
                                  const TSpineTexRect& TexRect, bool Rotated);
};

class TAbstractMeshAttachment : public TRegionAttachment {
 public:
  TCoordinateNode* Coord = nullptr;  // part of the geometry; not held on its own
  TVector2List UVs;
  TInt32List Triangles;
  TVector2List Vertices;
  TInt32List Edges;
  int32_t Hull = 0;
  void Parse(const TSpineJson& Json, const TBoneList& Bones) override;
  TX3DNode* BuildGeometry(const std::string& BaseUrl, const TSpineTexCoord& TexCoord, const TSpineTexRect& TexRect,
                          bool Rotated) override;
};

struct TMeshVertexBone {
  TBone* Bone = nullptr;
  TVector2 Position{0, 0};
  float Weight = 0;
};

struct TMeshVertex {
  int32_t DeformOffset = 0;
  std::vector<TMeshVertexBone> Bones;
};

// Reads the weight records of a "vertices" array.
void ParseMeshVertices(const TSpineJson& Array, const TBoneList& Bones, std::vector<TMeshVertex>& Weights);

class TMeshAttachment : public TAbstractMeshAttachment {
 public:
  std::vector<TMeshVertex> Weights;
  void Parse(const TSpineJson& Json, const TBoneList& Bones) override;
  bool IsWeightedMesh() const override { return !Weights.empty(); }
};

class TSkinnedMeshAttachment : public TMeshAttachment {
 public:
  void AttachToBone(const TBone& Bone) override;
};

class TPathAttachment : public TAttachment {
 public:
  TVector2List Vertices;
  TSingleList Lengths;
  void Parse(const TSpineJson& Json, const TBoneList& Bones) override;
  void BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader) override;
};

class TClippingAttachment : public TAttachment {
 public:
  TVector2List Vertices;
  void Parse(const TSpineJson& Json, const TBoneList& Bones) override;
  void BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader) override;
};

// Skins ----------------------------------------------------------------------------------------

class TSkin {
 public:
  std::string Name;
  TAttachmentList Attachments;
  void ParseAttachments(const TSpineJson& Json, const TBoneList& Bones);
  void BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader);
};

class TSkinList {
 public:
  std::vector<std::unique_ptr<TSkin>> Items;
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  void Parse(const TSpineJson& Json, TSkin*& DefaultSkin, const TBoneList& Bones, bool DragonBones);
  TSkin* Find(const std::string& Name, bool NilWhenMissing) const;
  void BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader);
};

// Bone timelines ---------------------------------------------------------------------------------

class TAbstractInterpolatorNode;

// The keys of one "translate", "scale" or "rotate" timeline of a bone, stored relative to the
// bone's setup pose; built into one interpolator routed into the bone's Transform.
class TBoneTimeline {
 public:
  TBoneTimeline() = default;
  virtual ~TBoneTimeline() = default;
  TBoneTimeline(const TBoneTimeline&) = delete;
  TBoneTimeline& operator=(const TBoneTimeline&) = delete;
  float MaxTime = 0;
  bool BackedUp = false;
  TBone* Bone = nullptr;
  TSingleList Time;
  TSingleList BackupTime;
  bool Curve = false;
  TVector4List Curves;
  TAbstractInterpolatorNode* Node = nullptr;  // owned by the graph once built
  bool NodeUsedAsChild = false;

  void Parse(const TSpineJson& Json, bool Spine4Format);
  virtual void ParseSingleValue(const TSpineJson& Key) = 0;
  // Fills the node's keys (key time / Duration) and adds it to Container; the concrete classes
  // make the node and its route around this.
  virtual void BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container);
  virtual bool HasEffect() const = 0;
  virtual void ParseCurves(const TSpineJson& Json, bool Spine4Format) = 0;
  virtual void BackupKeys() {}
  virtual void RestoreKeys() {}
  // Gives the timeline a key at each of Times (ascending) that it lacks, interpolated (eased by
  // the curves) from the saved keys; BackupKeys first.
  virtual void AddMissingKeys(const TSingleList& Times) = 0;
  // Poses Bone with the value of key I.
  virtual void ApplyKey(TBone& Target, int64_t I) const = 0;
  // Inserts a copy of the value of key I after it (the held key of a stepped key).
  virtual void InsertHeldKey(int64_t I) = 0;
};

class TBoneTimelineVector2 : public TBoneTimeline {
 public:
  TVector2List Values;
  TVector2List BackupValues;
  void ParseCurves(const TSpineJson& Json, bool Spine4Format) override;
  void BackupKeys() override;
  void RestoreKeys() override;
  void AddMissingKeys(const TSingleList& Times) override;
  void InsertHeldKey(int64_t I) override { Values.Insert(I + 1, Values[I]); }
};

class TBoneTimelineTranslate : public TBoneTimelineVector2 {
 public:
  void ParseSingleValue(const TSpineJson& Key) override;
  void BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) override;
  bool HasEffect() const override;
  void ApplyKey(TBone& Target, int64_t I) const override;
};

class TBoneTimelineScale : public TBoneTimelineVector2 {
 public:
  void ParseSingleValue(const TSpineJson& Key) override;
  void BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) override;
  bool HasEffect() const override;
  void ApplyKey(TBone& Target, int64_t I) const override;
};

class TBoneTimelineRotate : public TBoneTimeline {
 public:
  TSingleList Values;  // degrees
  TSingleList BackupValues;
  void ParseSingleValue(const TSpineJson& Key) override;
  void BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) override;
  bool HasEffect() const override;
  void ParseCurves(const TSpineJson& Json, bool Spine4Format) override;
  void BackupKeys() override;
  void RestoreKeys() override;
  void AddMissingKeys(const TSingleList& Times) override;
  void ApplyKey(TBone& Target, int64_t I) const override;
  void InsertHeldKey(int64_t I) override { Values.Insert(I + 1, Values[I]); }
};

using TBoneTimelineList = std::vector<std::unique_ptr<TBoneTimeline>>;

// Slot and draw-order timelines -------------------------------------------------------------------

class TSFFloatEvent;
class TMFFloat;

// One built node of a slot timeline, with what the animation routes and re-keys.
struct TSlotTimelineNode {
  TSFFloatEvent* EventSet_fraction = nullptr;
  TMFFloat* FdKey = nullptr;
  TX3DNode* Node = nullptr;  // owned by the graph once built
  bool NodeUsedAsChild = false;
};

class TSlotTimeline {
 public:
  TSlotTimeline() = default;
  virtual ~TSlotTimeline() = default;
  TSlotTimeline(const TSlotTimeline&) = delete;
  TSlotTimeline& operator=(const TSlotTimeline&) = delete;
  float MaxTime = 0;
  TSlot* Slot = nullptr;
  TSingleList Time;
  TSlotTimelineNode FirstNode;
  TSlotTimelineNode SecondNode;
  bool HasSecondNode = false;
  bool Curve = false;
  TVector4List Curves;

  void Parse(const TSpineJson& Json, bool Spine4Format);
  virtual void ParseSingleValue(const TSpineJson& Key) = 0;
  // Keys the built nodes (key time / Duration) and adds them to Container.
  virtual void BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container);
  virtual void ParseCurves(const TSpineJson& Json, bool Spine4Format) = 0;
  // Makes the keys marked stepped hold their values (SpineHoldSteppedKeys); the attachment keys
  // switch anyway.
  virtual void HoldSteppedKeys(const std::vector<bool>& Stepped) { (void)Stepped; }
};

class TSlotTimelineAttachment : public TSlotTimeline {
 public:
  std::vector<std::string> AttachmentNames;
  void ParseSingleValue(const TSpineJson& Key) override;
  void BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) override;
  void ParseCurves(const TSpineJson& Json, bool Spine4Format) override;
};

class TSlotTimelineColor : public TSlotTimeline {
 public:
  TVector4List Colors;
  void ParseSingleValue(const TSpineJson& Key) override;
  void BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) override;
  void ParseCurves(const TSpineJson& Json, bool Spine4Format) override;
  void HoldSteppedKeys(const std::vector<bool>& Stepped) override;
};

using TSlotTimelineList = std::vector<std::unique_ptr<TSlotTimeline>>;

class TPositionInterpolatorNode;

class TDrawOrderTimeline {
 public:
  TSlot* Slot = nullptr;
  TSingleList Values;  // the slot's draw order at each key
  TPositionInterpolatorNode* Node = nullptr;  // owned by the graph once built
  bool NodeUsedAsChild = false;
  void BuildNodes(const std::string& BaseUrl, const TSingleList& Time, float Duration, TX3DRootNode* Container);
};

class TDrawOrderTimelineList {
 public:
  std::vector<std::unique_ptr<TDrawOrderTimeline>> Items;
  float MaxTime = 0;
  TSingleList Time;  // shared by all the timelines
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  void Parse(const TSpineJson& Json, const TSlotList& Slots);
  TDrawOrderTimeline* FindBySlot(const TSlot* Slot) const;
};

// Deform timelines and weighted-mesh baking ------------------------------------------------------

class TMeshAttachment;
class TCoordinateInterpolatorNode;
class TTimeSensorNode;

// The vertex data of one deform key: for a plain mesh x, y of every vertex; for a weighted mesh,
// per vertex (from its DeformOffset) and per influence, the vertex in that bone's space.
using TDeformVertices = std::shared_ptr<TSingleList>;

// The "deform" keys of one mesh; every key holds its complete vertex data, offsets applied.
class TDeformTimeline {
 public:
  float MaxTime = 0;
  bool BackedUp = false;
  bool UsedByWeightedMesh = false;  // then only an input of the baking: it builds no node
  TSlot* Slot = nullptr;
  TMeshAttachment* Attachment = nullptr;
  TSingleList Time;
  TSingleList BackupTime;
  std::vector<TDeformVertices> Vertices;
  std::vector<TDeformVertices> BackupVertices;  // the same lists as Vertices, not copies
  bool Curve = false;
  TVector4List Curves;
  TAbstractInterpolatorNode* Node = nullptr;  // owned by the graph once built
  bool NodeUsedAsChild = false;

  // EInvalidCast for a key that is no object, EArgumentOutOfRange (the lists' range error) for an empty array or vertex data
  // beyond the mesh's.
  void Parse(const TSpineJson& Json, bool Spine4Format);
  void ParseCurves(const TSpineJson& Json, bool Spine4Format);
  void BuildNodes(float Duration, TX3DRootNode* Container);
  void BackupKeys();
  void RestoreKeys();
};

using TDeformTimelineList = std::vector<std::unique_ptr<TDeformTimeline>>;

// A weighted mesh's vertices baked in skeleton space at every key time of the animation's bone
// timelines and of its deform timeline, with samples between, into one CoordinateInterpolator.
class TWeightedMeshTimeline {
 public:
  // The most samples one mesh gets between its keys.
  static constexpr int32_t MaxSamples = 100000;
  std::string Name;  // the attachment's index in the skin
  TMeshAttachment* Attachment = nullptr;
  const TBoneTimelineList* BoneTimelines = nullptr;
  TDeformTimeline* DeformTimeline = nullptr;
  std::vector<TSingleList> Vertices;  // per time, x and y of every weighted vertex
  TSingleList Time;
  TCoordinateInterpolatorNode* Node = nullptr;  // owned by the graph once built
  bool NodeUsedAsChild = false;

  void Calculate();
  void CollectTimes();
  void AddMissingKeys();
  void ComputeVertices();
  void BuildNodes(float Duration, TX3DRootNode* Container);
};

using TWeightedMeshTimelineList = std::vector<std::unique_ptr<TWeightedMeshTimeline>>;

// Animations ---------------------------------------------------------------------------------------

// One member of "animations": its timelines and the TimeSensor (named after it) that drives them.
class TSpineAnimation {
 public:
  TSpineAnimation() = default;
  ~TSpineAnimation();
  TSpineAnimation(const TSpineAnimation&) = delete;
  TSpineAnimation& operator=(const TSpineAnimation&) = delete;
  std::string Name;
  TBoneTimelineList BoneTimelines;
  TSlotTimelineList SlotTimelines;
  TDrawOrderTimelineList DrawOrderTimelines;
  TDeformTimelineList DeformTimelines;
  TWeightedMeshTimelineList WeightedMeshTimelines;
  TTimeSensorNode* TimeSensor = nullptr;
  bool NodeUsedAsChild = false;

  void Parse(const TSpineJson& Json, const TBoneList& Bones, const TSlotList& Slots, const TSkin& CurrentSkin,
             bool Spine4Format);
  // The longest timeline (1 when none is longer than 0).
  float Duration() const;
  void BuildNodes(const std::string& BaseUrl, TX3DRootNode* Container);
};

// Bakes every weighted mesh of the skin that the animation moves.
void CreateWeightedMeshTimelines(TSpineAnimation& Animation, const TSkin& CurrentSkin);

class TSpineAnimationList {
 public:
  std::vector<std::unique_ptr<TSpineAnimation>> Items;
  void Parse(const TSpineJson& Json, const TBoneList& Bones, const TSlotList& Slots, const TSkin& CurrentSkin,
             bool Spine4Format);
  void BuildNodes(const std::string& BaseUrl, TX3DRootNode* Root);
  void ExportAnimations(TX3DRootNode* Root) const;
};

// The skeleton document ------------------------------------------------------------------------

class TSkeleton {
 public:
  TSkeleton() = default;
  ~TSkeleton();
  TSkeleton(const TSkeleton&) = delete;
  TSkeleton& operator=(const TSkeleton&) = delete;
  TBone* Root = nullptr;
  std::unique_ptr<TBoneList> Bones = std::make_unique<TBoneList>();
  std::unique_ptr<TSlotList> Slots = std::make_unique<TSlotList>();
  std::unique_ptr<TSkinList> Skins = std::make_unique<TSkinList>();
  std::unique_ptr<TSpineAnimationList> Animations = std::make_unique<TSpineAnimationList>();
  TSkin* DefaultSkin = nullptr;
  TSkin* CurrentSkin = nullptr;
  bool DragonBonesFormat = false;
  bool Spine4Format = false;
  int32_t VersionMajor = 0, VersionMinor = 0, VersionPatch = 0;

  void Parse(const std::string& BaseUrl, const TSpineJson& Json, const std::string& SkinName);
  void BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader, TX3DRootNode* Root);
};

// Major, minor and patch of a version text such as "3.8.99" (what does not read stays 0).
void ParseSpineVersion(const std::string& Version, int32_t& Major, int32_t& Minor, int32_t& Patch);

// Looks for the atlas: FirstCandidate, then <name>_tex.atlas, then without a -pro or -ess suffix.
bool FindAtlasUrl(const std::string& FirstCandidate, const std::string& BaseUrl, std::string& FoundUrl);
// The atlas (read and built) when one is found, else the simple loader.
std::unique_ptr<TTextureLoader> CreateTextureLoader(const std::string& BaseUrl, const std::string& AtlasName);

// The format's load function: a new graph owned by the caller.
TX3DRootNode* LoadSpine(TStream& Stream, const std::string& BaseUrl);

// Registers the format (row 6 of the formats table).
void RegisterSpineModelFormat();

}  // namespace tavrel
