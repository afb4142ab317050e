// The design-file reader and writer over parsed JSON values. Included only by the design-file
// module, its tests and its benchmark: it brings in the JSON library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/TavrelComponents.h"
#include "base/TavrelPropertyAccess.h"

namespace tavrel {

// Member order is kept: the writer's order is part of the format.
using TDesignJson = nlohmann::ordered_json;

// Parses JSON text; EJsonParserError when it is not JSON.
TDesignJson ParseDesignJson(const std::string& Text);
// The text of a design value in the layout of shipped designs, ending with CR LF.
std::string DesignJsonToText(const TDesignJson& Value);
// A number as design files write floats: 2.5000000000000000E-001.
std::string DesignFloatToText(double Value);

// Turns parsed component objects into live components. One reader serves one read: set Owner,
// create the root with CreateComponentFromJson (or take an existing object), ReadObject it,
// then ResolvePendingReferences.
class TTavrelJsonReader {
 public:
  TTavrelJsonReader();
  ~TTavrelJsonReader();
  TTavrelJsonReader(const TTavrelJsonReader&) = delete;
  TTavrelJsonReader& operator=(const TTavrelJsonReader&) = delete;

  // Owns every component that the read creates.
  TComponent* Owner = nullptr;

  // A new, still empty component for the component object Json, owned by AOwner.
  TComponent* CreateComponentFromJson(const TDesignJson& Json, TComponent* AOwner);
  // Applies the members of the object Json to Instance: properties, then (for a
  // TTavrelComponent, between BeginLoadingFromDesign and EndLoadingFromDesign) its extras.
  void ReadObject(const TDesignJson& Json, TObject* Instance);
  // Sets the references whose targets were not known when they were read; a name that no
  // component has is logged and left nil.
  void ResolvePendingReferences();

 private:
  class TSerializationProcessReader;
  friend class TSerializationProcessReader;
  friend TComponent* SerializationExistingComponent(TSerializationProcess& Process);
  struct TResolveObjectProperty {
    TObject* Instance;
    const TPropInfo* PropInfo;
    std::string Name;
    bool Done;
  };

  // Both give the name that Instance stores when Owner already had another component of that
  // name (so Instance was renamed), else "".
  std::string ReadProperties(const TDesignJson& Json, TObject* Instance);
  std::string ReadName(const TDesignJson& Value, TComponent* Instance, const TPropInfo& Prop);
  void ReadProperty(const TDesignJson& Value, TObject* Instance, const TPropInfo& Prop);
  void ReadObjectProperty(const TDesignJson& Value, TObject* Instance, const TPropInfo& Prop);
  void ResolveReferencesTo(TComponent* Component);

  TComponentMap FNameMap;
  std::vector<TResolveObjectProperty> FPending;
  // Indices into FPending by the name as written (exact).
  std::unordered_map<std::string, std::vector<size_t>> FPendingByName;
  std::vector<std::unique_ptr<TSerializationProcessReader>> FPool;
  size_t FPoolInUse = 0;
  int FDepth = 0;
  std::unordered_map<std::string, const TClassInfo*> FClassCache;
};

// Turns a component tree into component objects.
class TTavrelJsonWriter {
 public:
  TTavrelJsonWriter();
  ~TTavrelJsonWriter();
  TTavrelJsonWriter(const TTavrelJsonWriter&) = delete;
  TTavrelJsonWriter& operator=(const TTavrelJsonWriter&) = delete;

  // The complete object of Instance: "$$ClassName", the stored properties that differ from
  // their defaults in name order, then its extras.
  TDesignJson WriteObject(TObject* Instance);

 private:
  class TSerializationProcessWriter;
  friend class TSerializationProcessWriter;
  TDesignJson PropertyValue(TObject* Instance, const TPropInfo& Prop);

  std::vector<std::unique_ptr<TSerializationProcessWriter>> FPool;
  size_t FPoolInUse = 0;
  int FDepth = 0;
};

// A new JSON object for Component and everything it stores.
TDesignJson ComponentToJsonObject(TComponent* Component);

}  // namespace tavrel
