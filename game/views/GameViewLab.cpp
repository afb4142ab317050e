#include "game/views/GameViewLab.h"

namespace quillan {

TViewLab::TViewLab(tavrel::TComponent* Owner) : TTavrelView(Owner) {}

TViewLab::~TViewLab() = default;

}  // namespace quillan
