// The node-valued fields TSFNode and TMFNode: holding their nodes, allowed classes, reading the
// classic encoding, writing, defaults and comparison.
#include <atomic>
#include <cstddef>
#include <mutex>

#include "base/TavrelLog.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/fields/X3DNodeMethods.h"

namespace tavrel {

TAVREL_X3D_FIELD_DEFINE(TSFNode, TX3DSingleField, "SFNode", &internal::CreateX3DField<TSFNode>,
                        &internal::MakeX3DEvent<TSFNodeEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TMFNode, TX3DMultField, "MFNode", &internal::CreateX3DField<TMFNode>,
                        &internal::MakeX3DEvent<TMFNodeEvent>, nullptr)

namespace {
// Set by the readers and the writer whenever they run, also on loading threads.
std::atomic<TX3DParseNodeFunc> GParseNode{nullptr};
// Null until a writer installs its function; the SaveNode below then lets the node write itself.
// GParseNode has no such fallback: both ReadValue methods raise a parser error while it is null,
// except for a NULL value in an SFNode.
std::atomic<TX3DSaveNodeFunc> GSaveNode{nullptr};

void SaveNode(TX3DNode* Node, TX3DWriter& Writer, const std::string& ContainerField) {
  if (const TX3DSaveNodeFunc Save = GSaveNode.load(std::memory_order_relaxed))
    Save(Node, Writer, ContainerField);
  else
    Node->SaveToStream(Writer);
}

// An empty slot (null Node) passes in all three modes. acFunctionality dereferences Functionality,
// so a field may take that mode only together with its rwAllowedFunctionality word, as the
// constructors do.
bool AllowedBy(TAllowedChildren Mode, const TX3DNodeClassesList& Classes, const TClassInfo* Functionality,
               const TX3DNode* Node) {
  switch (Mode) {
    case acAll: return true;
    case acClasses: return !Node || Classes.IndexOfAncestor(Node) != -1;
    case acFunctionality: return !Node || Node->Functionality(*Functionality) != nullptr;
  }
  // Reached when Mode holds a value outside the three cases. The switch has no default, so a new
  // mode needs its own case here.
  throw EInternalError("AllowedChildren?");
}

// Node must not be null. The callers come here after NodeAllowed returned false, which it does not
// do for null.
void WarnNotAllowed(const TX3DNode* Node, const TX3DField& Field, const TX3DNode* Parent) {
  std::string S = Format("Node \"%s\" is not allowed in the field \"%s\"", Node->X3DType(), Field.X3DName());
  if (Parent) S += Format(" of the node \"%s\"", Parent->X3DType());
  LogWarning("X3D", S);
}

std::string FieldPlace(const TX3DField& Field) { return "the field \"" + Field.DescriptiveName() + "\""; }

// AcceptsWithoutCycle naming Field, its text made only when a cycle has to be reported.
bool AcceptedInField(TX3DNode* Holder, TX3DNode* Node, const TX3DField& Field) {
  // A holder that nothing holds (as a node being read) can only be inside itself.
  if (Holder && Node && Holder != Node && Holder->ParentFieldsCount() == 0 && Holder->Vrml1ParentsCount() == 0)
    return true;
  return !TX3DNode::WouldMakeCycle(Holder, Node) || TX3DNode::AcceptsWithoutCycle(Holder, Node, FieldPlace(Field));
}

TX3DNode* AsNode(TX3DNodeInterface* Parent) { return Parent ? Parent->AsX3DNode() : nullptr; }
}  // namespace

// Relaxed order is enough for these hooks because the function pointer is the whole message: no
// other data is published along with it.
void SetX3DParseNodeFunc(TX3DParseNodeFunc Func) { GParseNode.store(Func, std::memory_order_relaxed); }
TX3DParseNodeFunc X3DParseNodeFunc() { return GParseNode.load(std::memory_order_relaxed); }
void SetX3DSaveNodeFunc(TX3DSaveNodeFunc Func) { GSaveNode.store(Func, std::memory_order_relaxed); }

// May run repeatedly: each type is looked up first and registered only when the manager does not
// know it yet.
void RegisterX3DNodeFieldClasses() {
  TX3DFieldsManager& M = X3DFieldsManager();
  if (!M.FieldClassByType("SFNode")) M.RegisterFieldClass(&TSFNode::StaticClassInfo());
  if (!M.FieldClassByType("MFNode")) M.RegisterFieldClass(&TMFNode::StaticClassInfo());
}

// ---------------------------------------------------------------------------------------------
// TSFNode

namespace {
using TBeforeChangeMethods = internal::TX3DNodeMethods<TSFNodeBeforeValueChange>;
}  // namespace

// The slot is a member of TSFNode: its owner lies at a fixed offset before it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TSFNode& TSFNodeBeforeValueChangeSlot::Owner() const {
  // The arithmetic holds for a slot that is the OnBeforeValueChange member of a real TSFNode. A
  // slot copied to a local variable or placed in another class would yield a bogus owner.
  constexpr size_t Offset = offsetof(TSFNode, OnBeforeValueChange);
  return *reinterpret_cast<TSFNode*>(reinterpret_cast<char*>(const_cast<TSFNodeBeforeValueChangeSlot*>(this)) - Offset);
}
#pragma GCC diagnostic pop

// The callback lives in one of two forms: an index of an interned method (FBeforeChangeMethod, 0
// for none) or a heap copy owned through the rwBeforeChange word. Clear drops both, so it suits
// either state.
void TSFNodeBeforeValueChangeSlot::Clear() {
  TSFNode& F = Owner();
  F.FBeforeChangeMethod = 0;
  delete static_cast<TSFNodeBeforeValueChange*>(F.RareWord(TSFNode::rwBeforeChange));
  F.SetRareWord(TSFNode::rwBeforeChange, nullptr);
}

bool TSFNodeBeforeValueChangeSlot::Assigned() const {
  const TSFNode& F = Owner();
  return F.FBeforeChangeMethod || F.RareWord(TSFNode::rwBeforeChange);
}

TSFNodeBeforeValueChangeSlot& TSFNodeBeforeValueChangeSlot::operator=(const TSFNodeBeforeValueChange& Value) {
  if (!Value) {
    Clear();
    return *this;
  }
  TSFNode& F = Owner();
  // A method of the field's own parent node is stored as a 16-bit index, with the object implied
  // by the parent, which saves the heap copy. When Intern gives 0, or the callback belongs to
  // another object, the code below keeps a full copy instead.
  if (Value.IsMethodOf(F.ParentNodeX3D()))
    if (const uint16_t Index = TBeforeChangeMethods::Intern(Value)) {
      Clear();
      F.FBeforeChangeMethod = Index;
      return *this;
    }
  // The index goes first because Value() prefers it: a leftover index would hide the heap copy
  // stored next.
  F.FBeforeChangeMethod = 0;
  if (auto* Own = static_cast<TSFNodeBeforeValueChange*>(F.RareWord(TSFNode::rwBeforeChange)))
    *Own = Value;
  else
    F.SetRareWord(TSFNode::rwBeforeChange, new TSFNodeBeforeValueChange(Value));
  return *this;
}

TSFNodeBeforeValueChange TSFNodeBeforeValueChangeSlot::Value() const {
  const TSFNode& F = Owner();
  // The index is bound to whatever node is the parent now, so ParentNodeChanging has to convert it
  // before the parent changes.
  if (F.FBeforeChangeMethod) return TBeforeChangeMethods::Bound(F.FBeforeChangeMethod, F.ParentNodeX3D());
  if (auto* Own = static_cast<const TSFNodeBeforeValueChange*>(F.RareWord(TSFNode::rwBeforeChange))) return *Own;
  return TSFNodeBeforeValueChange();
}

void TSFNodeBeforeValueChangeSlot::operator()(TSFNode* Field, TX3DNode* NewValue) const {
  // Calls a local copy, so a callback that assigns or clears this slot does not destroy the
  // function object being run.
  const TSFNodeBeforeValueChange D = Value();
  D(Field, NewValue);
}

TSFNode::TSFNode(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name)
    : TX3DSingleField(StaticClassInfo(), ParentNode, Exposed, Name), FParentIsNode(AsNode(ParentNode) != nullptr) {}

TSFNode::TSFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name,
                 std::initializer_list<TX3DNodeClass> Allowed, TX3DNode* DefaultValue)
    : TSFNode(static_cast<TX3DNodeInterface*>(ParentNode), Exposed, Name) {
  // SetValue checks for cycles but not for allowed classes, so a default value outside Allowed is
  // neither refused nor reported here. The value is set before StoreValueAsDefault, which takes
  // the default from it.
  FAllowedChildrenMode = acClasses;
  FAllowedClasses.AddRange(Allowed);
  SetValue(DefaultValue);
  StoreValueAsDefault();
}

TSFNode::TSFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name, TX3DNodeClassesShared Allowed,
                 TX3DNode* DefaultValue)
    : TSFNode(static_cast<TX3DNodeInterface*>(ParentNode), Exposed, Name) {
  FAllowedChildrenMode = acClasses;
  FAllowedClasses = TX3DNodeClassesList(Allowed);
  SetValue(DefaultValue);
  StoreValueAsDefault();
}

TSFNode::TSFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name, const TClassInfo& AllowedFunctionality,
                 TX3DNode* DefaultValue)
    : TSFNode(static_cast<TX3DNodeInterface*>(ParentNode), Exposed, Name) {
  FAllowedChildrenMode = acFunctionality;
  // Keeps the address of the class info, not a copy, so AllowedFunctionality has to outlive the
  // field.
  SetRareWord(rwAllowedFunctionality, &AllowedFunctionality);
  SetValue(DefaultValue);
  StoreValueAsDefault();
}

TSFNode::~TSFNode() { ReleaseForDestruction(); }

// Safe to repeat: the callback, the value and the default are each tested first. The callback goes
// before the value, since SetValue(nullptr) would otherwise run it.
void TSFNode::ReleaseForDestruction() {
  // Once more from the destructor of a field inside a node that was torn down: nothing left.
  if (FBeforeChangeMethod || RareWord(rwBeforeChange)) OnBeforeValueChange = nullptr;  // no scene hooks while the field goes
  // Value and default are held separately, even when both are the same node, so each needs its own
  // release.
  if (FValue) SetValue(nullptr);
  if (DefaultValue()) SetDefaultValue(nullptr);
}

namespace {

// The nodes a node-valued field holds move to its new parent node: the old one's count is lost.
void MoveChildLinks(TX3DNode* OldParent, TX3DNodeInterface* NewParent, int32_t Links) {
  // Links counts the node references the field holds, not distinct nodes. With 2 links the old
  // parent gets -2 and the new one +2; with 0 neither parent is touched.
  if (Links == 0) return;
  if (OldParent) {
    OldParent->ChildLinksChanged(-Links);
    OldParent->ForgetChildLinks();
  }
  if (TX3DNode* New = AsNode(NewParent)) New->ChildLinksChanged(Links);
}

}  // namespace

void TSFNode::ParentNodeChanging(TX3DNodeInterface* NewValue) {
  // A hook bound to the old parent keeps it.
  if (FBeforeChangeMethod) {
    // Read while the old parent is still in place, because the index has no object of its own. The
    // heap copy made from it stays bound to the old parent. The rare word is free to take, as an
    // index and a heap copy are not kept together.
    const TSFNodeBeforeValueChange Hook = OnBeforeValueChange.Value();
    FBeforeChangeMethod = 0;
    SetRareWord(rwBeforeChange, new TSFNodeBeforeValueChange(Hook));
  }
  // A field with both a value and a default moves 2 links, matching the two Hold calls that
  // counted them.
  MoveChildLinks(ParentNodeX3D(), NewValue, (FValue ? 1 : 0) + (DefaultValue() ? 1 : 0));
  FParentIsNode = AsNode(NewValue) != nullptr;
}

// Registers the field with the node: as a parent field for a normal link, or just for notice of
// the node's destruction for a weak one. Both kinds count in the parent's child links. Node must
// not be null.
void TSFNode::Hold(TX3DNode* Node) {
  CountWrite();
  if (FWeakLink)
    Node->AddDestructionNotification(TNodeDestructionNotification(this, &TSFNode::DestructionNotification));
  else
    Node->AddParentField(this);
  if (TX3DNode* P = ParentNodeX3D()) P->ChildLinksChanged(1);
}

// Undoes one Hold and must see the same FWeakLink that Hold saw. Removing the parent field comes
// last, since a node with no holder left may be freed by it.
void TSFNode::Release(TX3DNode* Node) {
  CountWrite();
  if (TX3DNode* P = ParentNodeX3D()) P->ChildLinksChanged(-1);
  if (FWeakLink)
    Node->RemoveDestructionNotification(TNodeDestructionNotification(this, &TSFNode::DestructionNotification));
  else
    Node->RemoveParentField(this);
}

void TSFNode::SetValue(TX3DNode* NewValue) {
  if (NewValue == FValue) return;
  // A refused node leaves the old value in place, and the callback below is not run. Weak links
  // skip the test because they may point at an ancestor.
  if (NewValue && !FWeakLink && !AcceptedInField(ParentNodeX3D(), NewValue, *this)) return;
  // The callback runs while FValue is still the old node, so it can compare old and new. Setting
  // the value already held does not reach it.
  if (OnBeforeValueChange) OnBeforeValueChange(this, NewValue);
  TX3DNode* Old = FValue;
  // The new node is held first, so a node kept only inside the old one's subtree survives.
  if (NewValue) Hold(NewValue);
  FValue = NewValue;
  if (Old) Release(Old);
}

// Same order as SetValue, new node held before the old one is released, but OnBeforeValueChange is
// not called for a default.
void TSFNode::SetDefaultValue(TX3DNode* NewValue) {
  TX3DNode* Old = DefaultValue();
  if (NewValue == Old) return;
  if (NewValue && !FWeakLink && !AcceptedInField(ParentNodeX3D(), NewValue, *this)) return;
  if (NewValue) Hold(NewValue);
  SetRareWord(rwDefaultValue, NewValue);
  if (Old) Release(Old);
}

// Clears the pointers without Release, as the node is already going away and needs no
// unregistering. Value and default are checked apart: if both are this node, the parent loses 2
// links, and a second notice finds nothing to do.
void TSFNode::DestructionNotification(TX3DNode* Node) {
  if (!FWeakLink) return;
  TX3DNode* P = ParentNodeX3D();
  if (FValue == Node) {
    CountWrite();
    FValue = nullptr;
    if (P) P->ChildLinksChanged(-1);
  }
  if (DefaultValue() == Node) {
    SetRareWord(rwDefaultValue, nullptr);
    if (P) P->ChildLinksChanged(-1);
  }
}

// Hold and Release choose their registration by this flag. Changing it with a node assigned would
// make Release undo the wrong kind, hence the exception; callers empty the field first.
void TSFNode::SetWeakLink(bool Value) {
  if (Value == FWeakLink) return;
  if (FValue || DefaultValue())
    throw EInternalError("TSFNode.WeakLink cannot change when some node is already assigned");
  FWeakLink = Value;
}

bool TSFNode::NodeAllowed(const TX3DNode* Node) const {
  return AllowedBy(AllowedChildrenMode(), FAllowedClasses, AllowedFunctionality(), Node);
}

void TSFNode::WarningIfChildNotAllowed(const TX3DNode* Node) const {
  if (!NodeAllowed(Node)) WarnNotAllowed(Node, *this, ParentNodeX3D());
}

void* TSFNode::EnumerateValue(const TEnumerateChildrenFunction& Func) const {
  // Weak links are left out, so a walk over children does not follow one back up to an ancestor
  // and loop.
  if (FValue && !FWeakLink) return Func(ParentNodeX3D(), FValue);
  return nullptr;
}

void TSFNode::Send(TX3DNode* NewValue) {
  // The value travels in a temporary field of the same name and parent, which holds NewValue while
  // it is sent; this field's own value stays unchanged.
  TSFNode Temp(ParentNode(), false, X3DName());
  Temp.SetValue(NewValue);
  TX3DField::Send(Temp);
}

void TSFNode::Assign(const TX3DFileItem& Source) { AssignWithCopyState(static_cast<const TX3DFieldOrEvent&>(Source), nullptr); }

void TSFNode::AssignWithCopyState(const TX3DFieldOrEvent& Source, TX3DNodeDeepCopyState* CopyState) {
  const auto* S = dynamic_cast<const TSFNode*>(&Source);
  if (!S) {
    TX3DFileItem::Assign(Source);
    return;
  }
  // Without a CopyState the source's node itself is shared; with one, a deep copy is taken. Null
  // stays null.
  auto Copy = [&](TX3DNode* N) { return N && CopyState ? CopyState->DeepCopy(N) : N; };
  // The weak setting is taken over only for a deep copy. Value and default are emptied first
  // because SetWeakLink throws while either is assigned.
  if (CopyState && FWeakLink != S->FWeakLink) {
    SetValue(nullptr);
    SetDefaultValue(nullptr);
    SetWeakLink(S->FWeakLink);
  }
  SetDefaultValue(Copy(S->DefaultValue()));
  FDefaultValueExists = S->FDefaultValueExists;
  SetValue(Copy(S->FValue));
  AssignCommonState(*S);
}

void TSFNode::SaveToStreamValue(TX3DWriter& Writer) {
  if (!FValue) {
    Writer.Write("NULL");
    return;
  }
  // In the classic encoding the node goes on the same line as what precedes it, so its first
  // indent is dropped.
  if (Writer.Encoding() == encClassic) Writer.SkipNextIndent();
  SaveNode(FValue, Writer, NameForVersion(Writer));
}

void TSFNode::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  if (Lexer.TokenIsKeyword(kwNULL)) {
    SetValue(nullptr);
    Lexer.NextToken();
    return;
  }
  const TX3DParseNodeFunc ParseNode = GParseNode.load(std::memory_order_relaxed);
  if (!ParseNode) throw EX3DParserError(Lexer, "Cannot read a node here: the node reader is not available");
  bool AcceptedAncestor = false;
  // A weak link may name an ancestor still being read (a shadow map's light, written inside the
  // light).
  TX3DNode* N =
      ParseNode(Lexer, Reader, ParentNodeX3D(), this, true, FAutomaticWeakLink || FWeakLink, AcceptedAncestor);
  // The parser accepted a node that encloses this field. A normal link to it would be a cycle and
  // SetValue would refuse it, so the field turns weak first, emptied because SetWeakLink demands
  // that.
  if (AcceptedAncestor && !FWeakLink) {
    SetValue(nullptr);
    SetWeakLink(true);
  }
  SetValue(N);
  // Tests FValue and not N, since SetValue may have refused N. A node of a class that is not
  // allowed is only warned about and stays in the field.
  if (FValue) WarningIfChildNotAllowed(FValue);
}

// Nodes compare by identity: two separate nodes with equal contents differ. SameValue makes the
// same comparison without the base class's conditions.
bool TSFNode::EqualsField(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TSFNode*>(&Other);
  return TX3DSingleField::EqualsField(Other) && O && O->FValue == FValue;
}

bool TSFNode::SameValue(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TSFNode*>(&Other);
  return O && O->FValue == FValue;
}

void TSFNode::CopyValueFrom(const TX3DField& Source) {
  const auto* S = dynamic_cast<const TSFNode*>(&Source);
  if (!S) RaiseAssignInvalidClass(Source);
  TX3DSingleField::CopyValueFrom(Source);
  SetValue(S->FValue);
}

// ---------------------------------------------------------------------------------------------
// TMFNode

TMFNode::TMFNode(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name)
    : TX3DMultField(StaticClassInfo(), ParentNode, Exposed, Name), FParentIsNode(AsNode(ParentNode) != nullptr) {}

TMFNode::TMFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name,
                 std::initializer_list<TX3DNodeClass> Allowed)
    : TMFNode(static_cast<TX3DNodeInterface*>(ParentNode), Exposed, Name) {
  FAllowedChildrenMode = acClasses;
  FAllowedClasses.AddRange(Allowed);
  // The default is the empty list, so marking it as existing is enough and no default list is
  // allocated.
  FDefaultValueExists = true;
}

TMFNode::TMFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name, TX3DNodeClassesShared Allowed)
    : TMFNode(static_cast<TX3DNodeInterface*>(ParentNode), Exposed, Name) {
  FAllowedChildrenMode = acClasses;
  FAllowedClasses = TX3DNodeClassesList(Allowed);
  FDefaultValueExists = true;
}

TMFNode::TMFNode(TX3DNode* ParentNode, bool Exposed, const std::string& Name, const TClassInfo& AllowedFunctionality)
    : TMFNode(static_cast<TX3DNodeInterface*>(ParentNode), Exposed, Name) {
  FAllowedChildrenMode = acFunctionality;
  SetRareWord(rwAllowedFunctionality, &AllowedFunctionality);
  FDefaultValueExists = true;
}

TMFNode::~TMFNode() {
  ReleaseForDestruction();
  // The list object is deleted after its nodes are released, and the word is cleared so that
  // nothing finds the freed list.
  delete DefaultItemsList();
  SetRareWord(rwDefaultItems, nullptr);
}

void TMFNode::ReleaseForDestruction() {
  ReleaseList(FItems);
  if (TX3DNodeList* D = DefaultItemsList()) ReleaseList(*D);
}

void TMFNode::ParentNodeChanging(TX3DNodeInterface* NewValue) {
  int32_t Links = 0;
  // Counts entries, not distinct nodes, and skips nulls: items A, null, A with a default list of B
  // make 3 links, as HoldNode ran three times.
  for (const TX3DNode* N : FItems.Raw()) Links += N ? 1 : 0;
  if (const TX3DNodeList* D = DefaultItemsList())
    for (const TX3DNode* N : D->Raw()) Links += N ? 1 : 0;
  MoveChildLinks(ParentNodeX3D(), NewValue, Links);
  FParentIsNode = AsNode(NewValue) != nullptr;
}

void TMFNode::HoldNode(TX3DNode* Node) {
  CountWrite();
  Node->AddParentField(this);
  if (TX3DNode* P = ParentNodeX3D()) P->ChildLinksChanged(1);
}

void TMFNode::ReleaseNode(TX3DNode* Node) {
  CountWrite();
  if (TX3DNode* P = ParentNodeX3D()) P->ChildLinksChanged(-1);
  Node->RemoveParentField(this);
}

// Most callers can read this without a null check: when no default list was allocated, one shared
// empty list is returned, so it must not be modified.
const TX3DNodeList& TMFNode::DefaultItems() const {
  static const TX3DNodeList None;
  const TX3DNodeList* D = DefaultItemsList();
  return D ? *D : None;
}

void TMFNode::ReleaseList(TX3DNodeList& List) {
  // Taken out first: a node freed here may not see itself in the list.
  std::vector<TX3DNode*> Old;
  Old.swap(List.Raw());
  // Each node is fetched while the ones before it go: first what tells its class and holders,
  // then all of it when this list is likely its last holder.
  const size_t Count = Old.size();
  if (Count > 0 && Old[0]) Old[0]->PrefetchForRelease();
  if (Count > 1 && Old[1]) Old[1]->PrefetchForRelease();
  // With three nodes, the first round prefetches the third for release and the second for teardown
  // if this is its one parent field, then releases the first. Nodes further on are still alive,
  // since each entry keeps its own hold until its turn.
  for (size_t I = 0; I < Count; ++I) {
    if (I + 2 < Count && Old[I + 2]) Old[I + 2]->PrefetchForRelease();
    if (I + 1 < Count && Old[I + 1] && Old[I + 1]->ParentFieldsCount() == 1) Old[I + 1]->PrefetchForTeardown();
    if (TX3DNode* N = Old[I]) ReleaseNode(N);
  }
}

void TMFNode::SetCount(int64_t NewCount) {
  if (NewCount < 0 || NewCount > INT32_MAX) RaiseArgumentOutOfRange();
  std::vector<TX3DNode*>& Raw = FItems.Raw();
  // Entries are taken off the end before their release, so a node being freed is no longer in the
  // list.
  while (static_cast<int64_t>(Raw.size()) > NewCount) {
    TX3DNode* N = Raw.back();
    Raw.pop_back();
    if (N) ReleaseNode(N);
  }
  // Growing pads with nulls: from 2 to 4 entries adds two empty ones. This is why the loops over
  // items test for null.
  Raw.resize(static_cast<size_t>(NewCount), nullptr);
  CountWrite();
}

bool TMFNode::Add(TX3DNode* Node) { return Insert(FItems.Count(), Node); }

bool TMFNode::Insert(int32_t Index, TX3DNode* Node) {
  if (!Node) throw EX3DError("Cannot add nil node to an MFNode field " + DescriptiveName());
  if (Index < 0 || Index > FItems.Count()) RaiseArgumentOutOfRange();
  // On false the list is unchanged and Node is not held, so the caller has to deal with it, as
  // ReadValue does.
  if (!AcceptedInField(ParentNodeX3D(), Node, *this)) return false;
  if (Index == FItems.Count())
    FItems.Add(Node);
  else
    FItems.Insert(Index, Node);
  HoldNode(Node);
  return true;
}

void TMFNode::Delete(int32_t Index) {
  TX3DNode* N = FItems.Items(Index);
  FItems.Raw().erase(FItems.Raw().begin() + Index);
  if (N) ReleaseNode(N);
}

// Removes a single occurrence, so a node listed twice stays once. Returns the index it had, or a
// negative number when it was not found.
int32_t TMFNode::Remove(const TX3DNode* Node) {
  const int32_t I = FItems.IndexOf(const_cast<TX3DNode*>(Node));
  if (I >= 0) Delete(I);
  return I;
}

// A null entry is removed as well and returned as null.
TX3DNode* TMFNode::Extract(int32_t Index) {
  CountWrite();
  TX3DNode* N = FItems.Items(Index);
  FItems.Raw().erase(FItems.Raw().begin() + Index);
  if (N) {
    // Unheld but alive: the caller owns it now.
    N->KeepExistingBegin();
    ReleaseNode(N);
    N->KeepExistingEnd();
  }
  return N;
}

void TMFNode::Replace(int32_t Index, TX3DNode* Node) {
  if (!Node) throw EX3DError("Cannot add nil node to an MFNode field " + DescriptiveName());
  TX3DNode* Old = FItems.Items(Index);
  if (Old == Node) return;
  if (!AcceptedInField(ParentNodeX3D(), Node, *this)) return;
  // The new node is held before the old one is released, so it survives when the old node's
  // subtree was its last holder.
  HoldNode(Node);
  FItems.Raw()[static_cast<size_t>(Index)] = Node;
  if (Old) ReleaseNode(Old);
}

void TMFNode::ClearItems() { ReleaseList(FItems); }

// Replaces Target by the nodes of Source, or by deep copies of them. Nulls and refused nodes are
// dropped, so A, null, B becomes A, B and indexes may shift.
void TMFNode::HoldInto(TX3DNodeList& Target, const TX3DNodeList& Source, TX3DNodeDeepCopyState* CopyState) {
  // Assigning a list to itself changes nothing unless copies are wanted; then Source is read to
  // its end before Target is swapped.
  if (&Target == &Source && !CopyState) return;
  std::vector<TX3DNode*> New;
  New.reserve(Source.Raw().size());
  for (TX3DNode* N : Source.Raw()) {
    if (!N) continue;
    if (CopyState) N = CopyState->DeepCopy(N);
    if (!AcceptedInField(ParentNodeX3D(), N, *this)) continue;
    HoldNode(N);
    New.push_back(N);
  }
  // The new nodes are held before the old ones let go.
  std::vector<TX3DNode*> Old;
  Old.swap(Target.Raw());
  Target.Raw().swap(New);
  for (TX3DNode* N : Old)
    if (N) ReleaseNode(N);
}

void TMFNode::AssignItems(const TX3DNodeList& List, TX3DNodeDeepCopyState* CopyState) {
  HoldInto(FItems, List, CopyState);
}

void TMFNode::AssignDefaultItems(const TX3DNodeList& List, TX3DNodeDeepCopyState* CopyState) {
  TX3DNodeList* D = DefaultItemsList();
  if (!D) {
    // An absent list already means an empty default, so none is allocated. An existing list is
    // still emptied by HoldInto.
    if (List.Count() == 0) return;
    D = new TX3DNodeList();
    SetRareWord(rwDefaultItems, D);
  }
  HoldInto(*D, List, CopyState);
}

bool TMFNode::NodeAllowed(const TX3DNode* Node) const {
  return AllowedBy(AllowedChildrenMode(), FAllowedClasses, AllowedFunctionality(), Node);
}

void TMFNode::WarningIfChildNotAllowed(const TX3DNode* Node) const {
  if (!NodeAllowed(Node)) WarnNotAllowed(Node, *this, ParentNodeX3D());
}

void TMFNode::Send(const TX3DNodeList& Nodes) {
  TMFNode Temp(ParentNode(), false, X3DName());
  Temp.AssignItems(Nodes);
  TX3DField::Send(Temp);
}

void TMFNode::Assign(const TX3DFileItem& Source) {
  AssignWithCopyState(static_cast<const TX3DFieldOrEvent&>(Source), nullptr);
}

void TMFNode::AssignWithCopyState(const TX3DFieldOrEvent& Source, TX3DNodeDeepCopyState* CopyState) {
  const auto* S = dynamic_cast<const TMFNode*>(&Source);
  if (!S) {
    TX3DFileItem::Assign(Source);
    return;
  }
  AssignDefaultItems(S->DefaultItems(), CopyState);
  FDefaultValueExists = S->FDefaultValueExists;
  AssignItems(S->FItems, CopyState);
  AssignCommonState(*S);
}

void TMFNode::SaveToStreamValue(TX3DWriter& Writer) {
  const std::string Container = NameForVersion(Writer);
  switch (Writer.Encoding()) {
    case encClassic: {
      // The form depends on the non-null entries, as nulls are not written: A, null counts 1 and
      // is written as a bare node without brackets.
      int32_t Count = 0;
      for (TX3DNode* N : FItems) Count += N ? 1 : 0;
      if (Count == 0) {
        Writer.Write("[]");
      } else if (Count == 1) {
        Writer.SkipNextIndent();
        for (TX3DNode* N : FItems)
          if (N) SaveNode(N, Writer, Container);
      } else {
        Writer.Writeln("[");
        Writer.IncIndent();
        for (TX3DNode* N : FItems)
          if (N) SaveNode(N, Writer, Container);
        Writer.DecIndent();
        Writer.WriteIndent("]");
      }
      break;
    }
    case encXml:
      // XML needs no list marks: the nodes follow one another, and an empty list writes nothing.
      for (TX3DNode* N : FItems)
        if (N) SaveNode(N, Writer, Container);
      break;
    default: throw EInternalError("TMFNode.SaveToStreamValue Encoding?");
  }
}

void TMFNode::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  // Reading replaces the old items instead of adding to them.
  ClearItems();
  const TX3DParseNodeFunc ParseNode = GParseNode.load(std::memory_order_relaxed);
  if (!ParseNode) throw EX3DParserError(Lexer, "Cannot read a node here: the node reader is not available");
  auto ReadOne = [&]() {
    bool AcceptedAncestor = false;
    TX3DNode* N = ParseNode(Lexer, Reader, ParentNodeX3D(), this, false, false, AcceptedAncestor);
    if (N) {
      // Add returns false for a node that would make a cycle. This field does not hold it then, so
      // it is freed unless something else uses it.
      if (Add(N))
        WarningIfChildNotAllowed(N);
      else
        N->FreeIfUnused();
    }
  };
  if (Lexer.Token == tokOpenSquare) {
    Lexer.NextToken();
    while (Lexer.Token != tokCloseSquare) {
      // At the end of the input no closing bracket can come. Requiring it here raises the parse
      // error instead of looping on.
      if (Lexer.Token == tokEnd) Lexer.RequireToken(tokCloseSquare);
      // A list in brackets mostly holds a few nodes: room for them at once.
      if (FItems.Count() == 0) FItems.Raw().reserve(4);
      ReadOne();
    }
    Lexer.NextToken();
  } else {
    ReadOne();
  }
}

bool TMFNode::EqualsField(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TMFNode*>(&Other);
  return TX3DMultField::EqualsField(Other) && O && O->FItems.Equals(FItems);
}

bool TMFNode::SameValue(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TMFNode*>(&Other);
  return O && O->FItems.Equals(FItems);
}

void TMFNode::CopyValueFrom(const TX3DField& Source) {
  const auto* S = dynamic_cast<const TMFNode*>(&Source);
  if (!S) RaiseAssignInvalidClass(Source);
  TX3DMultField::CopyValueFrom(Source);
  // The nodes are shared with Source, not copied, and null entries are left out by HoldInto.
  AssignItems(S->FItems);
}

// ---------------------------------------------------------------------------------------------
// Change counters of a node and the nodes below it

void AddChangeCounterWords(std::vector<uint64_t>& Words, const TX3DNode* Node, int32_t Depth) {
  EachChangeCounterWord(Node, Depth, [&Words](const TX3DNode*, uint64_t W) {
    Words.push_back(W);
    // True keeps the walk going, so the words of all visited nodes are recorded in visiting order.
    return true;
  });
}

// Compares during the walk, without building a second list, and stops at the first difference.
// Depth must be the one used for recording.
bool SameChangeCounterWords(const std::vector<uint64_t>& Words, const TX3DNode* Node, int32_t Depth) {
  size_t Next = 0;
  auto Same = [&Words, &Next](const TX3DNode*, uint64_t W) { return Next < Words.size() && Words[Next++] == W; };
  // The final count catches a walk that yields fewer words. For recorded 5, 7 a walk giving just 5
  // ends with Next at 1, not 2; a walk giving 5, 7, 9 fails at the third word, where Next is no
  // longer below the size.
  return EachChangeCounterWord(Node, Depth, Same) && Next == Words.size();
}

}  // namespace tavrel
