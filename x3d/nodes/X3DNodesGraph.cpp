// Walks over the graph below a node: enumeration, search, traversal with the traverse state,
// replacing children, and the deep copy.
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DNodeNames.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Children

void* TX3DNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  // Base version: visits just the VRML 1.0 children. A non-null result from Func ends the
  // enumeration at once and is handed back unchanged; null means go on. The searches below stop
  // early by this same convention.
  for (int32_t I = 0; I < Vrml1ChildrenCount(); ++I)
    if (void* R = Func(this, Vrml1ChildrenList()->Items(I))) return R;
  return nullptr;
}

// Picks the enumeration by the field's dynamic type. A null Field, or a field that holds no nodes,
// fails both casts and gives nullptr, the same result as an enumeration that nothing stopped.
void* TX3DNode::EnumerateField(TX3DField* Field, TX3DNode* Parent, const TEnumerateChildrenFunction& Func) {
  if (auto* SF = dynamic_cast<TSFNode*>(Field)) return SF->EnumerateValue(Func);
  if (auto* MF = dynamic_cast<TMFNode*>(Field)) return MF->EnumerateItems(Func);
  return nullptr;
}

// Visits children whether or not they are active, in a fixed order: VRML 1.0 children, single-node
// fields, multi-node fields, then the prototype's source and helper nodes. Searches that return
// the first match depend on this order.
void* TX3DNode::AllChildren(const TEnumerateChildrenFunction& Func) {
  for (int32_t I = 0; I < Vrml1ChildrenCount(); ++I)
    if (void* R = Func(this, Vrml1ChildrenList()->Items(I))) return R;
  for (int32_t I = 0; I < SFNodeFieldsCount(); ++I)
    if (void* R = SFNodeFields(I)->EnumerateValue(Func)) return R;
  for (int32_t I = 0; I < MFNodeFieldsCount(); ++I)
    if (void* R = MFNodeFields(I)->EnumerateItems(Func)) return R;
  if (FIsPrototypeInstance) {
    if (TX3DNode* Source = PrototypeSourceNode())
      if (void* R = Func(this, Source)) return R;
    // The flag breaks recursion: if walking the helper node leads back to this instance, the inner
    // call skips the helper instead of descending into it again without end.
    if (PrototypeHelperNode() && !FEnumeratingPrototypeHelpers) {
      FEnumeratingPrototypeHelpers = true;
      void* R = nullptr;
      try {
        R = Func(this, PrototypeHelperNode());
      } catch (...) {
        // The flag must be cleared when the callback throws too, or later enumerations of this
        // node would silently leave out the helper.
        FEnumeratingPrototypeHelpers = false;
        throw;
      }
      FEnumeratingPrototypeHelpers = false;
      if (R) return R;
    }
  }
  return nullptr;
}

void* TX3DNode::EnumerateChildren(const TEnumerateChildrenFunction& Func, bool OnlyActive) {
  return OnlyActive ? EnumerateActiveChildren(Func) : AllChildren(Func);
}

// ---------------------------------------------------------------------------------------------
// Depth-first walks

namespace {
// Carries the callback and the active/all choice through the recursion. Visit tests a node and
// then enumerates its children with Child as the callback, which calls Visit again. It keeps a
// pointer to the caller's Func, so it must not outlive the search.
struct TSearch {
  const TX3DNodeSearchProc* Func;
  bool OnlyActive;
  void* Child(TX3DNode* Parent, TX3DNode* Node) { return Visit(Node); }
  void* Visit(TX3DNode* Node) {
    // Pre-order: a node is tested before its children, so a match on a parent wins over matches
    // below it. The non-null result passes up through the nested enumerations, ending them all.
    if (void* R = (*Func)(Node)) return R;
    return Node->EnumerateChildren(TEnumerateChildrenFunction(this, &TSearch::Child), OnlyActive);
  }
};
}  // namespace

// The search begins with this node itself, not with its children. A node reachable by several
// paths is visited once per path, since nothing records the visited nodes.
void* TX3DNode::SearchNodes(const TX3DNodeSearchProc& Func, bool OnlyActive) {
  TSearch S{&Func, OnlyActive};
  return S.Visit(this);
}

void TX3DNode::EnumerateNodes(const TX3DNodeProc& Proc, bool OnlyActive) {
  SearchNodes(TX3DNodeSearchProc::FromCallable(&Proc,
                                               [&Proc](TX3DNode* N) -> void* {
                                                 Proc(N);
                                                 // Null keeps the search going, so Proc sees all the
                                                 // nodes reached; there is no way for it to stop the
                                                 // walk early.
                                                 return nullptr;
                                               }),
              OnlyActive);
}

void TX3DNode::EnumerateNodes(const TClassInfo& NodeClass, const TX3DNodeProc& Proc, bool OnlyActive) {
  SearchNodes(TX3DNodeSearchProc::FromCallable(&Proc,
                                               [&](TX3DNode* N) -> void* {
                                                 // Nodes of other classes are passed over, but their
                                                 // children are still walked, so matches below them
                                                 // are found.
                                                 if (N->InheritsFrom(NodeClass)) Proc(N);
                                                 return nullptr;
                                               }),
              OnlyActive);
}

// Returns the first node in pre-order that is of NodeClass or a descendant, possibly this node, or
// nullptr. The cast back from void* is valid because the callback returns a TX3DNode*; returning a
// pointer to another type there would break it.
TX3DNode* TX3DNode::FindNode(const TClassInfo& NodeClass, bool OnlyActive) {
  return static_cast<TX3DNode*>(SearchNodes(
      TX3DNodeSearchProc::FromCallable(&NodeClass,
                                       [&](TX3DNode* N) -> void* { return N->InheritsFrom(NodeClass) ? N : nullptr; }),
      OnlyActive));
}

// Class and name must both match on one node. A node with the right name but another class does
// not end the search, so a later node of the same name can still be found.
TX3DNode* TX3DNode::SearchNodeByName(const TClassInfo& NodeClass, const std::string& Name, bool OnlyActive) {
  return static_cast<TX3DNode*>(SearchNodes(TX3DNodeSearchProc::FromCallable(&Name,
                                                                             [&](TX3DNode* N) -> void* {
                                                                               return N->InheritsFrom(NodeClass) &&
                                                                                              N->X3DName() == Name
                                                                                          ? N
                                                                                          : nullptr;
                                                                             }),
                                            OnlyActive));
}

// Two options steer this: fnOnlyActive limits the walk to active children, and fnNilOnMissing
// turns a miss into nullptr. Without fnNilOnMissing a miss throws EX3DNotFound, so the result is
// then non-null.
TX3DNode* TX3DNode::FindNodeByName(const TClassInfo& NodeClass, const std::string& Name, TFindNodeOptions Options) {
  TX3DNode* R = SearchNodeByName(NodeClass, Name, Options.Contains(fnOnlyActive));
  if (!R && !Options.Contains(fnNilOnMissing))
    throw EX3DNotFound(Format("Node name \"%s\" of class \"%s\" not found", Name, std::string(NodeClass.Name)));
  return R;
}

// Compares by identity, not by name or content. The walk starts at this node, so asking a node
// about itself gives true.
bool TX3DNode::IsNodePresent(const TX3DNode* Node, bool OnlyActive) {
  return SearchNodes(TX3DNodeSearchProc::FromCallable(
                         Node, [Node](TX3DNode* N) -> void* { return N == Node ? N : nullptr; }),
                     OnlyActive) != nullptr;
}

void TX3DNode::ClearSceneReferences() {
  // Passing false takes in inactive children as well; otherwise nodes in unselected parts of the
  // graph would keep pointing at the scene.
  EnumerateNodes(TX3DNodeProc::FromCallable(this, [](TX3DNode* N) { N->SetScene(nullptr); }), false);
}

// ---------------------------------------------------------------------------------------------
// Replacing children

int32_t TX3DNode::EnumerateReplaceChildren(const TEnumerateReplaceNodesFunction& Func) {
  // Counts replacements and removals in the whole subgraph. Func receives the child by reference
  // and may leave it, set another node, or set nullptr. A child left as it was is descended into;
  // a new one is not, so Func isn't called on the replacement's own children here.
  int32_t Result = 0;
  // VRML 1.0 children
  int32_t I = 0;
  // The index moves on except after a removal, when the next child slides into the same place.
  // With children A, B, C and B removed at I = 1, C is at index 1 in the next round; advancing
  // would skip it.
  while (I < Vrml1ChildrenCount()) {
    TX3DNode* Old = Vrml1ChildrenList()->Items(I);
    TX3DNode* New = Old;
    Func(this, New);
    if (New == Old) {
      Result += Old->EnumerateReplaceChildren(Func);
      ++I;
    } else {
      ++Result;
      if (New) {
        // Held before the old child lets go.
        ReplaceVrml1Child(I, New);
        ++I;
      } else {
        RemoveVrml1Child(I);
      }
    }
  }
  for (int32_t F = 0; F < SFNodeFieldsCount(); ++F) {
    TSFNode* SF = SFNodeFields(F);
    TX3DNode* Old = SF->Value();
    // Weak links are left alone, neither offered to Func nor descended into. They may point back
    // up the graph, where following them could recurse without end.
    if (!Old || SF->WeakLink()) continue;
    TX3DNode* New = Old;
    Func(this, New);
    if (New == Old) {
      Result += Old->EnumerateReplaceChildren(Func);
    } else {
      // A single-node field has a place for null, so removal and replacement are the same
      // assignment here, unlike in the lists.
      SF->SetValue(New);
      ++Result;
    }
  }
  for (int32_t F = 0; F < MFNodeFieldsCount(); ++F) {
    TMFNode* MF = MFNodeFields(F);
    int32_t J = 0;
    while (J < MF->Count()) {
      TX3DNode* Old = MF->Items(J);
      // Null items keep their place in the list and are not offered to Func.
      if (!Old) {
        ++J;
        continue;
      }
      TX3DNode* New = Old;
      Func(this, New);
      if (New == Old) {
        Result += Old->EnumerateReplaceChildren(Func);
        ++J;
      } else {
        ++Result;
        if (New) {
          MF->Replace(J, New);
          ++J;
        } else {
          // J stays put, because the following item now has this index.
          MF->Delete(J);
        }
      }
    }
  }
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Traversal

void TX3DNode::PrototypeTraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  // A counter rather than a flag, so prototypes can nest: 0 to 1 at the outer one, 2 at an inner
  // one, and back to 1 on leaving it. Begin and End must run with the same state on top of the
  // stack, or the wrong counter is changed.
  ++StateStack->Top()->InsidePrototype;
}

void TX3DNode::PrototypeTraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
  --StateStack->Top()->InsidePrototype;
}

// One traversal in progress. Traverse handles a node: begin step, callback, state step, children,
// end step; Children enumerates below a node and returns to Traverse through Child. The stack,
// class and callback are borrowed from the caller and must outlive the walk. ParentInfo always
// describes the parent of the node being handled.
class TX3DGraphWalk {
 public:
  TX3DGraphWalk(TX3DGraphTraverseStateStack* AStack, const TClassInfo* ANodeClass, const TTraversingFunc* AFunc,
                const TTraverseParentInfo* AParentInfo)
      : Stack(AStack), NodeClass(ANodeClass), Func(AFunc), ParentInfo(AParentInfo),
        FChildFunc(this, &TX3DGraphWalk::Child) {}

  TX3DGraphTraverseStateStack* Stack;
  const TClassInfo* NodeClass;
  const TTraversingFunc* Func;
  const TTraverseParentInfo* ParentInfo;

  void* Child(TX3DNode* Parent, TX3DNode* Node) { return Traverse(Node); }

  void* Children(TX3DNode* Node) { return Children(Node, ckGeneral); }

  // Kind: how nodes of Node's class enumerate their traversed children (see TChildrenKind).
  void* Children(TX3DNode* Node, uint8_t Kind) {
    // Without VRML 1.0 children, a node of a class that has no others enumerates nothing; a
    // Shape without geometry enumerates nothing.
    if (Kind == ckVrml1Only && Node->Vrml1ChildrenCount() == 0) return nullptr;
    // The casts by Kind are valid because Kind comes from an exact class match in ChildrenKindOf,
    // or is ckGeneral, which casts nothing.
    if (Kind == ckShape && !static_cast<TAbstractShapeNode*>(Node)->TraversedGeometry()) return nullptr;
    // A link in a chain of parents that lives on the call stack: for a node two levels down,
    // ParentInfo leads to its parent, then to its grandparent. Callbacks may follow it during the
    // call but must not keep the pointer.
    TTraverseParentInfo Info{Node, ParentInfo};
    const TTraverseParentInfo* Previous = ParentInfo;
    ParentInfo = &Info;
    void* R = nullptr;
    try {
      R = Kind == ckTransform ? TransformChildren(static_cast<TTransformNode*>(Node))
                              : Node->EnumerateTraversedChildren(FChildFunc);
    } catch (...) {
      // Restored on the exception path too, since ParentInfo would otherwise point to the Info
      // that is about to go out of scope.
      ParentInfo = Previous;
      throw;
    }
    ParentInfo = Previous;
    return R;
  }

  // Begin stays outside the try block, so if it throws, End is not run for this node. Once Begin
  // has returned, End runs on each way out: normal, stopped by the callback, or by an exception.
  void* Traverse(TX3DNode* Node) {
    // Held as a copy, not as a reference into the cache: traversing the children may overwrite the
    // cache entry before End needs the facts.
    TClassFacts Facts = FactsOf(Node);
    Begin(Node, Facts.Children);
    // The facts as they are after the node's first step (which might change the VRML 1.0 state
    // classes).
    if (FCacheGeneration != Vrml1StateClassesGeneration()) Facts = FactsOf(Node);
    void* R = nullptr;
    try {
      bool IntoChildren = true;
      // The callback runs before the node's state step, so it sees the state as Begin left it. A
      // non-null result skips both the state step and the children. Clearing IntoChildren skips
      // just the children; the state step still runs.
      if (Facts.Reported) R = (*Func)(Node, Stack, ParentInfo, IntoChildren);
      if (!R) {
        ApplyState(Node, Facts.Children);
        if (IntoChildren) R = Children(Node, Facts.Children);
      }
    } catch (...) {
      End(Node, Facts.Children);
      throw;
    }
    End(Node, Facts.Children);
    // Done after End, so the node is recorded in the state that is on top once its own steps are
    // finished, where nodes traversed later can find it. A walk that was stopped leaves the slot
    // as it was.
    if (!R && Facts.Vrml1Slot >= 0) Stack->Top()->Vrml1State().SetSlot(Facts.Vrml1Slot, Node);
    return R;
  }

 private:
  // Whether nodes of a class are instances of NodeClass, and their VRML 1.0 state slot: found
  // once per class and traversal (a graph has few classes, and the class chain is long).
  // How the nodes of a class are traversed: through their virtual methods, or (for classes
  // known here, whose methods these steps call or repeat exactly) directly.
  enum TChildrenKind : uint8_t {
    ckGeneral,
    // Transform: the items of its children field.
    ckTransform,
    // The lights: only the VRML 1.0 children, as TX3DNode enumerates them, and the traversal
    // steps of TAbstractLightNode.
    ckVrml1Only,
    // Shape: the traversal steps of TAbstractShapeNode, its children only with a geometry.
    ckShape
  };
  // Compares class pointers for identity, so a descendant of these classes gets ckGeneral. It may
  // override the traversal methods, and the direct calls would bypass its overrides. Changing
  // those methods in the classes named here means checking the matching steps below too.
  static uint8_t ChildrenKindOf(const TClassInfo* C) {
    if (!internal::X3DTraverseDirectPaths) return ckGeneral;
    if (C == &TTransformNode::StaticClassInfo()) return ckTransform;
    if (C == &TDirectionalLightNode::StaticClassInfo() || C == &TPointLightNode::StaticClassInfo() ||
        C == &TSpotLightNode::StaticClassInfo())
      return ckVrml1Only;
    if (C == &TShapeNode::StaticClassInfo()) return ckShape;
    return ckGeneral;
  }

  // The node's traversal steps; for the classes known here the methods their classes have,
  // called directly.
  void Begin(TX3DNode* Node, uint8_t Kind) {
    // The qualified calls skip virtual dispatch. Begin, ApplyState and End must be given the same
    // Kind for a node, because the Transform pair does its pushing and popping as a unit.
    if (Kind == ckTransform)
      static_cast<TTransformNode*>(Node)->TraverseBeginPushed(Stack);
    else if (Kind == ckVrml1Only)
      static_cast<TAbstractLightNode*>(Node)->TAbstractLightNode::TraverseBegin(Stack);
    else if (Kind == ckShape)
      static_cast<TAbstractShapeNode*>(Node)->TAbstractShapeNode::TraverseBegin(Stack);
    else
      Node->TraverseBegin(Stack);
  }
  void ApplyState(TX3DNode* Node, uint8_t Kind) {
    // Transform and Shape have no step of their own here.
    if (Kind == ckTransform || Kind == ckShape) return;
    if (Kind == ckVrml1Only)
      static_cast<TAbstractLightNode*>(Node)->TAbstractLightNode::TraverseApplyState(Stack);
    else
      Node->TraverseApplyState(Stack);
  }
  // Must undo exactly what Begin did for the same Kind. The lights have no end step of their own
  // in this scheme, so the base class method is named directly.
  void End(TX3DNode* Node, uint8_t Kind) {
    if (Kind == ckTransform)
      static_cast<TTransformNode*>(Node)->TraverseEndPushed(Stack);
    else if (Kind == ckVrml1Only)
      Node->TX3DNode::TraverseEnd(Stack);
    else if (Kind == ckShape)
      static_cast<TAbstractShapeNode*>(Node)->TAbstractShapeNode::TraverseEnd(Stack);
    else
      Node->TraverseEnd(Stack);
  }

  // TTransformNode::EnumerateActiveChildren with Child as the callback: by index, since a
  // traversal may change the list; null items skipped.
  void* TransformChildren(TTransformNode* Node) {
    const TX3DNodeList& Items = Node->TraversedChildren().ItemsList();
    // Count and Raw() are read afresh in each round, so a callback that makes the list grow or
    // reallocate does not leave a stale bound or pointer here.
    for (int32_t I = 0; I < Items.Count(); ++I)
      if (TX3DNode* N = Items.Raw()[static_cast<size_t>(I)])
        if (void* R = Traverse(N)) return R;
    return nullptr;
  }

  // What the walk needs to know about a node's class. Vrml1Slot is -1 for classes that have no
  // place in the VRML 1.0 state; Reported says whether the callback is called for them.
  struct TClassFacts {
    const TClassInfo* Class = nullptr;
    bool Reported = false;
    uint8_t Children = ckGeneral;
    int32_t Vrml1Slot = -1;
  };

  // Looks the class up in a small cache and fills an entry on a miss. A changed generation empties
  // the cache first, since the slots stored in it may no longer hold.
  TClassFacts FactsOf(const TX3DNode* Node) {
    const TClassInfo* C = &Node->ClassInfo();
    const uint32_t Generation = Vrml1StateClassesGeneration();
    // The slot follows SetVrml1StateClasses, even from a callback of this traversal.
    if (FCacheGeneration == Generation) {
      for (size_t I = 0; I < FCached; ++I)
        if (FCache[I].Class == C) return FCache[I];
    } else {
      FCached = 0;
      FNextReplaced = 0;
      FCacheGeneration = Generation;
    }
    size_t I = FCached;
    if (FCached < CacheSize) {
      ++FCached;
    } else {
      // When full, entries are replaced in turn. With 8 classes cached, a ninth overwrites entry
      // 0, a tenth entry 1, and after entry 7 it starts again at 0.
      I = FNextReplaced;
      FNextReplaced = (FNextReplaced + 1) % CacheSize;
    }
    TClassFacts& F = FCache[I];
    F.Class = C;
    F.Reported = C->InheritsFrom(*NodeClass);
    F.Vrml1Slot = NodeTraversalFacts(Node).Vrml1Slot;
    F.Children = ChildrenKindOf(C);
    return F;
  }
  static constexpr size_t CacheSize = 8;
  // Made once for the whole walk: every node's children are enumerated with it.
  const TEnumerateChildrenFunction FChildFunc;
  TClassFacts FCache[CacheSize];
  size_t FCached = 0;
  size_t FNextReplaced = 0;
  uint32_t FCacheGeneration = 0;
};

// Works on the caller's stack without pushing a state of its own, so the caller decides what state
// the node starts from. ParentInfo may be null for a root.
void* TX3DNode::TraverseWithStack(TX3DGraphTraverseStateStack* StateStack, const TClassInfo& NodeClass,
                                  const TTraversingFunc& Func, const TTraverseParentInfo* ParentInfo) {
  TX3DGraphWalk W{StateStack, &NodeClass, &Func, ParentInfo};
  return W.Traverse(this);
}

// Skips this node's own begin, state and end steps and its callback; the caller must have prepared
// the state. The children still see this node as their parent.
void* TX3DNode::TraverseIntoChildren(TX3DGraphTraverseStateStack* StateStack, const TClassInfo& NodeClass,
                                     const TTraversingFunc& Func, const TTraverseParentInfo* ParentInfo) {
  TX3DGraphWalk W{StateStack, &NodeClass, &Func, ParentInfo};
  return W.Children(this);
}

void* TX3DNode::Traverse(const TClassInfo& NodeClass, const TTraversingFunc& Func) {
  TX3DGraphTraverseStateStack& Stack = GlobalTraverseStateStack();
  // The stack is shared, so a traversal started from a callback of another finds states already on
  // it. The depth is kept to leave those untouched, and the pushed clear state keeps them from
  // influencing this walk.
  const int32_t Depth = Stack.Count();
  Stack.PushClear();
  void* R = nullptr;
  try {
    R = TraverseWithStack(&Stack, NodeClass, Func, nullptr);
  } catch (...) {
    while (Stack.Count() > Depth) Stack.Pop();
    throw;
  }
  // On a normal return begin and end steps have balanced, leaving one state to pop. After an
  // exception more may remain, hence the loop above: with a depth of 2 and 5 states left, three
  // are popped.
  Stack.Pop();
  return R;
}

// ---------------------------------------------------------------------------------------------
// Deep copy

TX3DNode* TX3DNodeDeepCopyState::DeepCopy(TX3DNode* Node) {
  // The map makes the copy keep the shape of the graph: a node used in two places is copied once
  // and both places get that copy. Node must not be null; callers check first.
  auto It = Nodes.find(Node);
  if (It != Nodes.end()) return It->second;
  return Node->DeepCopyContents(this);
}

// Makes an empty instance of the same class with the same name and base URL; DeepCopyContents
// fills it. Abstract classes have no creation function, so they throw.
TX3DNode* TX3DNode::CreateCopyInstance() const {
  const TX3DNodeClass C = NodeClass();
  if (!C->CreateNodeFn)
    throw EInternalError(Format("Cannot copy a node of the abstract class %s", std::string(ClassName())));
  return C->CreateNodeFn(FX3DName, FBaseUrl->Url);
}

TX3DNode* TX3DNode::DeepCopy() {
  // The map lives for one call, so two DeepCopy calls give separate copies that share nothing
  // through it.
  TX3DNodeDeepCopyState State;
  return State.DeepCopy(this);
}

TX3DNode* TX3DNode::DeepCopyContents(TX3DNodeDeepCopyState* CopyState) {
  TX3DNode* Copy = CreateCopyInstance();
  // Entered before any content is copied. If a child, field or route leads back to this node, the
  // lookup finds this unfinished copy instead of starting another and recursing for ever.
  CopyState->Nodes[this] = Copy;
  // While being filled the copy is held, so that nothing below frees it.
  Copy->KeepExistingBegin();
  try {
    for (int32_t I = 0; I < Vrml1ChildrenCount(); ++I) Copy->AddVrml1Child(CopyState->DeepCopy(Vrml1Child(I)));
    // The declared fields and events come before anything that may reach a route to them: the
    // routes of a prototype body are copied with the instance's helper node, below.
    Copy->SetAllowedInterfaceAccess(AllowedInterfaceAccess());
    if (InterfaceDeclarations() && Copy->InterfaceDeclarations())
      for (TX3DFileItem* Item : *InterfaceDeclarations())
        if (auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Item)) {
          TX3DInterfaceDeclaration* DCopy = D->CreateCopy(Copy, CopyState);
          Copy->InterfaceDeclarations()->Add(DCopy);
          Copy->AddInterfaceDeclaration(DCopy);
        }
    for (int32_t I = 0; I < PrototypesCount(); ++I)
      if (auto* P = dynamic_cast<TX3DPrototypeBase*>(Prototypes(I))) Copy->AddPrototype(P->CopyWithState(CopyState));
    // Fields are paired by index, which relies on both instances listing them in the same order.
    // Fields from interface declarations are skipped, as CreateCopy has handled them above.
    for (int32_t I = 0; I < FFields.Count() && I < Copy->FFields.Count(); ++I) {
      TX3DField* Source = FFields.Items(I);
      if (Source->ParentInterfaceDeclaration()) continue;
      TX3DField* Target = Copy->FFields.Items(I);
      Target->AssignWithCopyState(*Source, CopyState);
      // An exposed field carries its own two events, which the loop over FEvents does not cover,
      // so they are copied along with it.
      if (Target->Exposed() && Source->Exposed()) {
        Target->EventIn()->AssignWithCopyState(*Source->EventIn(), CopyState);
        Target->EventOut()->AssignWithCopyState(*Source->EventOut(), CopyState);
      }
    }
    for (int32_t I = 0; I < FEvents.Count() && I < Copy->FEvents.Count(); ++I) {
      TX3DEvent* Source = FEvents.Items(I);
      if (!Source->ParentInterfaceDeclaration()) Copy->FEvents.Items(I)->AssignWithCopyState(*Source, CopyState);
    }
    // Routes, imports and exports come after the fields, so that the nodes they refer to are
    // already in CopyState and resolve to their copies.
    for (int32_t I = 0; I < RoutesCount(); ++I)
      if (auto* R = dynamic_cast<TX3DRoute*>(Routes(I))) Copy->AddRoute(R->DeepCopy(CopyState));
    for (int32_t I = 0; I < ImportsCount(); ++I)
      if (auto* Im = dynamic_cast<TX3DImport*>(Imports(I))) Copy->AddImport(Im->DeepCopy(CopyState));
    for (int32_t I = 0; I < ExportsCount(); ++I)
      if (auto* E = dynamic_cast<TX3DExport*>(Exports(I))) Copy->AddExport(E->DeepCopy(CopyState));
    // Source and helper go through the same CopyState, so nodes they share with the rest of the
    // graph stay shared in the copy.
    if (FIsPrototypeInstance)
      Copy->SetPrototypeInstance(PrototypeSourceNode() ? CopyState->DeepCopy(PrototypeSourceNode()) : nullptr,
                                 PrototypeHelperNode() ? CopyState->DeepCopy(PrototypeHelperNode()) : nullptr);
    // Keeps the difference between a value set on this node and one that comes from its class, so
    // that the copy answers HasOwnDefaultContainerField as the source does.
    if (HasOwnDefaultContainerField())
      Copy->SetDefaultContainerField(DefaultContainerField());
    else
      Copy->SetDefaultContainerFieldStatic(DefaultContainerField());
  } catch (...) {
    // The entry goes before the copy is freed; otherwise a later lookup in the same CopyState
    // would return a dangling pointer.
    CopyState->Nodes.erase(this);
    Copy->FKeepExistingCount = 0;
    Copy->FreeIfUnused();
    throw;
  }
  // A bare decrement, so the copy survives even when nothing refers to it yet. The caller takes
  // charge of it.
  --Copy->FKeepExistingCount;
  return Copy;
}

}  // namespace tavrel
