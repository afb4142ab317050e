// Name lookup in owners of many components (through the owner's name index).
#include <gtest/gtest.h>

#include <string>

#include "base/TavrelComponents.h"

using namespace tavrel;

namespace {

// An owner that lets two of its components share a name.
class TLenientOwner : public TComponent {
  TAVREL_COMPONENT(TLenientOwner, TComponent)

 public:
  using TComponent::TComponent;

 protected:
  // The empty body accepts a name that is already taken, where the plain owner in the first test
  // throws EComponentError.
  void ValidateRename(TComponent*, const std::string&, const std::string&) override {}
};

}  // namespace

TEST(ComponentNames, ManyComponentsFoundRenamedRemovedAndDeleted) {
  TComponent Owner(nullptr);
  std::vector<TComponent*> Items;
  for (int I = 0; I < 200; ++I) {
    auto* C = new TComponent(&Owner);
    C->SetName("Item" + std::to_string(I));
    Items.push_back(C);
  }
  EXPECT_EQ(Owner.FindComponent("ITEM150"), Items[150]);
  EXPECT_EQ(Owner.FindComponent("Item200"), nullptr);
  EXPECT_EQ(Owner.FindComponent(""), nullptr);

  Items[10]->SetName("Renamed");
  EXPECT_EQ(Owner.FindComponent("Item10"), nullptr);
  EXPECT_EQ(Owner.FindComponent("renamed"), Items[10]);
  // The name differs from that of Items[10] in letter case alone and still clashes. The failed
  // rename must leave the lookup as it was, so Items[11] is still found under its old name.
  EXPECT_THROW(Items[11]->SetName("RENAMED"), EComponentError);
  EXPECT_EQ(Owner.FindComponent("Item11"), Items[11]);
  Items[12]->SetName("");
  EXPECT_EQ(Owner.FindComponent("Item12"), nullptr);

  // Removal frees the name though Items[20] still carries it, so Again can enter with the same
  // one. Items[20] has no owner from here on, and the test deletes it itself.
  Owner.RemoveComponent(Items[20]);
  EXPECT_EQ(Owner.FindComponent("Item20"), nullptr);
  auto* Again = new TComponent(nullptr);
  Again->SetName("Item20");
  Owner.InsertComponent(Again);
  EXPECT_EQ(Owner.FindComponent("Item20"), Again);
  delete Items[20];

  delete Items[30];
  EXPECT_EQ(Owner.FindComponent("Item30"), nullptr);
  auto* New = new TComponent(&Owner);
  EXPECT_NO_THROW(New->SetName("Item30"));
  EXPECT_EQ(Owner.FindComponent("Item30"), New);
}

TEST(ComponentNames, SharedNamesFindTheFirst) {
  TLenientOwner Owner(nullptr);
  std::vector<TComponent*> Items;
  for (int I = 0; I < 100; ++I) {
    auto* C = new TComponent(&Owner);
    C->SetName("Item" + std::to_string(I));
    Items.push_back(C);
  }
  EXPECT_EQ(Owner.FindComponent("Item5"), Items[5]);
  // Items 3, 5 and 90 now share a name. The lookup must give the first in owner order, 3, and not
  // the one renamed last or the one that had the name first.
  Items[90]->SetName("Item5");
  Items[3]->SetName("Item5");
  EXPECT_EQ(Owner.FindComponent("Item5"), Items[3]);
  // With 3 out of the way the next holder in owner order is 5, not 90, so a lookup that kept one
  // component per name would fail here.
  Items[3]->SetName("Other");
  EXPECT_EQ(Owner.FindComponent("Item5"), Items[5]);
}

namespace {

class TNamesListener : public TComponent {
  TAVREL_COMPONENT(TNamesListener, TComponent)

 public:
  using TComponent::TComponent;
  int Inserts = 0, Removes = 0;

 protected:
  void Notification(TComponent* C, TOperation Op) override {
    // The override counts and passes the call on, so the base class still does its own cleanup.
    TComponent::Notification(C, Op);
    (Op == opInsert ? Inserts : Removes) += 1;
  }
};

}  // namespace

// An insertion reaches the owner only (filling an owner stays linear); removals are forwarded
// to the other owned components so that they drop their references.
TEST(ComponentNames, InsertNotifiesTheOwnerRemoveIsForwarded) {
  TNamesListener Owner(nullptr);
  auto* Sibling = new TNamesListener(&Owner);
  auto* New = new TComponent(&Owner);
  // The two insertions are those of Sibling and New; Sibling, though already owned, hears nothing
  // of New.
  EXPECT_EQ(Owner.Inserts, 2);
  EXPECT_EQ(Sibling->Inserts, 0);
  delete New;
  EXPECT_EQ(Owner.Removes, 1);
  EXPECT_EQ(Sibling->Removes, 1);
}
