// The auto-navigation viewport's choice of navigation: the navigation types, the three internal
// navigations made on first use and the default navigation of the main scene.
#include "base/TavrelExceptions.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelTouchNavigation.h"
#include "viewport/navigation/TavrelWalkNavigation.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"

namespace tavrel {

// Switches the viewport between three navigations that are made on first use and kept in fixed
// slots of FInternalNavigations: examine in 0, walk in 1, 2D in 2. SetNavigationType picks a Use
// method, which puts a fitting navigation in place, and then sets that navigation's input and
// gravity. With no navigation to copy from, the walk and examine paths call
// AssignDefaultNavigation, which chooses by the main scene's navigation info and calls
// SetNavigationType in turn. FSettingNavigationType ends that nested call at once.
TTavrelWalkNavigation* TTavrelAutoNavigationViewport::InternalWalkNavigation() {
  if (!FInternalNavigations[1]) {
    auto* N = new TTavrelWalkNavigation(this);
    N->MakeTransient();
    FInternalNavigations[1] = N;
  }
  return static_cast<TTavrelWalkNavigation*>(FInternalNavigations[1]);
}

void TTavrelAutoNavigationViewport::UseWalkNavigation() {
  TTavrelNavigation* Current = FindNavigation();
  // A walk navigation already in use, or one of a class derived from it, stays in place, so the
  // internal one is then not made.
  if (Current && Current->InheritsFrom(TTavrelWalkNavigation::StaticClassInfo())) return;
  EnsureDefaultCamera();
  TTavrelWalkNavigation* N = InternalWalkNavigation();
  if (!Current)
    AssignDefaultNavigation();
  else
    N->Assign(Current);
  ReplaceNavigation(N);
}

void TTavrelAutoNavigationViewport::SetNavigationType(TNavigationType Value) {
  if (FSettingNavigationType) return;
  FSettingNavigationType = true;
  try {
    auto CurrentWalk = [this]() { return static_cast<TTavrelWalkNavigation*>(FindNavigation()); };
    switch (Value) {
      case ntExamine:
      case ntTurntable:
        UseExamineNavigation(Value == ntTurntable);
        break;
      case ntWalk:
      case ntFly: {
        UseWalkNavigation();
        TTavrelWalkNavigation* W = CurrentWalk();
        W->SetInput(AllNavigationInputs());
        W->SetTurnAroundGravityUp(true);
        // ntWalk turns on both gravity and level movement, ntFly turns both off; all other
        // settings are shared.
        W->SetMoveLevelWithGravity(Value == ntWalk);
        W->SetGravity(Value == ntWalk);
        break;
      }
      case nt2D:
        Use2DNavigation();
        break;
      case ntNone: {
        UseWalkNavigation();
        TTavrelWalkNavigation* W = CurrentWalk();
        W->SetInput(TNavigationInputs{});
        W->SetGravity(false);
        break;
      }
      default:
        throw EInternalError("TTavrelViewport.SetNavigationType: Value?");
    }
  } catch (...) {
    // Left set, the flag would make each later call return at the top without effect.
    FSettingNavigationType = false;
    throw;
  }
  FSettingNavigationType = false;
  if (OnBoundNavigationInfoChanged) OnBoundNavigationInfoChanged(this);
}

void TTavrelAutoNavigationViewport::AssignDefaultNavigation() {
  TTavrelScene* Main = Items()->MainScene();
  if (!Main) {
    TTavrelNavigation* E = InternalExamineNavigationBase();
    E->SetRadius(0.1f);
    ReplaceNavigation(E);
    return;
  }
  const TNavigationType Type = NavigationTypeOfNavigationInfo(Main->NavigationInfoStack()->Top());
  // The navigation chosen here matches the case SetNavigationType takes for the same type, so the
  // call below finds it in place and only adjusts it.
  if (Type == ntExamine || Type == ntTurntable)
    ReplaceNavigation(InternalExamineNavigationBase());
  else if (Type == nt2D)
    ReplaceNavigation(Internal2DNavigationBase());
  else
    ReplaceNavigation(InternalWalkNavigation());
  SetNavigationType(Type);
  ApplyNavigationInfoToInternals(nullptr);
}

TNavigationType TTavrelAutoNavigationViewport::NavigationType() const { return ViewportNavigationType(this); }

}  // namespace tavrel
