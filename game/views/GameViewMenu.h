// The menu view: the first screen of the game. Its screen is still empty.
#pragma once

#include "ui/TavrelUIView.h"

namespace quillan {

class TViewMenu : public tavrel::TTavrelView {
  TAVREL_COMPONENT(TViewMenu, tavrel::TTavrelView)

 public:
  explicit TViewMenu(tavrel::TComponent* Owner);
  ~TViewMenu() override;
};

}  // namespace quillan
