// The interpolators' generic base, one instance per class of the output value (TSFVec3f,
// TMFColor, TMFVec3f, TMFVec2f, TSFRotation, TSFVec2f, TSFFloat, TMFFloat). The generated
// interpolator classes derive from an instance; it shares the class information of
// TAbstractInterpolatorNode.
#pragma once

// Included by the generated headers of the interpolator groups after x3d/nodes/generated/X3DNodesAbstract.h.

namespace tavrel {

template <class TOutputField>
class TAbstractCommonInterpolatorNode : public TAbstractInterpolatorNode {
 public:
  using TOutputFieldClass = TOutputField;
  using TAbstractInterpolatorNode::TAbstractInterpolatorNode;
};

}  // namespace tavrel
