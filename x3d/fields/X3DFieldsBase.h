// X3D fields, the ground they stand on: what a change of a field affects, what fields need of the
// node graph, the reading state and the writer. Included through X3DFields.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelStringUtils.h"
#include "x3d/fields/X3DLexer.h"
#include "x3d/fields/X3DTime.h"

namespace pugi {
class xml_node;
}

namespace tavrel {

class TStream;
class TTavrelImage;
class TX3DField;
class TX3DEvent;
class TX3DNode;
class TX3DReader;
class TX3DWriter;
class TPartialSend;
// The state of a deep copy of nodes (the node graph's).
class TX3DNodeDeepCopyState;

// How an item is written in the XML encoding.
enum TX3DXmlSaveMode : uint8_t {
  xsmNone,                // not written
  xsmAttribute,           // an attribute; the writer puts the value between double quotes
  xsmAttributeOwnQuotes,  // an attribute whose value text brings its own quotes
  xsmChildElement         // child elements
};

enum TX3DEncoding : uint8_t { encClassic, encXml };

// What a change of a field affects; node type definitions assign one kind to each field, the
// field passes it to the scene when it changes.
enum TX3DChangeKind : uint8_t {
  chNone,
  chRedrawGeometry,
  chRedrawNonGeometry,
  chRedrawOnly,
  chTransform,
  chCoordinates,
  chNormals,
  chTangents,
  chVrml1State,
  chVrml1FontStyle,
  chLightInstance,
  chLightPlacement,
  chShadowVolumeLight,
  chSwitchChoice,
  chColors,
  chTexCoords,
  chTextureTransform,
  chGeometry,
  chGeometryFont,
  chSensorRegion,
  chTimeControl,
  chViewpointPlacement,
  chViewpointProjection,
  chTextureData,
  chTextureSettings,
  chTextureProperties,
  chShadowCaster,
  chGeneratedTexture,
  chFontLayout,
  chFontFace,
  chHeadlight,
  chClipPlane,
  chDragSensorEnabled,
  chNavigationInfo,
  chScreenEffect,
  chBackground,
  chRebuildAll,
  chShadowMaps,
  chShapeLocalGeometry,
  chChildren,
  chChildrenAdded,
  chShapeBoundingBox,
  chVisibility
};

// ---------------------------------------------------------------------------------------------
// What fields need of the node graph

// The scene that runs events, as fields and events see it; the node graph's TX3DEventsEngine
// implements it.
class TX3DEventsEngineInterface {
 public:
  // A time stamp for a new event: the current time with a tick count that grows at every call.
  virtual TX3DTime NextEventTime() = 0;
  // The scene's reaction to a changed field.
  virtual void InternalChangedField(TX3DField* Field, TX3DChangeKind ChangeKind) = 0;
  // InternalChangedField with the field's own ChangeKind.
  void ChangedField(TX3DField* Field);

 protected:
  virtual ~TX3DEventsEngineInterface() = default;
};

// The node that owns fields and events, as they see it; the node graph's TX3DNode implements it.
class TX3DNodeInterface {
 public:
  // The node graph's node behind this interface (nullptr for other implementations).
  virtual TX3DNode* AsX3DNode() { return nullptr; }
  // The scene the node belongs to, nullptr outside a scene.
  virtual TX3DEventsEngineInterface* EventsEngine() const = 0;
  // Names the node in messages.
  virtual std::string DescriptiveName() const = 0;
  // A field of this node that notifies value writes (TX3DField::SetNotifiesValueWrites) was
  // written to. The base does nothing.
  virtual void FieldValueWritten(TX3DField& Field) {}

  // Moves at every write of one of the node's fields (setters, in-place edits of lists handed
  // out for writing, sends and events, node-valued fields taking or dropping a child, reading):
  // what was derived from the node while it had one value is still good while it has it. Each
  // node starts at a value of its own, far from every other node's (a node made at a freed
  // node's address never shows one of the old node's values).
  uint64_t ChangeCounter() const { return FChangeCounter; }
  // A write of a field of the node, by code that changed it without the field knowing.
  void MoveChangeCounter() {
    ++FChangeCounter;
    if (FWatched) MoveWatchedWrites();
  }
  // A new starting value (for nodes made by copying the bytes of another).
  void RenewChangeCounter() {
    FChangeCounter = NextChangeCounterStart();
    if (FWatched) MoveWatchedWrites();
  }
  // A fixed value, so that the bytes of two fresh nodes of a class compare equal.
  void ClearChangeCounter() {
    FChangeCounter = 0;
    if (FWatched) MoveWatchedWrites();
  }

  // What keeps state derived from a node's counter watches the node (for good): from then on
  // every move of the node's counter also moves WatchedWrites. While WatchedWrites stands still,
  // no watched node was written (told or not), so a keeper that watched its nodes when it took
  // their counters knows them unchanged without reading them again.
  void Watch() { FWatched = true; }
  bool Watched() const { return FWatched; }
  static uint64_t WatchedWrites() { return FWatchedWrites.load(std::memory_order_relaxed); }

 protected:
  TX3DNodeInterface() : FChangeCounter(NextChangeCounterStart()) {}
  TX3DNodeInterface(const TX3DNodeInterface&) : TX3DNodeInterface() {}
  TX3DNodeInterface& operator=(const TX3DNodeInterface&) { return *this; }
  virtual ~TX3DNodeInterface() = default;

 private:
  // The starting values: 2^32 writes apart.
  static uint64_t NextChangeCounterStart();
  static void MoveWatchedWrites() { FWatchedWrites.fetch_add(1, std::memory_order_relaxed); }
  uint64_t FChangeCounter;
  bool FWatched = false;
  static inline std::atomic<uint64_t> FWatchedWrites{1};
};

// ---------------------------------------------------------------------------------------------
// Reading state and writer

// The state of reading one file that field parsers need besides the lexer.
class TX3DReader {
 public:
  TX3DReader(const std::string& BaseUrl, const TX3DVersion& Version) : FVersion(Version), FBaseUrl(BaseUrl) {}
  // A copy of Source's base URL, version and conversion factors (nested scopes).
  TX3DReader(const TX3DReader& Source) = default;
  virtual ~TX3DReader() = default;
  TX3DReader& operator=(const TX3DReader&) = delete;

  const TX3DVersion& Version() const { return FVersion; }
  void SetVersion(const TX3DVersion& Value) { FVersion = Value; }
  const std::string& BaseUrl() const { return FBaseUrl; }
  void SetBaseUrl(const std::string& Value) { FBaseUrl = Value; }
  // Angles read from the file are multiplied by it (1 unless a UNIT statement changed it).
  double AngleConversionFactor() const { return FAngleConversionFactor; }
  // Applied by the node reader to the root node.
  double LengthConversionFactor() const { return FLengthConversionFactor; }

  // A UNIT statement: "angle" and "length" set their factor, "force" and "mass" are ignored,
  // other categories warn; a file older than X3D 3.3 warns first.
  void UnitConversion(const std::string& Category, const std::string& Name, double ConversionFactor);

 private:
  TX3DVersion FVersion;
  std::string FBaseUrl;
  double FAngleConversionFactor = 1.0;
  double FLengthConversionFactor = 1.0;
};

// The output side: the stream (not owned), the encoding, the version written and the
// indentation (one TAB per level). Lines end with CR LF. Output is buffered: Flush (or Stream,
// or the destructor) hands it to the stream; call Flush at the end to see write errors.
class TX3DWriter {
 public:
  TX3DWriter(TStream* Stream, const TX3DVersion& Version, TX3DEncoding Encoding);
  virtual ~TX3DWriter();
  TX3DWriter(const TX3DWriter&) = delete;
  TX3DWriter& operator=(const TX3DWriter&) = delete;

  // The stream, with everything written so far handed to it.
  TStream* Stream() {
    Flush();
    return FStream;
  }
  const TX3DVersion& Version() const { return FVersion; }
  TX3DEncoding Encoding() const { return FEncoding; }
  const std::string& Indent() const { return FIndent; }

  void Write(std::string_view S) {
    FBuffer.append(S);
    if (FBuffer.size() >= FlushSize) Flush();
  }
  void Writeln(std::string_view S) {
    FBuffer.append(S);
    WriteLineBreak();
  }
  void WriteLineBreak() {
    FBuffer.append("\r\n", 2);
    if (FBuffer.size() >= FlushSize) Flush();
  }
  // The indentation (unless SkipNextIndent asked to skip it once), then S.
  void WriteIndent(std::string_view S) {
    if (FSkipIndentOnce)
      FSkipIndentOnce = false;
    else
      FBuffer.append(FIndent);
    Write(S);
  }
  void WritelnIndent(std::string_view S) {
    WriteIndent(S);
    WriteLineBreak();
  }
  void IncIndent() { FIndent.push_back('\t'); }
  void DecIndent() {
    if (!FIndent.empty()) FIndent.pop_back();
  }
  void SkipNextIndent() { FSkipIndentOnce = true; }
  bool SkipIndentOnce() const { return FSkipIndentOnce; }

  // A number in the text form of all float fields ("%g": at most 15 significant digits, "."
  // as separator; see X3DAppendFloat). Single-precision values are written by the overload of
  // their own type, so that what replaces an infinity reads back in that precision.
  void WriteFloat(double Value);
  void WriteFloat(float Value);
  // An integer in decimal.
  void WriteInteger(int64_t Value);
  // Hands the buffered text to the stream.
  void Flush();

 private:
  static constexpr size_t FlushSize = 65536;
  TStream* FStream;
  TX3DVersion FVersion;
  TX3DEncoding FEncoding;
  std::string FIndent;
  bool FSkipIndentOnce = false;
  std::string FBuffer;
};

// The text of a float field's number ("%g" with '.', whatever the locale). The readers take no
// infinity or NaN: an infinity is written as the largest finite number of the value's precision
// (of its sign), a NaN as 0, each with a warning.
std::string X3DFloatToStr(double Value);
std::string X3DFloatToStr(float Value);
// Appends the same text to Out.
void X3DAppendFloat(std::string& Out, double Value);
void X3DAppendFloat(std::string& Out, float Value);

}  // namespace tavrel
