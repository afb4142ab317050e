// The base of the nodes that are active during intervals of scene time: their time-dependent
// functionality and the input guards of startTime and stopTime. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractTimeDependentNode : public TAbstractTimeDependentNodeGen {
  TAVREL_X3D_NODE(TAbstractTimeDependentNode, TAbstractTimeDependentNodeGen)
 public:
  explicit TAbstractTimeDependentNode(const std::string& Name = std::string(),
                                      const std::string& BaseUrl = std::string());

  // The state machine (owned by the node's functionality list).
  TTimeDependentFunctionality* TimeDependent() const { return FTimeDependent; }
  // Above 0 while the node changes its own fields: the input guards are off then.
  int32_t InternalChangeCount = 0;
  // An input guard ignoring values while the node is active.
  bool IgnoreWhileActive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);

 protected:
  // Copies of the class's image make their functionality and input guards anew.
  bool ImageCopyRenewsWord(const void* Word) const override;
  void ForgetImageCopyWords() noexcept override;
  void RenewImageCopyWords(const TX3DNode& Image) override;

 private:
  void SetInputGuards();
  bool IgnoreStopTime(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);

  TTimeDependentFunctionality* FTimeDependent;
};

}  // namespace tavrel
