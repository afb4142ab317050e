#include "game/views/GameViewMenu.h"

namespace quillan {

TViewMenu::TViewMenu(tavrel::TComponent* Owner) : TTavrelView(Owner) {}

TViewMenu::~TViewMenu() = default;

}  // namespace quillan
