#include "viewport/navigation/TavrelNavigation.h"

#include "viewport/TavrelViewport.h"

namespace tavrel {

TTavrelNavigation::TTavrelNavigation(TComponent* Owner) : TTavrelUserInterface(Owner) { SetFullSize(true); }
TTavrelNavigation::~TTavrelNavigation() = default;

TTavrelViewport* TTavrelNavigation::InternalViewport() const {
  TTavrelUserInterface* P = Parent();
  return P && P->InheritsFrom(TTavrelViewport::StaticClassInfo()) ? static_cast<TTavrelViewport*>(P) : nullptr;
}

bool TTavrelNavigation::MouseDraggingAllowed() const {
  TTavrelViewport* V = InternalViewport();
  return !(V && V->SensorDragging());
}

}  // namespace tavrel
