// The shader nodes: program descriptions with declared uniforms, and shader source loaded from
// inline text or URLs and kept per ShaderPart (and per EffectPart, the engine's effect code).
// Building and linking programs is the renderer's.
#include <exception>

#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelUriUtils.h"
#include "x3d/nodes/X3DUrlReading.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesShaders.h"

namespace tavrel {

namespace {

// Declared fields and events of every access type become uniforms.
TX3DAccessTypes AllShaderInterfaceAccess() { return {atInputOnly, atOutputOnly, atInitializeOnly, atInputOutput}; }

// The error handler for LoadShaderSource: it logs the failing URL and returns, so a bad entry does
// not raise to whoever asked for the source.
void WarnShaderSourceError(const std::exception& E, const std::string& Url) {
  LogWarning("VRML/X3D", Format("Error %s when loading %s from URL \"%s\": %s", ExceptionClassNameForMessage(E),
                                "shader source", UrlForDisplay(Url), E.what()));
}

}  // namespace

const TX3DNodeClassInfo& TComposedShaderNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TComposedShaderNode", &TComposedShaderNodeGen::StaticClassInfo(),
      &internal::CreateX3DNodeFromImage<TComposedShaderNode>, "ComposedShader");
  return Info;
}

TComposedShaderNode::TComposedShaderNode(const std::string& Name, const std::string& BaseUrl)
    : TComposedShaderNodeGen(Name, BaseUrl) {
  SetAllowedInterfaceAccess(AllShaderInterfaceAccess());
}

const TX3DNodeClassInfo& TPackagedShaderNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TPackagedShaderNode", &TPackagedShaderNodeGen::StaticClassInfo(),
      &internal::CreateX3DNodeFromImage<TPackagedShaderNode>, "PackagedShader");
  return Info;
}

TPackagedShaderNode::TPackagedShaderNode(const std::string& Name, const std::string& BaseUrl)
    : TPackagedShaderNodeGen(Name, BaseUrl) {
  SetAllowedInterfaceAccess(AllShaderInterfaceAccess());
  SetCDataField(FdUrl);
}

const TX3DNodeClassInfo& TShaderProgramNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TShaderProgramNode", &TShaderProgramNodeGen::StaticClassInfo(),
      &internal::CreateX3DNodeFromImage<TShaderProgramNode>, "ShaderProgram");
  return Info;
}

TShaderProgramNode::TShaderProgramNode(const std::string& Name, const std::string& BaseUrl)
    : TShaderProgramNodeGen(Name, BaseUrl) {
  SetAllowedInterfaceAccess(AllShaderInterfaceAccess());
  SetCDataField(FdUrl);
}

const TX3DNodeClassInfo& TShaderPartNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TShaderPartNode", &TShaderPartNodeGen::StaticClassInfo(), &internal::CreateX3DNodeFromImage<TShaderPartNode>,
      "ShaderPart");
  return Info;
}

TShaderPartNode::TShaderPartNode(const std::string& Name, const std::string& BaseUrl)
    : TShaderPartNodeGen(Name, BaseUrl) {
  // Has to run before the first Contents call, which reads the node and field pointers stored by
  // Watch. The receiver is bound to FSource itself, which lives inside the node.
  FSource.Watch(this, FdUrl);
  SetCDataField(FdUrl);
}

TAVREL_X3D_HAND_NODE_DEFINE(TEffectPartNode, "EffectPart")

TEffectPartNode::TEffectPartNode(const std::string& Name, const std::string& BaseUrl)
    : TEffectPartNodeGen(Name, BaseUrl) {
  FSource.Watch(this, FdUrl);
  SetCDataField(FdUrl);
}

void TShaderPartSource::Watch(TX3DNode* Node, TMFString* Urls) {
  FNode = Node;
  FUrls = Urls;
  // An event on the URLs clears FLoaded; the text itself is replaced only when it is next asked
  // for.
  Urls->AddChangedReceiver(TX3DEventReceive(this, &TShaderPartSource::UrlChanged));
}

// Two checks, because a write can happen without an event: the flag catches "url" events, the
// counter catches other writes. The counter belongs to the whole node, so a write to another of
// its fields causes a reload as well.
bool TShaderPartSource::Loaded() const { return FLoaded && FNode->ChangeCounter() == FLoadedCounter; }

const std::string& TShaderPartSource::Contents() {
  if (!Loaded()) {
    // (The counter first: loading writes no field of the node.)
    FLoadedCounter = FNode->ChangeCounter();
    FSource = LoadShaderSource(FNode, *FUrls);
    // Set even if no URL gave a source. An empty result is kept like any other and is not tried
    // again until the node is written.
    FLoaded = true;
    // One counter serves all the nodes, so serials do not repeat between them. The first load gets
    // 1, leaving 0 for "never loaded". Loading the same text again still gives a new number.
    static uint64_t LastSerial = 0;
    FSerial = ++LastSerial;
  }
  return FSource;
}

uint64_t TShaderPartSource::Serial() {
  // Called for its loading: FSerial would otherwise belong to the text from before the last write.
  Contents();
  return FSerial;
}

TAVREL_X3D_HAND_NODE_DEFINE(TEffectNode, "Effect")

TEffectNode::TEffectNode(const std::string& Name, const std::string& BaseUrl) : TEffectNodeGen(Name, BaseUrl) {
  SetAllowedInterfaceAccess(AllShaderInterfaceAccess());
}

void TEffectNode::RegisterInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) {
  TEffectNodeGen::RegisterInTraverseState(State, SensorsReplaced);
  // Adds the effect to the list of the current traverse state, after the inherited registration.
  State->EffectsList().Add(this);
}

// Both conditions count. "void main() {" followed by a line break and "}" is source; the same code
// on a single line is taken for a URL, and so is multi-line text that begins with a URL scheme.
bool IsInlineShaderSource(const std::string& S) {
  return S.find_first_of("\n\r") != std::string::npos && GetUrlProtocol(S).empty();
}

std::string LoadShaderSource(const TX3DNode* Node, const TMFString& Urls) {
  std::string Source;
  UseFirstNodeUrl(
      Node, Urls,
      [&Source](const std::string&, const std::string& Contents, const std::string& Mime) {
        // An unknown MIME type only causes a warning and the contents are used all the same. An
        // empty type or "text/plain" passes silently.
        if (!Mime.empty() && Mime != "text/plain")
          LogWarning("VRML/X3D",
                     Format("MIME type \"%s\" not recognized as shader source. Using anyway. If this is a valid "
                            "shader source mime type that should be recognized, please submit a feature request.",
                            Mime));
        Source = Contents;
        return true;
      },
      &WarnShaderSourceError, &IsInlineShaderSource);
  // Still empty when no entry could be read, which callers cannot tell from an entry that was
  // itself empty.
  return Source;
}

}  // namespace tavrel
