// Nodes made by copying their class's ready-made image against nodes made by the constructor:
// for every registered class, fresh, with every field set, with children and routes, freed, and
// made from several threads at once.
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <utility>

#include "X3DReaderTestUtils.h"
#include "base/TavrelStreams.h"
#include "x3d/fields/X3DFieldsTestUtils.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/X3DXmlReader.h"
#include "x3d/nodes/generated/X3DNodesCore.h"
#include "x3d/nodes/generated/X3DNodesTime.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesDistributedInteractiveSimulation.h"
#include "x3d/nodes/generated/X3DNodesGeospatial.h"
#include "x3d/nodes/generated/X3DNodesLayering.h"

namespace x3dtest {
namespace {

// Nodes made by the constructor while it lives.
struct TConstructorOnly {
  // The destructor switches images back on without looking at what was set before, so two of these
  // must not be nested: the inner one's end would let the outer scope make copies again.
  TConstructorOnly() { internal::SetNodeImagesEnabled(false); }
  ~TConstructorOnly() { internal::SetNodeImagesEnabled(true); }
};

TX3DNode* MakeByConstructor(TX3DNodeClass Class, const std::string& Name, const std::string& BaseUrl) {
  // The guard covers just this one call. When the constructor throws, unwinding still runs the
  // guard's destructor, so later nodes are made from images again.
  TConstructorOnly Old;
  return Class->CreateNodeFn(Name, BaseUrl);
}

// Some tests call RegisterX3DNodes() themselves before this, so registering twice has to be
// harmless. Classes without a CreateNodeFn cannot be made and are left out, which lets callers use
// the pointer unchecked.
std::vector<TX3DNodeClass> RegisteredClasses() {
  RegisterX3DNodes();
  std::vector<TX3DNodeClass> Out;
  const TNodesManager& M = NodeClassRegistry();
  for (int32_t I = 0; I < M.Count(); ++I)
    if (M.Registered(I)->CreateNodeFn) Out.push_back(M.Registered(I));
  return Out;
}

// Classes whose constructor refuses the virtual constructor (made another way).
bool MadeOnlyAnotherWay(TX3DNodeClass Class) {
  // The probe goes through the constructor and not the image, so asking the question builds no
  // image. Any std::exception counts as a refusal, and the loops below then skip the class.
  try {
    delete MakeByConstructor(Class, "", "");
    return false;
  } catch (const std::exception&) {
    return true;
  }
}

// Turns a pointer into text that two nodes at different addresses can share. With a node of 400
// bytes, a pointer 64 bytes in gives "@64", one at byte 400 or beyond gives "heap", and a null
// gives "null". A copy whose pointer still aimed into the image would read "heap" where its own
// member reads as an offset.
std::string Offset(const TX3DNode* Node, const void* P) {
  // The dynamic_cast to void gives the start of the most derived object, whichever base the
  // pointer came through, so offsets count from the same place for every class.
  const auto* B = static_cast<const char*>(dynamic_cast<const void*>(Node));
  const auto* A = static_cast<const char*>(P);
  if (!P) return "null";
  // std::less and std::less_equal order pointers to unrelated objects too, which the built-in
  // operators do not promise. P is often not part of the node at all.
  if (std::less_equal<const char*>()(B, A) && std::less<const char*>()(A, B + Node->X3DInstanceSize()))
    return "@" + std::to_string(A - B);
  return "heap";
}

// Writes the node to memory and returns the bytes as a string, so that two nodes can be compared
// by their written form. The size is passed along because the buffer is not taken to end in a
// zero.
std::string Saved(TX3DNode* Node, TX3DEncoding Encoding) {
  TMemoryStream S;
  if (Encoding == encClassic)
    WriteX3DClassicStream(Node, S);
  else
    WriteX3DXmlStream(Node, S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

std::string DescribeEvent(const TX3DNode* Node, const TX3DEvent* E) {
  // A field may have no in or out event. The dash keeps that visible in the text, so an event
  // present on one node and absent on the other makes a difference.
  if (!E) return "-";
  // The parent is compared as a TX3DNodeInterface pointer, the type the event is compared against;
  // a copy whose events still named the image as their parent would read " other" here.
  std::string S = E->X3DName() + " " + (E->InEvent() ? "in " : "out ") + E->FieldClass()->Name + " " +
                  Offset(Node, E) + (E->ParentNode() == static_cast<const TX3DNodeInterface*>(Node) ? " own" : " other") +
                  " receivers " + std::to_string(E->HasReceivers()) + " routes " + std::to_string(E->RoutesCount());
  for (const std::string& A : E->AlternativeNames()) S += " alt " + A;
  return S;
}

// Everything a node shows of itself: identity, lists, every field and event, written forms.
std::string Describe(TX3DNode* Node) {
  // The result holds no raw address: pointers appear as offsets or as own/other, and flags as 0 or
  // 1. Equal strings therefore mean equal nodes as far as they are described, and a failed
  // comparison shows the differing line. Whatever is added here must also be free of addresses, or
  // every comparison fails.
  std::string S = std::string(Node->ClassName()) + " '" + Node->X3DName() + "' '" + Node->BaseUrl() + "' container '" +
                  Node->DefaultContainerField() + "' size " + std::to_string(Node->X3DInstanceSize()) + " capacity " +
                  std::to_string(internal::NodeCapacity(Node)) + " functionalities " +
                  std::to_string(Node->TransformFunctionality() != nullptr) +
                  std::to_string(Node->TimeFunctionality() != nullptr) +
                  std::to_string(Node->BoundedFunctionality() != nullptr) + "\n";
  S += "vrml1 children " + std::to_string(Node->Vrml1ChildrenAllowed()) + std::to_string(Node->Vrml1ChildrenParsingAllowed()) +
       "\n";
  // The URL functionality is looked up by its class, while the other three come from their
  // accessors. All four are then checked for a parent that is this very node.
  const TNodeFunctionality* Url = Node->Functionality(TUrlFunctionality::StaticClassInfo());
  for (const TNodeFunctionality* F : {static_cast<const TNodeFunctionality*>(Node->TransformFunctionality()),
                                      static_cast<const TNodeFunctionality*>(Node->TimeFunctionality()),
                                      static_cast<const TNodeFunctionality*>(Node->BoundedFunctionality()), Url})
    if (F) S += std::string("functionality ") + F->ClassName() + (F->Parent() == Node ? " own" : " other") + "\n";
  if (const TTimeDependentFunctionality* T = Node->TimeFunctionality()) {
    // The functionality holds pointers to fields and events of its node. Written as offsets, they
    // show whether a copy's functionality points at the copy's own members.
    S += "time";
    for (const void* P : {static_cast<const void*>(T->FdLoop), static_cast<const void*>(T->FdPauseTime),
                          static_cast<const void*>(T->FdResumeTime), static_cast<const void*>(T->FdStartTime),
                          static_cast<const void*>(T->FdStopTime), static_cast<const void*>(T->FdEnabled),
                          static_cast<const void*>(T->EventElapsedTime), static_cast<const void*>(T->EventIsActive),
                          static_cast<const void*>(T->EventIsPaused), static_cast<const void*>(T->EventCycleTime)})
      S += " " + Offset(Node, P);
    // A function object cannot be compared, so only whether one is set goes into the text. Which
    // node it reads is checked by the TimeSensor test further down.
    S += " cycle " + std::to_string(static_cast<bool>(T->CycleIntervalFunc)) + "\n";
  }
  for (int32_t I = 0; I < Node->FieldsCount(); ++I) {
    // Fields are written in index order with their position, so a copy that lists the same fields
    // in another order differs as well.
    TX3DField* F = Node->Fields(I);
    S += "field " + std::to_string(I) + " " + F->X3DName() + " " + F->X3DType() + " " + Offset(Node, F) +
         (F->ParentNode() == static_cast<TX3DNodeInterface*>(Node) ? " own" : " other") + " exposed " +
         std::to_string(F->Exposed()) + std::to_string(F->ExposedEventsLinked()) + " change " +
         std::to_string(static_cast<int>(F->ChangeKind())) + " default " + std::to_string(F->IsDefaultValue()) +
         " position " + std::to_string(F->PositionInParent()) + " input guard " + std::to_string(F->OnInputIgnore.Assigned()) +
         "\n";
    for (const std::string& A : F->AlternativeNames()) S += "  alt " + A + "\n";
    S += "  in " + DescribeEvent(Node, F->EventIn()) + "\n  out " + DescribeEvent(Node, F->EventOut()) + "\n";
    S += "  classic " + ValueText(*F, encClassic) + "\n  xml " + ValueText(*F, encXml) + "\n";
    // The value is recorded both as plain value text and in the form used for saving, next to the
    // default flag above, so a field that looks right but is wrongly taken for a default still
    // shows.
    S += "  saved " + SavedText(*F, encClassic, true) + "\n";
    if (auto* SF = dynamic_cast<TSFNode*>(F))
      S += "  sfnode allowed " + std::to_string(SF->AllowedClasses().Count()) + " weak " + std::to_string(SF->WeakLink()) +
           " value " + Offset(Node, SF->Value()) + "\n";
    if (auto* MF = dynamic_cast<TMFNode*>(F))
      S += "  mfnode allowed " + std::to_string(MF->AllowedClasses().Count()) + " count " + std::to_string(MF->Count()) + "\n";
  }
  // These lists are separate from the field list, so they are written out on their own: a copy
  // could have every field right and still miss one here.
  for (int32_t I = 0; I < Node->SFNodeFieldsCount(); ++I) S += "sf " + Node->SFNodeFields(I)->X3DName() + "\n";
  for (int32_t I = 0; I < Node->MFNodeFieldsCount(); ++I) S += "mf " + Node->MFNodeFields(I)->X3DName() + "\n";
  for (int32_t I = 0; I < Node->EventsCount(); ++I) S += "event " + DescribeEvent(Node, Node->Events(I)) + "\n";
  S += Saved(Node, encClassic);
  S += Saved(Node, encXml);
  return S;
}

// A value text of each field type, unlike the defaults.
const std::map<std::string, std::string>& Samples() {
  // Built once, on first use. Each text must parse as its type: "1 1 1 255" is an image one pixel
  // wide and high with one component of value 255. The matrices are the identity with one diagonal
  // element set to 2. A field type not listed here is passed over by SetEveryField and keeps its
  // value.
  static const std::map<std::string, std::string> M = {
      {"SFBool", "TRUE"},
      {"SFFloat", "0.375"},
      {"SFDouble", "2.5"},
      {"SFTime", "3.25"},
      {"SFInt32", "7"},
      {"SFVec2f", "1 2"},
      {"SFVec3f", "1 2 3"},
      {"SFVec4f", "1 2 3 4"},
      {"SFVec2d", "1 2"},
      {"SFVec3d", "1 2 3"},
      {"SFVec4d", "1 2 3 4"},
      {"SFColor", "0.1 0.2 0.3"},
      {"SFColorRGBA", "0.1 0.2 0.3 0.4"},
      {"SFRotation", "0 1 0 0.5"},
      {"SFString", "\"A long value that lives on the heap, not in the string\""},
      {"SFMatrix3f", "1 0 0 0 2 0 0 0 1"},
      {"SFMatrix4f", "1 0 0 0 0 2 0 0 0 0 1 0 0 0 0 1"},
      {"SFImage", "1 1 1 255"},
      {"MFBool", "[ TRUE FALSE ]"},
      {"MFFloat", "[ 1 2.5 ]"},
      {"MFDouble", "[ 1 2.5 ]"},
      {"MFTime", "[ 1 2.5 ]"},
      {"MFInt32", "[ 1 -1 3 ]"},
      {"MFVec2f", "[ 1 2, 3 4 ]"},
      {"MFVec3f", "[ 1 2 3, 4 5 6 ]"},
      {"MFVec4f", "[ 1 2 3 4 ]"},
      {"MFVec2d", "[ 1 2, 3 4 ]"},
      {"MFVec3d", "[ 1 2 3, 4 5 6 ]"},
      {"MFVec4d", "[ 1 2 3 4 ]"},
      {"MFColor", "[ 0.1 0.2 0.3 ]"},
      {"MFColorRGBA", "[ 0.1 0.2 0.3 0.4 ]"},
      {"MFRotation", "[ 0 1 0 0.5 ]"},
      {"MFString", "[ \"a\" \"A long value that lives on the heap, not in the string\" ]"},
      {"MFMatrix3f", "[ 1 0 0 0 2 0 0 0 1 ]"},
      {"MFMatrix4f", "[ 1 0 0 0 0 2 0 0 0 0 1 0 0 0 0 1 ]"},
      {"MFImage", "[ 1 1 1 255 ]"},
  };
  return M;
}

// Sets every field: a value text of its type, a new node in node-valued fields (allowed or not,
// with the fields' own warnings).
void SetEveryField(TX3DNode* Node) {
  // Both nodes of a pair get the same values in the same order, since names and values depend only
  // on the field index and type. That is what lets the caller compare their descriptions and
  // warning counts.
  for (int32_t I = 0; I < Node->FieldsCount(); ++I) {
    TX3DField* F = Node->Fields(I);
    if (auto* SF = dynamic_cast<TSFNode*>(F)) {
      // A weak link does not own its node: nothing would free it.
      if (SF->WeakLink() || SF->AutomaticWeakLink()) continue;
      auto* Child = new TMetadataStringNode("M" + std::to_string(I));
      SF->SetValue(Child);
      // The field owns the child only if it took it. When the class is not allowed and the value
      // stays something else, the child has to be freed here.
      if (SF->Value() != Child) delete Child;
    } else if (auto* MF = dynamic_cast<TMFNode*>(F)) {
      // Two children of different classes, so that a list that refuses one may still take the
      // other. Each is judged by what Add returns, and a refused one is freed at once.
      for (TX3DNode* Child : {static_cast<TX3DNode*>(new TMetadataStringNode("C" + std::to_string(I))),
                              static_cast<TX3DNode*>(new TGroupNode())})
        if (!MF->Add(Child)) delete Child;
    } else if (const auto It = Samples().find(F->X3DType()); It != Samples().end()) {
      // A new reader and lexer for every field, so a text that fails to parse leaves nothing
      // behind for the next field.
      TX3DReader Reader("", V3());
      auto L = LexerFor(It->second);
      try {
        F->Parse(*L, Reader, false);
      } catch (const EX3DParserError&) {
        // Enumerated strings refuse other names, on both paths alike.
      }
    }
  }
}

TEST(X3DNodeImages, EveryRegisteredClassMatchesItsConstructor) {
  TWarnings W;
  int Copied = 0, Classes = 0;
  for (TX3DNodeClass C : RegisteredClasses()) {
    if (MadeOnlyAnotherWay(C)) continue;
    ++Classes;
    SCOPED_TRACE(C->Name);
    // The first node builds the image; later ones copy it.
    for (int Round = 0; Round < 3; ++Round) {
      // The rounds cover an empty name, a short one and one too long for a string's inline room,
      // and the last also changes the base URL. A copy that kept the name or URL of the node the
      // image was built from would fail in round 1 or 2.
      const std::string Name = Round == 0 ? "" : Round == 1 ? "N" : "A name longer than a short string's room";
      const std::string Url = Round == 2 ? "file:///other/" : "file:///models/";
      TX3DNode* New = C->CreateNodeFn(Name, Url);
      TX3DNode* Old = MakeByConstructor(C, Name, Url);
      // Checked first, since a node of another class would make the long comparison below hard to
      // read.
      ASSERT_EQ(New->NodeClass(), C);
      EXPECT_EQ(Describe(New), Describe(Old));
      delete New;
      delete Old;
    }
    // Asked only after the rounds, when nodes of the class have been made and it is settled
    // whether it uses an image. The bool adds 0 or 1.
    Copied += internal::NodeClassUsesImage(C);
  }
  // Most classes are copies, also those with lists of default values and long default strings.
  EXPECT_GT(Copied, Classes / 2) << Copied << " of " << Classes;
  // The count above could stay high while one kind of class quietly fell back to its constructor.
  // These named classes pin down each kind by itself.
  for (const char* Type : {"GeoOrigin", "GeoCoordinate", "ScalarChaser", "ProjectionVolumeStyle", "TextureProjector",
                           "Material", "Coordinate", "MetadataString", "Box", "Layer"})
    EXPECT_TRUE(internal::NodeClassUsesImage(NodeClassRegistry().NodeClassByType(Type, {4, 0}))) << Type;
  // Also those whose constructor makes functionalities and input guards that each copy makes
  // anew, and GeoViewpoint with its second position inside the node.
  for (const char* Type : {"EspduTransform", "GeoLocation", "BiquadFilter", "GeoViewpoint", "GeoMetadata",
                           "DISEntityTypeMapping"})
    EXPECT_TRUE(internal::NodeClassUsesImage(NodeClassRegistry().NodeClassByType(Type, {4, 0}))) << Type;
  // Also the grouping nodes, with their transformation functionality.
  for (const char* Type : {"Transform", "Group", "Switch", "StaticGroup", "Anchor", "Billboard"})
    EXPECT_TRUE(internal::NodeClassUsesImage(NodeClassRegistry().NodeClassByType(Type, {4, 0}))) << Type;
  // And TimeSensor, its cycle interval bound to each copy.
  EXPECT_TRUE(internal::NodeClassUsesImage(NodeClassRegistry().NodeClassByType("TimeSensor", {4, 0})));
  // Inline keeps its constructor.
  for (const char* Type : {"Inline"})
    EXPECT_FALSE(internal::NodeClassUsesImage(NodeClassRegistry().NodeClassByType(Type, {4, 0}))) << Type;
}

TEST(X3DNodeImages, UsedNodesMatchAndLeaveTheImageAlone) {
  for (TX3DNodeClass C : RegisteredClasses()) {
    if (MadeOnlyAnotherWay(C)) continue;
    SCOPED_TRACE(C->Name);
    TX3DNode* New = C->CreateNodeFn("U", "file:///models/");
    TX3DNode* Old = MakeByConstructor(C, "U", "file:///models/");
    // Each count comes from its own TWarnings scope, so the warnings of one node are never added
    // to those of the other.
    size_t NewWarnings, OldWarnings;
    {
      TWarnings W;
      SetEveryField(New);
      NewWarnings = W.Count();
    }
    {
      TWarnings W;
      SetEveryField(Old);
      OldWarnings = W.Count();
    }
    EXPECT_EQ(NewWarnings, OldWarnings);
    EXPECT_EQ(Describe(New), Describe(Old));
    // A deep copy of each, and the copies match too.
    TX3DNode* NewCopy = New->DeepCopy();
    // The deep copies are described while their sources are still alive, and all four nodes are
    // freed afterwards, with whatever children the fields took.
    TX3DNode* OldCopy = Old->DeepCopy();
    EXPECT_EQ(Describe(NewCopy), Describe(OldCopy));
    delete New;
    delete Old;
    delete NewCopy;
    delete OldCopy;
    // What the used node did left the image as it was.
    TX3DNode* Fresh = C->CreateNodeFn("", "");
    // By now a copy has been filled, deep-copied and freed. If any of that had written into the
    // image or released something the image holds, this fresh copy would differ from a constructed
    // one.
    TX3DNode* FreshOld = MakeByConstructor(C, "", "");
    EXPECT_EQ(Describe(Fresh), Describe(FreshOld));
    delete Fresh;
    delete FreshOld;
  }
}

// The input guards of startTime and stopTime and the time-dependent state of a copy are its own:
// a copy made active ignores a new startTime, a fresh one (and the image) do not.
TEST(X3DNodeImages, CopiedTimeDependentNodesGuardTheirOwnInput) {
  int Checked = 0;
  for (TX3DNodeClass C : RegisteredClasses()) {
    if (MadeOnlyAnotherWay(C)) continue;
    // The first creation gives the class the chance to build its image, so the question on the
    // next line has its answer and the node made after it is a copy.
    delete C->CreateNodeFn("", "");
    if (!internal::NodeClassUsesImage(C)) continue;
    TX3DNode* Made = C->CreateNodeFn("", "");
    // The cast picks out the time-dependent classes; all others are freed and skipped. The
    // static_casts below need no check of their own, as they make nodes of the same class.
    auto* N = dynamic_cast<TAbstractTimeDependentNode*>(Made);
    if (!N) {
      delete Made;
      continue;
    }
    SCOPED_TRACE(C->Name);
    ++Checked;
    auto* Other = static_cast<TAbstractTimeDependentNode*>(C->CreateNodeFn("", ""));
    // A failed assertion here ends the test, because everything below goes through this pointer.
    ASSERT_EQ(N->TimeDependent(), N->TimeFunctionality());
    EXPECT_EQ(N->TimeDependent()->Parent(), N);
    EXPECT_EQ(N->TimeDependent()->FdStartTime, N->FdStartTime);
    EXPECT_EQ(N->TimeDependent()->EventIsActive, N->EventIsActive);
    TSFTime Later(nullptr, false, "t", 5.0);
    // Only N is made active. Other comes from the same image and must stay inactive; a guard bound
    // to shared state would answer the same for both.
    N->TimeDependent()->SetIsActive(true);
    EXPECT_TRUE(N->FdStartTime->OnInputIgnore(nullptr, &Later, TX3DTime{}));
    EXPECT_FALSE(Other->FdStartTime->OnInputIgnore(nullptr, &Later, TX3DTime{}));
    // The time -1 lies before the default startTime of 0, and X3D ignores such a stopTime while
    // the node is active. The inactive node still accepts it.
    TSFTime Earlier(nullptr, false, "t", -1.0);
    EXPECT_TRUE(N->FdStopTime->OnInputIgnore(nullptr, &Earlier, TX3DTime{}));
    EXPECT_FALSE(Other->FdStopTime->OnInputIgnore(nullptr, &Earlier, TX3DTime{}));
    EXPECT_FALSE(Other->TimeDependent()->IsActive());
    delete N;
    delete Other;
    // Made after an active copy lived and died, so an active state that had leaked into the image
    // would show up in this node.
    auto* Fresh = static_cast<TAbstractTimeDependentNode*>(C->CreateNodeFn("", ""));
    EXPECT_FALSE(Fresh->TimeDependent()->IsActive());
    EXPECT_FALSE(Fresh->FdStartTime->OnInputIgnore(nullptr, &Later, TX3DTime{}));
    delete Fresh;
  }
  // Keeps the test from passing with nothing checked, should the time-dependent classes stop using
  // images.
  EXPECT_GT(Checked, 10);
}

// The test takes top-level children by position: 0 and 1 are the layers, 2 the chaser and 4 the
// EspduTransform, five in all. Reordering the file means changing those indexes. The GeoOrigin O
// is used in two places, so a shared node is read and written as well.
const char* const RoutedFile = R"(#X3D V4.0 utf8
PROFILE Full
DEF L1 Layer { pickable FALSE }
DEF L2 Layer { children [ DEF O GeoOrigin { geoCoords 1 2 3 } Transform { children [ GeoLocation { geoCoords 4 5 6 } ] } ] }
DEF C ScalarChaser { duration 2 }
DEF D ScalarDamper { tau 0.5 }
DEF E EspduTransform { address "host" children [ USE O ] }
ROUTE L1.pickable TO L2.pickable
ROUTE C.value_changed TO D.set_destination
)";

TEST(X3DNodeImages, ReadFilesMatchWithRoutes) {
  RegisterX3DNodes();
  std::string Out[2][2];
  for (int Old = 0; Old < 2; ++Old) {
    // The optional holds the guard only in the second pass, and for that whole pass, so every node
    // the readers make there comes from its constructor.
    std::optional<TConstructorOnly> Guard;
    if (Old) Guard.emplace();
    for (int Xml = 0; Xml < 2; ++Xml) {
      TX3DRootNode* Root;
      if (Xml) {
        // The XML text is made from the classic one, so both readers get the same scene and there
        // is only one file to maintain.
        TX3DRootNode* Classic = ReadText(RoutedFile);
        const std::string Text = Saved(Classic, encXml);
        delete Classic;
        TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
        Root = ReadX3DXmlStream(S, "file:///test.x3d");
      } else {
        Root = ReadText(RoutedFile);
      }
      ASSERT_EQ(Root->FdChildren->Count(), 5);
      if (!Xml) {
        EXPECT_EQ(Root->RoutesCount(), 2);
      }
      auto* L1 = static_cast<TLayerNode*>(Root->FdChildren->Items(0));
      auto* L2 = static_cast<TLayerNode*>(Root->FdChildren->Items(1));
      auto* E = static_cast<TEspduTransformNode*>(Root->FdChildren->Items(4));
      // The answer belongs to the class, not to the node. It holds in the constructor pass too,
      // because the first pass has already made nodes from images.
      EXPECT_TRUE(internal::NodeClassUsesImage(Root->FdChildren->Items(2)->NodeClass()));
      // Events pass along the routes into the fields of copied nodes.
      TSFBool True(nullptr, false, "v", true);
      // L1 is read with pickable FALSE, so the TRUE checked next can only have come from this
      // event.
      L1->FdPickable->EventIn()->Send(&True, TX3DTime{1, 0});
      EXPECT_TRUE(L1->FdPickable->Value());
      EXPECT_TRUE(L2->FdPickable->Value());
      TSFVec3f T(nullptr, false, "t", TVector3(7, 8, 9));
      E->FdTranslation->EventIn()->Send(&T, TX3DTime{2, 0});
      EXPECT_TRUE(TVector3::PerfectlyEquals(E->FdTranslation->Value(), TVector3(7, 8, 9)));
      // Saved after the events, so the texts also hold the values that were sent, such as the
      // translation 7 8 9.
      Out[Old][Xml] = Saved(Root, encClassic) + Saved(Root, encXml);
      delete Root;
    }
  }
  // The first index tells images (0) from constructors (1), the second classic (0) from XML (1).
  // Only texts of the same input form are compared.
  EXPECT_EQ(Out[0][0], Out[1][0]);
  EXPECT_EQ(Out[0][1], Out[1][1]);
}

TEST(X3DNodeImages, MadeFromSeveralThreadsAtOnce) {
  RegisterX3DNodes();
  // Copies of images, made from several threads. Some constructors are not safe to run on two
  // threads at once (a sound's transform), so the classes made by their constructor stay out;
  // which those are is learned here on this thread, except for a few generated classes whose
  // first uses (building their images) the threads meet, when this test runs alone.
  const std::vector<std::string> Racing = {"GeoOrigin", "GeoCoordinate", "ScalarChaser", "ProjectionVolumeStyle",
                                           "TextureProjector", "Layer", "Box", "Material", "Coordinate",
                                           "MetadataString", "OrientationDamper", "BallJoint", "VolumeData"};
  std::vector<TX3DNodeClass> Classes;
  for (TX3DNodeClass C : RegisteredClasses()) {
    // These classes are added without making a node here, so this thread does not build their
    // images before the workers start.
    if (std::find(Racing.begin(), Racing.end(), C->X3DTypeName) != Racing.end()) {
      Classes.push_back(C);
      continue;
    }
    if (MadeOnlyAnotherWay(C)) continue;
    delete C->CreateNodeFn("", "");
    if (internal::NodeClassUsesImage(C)) Classes.push_back(C);
  }
  ASSERT_GT(Classes.size(), 100u);
  constexpr int Threads = 6;
  // Sized in full before the threads start. Each worker writes only to its own row, so no lock is
  // needed and no vector is resized under another thread.
  std::vector<std::vector<std::string>> Seen(Threads, std::vector<std::string>(Classes.size()));
  std::atomic<int> Made{0};
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T)
    Workers.emplace_back([&, T] {
      for (size_t I = 0; I < Classes.size(); ++I) {
        // Every thread visits each class once but starts 37 places after the one before: thread 0
        // at 0, thread 2 at 74. Different classes are thus made at the same time, and the modulo
        // wraps round the end.
        const size_t K = (I + static_cast<size_t>(T) * 37) % Classes.size();
        std::vector<TX3DNode*> Nodes;
        // An exception leaving a thread's function would end the whole program, so a refusal is
        // noted as text and compared later.
        try {
          for (int N = 0; N < 4; ++N) Nodes.push_back(Classes[K]->CreateNodeFn("T", "file:///threads/"));
        } catch (const std::exception&) {
          Seen[T][K] = "refused";
        }
        // Threads 0 to 3 describe their own number's node out of four, threads 4 and 5 nodes 0 and
        // 1, so later copies are looked at as well as the first.
        if (!Nodes.empty()) Seen[T][K] = Describe(Nodes[static_cast<size_t>(T) % Nodes.size()]);
        for (TX3DNode* N : Nodes) delete N;
        Made += static_cast<int>(Nodes.size());
      }
    });
  // The rows of Seen are read only after all workers have ended, which also makes their writes
  // visible here.
  for (std::thread& W : Workers) W.join();
  for (TX3DNodeClass C : Classes) EXPECT_TRUE(internal::NodeClassUsesImage(C)) << C->Name;
  int Refused = 0;
  for (size_t K = 0; K < Classes.size(); ++K) {
    SCOPED_TRACE(Classes[K]->Name);
    std::string Expected = "refused";
    try {
      // This switches images off for a moment, so it has to come after the join, when no worker is
      // making nodes any more.
      TX3DNode* Old = MakeByConstructor(Classes[K], "T", "file:///threads/");
      Expected = Describe(Old);
      delete Old;
    } catch (const std::exception&) {
      ++Refused;
    }
    for (int T = 0; T < Threads; ++T) EXPECT_EQ(Seen[T][K], Expected) << T;
  }
  // Each thread makes four nodes of every class not refused: with 120 classes and no refusals that
  // is 6 * 4 * 120 = 2880.
  EXPECT_EQ(Made.load(), Threads * 4 * (static_cast<int>(Classes.size()) - Refused));
}

TEST(X3DNodeImages, CopiedTransformsApplyTheirOwnFields) {
  RegisterX3DNodes();
  TX3DNodeClass C = NodeClassRegistry().NodeClassByType("Transform", {4, 0});
  std::vector<TX3DNode*> Nodes;
  for (int I = 0; I < 4; ++I) Nodes.push_back(C->CreateNodeFn("", "file:///models/"));
  ASSERT_TRUE(internal::NodeClassUsesImage(C));
  for (int I = 0; I < 4; ++I) {
    auto* T = static_cast<TTransformNode*>(Nodes[I]);
    // All nodes get their values before any is applied. Each has its own translation and scale, so
    // a functionality reading another node's fields gives a matrix that does not fit.
    T->FdTranslation->SetValue(TVector3(float(I), 2, 3));
    T->FdScale->SetValue(TVector3(1, float(I + 1), 1));
  }
  for (int I = 0; I < 4; ++I) {
    auto* T = static_cast<TTransformNode*>(Nodes[I]);
    ASSERT_NE(T->TransformFunctionality(), nullptr);
    EXPECT_EQ(T->TransformFunctionality()->Parent(), T);
    TTransformation Got, Expected;
    T->TransformFunctionality()->ApplyTransform(Got);
    Expected.MultiplyTransform(T->FdCenter->Value(), T->FdRotation->Value(), T->FdScale->Value(),
                               T->FdScaleOrientation->Value(), T->FdTranslation->Value());
    // Compared bit for bit, without a tolerance: the same field values through the same
    // calculation must give the same floats.
    EXPECT_EQ(std::memcmp(&Got.Transform, &Expected.Transform, sizeof(TMatrix4)), 0) << I;
    // The translation's x is in row 3, column 0, so node 2 must have 2 there. This checks the
    // result without relying on MultiplyTransform for the expected value.
    EXPECT_EQ(Got.Transform.Data[3][0], float(I));
  }
  // Freed in another order than made, each with its own functionality.
  for (int I = 3; I >= 0; --I) delete Nodes[I];
}

TEST(X3DNodeImages, CopiedTimeSensorsReadTheirOwnCycleInterval) {
  RegisterX3DNodes();
  TX3DNodeClass C = NodeClassRegistry().NodeClassByType("TimeSensor", {4, 0});
  std::vector<TX3DNode*> Nodes;
  for (int I = 0; I < 3; ++I) Nodes.push_back(C->CreateNodeFn("", "file:///models/"));
  ASSERT_TRUE(internal::NodeClassUsesImage(C));
  // The intervals 2, 3 and 4 are all set before the first is read. If the copies' functions all
  // read one node, at most one of the three checks below could pass.
  for (int I = 0; I < 3; ++I) static_cast<TTimeSensorNode*>(Nodes[I])->FdCycleInterval->SetValue(I + 2.0);
  for (int I = 0; I < 3; ++I) {
    auto* T = static_cast<TTimeSensorNode*>(Nodes[I]);
    ASSERT_NE(T->TimeFunctionality(), nullptr);
    EXPECT_EQ(T->TimeFunctionality()->Parent(), T);
    EXPECT_EQ(T->TimeFunctionality()->CycleInterval(), I + 2.0);
    EXPECT_EQ(T->CycleIntervalSafe(), I + 2.0);
  }
  for (TX3DNode* N : Nodes) delete N;
}

// The strings of a copied string list stay the image's until the copy changes them: every way of
// changing them changes that copy alone, never the other copies, the image or nodes made later.
TEST(X3DNodeImages, CopiedStringListsShareTheImageUntilChanged) {
  RegisterX3DNodes();
  TX3DNodeClass C = NodeClassRegistry().NodeClassByType("GeoOrigin", {4, 0});
  const auto Make = [C] { return static_cast<TGeoOriginNode*>(C->CreateNodeFn("", "file:///models/")); };
  const std::vector<std::string> Default = {"GD", "WE"};
  // The source for the changes that take another field's value. They capture it by reference and
  // run many times over, so none of them may alter it.
  TMFString Other(nullptr, false, "other", {"UTM", "Z10", "N"});
  // Each change is run on a plain field and on a copied one, and the results must agree. "SetCount
  // same" asks for the two strings already there: the value stays equal, yet the field must still
  // stop sharing. A new way of changing the list belongs in this table.
  const std::vector<std::pair<std::string, std::function<void(TMFString&)>>> Changes = {
      {"Items().Add", [](TMFString& F) { F.Items().Add("X"); }},
      {"Items().SetStrings", [](TMFString& F) { F.Items().SetStrings(0, "UTM"); }},
      {"Items().Clear", [](TMFString& F) { F.Items().Clear(); }},
      {"SetCount", [](TMFString& F) { F.SetCount(1); }},
      {"SetCount same", [](TMFString& F) { F.SetCount(2); }},
      {"Send", [](TMFString& F) { F.Send({"UTM", "Z10"}); }},
      {"classic", [](TMFString& F) { ParseClassic(F, "[ \"UTM\" \"Z10\" ]"); }},
      {"classic one", [](TMFString& F) { ParseClassic(F, "\"UTM\""); }},
      {"xml", [](TMFString& F) {
         TX3DReader Reader("", {4, 0});
         F.ReadXmlAttribute("\"UTM\" \"Z10\"", Reader);
       }},
      {"Assign", [&Other](TMFString& F) { F.Assign(Other); }},
      {"CopyValueFrom", [&Other](TMFString& F) { F.CopyValueFrom(Other); }},
      {"AssignStrings", [&Other](TMFString& F) { F.AssignStrings(Other.Items()); }},
  };
  for (const auto& [What, Change] : Changes) {
    SCOPED_TRACE(What);
    TGeoOriginNode* A = Make();
    TGeoOriginNode* B = Make();
    ASSERT_TRUE(internal::NodeClassUsesImage(C));
    EXPECT_TRUE(A->FdGeoSystem->SharesImageItems());
    // std::as_const picks the const Items(), keeping a mere look apart from the non-const access
    // that the changes go through. B is still expected to share after being read this way.
    EXPECT_EQ(std::as_const(*A->FdGeoSystem).Items().ToArray(), Default);
    EXPECT_TRUE(A->FdGeoSystem->EqualsField(*B->FdGeoSystem));
    EXPECT_EQ(ValueText(*A->FdGeoSystem), ValueText(*B->FdGeoSystem));
    // A copy whose strings are taken from another one shares nothing afterwards.
    TMFString Expected(nullptr, false, "geoSystem", Default);
    // The plain field shows what the change should give, so no expected list has to be written out
    // for each entry.
    Change(Expected);
    Change(*A->FdGeoSystem);
    EXPECT_FALSE(A->FdGeoSystem->SharesImageItems());
    EXPECT_EQ(std::as_const(*A->FdGeoSystem).Items().ToArray(), Expected.Items().ToArray());
    EXPECT_EQ(ValueText(*A->FdGeoSystem), ValueText(Expected));
    EXPECT_TRUE(B->FdGeoSystem->SharesImageItems());
    EXPECT_EQ(std::as_const(*B->FdGeoSystem).Items().ToArray(), Default);
    // B keeps the image's strings through a copy of its own value into another field.
    TMFString Taken(nullptr, false, "taken");
    // The assignment reads from a field that still shares the image's strings. Adding to the taken
    // list must reach neither B nor the image.
    Taken.Assign(*B->FdGeoSystem);
    Taken.Items().Add("more");
    EXPECT_EQ(std::as_const(*B->FdGeoSystem).Items().ToArray(), Default);
    // A is freed while B still shares the image's strings. If A released them, B and the node made
    // next would no longer read the default.
    delete A;
    TGeoOriginNode* Later = Make();
    EXPECT_EQ(std::as_const(*Later->FdGeoSystem).Items().ToArray(), Default);
    EXPECT_EQ(std::as_const(*B->FdGeoSystem).Items().ToArray(), Default);
    delete Later;
    // A shared one changed after the other copy died.
    B->FdGeoSystem->Items().Add("last");
    // The two default strings and the added one.
    EXPECT_EQ(B->FdGeoSystem->Items().Count(), 3);
    delete B;
  }
  // Deep copies and nodes made by the constructor never share.
  TGeoOriginNode* A = Make();
  auto* Copy = static_cast<TGeoOriginNode*>(A->DeepCopy());
  EXPECT_EQ(std::as_const(*Copy->FdGeoSystem).Items().ToArray(), Default);
  // Changes the deep copy's second string, "WE", and then looks at A, which must still have the
  // default.
  Copy->FdGeoSystem->Items().SetStrings(1, "other");
  EXPECT_EQ(std::as_const(*A->FdGeoSystem).Items().ToArray(), Default);
  auto* Built = static_cast<TGeoOriginNode*>(MakeByConstructor(C, "", ""));
  EXPECT_FALSE(Built->FdGeoSystem->SharesImageItems());
  EXPECT_EQ(std::as_const(*Built->FdGeoSystem).Items().ToArray(), Default);
  delete Built;
  delete Copy;
  delete A;
}

TEST(X3DNodeImages, CopiesFindTheirRolesAmongTheirOwnFunctionalities) {
  RegisterX3DNodes();
  int WithRoles = 0;
  for (TX3DNodeClass C : RegisteredClasses()) {
    if (MadeOnlyAnotherWay(C)) continue;
    delete C->CreateNodeFn("", "");
    if (!internal::NodeClassUsesImage(C)) continue;
    SCOPED_TRACE(C->Name);
    std::vector<TX3DNode*> Nodes;
    for (int I = 0; I < 3; ++I) Nodes.push_back(C->CreateNodeFn("", ""));
    for (TX3DNode* N : Nodes) {
      // What each role's accessor answers is what a search of the node's own list finds.
      EXPECT_EQ(N->TransformFunctionality(), N->Functionality<TTransformFunctionality>());
      EXPECT_EQ(N->TimeFunctionality(), N->Functionality<TTimeDependentFunctionality>());
      EXPECT_EQ(N->GeneratedTextureFunctionality(), N->Functionality<TGeneratedTextureFunctionality>());
      EXPECT_EQ(N->BoundedFunctionality(), N->Functionality<TBoundedNodeFunctionality>());
      // Adds 1 for a node with at least one of the three roles, not one for each role.
      WithRoles += N->TransformFunctionality() || N->TimeFunctionality() || N->BoundedFunctionality();
    }
    for (TX3DNode* N : Nodes) delete N;
  }
  // Every class is counted through three nodes, so more than 30 needs at least 11 classes with a
  // role.
  EXPECT_GT(WithRoles, 30);
}

TEST(X3DNodeImages, BaseUrlsStayRightWhileManyNodesShareThem) {
  RegisterX3DNodes();
  TX3DNodeClass C = NodeClassRegistry().NodeClassByType("Coordinate", {4, 0});
  // Long runs of one base URL (more nodes than a thread keeps references for at once), short
  // runs, switches back and forth, nodes outliving the thread that made them and freed in
  // another order than made.
  std::vector<std::pair<TX3DNode*, std::string>> Nodes;
  // The expected URL is kept beside each node, so the checks still know it after the order is
  // shuffled.
  const auto Make = [&](const std::string& Url, int Count) {
    for (int I = 0; I < Count; ++I) Nodes.emplace_back(C->CreateNodeFn("", Url), Url);
  };
  Make("file:///a/", 2500);
  Make("file:///b/", 1);
  Make("file:///a/", 3);
  std::thread Other([&] {
    std::vector<std::pair<TX3DNode*, std::string>> Made;
    // I % 700 is zero for 0, 700 and 1400, so three single nodes with the d URL break up the long
    // run of c.
    for (int I = 0; I < 1500; ++I) Made.emplace_back(C->CreateNodeFn("", I % 700 ? "file:///c/" : "file:///d/"),
                                                     I % 700 ? "file:///c/" : "file:///d/");
    // The main thread does nothing but wait in join() meanwhile, so the shared vector needs no
    // lock. The nodes go on living after this thread has ended.
    Nodes.insert(Nodes.end(), Made.begin(), Made.end());
  });
  Other.join();
  Make("file:///b/", 1030);
  Make(std::string(200, 'x'), 5);
  // A fixed seed gives the same order in every run, so a failure can be repeated. The
  // multiplication wraps round, which is well defined for uint32_t.
  uint32_t Seed = 5;
  for (size_t I = Nodes.size(); I > 1; --I) {
    Seed = Seed * 1664525u + 1013904223u;
    // Swaps each place with one at or before it, from the end down. The shift drops the lowest
    // bits, which repeat quickly in this kind of generator.
    std::swap(Nodes[I - 1], Nodes[(Seed >> 8) % I]);
  }
  for (size_t I = 0; I < Nodes.size(); ++I) {
    ASSERT_EQ(Nodes[I].first->BaseUrl(), Nodes[I].second) << I;
    // Every third node gets a new URL and every second is freed: node 3 is changed and kept, node
    // 6 changed and freed, node 5 left alone. Changing or freeing one must not touch the others
    // that share its URL.
    if (I % 3 == 0) {
      Nodes[I].first->SetBaseUrl("file:///e/");
      EXPECT_EQ(Nodes[I].first->BaseUrl(), "file:///e/");
    }
    if (I % 2 == 0) delete Nodes[I].first;
  }
  // The odd places hold the nodes still alive. Of these, 3, 9, 15 and so on must have the new URL
  // and the rest the one they were made with.
  for (size_t I = 1; I < Nodes.size(); I += 2)
    EXPECT_EQ(Nodes[I].first->BaseUrl(), I % 3 == 0 ? "file:///e/" : Nodes[I].second) << I;
  // Counts the places used so far, including the even ones whose nodes are freed. Those stale
  // pointers stay in the vector, so the last loop frees only odd places below this mark and
  // everything from it on.
  const size_t Kept = Nodes.size();
  Make("file:///a/", 10);
  for (size_t I = Kept; I < Nodes.size(); ++I) EXPECT_EQ(Nodes[I].first->BaseUrl(), "file:///a/");
  for (size_t I = 0; I < Nodes.size(); ++I)
    if (I >= Kept || I % 2 == 1) delete Nodes[I].first;
}

}  // namespace
}  // namespace x3dtest
