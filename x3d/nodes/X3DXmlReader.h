// The reader of the XML encoding: an X3D document (parsed by pugixml through the file layer,
// no DTD fetched and no entity of the document expanded) walked into a new root node. Node
// types are element names, fields attributes or child elements, and the field receiving a child
// node is named by its containerField.
#pragma once

#include <string>

#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DNodeNames.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

class TStream;

// An unresolved USE or a USE cycle where no nil is allowed.
TAVREL_EXCEPTION(EX3DXmlNotAllowedError, EX3DXmlError);

// A new root node owned by the caller; uniquely named when the file declares prototypes.
TX3DRootNode* ReadX3DXmlStream(TStream& Stream, const std::string& BaseUrl);
TX3DRootNode* ReadX3DXmlRoot(const pugi::xml_node& Element, const std::string& BaseUrl);
// The statements of SceneElement (a Scene or a ProtoBody); TopLevel also reads the profile and
// the head of X3DElement.
TX3DRootNode* ReadX3DXmlScene(const pugi::xml_node& SceneElement, bool TopLevel, const pugi::xml_node& X3DElement,
                              TX3DReaderNames& Reader);
// A node element (with DEF, USE or a ProtoInstance); ContainerField gets the field it names.
TX3DNode* ReadNodeElementXml(const pugi::xml_node& Element, std::string& ContainerField, TX3DReaderNames& Reader,
                             bool NilIfUnresolvedUse, bool AllowCycleAsWeakLink, bool& WasCycle);
TX3DNode* ReadNodeElementXml(const pugi::xml_node& Element, std::string& ContainerField, TX3DReaderNames& Reader,
                             bool NilIfUnresolvedUse);
// The "connect" children of an IS element into Node's fields and events.
void ReadIsElementXml(TX3DNode* Node, const pugi::xml_node& IsElement, int32_t& Position);

}  // namespace tavrel
