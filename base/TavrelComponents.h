// The component model: ownership, names, free notifications and the loading state, and what
// TTavrelComponent adds to it (non-visual components, editor and design-file hooks).
//
// Lifetime. A component created with an owner is deleted by that owner, the owned components
// from the last inserted to the first. Deleting a component (plain `delete`, `std::unique_ptr`,
// through any base class pointer) first tears it down while the whole object is still alive: csDestroying is set,
// BeforeDestruction runs, every linked component gets Notification(this, opRemove), the owned
// components are deleted, and the component leaves its owner. Only then do the C++ destructors
// run. So Notification overrides of the dying component and of its owner are still called, and
// a derived destructor finds its owned components already gone (its references to them cleared
// by Notification). A component that is not on the heap (a local variable) is torn down by
// ~TComponent instead, after its derived parts are gone; give such components no owner.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelSets.h"
#include "base/TavrelStringUtils.h"

namespace tavrel {

class TComponent;
class TTavrelComponent;
class TObject;
class TPropertyTable;
struct TClassInfo;

namespace internal {
template <class T>
bool ClassOverridesHasValueToStore();
}

// What the engine knows of a class that declares itself with TAVREL_COMPONENT (or TAVREL_CLASS):
// its name, its parent class, a factory that makes an instance with an owner (null for abstract
// classes, for classes without that constructor and for classes that are not components), the
// function that lists its own published properties, and whether it overrides HasValueToStore
// (the value wrappers do).
struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;
  TComponent* (*Create)(TComponent* Owner);
  void (*Publish)(TPropertyTable& Table);
  bool OverridesHasValueToStore;

  bool InheritsFrom(const TClassInfo& Other) const;
  // The published properties of the class and its ancestors (a property that a descendant
  // publishes again under an inherited name replaces the inherited one), sorted by name in byte
  // order. Made on first use; main thread only. Needs base/TavrelPropertyAccess.h.
  const TPropertyTable& Properties() const;

  mutable std::shared_ptr<const TPropertyTable> FProperties{};
};
using TComponentClassInfo = TClassInfo;

// The root of the engine's reference objects: something that can be a callback's sender, with
// a class name and published properties.
class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  const char* ClassName() const { return ClassInfo().Name; }
  bool InheritsFrom(const TClassInfo& Class) const { return ClassInfo().InheritsFrom(Class); }
  // The text form of the object; base: its class name.
  virtual std::string ToString() const;
  // Lists the published properties that a class adds; see base/TavrelPropertyAccess.h. A class
  // that publishes properties declares its own (public) Publish.
  static void Publish(TPropertyTable&) {}

  // Deleting an object first calls PrepareDestruction while the object is whole, then runs the
  // destructors and frees the memory.
  // All three are never inlined: where one is and its pair is not, the optimiser sees the global
  // allocation or release inside it and takes the pair for a mismatch.
  [[gnu::noinline]] static void operator delete(TObject* Object, std::destroying_delete_t);
  // Allocates an object; the pair of the two deletes below.
  [[gnu::noinline]] static void* operator new(std::size_t Size);
  // Frees the memory of an object whose constructor failed.
  [[gnu::noinline]] static void operator delete(void* Memory);

 protected:
  // Called by `delete` before any destructor runs.
  virtual void PrepareDestruction() {}
};

// A callback that takes the object that sends it.
using TNotifyEvent = TDelegate<void(TObject* Sender)>;

namespace internal {

template <class T>
constexpr TComponent* (*ComponentFactory())(TComponent*) {
  if constexpr (std::is_base_of_v<TComponent, T> && !std::is_abstract_v<T> &&
                std::is_constructible_v<T, TComponent*>) {
    return [](TComponent* Owner) -> TComponent* { return new T(Owner); };
  } else {
    return nullptr;
  }
}

// The class's own Publish, or null when it only inherits one.
template <class T, class TParent>
void (*OwnPublish())(TPropertyTable&) {
  void (*Own)(TPropertyTable&) = &T::Publish;
  void (*Inherited)(TPropertyTable&) = &TParent::Publish;
  return Own == Inherited ? nullptr : Own;
}

}  // namespace internal

template <class T>
constexpr TComponent* (*ComponentFactory())(TComponent*) {
  return internal::ComponentFactory<T>();
}

// Put first in the body of every component class (and of every other class whose properties
// are published): gives it its class name, parent, factory and property list. Leaves the access
// at private.
#define TAVREL_COMPONENT(ClassT, ParentT)                                                          \
 public:                                                                                           \
  static const ::tavrel::TClassInfo& StaticClassInfo() {                                           \
    static const ::tavrel::TClassInfo Info{#ClassT, &ParentT::StaticClassInfo(),                   \
                                           ::tavrel::internal::ComponentFactory<ClassT>(),         \
                                           ::tavrel::internal::OwnPublish<ClassT, ParentT>(),      \
                                           ::tavrel::internal::ClassOverridesHasValueToStore<ClassT>()}; \
    return Info;                                                                                   \
  }                                                                                                \
  const ::tavrel::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }            \
                                                                                                   \
 private:

// The same for classes that are not components.
#define TAVREL_CLASS(ClassT, ParentT) TAVREL_COMPONENT(ClassT, ParentT)

enum TOperation { opInsert, opRemove };

enum TComponentStyleFlag : uint8_t {
  csSubComponent,  // a property value of its owner, written inline
  csTransient      // never written to a design file
};
using TComponentStyle = TEnumSet<TComponentStyleFlag>;

enum TComponentStateFlag : uint8_t {
  csLoading,     // between Loading and Loaded
  csDestroying,  // destruction has begun
  csDesigning    // edited in a designer
};
using TComponentState = TEnumSet<TComponentStateFlag>;

class TComponent : public TObject {
 public:
  // Inserts the new component into Owner (when not null), which will delete it.
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Name (not stored by the property itself: the design-file writer writes it) and Tag.
  static void Publish(TPropertyTable& T);

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  // Empty or an identifier, unique among the owner's components (ASCII case-insensitively).
  // Raises EComponentError for an invalid or duplicate name; the name is then unchanged.
  virtual void SetName(const std::string& NewName);
  // A number for the application's own use, default 0.
  int64_t Tag() const { return FTag; }
  void SetTag(int64_t Value) { FTag = Value; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  // The owned components in insertion order; EListError outside 0 .. ComponentCount-1.
  TComponent* Components(int Index) const;
  // Position in the owner's list, -1 without an owner.
  int ComponentIndex() const;
  // The first owned component with this name (ASCII case-insensitive); null for "". An owner of
  // many components looks names up through a hash index.
  TComponent* FindComponent(const std::string& Name) const;

  // Takes Component into this owner (out of its previous one). EComponentError when another
  // owned component has its name.
  void InsertComponent(TComponent* Component);
  // Lets Component go without deleting it; it then has no owner.
  void RemoveComponent(TComponent* Component);

  TComponentStyle ComponentStyle() const { return FComponentStyle; }
  void SetSubComponent(bool Value);
  TComponentState ComponentState() const { return FComponentState; }

  // Links this component and Other both ways: each gets Notification(other, opRemove) when the
  // other one is deleted. A link is made once, and lasts until one side is deleted or the link
  // is removed, however either side changes its owner meanwhile. No link is made to this
  // component's own owner (which hears of this component's deletion anyway); this component
  // still gets Notification(owner, opRemove) before the owner's deletion deletes it, and the
  // request becomes a link when the component leaves that owner.
  void FreeNotification(TComponent* Other);
  // Drops the link both ways.
  void RemoveFreeNotification(TComponent* Other);
  // Whether this component is linked with Other.
  bool HasFreeNotification(const TComponent* Other) const;

 protected:
  // Base: on opRemove of a component being deleted (csDestroying) drops the link with it, then
  // forwards the call to every owned component, from the last to the first (opInsert reaches
  // the owner only, not forwarded). A component that only leaves an owner keeps its links.
  // Overrides call it first and, on opRemove, clear their references to Component when it is
  // being deleted.
  virtual void Notification(TComponent* Component, TOperation Operation);
  // Raises EComponentError when another component of this owner already has NewName.
  virtual void ValidateRename(TComponent* Component, const std::string& CurName, const std::string& NewName);
  virtual void Loading();
  virtual void Loaded();
  // Called when destruction begins (csDestroying is set), before the free notifications go out
  // and the owned components are deleted; the object is still whole. Overrides call the base.
  virtual void BeforeDestruction() {}
  // The teardown, run by `delete` while the component is whole.
  void PrepareDestruction() override { Teardown(); }

  TComponentStyle FComponentStyle;
  TComponentState FComponentState;

 private:
  struct TNameIndex;
  void Teardown();
  void NotifyAndDropLinks();
  void NotifyOwnedWatchers();
  void IndexAdd(TComponent* Component);
  void IndexRemove(TComponent* Component);

  TComponent* FOwner = nullptr;
  std::string FName;
  int64_t FTag = 0;
  std::vector<TComponent*> FComponents;
  // Owned components by name, made once there are many of them; dropped when two share a name.
  mutable std::unique_ptr<TNameIndex> FNameIndex;
  std::vector<TComponent*> FFreeNotifies;
  // FreeNotification was asked for with the owner, which cannot be linked.
  bool FNotifyOfOwner = false;
  bool FTornDown = false;
};

// Stored-property groups shown by editors.
enum TPropertyGroup : uint8_t { pgBasic, pgLayout };
using TPropertyGroups = TEnumSet<TPropertyGroup>;

// Called for each translatable text property: (component, property name, in-out value).
using TTranslatePropertyEvent =
    TDelegate<void(TTavrelComponent* Sender, const std::string& PropertyName, std::string& PropertyValue)>;

using TListEnumerateAddEvent = TDelegate<void(TComponent* Component)>;
using TListEnumerateEvent = TDelegate<void(const TListEnumerateAddEvent& Add)>;
using TListAddEvent = TDelegate<void(TComponent* Component)>;
using TListClearEvent = TDelegate<void()>;

// How a component reads or writes what is not a plain stored property. The design-file reader
// and writer implement it. IsStored tells the writer whether to write the value; the reader
// ignores it.
class TSerializationProcess : public TObject {
 public:
  virtual void ReadWriteInteger(const std::string& Key, int32_t& Value, bool IsStored) = 0;
  virtual void ReadWriteBoolean(const std::string& Key, bool& Value, bool IsStored) = 0;
  virtual void ReadWriteString(const std::string& Key, std::string& Value, bool IsStored) = 0;
  virtual void ReadWriteSingle(const std::string& Key, float& Value, bool IsStored) = 0;
  virtual void ReadWriteSubComponent(const std::string& Key, TComponent* Component, bool IsStored) = 0;
  virtual void ReadWriteList(const std::string& Key, const TListEnumerateEvent& ListEnumerate,
                             const TListAddEvent& ListAdd, const TListClearEvent& ListClear) = 0;
  virtual bool InternalHasNonEmptySet(const std::string& Key) = 0;
};

// Walks the non-visual components of a TTavrelComponent in list order; also usable in a
// range-for.
class TNonVisualComponentsEnumerator {
 public:
  explicit TNonVisualComponentsEnumerator(const TTavrelComponent* Parent) : FParent(Parent) {}
  TComponent* Current() const;
  bool MoveNext();

  struct TEnd {};
  struct TIterator {
    const TTavrelComponent* Parent;
    int Index;
    TComponent* operator*() const;
    TIterator& operator++() {
      ++Index;
      return *this;
    }
    bool operator!=(TEnd) const;
  };
  TIterator begin() const { return TIterator{FParent, 0}; }
  TEnd end() const { return TEnd{}; }

 private:
  const TTavrelComponent* FParent;
  int FPosition = -1;
};

// Base of every engine object that can be placed in a design, named, owned and saved.
class TTavrelComponent : public TComponent {
  TAVREL_COMPONENT(TTavrelComponent, TComponent)

 public:
  explicit TTavrelComponent(TComponent* Owner) : TComponent(Owner) {}
  ~TTavrelComponent() override;

  // The main text (caption or text) for editors and renaming; base: "" and nothing.
  virtual std::string GetMainText() const;
  virtual void SetMainText(const std::string& Value);
  // Calls Event for each translatable, non-empty text property; base: nothing.
  virtual void TranslateTexts(const TTranslatePropertyEvent& Event);
  // Reads or writes what is not a plain stored property; base: the non-visual components.
  virtual void SerializeExtra(TSerializationProcess& SerializationProcess);
  // Editor groups of a stored property; base: {pgBasic} for exactly "Name".
  virtual TPropertyGroups PropertyGroups(const std::string& PropertyName) const;
  // Whether this component, as a property value, has anything to store; base: true.
  virtual bool HasValueToStore() const;
  // Append informative or warning lines for an editor; base: nothing. Overrides call the base.
  virtual void DesignInfoLines(TTavrelStringList& Lines) const;
  virtual void DesignWarningLines(TTavrelStringList& Lines) const;

  // Renames; the main text follows the name when it equalled the old name, unless this
  // component or its owner is loading.
  void SetName(const std::string& NewName) override;

  int NonVisualComponentsCount() const;
  // ERangeError outside the list (also when it was never created).
  TComponent* NonVisualComponents(int Index) const;
  TNonVisualComponentsEnumerator NonVisualComponentsEnumerate() const { return TNonVisualComponentsEnumerator(this); }
  // Appends (the same component may be appended twice). The list does not own its members; a
  // member that is deleted drops out of it.
  void AddNonVisualComponent(TComponent* NonVisualComponent);

  // Marks this component never to be written to a design file.
  void MakeTransient() { FComponentStyle.Include(csTransient); }

  bool IsLoading() const { return FIsLoading; }
  void BeginLoadingFromDesign();
  void EndLoadingFromDesign();

  const std::string& DesignOriginalName() const { return FDesignOriginalName; }
  void SetDesignOriginalName(const std::string& Value) { FDesignOriginalName = Value; }

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  void SerializeNonVisualEnumerate(const TListEnumerateAddEvent& Add);
  void SerializeNonVisualClear();

  std::unique_ptr<std::vector<TComponent*>> FNonVisualComponents;
  bool FIsLoading = false;
  std::string FDesignOriginalName;
};

namespace internal {
template <class T>
bool ClassOverridesHasValueToStore() {
  if constexpr (requires { &T::HasValueToStore; }) {
    return !std::is_same_v<decltype(&T::HasValueToStore), bool (TTavrelComponent::*)() const>;
  } else {
    return false;
  }
}
}  // namespace internal

// A name for a new component of the class ClassName that no component of Owner (may be null)
// uses: BaseName (or one made from the class name) followed by 1, 2, 3 ...
std::string SuggestComponentName(const std::string& ClassName, const TComponent* Owner,
                                 const std::string& BaseName = std::string());
template <class T>
std::string SuggestComponentName(const TComponent* Owner, const std::string& BaseName = std::string()) {
  return SuggestComponentName(T::StaticClassInfo().Name, Owner, BaseName);
}

// Name to component; keys compare ASCII case-insensitively.
class TComponentMap {
  struct THash {
    size_t operator()(const std::string& Key) const { return TComponentMap::Hash(Key); }
  };
  struct TEqual {
    bool operator()(const std::string& A, const std::string& B) const;
  };
  using TMap = std::unordered_map<std::string, TComponent*, THash, TEqual>;

 public:
  // 32-bit FNV-1a over the bytes of the lower-cased key.
  static uint32_t Hash(const std::string& Key);

  // EListError for an empty key or a null value; otherwise adds or replaces (an existing entry
  // keeps its key's spelling).
  void AddOrSetValue(const std::string& Key, TComponent* Value);
  bool TryGetValue(const std::string& Key, TComponent*& Value) const;
  bool ContainsKey(const std::string& Key) const { return FMap.count(Key) != 0; }
  bool Remove(const std::string& Key) { return FMap.erase(Key) != 0; }
  int Count() const { return static_cast<int>(FMap.size()); }
  void Clear() { FMap.clear(); }
  TMap::const_iterator begin() const { return FMap.begin(); }
  TMap::const_iterator end() const { return FMap.end(); }

 private:
  TMap FMap;
};

// Watches one component and calls OnFreeNotification when it is deleted.
class TFreeNotificationObserver : public TComponent {
  TAVREL_COMPONENT(TFreeNotificationObserver, TComponent)

 public:
  using TFreeNotificationEvent = TDelegate<void(TFreeNotificationObserver* Sender)>;

  explicit TFreeNotificationObserver(TComponent* Owner) : TComponent(Owner) {}
  ~TFreeNotificationObserver() override;

  TComponent* Observed() const { return FObserved; }
  void SetObserved(TComponent* Value);

  // Called once when Observed is deleted; afterwards Observed is null.
  TFreeNotificationEvent OnFreeNotification;

  // When true, OnFreeNotification may delete this observer. Changing it from inside the
  // handler raises EInternalError.
  bool EnableFreeingFromNotification() const { return FEnableFreeingFromNotification; }
  void SetEnableFreeingFromNotification(bool Value);

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  // One per running handler; tells the handler's caller that the observer was deleted.
  struct TFreedGuard {
    bool Freed;
    TFreedGuard* Prev;
  };
  void MarkFreed();

  TComponent* FObserved = nullptr;
  bool FInsideNotification = false;
  bool FEnableFreeingFromNotification = false;
  TFreedGuard* FFreedGuards = nullptr;
};

// A list of objects that deletes its members (unless told otherwise); base of the engine's
// object lists.
template <class T>
class TTavrelObjectList {
 public:
  explicit TTavrelObjectList(bool OwnsObjects = true) : FOwnsObjects(OwnsObjects) {}
  ~TTavrelObjectList() { Clear(); }
  TTavrelObjectList(const TTavrelObjectList&) = delete;
  TTavrelObjectList& operator=(const TTavrelObjectList&) = delete;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
  int Count() const { return static_cast<int>(FItems.size()); }
  T* Items(int Index) const {
    Check(Index);
    return FItems[static_cast<size_t>(Index)];
  }
  // Replaces the item (deleting the old one when owning).
  void SetItems(int Index, T* Value) {
    Check(Index);
    T* Old = FItems[static_cast<size_t>(Index)];
    FItems[static_cast<size_t>(Index)] = Value;
    if (FOwnsObjects && Old != Value) delete Old;
  }
  int Add(T* Item) {
    FItems.push_back(Item);
    return Count() - 1;
  }
  void Insert(int Index, T* Item) {
    if (Index < 0 || Index > Count()) throw EArgumentOutOfRange("Argument out of range");
    FItems.insert(FItems.begin() + Index, Item);
  }
  int IndexOf(const T* Item) const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (FItems[I] == Item) return static_cast<int>(I);
    return -1;
  }
  // Removes the first occurrence (deleting it when owning); its former index or -1.
  int Remove(T* Item) {
    const int I = IndexOf(Item);
    if (I >= 0) Delete(I);
    return I;
  }
  void Delete(int Index) {
    Check(Index);
    T* Old = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    if (FOwnsObjects) delete Old;
  }
  // Removes the first occurrence without deleting it.
  T* Extract(T* Item) {
    const int I = IndexOf(Item);
    if (I < 0) return nullptr;
    FItems.erase(FItems.begin() + I);
    return Item;
  }
  void Clear() {
    while (!FItems.empty()) {
      T* Last = FItems.back();
      FItems.pop_back();
      if (FOwnsObjects) delete Last;
    }
  }
  typename std::vector<T*>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<T*>::const_iterator end() const { return FItems.end(); }

 private:
  void Check(int Index) const {
    if (Index < 0 || Index >= Count()) throw EArgumentOutOfRange("Argument out of range");
  }
  std::vector<T*> FItems;
  bool FOwnsObjects;
};

}  // namespace tavrel
