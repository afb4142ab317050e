// The character lab: one figure with its equipment, poses and looks. Its screen is still empty.
#pragma once

#include "ui/TavrelUIView.h"

namespace quillan {

class TViewLab : public tavrel::TTavrelView {
  TAVREL_COMPONENT(TViewLab, tavrel::TTavrelView)

 public:
  explicit TViewLab(tavrel::TComponent* Owner);
  ~TViewLab() override;
};

}  // namespace quillan
