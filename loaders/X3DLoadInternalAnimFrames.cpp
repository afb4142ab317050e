#include "loaders/X3DLoadInternalAnimFrames.h"

#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelStreams.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DXmlReader.h"

namespace tavrel {

namespace {

// "true" or "false" in any letter case, or a number (0 is false).
bool AnimFramesBoolean(const std::string& S) {
  if (SameText(S, "true")) return true;
  if (SameText(S, "false")) return false;
  double Number;
  if (TryStrToFloatWithDot(S, Number)) return Number != 0;
  throw EConvertError(Format("\"%s\" is not a valid boolean.", S));
}

// The text and CDATA sections of Element; child elements are an error.
std::string AnimFramesTextContent(TDOMElement Element) {
  std::string Result;
  // Text may come in several pieces, for example around a comment or a CDATA section, so the
  // pieces are joined; comments add nothing.
  for (TDOMNode N = Element.first_child(); N; N = N.next_sibling()) {
    if (N.type() == pugi::node_pcdata || N.type() == pugi::node_cdata)
      Result += N.value();
    else if (N.type() == pugi::node_element)
      throw Exception(
          Format("Child elements not allowed within element <%s>, but found %s", XmlNodeName(Element), XmlNodeName(N)));
  }
  return Result;
}

// The node of one <frame> element.
TX3DRootNode* LoadFrameNode(TDOMElement Frame, const std::string& BaseUrl) {
  std::string Url;
  // A reference beats inline content: with "url" or "file_name" present, the mime type and the
  // children of the frame are not looked at. "url" is tried first.
  if (XmlTryAttribute(Frame, "url", Url) || XmlTryAttribute(Frame, "file_name", Url))
    return LoadNode(ResolveRelativeUrl(BaseUrl, Url));
  const std::string Mime = XmlAttributeDef(Frame, "mime_type", "");
  if (Mime.empty() || Mime == "model/x3d+xml") return ReadX3DXmlRoot(XmlChildElement(Frame, "X3D", true), BaseUrl);
  if (Mime == "model/gltf+json") {
    const std::string Text = AnimFramesTextContent(Frame);
    TMemoryStream Stream;
    if (!Text.empty()) Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    // Writing leaves the position at the end of the data; without the rewind the loader would
    // start reading there.
    Stream.SetPosition(0);
    return LoadNodeFromStream(Stream, BaseUrl, Mime);
  }
  throw Exception(Format("Cannot use mime_type \"%s\" for a frame in tavrel-anim-frames", Mime));
}

}  // namespace

std::unique_ptr<TAnimation> LoadAnimFrames(TDOMElement Element, const std::string& BaseUrl) {
  auto Animation = std::make_unique<TAnimation>();
  try {
    const std::string AbsoluteBaseUrl = MakeAbsoluteUrl(BaseUrl);
    // ReadAnimFramesXml passes the children of an animations root unchecked, so this test is what
    // refuses other elements there.
    CheckCondition(XmlNodeName(Element) == "animation", "Expected an <animation> XML node");
    for (pugi::xml_attribute A = Element.first_attribute(); A; A = A.next_attribute()) {
      const std::string Name = A.name();
      const std::string Value = A.value();
      if (Name == "name")
        Animation->Name = Value;
      else if (Name == "scenes_per_time")
        Animation->ScenesPerTime = StrToInt(Value);
      else if (Name == "optimization")
        ;  // accepted, no longer meaningful
      else if (Name == "equality_epsilon")
        Animation->EqualityEpsilon = static_cast<float>(StrToFloatWithDot(Value));
      else if (Name == "loop")
        Animation->Loop = AnimFramesBoolean(Value);
      else if (Name == "backwards")
        Animation->Backwards = AnimFramesBoolean(Value);
      else
        throw Exception(Format("Unknown attribute of <animation> element: \"%s\"", Name));
    }

    const std::unique_ptr<TXMLElementIterator> Children = XmlChildrenIterator(Element);
    while (Children->Advance()) {
      const TDOMElement Frame = Children->Current();
      CheckCondition(XmlNodeName(Frame) == "frame", "Each child of <animation> element must be a <frame> element");
      float Time;
      if (!XmlTryAttributeSingle(Frame, "time", Time)) throw Exception("<frame> element must have a \"time\" attribute");
      // NaN has to be caught here, since comparing it with the previous time is always false and
      // would let it through the order test below.
      if (!std::isfinite(Time))
        throw EConvertError(Format("\"%s\" is an invalid float", XmlAttributeDef(Frame, "time", "")));
      // Equal times are refused as well: 0, 1, 1 fails at the third frame. Negative times pass as
      // long as they increase.
      if (Animation->KeyTimes.Count() > 0 && Animation->KeyTimes.Last() >= Time)
        throw Exception("Frames within <animation> element must be specified in an increasing time order");
      Animation->KeyTimes.Add(Time);

      TX3DRootNode* Node = LoadFrameNode(Frame, AbsoluteBaseUrl);
      // From here on the node is reachable through the animation, so the handler below frees it if
      // a later frame fails.
      Animation->KeyNodes.Add(Node);

      TVector3 Center, Size;
      if (XmlTryAttributeVector3(Frame, "bounding_box_center", Center) &&
          XmlTryAttributeVector3(Frame, "bounding_box_size", Size))
        Animation->BoundingBox.Add(TBox3D::FromCenterSize(Center, Size));
    }
    if (Animation->KeyNodes.Count() == 0) throw Exception("At least one <frame> is required within <animation> element");
  } catch (...) {
    Animation->FreeKeyNodesContents();
    throw;
  }
  return Animation;
}

std::unique_ptr<TAnimationList> ReadAnimFramesXml(TStream& Stream, const std::string& BaseUrl) {
  // Elements are mere handles into the document, so Doc has to stay alive while Root and its
  // children are in use.
  const std::unique_ptr<TXMLDocument> Doc =
      ReadXmlFromStream(Stream, " (in file \"" + UrlForDisplay(BaseUrl, false) + "\")");
  const TDOMElement Root = Doc->document_element();
  auto List = std::make_unique<TAnimationList>();
  try {
    if (XmlNodeName(Root) == "animation") {
      // A lone animation gives a list of one, so the baking step sees the same structure for both
      // kinds of root.
      List->Add(LoadAnimFrames(Root, BaseUrl));
    } else {
      CheckCondition(XmlNodeName(Root) == "animations",
                     "Expected an <animations> XML node at the root of tavrel-anim-frames, eventually an <animation> "
                     "node for single-animation files.");
      const std::unique_ptr<TXMLElementIterator> Children = XmlChildrenIterator(Root);
      while (Children->Advance()) List->Add(LoadAnimFrames(Children->Current(), BaseUrl));
    }
    if (List->Count() == 0) throw Exception("No animations (no <animation> elements) inside the tavrel-anim-frames file");
  } catch (...) {
    // This covers the animations already in the list; the one that failed has freed its own frames
    // in LoadAnimFrames.
    List->FreeKeyNodesContents();
    throw;
  }
  return List;
}

TX3DRootNode* LoadAnimFramesFile(TStream& Stream, const std::string& BaseUrl) {
  const std::unique_ptr<TAnimationList> Animations = ReadAnimFramesXml(Stream, BaseUrl);
  return TNodeInterpolator::AnimationsToX3D(*Animations);
}

void RegisterAnimFramesModelFormat() {
  RegisterLoaderModelFormat(1, {"application/x-tavrel-anim-frames"},
                            "Tavrel Animation Frames (*.tavrel-anim-frames, *.vanim)", {".tavrel-anim-frames", ".vanim"},
                            &LoadAnimFramesFile, false);
}

}  // namespace tavrel
