// The menu model: key matching, check and radio items, the small-id registry, key presses and
// clicks reaching the window's menu events.
#include <gtest/gtest.h>

#include "base/TavrelExceptions.h"
#include "window/TavrelWindow.h"
#include "window/TavrelWindowMenu.h"
#include "window/platform/TavrelWindowPlatformFake.h"

using namespace tavrel;

namespace {
// Runs each test on the recording fake platform with a fresh application. Fake stays valid until
// TearDown removes the platform, which comes after the application is finalised.
class WindowMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    auto P = std::make_unique<TWindowPlatformFake>();
    Fake = P.get();
    SetWindowPlatform(std::move(P));
    ApplicationFinalize();
  }
  void TearDown() override {
    ApplicationFinalize();
    SetWindowPlatform(nullptr);
  }
  TWindowPlatformFake* Fake = nullptr;
};
}  // namespace

TEST_F(WindowMenu, KeyMatching) {
  struct Case {
    std::string ItemKeyString;
    TKey ItemKey;
    TModifierKeys ItemModifiers;
    TKey EventKey;
    std::string EventKeyString;
    TModifierKeys Pressed;
    bool Matches;
  };
  const TModifierKeys Ctrl = TModifierKeys{} + mkCtrl;
  // Some control characters have a key of their own as well as a Ctrl combination. An item asking
  // for the character matches the combination, such as Ctrl+H for "\b", but not the Enter or Tab
  // key. The last row has neither key nor string on either side, and two empty sides do not count
  // as a match.
  const Case Cases[] = {
      {"\t", keyNone, {}, keyI, "\t", Ctrl, true},       // Ctrl+I produces the tab character
      {"\t", keyNone, {}, keyTab, "\t", {}, false},      // the Tab key itself does not
      {"\r", keyNone, {}, keyEnter, "\r", {}, false},
      {"\b", keyNone, {}, keyH, "\b", Ctrl, true},
      {"", keyF5, {}, keyF5, "", {}, true},
      {"", keyF5, Ctrl, keyF5, "", {}, false},           // a required modifier is missing
      {"", keyF5, Ctrl, keyF5, "", Ctrl, true},
      {"a", keyNone, {}, keyA, "a", {}, true},
      {"a", keyNone, {}, keyA, "b", {}, false},
      {"", keyNone, {}, keyNone, "", {}, false},
  };
  for (const Case& C : Cases) {
    TMenuItem Item("_Item", C.ItemKeyString, C.ItemKey, C.ItemModifiers);
    // The first character is printed as a number because control characters would be unreadable in
    // the log; an empty string prints 0.
    EXPECT_EQ(Item.KeyMatches(C.EventKey, C.EventKeyString, C.Pressed), C.Matches)
        << "item key string " << static_cast<int>(C.ItemKeyString.empty() ? 0 : C.ItemKeyString[0]) << " key "
        << C.ItemKey << " event key " << C.EventKey;
  }
}

TEST_F(WindowMenu, RegistryFindsBySmallId) {
  auto A = std::make_unique<TMenuItem>("A");
  const int32_t Id = A->SmallId();
  EXPECT_EQ(MenuItemFromSmallId(Id), A.get());
  // Destroying the item also takes its id out of the registry, so the lookup below has to throw
  // rather than return a dangling pointer.
  A.reset();
  try {
    MenuItemFromSmallId(Id);
    FAIL() << "no exception";
  } catch (const EInternalError& E) {
    EXPECT_NE(std::string(E.what()).find(Format("MenuItemFromSmallId: SearchSmallId %d not found", Id)),
              std::string::npos);
  }
}

TEST_F(WindowMenu, RadioGroupRebuildsOnce) {
  TTavrelWindow W;
  auto* Menu = new TMenu("Main");
  auto* Sub = Menu->Append(std::make_unique<TMenu>("_View"));
  auto* R1 = Sub->Append(std::make_unique<TMenuItemRadio>("One"));
  auto* R2 = Sub->Append(std::make_unique<TMenuItemRadio>("Two", R1->Group()));
  R1->SetChecked(true);
  W.SetMainMenu(Menu);
  W.Open();
  EXPECT_TRUE(R1->Checked());
  EXPECT_EQ(R1->Group()->Selected(), R1);
  // Opening the window has already built the native menu. Clearing the calls leaves only the
  // rebuilds caused by the next change.
  Fake->Calls.clear();
  // Only R2 is touched; R1 loses its check through the group they share.
  R2->SetChecked(true);
  EXPECT_FALSE(R1->Checked());
  EXPECT_TRUE(R2->Checked());
  EXPECT_EQ(R1->Group()->Selected(), R2);
  // The check itself rebuilds once, the group's selection once more.
  EXPECT_EQ(Fake->CallsStartingWith("CreateNativeMenu").size(), 2u);
  R2->Toggle();  // a radio item stays checked
  EXPECT_TRUE(R2->Checked());
}

TEST_F(WindowMenu, LastRadioItemFreesGroup) {
  auto R1 = std::make_unique<TMenuItemRadio>("One");
  auto R2 = std::make_unique<TMenuItemRadio>("Two", R1->Group());
  R2->SetChecked(true);
  // R2 is the selected item when it goes. The group has to forget it, or Selected would point to a
  // destroyed item.
  R2.reset();
  EXPECT_EQ(R1->Group()->Count(), 1);
  EXPECT_EQ(R1->Group()->Selected(), nullptr);
  R1.reset();  // frees the group (the leak check sees it)
}

TEST_F(WindowMenu, KeysAndClicksReachMenuEvents) {
  TTavrelWindow W;
  auto* Menu = new TMenu("Main");
  auto* File = Menu->Append(std::make_unique<TMenu>("_File"));
  // This item has no key string, so it is found by the key G together with Ctrl, whatever
  // character the press brings.
  auto* Check = File->Append(std::make_unique<TMenuItemChecked>("_Grid", "", keyG, TModifierKeys{} + mkCtrl));
  Check->AutoCheckedToggle = true;
  File->Append(std::make_unique<TMenuSeparator>());
  auto* Quit = File->Append(std::make_unique<TMenuItem>("_Quit", "q"));
  W.SetMainMenu(Menu);
  W.Open();
  // The main menu of an open window may not be taken away; the old menu stays in use for the rest
  // of the test.
  EXPECT_THROW(W.SetMainMenu(nullptr), EInternalError);
  std::vector<std::string> Commands;
  W.OnMenuCommand = [&](TTavrelContainer&, TMenuItem& Item) { Commands.push_back(Item.Caption); };
  W.DoKeyDown(keyQ, "q");
  W.DoKeyUp(keyQ);
  // Ctrl goes down first so that it counts as held when G arrives; without it the item would not
  // match.
  W.DoKeyDown(keyCtrl, "");
  W.DoKeyDown(keyG, "\a");
  W.DoKeyUp(keyG);
  W.DoKeyUp(keyCtrl);
  // A click takes the same path as a key. Ctrl+G turned the check on and this click turns it off
  // again, which is why it ends unchecked.
  W.DoMenuClick(*Check);
  EXPECT_EQ(Commands, (std::vector<std::string>{"_Quit", "_Grid", "_Grid"}));
  EXPECT_FALSE(Check->Checked());  // toggled twice
  (void)Quit;
  Menu->SetEnabled(false);
  W.DoMenuClick(*Quit);
  // The count stays at 3, because a click on an item of a disabled menu gives no command.
  EXPECT_EQ(Commands.size(), 3u);
}

TEST_F(WindowMenu, CloseKeyAndFullScreenKey) {
  TTavrelWindow W;
  W.Open();
  W.DoKeyDown(keyEscape, "\x1b");  // CloseKeyString empty: nothing closes
  W.DoKeyUp(keyEscape);
  EXPECT_FALSE(W.Closed());
  W.FullScreenToggleKey = keyF11;
  W.DoKeyDown(keyF11, "");
  W.DoKeyUp(keyF11);
  EXPECT_TRUE(W.FullScreen());
  W.CloseKeyString = "\x1b";
  // The same key press as at the start now closes the window, because its character equals
  // CloseKeyString.
  W.DoKeyDown(keyEscape, "\x1b");
  EXPECT_TRUE(W.Closed());
}
