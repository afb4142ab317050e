// The source text of a part node (ShaderPart, EffectPart): loaded from the node's "url" on the
// first request, then kept while the node is not written (an event, a setter, reading into a
// field, told or not). Included by the headers of those nodes.
#pragma once

#include <string>

namespace tavrel {

class TShaderPartSource {
 public:
  // Follows the events of Urls, the "url" field of Node.
  void Watch(TX3DNode* Node, TMFString* Urls);
  // The text, loaded by LoadShaderSource when not loaded since the node's last write.
  const std::string& Contents();
  bool Loaded() const;
  // The number of the text Contents returns (loading it first when needed): another one after
  // each load, never given to another text of any node. Programs made of the text are keyed by it.
  uint64_t Serial();

 private:
  void UrlChanged(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) { FLoaded = false; }

  TX3DNode* FNode = nullptr;
  TMFString* FUrls = nullptr;
  bool FLoaded = false;
  // The node's change counter when the text was loaded.
  uint64_t FLoadedCounter = 0;
  uint64_t FSerial = 0;
  std::string FSource;
};

}  // namespace tavrel
