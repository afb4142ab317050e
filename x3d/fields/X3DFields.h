// X3D fields and events: the typed values that every node of the scene graph keeps, that read
// and write themselves in the classic and the XML encodings and that send events.
//
// - TX3DFileItem: anything a file writer saves; TX3DFieldOrEvent: names, parent node, IS
//   clauses; TX3DField: the abstract field; TX3DEvent: an event with its receivers.
// - TX3DReader and TX3DWriter: the state of reading one file and the output side.
// - The single-valued fields TSFBool .. TSFRotation, the string, enumeration, bit-mask and
//   image fields, and the multi-valued fields TMFBool .. TMFString.
//
// Field classes are referred to by their TX3DFieldClassInfo (a TX3DFieldClass): its X3D type
// name, the virtual constructor CreateWithoutDefault and the class operation MakeEvent.
//
// Fields reach the node that owns them and its scene only through TX3DNodeInterface and
// TX3DEventsEngineInterface, which the node graph implements.
//
// Changing a value directly notifies nobody: code that needs the scene to react calls Changed or
// uses Send.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "x3d/fields/X3DFieldsBase.h"
#include "x3d/fields/X3DFieldsItems.h"
#include "x3d/fields/X3DFieldsAbstract.h"
#include "x3d/fields/X3DFieldsSingle.h"
#include "x3d/fields/X3DFieldsString.h"
#include "x3d/fields/X3DFieldsMulti.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Field registry

// The field classes by X3D type name, for files that name a field type in text (interface
// declarations, VRML 1.0 field declarations). Lookups are exact and find the first entry of a
// name registered twice.
class TX3DFieldsManager {
 public:
  // Registers the 44 field classes of this module.
  TX3DFieldsManager();
  void RegisterFieldClass(TX3DFieldClass FieldClass);
  void RegisterFieldClasses(std::initializer_list<TX3DFieldClass> FieldClasses);
  // nullptr for an unregistered name.
  TX3DFieldClass FieldClassByType(std::string_view Name) const;
  int32_t Count() const { return static_cast<int32_t>(FClasses.size()); }

 private:
  std::vector<std::pair<std::string, TX3DFieldClass>> FClasses;
};

// The global registry, made on first use.
TX3DFieldsManager& X3DFieldsManager();
// Frees the global registry (program end).
void FinalizeX3DFieldsManager();

}  // namespace tavrel
