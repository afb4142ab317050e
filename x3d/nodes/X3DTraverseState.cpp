// The traverse state, its stack, the VRML 1.0 state and the material information families.
#include "x3d/nodes/X3DTraverseState.h"

#include <algorithm>
#include <cstring>

#include "base/TavrelLog.h"
#include "math/TavrelColors.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// VRML 1.0 state

// Changes with the VRML 1.0 state classes: class facts found before are found again.
std::atomic<uint32_t> internal::Vrml1StateClassesGenerationValue{1};

namespace {
std::atomic<uint32_t>& StateClassesGeneration = internal::Vrml1StateClassesGenerationValue;
// The index of a class here is its slot number, so the order must stay that of TVRML1StateNode.
// Built on the first call, not during static initialisation.
TVRML1StateClasses& StateClasses() {
  static TVRML1StateClasses Classes{
      &TCoordinate3Node_1::StaticClassInfo(),       &TShapeHintsNode_1::StaticClassInfo(),
      &TFontStyleNode_1::StaticClassInfo(),         &TMaterialNode_1::StaticClassInfo(),
      &TMaterialBindingNode_1::StaticClassInfo(),   &TNormalNode::StaticClassInfo(),
      &TNormalBindingNode_1::StaticClassInfo(),     &TTexture2Node_1::StaticClassInfo(),
      &TTextureCoordinate2Node_1::StaticClassInfo()};
  return Classes;
}
// Null until DefaultVrml1State fills it, and null again after SetVrml1StateClasses or
// FinalizeX3DTraverseState.
std::unique_ptr<TVRML1State>& DefaultStatePtr() {
  static std::unique_ptr<TVRML1State> State;
  return State;
}
std::unique_ptr<TX3DGraphTraverseStateStack>& GlobalStackPtr() {
  static std::unique_ptr<TX3DGraphTraverseStateStack> Stack;
  return Stack;
}
}  // namespace

const TVRML1StateClasses& Vrml1StateClasses() { return StateClasses(); }

// Replaces the slot classes and makes both derived results stale: the facts kept in each class,
// through a new generation, and the default state, which is freed. Traverse states borrow the
// default nodes without owning them, so call this only when no live state still uses those nodes.
void SetVrml1StateClasses(const TVRML1StateClasses& Classes) {
  StateClasses() = Classes;
  uint32_t G = StateClassesGeneration.load(std::memory_order_relaxed) + 1;
  // The generation has to fit the upper 24 bits of TraversalFacts. After 0xFFFFFF the sum is
  // 0x1000000, whose low 24 bits are 0, so counting restarts at 1.
  if ((G & 0xFFFFFF) == 0) G = 1;
  StateClassesGeneration.store(G & 0xFFFFFF, std::memory_order_relaxed);
  // The default state follows the classes.
  DefaultStatePtr().reset();
}

// Compares for the identical class, so a descendant of a slot class gets -1. Unset entries are
// skipped, and if a class is entered twice the lower slot wins.
int32_t Vrml1StateSlotOf(const TX3DNode* Node) {
  const TX3DNodeClass C = Node->NodeClass();
  const TVRML1StateClasses& Classes = StateClasses();
  for (int32_t I = 0; I < Vrml1StateSlotCount; ++I)
    if (Classes[static_cast<size_t>(I)] && Classes[static_cast<size_t>(I)] == C) return I;
  return -1;
}

// Packs the answer into one word and decodes it again the way NodeTraversalFacts does; both must
// agree on the bits. Slot + 1 lets 0 stand for no slot, and its largest value, 9, fits the low
// four bits. With generation 1, a child node in slot 3 gives 0x100 | 0x80 | 0x40 | 4 = 0x1C4,
// which decodes to true and 4 - 1 = 3.
TNodeTraversalFacts internal::FindNodeTraversalFacts(const TX3DNode* Node, TX3DNodeClass C, uint32_t Generation) {
  const bool Child = Node->InheritsFrom(TAbstractChildNode::StaticClassInfo());
  const uint32_t F =
      (Generation << 8) | 0x80 | (Child ? 0x40 : 0) | static_cast<uint32_t>(Vrml1StateSlotOf(Node) + 1);
  // Flags and generation travel in the same word, so a reader can't see one without the other and
  // relaxed order is enough.
  C->TraversalFacts.store(F, std::memory_order_relaxed);
  return {(F & 0x40) != 0, static_cast<int32_t>(F & 0x0F) - 1};
}

TX3DMaterialInfoHooks& X3DMaterialInfoHooks() {
  static TX3DMaterialInfoHooks Hooks;
  return Hooks;
}

size_t TVRML1State::Check(int32_t Index) {
  if (Index < 0 || Index >= Vrml1StateSlotCount) RaiseArgumentOutOfRange();
  return static_cast<size_t>(Index);
}

// Frees owned nodes only; borrowed ones belong to another state or to the graph. Each slot is
// emptied before its node is deleted, so it never shows a node under destruction.
TVRML1State::~TVRML1State() {
  for (size_t I = 0; I < FNodes.size(); ++I)
    if (FOwned[I]) {
      TX3DNode* N = FNodes[I];
      FNodes[I] = nullptr;
      delete N;
    }
}

// Setting the node already there returns early and keeps its ownership flag; otherwise an owned
// node would be deleted while still in the slot. The old node is deleted last, when the slot
// already holds the new one.
void TVRML1State::SetSlot(int32_t Index, TX3DNode* Node) {
  const size_t I = Check(Index);
  if (FNodes[I] == Node) return;
  TX3DNode* Old = FOwned[I] ? FNodes[I] : nullptr;
  FNodes[I] = Node;
  FOwned[I] = false;
  delete Old;
}

// The flag is set after SetSlot, which clears it for a new node. If the node was already there but
// borrowed, this takes over its ownership.
void TVRML1State::SetOwnedSlot(int32_t Index, TX3DNode* Node) {
  SetSlot(Index, Node);
  FOwned[Check(Index)] = true;
}

void TVRML1State::AssignSlots(const TVRML1State& Source) {
  // A slot already holding the node stays as it is (SetSlot would leave it too): a reused
  // traverse state mostly holds its parent's slots already, which one pass without branches
  // tells.
  uintptr_t Differ = 0;
  // The XOR of two pointers is 0 only when they are equal, so Differ stays 0 only if all the slots
  // match.
  for (size_t I = 0; I < FNodes.size(); ++I)
    Differ |= reinterpret_cast<uintptr_t>(FNodes[I]) ^ reinterpret_cast<uintptr_t>(Source.FNodes[I]);
  if (Differ == 0) return;
  // Goes through SetSlot, not an array copy, so that a node owned here is freed when replaced.
  // Ownership stays with the source, whose nodes must outlive their use here.
  for (size_t I = 0; I < FNodes.size(); ++I)
    if (FNodes[I] != Source.FNodes[I]) SetSlot(static_cast<int32_t>(I), Source.FNodes[I]);
}

void TVRML1State::CreateDefaultNodes() {
  const TVRML1StateClasses& Classes = StateClasses();
  for (int32_t I = 0; I < Vrml1StateSlotCount; ++I) {
    const TX3DNodeClass C = Classes[static_cast<size_t>(I)];
    // A slot without a class or a create function becomes null; its owned flag does no harm, as
    // deleting null does nothing.
    SetOwnedSlot(I, C && C->CreateNodeFn ? C->CreateNodeFn(std::string(), std::string()) : nullptr);
  }
}

// The reference holds until SetVrml1StateClasses or FinalizeX3DTraverseState frees the state; the
// next call then makes new nodes.
TVRML1State& DefaultVrml1State() {
  std::unique_ptr<TVRML1State>& P = DefaultStatePtr();
  if (!P) {
    P = std::make_unique<TVRML1State>();
    P->CreateDefaultNodes();
  }
  return *P;
}

// ---------------------------------------------------------------------------------------------
// Lights and clip planes

TVector4 TLightInstance::HomogeneousPosition() const {
  // With w = 1 a matrix also translates the position; with w = 0 translation has no effect. The
  // direction is negated to point towards the light: (0, -1, 0) gives (0, 1, 0, 0).
  if (Positional) return TVector4(Location.X, Location.Y, Location.Z, 1);
  return TVector4(-Direction.X, -Direction.Y, -Direction.Z, 0);
}

// Order counts, and placement fields such as Location and Radius aren't compared. Transforms are
// compared as bytes, so 0.0 and -0.0 differ.
bool TLightInstancesList::Equals(const TLightInstancesList& Other) const {
  if (Other.Count() != Count()) return false;
  for (int64_t I = 0; I < Count(); ++I)
    if ((*this)[I].Node != Other[I].Node ||
        std::memcmp(&(*this)[I].Transform, &Other[I].Transform, sizeof(TMatrix4)) != 0)
      return false;
  return true;
}

bool TClipPlaneList::Equals(const TClipPlaneList& Other) const {
  if (Other.Count() != Count()) return false;
  for (int64_t I = 0; I < Count(); ++I)
    if ((*this)[I].Node != Other[I].Node ||
        std::memcmp(&(*this)[I].Transform, &Other[I].Transform, sizeof(TMatrix4)) != 0)
      return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Traverse state

TX3DGraphTraverseState::TX3DGraphTraverseState() {
  Transformation.Init();
  // The slots borrow the default nodes, so a fresh state owns none of them.
  FVrml1State.AssignSlots(DefaultVrml1State());
}

TX3DGraphTraverseState::TX3DGraphTraverseState(const TX3DGraphTraverseState& Source) {
  Assign(Source);
}

TX3DGraphTraverseState::~TX3DGraphTraverseState() = default;

TX3DNodeList& TX3DGraphTraverseState::EffectsList() {
  if (!FEffects) FEffects = std::make_unique<TX3DNodeList>(false);
  return *FEffects;
}

// A missing list in the source becomes a missing list here, not an empty one, so ClipPlanes() and
// Effects() return null for both states. A list already present is refilled.
void TX3DGraphTraverseState::AssignRareLists(const TX3DGraphTraverseState& Source) {
  if (Source.FClipPlanes) {
    if (!FClipPlanes) FClipPlanes = std::make_unique<TClipPlaneList>();
    FClipPlanes->Assign(*Source.FClipPlanes);
  } else {
    FClipPlanes.reset();
  }
  if (Source.FEffects)
    EffectsList().Assign(*Source.FEffects);
  else
    FEffects.reset();
}

void TX3DGraphTraverseState::Assign(const TX3DGraphTraverseState& Source) {
  if (&Source == this) return;
  Transformation = Source.Transformation;
  // This state's own lists must be tested too: when only it has some, they are left over from an
  // earlier use and have to go.
  if (Source.FClipPlanes || FClipPlanes || Source.FEffects || FEffects) AssignRareLists(Source);
  TextureTransform = Source.TextureTransform;
  FVrml1State.AssignSlots(Source.FVrml1State);
  ShapeNode = Source.ShapeNode;
  Appearance = Source.Appearance;
  InsideInline = Source.InsideInline;
  InsidePrototype = Source.InsidePrototype;
  InsideIgnoreCollision = Source.InsideIgnoreCollision;
  InsideInvisible = Source.InsideInvisible;
  Humanoid = Source.Humanoid;
  Skin = Source.Skin;
  LocalFog = Source.LocalFog;
  FPointingDeviceSensors.AssignSensors(Source.FPointingDeviceSensors);
  if (const TLightInstancesList* SourceLights = Source.FLights.get()) {
    // Into the storage this list had: the same count again at the same depth of a traversal.
    TLightInstancesList& L = FLights ? *FLights : MakeLights();
    const int64_t N = SourceLights->Count();
    L.SetCount(N);
    // SetCount above made room for the N items. An empty list is skipped because memcpy must not
    // be given null pointers, even for zero bytes.
    if (N > 0) std::memcpy(static_cast<void*>(L.ItemsPointer()), SourceLights->ItemsPointer(),
                           static_cast<size_t>(N) * sizeof(TLightInstance));
  } else if (FLights) {
    FreeLights();
  }
}

// Makes Lights() null but keeps one list as the spare; with a spare already there, the list is
// freed. The spare keeps its old items until MakeLights empties it.
void TX3DGraphTraverseState::FreeLights() {
  if (!FLights) return;
  if (FSpareLights)
    FLights.reset();
  else
    FSpareLights = std::move(FLights);
}

TLightInstancesList& TX3DGraphTraverseState::MakeLights() {
  if (!FLights) {
    if (FSpareLights) {
      FLights = std::move(FSpareLights);
      FLights->SetCount(0);
    } else {
      FLights = std::make_unique<TLightInstancesList>();
    }
  }
  return *FLights;
}

// Brings a reused state back to what the default constructor gives. The storage of the lights may
// stay as a spare, while clip planes and effects are freed.
void TX3DGraphTraverseState::Clear() {
  Transformation.Init();
  TextureTransform = IdentityMatrix4;
  FVrml1State.AssignSlots(DefaultVrml1State());
  ShapeNode = nullptr;
  Appearance = nullptr;
  LocalFog = nullptr;
  Humanoid = nullptr;
  Skin = nullptr;
  InsideInline = InsidePrototype = InsideIgnoreCollision = InsideInvisible = 0;
  FPointingDeviceSensors.Clear();
  // Clearing the node list doesn't touch this extra member, so it is reset separately.
  FPointingDeviceSensors.Transformation.Init();
  FreeLights();
  FClipPlanes.reset();
  FEffects.reset();
}

// Nodes are compared by address and matrices by bytes. Appearance, lights, clip planes, effects,
// sensors and the Inside counters are left out, so equal states may still differ in those.
bool TX3DGraphTraverseState::Equals(const TX3DGraphTraverseState& Other, bool IgnoreTransform) const {
  if (!IgnoreTransform && std::memcmp(&Transformation.Transform, &Other.Transformation.Transform, sizeof(TMatrix4)))
    return false;
  if (std::memcmp(&TextureTransform, &Other.TextureTransform, sizeof(TMatrix4))) return false;
  if (ShapeNode != Other.ShapeNode || LocalFog != Other.LocalFog) return false;
  for (int32_t I = 0; I < Vrml1StateSlotCount; ++I)
    if (FVrml1State.Slot(I) != Other.FVrml1State.Slot(I)) return false;
  return true;
}

void TX3DGraphTraverseState::AddLight(const TLightInstance& Instance) { MakeLights().Add(Instance); }


// If AddLightToFill made the list for this light, deleting the item leaves it empty, and
// FreeLights makes Lights() null again. With HadLights true the list stays, even when empty.
void TX3DGraphTraverseState::CancelLightToFill(bool HadLights) {
  if (!FLights || FLights->Empty()) return;
  FLights->Delete(FLights->Count() - 1);
  if (!HadLights) FreeLights();
}

TClipPlane* TX3DGraphTraverseState::AddClipPlane() {
  if (!FClipPlanes) FClipPlanes = std::make_unique<TClipPlaneList>();
  return FClipPlanes->AddNew();
}

// Without a shape the VRML 1.0 Material slot decides; with one only its appearance does, and the
// slot is ignored. Returns null when the node or its hook is absent, which MainTexture and
// MainTextureMapping check for.
TMaterialInfo* TX3DGraphTraverseState::MaterialInfo() {
  const TX3DMaterialInfoHooks& H = X3DMaterialInfoHooks();
  if (!ShapeNode) {
    TX3DNode* M = FVrml1State.Material();
    return M && H.Vrml1Material ? H.Vrml1Material(M) : nullptr;
  }
  if (!Appearance) return nullptr;
  return H.Appearance ? H.Appearance(Appearance) : nullptr;
}

TX3DNode* TX3DGraphTraverseState::MainTexture() {
  TMaterialInfo* Info = MaterialInfo();
  return Info ? Info->MainTexture(Appearance, &FVrml1State) : nullptr;
}

TX3DNode* TX3DGraphTraverseState::MainTextureMapping(TX3DNode* Geometry, int32_t& TexCoordIndex) {
  TMaterialInfo* Info = MaterialInfo();
  if (!Info) {
    // The output is set here too, so the caller never reads an old index when there is no material
    // information.
    TexCoordIndex = -1;
    return nullptr;
  }
  return Info->MainTextureMapping(Appearance, &FVrml1State, Geometry, TexCoordIndex);
}

TX3DNode* TX3DGraphTraverseState::BlendMode() {
  const TX3DMaterialInfoHooks& H = X3DMaterialInfoHooks();
  return Appearance && H.AppearanceBlendMode ? H.AppearanceBlendMode(Appearance) : nullptr;
}

bool TX3DGraphTraverseState::ShapeIsSkinned() {
  const TX3DMaterialInfoHooks& H = X3DMaterialInfoHooks();
  return Skin && ShapeNode && H.SkinContainsShape && H.SkinContainsShape(Skin, ShapeNode);
}

// ---------------------------------------------------------------------------------------------
// Stack

TX3DGraphTraverseStateStack::~TX3DGraphTraverseStateStack() {
  // Covers popped states as well, since FItems keeps them beyond FCount.
  for (TX3DGraphTraverseState* S : FItems) delete S;
}

// Returns the state just above the top without counting it. The callers fill it first and raise
// FCount afterwards, so an exception while filling leaves the stack as it was.
TX3DGraphTraverseState* TX3DGraphTraverseStateStack::Reuse() {
  if (static_cast<size_t>(FCount) == FItems.size()) {
    // Room is reserved before the new state exists, so push_back can't fail on allocation and leak
    // it.
    if (FItems.size() == FItems.capacity()) FItems.reserve(FItems.size() + 8);
    FItems.push_back(new TX3DGraphTraverseState());
  }
  return FItems[static_cast<size_t>(FCount)];
}

void TX3DGraphTraverseStateStack::PushClear() {
  Reuse()->Clear();
  ++FCount;
}

// Push comes here when the stack is empty or no popped state is left. With two states used and two
// made, Reuse appends a third, which is filled from index 1, and FCount becomes 3. States are
// allocated one by one, so growing the vector doesn't move them.
void TX3DGraphTraverseStateStack::PushNew() {
  if (FCount == 0) {
    PushClear();
    return;
  }
  TX3DGraphTraverseState* S = Reuse();
  S->Assign(*FItems[static_cast<size_t>(FCount - 1)]);
  ++FCount;
}

void TX3DGraphTraverseStateStack::RaiseEmpty(const char* Operation) {
  throw EInternalError(std::string("TX3DGraphTraverseStateStack.") + Operation + " on an empty stack");
}

TX3DGraphTraverseState* TX3DGraphTraverseStateStack::PreviousTop() const {
  if (FCount <= 1) throw EInternalError("TX3DGraphTraverseStateStack.PreviousTop without two states");
  return FItems[static_cast<size_t>(FCount - 2)];
}

TX3DGraphTraverseStateStack& GlobalTraverseStateStack() {
  std::unique_ptr<TX3DGraphTraverseStateStack>& P = GlobalStackPtr();
  if (!P) P = std::make_unique<TX3DGraphTraverseStateStack>();
  return *P;
}

// The stack goes first, because its states borrow nodes that the default state owns. Both are made
// again if asked for later.
void FinalizeX3DTraverseState() {
  GlobalStackPtr().reset();
  DefaultStatePtr().reset();
}

// ---------------------------------------------------------------------------------------------
// Material information

void TMaterialInfo::SetOpacity(float Value) { SetTransparency(TransparencyFromOpacity(Value)); }

TVector3 TPhongMaterialInfo::TransmissionColor() const {
  const float T = Transparency();
  return TVector3(T, T, T);
}

// Scales the diffuse colour by transparency, per channel: transparency 0.25 and diffuse (0.8, 0.4,
// 0) give (0.2, 0.1, 0).
TVector3 TPhongMaterialInfo::TransDiffuse() const {
  const TVector3 T = TransmissionColor();
  const TVector3 D = DiffuseLikeColor();
  return TVector3(T.X * D.X, T.Y * D.Y, T.Z * D.Z);
}

// Maps the 0 to 1 field to an exponent: 0.25 gives 32, and 1.5 would give 192 but is held at 128.
float TPhongMaterialInfo::ShininessExp() const { return std::clamp(Shininess() * 128.0f, 0.0f, 128.0f); }

// Needs exact zeros in all three colours. The emissive colour isn't looked at, so a wholly black
// material also counts.
bool TPhongMaterialInfo::EmissiveOnly() const {
  auto Black = [](const TVector3& C) { return C.X == 0 && C.Y == 0 && C.Z == 0; };
  return Black(AmbientColor()) && Black(DiffuseLikeColor()) && Black(SpecularLikeColor());
}

}  // namespace tavrel
