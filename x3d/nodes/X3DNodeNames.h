// The name scopes of reading and writing: DEF names of nodes (TX3DNodeNames), prototype names
// (TX3DPrototypeNames), the names that Inline files exported (TX3DImportableNames), the state of
// reading one file or prototype body (TX3DReaderNames) and of writing one (TX3DWriterNames).
//
// Names are compared exactly. Lookups go through hash maps but keep the behaviour of a list in
// binding order: the first record of a name is the one found, and binding a name again gives
// that record the newest node.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

class TX3DExportList;
class TX3DExport;
class TX3DImport;

// The base of PROTO and EXTERNPROTO statements (the prototype module builds on it).
// The prototype module defines the PROTO and EXTERNPROTO classes.
class TX3DPrototypeBase : public TX3DFileItem {
  TAVREL_CLASS(TX3DPrototypeBase, TX3DFileItem)
 public:
  const std::string& X3DName() const { return FX3DName; }
  void SetX3DName(const std::string& Value) { FX3DName = Value; }
  // The interface: declarations without parent node (owned).
  TX3DFileItemList& InterfaceDeclarations() { return FInterfaceDeclarations; }
  const TX3DFileItemList& InterfaceDeclarations() const { return FInterfaceDeclarations; }
  // The base URL of the file that declared it.
  std::string BaseUrl;
  // A new prototype like this one (deep copies of nodes through CopyState).
  virtual TX3DPrototypeBase* CopyWithState(TX3DNodeDeepCopyState* CopyState) const = 0;

 private:
  std::string FX3DName;
  TX3DFileItemList FInterfaceDeclarations{true};
};

// Node names with a "finished" mark: false while the node's own body is read (or written).
class TX3DNodeNames {
 public:
  struct TRecord {
    TX3DNode* Node;
    std::string_view Name;  // the text is held by the names themselves, as long as they live
    bool Finished;
    bool Removed = false;  // its node was destroyed; the record goes before the next question
  };

  // AutoRemoveNodes: a record goes when its node is destroyed.
  explicit TX3DNodeNames(bool AutoRemoveNodes);
  ~TX3DNodeNames();
  TX3DNodeNames(const TX3DNodeNames&) = delete;
  TX3DNodeNames& operator=(const TX3DNodeNames&) = delete;

  bool AutoRemoveNodes() const { return FAutoRemoveNodes; }
  int32_t Count() const {
    Compact();
    return static_cast<int32_t>(FRecords.size());
  }
  const TRecord& Records(int32_t Index) const {
    Compact();
    return FRecords.at(static_cast<size_t>(Index));
  }

  // Nothing for an empty Name. The first record of Name gets (Node, Finished), else a new one
  // is appended; giving the name of another node warns (prototype nodes excepted). Answers the
  // record's index (-1 for an empty Name); given as Hint to the next binding of the same name,
  // it spares the search while that record is still there.
  int32_t Bind(TX3DNode* Node, bool Finished, const std::string& Name, int32_t Hint = -1);
  void Bind(TX3DNode* Node, bool Finished) { Bind(Node, Finished, Node->X3DName()); }
  // The node of the first record of Name and its mark; nullptr when none.
  TX3DNode* Bound(std::string_view Name, bool& Finished) const;
  TX3DNode* Bound(std::string_view Name) const {
    bool Finished;
    return Bound(Name, Finished);
  }
  bool IsBound(const TX3DNode* Node) const;
  // Starts fetching the table memory that binding or finding Name will read (a hint only);
  // answers the name's hash, which BindHashed takes.
  size_t Prefetch(std::string_view Name) const {
    const size_t Hash = HashName(Name);
    if (!FSlots.empty()) __builtin_prefetch(&FSlots[SlotHash(Hash) & (FSlots.size() - 1)]);
    return Hash;
  }
  // Bind with the hash of Name that Prefetch answered.
  int32_t BindHashed(TX3DNode* Node, bool Finished, const std::string& Name, size_t Hash, int32_t Hint = -1);
  // Some record holds Node with Finished false.
  bool BoundUnfinished(const TX3DNode* Node) const;
  int32_t IndexOfName(std::string_view Name) const;
  int32_t IndexOfNode(const TX3DNode* Node) const;
  // The same names and marks, each node replaced by its copy in CopyState.
  TX3DNodeNames* DeepCopy(TX3DNodeDeepCopyState* CopyState) const;

 private:
  struct TNodeCounts {
    int32_t Records = 0;
    int32_t Unfinished = 0;
    int32_t Index = -1;  // of its record when it has one and that is known
  };
  static size_t HashName(std::string_view Name) { return std::hash<std::string_view>()(Name); }
  // The record index of Name, -1 when none.
  int32_t FindName(std::string_view Name, size_t Hash) const;
  // Bind for the record Index, which holds Name.
  int32_t BindRecord(TX3DNode* Node, bool Finished, const std::string& Name, int32_t Index);
  // Appends a record of a name not bound yet.
  void AddRecord(TX3DNode* Node, std::string_view Name, size_t Hash, bool Finished);
  // A copy of Text in the names' own store, which never moves.
  std::string_view KeepText(std::string_view Text);
  void Count(const TX3DNode* Node, bool Finished, int32_t Delta, int32_t Index = -1);
  // The counts per node, made on the first question about a node (reading never asks).
  const std::unordered_map<const TX3DNode*, TNodeCounts>& ByNode() const;
  void NodeDestroyed(TX3DNode* Node);
  // Drops the records marked removed, from the first of them on (the records after it move
  // down), so that a run of destroyed nodes costs one pass over the records bound after them.
  void Compact() const {
    if (FFirstRemoved != NoneRemoved) DropRemoved();
  }
  void DropRemoved() const;
  void EraseSlot(size_t Index) const;
  size_t SlotOfRecord(size_t Record) const;

  bool FAutoRemoveNodes;
  static constexpr size_t NoneRemoved = ~size_t{0};
  mutable size_t FFirstRemoved = NoneRemoved;
  mutable std::vector<TRecord> FRecords;
  // Open addressing by name, a power of two long, at most half full: a record index (-1 free)
  // with 32 bits of its name's hash, which both place the slot and spare most probes reading
  // the record. Growing takes the slots in order, so that the new ones are written in order too.
  struct TSlot {
    int32_t Record;
    uint32_t Hash;
  };
  static uint32_t SlotHash(size_t Hash) {
    return static_cast<uint32_t>(Hash) ^ static_cast<uint32_t>(static_cast<uint64_t>(Hash) >> 32);
  }
  void Place(TSlot S) const;
  mutable std::vector<TSlot> FSlots;
  // The names' text, in blocks that never move.
  std::vector<std::unique_ptr<char[]>> FTextBlocks;
  char* FTextNext = nullptr;
  size_t FTextLeft = 0;
  mutable std::unordered_map<const TX3DNode*, TNodeCounts> FByNode;
  mutable bool FByNodeValid = false;
};

// Prototype names in declaration order, a later prototype of a name replacing the earlier one.
// Does not own the prototypes.
class TX3DPrototypeNames {
 public:
  void Bind(TX3DPrototypeBase* Prototype);
  TX3DPrototypeBase* Bound(std::string_view Name) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TX3DPrototypeBase* Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }
  void Assign(const TX3DPrototypeNames& Source) { FItems = Source.FItems; }

 private:
  std::vector<TX3DPrototypeBase*> FItems;
};

// Per Inline node name, the names its file exported (owned).
class TX3DImportableNames {
 public:
  // The entry of InlineName gets ExportedNames (the old list is freed), else a new entry.
  void Bind(const std::string& InlineName, TX3DNodeNames* ExportedNames);
  TX3DNodeNames* Bound(std::string_view InlineName) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TX3DNodeNames>>> FItems;
};

// The field names of the nodes one class makes (the classic reader's per-class lookup table).
struct TX3DClassFieldNames;

namespace internal {
// A short name (a node type or a field name) in words: its length, its first eight bytes and its
// last eight (none when it is not longer than eight). Names of up to 16 bytes are equal exactly
// when their keys are; longer ones also compare the bytes between.
struct TX3DShortNameKey {
  uint64_t First = 0;
  uint64_t Last = 0;
  size_t Length = 0;

  TX3DShortNameKey() = default;
  explicit TX3DShortNameKey(std::string_view Name) : Length(Name.size()) {
    const char* P = Name.data();
    const size_t N = Length;
    if (N >= 8) {
      std::memcpy(&First, P, 8);
      std::memcpy(&Last, P + N - 8, 8);
    } else if (N >= 4) {
      uint32_t A, B;
      std::memcpy(&A, P, 4);
      std::memcpy(&B, P + N - 4, 4);
      First = A | static_cast<uint64_t>(B) << (8 * (N - 4));
    } else {
      for (size_t I = 0; I < N; ++I) First |= static_cast<uint64_t>(static_cast<unsigned char>(P[I])) << (8 * I);
    }
  }
  size_t Hash() const {
    uint64_t H = (First * 0x9E3779B97F4A7C15ull) ^ ((Last + Length) * 0xC2B2AE3D27D4EB4Full);
    H ^= H >> 29;
    H *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(H ^ (H >> 32));
  }
  // Whether Text (with this key) is Other (with OtherKey).
  bool Same(const char* Text, const TX3DShortNameKey& OtherKey, const char* Other) const {
    return Length == OtherKey.Length && First == OtherKey.First && Last == OtherKey.Last &&
           (Length <= 16 || std::memcmp(Text + 8, Other + 8, Length - 16) == 0);
  }
};

// A quick hash of a short name: its key's.
inline size_t X3DShortNameHash(std::string_view Name) { return TX3DShortNameKey(Name).Hash(); }
}  // namespace internal

// The state of reading one file or one prototype body: the reader (base URL, version, unit
// factors) with the five name scopes and the node being read.
class TX3DReaderNames : public TX3DReader {
 public:
  // Nodes deeper than this end the reading with a parser error instead of exhausting the stack.
  static constexpr int32_t MaxNestingDepth = 1000;

  TX3DReaderNames(bool AutoRemoveNodes, const std::string& BaseUrl, const TX3DVersion& Version);
  // A nested state (a prototype body): Outer's base URL, version and factors, empty scopes.
  TX3DReaderNames(bool AutoRemoveNodes, const TX3DReaderNames& Outer);
  ~TX3DReaderNames() override;

  TX3DNodeNames* Nodes() const { return FNodes.get(); }
  TX3DPrototypeNames* Prototypes() const { return FPrototypes.get(); }
  TX3DNodeNames* Imported() const { return FImported.get(); }
  TX3DExportList* Exported() const { return FExported.get(); }
  TX3DImportableNames* Importable() const { return FImportable.get(); }

  // The node whose body is being read (nullptr outside bodies).
  TX3DNode* ParentNode = nullptr;
  // The field names of ParentNode's class when ParentNode was made by its class as it is read
  // (its first fields are then those of the table); nullptr otherwise.
  const TX3DClassFieldNames* ParentFieldNames = nullptr;
  // Handed from the code that made a node to the node's ParseClassic (which takes and clears it).
  const TX3DClassFieldNames* NewNodeFieldNames = nullptr;
  // Nodes being read, one inside the other; a file read for an Inline counts from the Inline's
  // own depth (BaseDepth), so that the limit holds for the nodes of every file together.
  int32_t Depth = 0;
  // The depth of the Inline whose content is being read (0 outside such a read).
  static int32_t& BaseDepth() {
    static int32_t Value = 0;
    return Value;
  }

  // Hands the three scopes to the caller (the root node); the reader then holds none of them.
  void ExtractNames(TX3DPrototypeNames*& PrototypeNames, TX3DExportList*& ExportedNames,
                    TX3DNodeNames*& ImportedNames);
  // The DEF names first, then the imported names (with a log line when WarnImported).
  TX3DNode* FindNode(std::string_view Name, bool& Finished, bool WarnImported) const;
  void DoExport(TX3DExport* Export, const std::string& NodeName);
  void DoImport(TX3DImport* Import);
  // NodeClassRegistry().NodeClassByType(TypeName, Version()), remembered for the types met.
  TX3DNodeClass NodeClassByType(std::string_view TypeName);

 private:
  // The types met, by a hash of the name; valid for one version and one registry size.
  struct TTypeCacheEntry {
    internal::TX3DShortNameKey Key;
    std::string Type;
    TX3DNodeClass Class = nullptr;
    bool Used = false;
  };
  std::unique_ptr<TTypeCacheEntry[]> FTypeCache;
  TX3DVersion FTypeCacheVersion{};
  int32_t FTypeCacheClasses = -1;
  std::unique_ptr<TX3DNodeNames> FNodes;
  std::unique_ptr<TX3DPrototypeNames> FPrototypes;
  std::unique_ptr<TX3DNodeNames> FImported;
  std::unique_ptr<TX3DExportList> FExported;
  std::unique_ptr<TX3DImportableNames> FImportable;
};

// The state of writing: the writer with the names of the nodes written so far.
class TX3DWriterNames : public TX3DWriter {
 public:
  TX3DWriterNames(TStream* Stream, const TX3DVersion& Version, TX3DEncoding Encoding);
  ~TX3DWriterNames() override;
  // Replaced during a prototype body by a fresh list (the caller keeps the outer one).
  TX3DNodeNames* NodeNames;
  // The node whose content is being written (nullptr outside nodes).
  TX3DNode* ParentNode = nullptr;
  // Names made for unnamed nodes that are met again inside themselves (a light whose shadow map
  // names it back): written with DEF, and USE where they come again.
  std::unordered_map<const TX3DNode*, std::string> MadeNames;
  // The name Node is written with: its own, or the one made for it ("" for none).
  const std::string& NameOf(const TX3DNode* Node) const;

 private:
  std::unique_ptr<TX3DNodeNames> FOwnNodeNames;
};

}  // namespace tavrel
