// The auto-navigation viewport's examine and 2D navigations.
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelExamineNavigation.h"

namespace tavrel {

namespace {
// Supplies the examine and 2D sides of the switch, with the internal navigations in slots 0 and 2
// of FInternalNavigations. Both Use methods copy the settings of the navigation they replace, but
// they differ in what they keep: any examine navigation that is not 2D stays, while 2D accepts
// only the internal instance.
bool IsExamineNot2D(const TTavrelNavigation* N) {
  return N && N->InheritsFrom(TTavrelExamineNavigation::StaticClassInfo()) &&
         !N->InheritsFrom(TTavrel2DNavigation::StaticClassInfo());
}
}  // namespace

TTavrelExamineNavigation* TTavrelAutoNavigationViewport::InternalExamineNavigation() {
  if (!FInternalNavigations[0]) {
    auto* N = new TTavrelExamineNavigation(this);
    N->MakeTransient();
    FInternalNavigations[0] = N;
  }
  return static_cast<TTavrelExamineNavigation*>(FInternalNavigations[0]);
}

TTavrel2DNavigation* TTavrelAutoNavigationViewport::Internal2DNavigation() {
  if (!FInternalNavigations[2]) {
    auto* N = new TTavrel2DNavigation(this);
    N->MakeTransient();
    FInternalNavigations[2] = N;
  }
  return static_cast<TTavrel2DNavigation*>(FInternalNavigations[2]);
}

// These return the base type because the conversion needs the complete classes, whose header
// TavrelViewportAutoNavigation.cpp does not include.
TTavrelNavigation* TTavrelAutoNavigationViewport::InternalExamineNavigationBase() { return InternalExamineNavigation(); }
TTavrelNavigation* TTavrelAutoNavigationViewport::Internal2DNavigationBase() { return Internal2DNavigation(); }

void TTavrelAutoNavigationViewport::UseExamineNavigation(bool Turntable) {
  TTavrelNavigation* Current = FindNavigation();
  if (!IsExamineNot2D(Current)) {
    EnsureDefaultCamera();
    TTavrelExamineNavigation* N = InternalExamineNavigation();
    if (!Current)
      AssignDefaultNavigation();
    else
      N->Assign(Current);
    // Needed after AssignDefaultNavigation too: a main scene that asks for ntWalk leaves the walk
    // navigation in place.
    ReplaceNavigation(N);
    Current = N;
  }
  auto* E = static_cast<TTavrelExamineNavigation*>(Current);
  E->SetInput(AllNavigationInputs());
  E->SetTurntableMode(Turntable);
}

void TTavrelAutoNavigationViewport::Use2DNavigation() {
  TTavrelNavigation* Current = FindNavigation();
  TTavrel2DNavigation* N = Internal2DNavigation();
  if (Current == N) return;
  // With no current navigation the internal one goes in with its own settings; no default is
  // assigned first.
  if (Current) N->Assign(Current);
  ReplaceNavigation(N);
}

}  // namespace tavrel
