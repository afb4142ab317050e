/*
 * Turns key-frame node graphs into one X3D graph that plays them. AnimationsToX3D hands each
 * animation's key nodes to BakeToSequence, which fills the gaps between them, and then passes the
 * baked lists to BakedToX3D, which wires up sensors, sequencers and switches. The gap filling
 * rests on TInterpolatorWalk, whose steps must run in order: Equal establishes that two graphs
 * line up, and Merge and Lerp then index both by the same positions without checking again. The
 * node lists own nothing, so the failure paths gather the nodes, clear the lists and free what is
 * left unheld.
 */
#include "loaders/TavrelInternalNodeInterpolator.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "loaders/X3DLoadInternalUtils.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// Frees the nodes of Nodes that nothing holds, each once. Which ones are unused is decided before
// any is freed: freeing a node frees only what it holds, never an unused node.
void FreeUnusedNodesOnce(const std::vector<TX3DNode*>& Nodes) {
  // Baking repeats one node over several entries, so the input may hold duplicates: for A, A,
  // null, B with B still held elsewhere, A is deleted once and B is left alone.
  std::unordered_set<TX3DNode*> Seen;
  std::vector<TX3DNode*> Unused;
  for (TX3DNode* N : Nodes)
    if (N && Seen.insert(N).second && N->IsUnused()) Unused.push_back(N);
  for (TX3DNode* N : Unused) delete N;
}

// The pair is ordered: (A, B) and (B, A) are separate entries, as they must be for Merge and Lerp,
// which treat their two nodes differently.
struct TNodePairHash {
  size_t operator()(const std::pair<TX3DNode*, TX3DNode*>& P) const noexcept {
    return std::hash<TX3DNode*>()(P.first) * 31 + std::hash<TX3DNode*>()(P.second);
  }
};
template <class T>
using TNodePairMap = std::unordered_map<std::pair<TX3DNode*, TX3DNode*>, T, TNodePairHash>;

bool IsSFNode(const TX3DField* F) { return F->InheritsFrom(TSFNode::StaticClassInfo()); }
bool IsMFNode(const TX3DField* F) { return F->InheritsFrom(TMFNode::StaticClassInfo()); }

// One comparison, merge or interpolation of two graphs. A subgraph used more than once (DEF /
// USE) is visited once per pair of nodes: the results are remembered, so a shared node stays
// shared and graphs of many shared nodes take time in their size.
class TInterpolatorWalk {
 public:
  // Two nulls are equal, a null and a node are not. The result is stored only after the descent,
  // so the walk relies on the links it follows forming no cycle.
  bool Equal(TX3DNode* Node1, TX3DNode* Node2) {
    if (Node1 == Node2) return true;
    if (!Node1 || !Node2) return false;
    const auto Key = std::make_pair(Node1, Node2);
    if (const auto It = FEqual.find(Key); It != FEqual.end()) return It->second;
    const bool Result = EqualUncached(Node1, Node2);
    FEqual.emplace(Key, Result);
    return Result;
  }

  // Needs a pair for which Equal gave true. True here means that the caller may put Node2 in the
  // place of Node1, which is how the callers in MergeUncached share subtrees.
  bool Merge(TX3DNode* Node1, TX3DNode* Node2) {
    if (Node1 == Node2) return true;
    if (!Node1 || !Node2) return false;
    const auto Key = std::make_pair(Node1, Node2);
    if (const auto It = FMerged.find(Key); It != FMerged.end()) return It->second;
    const bool Result = MergeUncached(Node1, Node2);
    FMerged.emplace(Key, Result);
    return Result;
  }

  // The result may be Node1 itself, so a caller must not delete it as if it were always new. The
  // cache key leaves out A: one walk must be used for one fraction only, or it would return nodes
  // made for another.
  TX3DNode* Lerp(float A, TX3DNode* Node1, TX3DNode* Node2) {
    if (Node1 == Node2 || !Node1 || !Node2) return Node1;
    const auto Key = std::make_pair(Node1, Node2);
    if (const auto It = FLerped.find(Key); It != FLerped.end()) return It->second;
    TX3DNode* Result = LerpUncached(A, Node1, Node2);
    FLerped.emplace(Key, Result);
    return Result;
  }

 private:
  // Key frames often come from separate files. Base URLs that differ only in the file name still
  // match, because the relative name "test" leads to the same place from both; relative URLs in
  // the two nodes then mean the same.
  static bool SameDirectory(const TX3DNode* Node1, const TX3DNode* Node2) {
    return Node1->BaseUrl() == Node2->BaseUrl() || Node1->PathFromBaseUrl("test") == Node2->PathFromBaseUrl("test");
  }

  bool EqualUncached(TX3DNode* Node1, TX3DNode* Node2) {
    // Must come first: the casts of Node2 below rest on Node1's type alone.
    if (&Node1->ClassInfo() != &Node2->ClassInfo()) return false;
    TInlineNode* Inline1 = nullptr;
    if (Node1->InheritsFrom(TInlineNode::StaticClassInfo())) {
      Inline1 = static_cast<TInlineNode*>(Node1);
      // Both Inlines are loaded before the child counts are read, because the loaded content takes
      // part in the comparison as a child.
      Inline1->LoadInlined(false);
      static_cast<TInlineNode*>(Node2)->LoadInlined(false);
    }
    if (Node1->X3DName() != Node2->X3DName()) return false;
    if (!SameDirectory(Node1, Node2)) return false;
    const int32_t Children = Node1->Vrml1ChildrenCount();
    if (Children != Node2->Vrml1ChildrenCount()) return false;
    for (int32_t I = 0; I < Children; ++I)
      if (!Equal(Node1->Vrml1Child(I), Node2->Vrml1Child(I))) return false;
    const int32_t Fields = Node1->FieldsCount();
    if (Fields != Node2->FieldsCount()) return false;
    for (int32_t I = 0; I < Fields; ++I) {
      TX3DField* F1 = Node1->Fields(I);
      TX3DField* F2 = Node2->Fields(I);
      // With the classes equal, F2 can be cast below according to what F1 is.
      if (&F1->ClassInfo() != &F2->ClassInfo()) return false;
      if (IsSFNode(F1)) {
        auto* S1 = static_cast<TSFNode*>(F1);
        auto* S2 = static_cast<TSFNode*>(F2);
        // Two weak links match whatever they point to. If just one of the pair is weak, the fields
        // match only when both are null.
        if (S1->WeakLink() && S2->WeakLink()) continue;
        if (S1->Value() && S2->Value() && !S1->WeakLink() && !S2->WeakLink()) {
          if (!Equal(S1->Value(), S2->Value())) return false;
        } else if (S1->Value() || S2->Value()) {
          return false;
        }
      } else if (IsMFNode(F1)) {
        auto* M1 = static_cast<TMFNode*>(F1);
        auto* M2 = static_cast<TMFNode*>(F2);
        if (M1->Count() != M2->Count()) return false;
        for (int32_t J = 0; J < M1->Count(); ++J)
          if (!Equal(M1->Items(J), M2->Items(J))) return false;
      } else if (F1->CanAssignLerp()) {
        // A difference in values is accepted here, since Lerp can bridge it, but a difference in
        // count is not. Two meshes of 8 points at different positions pass; 8 points against 9
        // make the nodes differ, and the gap then repeats the earlier frame.
        if (F1->InheritsFrom(TX3DMultField::StaticClassInfo()) &&
            static_cast<TX3DMultField*>(F1)->Count() != static_cast<TX3DMultField*>(F2)->Count())
          return false;
      } else if (!F1->EqualsField(*F2)) {
        // An Inline's url may differ: what it loaded is compared as its child.
        if (!Inline1 || F1 != Inline1->FdUrl) return false;
      }
    }
    return true;
  }

  // Does not stop at the first mismatch, so that as much as possible becomes shared. If the second
  // of three children differs, Node1 still takes the first and third from Node2 and the result is
  // false: a false result can leave Node1 changed.
  bool MergeUncached(TX3DNode* Node1, TX3DNode* Node2) {
    bool Result = true;
    for (int32_t I = 0; I < Node1->Vrml1ChildrenCount(); ++I) {
      TX3DNode* C2 = Node2->Vrml1Child(I);
      if (Merge(Node1->Vrml1Child(I), C2)) {
        if (C2 && Node1->Vrml1Child(I) != C2) Node1->ReplaceVrml1Child(I, C2);
      } else {
        Result = false;
      }
    }
    // A mismatch among the children ends the merge before the fields, so in that case the nodes
    // held in fields are not shared.
    if (!Result) return false;
    for (int32_t I = 0; I < Node1->FieldsCount(); ++I) {
      TX3DField* F1 = Node1->Fields(I);
      TX3DField* F2 = Node2->Fields(I);
      if (IsSFNode(F1)) {
        auto* S1 = static_cast<TSFNode*>(F1);
        auto* S2 = static_cast<TSFNode*>(F2);
        // A null S1 implies a null S2 after Equal. Weak links are passed over, so their targets do
        // not stop a merge.
        if (!S1->Value() || S1->WeakLink() || S2->WeakLink()) continue;
        if (Merge(S1->Value(), S2->Value()))
          S1->SetValue(S2->Value());
        else
          Result = false;
      } else if (IsMFNode(F1)) {
        auto* M1 = static_cast<TMFNode*>(F1);
        auto* M2 = static_cast<TMFNode*>(F2);
        for (int32_t J = 0; J < M1->Count(); ++J) {
          TX3DNode* Item2 = M2->Items(J);
          if (Merge(M1->Items(J), Item2)) {
            if (Item2) M1->Replace(J, Item2);
          } else {
            Result = false;
          }
        }
      } else if (F1->CanAssignLerp()) {
        if (!F1->EqualsField(*F2)) Result = false;
      }
    }
    return Result;
  }

  // These are members of the root and not X3D fields, so LerpFields does not carry them over.
  // BakedToX3D reads HasForceVersion and ForceVersion from each frame, interpolated ones included,
  // to decide how to wrap it.
  static void CopyRootSettings(TX3DRootNode& Target, const TX3DRootNode& Source) {
    Target.HasForceVersion = Source.HasForceVersion;
    Target.ForceVersion = Source.ForceVersion;
    Target.Profile = Source.Profile;
    Target.Components.Assign(Source.Components);
    Target.Meta.Assign(Source.Meta);
    Target.SaveAsRootNode = Source.SaveAsRootNode;
    Target.Scale = Source.Scale;
    Target.LengthUnitName = Source.LengthUnitName;
    Target.LengthUnitFactor = Source.LengthUnitFactor;
  }

  // Walks three nodes by one index, which requires equal field counts: Equal ensures it for Node1
  // and Node2, LerpUncached checks it for New.
  void LerpFields(float A, TX3DNode* New, TX3DNode* Node1, TX3DNode* Node2) {
    for (int32_t I = 0; I < Node1->FieldsCount(); ++I) {
      TX3DField* F1 = Node1->Fields(I);
      TX3DField* F2 = Node2->Fields(I);
      TX3DField* F = New->Fields(I);
      if (IsSFNode(F1)) {
        auto* S1 = static_cast<TSFNode*>(F1);
        auto* S2 = static_cast<TSFNode*>(F2);
        auto* S = static_cast<TSFNode*>(F);
        // With a weak link on either side the earlier frame's field is copied, so no node is
        // created that only a weak link would refer to.
        if (!S1->WeakLink() && !S2->WeakLink())
          S->SetValue(Lerp(A, S1->Value(), S2->Value()));
        else
          S->CopyValueFrom(*S1);
      } else if (IsMFNode(F1)) {
        auto* M1 = static_cast<TMFNode*>(F1);
        auto* M2 = static_cast<TMFNode*>(F2);
        auto* M = static_cast<TMFNode*>(F);
        // Emptied first, so the result has exactly one entry per item of M1.
        M->ClearItems();
        for (int32_t J = 0; J < M1->Count(); ++J) {
          // A null item still takes up a slot; otherwise the items after it would move down by one
          // index.
          if (TX3DNode* Item = Lerp(A, M1->Items(J), M2->Items(J)))
            M->Add(Item);
          else
            M->SetCount(M->Count() + 1);
        }
      } else if (F1->CanAssignLerp()) {
        F->AssignLerp(A, *F1, *F2);
      } else {
        F->CopyValueFrom(*F1);
      }
    }
  }

  TX3DNode* LerpUncached(float A, TX3DNode* Node1, TX3DNode* Node2) {
    // A new instance of the same class, with its fields still to be filled. Because of the
    // fallback below, an interpolated frame can contain subtrees taken unchanged from Node1.
    TX3DNode* New = Node1->CreateCopyInstance();
    // User-defined fields (and the like) are not made by the class's constructor: such a node
    // stays as in the earlier frame.
    if (New->FieldsCount() != Node1->FieldsCount() || Node1->Vrml1ChildrenCount() != Node2->Vrml1ChildrenCount()) {
      delete New;
      return Node1;
    }
    // Held while it is filled, so that nothing below frees it.
    New->KeepExistingBegin();
    try {
      if (Node1->InheritsFrom(TX3DRootNode::StaticClassInfo()))
        CopyRootSettings(*static_cast<TX3DRootNode*>(New), *static_cast<TX3DRootNode*>(Node1));
      for (int32_t I = 0; I < Node1->Vrml1ChildrenCount(); ++I)
        New->AddVrml1Child(Lerp(A, Node1->Vrml1Child(I), Node2->Vrml1Child(I)));
      // The content is the interpolated children: it never loads its url itself.
      if (New->InheritsFrom(TInlineNode::StaticClassInfo())) static_cast<TInlineNode*>(New)->MarkLoaded();
      LerpFields(A, New, Node1, Node2);
    } catch (...) {
      // Ending the hold does not free the node, hence the separate FreeIfUnused here. On success
      // the node is likewise returned unheld, and the caller must attach or free it.
      New->KeepExistingEnd();
      New->FreeIfUnused();
      throw;
    }
    New->KeepExistingEnd();
    return New;
  }

  // Keyed by node address, so a walk should not outlive the graphs it was used on: a later node
  // could get the address of a freed one and receive its result.
  TNodePairMap<bool> FEqual, FMerged;
  TNodePairMap<TX3DNode*> FLerped;
};

// The gap's number of baked entries: ScenesPerTime x the gap, rounded (halves to even), at
// least 1; -1 when it is not a number of at most MaxBakedFrames.
int64_t GapEntries(int32_t ScenesPerTime, float Time1, float Time2) {
  // Worked in double to keep the product exact enough. At 10 per second a gap of 0.25 s gives 2.5,
  // which rounds to 2; a gap of 0.01 s gives 0.1, rounds to 0 and is raised to 1. A negative gap
  // also gives 1.
  const double Entries = std::nearbyint(static_cast<double>(ScenesPerTime) * (static_cast<double>(Time2) - Time1));
  // Written as a negated comparison so that NaN, for which every comparison is false, ends up here
  // together with values that are too large.
  if (!(Entries <= TNodeInterpolator::MaxBakedFrames)) return -1;
  return Entries < 1 ? 1 : static_cast<int64_t>(Entries);
}

// Returns a copy, so the list can be cleared while the caller goes on using the nodes.
std::vector<TX3DNode*> ListNodes(const TX3DNodeList& List) { return List.Raw(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lists

void TNodeInterpolator::TAnimation::FreeKeyNodesContents() {
  FreeUnusedNodesOnce(ListNodes(KeyNodes));
  KeyNodes.Clear();
}

void TNodeInterpolator::TBakedAnimation::FreeNodesContents() {
  FreeUnusedNodesOnce(ListNodes(Nodes));
  Nodes.Clear();
}

void TNodeInterpolator::TAnimationList::FreeKeyNodesContents() {
  for (const auto& A : *this) A->FreeKeyNodesContents();
}

void TNodeInterpolator::TBakedAnimationList::FreeNodesContents() {
  for (const auto& A : *this) A->FreeNodesContents();
}

// ---------------------------------------------------------------------------------------------
// Comparison, merge, interpolation

bool TNodeInterpolator::NodesStructurallyEqual(TX3DNode* Node1, TX3DNode* Node2) {
  // A fresh walk for each call. This is not a pure read: comparing Inline nodes loads their
  // content.
  TInterpolatorWalk Walk;
  return Walk.Equal(Node1, Node2);
}

bool TNodeInterpolator::NodesMerge(TX3DNode* Node1, TX3DNode* Node2) {
  // Call it only after NodesStructurallyEqual gave true, and expect Node1 to be altered even when
  // the result is false.
  TInterpolatorWalk Walk;
  return Walk.Merge(Node1, Node2);
}

TX3DNode* TNodeInterpolator::NodesLerp(float A, TX3DNode* Node1, TX3DNode* Node2) {
  TInterpolatorWalk Walk;
  return Walk.Lerp(A, Node1, Node2);
}

// ---------------------------------------------------------------------------------------------
// Baking

std::unique_ptr<TNodeInterpolator::TBakedAnimation> TNodeInterpolator::BakeToSequence(const TGetKeyNodeWithTime& GetKeyNode,
                                                                                       int32_t KeyNodesCount,
                                                                                       int32_t ScenesPerTime) {
  // Every key node is taken first: from here on they are this function's to free.
  std::vector<TX3DNode*> Keys;
  std::vector<float> Times;
  auto Baked = std::make_unique<TBakedAnimation>();
  try {
    // Room is made before the first key node is taken, so that recording a node cannot fail and
    // leave it out of the cleanup below. A negative count is treated as zero.
    Keys.reserve(static_cast<size_t>(std::max(KeyNodesCount, 0)));
    Times.reserve(Keys.capacity());
    for (int32_t I = 0; I < KeyNodesCount; ++I) {
      TX3DNode* Node = nullptr;
      float Time = 0;
      GetKeyNode(I, Node, Time);
      Keys.push_back(Node);
      Times.push_back(Time);
    }
    // Without key nodes the result has no frames and a duration of 0.
    if (Keys.empty()) return Baked;

    // The size, before anything is made.
    int64_t Total = 1;
    // Total starts at 1 for the first key frame. Keys at 0, 0.5 and 1 s with 30 frames per second
    // need 1 + 15 + 15 = 31 entries. The limit is checked at every step, which also keeps the
    // later casts to int32_t in range.
    for (size_t I = 1; I < Keys.size(); ++I) {
      const int64_t Entries = GapEntries(ScenesPerTime, Times[I - 1], Times[I]);
      if (Entries < 0 || Total + Entries > MaxBakedFrames)
        throw Exception(Format("Key frames %d and %d are too far apart: the baked animation would have more than %d "
                               "frames",
                               static_cast<int32_t>(I - 1), static_cast<int32_t>(I), MaxBakedFrames));
      Total += Entries;
    }
    Baked->Nodes.Reserve(static_cast<int32_t>(Total));

    // Last is the last key frame kept, which is not necessarily the previous key: it stays put
    // while equal frames after it are dropped. LastIndex is the entry where the previous gap
    // ended.
    TX3DNode* Last = Keys[0];
    Baked->Nodes.Add(Last);
    Baked->TimeBegin = Times[0];
    int32_t LastIndex = 0;
    for (size_t I = 1; I < Keys.size(); ++I) {
      TX3DNode* Node = Keys[I];
      TInterpolatorWalk Walk;
      // Has to precede Merge and Lerp, which assume matching children and fields.
      const bool Structural = Walk.Equal(Last, Node);
      if (!Structural)
        LogWrite("TNodeInterpolator", Format("Nodes %d and %d structurally different, so animation will not be smoothed "
                                             "between them.",
                                             static_cast<int32_t>(I - 1), static_cast<int32_t>(I)));
      const int32_t L = LastIndex;
      const int32_t NewLast = L + static_cast<int32_t>(GapEntries(ScenesPerTime, Times[I - 1], Times[I]));
      // The order of the arguments matters: Node, not yet in the result, takes over subtrees of
      // Last, which is already baked. If the merge is only partial, the subtrees now shared are
      // the same pointers in both graphs and Lerp returns them without copying.
      if (Structural && Walk.Merge(Node, Last)) {
        // The same frame again: kept once.
        Keys[I] = nullptr;
        // The same node may be given for two keys in a row; it is then the frame in use and must
        // stay. The Keys entry was cleared beforehand so that a later failure does not touch a
        // deleted node.
        if (Node != Last && Node->IsUnused()) delete Node;
        for (int32_t J = L + 1; J <= NewLast; ++J) Baked->Nodes.Add(Last);
      } else {
        // Fills the entries strictly between the two key frames. With L = 0 and NewLast = 15,
        // entry 3 is taken at fraction 3 / 15 = 0.2, and entry 15 is Node itself. A gap of one
        // entry has no frames in between.
        for (int32_t J = L + 1; J < NewLast; ++J) {
          if (!Structural) {
            Baked->Nodes.Add(Last);
            continue;
          }
          // A walk of its own: the nodes it makes are those of this fraction.
          TInterpolatorWalk LerpWalk;
          Baked->Nodes.Add(LerpWalk.Lerp(static_cast<float>(J - L) / static_cast<float>(NewLast - L), Last, Node));
        }
        Baked->Nodes.Add(Node);
        Last = Node;
      }
      LastIndex = NewLast;
    }
    // Taken from the times and not from the frames kept, so a final key frame dropped as equal
    // still counts towards the duration.
    Baked->TimeEnd = Times.back();
  } catch (...) {
    // Key frames already baked stand in both lists, interpolated ones only in the baked list.
    // Joining them lets one pass free each node once.
    std::vector<TX3DNode*> All = ListNodes(Baked->Nodes);
    All.insert(All.end(), Keys.begin(), Keys.end());
    Baked->Nodes.Clear();
    FreeUnusedNodesOnce(All);
    throw;
  }
  return Baked;
}

TX3DRootNode* TNodeInterpolator::AnimationsToX3D(TAnimationList& Animations) {
  TBakedAnimationList BakedList;
  int32_t Next = 0;
  try {
    for (; Next < Animations.Count(); ++Next) {
      TAnimation* A = Animations.Items(Next);
      // The key nodes pass to the bake, which frees them on failure.
      std::vector<TX3DNode*> Keys = ListNodes(A->KeyNodes);
      // Cleared before the bake: if the bake fails, the handler below visits this animation again
      // and must find no nodes that are already freed.
      A->KeyNodes.Clear();
      const TSingleList& Times = A->KeyTimes;
      std::unique_ptr<TBakedAnimation> Baked = BakeToSequence(
          [&](int32_t Index, TX3DNode*& KeyNode, float& Time) {
            KeyNode = Keys[static_cast<size_t>(Index)];
            Time = Index < Times.Count() ? Times[Index] : 0;
          },
          static_cast<int32_t>(Keys.size()), A->ScenesPerTime);
      Baked->Name = A->Name;
      Baked->Loop = A->Loop;
      Baked->Backwards = A->Backwards;
      Baked->BoundingBox = A->BoundingBox;
      BakedList.Add(std::move(Baked));
    }
  } catch (...) {
    BakedList.FreeNodesContents();
    // The animations not baked yet (the failed one's nodes went with its bake).
    for (int32_t I = Next; I < Animations.Count(); ++I) Animations.Items(I)->FreeKeyNodesContents();
    throw;
  }
  // Outside the try block on purpose: BakedToX3D frees the frames itself when it fails, and the
  // handler above would handle them a second time.
  return BakedToX3D(BakedList);
}

TX3DRootNode* TNodeInterpolator::BakedToX3D(TBakedAnimationList& BakedAnimations) {
  // The first frame of the first animation supplies the base URL for the nodes created here; it
  // stays empty if that animation has no frames.
  std::string BaseUrl;
  if (BakedAnimations.Count() > 0 && BakedAnimations.Items(0)->Nodes.Count() > 0)
    BaseUrl = BakedAnimations.Items(0)->Nodes.Items(0)->BaseUrl();

  // The frames are held while the graph is built: a failure frees the graph, then the frames.
  std::vector<TX3DNode*> Frames;
  for (const auto& Baked : BakedAnimations) {
    const std::vector<TX3DNode*>& Nodes = Baked->Nodes.Raw();
    Frames.insert(Frames.end(), Nodes.begin(), Nodes.end());
  }
  // A set, because a frame can fill several entries: each one is held once and released once.
  std::unordered_set<TX3DNode*> Held;
  for (TX3DNode* F : Frames)
    if (F && Held.insert(F).second) F->KeepExistingBegin();
  auto Release = [&] {
    for (TX3DNode* F : Held) F->KeepExistingEnd();
  };

  // Every new node is put in its place at once, so freeing Root and Choose frees all of them.
  auto* Root = new TX3DRootNode(std::string(), BaseUrl);
  TSwitchNode* Choose = nullptr;
  try {
    Choose = new TSwitchNode("ChooseAnimation", BaseUrl);
    // Choose joins Root only at the end, and the hold lasts until after that. Deleting Root
    // therefore does not take Choose with it, and the failure path can delete both.
    Choose->KeepExistingBegin();
    Choose->FdWhichChoice->SetValue(0);
    for (int32_t K = 0; K < BakedAnimations.Count(); ++K) {
      TBakedAnimation& Baked = *BakedAnimations.Items(K);
      const std::string& N = Baked.Name;
      const int32_t F = Baked.Nodes.Count();

      auto* Collision = new TCollisionNode(std::string(), BaseUrl);
      Choose->FdChildren->Add(Collision);
      Collision->SetProxyBox(Baked.BoundingBox);
      auto* Group = new TGroupNode(N + "_Group", BaseUrl);
      Collision->FdChildren->Add(Group);

      auto* Sequencer = new TIntegerSequencerNode(N + "_IntegerSequencer", BaseUrl);
      Group->FdChildren->Add(Sequencer);
      Sequencer->FdForceContinuousValue_changed->SetValue(true);
      TSingleList& Key = Sequencer->FdKey->Items();
      TInt32List& KeyValue = Sequencer->FdKeyValue->Items();
      // Playing back and forth takes two keys per frame. With F = 3 the values are 0, 1, 2, 2, 1,
      // 0 at keys 0, 1/6 up to 5/6. Dividing by the number of keys, not by one less, gives each
      // entry an equal share of the cycle.
      const int32_t Keys = Baked.Backwards ? 2 * F : F;
      Key.SetCount(Keys);
      KeyValue.SetCount(Keys);
      for (int32_t I = 0; I < Keys; ++I) {
        Key[I] = static_cast<float>(I) / static_cast<float>(Keys);
        KeyValue[I] = I < F ? I : 2 * F - 1 - I;
      }

      auto* FrameSwitch = new TSwitchNode(N + "_Switch_ChooseAnimationFrame", BaseUrl);
      Group->FdChildren->Add(FrameSwitch);
      FrameSwitch->FdWhichChoice->SetValue(0);
      // LastFrame is the baked node, LastAdded what the Switch received for it, which may be a
      // Separator. Repeats add the same child again, so a child's index stays equal to its baked
      // entry, which the sequencer's values rely on: A, A, B gives three children.
      TX3DNode* LastFrame = nullptr;
      TX3DNode* LastAdded = nullptr;
      for (int32_t I = 0; I < F; ++I) {
        TX3DNode* Frame = Baked.Nodes.Items(I);
        if (Frame != LastFrame) {
          LastFrame = Frame;
          LastAdded = Frame;
          auto* FrameRoot = dynamic_cast<TX3DRootNode*>(Frame);
          // VRML 1.0 frames keep their state to themselves.
          if (FrameRoot && FrameRoot->HasForceVersion && FrameRoot->ForceVersion.Major <= 1) {
            auto* Separator = new TSeparatorNode_1(std::string(), BaseUrl);
            FrameSwitch->FdChildren->Add(Separator);
            Separator->AddVrml1Child(Frame);
            LastAdded = Separator;
            // The Separator is already in the Switch; going on would add it a second time.
            continue;
          }
        }
        FrameSwitch->FdChildren->Add(LastAdded);
      }

      auto* TimeSensor = new TTimeSensorNode(N, BaseUrl);
      Root->FdChildren->Add(TimeSensor);
      // The backward pass takes as long as the forward one: 2 s of key frames make a cycle of 4 s.
      TimeSensor->FdCycleInterval->SetValue(static_cast<double>(Baked.Duration()) * (Baked.Backwards ? 2 : 1));
      TimeSensor->FdLoop->SetValue(Baked.Loop);
      Root->ExportNode(TimeSensor);
      // The sensor's fraction selects a frame number in the sequencer, and that number becomes the
      // frame Switch's choice. In the example with F = 3, fraction 0.5 lies at the fourth key and
      // shows frame 2.
      AddRouteFromTo(Root, TimeSensor->EventFraction_changed, Sequencer->EventSet_fraction);
      AddRouteFromTo(Root, Sequencer->EventValue_changed, FrameSwitch->FdWhichChoice);

      // Starting the animation's TimeSensor also shows the animation.
      auto* Trigger = new TValueTriggerNode(N + "_ValueTrigger");
      Root->FdChildren->Add(Trigger);
      // The field carries this animation's index K, so starting the third animation sends 2 to
      // Choose. K matches because one Collision is added to Choose per animation, in the same
      // order.
      auto* WhichChoice = new TSFInt32(Trigger, true, "whichChoice", K);
      AddCustomField(Trigger, WhichChoice);
      AddRouteFromTo(Root, TimeSensor->EventIsActive, Trigger->EventTrigger);
      AddRouteFromTo(Root, WhichChoice, Choose->FdWhichChoice);
    }
    Root->FdChildren->Add(Choose);
    Choose->KeepExistingEnd();
  } catch (...) {
    // The unfinished graph goes first (the frames stay held), then the frames.
    delete Root;
    delete Choose;
    // The holds must end before the frames are freed, since held nodes are passed over. The lists
    // are cleared as well, so that the caller is not left with pointers to freed frames.
    Release();
    for (const auto& Baked : BakedAnimations) Baked->Nodes.Clear();
    FreeUnusedNodesOnce(Frames);
    throw;
  }
  // By now the Switches hold the frames, so ending the extra holds leaves them in place. Clearing
  // the lists keeps a later FreeNodesContents away from nodes that belong to the graph.
  Release();
  for (const auto& Baked : BakedAnimations) Baked->Nodes.Clear();
  return Root;
}

}  // namespace tavrel
