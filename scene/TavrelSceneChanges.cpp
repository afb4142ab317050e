/*
 * Builds the log text for a changed field: the kind's display name, then the node with its
 * address, the field and an optional remark. LogChangedField finds the node from the field and
 * passes the finished line to the log.
 */
#include "scene/TavrelSceneChanges.h"

#include <charconv>
#include <cstdint>
#include <iterator>

#include "base/TavrelLog.h"
#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

namespace {

// By the kind's value.
constexpr const char* ChangeKindNames[] = {
    "None",
    "Visible Geometry",
    "Visible Non-Geometry",
    "Redisplay",
    "Transform",
    "Coordinate",
    "Normal",
    "Tangent",
    "VRML 1.0 State (but not affecting geometry or Coordinate)",
    "VRML 1.0 State (affecting geometry, but not Coordinate)",
    "Light active property",
    "Light location/direction",
    "Light for shadow volumes",
    "Switch choice",
    "Color node",
    "Texture coordinate",
    "Texture transform",
    "Geometry",
    "Geometry + FontChanged",
    "Environmental sensor bounds",
    "Time stop/start/pause/resume",
    "Viewpoint vectors",
    "Viewpoint projection",
    "Texture image",
    "Texture renderer properties",
    "TextureProperties node",
    "Shadow caster",
    "Generated texture update",
    "FontStyle",
    "FontStyle + FontChanged",
    "HeadLight on",
    "ClipPlane",
    "X3DDragSensorNode.enabled",
    "NavigationInfo",
    "ScreenEffect.enabled",
    "Background",
    "Everything",
    "Shadow maps",
    "Wireframe",
    "Children",
    "Children added",
    "BBox",
    "Shapes Tree Visible",
};
// Checks the number of names only, not their order. A kind inserted in the middle needs its name
// at the same position, or every later kind shows a wrong one.
static_assert(std::size(ChangeKindNames) == size_t{chVisibility} + 1, "a display name for every change kind");

std::string AddressText(const void* P) {
  // Two hex digits per byte plus two spare characters, 18 in all for 64-bit pointers.
  // std::to_chars writes no terminator, so the string is built from the range up to R.ptr.
  char Buf[2 + 2 * sizeof(uintptr_t)];
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), reinterpret_cast<uintptr_t>(P), 16);
  return "0x" + std::string(Buf, R.ptr);
}

}  // namespace

const char* ChangeKindDisplayName(TX3DChangeKind Kind) {
  // A value outside the table gives an empty string, never null, so the result can be appended
  // directly.
  return size_t{Kind} < std::size(ChangeKindNames) ? ChangeKindNames[Kind] : "";
}

std::string ChangedFieldLogLine(const TX3DNode* Node, const TX3DField* Field, TX3DChangeKind Kind,
                                const std::string& Extra) {
  std::string S = "InternalChangedField: ";
  S += ChangeKindDisplayName(Kind);
  S += ", node: ";
  // Node, field and remark are each optional. Kind Transform with only the remark "x" gives
  // "InternalChangedField: Transform, node: . x".
  if (Node) {
    S += Node->X3DName();
    S += " (";
    S += Node->X3DType();
    S += ' ';
    S += Node->ClassName();
    S += ") at ";
    S += AddressText(Node);
  }
  if (Field) {
    S += ", field ";
    S += Field->X3DName();
    S += " (";
    S += Field->X3DType();
    S += ')';
  }
  if (!Extra.empty()) {
    S += ". ";
    S += Extra;
  }
  return S;
}

void LogChangedField(TX3DField* Field, TX3DChangeKind Kind, const std::string& Extra) {
  TX3DNode* Node = nullptr;
  // A field without a parent is still logged, just with no node details.
  if (Field && Field->ParentNode()) Node = Field->ParentNode()->AsX3DNode();
  LogWrite("X3D change", ChangedFieldLogLine(Node, Field, Kind, Extra));
}

}  // namespace tavrel
