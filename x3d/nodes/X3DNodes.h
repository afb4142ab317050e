// The X3D node graph core: the node base class TX3DNode, the node-valued fields TSFNode and
// TMFNode, node lists, the walks over a graph (enumeration, search, traversal, deep copy) and the
// functionality objects of nodes. The scene that runs a graph, TX3DEventsEngine, is in
// x3d/nodes/X3DEventsEngine.h.
//
// Lifetime: a node is a TObject that no owner or unique_ptr holds. The node-valued fields and
// VRML 1.0 parents that hold it own it jointly: it deletes itself as soon as the last holder lets
// go while it is otherwise unused (no KeepExistingBegin count, no WaitForRelease). A node that
// nothing holds (a root, a node being built) belongs to the code that made it, which deletes it
// or calls FreeIfUnusedAndNil / NodeRelease. Deleting a node sends its destruction
// notifications while it is whole (TObject's destroying delete), then releases its children.
//
// The fields and events of the generated node classes are members of the node (one allocation
// per node), reached through the Fd.../Event... pointers; fields and events added at run time
// (interface declarations, prototypes, hand code) are heap objects that the node (or the
// declaration) owns. Teardown lets the children of both kinds go in the order of the fields, and
// deletes only the heap ones.
//
// The graph has no cycle through node-valued fields that are not weak links: such a field
// refuses, with a warning, a node that would close one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/TavrelCallbacks.h"
#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelSets.h"
#include "math/TavrelTransformMatrices.h"
#include "x3d/fields/X3DBlockPool.h"
#include "x3d/fields/X3DFields.h"

namespace tavrel {

class TX3DNode;
class TX3DGraphTraverseStateStack;
class TX3DNodeDeepCopyState;
class TSFNode;
class TMFNode;
// Declared by the prototype, route, import, export and interface-declaration modules.
class TX3DPrototypeNode;
class TX3DBindableStackBasic;
class TX3DReaderNames;
class TX3DEventsEngine;  // x3d/nodes/X3DEventsEngine.h

// ---------------------------------------------------------------------------------------------
// Node classes

// What the engine knows of a node class: its virtual constructor (null for abstract classes)
// and its X3D type name.
struct TX3DNodeClassInfo : TClassInfo {
  TX3DNode* (*CreateNodeFn)(const std::string& Name, const std::string& BaseUrl);
  const char* X3DTypeName;  // "" for the abstract classes
  // The file versions in which the type name means this class; nullptr: every version.
  bool (*SuitsVersionFn)(const TX3DVersion& Version) = nullptr;
  bool SuitsVersion(const TX3DVersion& Version) const { return !SuitsVersionFn || SuitsVersionFn(Version); }
  // What traversal asks of every node of the class, found on first use (X3DTraverseState.cpp).
  mutable std::atomic<uint32_t> TraversalFacts{0};
};
using TX3DNodeClass = const TX3DNodeClassInfo*;

namespace internal {
// The room the next node made on this thread reserves for its fields, events, SFNode and MFNode
// fields, 16 bits each from the highest (its TX3DNode constructor takes the hint and clears it).
void SetNodeCapacityHint(uint64_t Packed);
// Raises each count of the hint to at least that of Packed; answers Name. The generated node
// classes call it in their constructors, before their bases are built, with the counts of their
// own fields and events and those of their bases.
const std::string& NodeCapacityHinted(const std::string& Name, uint64_t Packed);
// A node's counts, packed for SetNodeCapacityHint.
uint64_t NodeCapacity(const TX3DNode* Node);
// The room for the lists of the next node made on this thread (its TX3DNode constructor takes
// it and clears it): Buffer holds the entries of its fields, events, SFNode and MFNode fields
// one after another, as many as the counts packed in Packed.
void SetNodeListBuffer(void* Buffer, uint64_t Packed);
// The sum of the four counts of Packed.
inline size_t NodeCapacitySlots(uint64_t Packed) {
  return (Packed >> 48 & 0xFFFF) + (Packed >> 32 & 0xFFFF) + (Packed >> 16 & 0xFFFF) + (Packed & 0xFFFF);
}
// Makes a node of class TNodeT in Memory, its lists in the room of Capacity (packed as for
// SetNodeCapacityHint) right after the object, or on the heap when Capacity is 0.
template <class TNodeT>
TX3DNode* ConstructNodeAt(void* Memory, uint64_t Capacity) {
  try {
    SetNodeCapacityHint(Capacity);
    SetNodeListBuffer(Capacity ? static_cast<char*>(Memory) + sizeof(TNodeT) : nullptr, Capacity);
    return ::new (Memory) TNodeT(std::string(), std::string());
  } catch (...) {
    SetNodeListBuffer(nullptr, 0);
    throw;
  }
}

// The ready-made image of a freshly made node of one class (X3DNodes.cpp): later nodes of the
// class are copies of it, with what refers to the node itself moved to the copy.
struct TX3DNodeImage;
// Builds the image of a class from nodes made by Construct (a block of ObjectSize bytes plus the
// room of their lists; never freed); nullptr when its nodes cannot be copied: made with anything
// but their own bytes (heap values, registrations) or construction failing.
const TX3DNodeImage* BuildNodeImage(TX3DNodeClass Class, TX3DNode* (*Construct)(void* Memory, uint64_t Capacity),
                                    size_t ObjectSize);
// A new node copied from Image, with its name and base URL.
TX3DNode* CreateNodeFromImage(const TX3DNodeImage& Image, const std::string& Name, const std::string& BaseUrl);
// Whether the virtual constructors copy images (true unless a test turns it off to compare).
bool NodeImagesEnabled();
void SetNodeImagesEnabled(bool Value);
// Whether nodes of Class made through its virtual constructor are copies of its image (after
// the first made one; false before).
bool NodeClassUsesImage(TX3DNodeClass Class);

// The virtual constructor of a node class: the node made by its constructor.
template <class TNodeT>
TX3DNode* CreateX3DNode(const std::string& Name, const std::string& BaseUrl) {
  static_assert(sizeof(TNodeT) % alignof(void*) == 0);
  // Learned from the previous node of the class: its lists then start in room at the end of the
  // node's own allocation, which the node's deletion frees with it.
  static std::atomic<uint64_t> Capacity{0};
  const uint64_t Learned = Capacity.load(std::memory_order_relaxed);
  const size_t Slots = NodeCapacitySlots(Learned);
  static_assert(alignof(TNodeT) <= 16);
  void* Memory = X3DObjectAllocate(sizeof(TNodeT) + Slots * sizeof(void*));
  TX3DNode* Node;
  try {
    SetNodeCapacityHint(Learned);
    SetNodeListBuffer(Slots ? static_cast<char*>(Memory) + sizeof(TNodeT) : nullptr, Learned);
    Node = ::new (Memory) TNodeT(Name, BaseUrl);
  } catch (...) {
    SetNodeListBuffer(nullptr, 0);
    X3DObjectFree(Memory);
    throw;
  }
  Capacity.store(NodeCapacity(Node), std::memory_order_relaxed);
  return Node;
}

// The virtual constructor of the node classes of this library (generated and hand-written over
// generated ones), whose constructors change nothing outside the node but what it owns: a copy
// of the class's image where the class allows it, else as CreateX3DNode. The first node made
// builds the image (three nodes made by the constructor, kept).
template <class TNodeT>
TX3DNode* CreateX3DNodeFromImage(const std::string& Name, const std::string& BaseUrl) {
  static_assert(sizeof(TNodeT) % alignof(void*) == 0);
  // Made once, on first use (thread safe).
  static const TX3DNodeImage* const Image =
      BuildNodeImage(&TNodeT::StaticClassInfo(), &ConstructNodeAt<TNodeT>, sizeof(TNodeT));
  if (Image && NodeImagesEnabled()) return CreateNodeFromImage(*Image, Name, BaseUrl);
  return CreateX3DNode<TNodeT>(Name, BaseUrl);
}

// The class information of a node class, built from values found before: its static is then
// made by one call, with nothing that could throw once its parts are built.
inline TX3DNodeClassInfo MakeX3DNodeClassInfo(const char* Name, const TClassInfo* Parent,
                                              TX3DNode* (*Create)(const std::string&, const std::string&),
                                              const char* X3DTypeName,
                                              bool (*SuitsVersion)(const TX3DVersion&) = nullptr) {
  return TX3DNodeClassInfo{{Name, Parent, nullptr, nullptr, false}, Create, X3DTypeName, SuitsVersion};
}
}  // namespace internal

// Put first in the body of every node class; the source (or the header) defines its class
// information with TAVREL_X3D_NODE_DEFINE. Leaves the access at private.
#define TAVREL_X3D_NODE(ClassT, ParentT)                                                         \
 public:                                                                                         \
  static const ::tavrel::TX3DNodeClassInfo& StaticClassInfo();                                   \
  const ::tavrel::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }           \
  ::tavrel::TX3DNodeClass NodeClass() const override { return &StaticClassInfo(); }              \
  static std::string ClassX3DType() { return StaticClassInfo().X3DTypeName; }                    \
  size_t X3DInstanceSize() const override { return sizeof(ClassT); }                             \
                                                                                                 \
 private:

// X3DTypeText: the X3D type name; Abstract: no virtual constructor.
#define TAVREL_X3D_NODE_DEFINE(ClassT, ParentT, X3DTypeText)                                     \
  const ::tavrel::TX3DNodeClassInfo& ClassT::StaticClassInfo() {                                 \
    static const ::tavrel::TX3DNodeClassInfo Info = ::tavrel::internal::MakeX3DNodeClassInfo(    \
        #ClassT, &ParentT::StaticClassInfo(), &::tavrel::internal::CreateX3DNode<ClassT>, X3DTypeText); \
    return Info;                                                                                 \
  }
#define TAVREL_X3D_ABSTRACT_NODE_DEFINE(ClassT, ParentT)                                         \
  const ::tavrel::TX3DNodeClassInfo& ClassT::StaticClassInfo() {                                 \
    static const ::tavrel::TX3DNodeClassInfo Info =                                              \
        ::tavrel::internal::MakeX3DNodeClassInfo(#ClassT, &ParentT::StaticClassInfo(), nullptr, ""); \
    return Info;                                                                                 \
  }

// A fixed list of node classes kept in static storage (a field declaration's allowed classes),
// which node-valued fields share instead of copying.
class TX3DNodeClassesShared {
 public:
  template <size_t N>
  explicit constexpr TX3DNodeClassesShared(const TX3DNodeClass (&Classes)[N]) : FData(Classes), FCount(N) {}
  const TX3DNodeClass* Data() const { return FData; }
  size_t Count() const { return FCount; }

 private:
  const TX3DNodeClass* FData;
  size_t FCount;
};

// A list of node classes (not owning anything). It may refer to shared static storage; the first
// change copies it into a list of its own. One word: nothing (empty), a record of the shared
// storage (kept once per storage for the program's life), or its own block with count and
// capacity.
class TX3DNodeClassesList {
 public:
  TX3DNodeClassesList() = default;
  explicit TX3DNodeClassesList(TX3DNodeClassesShared Shared);
  TX3DNodeClassesList(const TX3DNodeClassesList& Source) { CopyFrom(Source); }
  TX3DNodeClassesList& operator=(const TX3DNodeClassesList& Source) {
    if (this != &Source) {
      FreeOwn();
      CopyFrom(Source);
    }
    return *this;
  }
  ~TX3DNodeClassesList() { FreeOwn(); }

  int32_t Count() const {
    if (!FWord) return 0;
    return static_cast<int32_t>(IsShared() ? SharedRecord()->Count : OwnBlock()->Count);
  }
  TX3DNodeClass Items(int32_t Index) const;
  void Add(TX3DNodeClass Class) {
    const uint32_t N = static_cast<uint32_t>(Count());
    Reserve(N + 1);
    OwnBlock()->Items()[N] = Class;
    ++OwnBlock()->Count;
  }
  void AddRange(std::initializer_list<TX3DNodeClass> Classes) {
    if (Classes.size() == 0) return;
    const uint32_t N = static_cast<uint32_t>(Count());
    Reserve(N + static_cast<uint32_t>(Classes.size()));
    TX3DNodeClass* D = OwnBlock()->Items();
    uint32_t I = N;
    for (TX3DNodeClass C : Classes) D[I++] = C;
    OwnBlock()->Count = I;
  }
  void Assign(const TX3DNodeClassesList& Source) { *this = Source; }
  int32_t IndexOf(TX3DNodeClass Class) const;
  // The first class of which Node is an instance, -1 when none.
  int32_t IndexOfAncestor(const TX3DNode* Node) const;

 private:
  struct TSharedRecord {
    const TX3DNodeClass* Data;
    uint32_t Count;
  };
  struct TOwnBlock {
    uint32_t Count;
    uint32_t Capacity;
    TX3DNodeClass* Items() { return reinterpret_cast<TX3DNodeClass*>(this + 1); }
    const TX3DNodeClass* Items() const { return reinterpret_cast<const TX3DNodeClass*>(this + 1); }
  };
  static_assert(sizeof(TOwnBlock) % alignof(TX3DNodeClass) == 0);
  bool IsShared() const { return FWord & 1; }
  const TSharedRecord* SharedRecord() const { return reinterpret_cast<const TSharedRecord*>(FWord & ~uintptr_t{1}); }
  TOwnBlock* OwnBlock() const { return reinterpret_cast<TOwnBlock*>(FWord); }
  const TX3DNodeClass* Data() const {
    if (!FWord) return nullptr;
    return IsShared() ? SharedRecord()->Data : OwnBlock()->Items();
  }
  // Storage of its own for at least N items, holding the current ones.
  void Reserve(uint32_t N);
  void CopyFrom(const TX3DNodeClassesList& Source);
  void FreeOwn();

  uintptr_t FWord = 0;
};

// ---------------------------------------------------------------------------------------------
// Node lists

// A list of nodes; owning lists delete the nodes they lose.
class TX3DNodeList : public TX3DObjectList<TX3DNode> {
 public:
  explicit TX3DNodeList(bool OwnsObjects = false) : TX3DObjectList(OwnsObjects) {}
  // The first node whose X3DName is Name (exact); nullptr for an empty Name or none.
  TX3DNode* FindName(std::string_view Name) const;
  // The same count and the same node at every index.
  bool Equals(const TX3DNodeList& Other) const;
  // Clear, then append all of Other.
  void Assign(const TX3DNodeList& Other);
  void AddIfMissing(TX3DNode* Node) {
    if (IndexOf(Node) < 0) Add(Node);
  }
  const std::vector<TX3DNode*>& Raw() const { return FItems; }
  std::vector<TX3DNode*>& Raw() { return FItems; }
};

// ---------------------------------------------------------------------------------------------
// Functionalities

// An object owned by one node that gives it a role (transform, time dependence, generated
// texture, bounds ...).
class TNodeFunctionality : public TObject {
  TAVREL_CLASS(TNodeFunctionality, TObject)
 public:
  explicit TNodeFunctionality(TX3DNode* Parent) : FParent(Parent) {}
  TX3DNode* Parent() const { return FParent; }
  // For nodes copied from their class's image: a new functionality for Parent equal to this one
  // as the constructor of Parent's class made it (this one belongs to the image), or nullptr
  // when the functionality cannot be made that way (then the class keeps its constructor).
  virtual TNodeFunctionality* CopyForNode(TX3DNode* Parent) const { return nullptr; }
  // Functionalities are made per node: their memory comes from the graph's block pool, as the
  // nodes' does (`delete` does what TObject's does).
  static void* operator new(size_t Size) { return internal::X3DObjectAllocate(Size); }
  static void* operator new(size_t Size, std::align_val_t) = delete;
  static void operator delete(void* Memory) noexcept { internal::X3DObjectFree(Memory); }
  static void operator delete(TNodeFunctionality* Functionality, std::destroying_delete_t);

 private:
  TX3DNode* FParent;
};
using TNodeFunctionalityClass = const TClassInfo*;

class TTransformFunctionality : public TNodeFunctionality {
  TAVREL_CLASS(TTransformFunctionality, TNodeFunctionality)
 public:
  using TNodeFunctionality::TNodeFunctionality;
  // Multiplies Transformation by the node's own transformation (a grouping traversal calls it).
  virtual void ApplyTransform(TTransformation& Transformation) const {}
};
// The activity of a node during intervals of scene time (time sensors, sounds, movies): its
// startTime, stopTime, pauseTime, resumeTime and loop decide when it is active and paused, and it
// reports isActive, isPaused and elapsedTime. The scene calls SetTime once per time step. The
// fields and events belong to the node; the node connects them after making them.
class TTimeDependentFunctionality : public TNodeFunctionality {
  TAVREL_CLASS(TTimeDependentFunctionality, TNodeFunctionality)
 public:
  using TNodeFunctionality::TNodeFunctionality;

  // One step to NewTime, TimeIncrease after the previous one; ResetTime when the scene resets
  // its time. True when the node was activated or resumed in this step, or was active and not
  // paused when the step began.
  bool SetTime(double NewTime, double TimeIncrease, bool ResetTime);
  // Asks the processor for the fields SetTime reads (a hint for a caller stepping many nodes).
  void PrefetchStep() const {
    __builtin_prefetch(FdEnabled);
    __builtin_prefetch(FdStartTime);
    __builtin_prefetch(FdStopTime);
    __builtin_prefetch(FdPauseTime);
    __builtin_prefetch(FdResumeTime);
    __builtin_prefetch(FdLoop);
  }
  // A fresh functionality (no cycle interval, no blending, the state of a new one) copies for a
  // copy of its node: the same fields and events of that node.
  TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override;
  // Store the value; send it (scene's next event time, PartialSend) only when it changed.
  void SetIsActive(bool Value);
  void SetIsPaused(bool Value);
  void SetElapsedTime(double Value);

  bool IsActive() const { return FIsActive; }
  bool IsPaused() const { return FIsPaused; }
  double ElapsedTime() const { return FElapsedTime; }
  double ElapsedTimeInCycle() const { return FElapsedTimeInCycle; }
  double ActiveStartTime() const { return FActiveStartTime; }
  // The startTime of the last activation that ended at the end of a non-looping cycle; 0: none.
  double FinishedStartTime() const { return FFinishedStartTime; }
  // The cycle length (0 when unset).
  double CycleInterval() const { return CycleIntervalFunc ? CycleIntervalFunc() : 0.0; }

  // The node's fields and events (not owned); Enabled and CycleTime may stay nullptr.
  TSFBool* FdLoop = nullptr;
  TSFTime* FdPauseTime = nullptr;
  TSFTime* FdResumeTime = nullptr;
  TSFTime* FdStartTime = nullptr;
  TSFTime* FdStopTime = nullptr;
  TSFBool* FdEnabled = nullptr;
  TSFTimeEvent* EventElapsedTime = nullptr;
  TSFBoolEvent* EventIsActive = nullptr;
  TSFBoolEvent* EventIsPaused = nullptr;
  TSFTimeEvent* EventCycleTime = nullptr;
  TDelegate<double()> CycleIntervalFunc;
  // Told of each change of the elapsed time (scene's next event time, PartialSend) before
  // elapsedTime is sent, which happens only when someone listens: the TimeSensor makes its
  // fraction here, without an event of its own in between.
  TDelegate<void(const TX3DTime& Time, TPartialSend* Partial)> OnElapsedTimeChanged;
  // Blending information of the animation step (set by the scene while cross-fading), or nullptr.
  TPartialSend* PartialSend = nullptr;

 private:
  struct TStep;
  void IncreaseElapsedTime(TStep& Step, double Increase, bool MayStop);
  TX3DTime EventTime() const;

  bool FIsActive = false;
  bool FIsPaused = false;
  double FElapsedTime = 0;
  double FElapsedTimeInCycle = 0;
  double FActiveStartTime = 0;
  double FFinishedStartTime = 0;
};
class TBoundedNodeFunctionality : public TNodeFunctionality {
  TAVREL_CLASS(TBoundedNodeFunctionality, TNodeFunctionality)
 public:
  using TNodeFunctionality::TNodeFunctionality;
};
// The marker of nodes that load something from their "url" field (LoadSensor watches them).
class TUrlFunctionality : public TNodeFunctionality {
  TAVREL_CLASS(TUrlFunctionality, TNodeFunctionality)
 public:
  using TNodeFunctionality::TNodeFunctionality;
  TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override { return new TUrlFunctionality(Parent); }
};

// The update mode of a texture the renderer generates (its "update" field).
enum TTextureUpdate : uint8_t { upNone, upNextFrameOnly, upAlways };

// The functionality of texture nodes whose image the renderer generates.
class TGeneratedTextureFunctionality : public TNodeFunctionality {
  TAVREL_CLASS(TGeneratedTextureFunctionality, TNodeFunctionality)
 public:
  using TNodeFunctionality::TNodeFunctionality;
  // The node's update mode; setting it goes through the node's field.
  virtual TTextureUpdate Update() const = 0;
  virtual void SetUpdate(TTextureUpdate Value) = 0;
  bool UpdateNeeded = false;
  // Next frame only, or always while UpdateNeeded.
  bool NeedsUpdate() const;
  // After the renderer generated the texture: next frame only becomes none; UpdateNeeded clears.
  void PostUpdate();

 protected:
  // The mode in an "update" field naming NONE, NEXT_FRAME_ONLY, ALWAYS (none for another
  // value), and its setting through the field.
  static TTextureUpdate UpdateOfField(const TSFStringEnum& Field);
  static void SetUpdateOfField(TSFStringEnum& Field, TTextureUpdate Value);
};

// ---------------------------------------------------------------------------------------------
// Walks

// The chain of ancestors during a traversal.
struct TTraverseParentInfo {
  TX3DNode* Node;
  const TTraverseParentInfo* ParentInfo;
};

// One level of children: the first non-null result stops the enumeration.
using TEnumerateChildrenFunction = TDelegate<void*(TX3DNode* ParentNode, TX3DNode* Node)>;
using TX3DNodeProc = TDelegate<void(TX3DNode* Node)>;
using TX3DNodeSearchProc = TDelegate<void*(TX3DNode* Node)>;
using TTraversingFunc = TDelegate<void*(TX3DNode* Node, TX3DGraphTraverseStateStack* StateStack,
                                        const TTraverseParentInfo* ParentInfo, bool& TraverseIntoChildren)>;
// May change Node to replace it (nullptr removes it).
using TEnumerateReplaceNodesFunction = TDelegate<void(TX3DNode* ParentNode, TX3DNode*& Node)>;
using TNodeDestructionNotification = TDelegate<void(TX3DNode* Node)>;

enum TFindNodeOption : uint8_t { fnNilOnMissing, fnOnlyActive };
using TFindNodeOptions = TEnumSet<TFindNodeOption>;

// The state of one deep copy: the copy of every node (and export) copied so far.
class TX3DNodeDeepCopyState : public TObject {
  TAVREL_CLASS(TX3DNodeDeepCopyState, TObject)
 public:
  // The copy made for Node within this state, else a new deep copy of it.
  TX3DNode* DeepCopy(TX3DNode* Node);
  std::unordered_map<const TX3DNode*, TX3DNode*> Nodes;
  std::unordered_map<const TX3DFileItem*, TX3DFileItem*> Exports;
};

// The access types of interface declarations.
enum TX3DAccessType : uint8_t { atInitializeOnly, atInputOnly, atOutputOnly, atInputOutput };
using TX3DAccessTypes = TEnumSet<TX3DAccessType>;

// ---------------------------------------------------------------------------------------------
// The node

class TX3DNode : public TX3DFileItem, public TX3DNodeInterface {
 public:
  static const TX3DNodeClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  virtual TX3DNodeClass NodeClass() const { return &StaticClassInfo(); }
  static std::string ClassX3DType() { return std::string(); }

  // The virtual constructor: the node with its fields and events (each node class makes its own
  // in its constructor, after its base's).
  TX3DNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TX3DNode() override;

  // Nodes live in blocks of the graph's pool (x3d/fields/X3DBlockPool.h), whether made by `new`,
  // the virtual constructors or a copy of an image; `delete` sends the destruction notifications
  // while the node is whole (as TObject's does), runs the destructors and gives the block back.
  static void* operator new(size_t Size) { return internal::X3DObjectAllocate(Size); }
  static void* operator new(size_t Size, std::align_val_t) = delete;
  static void operator delete(void* Memory) noexcept { internal::X3DObjectFree(Memory); }
  static void operator delete(TX3DNode* Node, std::destroying_delete_t);

  // --- identity

  const std::string& X3DName() const { return FX3DName; }
  void SetX3DName(const std::string& Value) { FX3DName = Value; }
  const std::string& BaseUrl() const { return FBaseUrl->Url; }
  void SetBaseUrl(const std::string& Value);
  // The node's type name; the prototype and unknown nodes give their own.
  virtual std::string X3DType() const { return NodeClass()->X3DTypeName; }
  // X3DType, ":" and the class name when it is not "T" + X3DType + "Node", "(" + name + ")".
  std::string DescriptiveName() const override;
  // Url against BaseUrl; a leading "//" is dropped first.
  std::string PathFromBaseUrl(const std::string& Url) const;
  // Logs Message once (while Done is false) with DescriptiveName as the category.
  void WarningOnce(bool& Done, const std::string& Message) const;
  // A number that names this node for the rest of the process, given on the first request:
  // never 0 and never given to another node, also when a later node reuses this one's memory
  // (so hashes of node identities cannot mistake a new node for a freed one).
  uint64_t SerialNumber() const;
  // True: VRML 1.0 classes narrow it to their versions.
  virtual bool SuitsVersion(const TX3DVersion& Version) const { return true; }
  // The container field written in XML.
  virtual std::string ContainerFieldForVersion(const TX3DVersion& Version, TX3DNode* ParentNode) const {
    return DefaultContainerField();
  }
  const std::string& DefaultContainerField() const {
    return *reinterpret_cast<const std::string*>(FDefaultContainerField & ~uintptr_t{1});
  }
  // Keeps a copy of Value.
  void SetDefaultContainerField(const std::string& Value);
  // Refers to Value, which lives in static storage (the node types' own container fields).
  void SetDefaultContainerFieldStatic(const std::string& Value) {
    FreeOwnDefaultContainerField();
    FDefaultContainerField = reinterpret_cast<uintptr_t>(&Value);
  }
  // Lists the engine's extensions of the standard fields (nothing calls it).
  virtual void AddNonDefaultFieldNames(TTavrelStringList& List) const {}
  virtual bool SaveChildren() const { return true; }
  // Runs when the node has been read (both encodings).
  virtual void AfterParse(TX3DReaderNames& Reader) {}

  // --- fields and events

  // Takes ownership of Field (unless an interface declaration owns it, or it lives inside the node
  // object: the generated node classes hold their fields and events as members).
  void AddField(TX3DField* Field);
  void AddEvent(TX3DEvent* Event);
  int32_t FieldsCount() const { return FFields.Count(); }
  TX3DField* Fields(int32_t Index) const { return FFields.Items(Index); }
  int32_t EventsCount() const { return FEvents.Count(); }
  TX3DEvent* Events(int32_t Index) const { return FEvents.Items(Index); }
  int32_t IndexOfField(std::string_view Name) const { return FFields.IndexOfName(Name); }
  int32_t IndexOfEvent(std::string_view Name) const { return FEvents.IndexOfName(Name); }
  // nullptr when not found.
  TX3DField* Field(std::string_view Name) const;
  // A field; an exposed field's "set_"/"_changed" event; an event; else EX3DNotFound (or nullptr).
  TX3DFieldOrEvent* FieldOrEvent(const std::string& Name, bool RaiseOnMissing = true) const;
  // The same without plain field names.
  TX3DEvent* AnyEvent(const std::string& Name, bool RaiseOnMissing = true) const;
  virtual TX3DField* FieldOfInputEvent(const TX3DEvent* Event) const;
  virtual TX3DField* FieldOfOutputEvent(const TX3DEvent* Event) const;
  int32_t SFNodeFieldsCount() const { return FSFNodeFields.Count(); }
  TSFNode* SFNodeFields(int32_t Index) const;
  int32_t MFNodeFieldsCount() const { return FMFNodeFields.Count(); }
  TMFNode* MFNodeFields(int32_t Index) const;
  // The field that receives an XML element's character data, or nullptr.
  TX3DField* CDataField() const { return FRare ? FRare->CDataField : nullptr; }
  void SetCDataField(TX3DField* Value) {
    if (Value || FRare) Rare().CDataField = Value;
  }

  TX3DAccessTypes AllowedInterfaceAccess() const { return TX3DAccessTypes::FromBits(FAllowedInterfaceAccessBits); }
  void SetAllowedInterfaceAccess(TX3DAccessTypes Value);
  // The interface declarations (owned); nullptr while AllowedInterfaceAccess is empty.
  TX3DFileItemList* InterfaceDeclarations() const { return FRare ? FRare->InterfaceDeclarations.get() : nullptr; }

  // --- parent fields

  int32_t ParentFieldsCount() const { return FParentFields.Count(); }
  TX3DField* ParentField(int32_t Index) const { return FParentFields.Items(Index); }
  TX3DNode* ParentFieldNode(int32_t Index) const;
  // Only the node-valued fields call these. RemoveParentField may delete the node.
  void AddParentField(TX3DField* Field) { FParentFields.Add(Field); }
  // Starts fetching what AddParentField changes (a hint for readers that found the node by name).
  void PrefetchParentFields() const { __builtin_prefetch(&FParentFields, 1); }
  // Starts fetching what letting go of the node reads first (its class and the small members,
  // its parent fields): a hint for code about to release several nodes one after another.
  void PrefetchForRelease() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&FParentFields, 1);
  }
  // Starts fetching all of the node's block and its lists, which freeing it reads (after
  // PrefetchForRelease, when its class is known).
  void PrefetchForTeardown() const;
  // RemoveParentField looks from the end: the parent added last usually goes first.
  void RemoveParentField(TX3DField* Field);

  // --- the nodes below

  // Kept by the node-valued fields whose parent is this node: how many nodes they hold (values
  // and default values, weak links too; an MFNode item once per place).
  void ChildLinksChanged(int32_t Delta) { FChildLinks += Delta; }
  // A node-valued field of the node changed its parent while holding nodes, or the node was given
  // a field of another parent: the count no longer tells anything (AllChildrenAmong is false from
  // then on).
  void ForgetChildLinks() { FChildLinksUnknown = true; }
  // Whether Count children, each a different place of the node's own node-valued fields or VRML
  // 1.0 children (what EnumerateTraversedChildren gives), are surely all of EnumerateChildren's
  // children (OnlyActive false): false for a prototype instance, whose source and helper nodes
  // are children too.
  bool AllChildrenAmong(size_t Count) const {
    return !FIsPrototypeInstance && !FChildLinksUnknown &&
           Count == static_cast<size_t>(FChildLinks) + static_cast<size_t>(Vrml1ChildrenCount());
  }

  // --- VRML 1.0 children

  bool Vrml1ChildrenAllowed() const { return FVrml1ChildrenAllowed; }
  bool Vrml1ChildrenParsingAllowed() const { return FVrml1ChildrenParsingAllowed; }
  int32_t Vrml1ChildrenCount() const { return Vrml1ChildrenList() ? Vrml1ChildrenList()->Count() : 0; }
  TX3DNode* Vrml1Child(int32_t Index) const;
  int32_t Vrml1ParentsCount() const { return Vrml1ParentsList() ? Vrml1ParentsList()->Count() : 0; }
  TX3DNode* Vrml1Parent(int32_t Index) const;
  void InsertVrml1Child(int32_t Index, TX3DNode* Child);
  void AddVrml1Child(TX3DNode* Child) { InsertVrml1Child(Vrml1ChildrenCount(), Child); }
  void RemoveVrml1Child(int32_t Index);
  void ReplaceVrml1Child(int32_t Index, TX3DNode* Child);
  void RemoveAllVrml1Children();

  // --- lifetime

  bool IsUnused() const {
    return Vrml1ParentsCount() == 0 && FParentFields.Count() == 0 && FKeepExistingCount == 0 && !FWaitingForRelease;
  }
  // Deletes the node when unused, or when a prototype instance is held only by nodes that the
  // rest of its own prototype body (which it owns) holds.
  void FreeIfUnused();
  void KeepExistingBegin() { ++FKeepExistingCount; }
  // Below 0 it warns and stays at 0.
  void KeepExistingEnd();
  int32_t KeepExistingCount() const { return FKeepExistingCount; }
  void WaitForRelease() { FWaitingForRelease = true; }
  bool WaitingForRelease() const { return FWaitingForRelease; }

  // --- destruction notifications

  // Raises Exception while the node runs its own notifications.
  void AddDestructionNotification(const TNodeDestructionNotification& Notification);
  void RemoveDestructionNotification(const TNodeDestructionNotification& Notification);
  // Told of the destruction of every node.
  static TCallbackList<TNodeDestructionNotification>& AnyNodeDestructionNotifications();

  // --- statements written inside the node (owned; the typed classes come with their modules)

  int32_t PrototypesCount() const { return FRare && FRare->Prototypes ? FRare->Prototypes->Count() : 0; }
  TX3DFileItem* Prototypes(int32_t Index) const;
  void AddPrototype(TX3DFileItem* Prototype);
  int32_t RoutesCount() const { return FRare && FRare->Routes ? FRare->Routes->Count() : 0; }
  TX3DFileItem* Routes(int32_t Index) const;
  void AddRoute(TX3DFileItem* Route);
  int32_t ImportsCount() const { return FRare && FRare->Imports ? FRare->Imports->Count() : 0; }
  TX3DFileItem* Imports(int32_t Index) const;
  void AddImport(TX3DFileItem* Import);
  int32_t ExportsCount() const { return FRare && FRare->Exports ? FRare->Exports->Count() : 0; }
  TX3DFileItem* Exports(int32_t Index) const;
  void AddExport(TX3DFileItem* Export);

  // --- prototype instances

  bool IsPrototypeInstance() const { return FIsPrototypeInstance; }
  // A prefetch hint for what every traversal of the node reads of TX3DNode itself: the virtual
  // table pointer and the small members up to the last one read (the rare record is read only
  // by nodes that had VRML 1.0 children).
  void PrefetchTraverseHeader() const {
    // FIsPrototypeInstance lies between the two, within 64 bytes of FVrml1ChildrenMade.
    __builtin_prefetch(this);
    __builtin_prefetch(&FVrml1ChildrenMade);
  }
  // Prefetch hints for what a traversal of the node will read: asked for before it is needed,
  // the loads overlap each other instead of following one another. WithChildren: also what the
  // traversals of the active children read of themselves (else only their headers). Changes
  // nothing; the base asks for the header.
  virtual void PrefetchTraverseData(bool WithChildren) const { PrefetchTraverseHeader(); }
  TX3DNode* PrototypeSourceNode() const { return FRare ? FRare->PrototypeSourceNode : nullptr; }
  TX3DNode* PrototypeHelperNode() const { return FRare ? FRare->PrototypeHelperNode : nullptr; }
  // Makes this node a prototype instance owning Source and Helper (nullptr allowed).
  void SetPrototypeInstance(TX3DNode* Source, TX3DNode* Helper);
  // Hands Source and Helper to the caller; the node is then no prototype instance.
  void TakePrototypeInstance(TX3DNode*& Source, TX3DNode*& Helper);
  // bool PrototypeBodyMark (declared with the small private members, where it takes no room).

  // --- functionalities and scene

  // Takes ownership.
  void AddFunctionality(TNodeFunctionality* Functionality);
  // The first functionality of class Class or a descendant, nullptr when none.
  TNodeFunctionality* Functionality(const TClassInfo& Class) const;
  template <class T>
  T* Functionality() const {
    return static_cast<T*>(Functionality(T::StaticClassInfo()));
  }
  TTransformFunctionality* TransformFunctionality() const { return FTransformFunctionality; }
  TTimeDependentFunctionality* TimeFunctionality() const { return FRare ? FRare->TimeFunctionality : nullptr; }
  TGeneratedTextureFunctionality* GeneratedTextureFunctionality() const {
    return FRare ? FRare->GeneratedTextureFunctionality : nullptr;
  }
  TBoundedNodeFunctionality* BoundedFunctionality() const { return FRare ? FRare->BoundedFunctionality : nullptr; }

  TX3DEventsEngine* Scene() const { return FScene; }
  TX3DEventsEngineInterface* EventsEngine() const override;
  TX3DNode* AsX3DNode() override { return this; }
  // The size of the node object (of its class, as far as it is built): fields and events that lie
  // inside belong to the object and are not deleted on their own.
  virtual size_t X3DInstanceSize() const { return sizeof(TX3DNode); }
  void SetScene(TX3DEventsEngine* Value) { FScene = Value; }
  // Scene nil here and on every node below (all children).
  void ClearSceneReferences();
  // The shape-tree items that stand for this node (kept by the scene runtime).
  void* ShapeTreeAssociation = nullptr;
  // Told, as a node naming shape-tree items is torn down, so that the items forget it before
  // its memory goes (the scene runtime sets it; a graph changed by hand and then rebuilt frees
  // nodes that the old tree still names).
  using TShapeTreeNodeFreed = void (*)(TX3DNode* Node);
  static void SetShapeTreeNodeFreedHook(TShapeTreeNodeFreed Hook);
  // The before-change hook of geometry nodes' node-valued fields.
  void ReassociateOnValueChange(TSFNode* Field, TX3DNode* NewValue);

  // --- walks

  // One level: the active children (base: VRML 1.0 children) or all children.
  void* EnumerateChildren(const TEnumerateChildrenFunction& Func, bool OnlyActive);
  void EnumerateNodes(const TX3DNodeProc& Proc, bool OnlyActive);
  void EnumerateNodes(const TClassInfo& NodeClass, const TX3DNodeProc& Proc, bool OnlyActive);
  void* SearchNodes(const TX3DNodeSearchProc& Func, bool OnlyActive);
  TX3DNode* FindNode(const TClassInfo& NodeClass, bool OnlyActive);
  template <class T>
  T* FindNode(bool OnlyActive = false) {
    return static_cast<T*>(FindNode(T::StaticClassInfo(), OnlyActive));
  }
  TX3DNode* SearchNodeByName(const TClassInfo& NodeClass, const std::string& Name, bool OnlyActive);
  // EX3DNotFound unless fnNilOnMissing.
  TX3DNode* FindNodeByName(const TClassInfo& NodeClass, const std::string& Name, TFindNodeOptions Options);
  bool IsNodePresent(const TX3DNode* Node, bool OnlyActive);
  // Lets Func replace or remove children, recursing into unchanged ones; the count of changes.
  int32_t EnumerateReplaceChildren(const TEnumerateReplaceNodesFunction& Func);

  // From a pushed default state of the global stack.
  void* Traverse(const TClassInfo& NodeClass, const TTraversingFunc& Func);
  void* TraverseWithStack(TX3DGraphTraverseStateStack* StateStack, const TClassInfo& NodeClass,
                          const TTraversingFunc& Func, const TTraverseParentInfo* ParentInfo = nullptr);
  void* TraverseIntoChildren(TX3DGraphTraverseStateStack* StateStack, const TClassInfo& NodeClass,
                             const TTraversingFunc& Func, const TTraverseParentInfo* ParentInfo = nullptr);

  // A copy of the node and everything below it, shared nodes staying shared.
  TX3DNode* DeepCopy();
  virtual TX3DNode* DeepCopyContents(TX3DNodeDeepCopyState* CopyState);

  // --- virtual operations of node classes

  virtual TX3DNode* CreateCopyInstance() const;
  virtual void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func);
  virtual void* EnumerateTraversedChildren(const TEnumerateChildrenFunction& Func) {
    return EnumerateActiveChildren(Func);
  }
  // Inline: every node type's own traversal calls these first or last.
  virtual void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
    if (FIsPrototypeInstance) PrototypeTraverseBegin(StateStack);
  }
  virtual void TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) {}
  virtual void TraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
    if (FIsPrototypeInstance) PrototypeTraverseEnd(StateStack);
  }
  // Adds the declaration's field or event (the interface-declaration module).
  virtual void AddInterfaceDeclaration(TX3DFileItem* Declaration);

  // --- classic reading (the classic reader's module)

  // Reads the body, from "{" to "}", after the type name was read.
  virtual void ParseClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader);
  // Reads one item of the body at the current token; false when no item starts there.
  virtual bool ParseBodyItem(TX3DLexer& Lexer, TX3DReaderNames& Reader, int32_t Position);
  // Whether a file of Version may name Field by Name, one of its alternative names (the readers
  // ask only when Name is not the field's own name). Every alternative name is read in every
  // version, unless a class keeps some to their versions.
  virtual bool ReadsAlternativeName(const TX3DField& Field, std::string_view Name, const TX3DVersion& Version) const {
    return true;
  }

  // --- XML reading (the XML reader's module)

  // The attributes, child elements and CDATA of a node element.
  void ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader);

  // --- writing (the writer's module)

  // The node with its container field, then (classic) a line break.
  void SaveToStream(TX3DWriter& Writer) override;
  // ContainerField: the field holding the node (XML writes it when it is not the default).
  void SaveWithContainerField(TX3DWriter& Writer, const std::string& ContainerField);
  // The node's file items in saving order, before sorting (not owning them).
  std::unique_ptr<TX3DFileItemList> SavedItems();
  // The IS pairs: node field or event name, prototype field name.
  void CollectIsClauses(const TX3DWriter& Writer, TTavrelStringList& NodeFieldNames, TTavrelStringList& ProtoFieldNames);

  // Whether Node may go into a non-weak field or VRML 1.0 child list of Holder: false (with a
  // warning naming Where) when Holder is Node or lies below it.
  static bool AcceptsWithoutCycle(TX3DNode* Holder, TX3DNode* Node, const std::string& Where);
  // The same test without the warning: true when Holder is Node or lies below it.
  static bool WouldMakeCycle(TX3DNode* Holder, TX3DNode* Node);

 protected:
  void PrepareDestruction() override;
  // Sends the destruction notifications, releases the children (of every node-valued field, the
  // VRML 1.0 children, the prototype instance's nodes), frees the heap fields and events and the
  // statements inside the node. Runs once: from delete while the node is whole, else from the
  // destructor of the generated class (before its member fields go) or of TX3DNode.
  void Teardown();
  void SetVrml1ChildrenAllowed(bool Value) { FVrml1ChildrenAllowed = Value; }
  void SetVrml1ChildrenParsingAllowed(bool Value) { FVrml1ChildrenParsingAllowed = Value; }
  // Calls Func for the field's non-weak value or each MFNode item (enumeration helpers).
  static void* EnumerateField(TX3DField* Field, TX3DNode* Parent, const TEnumerateChildrenFunction& Func);

  // Copies of a class's image (X3DNodes.cpp). A word of a freshly made node referring to heap
  // memory its constructor made keeps the class from being copied, unless the node says here
  // that each copy renews it (Word: the word's address in this node, as its constructor made it).
  // The node's own rare record qualifies when it holds nothing but functionalities that can be
  // made again (TNodeFunctionality::CopyForNode). A class overriding these calls its base.
  virtual bool ImageCopyRenewsWord(const void* Word) const;
  // On a copy, right after its bytes are copied: forget (without freeing) what the renewed words
  // refer to, which belongs to the image. Must not fail.
  virtual void ForgetImageCopyWords() noexcept;
  // Then make those parts anew, like the constructor (Image: the node copied).
  virtual void RenewImageCopyWords(const TX3DNode& Image);

 private:
  friend class TX3DGraphWalk;
  friend const internal::TX3DNodeImage* internal::BuildNodeImage(TX3DNodeClass Class,
                                                                 TX3DNode* (*Construct)(void* Memory, uint64_t Capacity),
                                                                 size_t ObjectSize);
  friend TX3DNode* internal::CreateNodeFromImage(const internal::TX3DNodeImage& Image, const std::string& Name,
                                                 const std::string& BaseUrl);
  friend void NodeRelease(TX3DNode*& Node);
  void* AllChildren(const TEnumerateChildrenFunction& Func);
  // A prototype instance's traversal counts in the state's InsidePrototype.
  void PrototypeTraverseBegin(TX3DGraphTraverseStateStack* StateStack);
  void PrototypeTraverseEnd(TX3DGraphTraverseStateStack* StateStack);
  void RecalculateFunctionalities();

  // What few nodes have, made on first use (keeps the common node small): functionalities,
  // VRML 1.0 children and parents, statements, interface declarations, destruction
  // notifications, the prototype instance's nodes and the character-data field.
  struct TRareMembers {
    TAVREL_X3D_POOLED_RECORD
    using TFunctionalities =
        std::vector<std::unique_ptr<TNodeFunctionality>, internal::TX3DPoolAllocator<std::unique_ptr<TNodeFunctionality>>>;
    TFunctionalities FunctionalityList;
    TTimeDependentFunctionality* TimeFunctionality = nullptr;
    TGeneratedTextureFunctionality* GeneratedTextureFunctionality = nullptr;
    TBoundedNodeFunctionality* BoundedFunctionality = nullptr;
    std::unique_ptr<TX3DNodeList> Vrml1Children;
    std::unique_ptr<TX3DNodeList> Vrml1Parents;
    std::unique_ptr<TX3DFileItemList> Prototypes, Routes, Imports, Exports;
    TX3DNode* PrototypeSourceNode = nullptr;
    TX3DNode* PrototypeHelperNode = nullptr;
    std::unique_ptr<TX3DFileItemList> InterfaceDeclarations;
    TX3DField* CDataField = nullptr;
    std::unique_ptr<std::vector<TNodeDestructionNotification>> DestructionNotifications;
    uint64_t SerialNumber = 0;
  };
  TRareMembers& Rare() {
    if (!FRare) FRare = std::make_unique<TRareMembers>();
    return *FRare;
  }
  // The flag lies beside the node's other small members: a traversal of a node that never had
  // VRML 1.0 children does not read the rare record's line.
  TX3DNodeList* Vrml1ChildrenList() const {
    return FVrml1ChildrenMade && FRare ? FRare->Vrml1Children.get() : nullptr;
  }
  // Likewise: releasing a node that never was a VRML 1.0 child reads no rare record.
  TX3DNodeList* Vrml1ParentsList() const { return FVrml1ParentsMade && FRare ? FRare->Vrml1Parents.get() : nullptr; }
  // The parents list of the node as a VRML 1.0 child, made when missing.
  TX3DNodeList& MakeVrml1ParentsList();

  // A prototype instance whose every chain of holders starts at its own source or helper node.
  bool HeldOnlyByOwnPrototypeParts() const;
  // The freeing of Node and of the nodes it lets go, which takes no stack per level of the graph
  // (X3DNodes.cpp); BeginFree tears one node down, Destroy ends a torn-down one.
  static void FreeGraph(TX3DNode* Node);
  void BeginFree();
  void Destroy();

  TTransformFunctionality* FTransformFunctionality = nullptr;
  bool FEnumeratingPrototypeHelpers = false;
  bool FTornDown = false;
  bool FVrml1ChildrenAllowed = false;
  bool FVrml1ChildrenParsingAllowed = false;
  bool FWaitingForRelease = false;
  bool FIsPrototypeInstance = false;
  bool FNotifyingDestruction = false;
  bool FKeepExistingWarned = false;
  int32_t FKeepExistingCount = 0;
  // The bits of AllowedInterfaceAccess (four access types).
  uint8_t FAllowedInterfaceAccessBits = 0;
  // Set when the VRML 1.0 children list is made (it may be empty or gone again later).
  bool FVrml1ChildrenMade = false;
  // The same for the VRML 1.0 parents list.
  bool FVrml1ParentsMade : 1 = false;
  bool FChildLinksUnknown : 1 = false;
  // Waiting among the nodes that the freeing under way frees after the one it frees now.
  bool FQueuedForFree : 1 = false;

 public:
  // Among the small members, in the room they leave.
  bool PrototypeBodyMark = false;

 private:
  int32_t FChildLinks = 0;
  // Beside the members every traversal reads (a scene's rebuild asks each node for both).
  std::unique_ptr<TRareMembers> FRare;
  TX3DEventsEngine* FScene = nullptr;
  std::string FX3DName;
  // Shared by the nodes made one after another with the same base URL (all of one file).
  struct TBaseUrl {
    std::atomic<int32_t> References;
    std::string Url;
  };
  static TBaseUrl* SharedBaseUrl(const std::string& Url);
  static void ReleaseBaseUrl(TBaseUrl* Record);
  TBaseUrl* FBaseUrl;
  // The container field: static text, or (bit 0 set) a heap string of its own.
  uintptr_t FDefaultContainerField;
  bool HasOwnDefaultContainerField() const { return FDefaultContainerField & 1; }
  void FreeOwnDefaultContainerField() {
    if (FDefaultContainerField & 1) delete reinterpret_cast<std::string*>(FDefaultContainerField & ~uintptr_t{1});
    FDefaultContainerField = 0;
  }
  TX3DFieldList FParentFields{false};
  TX3DFieldList FFields{false};
  // The node-valued fields among FFields, in their order (inside the node: no allocation of their
  // own, which on freeing a graph would mix small frees with the node's).
  TX3DFieldList FSFNodeFields{false}, FMFNodeFields{false};
  TX3DEventList FEvents{false};

  // For a node copied from its class's image (whose name is empty and whose base URL reference
  // the copy does not own): its own name and base URL.
  // The copied bytes refer to the image's base URL record without holding it: the copy takes
  // Record, a reference taken for it before its bytes were written (cannot fail), so from then
  // on it may be deleted.
  void AdoptBaseUrlOfImageCopy(TBaseUrl* Record) noexcept { FBaseUrl = Record; }
  void SetNameOfImageCopy(const std::string& Name);
};

// Node: nil. Unmarked nodes warn (they were not set up with WaitForRelease); then
// FreeIfUnusedAndNil.
void NodeRelease(TX3DNode*& Node);
template <class T>
void NodeRelease(T*& Node) {
  TX3DNode* N = Node;
  Node = nullptr;
  NodeRelease(N);
}
// Node := nullptr, then FreeIfUnused of the former value.
void FreeIfUnusedAndNil(TX3DNode*& Node);
template <class T>
void FreeIfUnusedAndNil(T*& Node) {
  TX3DNode* N = Node;
  Node = nullptr;
  FreeIfUnusedAndNil(N);
}
// Deletes every unused node of List (which must not own them), then the list.
void FreeUnusedNodesAndNilList(std::unique_ptr<TX3DNodeList>& List);

// ---------------------------------------------------------------------------------------------
// Node-valued fields

// How the nodes allowed into a node-valued field are decided.
enum TAllowedChildren : int32_t { acAll, acClasses, acFunctionality };

// Reads one node statement from the classic encoding for a node-valued field; installed by the
// classic reader. NilAllowed: the keyword NULL gives nullptr. AcceptedAncestor: set when the
// node returned is an ancestor still being read (accepted because AutomaticWeakLink).
using TX3DParseNodeFunc = TX3DNode* (*)(TX3DLexer& Lexer, TX3DReader& Reader, TX3DNode* ParentNode, TX3DField* Field,
                                        bool NilAllowed, bool AutomaticWeakLink, bool& AcceptedAncestor);
void SetX3DParseNodeFunc(TX3DParseNodeFunc Func);
TX3DParseNodeFunc X3DParseNodeFunc();
// Writes a node with its container field (the writer's; installed by the writer module).
using TX3DSaveNodeFunc = void (*)(TX3DNode* Node, TX3DWriter& Writer, const std::string& ContainerField);
void SetX3DSaveNodeFunc(TX3DSaveNodeFunc Func);

using TSFNodeBeforeValueChange = TDelegate<void(TSFNode* Field, TX3DNode* NewValue)>;

// The before-change hook of a TSFNode. It takes no room of its own: a method of the field's
// parent node (geometry and shape nodes follow their node-valued fields this way) is stored once
// per method, the field keeping its index, and bound to the node when called; any other delegate
// is a heap copy in the field's rare state. Assign a delegate or nullptr, test it, call it.
class TSFNodeBeforeValueChangeSlot {
 public:
  TSFNodeBeforeValueChangeSlot() = default;
  ~TSFNodeBeforeValueChangeSlot() { Clear(); }
  TSFNodeBeforeValueChangeSlot(const TSFNodeBeforeValueChangeSlot&) = delete;
  TSFNodeBeforeValueChangeSlot& operator=(const TSFNodeBeforeValueChangeSlot&) = delete;
  TSFNodeBeforeValueChangeSlot& operator=(const TSFNodeBeforeValueChange& Value);
  TSFNodeBeforeValueChangeSlot& operator=(std::nullptr_t) {
    Clear();
    return *this;
  }
  explicit operator bool() const { return Assigned(); }
  bool Assigned() const;
  bool operator==(std::nullptr_t) const { return !Assigned(); }
  // Field: the field that owns the slot.
  void operator()(TSFNode* Field, TX3DNode* NewValue) const;
  // The delegate as assigned (empty when none).
  TSFNodeBeforeValueChange Value() const;

 private:
  TSFNode& Owner() const;
  void Clear();
};

class TSFNode : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFNode)
  friend class TSFNodeBeforeValueChangeSlot;
  // The small members first: they fill the room the field base leaves at its end.
  uint8_t FAllowedChildrenMode = acAll;
  bool FDefaultValueExists : 1 = false;
  bool FWeakLink : 1 = false;
  bool FAutomaticWeakLink : 1 = false;
  // The parent node (TX3DFieldOrEvent::ParentNode) is a TX3DNode.
  bool FParentIsNode : 1 = false;
  // OnBeforeValueChange: the index of a method of the parent node (internal::TX3DNodeMethods),
  // 0 when none is stored that way.
  uint16_t FBeforeChangeMethod = 0;
  // In the rare record: the default value, the allowed functionality, a heap before-change hook.
  enum : int { rwDefaultValue, rwAllowedFunctionality, rwBeforeChange };

 public:
  // Without default: no value, all classes allowed (the virtual constructor).
  TSFNode(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name);
  // Allowed classes and a default value (nullptr: none), stored as default.
  TSFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name, std::initializer_list<TX3DNodeClass> Allowed,
          TX3DNode* DefaultValue = nullptr);
  // The same with allowed classes in shared static storage.
  TSFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name, TX3DNodeClassesShared Allowed,
          TX3DNode* DefaultValue = nullptr);
  // Allowed: nodes with a functionality of that class.
  TSFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name, const TClassInfo& AllowedFunctionality,
          TX3DNode* DefaultValue = nullptr);
  ~TSFNode() override;

  // Lets go of the value and the default, with no before-change hook (the parent node's teardown
  // for the fields held inside it; the destructor does the same).
  void ReleaseForDestruction();
  TX3DNode* ParentNodeX3D() const { return FParentIsNode ? static_cast<TX3DNode*>(ParentNode()) : nullptr; }
  TX3DNode* Value() const { return FValue; }
  // A prefetch hint for Value.
  void PrefetchValue() const { __builtin_prefetch(&FValue); }
  // Holds the new node, then releases the old one; a non-weak field refuses a node that would
  // close a cycle (warning, value unchanged).
  void SetValue(TX3DNode* NewValue);
  TX3DNode* DefaultValue() const { return static_cast<TX3DNode*>(RareWord(rwDefaultValue)); }
  void SetDefaultValue(TX3DNode* NewValue);
  bool DefaultValueExists() const { return FDefaultValueExists; }
  void SetDefaultValueExists(bool Value) { FDefaultValueExists = Value; }
  bool WeakLink() const { return FWeakLink; }
  // EInternalError while a value is assigned.
  void SetWeakLink(bool Value);
  bool AutomaticWeakLink() const { return FAutomaticWeakLink; }
  void SetAutomaticWeakLink(bool Value) { FAutomaticWeakLink = Value; }
  [[no_unique_address]] TSFNodeBeforeValueChangeSlot OnBeforeValueChange;

  TAllowedChildren AllowedChildrenMode() const { return static_cast<TAllowedChildren>(FAllowedChildrenMode); }
  TX3DNodeClassesList& AllowedClasses() { return FAllowedClasses; }
  bool NodeAllowed(const TX3DNode* Node) const;
  bool CurrentChildAllowed() const { return NodeAllowed(FValue); }
  void WarningIfChildNotAllowed(const TX3DNode* Node) const;
  // Func(ParentNode, Value) for a set, non-weak value; else nullptr.
  void* EnumerateValue(const TEnumerateChildrenFunction& Func) const;
  using TX3DField::Send;
  void Send(TX3DNode* NewValue);

  void Assign(const TX3DFileItem& Source) override;
  void AssignWithCopyState(const TX3DFieldOrEvent& Source, TX3DNodeDeepCopyState* CopyState) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  TX3DXmlSaveMode XmlValueSaveMode() const override { return FValue ? xsmChildElement : xsmAttribute; }
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  // The node element among Element's children (the XML reader's module).
  void ReadXmlElement(const pugi::xml_node& Element, TX3DReader& Reader) override;
  bool IsDefaultValue() const override { return FDefaultValueExists && FValue == DefaultValue(); }
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override {
    SetDefaultValue(FValue);
    FDefaultValueExists = true;
  }
  void ClearDefault() override { FDefaultValueExists = false; }

 private:
  void Hold(TX3DNode* Node);
  void Release(TX3DNode* Node);
  void DestructionNotification(TX3DNode* Node);
  const TClassInfo* AllowedFunctionality() const {
    return static_cast<const TClassInfo*>(RareWord(rwAllowedFunctionality));
  }
  void ParentNodeChanging(TX3DNodeInterface* NewValue) override;

  TX3DNodeClassesList FAllowedClasses;
  TX3DNode* FValue = nullptr;
};

class TMFNode : public TX3DMultField {
  TAVREL_X3D_FIELD_DECLARE(TMFNode)
  // The small members first: they fill the room the field base leaves at its end.
  uint8_t FAllowedChildrenMode = acAll;
  bool FDefaultValueExists : 1 = false;
  // The parent node (TX3DFieldOrEvent::ParentNode) is a TX3DNode.
  bool FParentIsNode : 1 = false;
  // In the rare record: the default items (made when a default with items is stored, most have
  // none) and the allowed functionality.
  enum : int { rwDefaultItems, rwAllowedFunctionality };

 public:
  // Without default: no items, all classes allowed (the virtual constructor).
  TMFNode(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name);
  TMFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name, std::initializer_list<TX3DNodeClass> Allowed);
  // The same with allowed classes in shared static storage.
  TMFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name, TX3DNodeClassesShared Allowed);
  TMFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name, const TClassInfo& AllowedFunctionality);
  ~TMFNode() override;

  // Lets go of the items and the default items (the parent node's teardown for the fields held
  // inside it; the destructor does the same).
  void ReleaseForDestruction();
  TX3DNode* ParentNodeX3D() const { return FParentIsNode ? static_cast<TX3DNode*>(ParentNode()) : nullptr; }
  int64_t Count() const override { return FItems.Count(); }
  // Shrinking releases the dropped nodes; growing appends nullptr entries.
  void SetCount(int64_t NewCount) override;
  TX3DNode* Items(int32_t Index) const { return FItems.Items(Index); }
  const TX3DNodeList& ItemsList() const { return FItems; }
  // A prefetch hint for what enumerating the items reads of the field.
  void PrefetchItems() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&FItems);
  }
  // The same for letting go of the items: the storage of the list.
  void PrefetchItemsForRelease() const {
    if (FItems.Count() > 0) __builtin_prefetch(FItems.Raw().data());
  }
  const TX3DNodeList& DefaultItems() const;
  bool DefaultValueExists() const { return FDefaultValueExists; }
  void SetDefaultValueExists(bool Value) { FDefaultValueExists = Value; }
  int32_t IndexOf(const TX3DNode* Node) const { return FItems.IndexOf(Node); }
  bool Contains(const TX3DNode* Node) const { return IndexOf(Node) >= 0; }
  TX3DNode* FindName(std::string_view Name) const { return FItems.FindName(Name); }

  // EX3DError for nullptr; a node that would close a cycle is refused with a warning (false).
  bool Add(TX3DNode* Node);
  bool Insert(int32_t Index, TX3DNode* Node);
  // Releases the node (it may be deleted), then removes the entry.
  void Delete(int32_t Index);
  // Delete of the first occurrence; its index or -1.
  int32_t Remove(const TX3DNode* Node);
  // Removes the entry without deleting the node; the caller owns it.
  TX3DNode* Extract(int32_t Index);
  // Holds Node, then releases the old one; EX3DError for nullptr.
  void Replace(int32_t Index, TX3DNode* Node);
  void ClearItems();
  // Holds the new nodes, then releases the old ones.
  void AssignItems(const TX3DNodeList& List, TX3DNodeDeepCopyState* CopyState = nullptr);
  void AssignDefaultItems(const TX3DNodeList& List, TX3DNodeDeepCopyState* CopyState = nullptr);

  TAllowedChildren AllowedChildrenMode() const { return static_cast<TAllowedChildren>(FAllowedChildrenMode); }
  TX3DNodeClassesList& AllowedClasses() { return FAllowedClasses; }
  bool NodeAllowed(const TX3DNode* Node) const;
  void WarningIfChildNotAllowed(const TX3DNode* Node) const;
  // Func(ParentNode, item) for each item; the first non-null result. Inline: grouping nodes
  // enumerate their children with it at every traversal.
  void* EnumerateItems(const TEnumerateChildrenFunction& Func) const {
    // By index: the callback may change the list.
    for (int32_t I = 0; I < FItems.Count(); ++I)
      if (TX3DNode* N = FItems.Raw()[static_cast<size_t>(I)])
        if (void* R = Func(ParentNodeX3D(), N)) return R;
    return nullptr;
  }
  using TX3DField::Send;
  void Send(const TX3DNodeList& Nodes);

  void Assign(const TX3DFileItem& Source) override;
  void AssignWithCopyState(const TX3DFieldOrEvent& Source, TX3DNodeDeepCopyState* CopyState) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  TX3DXmlSaveMode XmlValueSaveMode() const override { return xsmChildElement; }
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  // The node elements among Element's children (the XML reader's module).
  void ReadXmlElement(const pugi::xml_node& Element, TX3DReader& Reader) override;
  bool IsDefaultValue() const override { return FDefaultValueExists && FItems.Equals(DefaultItems()); }
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override {
    AssignDefaultItems(FItems);
    FDefaultValueExists = true;
  }
  void ClearDefault() override { FDefaultValueExists = false; }

 private:
  void ReleaseList(TX3DNodeList& List);
  void HoldInto(TX3DNodeList& Target, const TX3DNodeList& Source, TX3DNodeDeepCopyState* CopyState);
  // Holding and letting go of one item (the parent node counts them); ReleaseNode may delete it.
  void HoldNode(TX3DNode* Node);
  void ReleaseNode(TX3DNode* Node);

  TX3DNodeList* DefaultItemsList() const { return static_cast<TX3DNodeList*>(RareWord(rwDefaultItems)); }
  const TClassInfo* AllowedFunctionality() const {
    return static_cast<const TClassInfo*>(RareWord(rwAllowedFunctionality));
  }
  void ParentNodeChanging(TX3DNodeInterface* NewValue) override;

  TX3DNodeClassesList FAllowedClasses;
  TX3DNodeList FItems;
};

inline TSFNode* TX3DNode::SFNodeFields(int32_t Index) const { return static_cast<TSFNode*>(FSFNodeFields.Items(Index)); }
inline TMFNode* TX3DNode::MFNodeFields(int32_t Index) const { return static_cast<TMFNode*>(FMFNodeFields.Items(Index)); }

using TX3DNodePtr = TX3DNode*;
TAVREL_X3D_EVENT(TSFNodeEvent, TSFNode)
  TAVREL_X3D_EVENT_SEND(TSFNode, TX3DNodePtr, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TMFNodeEvent, TMFNode)
};

// Adds SFNode and MFNode to the field registry (once).
void RegisterX3DNodeFieldClasses();

// The change counters of Node and of the nodes its node-valued fields hold, Depth levels in all
// (1: Node alone), with 0 for a missing node and each list's length: what was made from these
// nodes is still good while they give the same words. A counter names its node too (each node
// counts in a range of its own), so a node held in place of another gives other words.
void AddChangeCounterWords(std::vector<uint64_t>& Words, const TX3DNode* Node, int32_t Depth);
// Whether the nodes give Words now (as AddChangeCounterWords gave them); reads no further than
// the first word that differs (the nodes below a written node may be gone).
bool SameChangeCounterWords(const std::vector<uint64_t>& Words, const TX3DNode* Node, int32_t Depth);

// Gives each word of AddChangeCounterWords, in its order, to Word(N, W) with the node N whose
// counter W is (nullptr for a missing node's 0 and for a list's length), until Word answers
// false; false then.
template <class TWordFunc>
bool EachChangeCounterWord(const TX3DNode* Node, int32_t Depth, TWordFunc&& Word) {
  if (!Node) return Word(static_cast<const TX3DNode*>(nullptr), uint64_t{0});
  if (!Word(Node, Node->ChangeCounter())) return false;
  if (Depth <= 1) return true;
  for (int32_t I = 0; I < Node->SFNodeFieldsCount(); ++I)
    if (!EachChangeCounterWord(Node->SFNodeFields(I)->Value(), Depth - 1, Word)) return false;
  for (int32_t I = 0; I < Node->MFNodeFieldsCount(); ++I) {
    const TMFNode* F = Node->MFNodeFields(I);
    if (!Word(static_cast<const TX3DNode*>(nullptr), static_cast<uint64_t>(F->Count()))) return false;
    for (int32_t K = 0; K < F->Count(); ++K)
      if (!EachChangeCounterWord(F->Items(K), Depth - 1, Word)) return false;
  }
  return true;
}

}  // namespace tavrel
