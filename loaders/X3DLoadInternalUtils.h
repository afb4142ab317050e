// Small pieces the model loaders share while they build node graphs: user-defined fields and
// routes made in code.
#pragma once

#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

class TX3DRoute;

// Adds Field to Node as a user-defined field, owned by a new interface declaration of Node (as a
// file's declaration would be). EInternalError when Node's class takes no declarations.
void AddCustomField(TX3DNode* Node, TX3DField* Field);
// A new route from Source (an output event or an exposed field) to Destination (an input event or
// an exposed field), kept by RouteOwner (loaders use the root node). A route whose ends do not
// fit is kept without them, with a warning (as a file's route would be).
TX3DRoute* AddRouteFromTo(TX3DNode* RouteOwner, TX3DFieldOrEvent* Source, TX3DFieldOrEvent* Destination);

}  // namespace tavrel
