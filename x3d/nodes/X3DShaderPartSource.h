// The source text of a part node (ShaderPart, EffectPart): loaded from the node's "url" on the
// first request, then kept until an event changes "url". Included by the headers of those nodes.
#pragma once

#include <string>

namespace tavrel {

class TShaderPartSource {
 public:
  // Follows the events of Urls, the "url" field of Node.
  void Watch(TX3DNode* Node, TMFString* Urls);
  // The text, loaded by LoadShaderSource when not loaded since the last "url" event.
  const std::string& Contents();
  bool Loaded() const { return FLoaded; }

 private:
  void UrlChanged(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) { FLoaded = false; }

  TX3DNode* FNode = nullptr;
  TMFString* FUrls = nullptr;
  bool FLoaded = false;
  std::string FSource;
};

}  // namespace tavrel
