// STUB until the examine and 2D navigations are merged.
#include "base/TavrelExceptions.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelNavigation.h"

namespace tavrel {
void TTavrelAutoNavigationViewport::UseExamineNavigation(bool) { throw EInternalError("examine pending"); }
void TTavrelAutoNavigationViewport::Use2DNavigation() { throw EInternalError("2D pending"); }
TTavrelNavigation* TTavrelAutoNavigationViewport::InternalExamineNavigationBase() { throw EInternalError("examine pending"); }
TTavrelNavigation* TTavrelAutoNavigationViewport::Internal2DNavigationBase() { throw EInternalError("2D pending"); }
TNavigationType TTavrelAutoNavigationViewport::NavigationTypeOfExamineOr2D(TTavrelNavigation*) { return ntNone; }
}  // namespace tavrel
