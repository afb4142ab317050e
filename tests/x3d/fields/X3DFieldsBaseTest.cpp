// Field base classes, events, the reading state and the writer.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <thread>

#include "X3DFieldsTestUtils.h"

using namespace tavrel;
using namespace x3dtest;

namespace {

// A file item that writes its name, for the sorting of item lists.
class TNamedItem : public TX3DFileItem {
 public:
  // The member Name is filled from the parameter of the same name, which the initializer moves
  // from. Only the position in the parent is set here; the position on the list is left to the
  // list.
  TNamedItem(std::string Name, int32_t Position) : Name(std::move(Name)) { SetPositionInParent(Position); }
  std::string Name;
  void SaveToStream(TX3DWriter& Writer) override { Writer.Write(Name); }
};

// Records the calls of receivers.
struct TRecorder {
  std::vector<std::string> Calls;
  TX3DEvent* Event = nullptr;
  // Runs after the call is recorded, so a test can add or remove receivers, send again or throw
  // from inside a receiver.
  std::function<void(const std::string&)> Hook;
  // The four receivers share one object and differ only in the method, so adding and removing them
  // shows that the method is part of a receiver's identity.
  void A(TX3DEvent*, TX3DField*, const TX3DTime&) { Record("A"); }
  void B(TX3DEvent*, TX3DField*, const TX3DTime&) { Record("B"); }
  void C(TX3DEvent*, TX3DField*, const TX3DTime&) { Record("C"); }
  void D(TX3DEvent*, TX3DField*, const TX3DTime&) { Record("D"); }
  void Record(const std::string& Name) {
    // Recorded before the hook runs, so a call whose hook throws still shows up in Calls.
    Calls.push_back(Name);
    if (Hook) Hook(Name);
  }
  // With one letter per receiver, the order of calls becomes a short string: A, then B, then C
  // gives "ABC".
  std::string Joined() const {
    std::string S;
    for (const std::string& C : Calls) S += C;
    return S;
  }
};

}  // namespace

// Saving a list sorts it by position in the parent. Items with equal positions keep the order in
// which they were added, so A stays ahead of B although both have position 2.
TEST(X3DFileItem, SortPositionInParent) {
  TX3DFileItemList List;
  List.Add(new TNamedItem("5", 5));
  List.Add(new TNamedItem("-1", -1));
  List.Add(new TNamedItem("A", 2));
  List.Add(new TNamedItem("B", 2));
  TMemoryStream S;
  {
    // The writer lives in an inner scope, so it is destroyed before the stream's memory is read
    // below.
    TX3DWriter W(&S, V3(), encClassic);
    List.SaveToStream(W);
  }
  // The items write their names with no separator: -1 first, then the two items at 2, then 5.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size())), "-1AB5");
  // After the sort, index 1 holds A. It was the third item added, and its position on the list
  // still says 2, which is what decides ties.
  EXPECT_EQ(List[1]->PositionOnList(), 2);
  // Four items make 0 to 3 the valid indices, so 4 is the first one past the end.
  EXPECT_THROW(List[4], EArgumentOutOfRange);
}

// Both positions of every kind of file item keep any value, whatever else changes in the item
// (fields and events keep small positions beside their name and parent node, large ones aside).
TEST(X3DFileItem, PositionsKeepEveryValue) {
  // The values crowd around the 16-bit limit and around 2^30 with both signs, where a compact
  // storage form would run out. The defaults -1 and 0 are among them, since a default must survive
  // being set explicitly.
  const int32_t Values[] = {-1, 0, 1, 2, 32767, 65533, 65534, 65535, 65536, 100000, (1 << 30) - 1, 1 << 30,
                            INT32_MAX, -2, -65536, -(1 << 30) + 1, -(1 << 30), INT32_MIN};
  // Declared outside the loops so that both nodes outlive the fields and events pointing at them.
  // The second node gives a different address to switch to.
  TFakeNode Parent, Other;
  for (const int32_t InParent : Values) {
    for (const int32_t OnList : Values) {
      // Names the pair of positions in a failure message; the 18 values give 324 pairs.
      SCOPED_TRACE(std::to_string(InParent) + " " + std::to_string(OnList));
      TNamedItem Item("n", InParent);
      Item.SetPositionOnList(OnList);
      EXPECT_EQ(Item.PositionInParent(), InParent);
      EXPECT_EQ(Item.PositionOnList(), OnList);

      // An exposed field, so the item under test also carries its own pair of events.
      TSFVec3f Field(&Parent, true, "translation", TVector3(1, 2, 3));
      TX3DEvent Event(&Parent, "set_translation", &TSFVec3f::StaticClassInfo(), true);
      // Fields and events go through the same steps by way of their common base class.
      for (TX3DFieldOrEvent* F : {static_cast<TX3DFieldOrEvent*>(&Field), static_cast<TX3DFieldOrEvent*>(&Event)}) {
        // A new field or event starts at -1 in its parent and 0 on its list.
        EXPECT_EQ(F->PositionInParent(), -1);
        EXPECT_EQ(F->PositionOnList(), 0);
        F->SetPositionInParent(InParent);
        F->SetPositionOnList(OnList);
        EXPECT_EQ(F->PositionInParent(), InParent);
        EXPECT_EQ(F->PositionOnList(), OnList);
        EXPECT_EQ(F->ParentNode(), &Parent);
        // The parent node, an alternative name and an IS clause are changed while the positions
        // are set, because a change to one must not disturb the others.
        F->SetParentNode(&Other);
        F->SetAlternativeName("alt", 1);
        F->AddIsClauseName("is");
        EXPECT_EQ(F->PositionInParent(), InParent);
        EXPECT_EQ(F->PositionOnList(), OnList);
        EXPECT_EQ(F->ParentNode(), &Other);
        EXPECT_EQ(F->NameForVersion(1), "alt");
        // Renaming comes after the positions are set, so a name stored next to them has to be
        // replaced without losing them.
        F->SetX3DName("renamed");
        EXPECT_EQ(F->X3DName(), "renamed");
        EXPECT_EQ(F->PositionInParent(), InParent);
        EXPECT_EQ(F->PositionOnList(), OnList);
        F->SetParentNode(nullptr);
        EXPECT_EQ(F->ParentNode(), nullptr);
        // Without a parent node the descriptive name is the bare name; with one it would start
        // with the node's name and a dot.
        EXPECT_EQ(F->DescriptiveName(), "renamed");
        EXPECT_EQ(F->PositionOnList(), OnList);
        // Moves from a possibly large value to a small one and back, so both directions of the
        // change between storage forms are exercised.
        F->SetPositionInParent(7);
        F->SetPositionOnList(3);
        EXPECT_EQ(F->PositionInParent(), 7);
        EXPECT_EQ(F->PositionOnList(), 3);
        // Puts the pair back, because the copy made after this loop is compared with InParent.
        F->SetPositionInParent(InParent);
        F->SetPositionOnList(OnList);
      }
      // The field's own value has to come through all the changes of names, nodes and positions
      // untouched.
      EXPECT_TRUE(TVector3::PerfectlyEquals(Field.Value(), TVector3(1, 2, 3)));
      TSFVec3f Copy(nullptr, false, "c");
      // Assign replaces the name "c" and carries over the position in the parent, large or small.
      Copy.Assign(Field);
      EXPECT_EQ(Copy.PositionInParent(), InParent);
      EXPECT_EQ(Copy.X3DName(), "renamed");
    }
  }
}

// Sorting has to compare full values on both sides of the 16-bit limit: a at 65534, b at 65535, c
// and d at 70000, e at 100000. The tie between c and d falls to the order of adding.
TEST(X3DFileItem, SortLargePositions) {
  TX3DFileItemList List;
  TSFFloat* Fields[] = {new TSFFloat(nullptr, false, "c", 0), new TSFFloat(nullptr, false, "a", 0),
                        new TSFFloat(nullptr, false, "d", 0), new TSFFloat(nullptr, false, "b", 0)};
  Fields[0]->SetPositionInParent(70000);
  Fields[1]->SetPositionInParent(65534);
  Fields[2]->SetPositionInParent(70000);
  Fields[3]->SetPositionInParent(65535);
  for (TSFFloat* F : Fields) List.Add(F);
  List.Add(new TNamedItem("e", 100000));
  List.SortPositionInParent();
  std::string Order;
  for (int32_t I = 0; I < List.Count(); ++I) {
    // The list mixes fields with a plain named item. The cast gives null for the latter, which
    // makes the static cast in the other branch valid.
    const auto* F = dynamic_cast<const TX3DFieldOrEvent*>(List[I]);
    Order += F ? F->X3DName() : static_cast<const TNamedItem*>(List[I])->Name;
  }
  EXPECT_EQ(Order, "abcde");
}

TEST(X3DFieldOrEvent, AlternativeNames) {
  TSFFloat F(nullptr, false, "size", 1);
  // The second argument is the major version: a 1.0 file gets "height", while 2.0 and 3.3 files
  // keep "size".
  F.SetAlternativeName("height", 1);
  // SaveWhenDefault is true because the value 1 equals the default and would otherwise be left
  // out.
  EXPECT_EQ(SavedText(F, encClassic, true, false, V1()), "height 1\r\n");
  EXPECT_EQ(SavedText(F, encClassic, true, false, V2()), "size 1\r\n");
  EXPECT_EQ(SavedText(F, encClassic, true, false, V3()), "size 1\r\n");
  EXPECT_TRUE(F.IsName("size"));
  EXPECT_TRUE(F.IsName("height"));
  // An empty string matches nothing, even though no alternative name is set for the other
  // versions.
  EXPECT_FALSE(F.IsName(""));
  EXPECT_FALSE(F.IsName("Size"));
  F.ClearAlternativeName(1);
  EXPECT_FALSE(F.IsName("height"));
}

TEST(X3DFieldOrEvent, DescriptiveNameAndIsClauses) {
  TFakeNode Node(nullptr, "Transform \"T1\"");
  TSFFloat Named(&Node, false, "radius", 1);
  TSFFloat Unnamed(nullptr, false, "", 1);
  EXPECT_EQ(Named.DescriptiveName(), "Transform \"T1\".radius");
  EXPECT_EQ(Unnamed.DescriptiveName(), "<not named field>");

  EXPECT_EQ(Named.IsClauseNamesCount(), 0);
  EXPECT_EQ(ThrownMessage<Exception>([&] { Named.IsClauseName(2); }),
            "IsClauseNames item index 2 does not exist, because IsClauseNames is empty");
  // The text holds an IS clause followed by a number, to show where parsing stops.
  auto L = LexerFor("IS protoRadius 5");
  TX3DReader R("", V3());
  // The last argument allows an IS clause. Parsing takes "IS protoRadius", leaves the value at 1
  // and stops with the lexer on the 5.
  Named.Parse(*L, R, true);
  EXPECT_EQ(Named.IsClauseNamesCount(), 1);
  EXPECT_EQ(Named.IsClauseName(0), "protoRadius");
  EXPECT_EQ(Named.Value(), 1);
  EXPECT_EQ(L->Token, tokInteger);
  // The current token is the integer, not IS, so this returns false and adds no name.
  EXPECT_FALSE(Named.ParseIsClause(*L));
  Named.AddIsClauseName("second");
  TMemoryStream S;
  {
    TX3DWriter W(&S, V3(), encClassic);
    // One indent level puts one tab in front of each IS line.
    W.IncIndent();
    Named.SaveIsClauses(W);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size())),
            "\tradius IS protoRadius\r\n\tradius IS second\r\n");
  // Assigning null empties the list of IS names.
  Named.IsClauseNamesAssign(nullptr);
  EXPECT_EQ(Named.IsClauseNamesCount(), 0);
}

TEST(X3DField, ExposedEvents) {
  TSFVec3f F(nullptr, false, "scale", TVector3{1, 1, 1});
  // Set before the field is exposed, so the events must pick the alternative name up when they are
  // made. The name set further down tests the other order, where existing events must be updated.
  F.SetAlternativeName("sc", 1);
  EXPECT_EQ(F.EventIn(), nullptr);
  F.SetExposed(true);
  ASSERT_NE(F.EventIn(), nullptr);
  EXPECT_EQ(F.EventIn()->X3DName(), "set_scale");
  EXPECT_EQ(F.EventOut()->X3DName(), "scale_changed");
  EXPECT_TRUE(F.EventIn()->IsName("set_sc"));
  EXPECT_TRUE(F.EventOut()->IsName("sc_changed"));
  EXPECT_TRUE(F.EventIn()->InEvent());
  EXPECT_FALSE(F.EventOut()->InEvent());
  EXPECT_EQ(F.EventIn()->ParentExposedField(), &F);
  EXPECT_EQ(F.EventIn()->FieldClass(), &TSFVec3f::StaticClassInfo());
  // The event has the typed class that goes with the field, so a caller can send a vector value
  // through it directly.
  EXPECT_NE(dynamic_cast<TSFVec3fEvent*>(F.EventIn()), nullptr);
  EXPECT_EQ(F.ExposedEvent(true), F.EventIn());
  F.SetAlternativeName("s2", 2);
  EXPECT_TRUE(F.EventIn()->IsName("set_s2"));
  // Ends the life of both events as far as the field is concerned: the getters return null from
  // here on.
  F.SetExposed(false);
  EXPECT_EQ(F.EventIn(), nullptr);
  EXPECT_EQ(F.EventOut(), nullptr);
}

TEST(X3DFieldList, IndexOfExposedEvent) {
  TX3DFieldList List(true);
  List.Add(new TSFFloat(nullptr, false, "size", 1));
  // The second argument makes this field exposed, so index 1 has events to find and index 0 has
  // none.
  List.Add(new TSFVec3f(nullptr, true, "scale", TVector3{}));
  TX3DEvent* E = nullptr;
  EXPECT_EQ(List.IndexOfExposedEvent("set_scale", E), 1);
  EXPECT_EQ(E, List[1]->EventIn());
  EXPECT_EQ(List.IndexOfExposedEvent("scale_changed", E), 1);
  EXPECT_EQ(E, List[1]->EventOut());
  // Cleared so that the check after the failed searches shows they leave the output argument
  // alone.
  E = nullptr;
  // The name is well formed, but "size" is not exposed and so has no such event.
  EXPECT_EQ(List.IndexOfExposedEvent("set_size", E), -1);
  EXPECT_EQ(List.IndexOfExposedEvent("size_changed", E), -1);
  // A prefix with no field name behind it and a bare field name are both no event names.
  EXPECT_EQ(List.IndexOfExposedEvent("set_", E), -1);
  EXPECT_EQ(List.IndexOfExposedEvent("scale", E), -1);
  EXPECT_EQ(E, nullptr);
  EXPECT_EQ(List.IndexOfName("size"), 0);
  EXPECT_EQ(List.IndexOfName("nothing"), -1);
  // Shrinking the count drops the items at the end; "size" at index 0 stays.
  List.SetCount(1);
  EXPECT_EQ(List.Count(), 1);
}

TEST(X3DField, SaveDefaultsAndEncodings) {
  // The last argument is both the value and the default, so an unforced save writes nothing until
  // the value changes.
  TSFFloat F(nullptr, false, "radius", 2);
  EXPECT_EQ(SavedText(F, encClassic), "");
  EXPECT_EQ(SavedText(F, encClassic, true), "radius 2\r\n");
  EXPECT_EQ(SavedText(F, encClassic, true, false, V3(), 2), "\t\tradius 2\r\n");
  F.SetValue(0.5f);
  // An XML attribute starts with its own line break and indent, since it continues an open
  // element, whereas a classic field ends with a line break.
  EXPECT_EQ(SavedText(F, encXml, false, false, V3(), 1), "\r\n\tradius=\"0.5\"");
  // With ValueOnly set, the name, the line break and the indent are dropped and just the quoted
  // value remains.
  EXPECT_EQ(SavedText(F, encXml, false, true), "\"0.5\"");
  EXPECT_EQ(F.XmlSaveMode(), xsmAttribute);
  // A value that came from an IS clause is not written, even when saving of defaults is asked for.
  F.SetValueFromIsClause(true);
  EXPECT_EQ(F.XmlSaveMode(), xsmNone);
  EXPECT_EQ(SavedText(F, encClassic, true), "");
  // Without a name there is no attribute to write in XML, so nothing is saved; the classic form
  // can still write the bare value.
  TSFFloat Unnamed(nullptr, false, "", 1);
  Unnamed.SetValue(3);
  EXPECT_EQ(SavedText(Unnamed, encXml), "");
  EXPECT_EQ(SavedText(Unnamed, encClassic), "3\r\n");
}

TEST(X3DField, XmlAttributeErrorsAreWarnings) {
  TWarnings W;
  TSFVec3f F(nullptr, false, "position", TVector3{9, 9, 9});
  TX3DReader R("", V3());
  // The third number is missing. The text has three characters, so the end is reported at column
  // 4. X and Y were already stored by then, so they are 1 and 2 while Z keeps its 9.
  F.ReadXmlAttribute("1 2", R);
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].first, "VRML/X3D");
  EXPECT_EQ(W.Items[0].second,
            "Error when reading field \"position\" value: Error at line 1 column 4: Expected float number, got end of "
            "stream");
  EXPECT_EQ(F.Value().X, 1);
  EXPECT_EQ(F.Value().Y, 2);
  EXPECT_EQ(F.Value().Z, 9);
  // A broken string is also turned into a warning instead of an exception.
  F.ReadXmlAttribute("\"unterminated", R);
  EXPECT_EQ(W.Count(), 2u);
  // The reader and the field stay usable after the failures, and a good value adds no warning.
  F.ReadXmlAttribute("4 5 6", R);
  EXPECT_EQ(W.Count(), 2u);
  EXPECT_TRUE(TVector3::PerfectlyEquals(F.Value(), TVector3{4, 5, 6}));
}

TEST(X3DField, XmlElementWarnsOnce) {
  TWarnings W;
  pugi::xml_document Doc;
  // Two child elements are given, but one warning is expected, naming the first.
  ASSERT_TRUE(Doc.load_string("<fieldValue name='x'>text<Box/><Sphere/></fieldValue>"));
  TSFFloat F(nullptr, false, "x", 1);
  TX3DReader R("", V3());
  F.ReadXmlElement(Doc.first_child(), R);
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second,
            "X3D field \"x\" is not SFNode or MFNode, but a node value (XML element \"Box\") is specified");
  pugi::xml_document Empty;
  // Text without child elements causes no warning.
  ASSERT_TRUE(Empty.load_string("<fieldValue name='x'>text</fieldValue>"));
  F.ReadXmlElement(Empty.first_child(), R);
  EXPECT_EQ(W.Count(), 1u);
}

TEST(X3DField, CopyValueFromOtherClassRaises) {
  TSFFloat F(nullptr, false, "radius", 1);
  TSFVec3f V(nullptr, false, "position", TVector3{});
  // The message names both fields with their types. Assign refuses the same pair with a conversion
  // error.
  EXPECT_EQ(ThrownMessage<EX3DFieldAssignInvalidClass>([&] { F.CopyValueFrom(V); }),
            "Cannot assign VRML/X3D field radius (SFFloat) from position (SFVec3f)");
  EXPECT_THROW(F.Assign(V), EConvertError);
}

TEST(X3DField, SendOutsideScene) {
  TFakeNode Node;
  TSFFloat F(&Node, true, "radius", 1);
  // The node has no scene, so the exposed field takes the value directly.
  F.Send(2.0f);
  EXPECT_EQ(F.Value(), 2);
  TFakeScene Scene;
  TSFFloat G(&Node, false, "radius", 1);
  // The scene is attached after the field was built, so the field has to find it through its node
  // when it sends.
  Node.SetScene(&Scene);
  // Not exposed: copied directly, Changed reaches the scene only when the value changed.
  G.SetChangeKind(chGeometry);
  // Equal to the current value, so the scene is told nothing; the 3 sent next is reported with the
  // field's change kind.
  G.Send(1.0f);
  EXPECT_TRUE(Scene.Changes.empty());
  G.Send(3.0f);
  ASSERT_EQ(Scene.Changes.size(), 1u);
  EXPECT_EQ(Scene.Changes[0].first, &G);
  EXPECT_EQ(Scene.Changes[0].second, chGeometry);
}

TEST(X3DField, SendThroughScene) {
  TFakeScene Scene;
  TFakeNode Node(&Scene);
  TSFFloat F(&Node, true, "radius", 1);
  F.SetChangeKind(chRedrawOnly);
  TX3DField* OutValue = nullptr;
  TX3DTime OutTime;
  auto Out = TX3DEventReceive::FromCallable(&OutValue, [&](TX3DEvent*, TX3DField* V, const TX3DTime& T) {
    OutValue = V;
    OutTime = T;
  });
  F.AddChangedReceiver(Out);
  TX3DField* InValue = nullptr;
  F.EventIn()->AddReceiver(TX3DEventReceive::FromCallable(&InValue, [&](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    InValue = V;
  }));
  EXPECT_TRUE(F.SendsThroughScene());
  F.Send(4.0f);
  EXPECT_EQ(F.Value(), 4);
  ASSERT_NE(OutValue, nullptr);
  // The same field object travels through the in event and on to the out event; no copy is made
  // between them.
  EXPECT_EQ(OutValue, InValue);
  // The scene's time is fixed at 10, and its first stamp has tick 1. This send therefore took one
  // stamp, shared by the whole chain.
  EXPECT_EQ(OutTime.Seconds, 10);
  EXPECT_EQ(OutTime.PlusTicks, 1u);
  ASSERT_EQ(Scene.Changes.size(), 1u);
  EXPECT_EQ(Scene.Changes[0].second, chRedrawOnly);
  // The same value again: still sent on, no Changed.
  OutValue = nullptr;
  F.Send(4.0f);
  EXPECT_NE(OutValue, nullptr);
  EXPECT_EQ(Scene.Changes.size(), 1u);
}

TEST(X3DField, InputIgnoreAndLink) {
  TFakeScene Scene;
  TFakeNode Node(&Scene);
  TSFFloat F(&Node, true, "radius", 1);
  int OutCount = 0;
  F.AddChangedReceiver(TX3DEventReceive::FromCallable(&OutCount, [&](TX3DEvent*, TX3DField*, const TX3DTime&) { ++OutCount; }));
  // Returning true rejects the incoming value before it is stored, so nothing goes out either.
  F.OnInputIgnore = TX3DFieldInputIgnore::FromCallable(&F, [](TX3DEvent*, TX3DField*, const TX3DTime&) { return true; });
  F.Send(5.0f);
  EXPECT_EQ(F.Value(), 1);
  EXPECT_EQ(OutCount, 0);
  // Removed so that the next refusal can be put down to the missing link alone.
  F.OnInputIgnore = nullptr;
  // With the link off, the in event no longer sets the field or triggers the out event.
  F.SetExposedEventsLinked(false);
  F.Send(5.0f);
  EXPECT_EQ(F.Value(), 1);
  F.SetExposedEventsLinked(true);
  F.Send(5.0f);
  EXPECT_EQ(F.Value(), 5);
  // One call in total shows that neither of the two earlier sends leaked out.
  EXPECT_EQ(OutCount, 1);
}

TEST(X3DEvent, ReceiverOrder) {
  TX3DEvent E(nullptr, "e", &TSFFloat::StaticClassInfo(), false);
  TSFFloat V(nullptr, false, "", 0);
  TRecorder R;
  EXPECT_FALSE(E.HasReceivers());
  // Sending with no receivers is allowed and leaves the send level at 0.
  E.Send(&V, {});
  EXPECT_EQ(E.SendLevel(), 0);
  E.AddReceiver(TX3DEventReceive(&R, &TRecorder::A));
  E.AddReceiver(TX3DEventReceive(&R, &TRecorder::B));
  E.AddReceiver(TX3DEventReceive(&R, &TRecorder::C));
  EXPECT_TRUE(E.HasReceivers());
  E.Send(&V, {});
  EXPECT_EQ(R.Joined(), "ABC");
  R.Calls.clear();
  E.RemoveReceiver(TX3DEventReceive(&R, &TRecorder::A));
  // Removing A left its slot free and D takes it, so D is called first: "DBC".
  E.AddReceiver(TX3DEventReceive(&R, &TRecorder::D));
  E.Send(&V, {});
  EXPECT_EQ(R.Joined(), "DBC");
  // Not registered: nothing happens.
  E.RemoveReceiver(TX3DEventReceive(&R, &TRecorder::A));
  R.Calls.clear();
  // The same receiver may be added twice and is then called twice. No slot is free at this point,
  // so the second B goes to the end.
  E.AddReceiver(TX3DEventReceive(&R, &TRecorder::B));
  E.Send(&V, {});
  EXPECT_EQ(R.Joined(), "DBCB");
}

TEST(X3DEvent, ChangesDuringSend) {
  TX3DEvent E(nullptr, "e", &TSFFloat::StaticClassInfo(), false);
  TSFFloat V(nullptr, false, "", 0);
  TRecorder R;
  const TX3DEventReceive A(&R, &TRecorder::A), B(&R, &TRecorder::B), C(&R, &TRecorder::C), D(&R, &TRecorder::D);
  E.AddReceiver(A);
  E.AddReceiver(B);
  E.AddReceiver(C);
  // A removes itself and C, and adds D: this send still calls B and C, not D.
  R.Hook = [&](const std::string& N) {
    if (N == "A") {
      E.RemoveReceiver(A);
      E.RemoveReceiver(C);
      E.AddReceiver(D);
    }
  };
  E.Send(&V, {});
  EXPECT_EQ(R.Joined(), "ABC");
  R.Calls.clear();
  R.Hook = nullptr;
  // The changes asked for during the first send are in force now. D comes after B, unlike in
  // ReceiverOrder, where a receiver added after a removal took the free slot.
  E.Send(&V, {});
  EXPECT_EQ(R.Joined(), "BD");
}

TEST(X3DEvent, NestedSend) {
  TX3DEvent E(nullptr, "e", &TSFFloat::StaticClassInfo(), false);
  TSFFloat V(nullptr, false, "", 0);
  TRecorder R;
  const TX3DEventReceive A(&R, &TRecorder::A), B(&R, &TRecorder::B);
  E.AddReceiver(A);
  E.AddReceiver(B);
  int Depth = 0;
  R.Hook = [&](const std::string& N) {
    // The depth check keeps the nested send, which calls A again, from recursing without end.
    if (N == "A" && Depth == 0) {
      ++Depth;
      E.Send(&V, {});
      // Asked for inside the nested send, applied only after the outer one.
      E.RemoveReceiver(B);
      --Depth;
    }
  };
  E.Send(&V, {});
  // The outer A is recorded first, the nested send adds A and B, then the outer send goes on to B.
  // That last B is still called although its removal was already requested.
  EXPECT_EQ(R.Joined(), "AABB");
  EXPECT_EQ(E.SendLevel(), 0);
  R.Calls.clear();
  R.Hook = nullptr;
  E.Send(&V, {});
  EXPECT_EQ(R.Joined(), "A");
}

TEST(X3DEvent, ExceptionRestoresLevel) {
  TX3DEvent E(nullptr, "e", &TSFFloat::StaticClassInfo(), false);
  TSFFloat V(nullptr, false, "", 0);
  TRecorder R;
  const TX3DEventReceive A(&R, &TRecorder::A), B(&R, &TRecorder::B);
  E.AddReceiver(A);
  E.AddReceiver(B);
  R.Hook = [&](const std::string& N) {
    if (N == "A") {
      // Requested just before the throw, so it is still waiting when the exception leaves the
      // send.
      E.RemoveReceiver(A);
      throw Exception("boom");
    }
  };
  EXPECT_THROW(E.Send(&V, {}), Exception);
  EXPECT_EQ(R.Joined(), "A");
  // The level must drop even when a receiver throws, since a send that seemed to be still running
  // would hold back later changes. The waiting removal of A is applied too, so the next send
  // reaches B alone.
  EXPECT_EQ(E.SendLevel(), 0);
  R.Hook = nullptr;
  R.Calls.clear();
  E.Send(&V, {});
  EXPECT_EQ(R.Joined(), "B");
}

TEST(X3DEvent, TypedSendsAndTempField) {
  TSFFloatEvent E(nullptr, "value_changed", false);
  std::vector<float> Got;
  int Depth = 0;
  E.AddReceiver(TX3DEventReceive::FromCallable(&Got, [&](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    // The cast is valid because a typed float event passes a float field to its receivers.
    Got.push_back(static_cast<TSFFloat*>(V)->Value());
    if (Depth == 0) {
      ++Depth;
      // The outer send holds the reusable field at this point, so the nested send has to use
      // another one.
      EXPECT_TRUE(E.TempFieldInUse());
      E.Send(7.0f, {});
      --Depth;
    }
  }));
  E.Send(1.5f, {});
  EXPECT_EQ(Got, (std::vector<float>{1.5f, 7.0f}));
  EXPECT_FALSE(E.TempFieldInUse());
  ASSERT_NE(E.TempField(), nullptr);
  EXPECT_EQ(E.TempField()->X3DName(), "value_changed");
  // Still 1.5 and not 7: the nested value did not overwrite the field that the outer receivers
  // were reading.
  EXPECT_EQ(static_cast<TSFFloat*>(E.TempField())->Value(), 1.5f);

  TSFBoolEvent Outside(nullptr, "isActive", false);
  int Calls = 0;
  Outside.AddReceiver(TX3DEventReceive::FromCallable(&Calls, [&](TX3DEvent*, TX3DField*, const TX3DTime&) { ++Calls; }));
  // There is no node and so no scene to take a time from; the value is dropped without an error.
  Outside.SendAtSceneTime(true);
  EXPECT_EQ(Calls, 0);
  TFakeScene Scene;
  TFakeNode Node(&Scene);
  TSFBoolEvent Inside(&Node, "isActive", false);
  TX3DTime Stamp;
  Inside.AddReceiver(TX3DEventReceive::FromCallable(&Stamp, [&](TX3DEvent*, TX3DField* V, const TX3DTime& T) {
    Stamp = T;
    EXPECT_TRUE(static_cast<TSFBool*>(V)->Value());
  }));
  Inside.SendAtSceneTime(true);
  EXPECT_EQ(Stamp.PlusTicks, 1u);
}

TEST(X3DEvent, Assign) {
  TX3DEvent E(nullptr, "a", &TSFFloat::StaticClassInfo(), false);
  TSFFloat F(nullptr, false, "field", 1);
  // A field is accepted as a source but leaves the event's name as it was. An event as a source
  // replaces name, direction and field class.
  E.Assign(F);
  EXPECT_EQ(E.X3DName(), "a");
  TXFAnyEvent Other(nullptr, "b", true);
  E.Assign(Other);
  EXPECT_EQ(E.X3DName(), "b");
  EXPECT_TRUE(E.InEvent());
  // An event that takes any type reports the base field class.
  EXPECT_EQ(E.FieldClass(), &TX3DField::StaticClassInfo());
  EXPECT_EQ(E.XmlSaveMode(), xsmNone);
}

TEST(X3DReader, UnitConversion) {
  TWarnings W;
  TX3DReader R("", {3, 3});
  R.UnitConversion("angle", "degree", 0.017453292519943295);
  EXPECT_EQ(R.AngleConversionFactor(), 0.017453292519943295);
  EXPECT_EQ(W.Count(), 0u);
  // Units need version 3.3. With 3.2 the declaration draws a warning, but the factor is applied
  // all the same.
  TX3DReader Old("", {3, 2});
  Old.UnitConversion("angle", "degree", 0.5);
  EXPECT_EQ(Old.AngleConversionFactor(), 0.5);
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last(), "X3D|UNIT declaration found, but X3D version is < 3.3");
  W.Clear();
  // Categories are case-sensitive and limited to the four in the message, so "Angle" and "time"
  // each warn and leave the angle factor alone.
  R.UnitConversion("Angle", "x", 2);
  R.UnitConversion("time", "x", 2);
  EXPECT_EQ(R.AngleConversionFactor(), 0.017453292519943295);
  ASSERT_EQ(W.Count(), 2u);
  EXPECT_EQ(W.Items[0].second,
            "UNIT category \"Angle\" unknown. Only the X3D base-unit categories (angle, force, length, mass) are "
            "allowed");
  R.UnitConversion("length", "cm", 0.01);
  R.UnitConversion("mass", "g", 0.001);
  EXPECT_EQ(R.LengthConversionFactor(), 0.01);
  EXPECT_EQ(W.Count(), 2u);
  // A copied reader takes over the conversion factors and the version.
  TX3DReader Copy(R);
  EXPECT_EQ(Copy.LengthConversionFactor(), 0.01);
  EXPECT_EQ(Copy.Version().Minor, 3);
}

TEST(X3DWriter, IndentationAndLineBreaks) {
  TMemoryStream S;
  {
    TX3DWriter W(&S, V3(), encClassic);
    // At level 0 this has no effect. If the level could go to -1, the two increments below would
    // give one tab instead of two.
    W.DecIndent();
    W.WriteIndent("a");
    W.IncIndent();
    W.IncIndent();
    W.WriteLineBreak();
    W.WriteIndent("x");
    W.WriteLineBreak();
    // Applies to one call: "y" starts at the margin and "z" is indented by two tabs again.
    W.SkipNextIndent();
    W.WriteIndent("y");
    W.Writeln("");
    W.WritelnIndent("z");
    W.DecIndent();
    // Plain Write adds no indent, whatever the level.
    W.Write("w");
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size())),
            "a\r\n\t\tx\r\ny\r\n\t\tz\r\nw");
}

TEST(X3DFieldsBase, EventsKeepTheirFieldClassAndSendNesting) {
  const TX3DFieldClass Classes[] = {&TSFBool::StaticClassInfo(),  &TSFTime::StaticClassInfo(),
                                    &TMFString::StaticClassInfo(), &TSFVec3f::StaticClassInfo(),
                                    &TMFRotation::StaticClassInfo(), &TX3DField::StaticClassInfo(), nullptr};
  std::vector<std::unique_ptr<TX3DEvent>> Events;
  // Each class gives two events, first out and then in, so the index is twice the class index plus
  // the direction: 9 = 2 * 4 + 1 is the in event of TMFRotation.
  for (const TX3DFieldClass C : Classes)
    for (const bool In : {false, true}) {
      Events.push_back(std::make_unique<TX3DEvent>(nullptr, "e", C, In));
      EXPECT_EQ(Events.back()->FieldClass(), C);
      EXPECT_EQ(Events.back()->InEvent(), In);
      EXPECT_EQ(Events.back()->SendLevel(), 0);
      EXPECT_FALSE(Events.back()->TempFieldInUse());
    }
  // Assign takes the class and the direction.
  Events[0]->Assign(*Events[9]);
  EXPECT_EQ(Events[0]->FieldClass(), &TMFRotation::StaticClassInfo());
  EXPECT_TRUE(Events[0]->InEvent());
  // Its neighbour began with the same class, so this shows that the assignment changed one event
  // and not something shared.
  EXPECT_EQ(Events[1]->FieldClass(), &TSFBool::StaticClassInfo());
  // Classes made on other threads get their own indices.
  std::vector<TX3DFieldClass> Seen(4);
  std::vector<std::thread> Threads;
  // T is captured by value because the loop changes it while threads run. Each thread writes its
  // own element of a vector that is already sized, so no lock is needed.
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([T, &Seen, &Classes] {
      TX3DEvent E(nullptr, "e", Classes[T], false);
      Seen[T] = E.FieldClass();
    });
  // All threads must have ended before their results are read.
  for (auto& T : Threads) T.join();
  for (int T = 0; T < 4; ++T) EXPECT_EQ(Seen[T], Classes[T]);

  // The send level counts nested sends and is back to 0 after them; a typed send uses the
  // reusable temporary field.
  TSFBoolEvent Outer(nullptr, "outer", false);
  TSFBoolEvent Inner(nullptr, "inner", false);
  std::vector<int32_t> Levels;
  // A local struct cannot use the test's local variables, so it gets pointers to them.
  struct TReceiver {
    TSFBoolEvent* Outer;
    TSFBoolEvent* Inner;
    std::vector<int32_t>* Levels;
    void OuterReceived(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
      Levels->push_back(Outer->SendLevel());
      Levels->push_back(Outer->TempFieldInUse() ? 1 : 0);
      // Sends from inside the outer receiver, so the inner one runs while the outer send is still
      // open.
      Inner->Send(static_cast<TSFBool*>(Value)->Value(), Time);
    }
    void InnerReceived(TX3DEvent*, TX3DField*, const TX3DTime&) {
      Levels->push_back(Inner->SendLevel());
      Levels->push_back(Outer->SendLevel());
    }
  } Receiver{&Outer, &Inner, &Levels};
  Outer.AddReceiver(TX3DEventReceive(&Receiver, &TReceiver::OuterReceived));
  Inner.AddReceiver(TX3DEventReceive(&Receiver, &TReceiver::InnerReceived));
  Outer.Send(true, TX3DTime{});
  // In order: the outer level, its temporary field in use, the inner level, and the outer level
  // seen from inside the inner send. Each event counts its own sends, so neither reaches 2.
  EXPECT_EQ(Levels, (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(Outer.SendLevel(), 0);
  EXPECT_FALSE(Outer.TempFieldInUse());
}
