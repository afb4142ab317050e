// Design files: component trees stored as JSON. The registry of the classes that designs may
// name, loading a design from a URL or a text, writing a tree back, copying a component through
// its design form, and the component factory that builds any number of trees from one design.
//
// The format: every component is a JSON object with "$$ClassName", its published properties
// that differ from their declared defaults (in name order) and the lists and values that its
// SerializeExtra adds ("$Children", "$NonVisualComponents", ...). Every component of a loaded
// design is owned by the owner given to the load; clashing names are made unique in it, and
// references between components are resolved by name at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"

namespace tavrel {

class TStream;

// A design that cannot be read: not an object, an unknown class, a malformed list.
TAVREL_EXCEPTION(EInvalidComponentFile, Exception);
// Text that is not JSON.
TAVREL_EXCEPTION(EJsonParserError, EInvalidComponentFile);
TAVREL_EXCEPTION(EComponentNotFound, Exception);

// ---------------------------------------------------------------------------------------------
// Class registry

// One class that designs may name, with its place in a designer's component menu.
struct TRegisteredComponent {
  const TClassInfo* ComponentClass = nullptr;
  // Menu path, outermost level first.
  std::vector<std::string> Caption;
  // For design tools, called on an instance they created from the menu; the engine never calls it.
  TDelegate<void(TComponent* Component)> OnCreate;
  // Kept only so that old designs load.
  bool IsDeprecated = false;
};

// The registered classes in registration order.
const std::vector<std::unique_ptr<TRegisteredComponent>>& RegisteredComponents();
// The validating form: an empty ComponentClass raises Exception; an empty caption is replaced
// by a placeholder made from the class name, with a warning.
void RegisterSerializableComponent(std::unique_ptr<TRegisteredComponent> Entry);
// Convenience forms, without checks.
void RegisterSerializableComponent(const TClassInfo& ComponentClass, const std::string& Caption);
void RegisterSerializableComponentCaption(const TClassInfo& ComponentClass, const std::string& Caption);
void RegisterSerializableComponent(const TClassInfo& ComponentClass, const std::vector<std::string>& CaptionPath);
void RegisterSerializableComponentPath(const TClassInfo& ComponentClass, const std::vector<std::string>& CaptionPath);
template <class T>
void RegisterSerializableComponent(const std::string& Caption) {
  RegisterSerializableComponent(T::StaticClassInfo(), Caption);
}
// The first registered class of exactly this name (case-sensitive); null, with a warning, when
// there is none.
const TClassInfo* FindSerializableClass(const std::string& ClassName);

// Module initialisation: registers TTavrelComponent ("Component (Group)") and
// TTavrelComponentFactory ("Factory"), once. Finalisation frees the registry.
void RegisterComponentSerialize();
void FinalizeComponentSerialize();

// ---------------------------------------------------------------------------------------------
// Loading, writing, copying

// How many design readers are alive: above zero while a design is being read.
int32_t DesignReadersCount();

// The root of a new tree read from the design at Url; Owner owns every component of it.
TComponent* LoadDesignFromUrl(const std::string& Url, TComponent* Owner);
// The same from JSON text.
TComponent* LoadDesignFromString(const std::string& Json, TComponent* Owner);
template <class T>
T* LoadDesignFromUrlAs(const std::string& Url, TComponent* Owner) {
  return dynamic_cast<T*>(LoadDesignFromUrl(Url, Owner));
}

// The design text of Component and everything it stores, in the layout of shipped designs
// (CR LF, two-space indentation, key " : " value).
std::string ComponentToDesignText(TComponent* Component);
// Writes that text to Url (through a temporary file renamed over the old one for files).
void SaveDesignToUrl(TComponent* Component, const std::string& Url);

// Makes Destination's stored state equal to Source's by writing and reading it. Destination's
// class must be Source's class or inherit from it.
void AssignComponentByJson(TComponent* Destination, TComponent* Source);

// For SerializeExtra while a design is read into an owner that already has a component of the
// name that the component being read stores (a copy of components that still exist, so the new
// one gets another name): that existing component. Null when there is none, and while writing.
TComponent* SerializationExistingComponent(TSerializationProcess& Process);

// The component owned directly by Owner with this name (ASCII case-insensitive);
// EComponentNotFound "Cannot find component named "..."" when there is none.
TComponent* FindComponentOrFail(const TComponent* Owner, const std::string& Name);
template <class T>
T* FindComponentOrFail(const TComponent* Owner, const std::string& Name) {
  TComponent* C = FindComponentOrFail(Owner, Name);
  T* Result = dynamic_cast<T*>(C);
  if (!Result)
    throw EComponentNotFound(
        Format("Component named \"%s\" is %s, not %s", Name, C->ClassName(), T::StaticClassInfo().Name));
  return Result;
}

// Name, or the first free name that Owner does not use, made by counting up the trailing
// number: Button gives Button1 (or Button2 ...), Label7 gives Label8 (or higher).
std::string UniqueComponentName(const TComponent* Owner, const std::string& Name);

// ---------------------------------------------------------------------------------------------
// The component factory

// Keeps one parsed design (its template) and builds independent trees from it.
class TTavrelComponentFactory : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelComponentFactory, TTavrelComponent)

 public:
  explicit TTavrelComponentFactory(TComponent* Owner);
  ~TTavrelComponentFactory() override;

  // Where the template comes from (published, default ""); setting a new value reads it at once
  // (errors propagate, leaving no template); "" only frees the template.
  const std::string& Url() const { return FUrl; }
  void SetUrl(const std::string& Value);

  // Parses the stream as JSON text; the root object becomes the template.
  void LoadTemplateFromStream(TStream& Stream);
  // The written form of Component becomes the template; Url keeps its value.
  void TakeTemplateFrom(TComponent* Component);
  bool HasTemplate() const { return static_cast<bool>(FTemplate); }
  // A new tree from the template, owned entirely by InstanceOwner; returns its root. Raises
  // Exception when there is no template.
  TComponent* CreateInstance(TComponent* InstanceOwner);

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  static void Publish(TPropertyTable& T);

 private:
  struct TTemplate;
  std::string FUrl;
  std::unique_ptr<TTemplate> FTemplate;
};

}  // namespace tavrel
