// The writer: saves a node graph as a VRML or X3D file in the classic or the XML encoding (the
// header, then the nodes with DEF/USE, fields, IS clauses, prototypes, routes, imports and
// exports in the order they were read).
#pragma once

#include <string>

#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

class TStream;

// What the writer records about the file's origin (both may be empty).
struct TX3DSaveOptions {
  std::string Generator;
  std::string Source;
};

// Node with the version of a root's ForceVersion (else X3D 4.1) in Encoding. Options may be
// nullptr.
void SaveX3DToStream(TX3DNode* Node, TStream& Stream, const TX3DSaveOptions* Options, TX3DEncoding Encoding);
// As X3D: a root forced to VRML 2.0 is switched to X3D 4.1 Interchange first; a VRML 1.0 or
// Inventor graph raises EX3DError before anything is written.
void WriteX3DClassicStream(TX3DNode* Node, TStream& Stream, const TX3DSaveOptions* Options = nullptr);
void WriteX3DXmlStream(TX3DNode* Node, TStream& Stream, const TX3DSaveOptions* Options = nullptr);
// The graph's own version, classic encoding.
void WriteVrmlStream(TX3DNode* Node, TStream& Stream, const TX3DSaveOptions* Options = nullptr);

// Installs the writer as the saver of node-valued fields.
void RegisterX3DWriter();

}  // namespace tavrel
