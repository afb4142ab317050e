// "EffectPart": one piece of an Effect's code, inline in "url" or loaded from its URLs through the
// same loader as ShaderPart, kept until "url" changes through an event. Included by
// x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on; include that.
#pragma once

#include <string>

#include "x3d/nodes/X3DShaderPartSource.h"

namespace tavrel {

class TEffectPartNode : public TEffectPartNodeGen {
  TAVREL_X3D_NODE(TEffectPartNode, TEffectPartNodeGen)
 public:
  explicit TEffectPartNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // The source text: loaded from "url" on the first call after construction or after a "url"
  // event, then kept.
  const std::string& Contents() { return FSource.Contents(); }
  bool SourceLoaded() const { return FSource.Loaded(); }

 private:
  TShaderPartSource FSource;
};

}  // namespace tavrel
