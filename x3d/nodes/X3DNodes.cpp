// The node base class: identity, fields and events, parent fields, VRML 1.0 children,
// lifetime, destruction notifications, statements and functionalities.
#include "x3d/nodes/X3DNodes.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelUriUtils.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

TAVREL_X3D_ABSTRACT_NODE_DEFINE(TX3DNode, TX3DFileItem)

// ---------------------------------------------------------------------------------------------
// Classes and lists

TX3DNodeClassesList::TX3DNodeClassesList(TX3DNodeClassesShared Shared) {
  if (Shared.Count() == 0) return;
  // The fields of one node class take their lists one after another, node after node.
  struct TCached {
    const TX3DNodeClass* Data = nullptr;
    size_t Count = 0;
    const TSharedRecord* Record = nullptr;
  };
  constexpr size_t CacheSize = 64;
  thread_local TCached Cache[CacheSize];
  TCached& C = Cache[(reinterpret_cast<uintptr_t>(Shared.Data()) >> 3) & (CacheSize - 1)];
  if (C.Data != Shared.Data() || C.Count != Shared.Count() || !C.Record) {
    static std::mutex Lock;
    static std::map<std::pair<const TX3DNodeClass*, size_t>, std::unique_ptr<TSharedRecord>> Records;
    std::lock_guard<std::mutex> Guard(Lock);
    std::unique_ptr<TSharedRecord>& R = Records[{Shared.Data(), Shared.Count()}];
    if (!R) R = std::make_unique<TSharedRecord>(TSharedRecord{Shared.Data(), static_cast<uint32_t>(Shared.Count())});
    C = TCached{Shared.Data(), Shared.Count(), R.get()};
  }
  FWord = reinterpret_cast<uintptr_t>(C.Record) | 1;
}

TX3DNodeClass TX3DNodeClassesList::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) RaiseArgumentOutOfRange();
  return Data()[static_cast<size_t>(Index)];
}

void TX3DNodeClassesList::Reserve(uint32_t N) {
  const uint32_t Capacity = FWord && !IsShared() ? OwnBlock()->Capacity : 0;
  if (Capacity >= N) return;
  const uint32_t NewCapacity = std::max<uint32_t>({N, 4, Capacity + Capacity / 2});
  void* Memory = ::operator new(sizeof(TOwnBlock) + size_t{NewCapacity} * sizeof(TX3DNodeClass));
  auto* Block = ::new (Memory) TOwnBlock{static_cast<uint32_t>(Count()), NewCapacity};
  if (Block->Count) std::copy(Data(), Data() + Block->Count, Block->Items());
  FreeOwn();
  FWord = reinterpret_cast<uintptr_t>(Block);
}

void TX3DNodeClassesList::CopyFrom(const TX3DNodeClassesList& Source) {
  FWord = 0;
  if (!Source.FWord) return;
  if (Source.IsShared()) {
    FWord = Source.FWord;
  } else if (Source.Count()) {
    Reserve(static_cast<uint32_t>(Source.Count()));
    std::copy(Source.Data(), Source.Data() + Source.Count(), OwnBlock()->Items());
    OwnBlock()->Count = static_cast<uint32_t>(Source.Count());
  }
}

void TX3DNodeClassesList::FreeOwn() {
  if (FWord && !IsShared()) ::operator delete(OwnBlock());
  FWord = 0;
}

int32_t TX3DNodeClassesList::IndexOf(TX3DNodeClass Class) const {
  const TX3DNodeClass* D = Data();
  for (int32_t I = 0, N = Count(); I < N; ++I)
    if (D[I] == Class) return I;
  return -1;
}

int32_t TX3DNodeClassesList::IndexOfAncestor(const TX3DNode* Node) const {
  const TX3DNodeClass* D = Data();
  const int32_t N = Count();
  auto Search = [&]() {
    for (int32_t I = 0; I < N; ++I)
      if (Node->InheritsFrom(*D[I])) return I;
    return int32_t{-1};
  };
  // Storage of its own may change; only shared storage is never written.
  if (!IsShared() || !D) return Search();
  // A shared list never changes, so its answer for a class is kept (per thread, the pairs met
  // last).
  struct TAnswer {
    const TX3DNodeClass* List = nullptr;
    const TClassInfo* Class = nullptr;
    int32_t Index = -1;
  };
  constexpr size_t AnswersSize = 256;
  thread_local TAnswer Answers[AnswersSize];
  const TClassInfo* Class = &Node->ClassInfo();
  const size_t Slot =
      ((reinterpret_cast<uintptr_t>(D) >> 3) * 31 + (reinterpret_cast<uintptr_t>(Class) >> 3)) & (AnswersSize - 1);
  TAnswer& A = Answers[Slot];
  if (A.List == D && A.Class == Class) return A.Index;
  A.Index = Search();
  A.List = D;
  A.Class = Class;
  return A.Index;
}

TX3DNode* TX3DNodeList::FindName(std::string_view Name) const {
  if (Name.empty()) return nullptr;
  for (TX3DNode* N : FItems)
    if (N && N->X3DName() == Name) return N;
  return nullptr;
}

bool TX3DNodeList::Equals(const TX3DNodeList& Other) const { return FItems == Other.FItems; }

void TX3DNodeList::Assign(const TX3DNodeList& Other) {
  if (&Other == this) return;
  Clear();
  FItems = Other.FItems;
}

bool TGeneratedTextureFunctionality::NeedsUpdate() const {
  const TTextureUpdate U = Update();
  return U == upNextFrameOnly || (U == upAlways && UpdateNeeded);
}

void TGeneratedTextureFunctionality::PostUpdate() {
  if (Update() == upNextFrameOnly) SetUpdate(upNone);
  UpdateNeeded = false;
}

TTextureUpdate TGeneratedTextureFunctionality::UpdateOfField(const TSFStringEnum& Field) {
  const int32_t Value = Field.EnumValue();
  return Value >= upNone && Value <= upAlways ? static_cast<TTextureUpdate>(Value) : upNone;
}

void TGeneratedTextureFunctionality::SetUpdateOfField(TSFStringEnum& Field, TTextureUpdate Value) {
  Field.SendEnumValue(Value);
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

namespace {
thread_local uint64_t GNodeCapacityHint = 0;
thread_local void* GNodeListBuffer = nullptr;
thread_local uint64_t GNodeListBufferCounts = 0;

int32_t HintPart(uint64_t Packed, int Part) { return static_cast<int32_t>(Packed >> (48 - 16 * Part) & 0xFFFF); }
}  // namespace

void internal::SetNodeCapacityHint(uint64_t Packed) { GNodeCapacityHint = Packed; }

void internal::SetNodeListBuffer(void* Buffer, uint64_t Packed) {
  GNodeListBuffer = Buffer;
  GNodeListBufferCounts = Buffer ? Packed : 0;
}

const std::string& internal::NodeCapacityHinted(const std::string& Name, uint64_t Packed) {
  uint64_t Hint = GNodeCapacityHint;
  if (Hint != Packed) {
    for (int Part = 0; Part < 4; ++Part) {
      const uint64_t Mask = uint64_t{0xFFFF} << (48 - 16 * Part);
      if ((Packed & Mask) > (Hint & Mask)) Hint = (Hint & ~Mask) | (Packed & Mask);
    }
    GNodeCapacityHint = Hint;
  }
  return Name;
}

uint64_t internal::NodeCapacity(const TX3DNode* Node) {
  const auto Clamp = [](int32_t N) { return static_cast<uint64_t>(std::clamp<int32_t>(N, 0, 0xFFFF)); };
  return Clamp(Node->FieldsCount()) << 48 | Clamp(Node->EventsCount()) << 32 | Clamp(Node->SFNodeFieldsCount()) << 16 |
         Clamp(Node->MFNodeFieldsCount());
}

namespace {
const std::string& NoContainerField() {
  static const std::string None;
  return None;
}

// Whether A and B hold the same text, compared in words (base URLs, compared for every node made
// and read, are mostly equal).
bool SameBytes(const std::string& A, const std::string& B) {
  const size_t N = A.size();
  if (N != B.size()) return false;
  const char* P = A.data();
  const char* Q = B.data();
  if (N < 8) return std::memcmp(P, Q, N) == 0;
  const auto Word = [](const char* At) {
    uint64_t W;
    std::memcpy(&W, At, 8);
    return W;
  };
  uint64_t Differ = Word(P + N - 8) ^ Word(Q + N - 8);
  for (size_t I = 0; I + 8 <= N; I += 8) Differ |= Word(P + I) ^ Word(Q + I);
  return Differ == 0;
}
}  // namespace

// The base URL of the previous node made on this thread, shared when the next one has the same.
// The thread holds one reference to it and a reserve of further ones taken at once, so making a
// node with the same base URL as the previous one needs no locked instruction (which would wait
// for all the stores of the nodes made before it).
TX3DNode::TBaseUrl* TX3DNode::SharedBaseUrl(const std::string& Url) {
  constexpr int32_t ReserveSize = 1024;
  struct TLast {
    TBaseUrl* Record = nullptr;
    int32_t Reserve = 0;  // references taken beyond the thread's own, not yet handed out
    void Drop() {
      if (Record && Record->References.fetch_sub(Reserve + 1, std::memory_order_acq_rel) == Reserve + 1) delete Record;
      Record = nullptr;
      Reserve = 0;
    }
    ~TLast() { Drop(); }
  };
  thread_local TLast Last;
  if (!Last.Record || !SameBytes(Last.Record->Url, Url)) {
    auto* R = new TBaseUrl{{1}, Url};
    Last.Drop();
    Last.Record = R;
  }
  if (Last.Reserve == 0) {
    Last.Record->References.fetch_add(ReserveSize, std::memory_order_relaxed);
    Last.Reserve = ReserveSize;
  }
  --Last.Reserve;
  return Last.Record;
}

void TX3DNode::ReleaseBaseUrl(TBaseUrl* Record) {
  if (Record && Record->References.fetch_sub(1, std::memory_order_acq_rel) == 1) delete Record;
}

TX3DNode::TX3DNode(const std::string& Name, const std::string& BaseUrl)
    : FX3DName(Name),
      FBaseUrl(SharedBaseUrl(BaseUrl)),
      FDefaultContainerField(reinterpret_cast<uintptr_t>(&NoContainerField())) {
  if (void* Buffer = GNodeListBuffer) {
    const uint64_t Counts = GNodeListBufferCounts;
    GNodeListBuffer = nullptr;
    GNodeListBufferCounts = 0;
    void** Slot = static_cast<void**>(Buffer);
    const auto Next = [&Slot, Counts](int Part) {
      void** Start = Slot;
      Slot += HintPart(Counts, Part);
      return Start;
    };
    FFields.UseBuffer(reinterpret_cast<TX3DField**>(Next(0)), static_cast<uint32_t>(HintPart(Counts, 0)));
    FEvents.UseBuffer(reinterpret_cast<TX3DEvent**>(Next(1)), static_cast<uint32_t>(HintPart(Counts, 1)));
    FSFNodeFields.UseBuffer(reinterpret_cast<TX3DField**>(Next(2)), static_cast<uint32_t>(HintPart(Counts, 2)));
    FMFNodeFields.UseBuffer(reinterpret_cast<TX3DField**>(Next(3)), static_cast<uint32_t>(HintPart(Counts, 3)));
  }
  if (const uint64_t Hint = GNodeCapacityHint) {
    GNodeCapacityHint = 0;
    FFields.Reserve(HintPart(Hint, 0));
    FEvents.Reserve(HintPart(Hint, 1));
    FSFNodeFields.Reserve(HintPart(Hint, 2));
    FMFNodeFields.Reserve(HintPart(Hint, 3));
  }
}

void TNodeFunctionality::operator delete(TNodeFunctionality* Functionality, std::destroying_delete_t) {
  if (!Functionality) return;
  Functionality->PrepareDestruction();
  void* Memory = dynamic_cast<void*>(Functionality);
  Functionality->~TNodeFunctionality();
  internal::X3DObjectFree(Memory);
}

// ---------------------------------------------------------------------------------------------
// Freeing a graph
//
// Freeing a node lets go of its children, which frees those that nothing else holds, and so on
// down. Done by nesting, that took some frames of stack for every level, so a graph some
// thousands of levels deep ran out of a thread's stack. Instead, a node let go while another is
// being freed waits in a list of steps of the freeing under way, which frees it after the node
// that let go of it is torn down, in the order the nesting had: first the node let go of first,
// with all that it lets go of, then the next, and the memory of a node only after all of them
// (so a prototype instance held by the nodes of its own body is whole while they let go of it).
// A node that holds no other (most of a graph's) takes no step: it is freed at once, as before.
// A delete while a freeing is under way (a notification's, a field's) frees its node and what
// that lets go before it returns, as before.

namespace {
enum TFreeStep : uint8_t {
  fsIfUnused,  // free the node unless something took it meanwhile
  fsFree,      // tear the node down
  fsFinish,    // the node is torn down: destroy it and give its memory back
};
struct TFreeEntry {
  TX3DNode* Node;
  TFreeStep Step;
};
// The steps of the freeing under way on this thread: a stack, in the room here while that is
// enough, else in a block given back when the freeing ends (nothing to destroy with the thread:
// nodes may still be freed after its thread-local objects went).
struct TFreeing {
  static constexpr size_t InlineCount = 64;
  TFreeEntry Inline[InlineCount] = {};
  TFreeEntry* Items = nullptr;  // nullptr: Inline
  size_t Count = 0, Capacity = InlineCount;
  bool Active = false;
  bool AtOnce = false;  // a node that holds no others is being torn down at once
  size_t Mark = 0;      // the steps below those that the node torn down now let go

  TFreeEntry* Begin() { return Items ? Items : Inline; }
  void Push(TX3DNode* Node, TFreeStep Step) {
    if (Count == Capacity) Grow();
    Begin()[Count++] = {Node, Step};
  }
  TFreeEntry Pop() { return Begin()[--Count]; }
  [[gnu::noinline]] void Grow() {
    auto* Bigger = static_cast<TFreeEntry*>(std::malloc(2 * Capacity * sizeof(TFreeEntry)));
    if (!Bigger) throw std::bad_alloc();
    std::memcpy(static_cast<void*>(Bigger), Begin(), Count * sizeof(TFreeEntry));
    std::free(Items);
    Items = Bigger;
    Capacity *= 2;
  }
  void GiveBack() {
    std::free(Items);
    Items = nullptr;
    Capacity = InlineCount;
  }
};
thread_local constinit TFreeing GFreeing;
}  // namespace

void TX3DNode::operator delete(TX3DNode* Node, std::destroying_delete_t) {
  if (Node) FreeGraph(Node);
}

void TX3DNode::FreeGraph(TX3DNode* Node) {
  TFreeing& F = GFreeing;
  const bool Outermost = !F.Active;
  F.Active = true;
  const size_t Base = F.Count;
  F.Push(Node, fsFree);
  while (F.Count > Base) {
    const TFreeEntry E = F.Pop();
    TX3DNode* N = E.Node;
    if (E.Step == fsFinish) {
      N->Destroy();
      continue;
    }
    N->FQueuedForFree = false;
    if (E.Step == fsIfUnused && !N->IsUnused()) continue;
    N->BeginFree();
  }
  if (Outermost) {
    F.Active = false;
    F.GiveBack();
  }
}

void TX3DNode::Destroy() {
  void* Memory = dynamic_cast<void*>(this);
  this->~TX3DNode();
  internal::X3DObjectFree(Memory);
}

void TX3DNode::BeginFree() {
  TFreeing& F = GFreeing;
  F.Push(this, fsFinish);
  const size_t First = F.Count, OldMark = F.Mark;
  F.Mark = First;
  PrepareDestruction();
  F.Mark = OldMark;
  // The node let go of first comes first.
  std::reverse(F.Begin() + First, F.Begin() + F.Count);
}

TX3DNode::~TX3DNode() {
  Teardown();
  FreeOwnDefaultContainerField();
  ReleaseBaseUrl(FBaseUrl);
}

void TX3DNode::SetNameOfImageCopy(const std::string& Name) {
  if (!Name.empty()) FX3DName = Name;
}

// ---------------------------------------------------------------------------------------------
// Ready-made images of fresh nodes
//
// A class's image is a node made by its constructor (with an empty name and base URL, its lists
// in the room after it), kept for as long as the program runs. A second node made the same way
// at another address tells what the bytes of a fresh node depend on: a word that differs by
// exactly the distance between the two refers to the node itself (its field and event pointers,
// the fields' parent node, list entries, a string's own buffer) and is moved with each copy; a
// word that differs otherwise (something allocated on the heap, such as a list of default values,
// a receiver or a functionality) means the class is made by its constructor as before. The base
// URL (a shared reference the image holds) and the name are set on each copy. A field that owns
// heap memory by design (lists of default values, long default strings) may say so (HeapPartAt):
// each copy then gives those parts copies of their own.
//
// Classes whose construction changes anything outside the node's own block beyond the heap
// objects it owns (registering the node somewhere) must not be copied; no constructor of the
// node classes does that.

namespace internal {
struct TX3DNodeImage {
  const unsigned char* Bytes = nullptr;
  size_t Size = 0;
  size_t NodeOffset = 0;  // of the TX3DNode within the block
  std::vector<uint32_t> Moves;        // offsets of the words moved (referring to the node itself)
  bool Prefetch = false;              // copies fetch the memory of the next one ahead
  std::vector<uint32_t> HeapFields;   // offsets of the fields whose heap parts each copy renews
  bool RenewsNodeWords = false;       // the node renews some of its words (ImageCopyRenewsWord)
};
}  // namespace internal

namespace {
std::atomic<bool> GNodeImagesEnabled{true};

struct TNodeImages {
  std::mutex Lock;
  std::unordered_map<TX3DNodeClass, bool> UsesImage;
  // The nodes made to build the images, kept (never freed: freeing would tell the destruction
  // notifications of nodes nobody made).
  std::vector<TX3DNode*> Kept;
};
TNodeImages& NodeImages() {
  static TNodeImages* Images = new TNodeImages();
  return *Images;
}
}  // namespace

bool internal::NodeImagesEnabled() { return GNodeImagesEnabled.load(std::memory_order_relaxed); }
void internal::SetNodeImagesEnabled(bool Value) { GNodeImagesEnabled.store(Value, std::memory_order_relaxed); }

bool internal::NodeClassUsesImage(TX3DNodeClass Class) {
  TNodeImages& Images = NodeImages();
  std::lock_guard<std::mutex> Guard(Images.Lock);
  const auto It = Images.UsesImage.find(Class);
  return It != Images.UsesImage.end() && It->second;
}

const internal::TX3DNodeImage* internal::BuildNodeImage(TX3DNodeClass Class,
                                                        TX3DNode* (*Construct)(void* Memory, uint64_t Capacity),
                                                        size_t ObjectSize) {
  TNodeImages& Images = NodeImages();
  const auto Keep = [&Images](TX3DNode* Node) {
    std::lock_guard<std::mutex> Guard(Images.Lock);
    Images.Kept.push_back(Node);
  };
  const auto Make = [Construct](size_t Size, uint64_t Capacity) {
    void* Memory = ::operator new(Size);
    // Padding and whatever a constructor leaves alone compare equal.
    std::memset(Memory, 0, Size);
    try {
      return Construct(Memory, Capacity);
    } catch (...) {
      ::operator delete(Memory);
      throw;
    }
  };
  const auto Record = [&Images, Class](bool Uses) {
    std::lock_guard<std::mutex> Guard(Images.Lock);
    Images.UsesImage[Class] = Uses;
  };
  try {
    // The first node, made as `new` would, tells how long its lists are.
    TX3DNode* First = Make(ObjectSize, 0);
    Keep(First);
    const uint64_t Capacity = NodeCapacity(First);
    const size_t Size = ObjectSize + NodeCapacitySlots(Capacity) * sizeof(void*);
    TX3DNode* A = Make(Size, Capacity);
    Keep(A);
    TX3DNode* B = Make(Size, Capacity);
    Keep(B);
    // Each node has a change counter of its own; the image's is renewed on every copy.
    A->ClearChangeCounter();
    B->ClearChangeCounter();
    const auto* BytesA = static_cast<const unsigned char*>(dynamic_cast<const void*>(A));
    const auto* BytesB = static_cast<const unsigned char*>(dynamic_cast<const void*>(B));
    auto Image = std::make_unique<TX3DNodeImage>();
    Image->Bytes = BytesA;
    Image->Size = Size;
    Image->NodeOffset = static_cast<size_t>(reinterpret_cast<const unsigned char*>(A) - BytesA);
    const uintptr_t BeginA = reinterpret_cast<uintptr_t>(BytesA);
    const uintptr_t Distance = reinterpret_cast<uintptr_t>(BytesB) - BeginA;
    bool Copyable = NodeCapacity(A) == Capacity &&
                    Image->NodeOffset == static_cast<size_t>(reinterpret_cast<const unsigned char*>(B) - BytesB);
    // The fields inside the node by their place, to tell whose part a word is.
    std::vector<std::pair<size_t, const TX3DField*>> Fields;
    for (int32_t F = 0; F < A->FieldsCount(); ++F) {
      const auto* P = reinterpret_cast<const unsigned char*>(A->Fields(F));
      if (P >= BytesA && P < BytesA + Size) Fields.emplace_back(static_cast<size_t>(P - BytesA), A->Fields(F));
    }
    std::sort(Fields.begin(), Fields.end());
    for (size_t I = 0; Copyable && I < Size / sizeof(uintptr_t); ++I) {
      uintptr_t WordA, WordB;
      std::memcpy(&WordA, BytesA + I * sizeof(uintptr_t), sizeof(uintptr_t));
      std::memcpy(&WordB, BytesB + I * sizeof(uintptr_t), sizeof(uintptr_t));
      if (WordA == WordB) continue;
      if (WordB - WordA == Distance && WordA >= BeginA && WordA <= BeginA + Size) {
        Image->Moves.push_back(static_cast<uint32_t>(I * sizeof(uintptr_t)));
        continue;
      }
      // Heap memory: only in a part that the node or a field renews.
      const size_t At = I * sizeof(uintptr_t);
      if (A->ImageCopyRenewsWord(BytesA + At)) {
        Image->RenewsNodeWords = true;
        continue;
      }
      auto It = std::upper_bound(Fields.begin(), Fields.end(), std::make_pair(At, static_cast<const TX3DField*>(nullptr)),
                                 [](const auto& L, const auto& R) { return L.first < R.first; });
      Copyable = It != Fields.begin() && std::prev(It)->second->HeapPartAt(At - std::prev(It)->first);
      if (Copyable && (Image->HeapFields.empty() || Image->HeapFields.back() != std::prev(It)->first))
        Image->HeapFields.push_back(static_cast<uint32_t>(std::prev(It)->first));
    }
    // (Larger nodes are rare; asking for their next block would be too many lines at once.)
    Image->Prefetch = X3DObjectsPooled() && Size <= 8192;
    Record(Copyable);
    return Copyable ? Image.release() : nullptr;
  } catch (...) {
    SetNodeListBuffer(nullptr, 0);
    SetNodeCapacityHint(0);
    Record(false);
    return nullptr;
  }
}

TX3DNode* internal::CreateNodeFromImage(const TX3DNodeImage& Image, const std::string& Name,
                                        const std::string& BaseUrl) {
  // The copy's base URL reference, taken before its bytes are written (should it ever need a
  // locked instruction, that would wait until all of those stores are done).
  TX3DNode::TBaseUrl* const Url = TX3DNode::SharedBaseUrl(BaseUrl);
  void* Memory;
  try {
    Memory = X3DObjectAllocate(Image.Size);
  } catch (...) {
    TX3DNode::ReleaseBaseUrl(Url);
    throw;
  }
  auto* Bytes = static_cast<unsigned char*>(Memory);
  // The block the next node of the class gets, asked for now: a graph being read writes its
  // nodes into memory that left the caches long ago, and each line the copy stores into would
  // otherwise be waited for.
  if (Image.Prefetch)
    if (const void* Following = X3DBlockNextHint(Image.Size)) {
      const uintptr_t Next = reinterpret_cast<uintptr_t>(Following);
      for (uintptr_t Line = Next & ~uintptr_t{63}; Line < Next + Image.Size; Line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(Line), 1, 3);
    }
  std::memcpy(Bytes, Image.Bytes, Image.Size);
  // The words referring to the node itself, moved to the copy: written again from the image's
  // words (reading them back from the copy would wait for the copy's stores to reach its lines).
  const uintptr_t Delta = reinterpret_cast<uintptr_t>(Memory) - reinterpret_cast<uintptr_t>(Image.Bytes);
  for (const uint32_t At : Image.Moves) {
    uintptr_t Word;
    std::memcpy(&Word, Image.Bytes + At, sizeof(Word));
    Word += Delta;
    std::memcpy(Bytes + At, &Word, sizeof(Word));
  }
  for (const uint32_t At : Image.HeapFields) std::launder(reinterpret_cast<TX3DField*>(Bytes + At))->ClearCopiedHeapParts();
  TX3DNode* Node = std::launder(reinterpret_cast<TX3DNode*>(Bytes + Image.NodeOffset));
  if (Image.RenewsNodeWords) Node->ForgetImageCopyWords();
  Node->AdoptBaseUrlOfImageCopy(Url);
  Node->RenewChangeCounter();
  // From here on the node may be deleted: nothing in it refers to what the image owns.
  try {
    Node->SetNameOfImageCopy(Name);
    for (const uint32_t At : Image.HeapFields)
      std::launder(reinterpret_cast<TX3DField*>(Bytes + At))
          ->CopyHeapPartsFrom(*reinterpret_cast<const TX3DField*>(Image.Bytes + At));
    if (Image.RenewsNodeWords)
      Node->RenewImageCopyWords(*reinterpret_cast<const TX3DNode*>(Image.Bytes + Image.NodeOffset));
  } catch (...) {
    delete Node;
    throw;
  }
  return Node;
}

bool TX3DNode::ImageCopyRenewsWord(const void* Word) const {
  // The transformation functionality is found again among the renewed functionalities.
  if (Word == static_cast<const void*>(&FTransformFunctionality))
    return FTransformFunctionality && ImageCopyRenewsWord(&FRare);
  if (Word != static_cast<const void*>(&FRare) || !FRare) return false;
  const TRareMembers& R = *FRare;
  if (R.FunctionalityList.empty() || R.Vrml1Children || R.Vrml1Parents || R.Prototypes ||
      R.Routes || R.Imports || R.Exports || R.PrototypeSourceNode || R.PrototypeHelperNode || R.InterfaceDeclarations ||
      R.CDataField || R.DestructionNotifications)
    return false;
  for (const auto& F : R.FunctionalityList) {
    std::unique_ptr<TNodeFunctionality> Copy(F->CopyForNode(const_cast<TX3DNode*>(this)));
    if (!Copy || &Copy->ClassInfo() != &F->ClassInfo()) return false;
  }
  return true;
}

void TX3DNode::ForgetImageCopyWords() noexcept {
  ::new (&FRare) std::unique_ptr<TRareMembers>();
  FTransformFunctionality = nullptr;
}

void TX3DNode::RenewImageCopyWords(const TX3DNode& Image) {
  if (!Image.FRare || Image.FRare->FunctionalityList.empty()) return;
  const auto& From = Image.FRare->FunctionalityList;
  TRareMembers& R = Rare();
  R.FunctionalityList.reserve(R.FunctionalityList.size() + From.size());
  const size_t First = R.FunctionalityList.size();
  for (const auto& F : From) R.FunctionalityList.emplace_back(F->CopyForNode(this));
  // Each copy is of its original's class and stands where it stands in the list, so the image's
  // answers of RecalculateFunctionalities hold for the copies by place.
  bool Mapped = First == 0;
  const auto Place = [&](const TNodeFunctionality* Original) -> TNodeFunctionality* {
    if (!Original) return nullptr;
    for (size_t I = 0; I < From.size(); ++I)
      if (From[I].get() == Original) return R.FunctionalityList[First + I].get();
    Mapped = false;
    return nullptr;
  };
  const TRareMembers& O = *Image.FRare;
  TTransformFunctionality* Transform = static_cast<TTransformFunctionality*>(Place(Image.FTransformFunctionality));
  TTimeDependentFunctionality* Time = static_cast<TTimeDependentFunctionality*>(Place(O.TimeFunctionality));
  TGeneratedTextureFunctionality* Texture =
      static_cast<TGeneratedTextureFunctionality*>(Place(O.GeneratedTextureFunctionality));
  TBoundedNodeFunctionality* Bounded = static_cast<TBoundedNodeFunctionality*>(Place(O.BoundedFunctionality));
  if (!Mapped) {
    RecalculateFunctionalities();
    return;
  }
  FTransformFunctionality = Transform;
  R.TimeFunctionality = Time;
  R.GeneratedTextureFunctionality = Texture;
  R.BoundedFunctionality = Bounded;
}

void TX3DNode::SetBaseUrl(const std::string& Value) {
  if (!SameBytes(FBaseUrl->Url, Value)) {
    TBaseUrl* Old = FBaseUrl;
    FBaseUrl = SharedBaseUrl(Value);
    ReleaseBaseUrl(Old);
  }
}

void TX3DNode::SetDefaultContainerField(const std::string& Value) {
  if (Value.empty()) {
    SetDefaultContainerFieldStatic(NoContainerField());
  } else if (!HasOwnDefaultContainerField()) {
    FDefaultContainerField = reinterpret_cast<uintptr_t>(new std::string(Value)) | 1;
  } else {
    *reinterpret_cast<std::string*>(FDefaultContainerField & ~uintptr_t{1}) = Value;
  }
}

void TX3DNode::PrepareDestruction() { Teardown(); }

namespace {
TX3DNode::TShapeTreeNodeFreed ShapeTreeNodeFreedHook = nullptr;
}  // namespace

void TX3DNode::SetShapeTreeNodeFreedHook(TShapeTreeNodeFreed Hook) { ShapeTreeNodeFreedHook = Hook; }

namespace {
void PrefetchLines(const void* Begin, const void* End) {
  constexpr uintptr_t Line = 64;
  for (uintptr_t P = reinterpret_cast<uintptr_t>(Begin) & ~(Line - 1); P < reinterpret_cast<uintptr_t>(End); P += Line)
    __builtin_prefetch(reinterpret_cast<const void*>(P), 1);
}

template <class TList>
void PrefetchListStorage(const TList& List) {
  if (const int32_t N = List.Count()) PrefetchLines(&*List.begin(), &*List.begin() + N);
}
}  // namespace

// A graph is freed node by node in depth-first order, mostly from memory that left the caches
// long ago: asking for every line of the node at once lets the loads overlap, instead of each
// step of the teardown and of the destructors waiting for its own.
void TX3DNode::PrefetchForTeardown() const {
  const char* Begin = static_cast<const char*>(dynamic_cast<const void*>(this));
  PrefetchLines(Begin, Begin + X3DInstanceSize());
  PrefetchListStorage(FFields);
  PrefetchListStorage(FEvents);
  PrefetchListStorage(FSFNodeFields);
  PrefetchListStorage(FMFNodeFields);
  if (const TRareMembers* R = FRare.get()) PrefetchLines(R, R + 1);
}

void TX3DNode::Teardown() {
  if (FTornDown) return;
  FTornDown = true;
  PrefetchForTeardown();
  // While the node is whole: the items naming it forget it (and, for a shape, the other nodes
  // it names, all alive until now).
  if (ShapeTreeAssociation && ShapeTreeNodeFreedHook) ShapeTreeNodeFreedHook(this);
  if (FScene && TX3DEventsEngine::InternalExists(FScene)) FScene->InternalNodeFreeing(this);
  TCallbackList<TNodeDestructionNotification>& Any = AnyNodeDestructionNotifications();
  for (int I = 0, N = Any.Count(); I < N && I < Any.Count(); ++I) Any.Items(I)(this);
  if (FRare && FRare->DestructionNotifications) {
    FNotifyingDestruction = true;
    const std::vector<TNodeDestructionNotification>& L = *FRare->DestructionNotifications;
    for (size_t I = 0, N = L.size(); I < N; ++I) L[I](this);
    FNotifyingDestruction = false;
    FRare->DestructionNotifications.reset();
  }
  if (Vrml1ChildrenList()) RemoveAllVrml1Children();
  // Within a freeing, the prototype's nodes go after this teardown, before this node's memory:
  // those of them that hold this node let go of it then.
  bool PartsLater = false;
  if (FIsPrototypeInstance) {
    TX3DNode* Source = PrototypeSourceNode();
    TX3DNode* Helper = PrototypeHelperNode();
    if (FRare) FRare->PrototypeSourceNode = FRare->PrototypeHelperNode = nullptr;
    FIsPrototypeInstance = false;
    PartsLater = GFreeing.Active;
    for (TX3DNode* Part : {Source, Helper})
      if (Part && PartsLater) {
        Part->FQueuedForFree = true;
        GFreeing.Push(Part, fsFree);
      } else {
        delete Part;
      }
  }
  if (FRare) {
    FRare->Prototypes.reset();
    FRare->Routes.reset();
    FRare->Imports.reset();
    FRare->Exports.reset();
  }
  FTransformFunctionality = nullptr;
  if (FRare) {
    FRare->TimeFunctionality = nullptr;
    FRare->GeneratedTextureFunctionality = nullptr;
    FRare->BoundedFunctionality = nullptr;
    // Gone at once, the list empty meanwhile.
    TRareMembers::TFunctionalities().swap(FRare->FunctionalityList);
  }
  // Fields and events inside the node object (the generated classes' members) are destroyed with
  // it; their nodes are let go here, in the order of the fields, as deleting them would.
  const uintptr_t Begin = reinterpret_cast<uintptr_t>(dynamic_cast<const void*>(this));
  const uintptr_t End = Begin + X3DInstanceSize();
  const auto Inside = [Begin, End](const void* P) {
    const uintptr_t A = reinterpret_cast<uintptr_t>(P);
    return A >= Begin && A < End;
  };
  for (int32_t I = 0; I < FEvents.Count(); ++I) {
    TX3DEvent* E = FEvents.Items(I);
    if (E && !Inside(E) && !E->ParentInterfaceDeclaration()) {
      FEvents.SetItems(I, nullptr);
      delete E;
    }
  }
  FEvents.Clear();
  // The node-valued fields are, in order, among the fields: one step along their lists per field.
  const TX3DFieldList& SFNodes = FSFNodeFields;
  const TX3DFieldList& MFNodes = FMFNodeFields;
  int32_t NextSF = 0, NextMF = 0;
  const int32_t SFCount = SFNodes.Count(), MFCount = MFNodes.Count();
  // The children are fetched while the fields before theirs let go of theirs.
  for (int32_t I = 0; I < SFCount; ++I)
    if (const TX3DNode* N = static_cast<const TSFNode*>(SFNodes.Items(I))->Value()) N->PrefetchForRelease();
  for (int32_t I = 0; I < MFCount; ++I) static_cast<const TMFNode*>(MFNodes.Items(I))->PrefetchItemsForRelease();
  for (int32_t I = 0; I < FFields.Count(); ++I) {
    TX3DField* F = FFields.Items(I);
    if (!F) continue;
    const bool IsSF = NextSF < SFCount && SFNodes.Items(NextSF) == F;
    const bool IsMF = !IsSF && NextMF < MFCount && MFNodes.Items(NextMF) == F;
    NextSF += IsSF;
    NextMF += IsMF;
    if (Inside(F)) {
      if (IsSF)
        static_cast<TSFNode*>(F)->ReleaseForDestruction();
      else if (IsMF)
        static_cast<TMFNode*>(F)->ReleaseForDestruction();
    } else if (!F->ParentInterfaceDeclaration()) {
      FFields.SetItems(I, nullptr);
      delete F;
    }
  }
  FFields.Clear();
  FSFNodeFields.Clear();
  FMFNodeFields.Clear();
  if (FRare) {
    FRare->InterfaceDeclarations.reset();
    FRare->Vrml1Children.reset();
    FRare->Vrml1Parents.reset();
  }
  if (!PartsLater) FParentFields.Clear();
}

TCallbackList<TNodeDestructionNotification>& TX3DNode::AnyNodeDestructionNotifications() {
  static TCallbackList<TNodeDestructionNotification> List;
  return List;
}

// ---------------------------------------------------------------------------------------------
// Identity

std::string TX3DNode::DescriptiveName() const {
  std::string Result = X3DType();
  const std::string Class = ClassName();
  if (!SameText(Class, "T" + Result + "Node")) Result += ":" + Class;
  if (!FX3DName.empty()) Result += "(" + FX3DName + ")";
  return Result;
}

std::string TX3DNode::PathFromBaseUrl(const std::string& Url) const {
  const std::string Relative = Url.compare(0, 2, "//") == 0 ? Url.substr(2) : Url;
  return ResolveRelativeUrl(FBaseUrl->Url, Relative);
}

void TX3DNode::WarningOnce(bool& Done, const std::string& Message) const {
  if (Done) return;
  LogWarning(DescriptiveName(), Message);
  Done = true;
}

uint64_t TX3DNode::SerialNumber() const {
  // Kept in the rare record, which a node that reuses this one's block does not inherit.
  static std::atomic<uint64_t> LastSerialNumber{0};
  TRareMembers& R = const_cast<TX3DNode*>(this)->Rare();
  if (R.SerialNumber == 0) R.SerialNumber = ++LastSerialNumber;
  return R.SerialNumber;
}


// ---------------------------------------------------------------------------------------------
// Fields and events

void TX3DNode::AddField(TX3DField* Field) {
  FFields.Add(Field);
  // The field's class information tells the node-valued fields apart (far cheaper than a
  // dynamic_cast, which compares type names through the whole hierarchy).
  // One walk up the class chain, ending at the parents of TSFNode and TMFNode: a class
  // descending from either meets it before its parent.
  static const TClassInfo* const SF = &TSFNode::StaticClassInfo();
  static const TClassInfo* const MF = &TMFNode::StaticClassInfo();
  for (const TClassInfo* C = &Field->FieldClass(); C && C != SF->Parent && C != MF->Parent; C = C->Parent) {
    if (C == SF) {
      FSFNodeFields.Add(Field);
      // The nodes of a field of another parent are not counted here.
      if (static_cast<TSFNode*>(Field)->ParentNodeX3D() != this) ForgetChildLinks();
      return;
    }
    if (C == MF) {
      FMFNodeFields.Add(Field);
      if (static_cast<TMFNode*>(Field)->ParentNodeX3D() != this) ForgetChildLinks();
      return;
    }
  }
}

void TX3DNode::AddEvent(TX3DEvent* Event) { FEvents.Add(Event); }

TX3DField* TX3DNode::Field(std::string_view Name) const {
  const int32_t I = IndexOfField(Name);
  return I >= 0 ? FFields.Items(I) : nullptr;
}

namespace {
// Steps (2) and (3) of the lookup by name: an exposed field's event, else an event. An event
// of the node's own under exactly that name comes before an exposed field's event that matches
// only through one of the field's older names (X3D's LOD "level_changed" is not the event of
// "children", which VRML 2.0 called "level").
TX3DEvent* FindAnyEvent(const TX3DFieldList& Fields, const TX3DEventList& Events, const std::string& Name) {
  TX3DEvent* Exposed = nullptr;
  if (Fields.IndexOfExposedEvent(Name, Exposed) < 0) Exposed = nullptr;
  if (Exposed && Exposed->X3DName() == Name) return Exposed;
  const int32_t I = Events.IndexOfName(Name);
  if (I >= 0 && (!Exposed || Events.Items(I)->X3DName() == Name)) return Events.Items(I);
  return Exposed;
}
}  // namespace

TX3DFieldOrEvent* TX3DNode::FieldOrEvent(const std::string& Name, bool RaiseOnMissing) const {
  const int32_t I = IndexOfField(Name);
  if (I >= 0) return FFields.Items(I);
  if (TX3DEvent* E = FindAnyEvent(FFields, FEvents, Name)) return E;
  if (RaiseOnMissing)
    throw EX3DNotFound(Format("Cannot find field or event \"%s\" on node \"%s\"", Name, DescriptiveName()));
  return nullptr;
}

TX3DEvent* TX3DNode::AnyEvent(const std::string& Name, bool RaiseOnMissing) const {
  if (TX3DEvent* E = FindAnyEvent(FFields, FEvents, Name)) return E;
  if (RaiseOnMissing) throw EX3DNotFound(Format("Cannot find event \"%s\" on node \"%s\"", Name, DescriptiveName()));
  return nullptr;
}

TX3DField* TX3DNode::FieldOfInputEvent(const TX3DEvent* Event) const {
  for (TX3DField* F : FFields)
    if (F && F->Exposed() && F->EventIn() == Event) return F;
  return nullptr;
}

TX3DField* TX3DNode::FieldOfOutputEvent(const TX3DEvent* Event) const {
  for (TX3DField* F : FFields)
    if (F && F->Exposed() && F->EventOut() == Event) return F;
  return nullptr;
}

void TX3DNode::SetAllowedInterfaceAccess(TX3DAccessTypes Value) {
  if (Value == AllowedInterfaceAccess()) return;
  FAllowedInterfaceAccessBits = static_cast<uint8_t>(Value.Bits());
  if (Value.Empty()) {
    if (InterfaceDeclarations()) {
      // The declarations' fields and events leave the node's lists with them.
      for (int32_t I = FFields.Count() - 1; I >= 0; --I)
        if (TX3DField* F = FFields.Items(I); F->ParentInterfaceDeclaration()) {
          FFields.Delete(I);
          FSFNodeFields.Extract(F);
          FMFNodeFields.Extract(F);
        }
      for (int32_t I = FEvents.Count() - 1; I >= 0; --I)
        if (FEvents.Items(I)->ParentInterfaceDeclaration()) FEvents.Delete(I);
      FRare->InterfaceDeclarations.reset();
    }
  } else if (!InterfaceDeclarations()) {
    Rare().InterfaceDeclarations = std::make_unique<TX3DFileItemList>(true);
  }
}

// ---------------------------------------------------------------------------------------------
// Parent fields

namespace {
TX3DNode* FieldParentNode(const TX3DField* Field) {
  if (!Field) return nullptr;
  const TX3DFieldClassInfo& Class = Field->FieldClass();
  if (Class.InheritsFrom(TSFNode::StaticClassInfo())) return static_cast<const TSFNode*>(Field)->ParentNodeX3D();
  if (Class.InheritsFrom(TMFNode::StaticClassInfo())) return static_cast<const TMFNode*>(Field)->ParentNodeX3D();
  return nullptr;
}
}  // namespace

TX3DNode* TX3DNode::ParentFieldNode(int32_t Index) const { return FieldParentNode(ParentField(Index)); }

void TX3DNode::RemoveParentField(TX3DField* Field) {
  if (FParentFields.ExtractLast(Field) < 0)
    throw EInternalError(Format("RemoveParentField cannot find indicated parent, node %s, parent field %s",
                                DescriptiveName(), Field->DescriptiveName()));
  FreeIfUnused();
}

bool TX3DNode::AcceptsWithoutCycle(TX3DNode* Holder, TX3DNode* Node, const std::string& Where) {
  const bool Cycle = WouldMakeCycle(Holder, Node);
  if (Cycle)
    LogWarning("X3D", Format("Node \"%s\" not placed in %s: it contains that place, which would make a cycle in the "
                             "X3D graph",
                             Node->DescriptiveName(), Where));
  return !Cycle;
}

bool TX3DNode::WouldMakeCycle(TX3DNode* Holder, TX3DNode* Node) {
  if (!Holder || !Node) return false;
  bool Cycle = Holder == Node;
  if (!Cycle && (Holder->ParentFieldsCount() > 0 || Holder->Vrml1ParentsCount() > 0)) {
    std::vector<TX3DNode*> Pending{Holder};
    std::unordered_set<TX3DNode*> Visited{Holder};
    while (!Pending.empty() && !Cycle) {
      TX3DNode* N = Pending.back();
      Pending.pop_back();
      auto Visit = [&](TX3DNode* P) {
        if (!P) return;
        if (P == Node) Cycle = true;
        if (Visited.insert(P).second) Pending.push_back(P);
      };
      for (TX3DField* F : N->FParentFields) Visit(FieldParentNode(F));
      if (TX3DNodeList* Parents = N->Vrml1ParentsList())
        for (TX3DNode* P : *Parents) Visit(P);
    }
  }
  return Cycle;
}

// ---------------------------------------------------------------------------------------------
// VRML 1.0 children

TX3DNode* TX3DNode::Vrml1Child(int32_t Index) const {
  if (!Vrml1ChildrenList()) RaiseArgumentOutOfRange();
  return Vrml1ChildrenList()->Items(Index);
}

TX3DNode* TX3DNode::Vrml1Parent(int32_t Index) const {
  if (!Vrml1ParentsList()) RaiseArgumentOutOfRange();
  return Vrml1ParentsList()->Items(Index);
}

void TX3DNode::InsertVrml1Child(int32_t Index, TX3DNode* Child) {
  if (!FVrml1ChildrenAllowed)
    throw ECheckFailed("Node \"" + X3DType() + "\" is not allowed to have child node of type " + Child->X3DType());
  if (Index < 0 || Index > Vrml1ChildrenCount()) RaiseArgumentOutOfRange();
  if (WouldMakeCycle(this, Child) &&
      !AcceptsWithoutCycle(this, Child, "the VRML 1.0 children of \"" + DescriptiveName() + "\""))
    return;
  Child->MakeVrml1ParentsList().Add(this);
  std::unique_ptr<TX3DNodeList>& Children = Rare().Vrml1Children;
  if (!Children) {
    Children = std::make_unique<TX3DNodeList>(false);
    FVrml1ChildrenMade = true;
  }
  Children->Insert(Index, Child);
}

TX3DNodeList& TX3DNode::MakeVrml1ParentsList() {
  std::unique_ptr<TX3DNodeList>& Parents = Rare().Vrml1Parents;
  if (!Parents) Parents = std::make_unique<TX3DNodeList>(false);
  FVrml1ParentsMade = true;
  return *Parents;
}

void TX3DNode::RemoveVrml1Child(int32_t Index) {
  TX3DNode* Child = Vrml1Child(Index);
  Vrml1ChildrenList()->Delete(Index);
  if (TX3DNodeList* ChildParents = Child->Vrml1ParentsList()) ChildParents->Extract(this);
  Child->FreeIfUnused();
}

void TX3DNode::ReplaceVrml1Child(int32_t Index, TX3DNode* Child) {
  TX3DNode* Old = Vrml1Child(Index);
  if (Old == Child) return;
  if (!FVrml1ChildrenAllowed)
    throw ECheckFailed("Node " + X3DType() + " is not allowed to have child node of type " + Child->X3DType());
  if (WouldMakeCycle(this, Child) &&
      !AcceptsWithoutCycle(this, Child, "the VRML 1.0 children of \"" + DescriptiveName() + "\""))
    return;
  // The new child is held before the old one lets go, so a child kept only inside the old
  // one's subtree survives.
  Child->MakeVrml1ParentsList().Add(this);
  Vrml1ChildrenList()->Raw()[static_cast<size_t>(Index)] = Child;
  if (TX3DNodeList* OldParents = Old->Vrml1ParentsList()) OldParents->Extract(this);
  Old->FreeIfUnused();
}

void TX3DNode::RemoveAllVrml1Children() {
  while (Vrml1ChildrenCount() > 0) RemoveVrml1Child(0);
}

// ---------------------------------------------------------------------------------------------
// Lifetime

void TX3DNode::FreeIfUnused() {
  if (FQueuedForFree) return;  // the freeing under way frees it soon
  const bool Unused = IsUnused();
  if (!Unused && !(FIsPrototypeInstance && !FTornDown && HeldOnlyByOwnPrototypeParts())) return;
  // The nodes of its body that refer to it go with it: they must not free it again.
  if (!Unused) KeepExistingBegin();
  TFreeing& F = GFreeing;
  if (!F.Active) {
    delete this;
    return;
  }
  // Let go while another node is being freed: a node that holds no others at once, unless one
  // let go before it waits (nothing nests in it; should its teardown let go of one all the
  // same, that one waits), another after it.
  if (Unused && !F.AtOnce && F.Count == F.Mark && AllChildrenAmong(0)) {
    F.AtOnce = true;
    PrepareDestruction();
    F.AtOnce = false;
    Destroy();
    return;
  }
  FQueuedForFree = true;
  F.Push(this, Unused ? fsIfUnused : fsFree);
}

bool TX3DNode::HeldOnlyByOwnPrototypeParts() const {
  const TX3DNode* Source = PrototypeSourceNode();
  const TX3DNode* Helper = PrototypeHelperNode();
  if ((!Source && !Helper) || FKeepExistingCount != 0 || FWaitingForRelease) return false;
  // Walk up through all holders: every node met must be held in turn, up to this node's own
  // parts; a node held by nothing else (a file's root, a node used outside the graph) keeps it.
  constexpr size_t MaxWalk = 100000;
  std::vector<const TX3DNode*> Pending{this};
  std::unordered_set<const TX3DNode*> Visited{this};
  bool Outside = false;
  auto Visit = [&](const TX3DNode* P) {
    if (!P) {
      Outside = true;
    } else if (Visited.insert(P).second) {
      if (Visited.size() > MaxWalk) Outside = true;
      Pending.push_back(P);
    }
  };
  while (!Pending.empty() && !Outside) {
    const TX3DNode* N = Pending.back();
    Pending.pop_back();
    const bool Held = N->FParentFields.Count() > 0 || N->Vrml1ParentsCount() > 0;
    if (N != this) {
      if (N->FKeepExistingCount != 0 || N->FWaitingForRelease) return false;
      if (!Held && N != Source && N != Helper) return false;
    }
    for (TX3DField* F : N->FParentFields) Visit(FieldParentNode(F));
    if (TX3DNodeList* Parents = N->Vrml1ParentsList())
      for (TX3DNode* P : *Parents) Visit(P);
  }
  return !Outside;
}

void TX3DNode::KeepExistingEnd() {
  if (FKeepExistingCount <= 0) {
    // Runs in clean-up paths: warn, never throw.
    LogWarning("X3D", Format("KeepExistingEnd called on node %s more times than KeepExistingBegin", DescriptiveName()));
    FKeepExistingCount = 0;
    return;
  }
  --FKeepExistingCount;
}

void FreeIfUnusedAndNil(TX3DNode*& Node) {
  TX3DNode* Old = Node;
  Node = nullptr;
  if (Old) Old->FreeIfUnused();
}

void NodeRelease(TX3DNode*& Node) {
  if (!Node) return;
  if (!Node->WaitingForRelease())
    LogWarning("", Format("NodeRelease called on a node that was not setup with Node.WaitForRelease: %s. This can "
                          "happen if node was successfully created, but then exception occurred before you called "
                          "\"Node.WaitForRelease\". To avoid this, always call \"Node.WaitForRelease\" right after "
                          "creating the node.",
                          Node->DescriptiveName()));
  TX3DNode* Old = Node;
  Node = nullptr;
  Old->FWaitingForRelease = false;
  Old->FreeIfUnused();
}

void FreeUnusedNodesAndNilList(std::unique_ptr<TX3DNodeList>& List) {
  if (!List) return;
  // Every node is kept while the list is worked through: freeing one node may free others of
  // the list that only it held, which then go when their own entry comes.
  for (TX3DNode* N : *List)
    if (N) N->KeepExistingBegin();
  for (TX3DNode* N : *List)
    if (N) {
      N->KeepExistingEnd();
      N->FreeIfUnused();
    }
  List.reset();
}

// ---------------------------------------------------------------------------------------------
// Destruction notifications

void TX3DNode::AddDestructionNotification(const TNodeDestructionNotification& Notification) {
  if (FNotifyingDestruction)
    throw Exception(Format("Calling AddDestructionNotification on TX3DNode %s while we iterate over its destruction "
                           "notifications. This is not allowed, it is too late now to add more destruction "
                           "notifications.",
                           DescriptiveName()));
  auto& L = Rare().DestructionNotifications;
  if (!L) L = std::make_unique<std::vector<TNodeDestructionNotification>>();
  L->push_back(Notification);
}

void TX3DNode::RemoveDestructionNotification(const TNodeDestructionNotification& Notification) {
  if (FNotifyingDestruction || !FRare || !FRare->DestructionNotifications) return;
  auto& L = *FRare->DestructionNotifications;
  for (auto It = L.begin(); It != L.end(); ++It)
    if (*It == Notification) {
      L.erase(It);
      return;
    }
}

// ---------------------------------------------------------------------------------------------
// Statements

namespace {
TX3DFileItem* StatementAt(const TX3DFileItemList* List, int32_t Index, const char* What) {
  if (!List) throw ERangeError(Format("%s list is empty, but tried to access index %d", What, Index));
  return List->Items(Index);
}
void AddStatement(std::unique_ptr<TX3DFileItemList>& List, TX3DFileItem* Item) {
  if (!List) List = std::make_unique<TX3DFileItemList>(true);
  List->Add(Item);
}
}  // namespace

TX3DFileItem* TX3DNode::Prototypes(int32_t Index) const { return StatementAt(FRare ? FRare->Prototypes.get() : nullptr, Index, "Prototypes"); }
void TX3DNode::AddPrototype(TX3DFileItem* Prototype) { AddStatement(Rare().Prototypes, Prototype); }
TX3DFileItem* TX3DNode::Routes(int32_t Index) const { return StatementAt(FRare ? FRare->Routes.get() : nullptr, Index, "Routes"); }
void TX3DNode::AddRoute(TX3DFileItem* Route) { AddStatement(Rare().Routes, Route); }
TX3DFileItem* TX3DNode::Imports(int32_t Index) const { return StatementAt(FRare ? FRare->Imports.get() : nullptr, Index, "Imports"); }
void TX3DNode::AddImport(TX3DFileItem* Import) { AddStatement(Rare().Imports, Import); }
TX3DFileItem* TX3DNode::Exports(int32_t Index) const { return StatementAt(FRare ? FRare->Exports.get() : nullptr, Index, "Exports"); }
void TX3DNode::AddExport(TX3DFileItem* Export) { AddStatement(Rare().Exports, Export); }

void TX3DNode::SetPrototypeInstance(TX3DNode* Source, TX3DNode* Helper) {
  if (FIsPrototypeInstance) {
    delete PrototypeSourceNode();
    delete PrototypeHelperNode();
  }
  FIsPrototypeInstance = true;
  if (Source || Helper || FRare) {
    Rare().PrototypeSourceNode = Source;
    FRare->PrototypeHelperNode = Helper;
  }
}

void TX3DNode::TakePrototypeInstance(TX3DNode*& Source, TX3DNode*& Helper) {
  Source = PrototypeSourceNode();
  Helper = PrototypeHelperNode();
  if (FRare) FRare->PrototypeSourceNode = FRare->PrototypeHelperNode = nullptr;
  FIsPrototypeInstance = false;
}

// ---------------------------------------------------------------------------------------------
// Functionalities and scene

void TX3DNode::AddFunctionality(TNodeFunctionality* Functionality) {
  TRareMembers& R = Rare();
  R.FunctionalityList.emplace_back(Functionality);
  // Each kind answers the first functionality of its class in the list: one added last can only
  // fill the kinds still empty.
  const TClassInfo& Class = Functionality->ClassInfo();
  if (!FTransformFunctionality && Class.InheritsFrom(TTransformFunctionality::StaticClassInfo()))
    FTransformFunctionality = static_cast<TTransformFunctionality*>(Functionality);
  if (!R.TimeFunctionality && Class.InheritsFrom(TTimeDependentFunctionality::StaticClassInfo()))
    R.TimeFunctionality = static_cast<TTimeDependentFunctionality*>(Functionality);
  if (!R.GeneratedTextureFunctionality && Class.InheritsFrom(TGeneratedTextureFunctionality::StaticClassInfo()))
    R.GeneratedTextureFunctionality = static_cast<TGeneratedTextureFunctionality*>(Functionality);
  if (!R.BoundedFunctionality && Class.InheritsFrom(TBoundedNodeFunctionality::StaticClassInfo()))
    R.BoundedFunctionality = static_cast<TBoundedNodeFunctionality*>(Functionality);
}

TNodeFunctionality* TX3DNode::Functionality(const TClassInfo& Class) const {
  if (!FRare) return nullptr;
  for (const auto& F : FRare->FunctionalityList)
    if (F->InheritsFrom(Class)) return F.get();
  return nullptr;
}

void TX3DNode::RecalculateFunctionalities() {
  FTransformFunctionality = Functionality<TTransformFunctionality>();
  TRareMembers& R = Rare();
  R.TimeFunctionality = Functionality<TTimeDependentFunctionality>();
  R.GeneratedTextureFunctionality = Functionality<TGeneratedTextureFunctionality>();
  R.BoundedFunctionality = Functionality<TBoundedNodeFunctionality>();
}

void TX3DNode::ReassociateOnValueChange(TSFNode* Field, TX3DNode* NewValue) {
  if (FScene) FScene->ReassociateNode(Field->Value(), NewValue, ShapeTreeAssociation);
}

TX3DEventsEngineInterface* TX3DNode::EventsEngine() const { return FScene; }

}  // namespace tavrel
