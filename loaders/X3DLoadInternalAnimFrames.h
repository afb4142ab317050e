// Animation-frames files (".tavrel-anim-frames", ".vanim"): XML listing complete models as key
// frames of one or more named animations, baked by TNodeInterpolator into one graph.
//
//   <animations>
//     <animation name="walk" scenes_per_time="30" loop="true" backwards="false">
//       <frame time="0" url="walk_0.x3d" />
//       <frame time="1" bounding_box_center="0 0 0" bounding_box_size="2 2 2">
//         <X3D> ... </X3D>
//       </frame>
//     </animation>
//   </animations>
//
// A file of one animation may have <animation> as its root.
#pragma once

#include <memory>
#include <string>

#include "files/TavrelXmlUtils.h"
#include "loaders/TavrelInternalNodeInterpolator.h"

namespace tavrel {

class TStream;
class TX3DRootNode;

// The format's reader: ReadAnimFramesXml, then TNodeInterpolator::AnimationsToX3D.
TX3DRootNode* LoadAnimFramesFile(TStream& Stream, const std::string& BaseUrl);
// The animations of the file (a new list owned by the caller); on any error everything read so
// far is freed.
std::unique_ptr<TAnimationList> ReadAnimFramesXml(TStream& Stream, const std::string& BaseUrl);
// One <animation> element, its frames loaded (by URL through LoadNode, or from their content).
std::unique_ptr<TAnimation> LoadAnimFrames(TDOMElement Element, const std::string& BaseUrl);

// Registers the format (row 1 of the formats table).
void RegisterAnimFramesModelFormat();

}  // namespace tavrel
