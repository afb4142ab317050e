// Design-time gizmos: the primitive factory and the joint anchor tool.
#include "transform/TavrelDesignGizmos.h"

#include "glbase/TavrelRenderOptions.h"

namespace tavrel {

namespace {
// Makes design primitives through a registered factory and implements the joint anchor tool, a
// small sphere whose translation mirrors an anchor. FollowPosition pulls the anchor's position
// into the tool, while MoveTo and TransformationChanged push the tool's position out through
// OnSetPosition. FMoving marks the moves the tool makes itself, so that they are not reported back
// as drags. Without a factory there is no sphere, yet positions still flow both ways.
TDesignPrimitiveFactory* GDesignPrimitiveFactory = nullptr;
}

void SetDesignPrimitiveFactory(TDesignPrimitiveFactory* Factory) { GDesignPrimitiveFactory = Factory; }
TDesignPrimitiveFactory* DesignPrimitiveFactory() { return GDesignPrimitiveFactory; }

TTavrelTransform* CreateDesignPrimitive(TComponent* Owner, TDesignPrimitive Kind) {
  return GDesignPrimitiveFactory ? GDesignPrimitiveFactory->CreatePrimitive(Owner, Kind) : nullptr;
}

TTavrelJointTool::TTavrelJointTool(TComponent* Owner) : TTavrelTransform(Owner) {
  MakeDesignVisualization(this);
  FSphere = CreateDesignPrimitive(this, dpSphere);
  if (FSphere) {
    MakeDesignVisualization(FSphere);
    FSphere->SetScale({0.1f, 0.1f, 0.1f});
    // Drawn unlit over the world, so the anchor shows inside the bodies it joins.
    FSphere->SetRenderLayer(rlFront);
    TPrimitiveStyler* Styler = PrimitiveStyler();
    if (Styler && Styler->IsPrimitive(FSphere)) Styler->SetMaterial(FSphere, pmUnlit);
    Add(FSphere);
  }
  // Comes last, because SetColor reaches the styler only once FSphere is set.
  SetColor(FColor);
}

void TTavrelJointTool::SetColor(const TTavrelColor& Value) {
  FColor = Value;
  TPrimitiveStyler* Styler = PrimitiveStyler();
  if (FSphere && Styler && Styler->IsPrimitive(FSphere)) Styler->SetColor(FSphere, FColor);
}

void TTavrelJointTool::MoveTo(const TVector3& Position) {
  if (OnSetPosition) OnSetPosition(Position);
  if (TVector3::PerfectlyEquals(Translation(), Position)) return;
  // The position was reported above; the flag keeps TransformationChanged from reporting it a
  // second time.
  FMoving = true;
  SetTranslation(Position);
  FMoving = false;
}

void TTavrelJointTool::FollowPosition() {
  if (!OnGetPosition) return;
  const TVector3 P = OnGetPosition();
  if (TVector3::PerfectlyEquals(Translation(), P)) return;
  FMoving = true;
  SetTranslation(P);
  FMoving = false;
}

void TTavrelJointTool::TransformationChanged() {
  TTavrelTransform::TransformationChanged();
  if (FMoving || !OnSetPosition) return;
  // Dragged: the anchor follows the tool.
  FMoving = true;
  OnSetPosition(Translation());
  FMoving = false;
}

}  // namespace tavrel
