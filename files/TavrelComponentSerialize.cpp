/*
 * Turns component trees into design JSON and back, driven by the property tables of their classes.
 * For loading, the text is parsed into a factory's template, the root is created by its class
 * name, and ReadObject fills in properties and then calls SerializeExtra, which leads back to
 * ReadObject for children. References by name wait inside the reader until their target has been
 * read, and ResolvePendingReferences must run last to settle the rest. Saving walks the same
 * property tables and the same SerializeExtra hook through WriteObject, then formats the JSON as
 * text. Classes named in a design are looked up in a process-wide registry, so they have to be
 * registered before loading.
 */
#include "files/TavrelComponentSerialize.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelInternalDesignJson.h"

namespace tavrel {

namespace {

// Deeper designs are rejected rather than risk the stack.
constexpr int MaxDesignDepth = 400;

// Number of readers alive now: the constructor raises it and the destructor lowers it, so it
// exceeds one while a load runs inside another.
int32_t GDesignReadersCount = 0;

using TRegistry = std::vector<std::unique_ptr<TRegisteredComponent>>;

// A function-local static is constructed on first use, so registering from the static initialisers
// of other source files works whatever order they run in.
std::unique_ptr<TRegistry>& RegistryHolder() {
  static std::unique_ptr<TRegistry> R;
  return R;
}

// Creates the list on demand, also after FinalizeComponentSerialize has dropped it, so
// registration can start again.
TRegistry& Registry() {
  auto& R = RegistryHolder();
  if (!R) R = std::make_unique<TRegistry>();
  return *R;
}

// Makes a second RegisterComponentSerialize do nothing; it has to be cleared together with the
// registry, or the base classes would not come back.
bool GRegistered = false;

const char* JsonTypeName(const TDesignJson& V) { return V.type_name(); }

[[noreturn]] void UnsupportedType(const TPropInfo& Prop, const TDesignJson& V) {
  throw EConvertError(Format("Unsupported JSON type for property \"%s\" : \"%s\"", Prop.Name(), JsonTypeName(V)));
}

[[noreturn]] void OutOfRange(const TPropInfo& Prop, const TDesignJson& V) {
  throw EConvertError(Format("Value %s is out of range for property \"%s\"", V.dump(), Prop.Name()));
}

// A JSON number as a float property of the given precision stores it: a value beyond the
// range of that precision (1e39 for a single, or a number the parser took as infinite) is out
// of range, as an integer beyond its type is. Values that round to the largest single are kept.
bool JsonFloatInRange(const TDesignJson& V, bool Single, double& Value) {
  const double D = V.get<double>();
  // Covers NaN as well as both infinities. Value is left unset whenever the result is false.
  if (!std::isfinite(D)) return false;
  if (Single) {
    // Below the largest single and half a unit of its last place, a value rounds to a finite single.
    constexpr double SingleLimit = 0x1.ffffffp+127;
    // The limit is FLT_MAX plus half a unit in its last place. 3.4028235e38 lies just above
    // FLT_MAX but below the limit, so it passes and is clamped to FLT_MAX.
    if (std::fabs(D) >= SingleLimit) return false;
    // Clamping keeps the later conversion from double to float within range.
    Value = std::clamp(D, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
    return true;
  }
  Value = D;
  return true;
}

// A float that a design file can store (JSON has no text for infinities and NaN).
double WritableFloat(double Value, const std::string& Name) {
  // Without this check the text would get null, which the reader refuses for a float property.
  if (!std::isfinite(Value))
    throw EConvertError(Format("Cannot write property \"%s\": its value %s is not a finite number, which a design file "
                               "cannot store",
                               Name, FloatToStrGeneral(Value, 15)));
  return Value;
}

// The integer of a JSON integer, within [Min, Max].
int64_t JsonInteger(const TDesignJson& V, const TPropInfo& Prop, int64_t Min, int64_t Max) {
  // The unsigned form is tested first because is_number_integer is true for it too, and a value
  // above INT64_MAX read as int64_t would turn negative.
  if (V.is_number_unsigned()) {
    const uint64_t U = V.get<uint64_t>();
    // A negative Max has to be caught before the cast: -1 would become 2^64 - 1 and let every
    // number through.
    if (Max < 0 || U > static_cast<uint64_t>(Max)) OutOfRange(Prop, V);
    return static_cast<int64_t>(U);
  }
  // A number written with a fraction or exponent, such as 3.0, is a float to the parser and is
  // refused here.
  if (!V.is_number_integer()) UnsupportedType(Prop, V);
  const int64_t I = V.get<int64_t>();
  if (I < Min || I > Max) OutOfRange(Prop, V);
  return I;
}

// Returns a pointer into Object, or null when the key is absent. It stays usable only while Object
// is not changed.
const TDesignJson* FindMember(const TDesignJson& Object, const std::string& Key) {
  const auto It = Object.find(Key);
  return It == Object.end() ? nullptr : &*It;
}

// Members of an object in document order.
const TDesignJson::object_t& Members(const TDesignJson& Object) { return Object.get_ref<const TDesignJson::object_t&>(); }

// Component JSON objects name their class in "$$ClassName", older ones in "$ClassName" or
// "_ClassName".
std::string JsonClassName(const TDesignJson& Json) {
  // The first key present decides. If it holds something other than a string the read fails,
  // without trying the older keys.
  for (const char* Key : {"$$ClassName", "$ClassName", "_ClassName"}) {
    if (const TDesignJson* M = FindMember(Json, Key)) {
      if (!M->is_string())
        throw EInvalidComponentFile(Format("Component JSON member \"%s\" must be a string", Key));
      return M->get<std::string>();
    }
  }
  throw EInvalidComponentFile("Missing member \"_ClassName\" in component JSON object");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Class registry

const std::vector<std::unique_ptr<TRegisteredComponent>>& RegisteredComponents() { return Registry(); }

// Takes ownership of the entry and makes sure that its caption path starts with a non-empty text,
// inventing one from the class name if needed.
void RegisterSerializableComponent(std::unique_ptr<TRegisteredComponent> Entry) {
  if (!Entry || !Entry->ComponentClass)
    throw Exception("RegisterSerializableComponent: ComponentClass not assigned");
  if (Entry->Caption.empty() || Entry->Caption[0].empty()) {
    std::string Rest = Entry->ComponentClass->Name;
    // The "T" goes first, since "Tavrel" is a prefix only after that: "TTavrelTiledMap" becomes
    // "TavrelTiledMap", then "TiledMap".
    if (HasPrefix("T", Rest, true)) Rest.erase(0, 1);
    if (HasPrefix("Tavrel", Rest, true)) Rest.erase(0, 6);
    std::string Placeholder;
    for (size_t I = 0; I < Rest.size(); ++I) {
      // A space goes before each capital but the first, so "TiledMap" gives "Tiled Map"; a run of
      // capitals is split letter by letter.
      if (I > 0 && Rest[I] >= 'A' && Rest[I] <= 'Z') Placeholder += ' ';
      Placeholder += Rest[I];
    }
    Entry->Caption = {Placeholder};
    LogWarningFormatNoCategory(
        "RegisterSerializableComponent: component Caption at registration cannot be empty, setting a placeholder "
        "\"%s\"",
        Placeholder);
  }
  Registry().push_back(std::move(Entry));
}

// Adds the entry as it stands, without the placeholder caption of the overload above. Only the
// address of ComponentClass is kept, so the class info must outlive the registry.
void RegisterSerializableComponentPath(const TClassInfo& ComponentClass, const std::vector<std::string>& CaptionPath) {
  auto Entry = std::make_unique<TRegisteredComponent>();
  Entry->ComponentClass = &ComponentClass;
  Entry->Caption = CaptionPath;
  Registry().push_back(std::move(Entry));
}

void RegisterSerializableComponent(const TClassInfo& ComponentClass, const std::vector<std::string>& CaptionPath) {
  RegisterSerializableComponentPath(ComponentClass, CaptionPath);
}

// A plain caption is stored as a path with one element.
void RegisterSerializableComponentCaption(const TClassInfo& ComponentClass, const std::string& Caption) {
  RegisterSerializableComponentPath(ComponentClass, std::vector<std::string>{Caption});
}

void RegisterSerializableComponent(const TClassInfo& ComponentClass, const std::string& Caption) {
  RegisterSerializableComponentCaption(ComponentClass, Caption);
}

// Searches in registration order with an exact, case-sensitive comparison, so the first of two
// classes with one name wins. A miss returns null after a warning: CreateComponentFromJson turns
// that into an exception, while ReadObjectProperty falls back to the declared class.
const TClassInfo* FindSerializableClass(const std::string& ClassName) {
  for (const auto& E : Registry())
    if (E->ComponentClass && ClassName == E->ComponentClass->Name) return E->ComponentClass;
  LogWarningFormatNoCategory("Cannot find component class \"%s\", (de)serialization of it will fail", ClassName);
  return nullptr;
}

void RegisterComponentSerialize() {
  if (GRegistered) return;
  GRegistered = true;
  RegisterSerializableComponent(TTavrelComponent::StaticClassInfo(), "Component (Group)");
  RegisterSerializableComponent(TTavrelComponentFactory::StaticClassInfo(), "Factory");
}

// Drops all entries, including those that other code registered; calling
// RegisterComponentSerialize afterwards restores only the two classes it adds itself.
void FinalizeComponentSerialize() {
  RegistryHolder().reset();
  GRegistered = false;
}

int32_t DesignReadersCount() { return GDesignReadersCount; }

// ---------------------------------------------------------------------------------------------
// Names

std::string UniqueComponentName(const TComponent* Owner, const std::string& Name) {
  // P ends at the start of the trailing digits. "Button9" splits into "Button" and 9, and the
  // first candidate is "Button10"; "Button" has no digits and starts at "Button1".
  size_t P = Name.size();
  while (P > 0 && Name[P - 1] >= '0' && Name[P - 1] <= '9') --P;
  std::string Base = Name.substr(0, P);
  // Counted in 64 bits: a name ending in the largest 32-bit number still gets a successor.
  int64_t N = 0;
  if (P < Name.size()) {
    int32_t Trailing = 0;
    // The number is reprinted from its value, so leading zeros vanish: "Item007" is followed by
    // "Item8".
    if (TryStrToInt(std::string_view(Name).substr(P), Trailing)) {
      N = Trailing;
    } else {
      // Digits that do not fit 32 bits are treated as part of the name, and counting starts behind
      // them: "A99999999999" gives "A999999999991".
      Base = Name;
      N = 0;
    }
  }
  // N is raised before the first try, so the given name itself is never returned. Without an owner
  // there is nothing to collide with and the first candidate is taken.
  for (;;) {
    ++N;
    std::string Candidate = Base + IntToStr(N);
    if (!Owner || !Owner->FindComponent(Candidate)) return Candidate;
  }
}

// A null owner counts as "not found" and throws as well, so the result is never null.
TComponent* FindComponentOrFail(const TComponent* Owner, const std::string& Name) {
  TComponent* C = Owner ? Owner->FindComponent(Name) : nullptr;
  if (!C) throw EComponentNotFound(Format("Cannot find component named \"%s\"", Name));
  return C;
}

// ---------------------------------------------------------------------------------------------
// JSON text

TDesignJson ParseDesignJson(const std::string& Text) {
  // Parsing copies the values of an object's members level by level as it makes room for the
  // next member, so text nested far deeper than any design the reader takes (each level of
  // components is an object and a list, their properties a few more) is refused unparsed.
  constexpr int32_t MaxTextDepth = 4 * MaxDesignDepth;
  // The limit is 1600 levels of text. The depth is measured on the raw text because the costly
  // copying would already have happened once a parsed value existed.
  if (JsonNestingDepth(Text, MaxTextDepth) > MaxTextDepth)
    throw EInvalidComponentFile(Format("Component JSON file nests objects deeper than %d levels", MaxDesignDepth));
  try {
    return TDesignJson::parse(Text);
  } catch (const nlohmann::json::exception& E) {
    // Translates the library's exception, so callers need not know which JSON library is in use.
    throw EJsonParserError(Format("Invalid JSON: %s", E.what()));
  }
}

// Formats with 17 significant digits, enough for a double to read back exactly, and an exponent of
// at least three digits: 0.5 becomes 5.0000000000000000E-001.
std::string DesignFloatToText(double Value) {
  if (!std::isfinite(Value)) return "null";  // JSON has no text for these
  char Buffer[64];
  // The longest result, with sign, 17 digits, point and a three-digit exponent, takes 24
  // characters, well within the buffer.
  const auto R = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value, std::chars_format::scientific, 16);
  std::string S(Buffer, R.ptr);
  const size_t E = S.find('e');
  std::string Mantissa = S.substr(0, E);
  // In scientific format to_chars writes a sign after 'e' for positive exponents too, so this
  // position holds '+' or '-' and the digits start one further.
  const char Sign = S[E + 1];
  std::string Digits = S.substr(E + 2);
  while (Digits.size() < 3) Digits.insert(Digits.begin(), '0');
  return Mantissa + "E" + Sign + Digits;
}

namespace {

void AppendIndent(std::string& Out, int Indent) { Out.append(static_cast<size_t>(Indent), ' '); }

// Writes V recursively. The caller has already placed the cursor, so Indent applies only to the
// inner lines and the closing bracket.
void AppendValue(std::string& Out, const TDesignJson& V, int Indent) {
  switch (V.type()) {
    case TDesignJson::value_t::object: {
      const auto& M = Members(V);
      if (M.empty()) {
        Out += "{}";
        return;
      }
      Out += "{\r\n";
      // Counting down tells the last member, which must not be followed by a comma in JSON.
      size_t Left = M.size();
      for (const auto& Member : M) {
        AppendIndent(Out, Indent + 2);
        // Wrapping the key in a JSON value gives it the quoting and escaping of any string; bytes
        // that are not valid UTF-8 are replaced instead of raising an exception.
        Out += TDesignJson(Member.first).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        Out += " : ";
        AppendValue(Out, Member.second, Indent + 2);
        if (--Left > 0) Out += ',';
        Out += "\r\n";
      }
      AppendIndent(Out, Indent);
      Out += '}';
      return;
    }
    case TDesignJson::value_t::array: {
      if (V.empty()) {
        Out += "[]";
        return;
      }
      Out += "[\r\n";
      for (size_t I = 0; I < V.size(); ++I) {
        AppendIndent(Out, Indent + 2);
        AppendValue(Out, V[I], Indent + 2);
        if (I + 1 < V.size()) Out += ',';
        Out += "\r\n";
      }
      AppendIndent(Out, Indent);
      Out += ']';
      return;
    }
    // Floats need their own case because dump would choose the library's shortest form instead of
    // the fixed one.
    case TDesignJson::value_t::number_float:
      Out += DesignFloatToText(V.get<double>());
      return;
    default:
      // Strings, integers, booleans and null are left to the library, again replacing invalid
      // UTF-8.
      Out += V.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
  }
}

}  // namespace

std::string DesignJsonToText(const TDesignJson& Value) {
  std::string Out;
  AppendValue(Out, Value, 0);
  Out += "\r\n";
  return Out;
}

// ---------------------------------------------------------------------------------------------
// TTavrelJsonReader

// The reading side of SerializeExtra for one component object.
class TTavrelJsonReader::TSerializationProcessReader : public TSerializationProcess {
 public:
  explicit TSerializationProcessReader(TTavrelJsonReader& Reader) : FReader(Reader) {}
  // The object being read. ReadObject sets it before each SerializeExtra, as these process objects
  // are reused from a pool.
  const TDesignJson* Json = nullptr;
  // The component being read, and the name it stores when the owner already had another
  // component of that name ("" otherwise).
  TComponent* Instance = nullptr;
  std::string ExistingName;

  // Looked up when asked: the existing component may have left the owner meanwhile.
  TComponent* Existing() const {
    if (ExistingName.empty() || !FReader.Owner) return nullptr;
    TComponent* C = FReader.Owner->FindComponent(ExistingName);
    // After a change of names the lookup may find the component being read itself, which does not
    // count as an existing one.
    return C == Instance ? nullptr : C;
  }

  // As in the other ReadWrite methods for plain values here, an absent key leaves Value as it was,
  // so the caller's default stands. The unnamed flag matters only for writing.
  void ReadWriteInteger(const std::string& Key, int32_t& Value, bool) override {
    if (const TDesignJson* M = Member(Key)) {
      if (!M->is_number_integer()) Unsupported(Key, *M);
      const int64_t I = M->get<int64_t>();
      if (M->is_number_unsigned() ? M->get<uint64_t>() > INT32_MAX : (I < INT32_MIN || I > INT32_MAX))
        throw EConvertError(Format("Value %s is out of range for \"%s\"", M->dump(), Key));
      Value = static_cast<int32_t>(I);
    }
  }
  void ReadWriteBoolean(const std::string& Key, bool& Value, bool) override {
    if (const TDesignJson* M = Member(Key)) {
      if (!M->is_boolean()) Unsupported(Key, *M);
      Value = M->get<bool>();
    }
  }
  void ReadWriteString(const std::string& Key, std::string& Value, bool) override {
    if (const TDesignJson* M = Member(Key)) {
      if (!M->is_string()) Unsupported(Key, *M);
      Value = M->get<std::string>();
    }
  }
  void ReadWriteSingle(const std::string& Key, float& Value, bool) override {
    if (const TDesignJson* M = Member(Key)) {
      // Integers are accepted for a float, so 2 reads the same as 2.0.
      if (!M->is_number()) Unsupported(Key, *M);
      double D;
      if (!JsonFloatInRange(*M, true, D))
        throw EConvertError(Format("Value %s is out of range for \"%s\"", M->dump(), Key));
      Value = static_cast<float>(D);
    }
  }
  // Reads into a component that the caller already holds and creates none. A missing member, or
  // one that is not an object, leaves it unchanged.
  void ReadWriteSubComponent(const std::string& Key, TComponent* Component, bool) override {
    const TDesignJson* M = Member(Key);
    if (M && M->is_object() && Component) FReader.ReadObject(*M, Component);
  }
  void ReadWriteList(const std::string& ListName, const TListEnumerateEvent&, const TListAddEvent& ListAdd,
                     const TListClearEvent& ListClear) override {
    // The list is cleared even when the JSON has no such member, so reading into a filled
    // component leaves only what the design stores.
    if (ListClear) ListClear();
    const TDesignJson* List = Member("$" + ListName);
    // The older key is tried for "Children" alone, and only when the current key gives no array.
    if ((!List || !List->is_array()) && ListName == "Children") List = Member("_Children");
    if (!List || !List->is_array()) return;
    for (const TDesignJson& Element : *List) {
      if (!Element.is_object())
        throw EInvalidComponentFile("$" + ListName + " must be an array of JSON objects");
      // Children at every depth belong to the reader's owner, not to their parent, so all their
      // names share one space.
      TComponent* Child = FReader.CreateComponentFromJson(Element, FReader.Owner);
      // The child is read completely, its own children included, before the parent receives it.
      FReader.ReadObject(Element, Child);
      if (ListAdd) ListAdd(Child);
    }
  }
  bool InternalHasNonEmptySet(const std::string& Key) override {
    const TDesignJson* M = Member(Key);
    return M && M->is_array() && !M->empty();
  }

 private:
  const TDesignJson* Member(const std::string& Key) const { return FindMember(*Json, Key); }
  [[noreturn]] static void Unsupported(const std::string& Key, const TDesignJson& V) {
    throw EConvertError(Format("Unsupported JSON type for \"%s\" : \"%s\"", Key, JsonTypeName(V)));
  }
  TTavrelJsonReader& FReader;
};

TTavrelJsonReader::TTavrelJsonReader() { ++GDesignReadersCount; }

TTavrelJsonReader::~TTavrelJsonReader() { --GDesignReadersCount; }

// Creates an empty instance from the class name alone; the caller has to pass the same JSON to
// ReadObject to fill it.
TComponent* TTavrelJsonReader::CreateComponentFromJson(const TDesignJson& Json, TComponent* AOwner) {
  if (!AOwner)
    throw Exception(
        "You must provide non-nil Owner when deserializing a component. Without an Owner, it is not possible to free "
        "the component hierarchy easily, and you will most likely have memory leaks.");
  const std::string ClassName = JsonClassName(Json);
  const TClassInfo* Class = nullptr;
  // The cache spares the linear registry search for repeated classes. Only hits are stored, so an
  // unknown name is looked up and warned about on each request.
  const auto Cached = FClassCache.find(ClassName);
  if (Cached != FClassCache.end()) {
    Class = Cached->second;
  } else {
    Class = FindSerializableClass(ClassName);
    if (Class) FClassCache.emplace(ClassName, Class);
  }
  if (!Class)
    throw EInvalidComponentFile(
        Format("Component JSON file references an unrecognized class \"%s\".\r\n\r\nAdd the unit that registers \"%s\" "
               "to the \"uses\" clause of any unit in the application. E.g. add \"TavrelTiledMap\" to some uses "
               "clause, if you use \"TTavrelTiledMap\" in the design.",
               ClassName, ClassName));
  if (!Class->Create || !Class->InheritsFrom(TComponent::StaticClassInfo()))
    throw EInvalidComponentFile(Format("Component class \"%s\" cannot be created from a design", ClassName));
  return Class->Create(AOwner);
}

// Reads one object in a fixed order: properties, then SerializeExtra with the children, then the
// end of loading, and last the references that were waiting for this name. It calls itself through
// sub-objects and lists.
void TTavrelJsonReader::ReadObject(const TDesignJson& Json, TObject* Instance) {
  // Checked before the counter rises: 400 nested calls are allowed and the next one throws. The
  // guard lowers the counter again when an exception passes through.
  if (FDepth >= MaxDesignDepth)
    throw EInvalidComponentFile(Format("Component JSON file nests objects deeper than %d levels", MaxDesignDepth));
  struct TDepthGuard {
    int& D;
    explicit TDepthGuard(int& AD) : D(AD) { ++D; }
    ~TDepthGuard() { --D; }
  } DepthGuard(FDepth);

  auto* TC = dynamic_cast<TTavrelComponent*>(Instance);
  if (TC) TC->BeginLoadingFromDesign();
  try {
    std::string ExistingName = ReadProperties(Json, Instance);
    if (TC) {
      // A component renamed because of a clash may show its own name as text. If "Label1" became
      // "Label2" and its text is still "Label1", the text follows to "Label2".
      if (!TC->DesignOriginalName().empty() && TC->GetMainText() == TC->DesignOriginalName())
        TC->SetMainText(TC->Name());
      // Each nesting level needs its own process object, since the outer one is still in use while
      // children are read. Siblings share one, and the pool holds pointers, so the reference below
      // survives growth of the vector.
      if (FPoolInUse == FPool.size()) FPool.push_back(std::make_unique<TSerializationProcessReader>(*this));
      TSerializationProcessReader& Process = *FPool[FPoolInUse];
      // Raised before SerializeExtra so that a nested ReadObject takes the next slot; Release
      // gives the slot back on an exception too.
      ++FPoolInUse;
      struct TRelease {
        size_t& InUse;
        ~TRelease() { --InUse; }
      } Release{FPoolInUse};
      Process.Json = &Json;
      Process.Instance = TC;
      Process.ExistingName = std::move(ExistingName);
      TC->SerializeExtra(Process);
    }
  } catch (...) {
    // Leave no component half in the loading state; the first error is the one reported.
    if (TC) {
      try {
        TC->EndLoadingFromDesign();
      } catch (...) {
      }
    }
    throw;
  }
  // Placed outside the try block, so an exception from this call does not lead to a second
  // EndLoadingFromDesign in the handler.
  if (TC) TC->EndLoadingFromDesign();

  // Waiting properties receive the component only after it has finished loading. The lookup uses
  // its final name; references stored under a name it had to give up are settled in
  // ResolvePendingReferences.
  if (auto* C = dynamic_cast<TComponent*>(Instance); C && !C->Name().empty()) ResolveReferencesTo(C);
}

// Follows the order of the class's property table, not of the JSON, so setters run in the same
// order for every file. Members that match no property are ignored. Returns the name of a clashing
// component from ReadName, or "".
std::string TTavrelJsonReader::ReadProperties(const TDesignJson& Json, TObject* Instance) {
  std::string ExistingName;
  const auto& M = Members(Json);
  for (const TPropInfo& Prop : Instance->ClassInfo().Properties()) {
    if (Prop.Kind() == tkMethod) continue;
    const TDesignJson* Value = nullptr;
    // An exact match is preferred; only without one does a member that differs in case count.
    for (const auto& Member : M)
      if (Member.first == Prop.Name()) {
        Value = &Member.second;
        break;
      }
    if (!Value)
      for (const auto& Member : M)
        if (SameText(Member.first, Prop.Name())) Value = &Member.second;  // the last one wins
    if (!Value) continue;
    auto* C = dynamic_cast<TComponent*>(Instance);
    // The name of a component takes its own path, because it may have to change and has to be
    // recorded for references.
    if (C && Prop.Kind() == tkString && Prop.Name() == "Name")
      ExistingName = ReadName(*Value, C, Prop);
    else
      ReadProperty(*Value, Instance, Prop);
  }
  return ExistingName;
}

// Sets the name, changing it when the owner already has another component called so. Returns that
// other component's name, or "" when there was no clash.
std::string TTavrelJsonReader::ReadName(const TDesignJson& Value, TComponent* Instance, const TPropInfo& Prop) {
  if (!Value.is_string()) UnsupportedType(Prop, Value);
  std::string S = Value.get<std::string>();
  std::string ExistingName;
  // Only components directly under the reader's owner are recorded and made unique; others, such
  // as sub-components held elsewhere, get the stored name as it is.
  if (Instance->Owner() == Owner && Owner && !S.empty()) {
    // Recorded under the stored name before any renaming. If the owner has a "Box1" and the design
    // brings another, the new one may become "Box2", yet references to "Box1" inside the design
    // still lead to it.
    FNameMap.AddOrSetValue(S, Instance);
    const TComponent* Existing = Owner->FindComponent(S);
    if (Existing && Existing != Instance) {
      if (auto* TC = dynamic_cast<TTavrelComponent*>(Instance)) TC->SetDesignOriginalName(S);
      ExistingName = Existing->Name();
      S = UniqueComponentName(Owner, S);
    }
  }
  PropertySetString(Instance, Prop, S);
  return ExistingName;
}

// Converts one JSON value by the kind of the property. A value of the wrong type or out of range
// throws before the setter is called, so the property keeps its former value.
void TTavrelJsonReader::ReadProperty(const TDesignJson& Value, TObject* Instance, const TPropInfo& Prop) {
  switch (Prop.Kind()) {
    case tkInteger:
      PropertySetOrdinal(Instance, Prop, JsonInteger(Value, Prop, Prop.MinValue(), Prop.MaxValue()));
      return;
    case tkInt64:
      PropertySetOrdinal(Instance, Prop, JsonInteger(Value, Prop, INT64_MIN, INT64_MAX));
      return;
    // Handled apart from the other integers because the upper half of its range does not fit
    // int64_t.
    case tkQWord: {
      uint64_t U;
      if (Value.is_number_unsigned()) {
        U = Value.get<uint64_t>();
      } else if (Value.is_number_integer()) {
        if (Value.get<int64_t>() < 0) OutOfRange(Prop, Value);
        U = static_cast<uint64_t>(Value.get<int64_t>());
      } else if (Value.is_number_float()) {
        // The fraction is cut off, so 3.7 gives 3 and -0.5 gives 0.
        const double D = std::trunc(Value.get<double>());
        // The upper bound is 2^64, the first value whose conversion would be undefined. Written as
        // a negated condition, the test also rejects NaN.
        if (!(D >= 0 && D < 18446744073709551616.0)) OutOfRange(Prop, Value);
        U = static_cast<uint64_t>(D);
      } else {
        UnsupportedType(Prop, Value);
      }
      // The setter takes a signed value, so the bits travel as int64_t; the writer casts them back
      // in the same way.
      PropertySetOrdinal(Instance, Prop, static_cast<int64_t>(U));
      return;
    }
    case tkBool:
      if (!Value.is_boolean()) UnsupportedType(Prop, Value);
      PropertySetBoolean(Instance, Prop, Value.get<bool>());
      return;
    case tkEnumeration:
      if (Value.is_string()) {
        PropertySetEnumName(Instance, Prop, Value.get<std::string>());
      } else if (Value.is_number_integer()) {
        // An ordinal must name an existing value: with three names, 0 to 2 are accepted.
        PropertySetOrdinal(Instance, Prop, JsonInteger(Value, Prop, 0, Prop.EnumType()->Count() - 1));
      } else {
        throw EConvertError(
            Format("Unsupported JSON type for enumerated property \"%s\" : \"%s\"", Prop.Name(), JsonTypeName(Value)));
      }
      return;
    case tkSet: {
      const TEnumTypeInfo& E = *Prop.EnumType();
      // The set is kept as one bit per value in 64 bits, so no index of 64 or more may reach the
      // shifts below.
      const int32_t Limit = std::min<int32_t>(E.Count(), 64);
      // Starting from zero makes the stored set replace the property's value instead of adding to
      // it. Indices 0 and 2 give 1 | 4 = 5.
      uint64_t Bits = 0;
      const auto AddName = [&](std::string_view Name) {
        const int32_t I = E.IndexOf(Name);
        if (I < 0 || I >= Limit)
          throw EConvertError(Format("\"%s\" is not a value of the set property \"%s\"", std::string(Name), Prop.Name()));
        Bits |= uint64_t(1) << I;
      };
      if (Value.is_array()) {
        for (const TDesignJson& Item : Value) {
          if (Item.is_string())
            AddName(Item.get_ref<const std::string&>());
          else if (Item.is_number_integer())
            Bits |= uint64_t(1) << JsonInteger(Item, Prop, 0, Limit - 1);
          else
            UnsupportedType(Prop, Item);
        }
      } else if (Value.is_string()) {
        // "[a, b]" or "a,b"
        std::string_view S = Value.get_ref<const std::string&>();
        if (!S.empty() && S.front() == '[') S.remove_prefix(1);
        if (!S.empty() && S.back() == ']') S.remove_suffix(1);
        while (!S.empty()) {
          const size_t Comma = S.find(',');
          // Without a comma Comma is npos, and substr then takes all that remains as the last
          // item.
          std::string_view Item = S.substr(0, Comma);
          while (!Item.empty() && Item.front() == ' ') Item.remove_prefix(1);
          while (!Item.empty() && Item.back() == ' ') Item.remove_suffix(1);
          // Empty items are skipped, so "a,,b" reads like "a,b" and "[]" gives the empty set.
          if (!Item.empty()) AddName(Item);
          if (Comma == std::string_view::npos) break;
          S.remove_prefix(Comma + 1);
        }
      } else {
        UnsupportedType(Prop, Value);
      }
      PropertySetOrdinal(Instance, Prop, static_cast<int64_t>(Bits));
      return;
    }
    case tkFloat: {
      if (!Value.is_number()) UnsupportedType(Prop, Value);
      double D;
      if (!JsonFloatInRange(Value, Prop.FloatType() == ftSingle, D)) OutOfRange(Prop, Value);
      PropertySetDouble(Instance, Prop, D);
      return;
    }
    case tkString:
      if (!Value.is_string()) UnsupportedType(Prop, Value);
      PropertySetString(Instance, Prop, Value.get_ref<const std::string&>());
      return;
    case tkStringList: {
      // The list is filled completely before it is assigned, so an unsuitable item leaves the
      // property untouched.
      TTavrelStringList List;
      if (Value.is_array()) {
        for (const TDesignJson& Item : Value) {
          if (!Item.is_string()) UnsupportedType(Prop, Item);
          List.Add(Item.get_ref<const std::string&>());
        }
      } else if (Value.is_string()) {
        // A single string is taken as the whole text of the list.
        List.SetText(Value.get_ref<const std::string&>());
      } else {
        UnsupportedType(Prop, Value);
      }
      PropertySetStrings(Instance, Prop, List);
      return;
    }
    case tkClass:
      ReadObjectProperty(Value, Instance, Prop);
      return;
    default:
      throw EConvertError(Format("Unsupported property kind for property: \"%s\"", Prop.Name()));
  }
}

// A string is a reference to a component by name; an object holds the contents themselves, read
// into the present value or into a new instance. Any other type throws, null included.
void TTavrelJsonReader::ReadObjectProperty(const TDesignJson& Value, TObject* Instance, const TPropInfo& Prop) {
  TObject* Current = PropertyGetObject(Instance, Prop);
  if (Value.is_string()) {
    const std::string& Name = Value.get_ref<const std::string&>();
    // A reference is only filled in; "" stands for none.
    if (Current || Name.empty()) return;
    TComponent* Target = nullptr;
    // The name is known as soon as the target's Name property has been read, so the target may
    // itself still be loading here.
    if (FNameMap.TryGetValue(Name, Target)) {
      PropertySetObject(Instance, Prop, Target);
    } else {
      // Kept in a vector with an index by name beside it. The index stores positions, not
      // pointers, as the vector may move its elements when it grows.
      FPending.push_back({Instance, &Prop, Name, false});
      FPendingByName[Name].push_back(FPending.size() - 1);
    }
    return;
  }
  if (!Value.is_object()) UnsupportedType(Prop, Value);
  // An existing value, such as a sub-component its parent created, is filled in place and its
  // class name in the JSON is not consulted.
  if (Current) {
    ReadObject(Value, Current);
    return;
  }
  // An empty property: a new instance of the declared class, or of the stored class when that
  // is a registered class descending from it (so that what the subclass stored is read).
  const TClassInfo* Class = Prop.ClassType();
  for (const char* Key : {"$$ClassName", "$ClassName", "_ClassName"}) {
    const TDesignJson* M = FindMember(Value, Key);
    if (!M) continue;
    if (M->is_string()) {
      const TClassInfo* Stored = FindSerializableClass(M->get<std::string>());
      // A stored class that does not descend from the declared one is ignored, since the property
      // could not hold it.
      if (Stored && Stored->InheritsFrom(*Class)) Class = Stored;
    }
    break;
  }
  if (!Class->Create || !Owner)
    throw EConvertError(
        Format("Cannot create the value of property \"%s\": class %s cannot be created", Prop.Name(), Class->Name));
  TComponent* Created = Class->Create(Owner);
  // The property is set before the contents are read, and the instance belongs to the reader's
  // owner from the start, so an exception while reading does not leave it without an owner.
  PropertySetObject(Instance, Prop, Created);
  ReadObject(Value, Created);
}

// Gives Component to all properties that were waiting for its present name, starting with the one
// queued last.
void TTavrelJsonReader::ResolveReferencesTo(TComponent* Component) {
  const auto It = FPendingByName.find(Component->Name());
  if (It == FPendingByName.end()) return;
  // The positions are moved out and the map entry erased first, so the loop does not depend on the
  // map while setters run.
  const std::vector<size_t> Indices = std::move(It->second);
  FPendingByName.erase(It);
  for (auto I = Indices.rbegin(); I != Indices.rend(); ++I) {
    TResolveObjectProperty& R = FPending[*I];
    if (R.Done) continue;
    // The entry stays in FPending so that the other stored positions remain right; the mark keeps
    // the final pass from setting it again.
    R.Done = true;
    PropertySetObject(R.Instance, *R.PropInfo, Component);
  }
}

// Settles what is still open once the whole tree has been read, then empties the queues.
void TTavrelJsonReader::ResolvePendingReferences() {
  for (TResolveObjectProperty& R : FPending) {
    if (R.Done) continue;
    R.Done = true;
    TComponent* Target = nullptr;
    // Components of this design come first, under their stored names. Only then is the owner
    // searched, so a design may refer to a component that was there before it.
    if (!FNameMap.TryGetValue(R.Name, Target) && Owner) Target = Owner->FindComponent(R.Name);
    if (!Target) LogWarningFormatNoCategory("Cannot resolve component name \"%s\", it will be set to nil", R.Name);
    // Only the reference changes: what the property held may belong to someone else.
    PropertySetObject(R.Instance, *R.PropInfo, Target);
  }
  FPending.clear();
  FPendingByName.clear();
}

// Lets SerializeExtra code ask for the component whose name clashed. While writing, the cast fails
// and the answer is null.
TComponent* SerializationExistingComponent(TSerializationProcess& Process) {
  auto* Reader = dynamic_cast<TTavrelJsonReader::TSerializationProcessReader*>(&Process);
  return Reader ? Reader->Existing() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TTavrelJsonWriter

class TTavrelJsonWriter::TSerializationProcessWriter : public TSerializationProcess {
 public:
  explicit TSerializationProcessWriter(TTavrelJsonWriter& Writer) : FWriter(Writer) {}
  // The object under construction in WriteObject, set anew for each use of a pooled process.
  TDesignJson* Json = nullptr;

  // A value that is not stored leaves no member at all, and on reading an absent member keeps the
  // default.
  void ReadWriteInteger(const std::string& Key, int32_t& Value, bool IsStored) override {
    if (IsStored) (*Json)[Key] = Value;
  }
  void ReadWriteBoolean(const std::string& Key, bool& Value, bool IsStored) override {
    if (IsStored) (*Json)[Key] = Value;
  }
  void ReadWriteString(const std::string& Key, std::string& Value, bool IsStored) override {
    if (IsStored) (*Json)[Key] = Value;
  }
  void ReadWriteSingle(const std::string& Key, float& Value, bool IsStored) override {
    // The float is widened to double, which is exact, after the test for NaN and infinities.
    if (IsStored) (*Json)[Key] = WritableFloat(Value, Key);
  }
  void ReadWriteSubComponent(const std::string& Key, TComponent* Component, bool IsStored) override {
    if (IsStored && Component) (*Json)[Key] = FWriter.WriteObject(Component);
  }
  void ReadWriteList(const std::string& ListName, const TListEnumerateEvent& ListEnumerate, const TListAddEvent&,
                     const TListClearEvent&) override {
    // List state lives in the process object. Writing a child takes another object from the pool,
    // so nested lists do not overwrite this key.
    FListKey = "$" + ListName;
    FListStarted = false;
    if (ListEnumerate) ListEnumerate(TListEnumerateAddEvent(this, &TSerializationProcessWriter::ListAdd));
  }
  bool InternalHasNonEmptySet(const std::string& Key) override {
    const TDesignJson* M = FindMember(*Json, Key);
    if (!M || !M->is_array() || M->empty()) return false;
    LogWarningNoCategory(
        "InternalHasNonEmptySet is only used for \"Spatial\" backward compatibility now, and at writing the "
        "\"Spatial\" should never be present.");
    return true;
  }

 private:
  void ListAdd(TComponent* Component) {
    if (!Component) return;
    // The child's whole subtree is built before it is appended to the parent's array.
    TDesignJson Child = FWriter.WriteObject(Component);
    // The array appears with the first child, so an empty list writes no member.
    if (!FListStarted) {
      FListStarted = true;
      (*Json)[FListKey] = TDesignJson::array();
    }
    (*Json)[FListKey].push_back(std::move(Child));
  }

  TTavrelJsonWriter& FWriter;
  std::string FListKey;
  bool FListStarted = false;
};

TTavrelJsonWriter::TTavrelJsonWriter() = default;
// Defined here, where the process class is complete, as destroying the pool's pointers requires.
TTavrelJsonWriter::~TTavrelJsonWriter() = default;

// Gives the JSON form of one property, the counterpart of ReadProperty. Null means there is
// nothing to store, and WriteObject leaves such a member out.
TDesignJson TTavrelJsonWriter::PropertyValue(TObject* Instance, const TPropInfo& Prop) {
  switch (Prop.Kind()) {
    case tkInteger:
    case tkInt64:
      return PropertyGetOrdinal(Instance, Prop);
    case tkQWord:
      // Exactly, not through a double.
      return static_cast<uint64_t>(PropertyGetOrdinal(Instance, Prop));
    case tkBool:
      return PropertyGetBoolean(Instance, Prop);
    case tkEnumeration: {
      const int64_t V = PropertyGetOrdinal(Instance, Prop);
      // A value outside the list of names is written as its number.
      if (V >= 0 && V < Prop.EnumType()->Count()) return Prop.EnumType()->Names(static_cast<int32_t>(V));
      return V;
    }
    case tkSet: {
      const TEnumTypeInfo& E = *Prop.EnumType();
      const uint64_t Bits = static_cast<uint64_t>(PropertyGetOrdinal(Instance, Prop));
      TDesignJson A = TDesignJson::array();
      // Bits are visited upwards, so equal sets give equal arrays: 5 becomes the entries for 0 and
      // 2. Enumerations that ask for ordinals get numbers instead of names.
      for (int32_t I = 0; I < 64; ++I)
        if (Bits & (uint64_t(1) << I)) {
          if (E.WritesOrdinals() || I >= E.Count())
            A.push_back(I);
          else
            A.push_back(E.Names(I));
        }
      return A;
    }
    case tkFloat:
      return WritableFloat(Prop.FloatType() == ftSingle ? static_cast<double>(PropertyGetFloat(Instance, Prop))
                                                        : PropertyGetDouble(Instance, Prop),
                           Prop.Name());
    case tkString:
      return PropertyGetString(Instance, Prop);
    case tkStringList: {
      TDesignJson A = TDesignJson::array();
      if (const TTavrelStringList* L = PropertyGetStrings(Instance, Prop))
        for (const std::string& S : *L) A.push_back(S);
      return A;
    }
    case tkClass: {
      TObject* O = PropertyGetObject(Instance, Prop);
      // An empty reference becomes null and is therefore omitted.
      if (!O) return nullptr;
      // An independent component is stored only as its name, since its contents belong elsewhere.
      // Sub-components and plain objects have no other place and are written in full.
      if (const auto* C = dynamic_cast<const TComponent*>(O); C && !C->ComponentStyle().Contains(csSubComponent))
        return C->Name();
      return WriteObject(O);
    }
    default:
      throw EConvertError(Format("Unsupported property kind for property: \"%s\"", Prop.Name()));
  }
}

// Builds the JSON of one object: class name first, then properties, then whatever SerializeExtra
// adds, nested objects included.
TDesignJson TTavrelJsonWriter::WriteObject(TObject* Instance) {
  // What the reader would refuse is not written.
  if (FDepth >= MaxDesignDepth)
    throw EInvalidComponentFile(Format("Component JSON file nests objects deeper than %d levels", MaxDesignDepth));
  struct TDepthGuard {
    int& D;
    explicit TDepthGuard(int& AD) : D(AD) { ++D; }
    ~TDepthGuard() { --D; }
  } DepthGuard(FDepth);
  TDesignJson Json = TDesignJson::object();
  Json["$$ClassName"] = Instance->ClassName();
  auto* C = dynamic_cast<TComponent*>(Instance);
  const bool IsSubComponent = C && C->ComponentStyle().Contains(csSubComponent);
  for (const TPropInfo& Prop : Instance->ClassInfo().Properties()) {
    if (Prop.Kind() == tkMethod) continue;
    if (Prop.Name() == "Name") {
      // Sub-components are identified by the property that holds them.
      if (IsSubComponent) continue;
    } else {
      // Properties at their default are omitted, so a design read later takes the default that the
      // class has then. Name skips this test and is written for independent components even when
      // empty.
      if (!Prop.IsStored(Instance) || PropertyIsAtDefault(Instance, Prop, false)) continue;
    }
    TDesignJson Value = PropertyValue(Instance, Prop);
    if (Value.is_null()) continue;
    Json[Prop.Name()] = std::move(Value);
  }
  if (auto* TC = dynamic_cast<TTavrelComponent*>(Instance)) {
    // One process object per nesting level, for the same reason as in the reader: Json and the
    // list state must outlast the writing of children.
    if (FPoolInUse == FPool.size()) FPool.push_back(std::make_unique<TSerializationProcessWriter>(*this));
    TSerializationProcessWriter& Process = *FPool[FPoolInUse];
    ++FPoolInUse;
    struct TRelease {
      size_t& InUse;
      ~TRelease() { --InUse; }
    } Release{FPoolInUse};
    Process.Json = &Json;
    TC->SerializeExtra(Process);
  }
  return Json;
}

TDesignJson ComponentToJsonObject(TComponent* Component) {
  TTavrelJsonWriter Writer;
  return Writer.WriteObject(Component);
}

std::string ComponentToDesignText(TComponent* Component) { return DesignJsonToText(ComponentToJsonObject(Component)); }

void SaveDesignToUrl(TComponent* Component, const std::string& Url) {
  // The whole text first: a design that cannot be written fails before the URL is touched.
  const std::string Text = ComponentToDesignText(Component);
  std::unique_ptr<TStream> Stream = OpenUrlForWriting(Url);
  Stream->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  FinishUrlWriting(*Stream);
}

// Copies by writing Source to JSON and reading it into Destination, so only what a design stores
// is carried over. Destination must have at least the properties of Source's class.
void AssignComponentByJson(TComponent* Destination, TComponent* Source) {
  if (!Destination->InheritsFrom(Source->ClassInfo()))
    throw Exception(Format("Cannot assign instance of %s (source) to %s (destination). Destination class should be "
                           "equal or inherit from Source class.",
                           Source->ClassName(), Destination->ClassName()));
  const TDesignJson Json = ComponentToJsonObject(Source);
  TTavrelJsonReader Reader;
  // Components created on the way belong to Destination. References by name are sought in the copy
  // and then among Destination's own components; one that leads outside becomes nil with a
  // warning.
  Reader.Owner = Destination;
  Reader.ReadObject(Json, Destination);
  Reader.ResolvePendingReferences();
}

// ---------------------------------------------------------------------------------------------
// TTavrelComponentFactory

struct TTavrelComponentFactory::TTemplate {
  // The template is only parsed JSON without live components, so it can be instantiated any number
  // of times.
  TDesignJson Json;
};

TTavrelComponentFactory::TTavrelComponentFactory(TComponent* Owner) : TTavrelComponent(Owner) {}

// Defined after TTemplate, because the pointer to it can be destroyed only where that type is
// complete.
TTavrelComponentFactory::~TTavrelComponentFactory() = default;

void TTavrelComponentFactory::Publish(TPropertyTable& T) {
  T.String("Url", &TTavrelComponentFactory::Url, &TTavrelComponentFactory::SetUrl);
}

TPropertyGroups TTavrelComponentFactory::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Url") return TPropertyGroups{pgBasic};
  return TTavrelComponent::PropertyGroups(PropertyName);
}

void TTavrelComponentFactory::SetUrl(const std::string& Value) {
  if (Value == FUrl) return;
  FUrl = Value;
  // The old template goes before the new one is loaded, so after a failed download there is none
  // and CreateInstance throws.
  FTemplate.reset();
  if (Value.empty()) return;
  std::unique_ptr<TStream> Stream = DownloadUrl(Value);
  LoadTemplateFromStream(*Stream);
}

void TTavrelComponentFactory::LoadTemplateFromStream(TStream& Stream) {
  FTemplate.reset();
  TDesignJson Json = ParseDesignJson(ReadStreamToString(Stream));
  // Valid JSON of another type, such as an array, is refused here, before it becomes the template.
  if (!Json.is_object()) throw EInvalidComponentFile("Component JSON file should contain an object");
  FTemplate = std::make_unique<TTemplate>();
  FTemplate->Json = std::move(Json);
}

void TTavrelComponentFactory::TakeTemplateFrom(TComponent* Component) {
  // Built aside and swapped in at the end, so a component that cannot be written leaves the
  // present template in place.
  auto T = std::make_unique<TTemplate>();
  T->Json = ComponentToJsonObject(Component);
  FTemplate = std::move(T);
}

// Makes a new tree from the template, owned by InstanceOwner; a null owner is refused by
// CreateComponentFromJson. The template itself is not changed.
TComponent* TTavrelComponentFactory::CreateInstance(TComponent* InstanceOwner) {
  if (!FTemplate) throw Exception("TTavrelComponentFactory: no template to create an instance from");
  // Each instance gets its own reader, so recorded names and open references of one do not reach
  // the next.
  TTavrelJsonReader Reader;
  Reader.Owner = InstanceOwner;
  TComponent* Root = Reader.CreateComponentFromJson(FTemplate->Json, InstanceOwner);
  Reader.ReadObject(FTemplate->Json, Root);
  Reader.ResolvePendingReferences();
  return Root;
}

// The factory is temporary, but the result belongs to Owner and keeps no tie to the template.
TComponent* LoadDesignFromUrl(const std::string& Url, TComponent* Owner) {
  TTavrelComponentFactory Factory(nullptr);
  Factory.SetUrl(Url);
  return Factory.CreateInstance(Owner);
}

TComponent* LoadDesignFromString(const std::string& Json, TComponent* Owner) {
  TTavrelComponentFactory Factory(nullptr);
  const auto Stream = MemoryStreamFromString(Json);
  // Loading from the stream directly leaves the factory's Url empty and downloads nothing.
  Factory.LoadTemplateFromStream(*Stream);
  return Factory.CreateInstance(Owner);
}

}  // namespace tavrel
