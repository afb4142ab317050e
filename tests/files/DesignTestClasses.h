// Component classes that the design-file tests store and read.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelPropertyAccess.h"
#include "files/TavrelComponentSerialize.h"
#include "math/TavrelBorder.h"
#include "math/TavrelVectorsPersistent.h"

namespace tavrel::testing {

enum TTestAlign : uint8_t { taLeft, taMiddle, taRight };
TAVREL_ENUM(TTestAlign, taLeft, taMiddle, taRight)

enum TTestOption : uint8_t { toBold, toItalic, toUnderline };
TAVREL_ENUM(TTestOption, toBold, toItalic, toUnderline)
using TTestOptions = TEnumSet<TTestOption>;

// Stored as ordinals, like the coordinate, layer and colour-channel sets.
enum TTestCoord : uint8_t { tcX, tcY, tcZ };
TAVREL_ENUM_ORDINALS(TTestCoord, 3)
using TTestCoords = TEnumSet<TTestCoord>;

// A component that an empty property creates when a design holds an object for it.
class TTestExtra : public TTavrelComponent {
  TAVREL_COMPONENT(TTestExtra, TTavrelComponent)

 public:
  using TTavrelComponent::TTavrelComponent;
  int32_t Level = 0;
  static void Publish(TPropertyTable& T) { T.Integer("Level", &TTestExtra::Level, &TTestExtra::Level, 0); }
};

class TTestExtraSub : public TTestExtra {
  TAVREL_COMPONENT(TTestExtraSub, TTestExtra)

 public:
  using TTestExtra::TTestExtra;
  int32_t SubOnly = 0;
  static void Publish(TPropertyTable& T) { T.Integer("SubOnly", &TTestExtraSub::SubOnly, &TTestExtraSub::SubOnly, 0); }
};

// A control-like component: a caption that is its main text, a few plain properties, a
// translation wrapper, a border, a reference, an optional created sub-object and a list of
// children (owned by the design's owner, listed by their parent).
class TTestControl : public TTavrelComponent {
  TAVREL_COMPONENT(TTestControl, TTavrelComponent)

 public:
  explicit TTestControl(TComponent* Owner) : TTavrelComponent(Owner) {
    FTranslationPersistent = std::make_unique<TTavrelVector2Persistent>(nullptr);
    FTranslationPersistent->OnGetValue = {this, &TTestControl::Translation};
    FTranslationPersistent->OnSetValue = {this, &TTestControl::SetTranslation};
    FTranslationPersistent->DefaultValue = FTranslation;
    FBorder = new TBorder(this);
    FBorder->SetSubComponent(true);
  }

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V) { FCaption = V; }
  float Width = 100;
  bool AutoSize = true;
  TTestAlign Alignment = taLeft;
  TTestOptions Options;
  TTestCoords LockCoords;
  int64_t Big = 0;
  uint64_t Huge = 0;
  double Precise = 0;
  TTavrelStringList Lines;
  int32_t Counter = 0;  // stored through SerializeExtra
  float Delta = 0;      // stored through SerializeExtra
  TVector3 OldOffset;   // only read, from the key of older designs
  bool HadSpatial = false;
  // What SerializationExistingComponent told SerializeExtra the last time.
  TComponent* ExistingSeen = nullptr;

  TVector2 Translation() const { return FTranslation; }
  void SetTranslation(const TVector2& V) {
    FTranslation = V;
    ++TranslationChanges;
  }
  int TranslationChanges = 0;
  TTavrelVector2Persistent* TranslationPersistent() const { return FTranslationPersistent.get(); }
  TBorder* Border() const { return FBorder; }

  TComponent* Target() const { return FTarget; }
  void SetTarget(TComponent* V) {
    if (FTarget == V) return;
    if (FTarget) RemoveFreeNotification(FTarget);
    FTarget = V;
    if (V) FreeNotification(V);
  }
  TTestExtra* Extra() const { return FExtra; }
  void SetExtra(TTestExtra* V) { FExtra = V; }

  const std::vector<TComponent*>& Children() const { return FChildren; }
  void AddChild(TComponent* C) {
    FChildren.push_back(C);
    FreeNotification(C);
  }

  std::string GetMainText() const override { return FCaption; }
  void SetMainText(const std::string& V) override { FCaption = V; }

  // Set after loading when the design left Target empty.
  static inline TComponent* FallbackTarget = nullptr;
  // DesignReadersCount seen in Loaded.
  static inline int32_t ReadersSeenInLoaded = -1;

  static void Publish(TPropertyTable& T) {
    using C = TTestControl;
    T.String("Caption", &C::Caption, &C::SetCaption);
    T.Float("Width", &C::Width, &C::Width, 100.0f);
    T.Bool("AutoSize", &C::AutoSize, &C::AutoSize, true);
    T.Enum("Alignment", &C::Alignment, &C::Alignment, taLeft);
    T.Set("Options", &C::Options, &C::Options, TTestOptions{});
    T.Set("LockCoords", &C::LockCoords, &C::LockCoords, TTestCoords{});
    T.Integer("Big", &C::Big, &C::Big);
    T.Integer("Huge", &C::Huge, &C::Huge);
    T.Float("Precise", &C::Precise, &C::Precise, 0.0f);
    T.StringList("Lines", &C::Lines, &C::Lines);
    T.Object("TranslationPersistent", &C::TranslationPersistent);
    T.Object("Border", &C::Border);
    T.Object("Target", &C::Target, &C::SetTarget);
    T.Object("Extra", &C::Extra, &C::SetExtra);
  }

  void SerializeExtra(TSerializationProcess& P) override {
    TTavrelComponent::SerializeExtra(P);
    P.ReadWriteList("Children", TListEnumerateEvent(this, &TTestControl::EnumerateChildren),
                    TListAddEvent(this, &TTestControl::AddChild), TListClearEvent(this, &TTestControl::ClearChildren));
    P.ReadWriteInteger("Counter", Counter, Counter != 0);
    P.ReadWriteSingle("Delta", Delta, Delta != 0);
    SerializeVector3(P, "OldOffset", OldOffset, TVector3{}, false);
    HadSpatial = P.InternalHasNonEmptySet("Spatial");
    ExistingSeen = SerializationExistingComponent(P);
  }

 protected:
  void Loaded() override {
    TTavrelComponent::Loaded();
    ReadersSeenInLoaded = DesignReadersCount();
    if (!FTarget && FallbackTarget) SetTarget(FallbackTarget);
  }
  void Notification(TComponent* Component, TOperation Operation) override {
    TTavrelComponent::Notification(Component, Operation);
    if (Operation != opRemove) return;
    if (Component == FTarget) FTarget = nullptr;
    if (Component == FExtra) FExtra = nullptr;
    FChildren.erase(std::remove(FChildren.begin(), FChildren.end(), Component), FChildren.end());
  }

 private:
  void EnumerateChildren(const TListEnumerateAddEvent& Add) {
    for (TComponent* C : FChildren) Add(C);
  }
  void ClearChildren() {
    while (!FChildren.empty()) delete FChildren.back();  // deleting drops it from the list
  }

  std::string FCaption;
  TVector2 FTranslation;
  std::unique_ptr<TTavrelVector2Persistent> FTranslationPersistent;
  TBorder* FBorder;
  TComponent* FTarget = nullptr;
  TTestExtra* FExtra = nullptr;
  std::vector<TComponent*> FChildren;
};

// Registers the library's classes and the test classes, once.
inline void RegisterDesignTestClasses() {
  static bool Done = false;
  RegisterComponentSerialize();
  if (Done) return;
  Done = true;
  RegisterSerializableComponent<TTestControl>("Test Control");
  RegisterSerializableComponent<TTestExtra>("Test Extra");
  RegisterSerializableComponent<TTestExtraSub>("Test Extra Sub");
}

}  // namespace tavrel::testing
