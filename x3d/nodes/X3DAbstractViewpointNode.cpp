/*
 * Registers the viewpoint base class under its X3D type name and reports which of its extension
 * fields a node uses, as "type.field" strings. A field is reported when its value differs from the
 * default, a camera matrix event when at least one route is attached to it.
 */
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractViewpointNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractViewpointNode", &TAbstractViewpointNodeGen::StaticClassInfo(), nullptr, "X3DViewpointNode");
  return Info;
}

void TAbstractViewpointNode::AddNonDefaultFieldNames(TTavrelStringList& List) const {
  TAbstractViewpointNodeGen::AddNonDefaultFieldNames(List);
  const std::string Type = X3DType();
  if (!FdAutoCenterOfRotation->IsDefaultValue()) List.Add(Type + ".autoCenterOfRotation");
  // The casts give the braced list the single element type that a range-for needs.
  for (const TX3DEvent* Event : {static_cast<const TX3DEvent*>(EventCameraMatrix), static_cast<const TX3DEvent*>(EventCameraInverseMatrix),
                                 static_cast<const TX3DEvent*>(EventCameraRotationMatrix),
                                 static_cast<const TX3DEvent*>(EventCameraRotationInverseMatrix)})
    if (Event->RoutesCount() > 0) List.Add(Type + "." + Event->X3DName());
  // Listed after the events, so the order of the names stays fixed.
  for (const TX3DField* Field : {static_cast<const TX3DField*>(FdCameraMatrixSendAlsoOnOffscreenRendering),
                                 static_cast<const TX3DField*>(FdDirection), static_cast<const TX3DField*>(FdUp),
                                 static_cast<const TX3DField*>(FdGravityUp), static_cast<const TX3DField*>(FdGravityTransform)})
    if (!Field->IsDefaultValue()) List.Add(Type + "." + Field->X3DName());
}

}  // namespace tavrel
