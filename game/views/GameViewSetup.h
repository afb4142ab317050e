// The squad set-up view: the player's team before a battle. Its screen is still empty.
#pragma once

#include "ui/TavrelUIView.h"

namespace quillan {

class TViewSetup : public tavrel::TTavrelView {
  TAVREL_COMPONENT(TViewSetup, tavrel::TTavrelView)

 public:
  explicit TViewSetup(tavrel::TComponent* Owner);
  ~TViewSetup() override;
};

}  // namespace quillan
