// "EffectPart": one piece of an Effect's code, inline in "url" or loaded from its URLs through the
// same loader as ShaderPart, kept until the node is written. Included by
// x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on; include that.
#pragma once

#include <string>

#include "x3d/nodes/X3DShaderPartSource.h"

namespace tavrel {

class TEffectPartNode : public TEffectPartNodeGen {
  TAVREL_X3D_NODE(TEffectPartNode, TEffectPartNodeGen)
 public:
  explicit TEffectPartNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // The source text: loaded from "url" on the first call after construction or after a write of
  // the node (told or not), then kept.
  const std::string& Contents() { return FSource.Contents(); }
  bool SourceLoaded() const { return FSource.Loaded(); }
  // The number of the text Contents returns: another one after each load (TShaderPartSource).
  uint64_t SourceSerial() { return FSource.Serial(); }

 private:
  TShaderPartSource FSource;
};

}  // namespace tavrel
