// The name scopes of reading and writing.
#include "x3d/nodes/X3DNodeNames.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/TavrelLog.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DPrototypes.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TX3DNodeNames

TX3DNodeNames::TX3DNodeNames(bool AutoRemoveNodes) : FAutoRemoveNodes(AutoRemoveNodes) {
  // The notification holds a plain pointer to this object, and the list it joins is shared by all
  // nodes.
  if (FAutoRemoveNodes)
    TX3DNode::AnyNodeDestructionNotifications().Add(
        TNodeDestructionNotification(this, &TX3DNodeNames::NodeDestroyed));
}

TX3DNodeNames::~TX3DNodeNames() {
  // Taken back under the same condition as it was added, or a node destroyed later would call into
  // freed memory.
  if (FAutoRemoveNodes)
    TX3DNode::AnyNodeDestructionNotifications().Remove(
        TNodeDestructionNotification(this, &TX3DNodeNames::NodeDestroyed));
}

// The record index of Name, or -1. The probe starts at the hash's home slot and ends at the first
// free one, so the loop relies on the table keeping free slots, which AddRecord sees to by leaving
// half of it empty.
int32_t TX3DNodeNames::FindName(std::string_view Name, size_t Hash) const {
  if (FSlots.empty()) return -1;
  const size_t Mask = FSlots.size() - 1;
  const uint32_t H = SlotHash(Hash);
  for (size_t I = H & Mask;; I = (I + 1) & Mask) {
    const TSlot S = FSlots[I];
    if (S.Record < 0) return -1;
    // The 32-bit hash is compared first, and the text settles it when two names share a hash.
    if (S.Hash == H && FRecords[static_cast<size_t>(S.Record)].Name == Name &&
        !FRecords[static_cast<size_t>(S.Record)].Removed)
      return S.Record;
  }
}

// Takes the first free slot from the home slot on. It does not look for an equal name, so callers
// place a record once and only while a slot is free.
void TX3DNodeNames::Place(TSlot S) const {
  const size_t Mask = FSlots.size() - 1;
  size_t I = S.Hash & Mask;
  while (FSlots[I].Record >= 0) I = (I + 1) & Mask;
  FSlots[I] = S;
}

// Copies Text into the current block and answers a view of the copy. Records keep such views, so a
// full block is left as it is and a new one started, never enlarged. The text of dropped records
// stays until this object goes.
std::string_view TX3DNodeNames::KeepText(std::string_view Text) {
  if (Text.size() > FTextLeft) {
    // Blocks grow with the names held, so that many names take few blocks.
    const size_t Held = FTextBlocks.empty() ? 0 : FRecords.size() * 16;
    // With 10 records the block gets 1024 bytes, with 100 it gets 1600. The growth stops at 1 MiB,
    // but a longer text still gets a block of its own size.
    const size_t Size = std::max({Text.size(), size_t{1024}, std::min<size_t>(Held, size_t{1} << 20)});
    FTextBlocks.push_back(std::make_unique_for_overwrite<char[]>(Size));
    FTextNext = FTextBlocks.back().get();
    FTextLeft = Size;
  }
  char* Result = FTextNext;
  // An empty text may come while there is no block yet and Result is null, which memcpy must not
  // be given.
  if (!Text.empty()) std::memcpy(Result, Text.data(), Text.size());
  FTextNext += Text.size();
  FTextLeft -= Text.size();
  return std::string_view(Result, Text.size());
}

void TX3DNodeNames::AddRecord(TX3DNode* Node, std::string_view Name, size_t Hash, bool Finished) {
  // Count() compacts first, so this is the index the new record will really have.
  const int32_t Index = Count();
  // Keeps the table at most half full: 8 records fit in 16 slots, and the ninth (18 > 16) doubles
  // it to 32.
  if ((FRecords.size() + 1) * 2 > FSlots.size()) {
    std::vector<TSlot> Old(std::max<size_t>(16, FSlots.size() * 2), TSlot{-1, 0});
    // Until the swap, Old is the new empty table; after it, Old holds the former slots, which are
    // placed again under the wider mask.
    FSlots.swap(Old);
    for (const TSlot S : Old)
      if (S.Record >= 0) Place(S);
  }
  FRecords.push_back(TRecord{Node, KeepText(Name), Finished});
  Place(TSlot{Index, SlotHash(Hash)});
  Count(Node, Finished, 1, Index);
}

void TX3DNodeNames::Count(const TX3DNode* Node, bool Finished, int32_t Delta, int32_t Index) {
  // Before the map is built there is nothing to keep in step: ByNode counts from the records
  // themselves.
  if (!FByNodeValid) return;
  TNodeCounts& C = FByNode[Node];
  C.Records += Delta;
  if (!Finished) C.Unfinished += Delta;
  // The index is known only when this call added the node's single record. A node going from two
  // records to one gets -1, since which one is left is not known here; NodeDestroyed then scans.
  C.Index = C.Records == 1 && Delta > 0 ? Index : -1;
  // Must come last, as C refers into the entry erased here.
  if (C.Records <= 0) FByNode.erase(Node);
}

const std::unordered_map<const TX3DNode*, TX3DNodeNames::TNodeCounts>& TX3DNodeNames::ByNode() const {
  // Built once and not rebuilt: from then on Count, BindRecord, DropRemoved and NodeDestroyed each
  // have to keep it true.
  if (!FByNodeValid) {
    FByNode.clear();
    FByNode.reserve(FRecords.size());
    for (size_t I = 0; I < FRecords.size(); ++I) {
      const TRecord& R = FRecords[I];
      if (R.Removed) continue;
      TNodeCounts& C = FByNode[R.Node];
      ++C.Records;
      if (!R.Finished) ++C.Unfinished;
      C.Index = C.Records == 1 ? static_cast<int32_t>(I) : -1;
    }
    FByNodeValid = true;
  }
  return FByNode;
}

int32_t TX3DNodeNames::Bind(TX3DNode* Node, bool Finished, const std::string& Name, int32_t Hint) {
  if (Name.empty()) return -1;
  return BindHashed(Node, Finished, Name, HashName(Name), Hint);
}

int32_t TX3DNodeNames::BindHashed(TX3DNode* Node, bool Finished, const std::string& Name, size_t Hash, int32_t Hint) {
  if (Name.empty()) return -1;
  // Has to precede the use of Hint, because compacting moves records down. A hint made stale by
  // that is caught by the name comparison and falls back to the search.
  Compact();
  // Names are unique among the records: a record of this name is the one a search finds.
  if (Hint >= 0 && static_cast<size_t>(Hint) < FRecords.size() && FRecords[static_cast<size_t>(Hint)].Name == Name)
    return BindRecord(Node, Finished, Name, Hint);
  const int32_t Index = FindName(Name, Hash);
  if (Index < 0) {
    AddRecord(Node, Name, Hash, Finished);
    return Count() - 1;
  }
  return BindRecord(Node, Finished, Name, Index);
}

int32_t TX3DNodeNames::BindRecord(TX3DNode* Node, bool Finished, const std::string& Name, int32_t Index) {
  TRecord& R = FRecords[static_cast<size_t>(Index)];
  if (R.Node == Node) {  // the same node again (its body has been read): only the mark changes
    // Adjusted only when the mark really changes, so binding twice with the same mark does not
    // count twice.
    if (R.Finished != Finished && FByNodeValid) FByNode[Node].Unfinished += Finished ? -1 : 1;
    R.Finished = Finished;
    return Index;
  }
  if (!IsPrototypeNode(R.Node) && !IsPrototypeNode(Node))
    LogWarningNoCategory(Format(
        "Node name \"%s\" used multiple times for different nodes (%s and %s). This is not allowed in X3D.\r\n"
        "  Possible reasons:\r\n"
        "  1. You opened an X3D model generated by older TVL tools, that didn't force node names unique when input "
        "had non-unique names. Regenerate this X3D model using latest TVL tools.\r\n"
        "  2. You opened a VRML model with non-unique names. Non-unique names are valid in VRML, but we recommend to "
        "upgrade all VRML models to X3D and make names unique.",
        Name, R.Node ? R.Node->DescriptiveName() : std::string("<freed>"), Node ? Node->DescriptiveName() : "nil"));
  // The old node is counted off while the record still has its node and mark; after the
  // assignments below they would be lost.
  Count(R.Node, R.Finished, -1);
  R.Node = Node;
  R.Finished = Finished;
  Count(Node, Finished, 1, Index);
  return Index;
}

TX3DNode* TX3DNodeNames::Bound(std::string_view Name, bool& Finished) const {
  Compact();
  const int32_t Index = FindName(Name, HashName(Name));
  if (Index < 0) {
    // Finished is set on this path too, so callers can read it without checking the result first.
    Finished = false;
    return nullptr;
  }
  const TRecord& R = FRecords[static_cast<size_t>(Index)];
  Finished = R.Finished;
  return R.Node;
}

// Needs no Compact: NodeDestroyed takes a node out of the map at once, even while its record still
// waits to be dropped.
bool TX3DNodeNames::IsBound(const TX3DNode* Node) const { return ByNode().count(Node) != 0; }

bool TX3DNodeNames::BoundUnfinished(const TX3DNode* Node) const {
  const auto& Map = ByNode();
  auto It = Map.find(Node);
  return It != Map.end() && It->second.Unfinished > 0;
}

int32_t TX3DNodeNames::IndexOfName(std::string_view Name) const {
  Compact();
  return FindName(Name, HashName(Name));
}

int32_t TX3DNodeNames::IndexOfNode(const TX3DNode* Node) const {
  Compact();
  // Spares the scan for a node without records. For a node with several names the scan gives the
  // lowest index.
  if (!IsBound(Node)) return -1;
  for (size_t I = 0; I < FRecords.size(); ++I)
    if (FRecords[I].Node == Node) return static_cast<int32_t>(I);
  return -1;
}

// Searches by record index, not by name. The record must have a slot and its name must still stand
// at that index, otherwise the loop does not end.
size_t TX3DNodeNames::SlotOfRecord(size_t Record) const {
  const size_t Mask = FSlots.size() - 1;
  for (size_t I = SlotHash(HashName(FRecords[Record].Name)) & Mask;; I = (I + 1) & Mask)
    if (FSlots[I].Record == static_cast<int32_t>(Record)) return I;
}

// Linear probing: the entries after the freed slot that would no longer be found move back.
void TX3DNodeNames::EraseSlot(size_t Index) const {
  // Just emptying the slot would cut the probe runs passing over it, since FindName stops at a
  // free slot.
  const size_t Mask = FSlots.size() - 1;
  FSlots[Index] = TSlot{-1, 0};
  for (size_t J = (Index + 1) & Mask; FSlots[J].Record >= 0; J = (J + 1) & Mask) {
    const size_t Home = FSlots[J].Hash & Mask;
    // An entry stays if its home lies after the hole, up to its own slot, counted around the end.
    // Say slots 3, 4 and 5 hold entries with homes 3, 3 and 5, and 3 is freed: the entry in 4
    // moves to 3, the hole becomes 4, and the one in 5 stays.
    const bool Stays = Index <= J ? (Index < Home && Home <= J) : (Index < Home || Home <= J);
    if (Stays) continue;
    FSlots[Index] = FSlots[J];
    FSlots[J] = TSlot{-1, 0};
    Index = J;
  }
}

void TX3DNodeNames::DropRemoved() const {
  const size_t First = FFirstRemoved;
  FFirstRemoved = NoneRemoved;
  // Every record from First on loses its slot, kept ones too, because their indexes change. This
  // must be done before the records move, as SlotOfRecord reads the name at the old index.
  for (size_t I = First; I < FRecords.size(); ++I) EraseSlot(SlotOfRecord(I));
  size_t Kept = First;
  // Moves the kept records down in binding order: with record 6 of 0 to 9 removed, 7 to 9 become 6
  // to 8.
  for (size_t I = First; I < FRecords.size(); ++I)
    if (!FRecords[I].Removed) FRecords[Kept++] = FRecords[I];
  FRecords.resize(Kept);
  for (size_t I = First; I < Kept; ++I) {
    const TRecord& R = FRecords[I];
    Place(TSlot{static_cast<int32_t>(I), SlotHash(HashName(R.Name))});
    // The positions kept per node have shifted as well. A node left with one record gets its index
    // back here if it was unknown.
    if (FByNodeValid)
      if (auto It = FByNode.find(R.Node); It != FByNode.end())
        It->second.Index = It->second.Records == 1 ? static_cast<int32_t>(I) : -1;
  }
}

// Called for the destruction of any node, so one without a name here leaves after a map lookup.
// The records are only marked; the next Compact drops them together.
void TX3DNodeNames::NodeDestroyed(TX3DNode* Node) {
  const auto& Map = ByNode();
  const auto It = Map.find(Node);
  if (It == Map.end()) return;
  const auto Remove = [this](size_t I) {
    FRecords[I].Removed = true;
    // Cleared so that a new node at the same address is not taken for the destroyed one.
    FRecords[I].Node = nullptr;
    FFirstRemoved = std::min(FFirstRemoved, I);
  };
  if (It->second.Index >= 0 && static_cast<size_t>(It->second.Index) < FRecords.size() &&
      FRecords[static_cast<size_t>(It->second.Index)].Node == Node) {
    Remove(static_cast<size_t>(It->second.Index));
  } else {
    // The node has several records, or the index of its one record is unknown.
    for (size_t I = 0; I < FRecords.size(); ++I)
      if (FRecords[I].Node == Node && !FRecords[I].Removed) Remove(I);
  }
  FByNode.erase(Node);
}

// The copy keeps the order, and so the indexes, and has its own text store. The caller owns the
// result.
TX3DNodeNames* TX3DNodeNames::DeepCopy(TX3DNodeDeepCopyState* CopyState) const {
  Compact();
  auto Result = std::make_unique<TX3DNodeNames>(FAutoRemoveNodes);
  // Sized ahead for the names it gets.
  Result->FRecords.reserve(FRecords.size());
  // Large enough that AddRecord does not grow it: 10 records give 22, rounded up to 32 slots.
  if (!FRecords.empty())
    Result->FSlots.assign(std::max<size_t>(16, std::bit_ceil((FRecords.size() + 1) * 2)), TSlot{-1, 0});
  for (const TRecord& R : FRecords) {
    TX3DNode* Copy = R.Node ? CopyState->DeepCopy(R.Node) : nullptr;
    Result->AddRecord(Copy, R.Name, HashName(R.Name), R.Finished);
  }
  return Result.release();
}

// ---------------------------------------------------------------------------------------------
// TX3DPrototypeNames, TX3DImportableNames

void TX3DPrototypeNames::Bind(TX3DPrototypeBase* Prototype) {
  // P is a reference into the list, so the later prototype takes over the position of the earlier
  // one.
  for (TX3DPrototypeBase*& P : FItems)
    if (P->X3DName() == Prototype->X3DName()) {
      P = Prototype;
      return;
    }
  FItems.push_back(Prototype);
}

TX3DPrototypeBase* TX3DPrototypeNames::Bound(std::string_view Name) const {
  for (TX3DPrototypeBase* P : FItems)
    if (P->X3DName() == Name) return P;
  return nullptr;
}

void TX3DImportableNames::Bind(const std::string& InlineName, TX3DNodeNames* ExportedNames) {
  // Owned from the first line on, so the list is freed even if adding the entry throws.
  std::unique_ptr<TX3DNodeNames> Own(ExportedNames);
  for (auto& Item : FItems)
    if (Item.first == InlineName) {
      // Frees the former list; pointers that Bound gave out for this name are no longer valid.
      Item.second = std::move(Own);
      return;
    }
  FItems.emplace_back(InlineName, std::move(Own));
}

TX3DNodeNames* TX3DImportableNames::Bound(std::string_view InlineName) const {
  for (const auto& Item : FItems)
    if (Item.first == InlineName) return Item.second.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TX3DReaderNames

TX3DReaderNames::TX3DReaderNames(bool AutoRemoveNodes, const std::string& BaseUrl, const TX3DVersion& Version)
    : TX3DReader(BaseUrl, Version),
      FNodes(std::make_unique<TX3DNodeNames>(AutoRemoveNodes)),
      FPrototypes(std::make_unique<TX3DPrototypeNames>()),
      FImported(std::make_unique<TX3DNodeNames>(AutoRemoveNodes)),
      FExported(std::make_unique<TX3DExportList>(false)),
      FImportable(std::make_unique<TX3DImportableNames>()) {
  Depth = BaseDepth();
}

TX3DReaderNames::TX3DReaderNames(bool AutoRemoveNodes, const TX3DReaderNames& Outer)
    : TX3DReader(Outer),
      FNodes(std::make_unique<TX3DNodeNames>(AutoRemoveNodes)),
      FPrototypes(std::make_unique<TX3DPrototypeNames>()),
      FImported(std::make_unique<TX3DNodeNames>(AutoRemoveNodes)),
      FExported(std::make_unique<TX3DExportList>(false)),
      FImportable(std::make_unique<TX3DImportableNames>()) {
  // A prototype body goes on counting from the nodes around it, so starting one does not reset the
  // nesting limit.
  Depth = Outer.Depth;
}

// Defined here because the header only declares TX3DExportList, and deleting it needs the full
// class.
TX3DReaderNames::~TX3DReaderNames() = default;

void TX3DReaderNames::ExtractNames(TX3DPrototypeNames*& PrototypeNames, TX3DExportList*& ExportedNames,
                                   TX3DNodeNames*& ImportedNames) {
  // The caller must free all three. Afterwards Prototypes(), Exported() and Imported() answer
  // nullptr, while the DEF names and the importable names stay.
  PrototypeNames = FPrototypes.release();
  ExportedNames = FExported.release();
  ImportedNames = FImported.release();
}

TX3DNode* TX3DReaderNames::FindNode(std::string_view Name, bool& Finished, bool WarnImported) const {
  TX3DNode* Result = FNodes ? FNodes->Bound(Name, Finished) : nullptr;
  if (!Result && FImported) {
    // Also replaces the Finished that the first search set to false.
    Result = FImported->Bound(Name, Finished);
    if (Result && WarnImported)
      LogWriteNoCategory(Format("Reusing imported node \"%s\". This is not allowed by the X3D standard, but is "
                                "supported by Tavrel Game Engine",
                                std::string(Name)));
  }
  return Result;
}

void TX3DReaderNames::DoExport(TX3DExport* Export, const std::string& NodeName) {
  bool Finished;
  TX3DNode* Node = FindNode(NodeName, Finished, true);
  // Set even when the node was not found, so the export then holds nullptr and is left out of the
  // list.
  Export->SetExportedNode(Node);
  if (Node) {
    if (FExported) FExported->Add(Export);
  } else {
    LogWarning("VRML/X3D", Format("Exported node name \"%s\" not found", NodeName));
  }
}

void TX3DReaderNames::DoImport(TX3DImport* Import) {
  // Two steps: the Inline's name gives the names its file exported, then the imported name is
  // looked up among those.
  TX3DNodeNames* Names = FImportable ? FImportable->Bound(Import->InlineNodeName) : nullptr;
  if (!Names) {
    LogWarning("VRML/X3D", Format("Inline node name \"%s\" not found (or nothing was EXPORTed from it), cannot IMPORT",
                                  Import->InlineNodeName));
    return;
  }
  TX3DNode* Node = Names->Bound(Import->ImportedNodeName);
  if (!Node) {
    LogWarning("VRML/X3D", Format("Imported node name \"%s\" not found in inline \"%s\"", Import->ImportedNodeName,
                                  Import->InlineNodeName));
    return;
  }
  // Bound under the alias, which is the name FindNode will know it by, and marked finished.
  FImported->Bind(Node, true, Import->ImportedNodeAlias);
}

namespace {
// Must stay a power of two, since slots are cut out with TypeCacheSize - 1 as a mask.
constexpr size_t TypeCacheSize = 128;
constexpr size_t TypeCacheWays = 4;
}  // namespace

TX3DNodeClass TX3DReaderNames::NodeClassByType(std::string_view TypeName) {
  const TNodesManager& Registry = NodeClassRegistry();
  // The same type name may give another class under another version or after more classes were
  // registered, so either change empties the cache.
  if (!FTypeCache || FTypeCacheClasses != Registry.Count() || !(FTypeCacheVersion == Version())) {
    if (!FTypeCache) FTypeCache = std::make_unique<TTypeCacheEntry[]>(TypeCacheSize);
    for (size_t I = 0; I < TypeCacheSize; ++I) FTypeCache[I].Used = false;
    FTypeCacheClasses = Registry.Count();
    FTypeCacheVersion = Version();
  }
  // A type is kept in one of the few slots after its hash's, so types whose hashes meet do not
  // push each other out; when all of them are taken, the first is replaced.
  const internal::TX3DShortNameKey Key(TypeName);
  // The probes wrap around: from slot 126 they go to 126, 127, 0 and 1.
  const size_t Slot = Key.Hash() & (TypeCacheSize - 1);
  TTypeCacheEntry* Free = nullptr;
  for (size_t I = 0; I < TypeCacheWays; ++I) {
    TTypeCacheEntry& Probe = FTypeCache[(Slot + I) & (TypeCacheSize - 1)];
    if (!Probe.Used) {  // slots are only ever emptied all at once: the type is not further on
      Free = &Probe;
      break;
    }
    if (Key.Same(TypeName.data(), Probe.Key, Probe.Type.data())) return Probe.Class;
  }
  TTypeCacheEntry& E = Free ? *Free : FTypeCache[Slot];
  E.Class = Registry.NodeClassByType(TypeName, Version());
  E.Type.assign(TypeName);
  E.Key = Key;
  E.Used = true;
  return E.Class;
}

// ---------------------------------------------------------------------------------------------
// TX3DWriterNames

TX3DWriterNames::TX3DWriterNames(TStream* Stream, const TX3DVersion& Version, TX3DEncoding Encoding)
    : TX3DWriter(Stream, Version, Encoding), FOwnNodeNames(std::make_unique<TX3DNodeNames>(false)) {
  // NodeNames is a plain pointer that can be swapped for another list; FOwnNodeNames still frees
  // the first one.
  NodeNames = FOwnNodeNames.get();
}

TX3DWriterNames::~TX3DWriterNames() = default;

// The node's own name comes before a made one. The result is a reference into the node or into
// MadeNames, so it lasts only as long as that string does.
const std::string& TX3DWriterNames::NameOf(const TX3DNode* Node) const {
  if (!Node->X3DName().empty() || MadeNames.empty()) return Node->X3DName();
  const auto It = MadeNames.find(Node);
  return It == MadeNames.end() ? Node->X3DName() : It->second;
}

}  // namespace tavrel
