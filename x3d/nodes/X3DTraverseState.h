// The traverse state: what a node sees of its ancestors (and, in VRML 1.0, of its preceding
// siblings) while a graph is traversed, and the stack of those states along the current path.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "base/TavrelLists.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectors.h"
#include "x3d/fields/X3DBlockPool.h"
#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

class TMaterialInfo;
class TAbstractShapeNode;
class TAppearanceNode;
class THAnimHumanoidNode;
class TSkinNode;
class TLocalFogNode;

// The nine VRML 1.0 state slots, in this order.
enum TVRML1StateNode : uint8_t {
  vsCoordinate3,
  vsShapeHints,
  vsFontStyle,
  vsMaterial,
  vsMaterialBinding,
  vsNormal,
  vsNormalBinding,
  vsTexture2,
  vsTextureCoordinate2
};
inline constexpr int32_t Vrml1StateSlotCount = 9;

// The exact classes of the nine slots: Coordinate3, ShapeHints, FontStyle, Material and
// MaterialBinding of VRML 1.0, the X3D Normal, NormalBinding, Texture2 and TextureCoordinate2
// (tests may set others; an unset slot stays empty). A traversed node whose class is exactly one of them becomes that slot's node.
using TVRML1StateClasses = std::array<TX3DNodeClass, Vrml1StateSlotCount>;
const TVRML1StateClasses& Vrml1StateClasses();
void SetVrml1StateClasses(const TVRML1StateClasses& Classes);
// The slot of a node of exactly that class, -1 for others.
int32_t Vrml1StateSlotOf(const TX3DNode* Node);

// What a traversal asks of every node it meets, the same for all nodes of a class: found once
// per class (and again after SetVrml1StateClasses).
struct TNodeTraversalFacts {
  // The node is a TAbstractChildNode (grouping nodes register such children).
  bool ChildNode;
  // Vrml1StateSlotOf.
  int32_t Vrml1Slot;
};
namespace internal {
// Whether a traversal takes its direct paths for the node classes it knows (children of
// Transforms and lights enumerated without their virtual methods), true unless a test turns
// them off to compare the results with those of the general path. Read when a traversal first
// meets a class.
inline bool X3DTraverseDirectPaths = true;
extern std::atomic<uint32_t> Vrml1StateClassesGenerationValue;
// Finds the facts of Node's class and keeps them in the class (Facts: what it held).
TNodeTraversalFacts FindNodeTraversalFacts(const TX3DNode* Node, TX3DNodeClass Class, uint32_t Generation);
}  // namespace internal
// Changes with every SetVrml1StateClasses (never 0, below 2^24).
inline uint32_t Vrml1StateClassesGeneration() {
  return internal::Vrml1StateClassesGenerationValue.load(std::memory_order_relaxed);
}
// Asked for every child of every group of a traversal: the kept answer inline.
inline TNodeTraversalFacts NodeTraversalFacts(const TX3DNode* Node) {
  // Bits 0-7: 0x80 | child node 0x40 | slot + 1; bits 8-31: the generation of the state classes.
  const TX3DNodeClass C = Node->NodeClass();
  const uint32_t Generation = Vrml1StateClassesGeneration();
  const uint32_t F = C->TraversalFacts.load(std::memory_order_relaxed);
  if ((F & 0x80) == 0 || (F >> 8) != Generation) return internal::FindNodeTraversalFacts(Node, C, Generation);
  return {(F & 0x40) != 0, static_cast<int32_t>(F & 0x0F) - 1};
}

// The material information of nodes whose classes come with later modules: the VRML 1.0
// Material (its first material), and of a shape's appearance (CommonSurfaceShader, material
// node or fallback). Unset: nullptr.
struct TX3DMaterialInfoHooks {
  TMaterialInfo* (*Vrml1Material)(TX3DNode* Material) = nullptr;
  TMaterialInfo* (*Appearance)(TAppearanceNode* Appearance) = nullptr;
  TX3DNode* (*AppearanceBlendMode)(TAppearanceNode* Appearance) = nullptr;
  bool (*SkinContainsShape)(TSkinNode* Skin, TAbstractShapeNode* Shape) = nullptr;
};
TX3DMaterialInfoHooks& X3DMaterialInfoHooks();

class TVRML1State : public TObject {
  TAVREL_CLASS(TVRML1State, TObject)
 public:
  TVRML1State() = default;
  ~TVRML1State() override;

  TX3DNode* Slot(int32_t Index) const { return FNodes[Check(Index)]; }
  bool SlotOwned(int32_t Index) const { return FOwned[Check(Index)]; }
  TX3DNode* Coordinate3() const { return FNodes[vsCoordinate3]; }
  TX3DNode* ShapeHints() const { return FNodes[vsShapeHints]; }
  TX3DNode* FontStyle() const { return FNodes[vsFontStyle]; }
  TX3DNode* Material() const { return FNodes[vsMaterial]; }
  TX3DNode* MaterialBinding() const { return FNodes[vsMaterialBinding]; }
  TX3DNode* Normal() const { return FNodes[vsNormal]; }
  TX3DNode* NormalBinding() const { return FNodes[vsNormalBinding]; }
  TX3DNode* Texture2() const { return FNodes[vsTexture2]; }
  TX3DNode* TextureCoordinate2() const { return FNodes[vsTextureCoordinate2]; }

  // Nothing when Node is there; else frees an owned node, stores Node, not owning.
  void SetSlot(int32_t Index, TX3DNode* Node);
  void SetOwnedSlot(int32_t Index, TX3DNode* Node);
  // Every slot from Source, not owning.
  void AssignSlots(const TVRML1State& Source);
  // A new default node of each slot's class, owned.
  void CreateDefaultNodes();

 private:
  static size_t Check(int32_t Index);
  std::array<TX3DNode*, Vrml1StateSlotCount> FNodes{};
  std::array<bool, Vrml1StateSlotCount> FOwned{};
};

// The default VRML 1.0 state: one owned default node per slot, made on first use.
TVRML1State& DefaultVrml1State();

// A light node with its world transformation and world-space placement (the lighting module
// fills it).
struct TLightInstance {
  TX3DNode* Node = nullptr;
  // Point and spot lights.
  bool Positional = false;
  TVector3 Location;
  TVector3 Direction;
  TMatrix4 Transform = IdentityMatrix4;
  float TransformScale = 1;
  float Radius = 0;
  bool WorldCoordinates = false;
  // (Location, 1) for positional lights, else (-Direction, 0).
  TVector4 HomogeneousPosition() const;
};

class TLightInstancesList : public TStructList<TLightInstance> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TLightInstancesList, TLightInstance)
  // The same count, nodes and byte-equal transforms index by index.
  bool Equals(const TLightInstancesList& Other) const;
};

struct TClipPlane {
  TX3DNode* Node = nullptr;
  TMatrix4 Transform = IdentityMatrix4;
};

class TClipPlaneList : public TStructList<TClipPlane> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TClipPlaneList, TClipPlane)
  bool Equals(const TClipPlaneList& Other) const;
};

// Pointing-device sensors in effect, with the transformation they were met under.
class TPointingDeviceSensorList : public TX3DNodeList {
 public:
  TPointingDeviceSensorList() : TX3DNodeList(false) {}
  TTransformation Transformation;
  void AssignSensors(const TPointingDeviceSensorList& Source) {
    if (Count() != 0 || Source.Count() != 0) Assign(Source);
    Transformation = Source.Transformation;
  }
  // Adds Sensor, met under AtTransformation; the first sensor of a group (Replaced false, then
  // set) takes the place of the sensors of the outer groups.
  void AddSensor(TX3DNode* Sensor, const TTransformation& AtTransformation, bool& Replaced) {
    if (!Replaced) {
      Replaced = true;
      Clear();
      Transformation = AtTransformation;
    }
    Add(Sensor);
  }
};

class TX3DGraphTraverseState : public TObject {
  TAVREL_CLASS(TX3DGraphTraverseState, TObject)
 public:
  // Copied for every shape and transform group a rebuild makes, and freed with the shape tree:
  // the states live in blocks of the graph's pool, out of malloc's way.
  TAVREL_X3D_POOLED_OBJECT(TX3DGraphTraverseState)
  TX3DGraphTraverseState();
  explicit TX3DGraphTraverseState(const TX3DGraphTraverseState& Source);
  ~TX3DGraphTraverseState() override;

  TVRML1State& Vrml1State() { return FVrml1State; }
  const TVRML1State& Vrml1State() const { return FVrml1State; }
  TLightInstancesList* Lights() const { return FLights.get(); }
  TTransformation Transformation;
  TMatrix4 TextureTransform = IdentityMatrix4;
  TAbstractShapeNode* ShapeNode = nullptr;
  TAppearanceNode* Appearance = nullptr;
  int32_t InsideInline = 0;
  int32_t InsidePrototype = 0;
  int32_t InsideIgnoreCollision = 0;
  int32_t InsideInvisible = 0;
  TPointingDeviceSensorList& PointingDeviceSensors() { return FPointingDeviceSensors; }
  THAnimHumanoidNode* Humanoid = nullptr;
  TSkinNode* Skin = nullptr;
  TClipPlaneList* ClipPlanes() const { return FClipPlanes.get(); }
  TLocalFogNode* LocalFog = nullptr;
  TX3DNodeList* Effects() const { return FEffects.get(); }
  // Made on first use.
  TX3DNodeList& EffectsList();

  void Assign(const TX3DGraphTraverseState& Source);
  void Clear();
  // Transform (unless ignored), texture transform, shape, local fog and the VRML 1.0 slots.
  bool Equals(const TX3DGraphTraverseState& Other, bool IgnoreTransform) const;
  void AddLight(const TLightInstance& Instance);
  // A new zero-filled item at the end of Lights (made on first use) for the caller to fill in.
  TLightInstance& AddLightToFill() { return *(FLights ? *FLights : MakeLights()).AddNew(); }
  // Undoes AddLightToFill when filling the item failed: the lights as they were before it
  // (HadLights: Lights was not nil then).
  void CancelLightToFill(bool HadLights);
  TClipPlane* AddClipPlane();

  // The current shape's material information (the VRML 1.0 Material's outside shapes).
  TMaterialInfo* MaterialInfo();
  TX3DNode* MainTexture();
  TX3DNode* MainTextureMapping(TX3DNode* Geometry, int32_t& TexCoordIndex);
  TX3DNode* BlendMode();
  bool ShapeIsSkinned();

 private:
  // Clip planes and effects, on either side (few traversals have them).
  [[gnu::noinline]] void AssignRareLists(const TX3DGraphTraverseState& Source);
  // Inside the state: a copy of a state is one block.
  TVRML1State FVrml1State;
  // The lights are a copy of the parent's at every level of a traversal: a state keeps the
  // storage of a freed list (FSpareLights) so that reusing it allocates nothing.
  void FreeLights();
  TLightInstancesList& MakeLights();
  std::unique_ptr<TLightInstancesList> FLights;
  std::unique_ptr<TLightInstancesList> FSpareLights;
  TPointingDeviceSensorList FPointingDeviceSensors;
  std::unique_ptr<TClipPlaneList> FClipPlanes;
  std::unique_ptr<TX3DNodeList> FEffects;
};

// The states of the current path. Popped states stay for reuse.
class TX3DGraphTraverseStateStack : public TObject {
  TAVREL_CLASS(TX3DGraphTraverseStateStack, TObject)
 public:
  TX3DGraphTraverseStateStack() = default;
  ~TX3DGraphTraverseStateStack() override;

  // A cleared state on top.
  void PushClear();
  // A copy of the top state on top (the states kept for reuse: inline).
  void Push() {
    if (FCount > 0 && static_cast<size_t>(FCount) < FItems.size()) {
      FItems[static_cast<size_t>(FCount)]->Assign(*FItems[static_cast<size_t>(FCount - 1)]);
      ++FCount;
      return;
    }
    PushNew();
  }
  void Pop() {
    if (FCount <= 0) RaiseEmpty("Pop");
    --FCount;
  }
  // Asked for several times by every node of a traversal: inline.
  TX3DGraphTraverseState* Top() const {
    if (FCount <= 0) RaiseEmpty("Top");
    return FItems[static_cast<size_t>(FCount - 1)];
  }
  TX3DGraphTraverseState* PreviousTop() const;
  int32_t Count() const { return FCount; }
  // Entries made so far (used or kept for reuse).
  int32_t Capacity() const { return static_cast<int32_t>(FItems.size()); }

 private:
  TX3DGraphTraverseState* Reuse();
  void PushNew();
  [[noreturn]] static void RaiseEmpty(const char* Operation);
  std::vector<TX3DGraphTraverseState*> FItems;
  int32_t FCount = 0;
};

// The stack Traverse uses, made on first use.
TX3DGraphTraverseStateStack& GlobalTraverseStateStack();
// Frees the global stack and the default VRML 1.0 state (program end).
void FinalizeX3DTraverseState();

}  // namespace tavrel
