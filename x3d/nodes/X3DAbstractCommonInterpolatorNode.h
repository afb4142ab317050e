// The generic interpolator: on every set_fraction it finds the key interval of the fraction and
// sends the value for it on value_changed. It is instantiated once per class of the output
// field; each concrete interpolator says how many key values it has, how to copy one and how to
// interpolate between two.
//
// Sending value_changed may lead, through routes, back into the same node: each nesting level
// writes into its own output object (a pool indexed by the depth, grown on demand and kept until
// the node goes), so a value still being sent is never overwritten and steady animation
// allocates nothing.
#pragma once

#include <memory>
#include <vector>

#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

template <class TOutputField>
class TAbstractCommonInterpolatorNode : public TAbstractInterpolatorNode {
  TAVREL_X3D_NODE(TAbstractCommonInterpolatorNode, TAbstractInterpolatorNode)
 public:
  using TOutput = TOutputField;

  explicit TAbstractCommonInterpolatorNode(const std::string& Name = std::string(),
                                           const std::string& BaseUrl = std::string());
  ~TAbstractCommonInterpolatorNode() override;

  // The node's value_changed event.
  TX3DEvent* ValueChangedEvent();
  // 0 at or before the first key, the key count at or after the last one, else the upper key of
  // the enclosing interval with T the position in it (T set only then).
  int32_t KeyRange(float Fraction, float& T) const;
  // KeyValueCount > Index; otherwise warns "Not enough key values for interpolator ...".
  bool CheckKeyValueCount(int32_t Index);

  // The number of usable key values, counted in keys.
  virtual int32_t KeyValueCount() = 0;
  // Output := the value between key values Index1 and Index2 at T in 0..1.
  virtual void InterpolateValue(TOutputField& Output, float T, int32_t Index1, int32_t Index2) = 0;
  // Output := key value Index.
  virtual void CopyKeyValue(TOutputField& Output, int32_t Index) = 0;
  // A new output object (no name, not exposed, this node as parent).
  virtual std::unique_ptr<TOutputField> CreateOutputValue();

 private:
  void SetFractionReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);

  TX3DEvent* FValueChangedEvent = nullptr;
  std::vector<std::unique_ptr<TOutputField>> FOutputValues;
  int32_t FOutputDepth = 0;
};

extern template class TAbstractCommonInterpolatorNode<TSFVec3f>;
extern template class TAbstractCommonInterpolatorNode<TMFColor>;
extern template class TAbstractCommonInterpolatorNode<TMFVec3f>;
extern template class TAbstractCommonInterpolatorNode<TMFVec2f>;
extern template class TAbstractCommonInterpolatorNode<TSFRotation>;
extern template class TAbstractCommonInterpolatorNode<TSFVec2f>;
extern template class TAbstractCommonInterpolatorNode<TSFFloat>;
extern template class TAbstractCommonInterpolatorNode<TMFFloat>;

// For the multi-valued key values: one key stands for a group of ValuesPerKey values.
inline int64_t InterpolatorValuesPerKey(int64_t KeyValues, int64_t Keys) { return Keys > 0 ? KeyValues / Keys : 0; }
inline int32_t InterpolatorGroupCount(int64_t KeyValues, int64_t Keys) {
  const int64_t PerKey = InterpolatorValuesPerKey(KeyValues, Keys);
  return PerKey > 0 ? static_cast<int32_t>(KeyValues / PerKey) : 0;
}

}  // namespace tavrel
