#include "game/views/GameViewSetup.h"

namespace quillan {

TViewSetup::TViewSetup(tavrel::TComponent* Owner) : TTavrelView(Owner) {}

TViewSetup::~TViewSetup() = default;

}  // namespace quillan
