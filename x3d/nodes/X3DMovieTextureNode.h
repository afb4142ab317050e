// MovieTexture: a 2D texture showing the frames of a video (through the shared video cache),
// active in scene time like the other time-dependent nodes. Included by
// x3d/nodes/generated/X3DNodesTexturing.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TMovieTextureNode : public TMovieTextureNodeGen {
  TAVREL_X3D_NODE(TMovieTextureNode, TMovieTextureNodeGen)
 public:
  explicit TMovieTextureNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // The video's length in seconds; -1 until a video is loaded.
  double Duration() const { return FDuration; }
  // 0 when "speed" is 0, else Duration / |speed|.
  double CycleInterval() const;
  // The state machine (owned by the node's functionality list).
  TTimeDependentFunctionality* TimeDependent() const { return FTimeDependent; }
  // "video from file "<url>"", or "none" when nothing was loaded.
  std::string TextureDescription() const override;

 protected:
  void LoadTextureData(bool& WasCacheUsed) override;

 private:
  bool IgnoreStartTime(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  bool IgnoreStopTime(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);

  TTimeDependentFunctionality* FTimeDependent;
  double FDuration = -1;
};

}  // namespace tavrel
