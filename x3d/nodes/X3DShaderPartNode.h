// ShaderPart: one piece of GPU program source, given inline in "url" or loaded from its URLs,
// kept until the node is written. Included by x3d/nodes/generated/X3DNodesShaders.h
// after the class it builds on; include that.
#pragma once

#include <string>

#include "x3d/nodes/X3DShaderPartSource.h"

namespace tavrel {

class TShaderPartNode : public TShaderPartNodeGen {
  TAVREL_X3D_NODE(TShaderPartNode, TShaderPartNodeGen)
 public:
  explicit TShaderPartNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // The source text: loaded by LoadShaderSource from "url" on the first call after construction
  // or after a write of the node (an event, a setter or reading, told or not), then kept.
  const std::string& Contents() { return FSource.Contents(); }
  bool SourceLoaded() const { return FSource.Loaded(); }
  // The number of the text Contents returns: another one after each load (TShaderPartSource).
  uint64_t SourceSerial() { return FSource.Serial(); }

 private:
  TShaderPartSource FSource;
};

// True when S is shader code itself rather than a URL: it has a line break and no URL scheme.
bool IsInlineShaderSource(const std::string& S);

// The source text of the first of Urls that gives one (empty when none does). An inline entry is
// the source; other entries are resolved against Node's base URL and read whole. Never raises:
// each failing entry is a warning and the next one is tried. Remote (http, https) entries are read
// only when the application allows blocking downloads (EnableBlockingDownloads).
std::string LoadShaderSource(const TX3DNode* Node, const TMFString& Urls);

}  // namespace tavrel
