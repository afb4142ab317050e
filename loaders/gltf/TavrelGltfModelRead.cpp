// Reading a glTF document: the JSON text (byte-order marks, the first of equal keys, comments in
// GLB only), the GLB container, the mapping of every key to its field and the buffers given by
// URI.
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "base/TavrelLists.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUnicode.h"
#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "loaders/gltf/TavrelGltfModel.h"
#include "loaders/gltf/TavrelGltfModelInternal.h"

namespace tavrel {

namespace {

// ---------------------------------------------------------------------------------------------
// JSON text

// UTF-16 or UTF-32 text (told by its byte-order mark, which is dropped) as UTF-8; UTF-8 text
// loses its mark; other text stays as it is. Broken sequences become U+FFFD.
std::string GltfJsonTextToUtf8(std::string Text) {
  // The bytes are viewed as unsigned because plain char may be signed, and then 0xFF would never
  // compare equal. B points into Text, so Text must not be changed while units are still being
  // read.
  const auto* B = reinterpret_cast<const uint8_t*>(Text.data());
  const size_t N = Text.size();
  int32_t UnitSize = 0;
  bool BigEndian = false;
  // The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one, FF FE, so it has to be
  // tested first. In the other order such text would be taken for UTF-16 starting with a NUL
  // character.
  if (N >= 4 && B[0] == 0xFF && B[1] == 0xFE && B[2] == 0 && B[3] == 0) {
    UnitSize = 4;
  } else if (N >= 4 && B[0] == 0 && B[1] == 0 && B[2] == 0xFE && B[3] == 0xFF) {
    UnitSize = 4;
    BigEndian = true;
  } else if (N >= 2 && B[0] == 0xFF && B[1] == 0xFE) {
    UnitSize = 2;
  } else if (N >= 2 && B[0] == 0xFE && B[1] == 0xFF) {
    UnitSize = 2;
    BigEndian = true;
  } else if (N >= 3 && B[0] == 0xEF && B[1] == 0xBB && B[2] == 0xBF) {
    return Text.substr(3);
  } else {
    // The encoding is not guessed from the content: without a mark the bytes go to the parser
    // unchanged.
    return Text;
  }
  // Reads the unit at byte offset At in the detected width and byte order. It does not check
  // bounds, so each call needs UnitSize bytes left from At.
  const auto Unit = [&](size_t At) -> uint32_t {
    if (UnitSize == 2) return BigEndian ? Be16(B + At) : Le16(B + At);
    return BigEndian ? Be32(B + At) : Le32(B + At);
  };
  std::string Result;
  // N is only a starting size. UTF-16 text can grow, since a two-byte unit from 0x800 up takes
  // three bytes in UTF-8.
  Result.reserve(N);
  char Buffer[4];
  const auto Emit = [&](uint32_t CodePoint) {
    // Surrogates and values above 0x10FFFF are not characters and have no valid UTF-8 form. This
    // one test covers unpaired surrogates of UTF-16 as well as bad units of UTF-32.
    if (CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) CodePoint = 0xFFFD;
    Result.append(Buffer, static_cast<size_t>(UnicodeToUtf8Buffer(CodePoint, Buffer)));
  };
  // The mark is exactly one unit long in both widths, so the text starts at the second unit.
  size_t At = static_cast<size_t>(UnitSize == 4 ? 4 : 2);
  for (; At + UnitSize <= N; At += static_cast<size_t>(UnitSize)) {
    uint32_t C = Unit(At);
    // A high surrogate followed by a low one forms a single character: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. The test At + 4 <= N keeps the look-ahead inside the text.
    // When the next unit is not a low surrogate, only the first becomes U+FFFD and the next is
    // read on its own.
    if (UnitSize == 2 && C >= 0xD800 && C <= 0xDBFF && At + 4 <= N) {
      const uint32_t Low = Unit(At + 2);
      if (Low >= 0xDC00 && Low <= 0xDFFF) {
        C = 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00);
        // Steps over the low surrogate; the loop's own increment steps over the high one.
        At += 2;
      }
    }
    Emit(C);
  }
  if (At < N) Emit(0xFFFD);  // a broken last unit
  return Result;
}

// Builds the parsed tree keeping the first of equal keys of an object (later ones are read and
// dropped with their whole values).
class TGltfJsonSax {
 public:
  using number_integer_t = TGltfJson::number_integer_t;
  using number_unsigned_t = TGltfJson::number_unsigned_t;
  using number_float_t = TGltfJson::number_float_t;
  using string_t = TGltfJson::string_t;
  using binary_t = TGltfJson::binary_t;

  // Root is filled in place while parsing goes on, so it must outlive this object, and after an
  // exception it may hold part of a tree.
  explicit TGltfJsonSax(TGltfJson& Root) : FRoot(Root) {}

  bool null() { return Value(TGltfJson(nullptr)); }
  bool boolean(bool V) { return Value(TGltfJson(V)); }
  bool number_integer(number_integer_t V) { return Value(TGltfJson(V)); }
  // The parser reports integers without a minus sign here, those with one through number_integer,
  // and those too large for 64 bits through number_float. That is why the GltfAs functions have a
  // case for each of the three types.
  bool number_unsigned(number_unsigned_t V) { return Value(TGltfJson(V)); }
  // The second argument is the number's source text, which is not kept; turning the value back
  // into text later formats the double.
  bool number_float(number_float_t V, const string_t&) { return Value(TGltfJson(V)); }
  bool string(string_t& V) { return Value(TGltfJson(std::move(V))); }
  bool binary(binary_t& V) { return Value(TGltfJson(std::move(V))); }

  bool start_object(std::size_t) { return Open(TGltfJson::object()); }
  bool start_array(std::size_t) { return Open(TGltfJson::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(string_t& Key) {
    // While a value is being dropped, the top of FStack is still the object outside it. Keys
    // inside the dropped value must therefore neither be looked up there nor overwrite FKey.
    if (FSkipping) return true;
    TFrame& F = FStack.back();
    const auto& Members = F.Value->get_ref<const TGltfJson::object_t&>();
    // Objects of many members look their keys up in a set of their own.
    constexpr size_t IndexFrom = 16;
    bool Seen;
    // Looking a key up in an ordered object is a linear scan. That is cheap for a few members but
    // grows with the square of their number in large objects, hence the set from 16 members on.
    if (Members.size() < IndexFrom) {
      Seen = Members.find(Key) != Members.end();
    } else {
      // The set is made when a key arrives with 16 members already stored, and starts out with
      // those. Every later key goes through the insert below, so set and members stay in step.
      if (!F.Keys) {
        F.Keys = std::make_unique<std::unordered_set<std::string>>();
        for (const auto& M : Members) F.Keys->insert(M.first);
      }
      // One insert both tests and records the key: second is false when the key was there already.
      Seen = !F.Keys->insert(Key).second;
    }
    if (Seen) {
      // For {"a":1,"a":[2,{"b":3}],"c":4} the second "a" starts skipping at depth 0. The "["
      // raises the depth to 1 and "{" to 2, the closing brackets bring it back to 0, which ends
      // skipping, and "c" is stored normally.
      FSkipping = true;
      FSkipDepth = 0;
    } else {
      // Kept until the value arrives; Place then joins the two into a member.
      FKey = std::move(Key);
    }
    return true;
  }

  // Errors leave by exception and the other handlers return true, so the parser is not stopped by
  // a false result.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& E) {
    throw EJsonParserError(Format("Invalid JSON: %s", E.what()));
  }

 private:
  // One open array or object. Value points into the tree and stays valid because the parent's
  // storage can only grow through new items, and those arrive after this container is closed and
  // its frame removed. Keys stays null until the object reaches the size at which the set is used.
  struct TFrame {
    TGltfJson* Value;
    std::unique_ptr<std::unordered_set<std::string>> Keys;
  };

  // Puts V where the parser stands; nullptr while a dropped value is read.
  TGltfJson* Place(TGltfJson&& V) {
    // With nothing open this is the document's top-level value. It may be of any type here;
    // LoadFromJSON is what insists on an object.
    if (FStack.empty()) {
      FRoot = std::move(V);
      return &FRoot;
    }
    TGltfJson& Parent = *FStack.back().Value;
    if (Parent.is_array()) {
      auto& Items = Parent.get_ref<TGltfJson::array_t&>();
      Items.push_back(std::move(V));
      return &Items.back();
    }
    auto& Members = Parent.get_ref<TGltfJson::object_t&>();
    // Appends without searching for the key, since key() has already established that it is new.
    // Adding a member by another path would break the rule that keys are unique.
    Members.emplace_back(std::move(FKey), std::move(V));
    // A moved-from string has an unspecified content, so it is put back into a known state.
    FKey.clear();
    return &Members.back().second;
  }
  bool Value(TGltfJson&& V) {
    // At depth 0 the dropped value is this scalar itself, so skipping ends with it. At a greater
    // depth it is an item within a dropped container, and skipping goes on.
    if (FSkipping) {
      if (FSkipDepth == 0) FSkipping = false;
      return true;
    }
    Place(std::move(V));
    return true;
  }
  bool Open(TGltfJson&& V) {
    // Containers of a dropped value are only counted, never pushed on FStack, so Close must not
    // pop for them either.
    if (FSkipping) {
      ++FSkipDepth;
      return true;
    }
    FStack.push_back({Place(std::move(V)), nullptr});
    return true;
  }
  bool Close() {
    if (FSkipping) {
      if (--FSkipDepth == 0) FSkipping = false;
      return true;
    }
    FStack.pop_back();
    return true;
  }

  TGltfJson& FRoot;
  // The containers now open, the innermost last.
  std::vector<TFrame> FStack;
  std::string FKey;
  bool FSkipping = false;
  // Containers open within the value being dropped; meaningful only while FSkipping is set.
  int32_t FSkipDepth = 0;
};

// ---------------------------------------------------------------------------------------------
// Values of the tree as fields

[[noreturn]] void GltfInvalid() { throw EGltfInvalidDocument("Invalid GLTF document"); }
[[noreturn]] void GltfMissing(std::string_view Key) {
  throw EGltfInvalidDocument(Format("Invalid GLTF document, missing \"%s\" field", Key));
}

// Object must be a JSON object: get_ref throws the library's own type error for anything else,
// which is why callers test is_object first. The result points into the tree and lives no longer
// than it.
const TGltfJson* GltfMember(const TGltfJson& Object, std::string_view Key) {
  const auto& Members = Object.get_ref<const TGltfJson::object_t&>();
  for (const auto& M : Members)
    if (M.first == Key) return &M.second;
  return nullptr;
}
// Only presence is required. A member that is null passes, and the GltfAs functions then give
// their fallback for it.
const TGltfJson& GltfRequired(const TGltfJson& Object, std::string_view Key) {
  const TGltfJson* V = GltfMember(Object, Key);
  if (!V) GltfMissing(Key);
  return *V;
}

// Converts leniently: 3.9 gives 3, the string "12" gives 12 and true gives 1. Null, arrays,
// objects and strings that are not integers give Fallback, so a wrongly typed value does not by
// itself reject the document.
int64_t GltfAsInteger(const TGltfJson& V, int64_t Fallback) {
  switch (V.type()) {
    case TGltfJson::value_t::number_integer:
      return V.get<int64_t>();
    case TGltfJson::value_t::number_unsigned:
      return static_cast<int64_t>(V.get<uint64_t>());
    case TGltfJson::value_t::number_float:
      return GltfDoubleToInt64(V.get<double>());
    case TGltfJson::value_t::string: {
      int64_t R;
      return TryStrToInt64(V.get_ref<const std::string&>(), R) ? R : Fallback;
    }
    case TGltfJson::value_t::boolean:
      return V.get<bool>() ? 1 : 0;
    default:
      return Fallback;
  }
}

float GltfAsFloat(const TGltfJson& V, float Fallback) {
  switch (V.type()) {
    case TGltfJson::value_t::number_integer:
    case TGltfJson::value_t::number_unsigned:
    case TGltfJson::value_t::number_float:
      return GltfDoubleToFloat(V.get<double>());
    case TGltfJson::value_t::string: {
      double R;
      return TryStrToFloatWithDot(V.get_ref<const std::string&>(), R) ? GltfDoubleToFloat(R) : Fallback;
    }
    case TGltfJson::value_t::boolean:
      return V.get<bool>() ? 1.0f : 0.0f;
    default:
      return Fallback;
  }
}

std::string GltfAsString(const TGltfJson& V, const std::string& Fallback) {
  switch (V.type()) {
    case TGltfJson::value_t::string:
      return V.get<std::string>();
    case TGltfJson::value_t::number_integer:
    case TGltfJson::value_t::number_unsigned:
    case TGltfJson::value_t::number_float:
      // A number is accepted where text is expected, so a version written as 2.0 without quotes is
      // read as "2.0".
      return V.dump();
    case TGltfJson::value_t::boolean:
      return V.get<bool>() ? "true" : "false";
    default:
      return Fallback;
  }
}

bool GltfAsBoolean(const TGltfJson& V, bool Fallback) {
  switch (V.type()) {
    case TGltfJson::value_t::boolean:
      return V.get<bool>();
    case TGltfJson::value_t::number_integer:
    case TGltfJson::value_t::number_unsigned:
    case TGltfJson::value_t::number_float:
      return V.get<double>() != 0;
    // Only "0" and what SameText matches with "false" count as false; other text, such as "no", is
    // true.
    case TGltfJson::value_t::string: {
      const std::string& S = V.get_ref<const std::string&>();
      return !(S == "0" || SameText(S, "false"));
    }
    default:
      return Fallback;
  }
}

// Each reads the member Key of Object into Field when present, the field being the fallback.
template <class T>
void GltfReadInteger(const TGltfJson& Object, std::string_view Key, T& Field) {
  // The field's current value serves as the fallback, so a member that is absent or cannot be
  // converted leaves the default set by the object's constructor.
  if (const TGltfJson* V = GltfMember(Object, Key))
    Field = static_cast<T>(GltfAsInteger(*V, static_cast<int64_t>(Field)));
}
// Enumeration codes, held in the field's width.
template <class TEnum>
void GltfReadCode(const TGltfJson& Object, std::string_view Key, TEnum& Field) {
  using U = std::underlying_type_t<TEnum>;
  // The code is not compared with the known enumerators: an unlisted number is kept as it is, and
  // code that switches on the field must expect it.
  if (const TGltfJson* V = GltfMember(Object, Key))
    Field = static_cast<TEnum>(static_cast<U>(GltfAsInteger(*V, static_cast<int64_t>(static_cast<U>(Field)))));
}
void GltfReadFloat(const TGltfJson& Object, std::string_view Key, float& Field) {
  if (const TGltfJson* V = GltfMember(Object, Key)) Field = GltfAsFloat(*V, Field);
}
void GltfReadString(const TGltfJson& Object, std::string_view Key, std::string& Field) {
  if (const TGltfJson* V = GltfMember(Object, Key)) Field = GltfAsString(*V, Field);
}
void GltfReadBoolean(const TGltfJson& Object, std::string_view Key, bool& Field) {
  if (const TGltfJson* V = GltfMember(Object, Key)) Field = GltfAsBoolean(*V, Field);
}
// A fixed-length array of floats, each item falling back on the current component.
void GltfReadFloats(const TGltfJson& Object, std::string_view Key, float* Fields, size_t Count) {
  const TGltfJson* V = GltfMember(Object, Key);
  if (!V) return;
  // A wrong length rejects the document, while a single item that cannot be converted only keeps
  // its default: [1, null, 3] changes the first and third components. Fields must point at Count
  // floats lying one after another, which callers passing the address of X rely on.
  if (!V->is_array() || V->size() != Count) GltfInvalid();
  for (size_t I = 0; I < Count; ++I) Fields[I] = GltfAsFloat((*V)[I], Fields[I]);
}
// An array of integers (fallback 0).
template <class T>
void GltfReadIntegers(const TGltfJson& Object, std::string_view Key, TGltfDynamicArray<T>& Array) {
  const TGltfJson* V = GltfMember(Object, Key);
  if (!V) return;
  if (!V->is_array()) GltfInvalid();
  // An item that cannot be converted still adds an entry, so positions in Array match positions in
  // the file.
  for (const TGltfJson& Item : *V) Array.Add(static_cast<T>(GltfAsInteger(Item, 0)));
}

// The object's "extensions" and "extras" objects, copied; Element must be an object.
void GltfReadExtensionsExtras(const TGltfJson& Element, TGltfBaseExtensionsExtrasObject& Object) {
  // This test must come before any member lookup. Most readers call this function first, and some
  // of their callers pass elements whose type they have not checked, such as texture references
  // and mesh primitives.
  if (!Element.is_object()) GltfInvalid();
  // A value of another type is ignored here rather than rejected.
  if (const TGltfJson* V = GltfMember(Element, "extensions"); V && V->is_object()) Object.Extensions->update(*V);
  if (const TGltfJson* V = GltfMember(Element, "extras"); V && V->is_object()) Object.Extras->update(*V);
}

// ---------------------------------------------------------------------------------------------
// The objects

void GltfReadTextureReference(const TGltfJson& Element, TGltfMaterialTexture& Texture) {
  GltfReadExtensionsExtras(Element, Texture);
  // Checks presence only; the read on the next line does the conversion. The same pairing is used
  // for required members throughout the readers below.
  GltfRequired(Element, "index");
  GltfReadInteger(Element, "index", Texture.Index);
  GltfReadInteger(Element, "texCoord", Texture.TexCoord);
}

void GltfReadAccessor(const TGltfJson& E, TGltfAccessor& A) {
  GltfReadExtensionsExtras(E, A);
  GltfRequired(E, "componentType");
  // The fallback is 0 and not the field's default, so a componentType that is present but
  // unreadable does not pass for the default type.
  A.ComponentType = static_cast<TGltfAccessor::TComponentType>(
      static_cast<uint16_t>(GltfAsInteger(*GltfMember(E, "componentType"), 0)));
  GltfRequired(E, "count");
  GltfReadInteger(E, "count", A.Count);
  const TGltfJson& Type = GltfRequired(E, "type");
  static const std::pair<const char*, TGltfAccessor::TType> Types[] = {
      {"SCALAR", TGltfAccessor::TType::Scalar}, {"VEC2", TGltfAccessor::TType::Vec2},
      {"VEC3", TGltfAccessor::TType::Vec3},     {"VEC4", TGltfAccessor::TType::Vec4},
      {"MAT2", TGltfAccessor::TType::Mat2},     {"MAT3", TGltfAccessor::TType::Mat3},
      {"MAT4", TGltfAccessor::TType::Mat4}};
  const std::string TypeName = GltfAsString(Type, std::string());
  bool Known = false;
  // Names are compared exactly, including case; a name outside the table rejects the document,
  // since the element size could not be known without it.
  for (const auto& [Name, Value] : Types)
    if (TypeName == Name) {
      A.Type_ = Value;
      Known = true;
    }
  if (!Known) GltfInvalid();
  GltfReadInteger(E, "bufferView", A.BufferView);
  GltfReadInteger(E, "byteOffset", A.ByteOffset);
  for (const auto& [Key, Array] : {std::pair<const char*, TGltfDynamicArray<float>*>{"min", &A.MinArray},
                                   std::pair<const char*, TGltfDynamicArray<float>*>{"max", &A.MaxArray}}) {
    const TGltfJson* V = GltfMember(E, Key);
    if (!V) continue;
    if (!V->is_array()) GltfInvalid();
    for (const TGltfJson& Item : *V) {
      // Stricter than GltfReadFloats: these lists have no earlier component to fall back on, so an
      // item that is not a number rejects the document.
      if (!Item.is_number()) GltfInvalid();
      Array->Add(GltfDoubleToFloat(Item.get<double>()));
    }
  }
  GltfReadString(E, "name", A.Name);
  GltfReadBoolean(E, "normalized", A.Normalized);
  // The sparse part is optional, but once present its count, indices and values are all required.
  // The Sparse object and its Indices and Values are dereferenced here without being created, so
  // the accessor must already own them.
  if (const TGltfJson* S = GltfMember(E, "sparse")) {
    if (!S->is_object()) GltfInvalid();
    TGltfAccessorSparse& Sparse = *A.Sparse;
    GltfReadExtensionsExtras(*S, Sparse);
    GltfRequired(*S, "count");
    GltfReadInteger(*S, "count", Sparse.Count);
    const TGltfJson* Indices = GltfMember(*S, "indices");
    // GltfInvalid does not return, so Indices is known to be a valid object from here on. The
    // readers below use the same form of check.
    if (!Indices || !Indices->is_object()) GltfInvalid();
    GltfReadExtensionsExtras(*Indices, *Sparse.Indices);
    GltfRequired(*Indices, "bufferView");
    GltfReadInteger(*Indices, "bufferView", Sparse.Indices->BufferView);
    GltfRequired(*Indices, "componentType");
    Sparse.Indices->ComponentType = static_cast<TGltfAccessor::TComponentType>(
        static_cast<uint16_t>(GltfAsInteger(*GltfMember(*Indices, "componentType"), 0)));
    GltfReadInteger(*Indices, "byteOffset", Sparse.Indices->ByteOffset);
    const TGltfJson* Values = GltfMember(*S, "values");
    if (!Values || !Values->is_object()) GltfInvalid();
    GltfReadExtensionsExtras(*Values, *Sparse.Values);
    GltfRequired(*Values, "bufferView");
    GltfReadInteger(*Values, "bufferView", Sparse.Values->BufferView);
    GltfReadInteger(*Values, "byteOffset", Sparse.Values->ByteOffset);
  }
}

void GltfReadAnimation(const TGltfJson& E, TGltfAnimation& A) {
  GltfReadExtensionsExtras(E, A);
  GltfReadString(E, "name", A.Name);
  const TGltfJson* Channels = GltfMember(E, "channels");
  if (!Channels || !Channels->is_array()) GltfInvalid();
  for (const TGltfJson& C : *Channels) {
    if (!C.is_object()) GltfInvalid();
    // Add gives the index of the new item, which is then filled in place. Each channel is a heap
    // object of its own, so the reference does not depend on the list's storage staying where it
    // is.
    TGltfAnimationChannel& Channel = *A.Channels[A.Channels.Add(std::make_unique<TGltfAnimationChannel>(A.Document))];
    GltfReadExtensionsExtras(C, Channel);
    GltfRequired(C, "sampler");
    GltfReadInteger(C, "sampler", Channel.Sampler);
    const TGltfJson& Target = GltfRequired(C, "target");
    if (!Target.is_object()) GltfInvalid();
    GltfReadExtensionsExtras(Target, *Channel.Target);
    const TGltfJson& Path = GltfRequired(Target, "path");
    // The path is kept as text and not compared with known names, unlike the interpolation of
    // samplers below.
    Channel.Target->Path = GltfAsString(Path, Channel.Target->Path);
    GltfReadInteger(Target, "node", Channel.Target->Node);
  }
  const TGltfJson* Samplers = GltfMember(E, "samplers");
  if (!Samplers || !Samplers->is_array()) GltfInvalid();
  for (const TGltfJson& S : *Samplers) {
    if (!S.is_object()) GltfInvalid();
    TGltfAnimationSampler& Sampler = *A.Samplers[A.Samplers.Add(std::make_unique<TGltfAnimationSampler>(A.Document))];
    GltfReadExtensionsExtras(S, Sampler);
    GltfRequired(S, "input");
    GltfReadInteger(S, "input", Sampler.Input);
    GltfRequired(S, "output");
    GltfReadInteger(S, "output", Sampler.Output);
    // When absent, the sampler keeps its default. When present it must be a string spelled exactly
    // as one of the three names.
    if (const TGltfJson* I = GltfMember(S, "interpolation")) {
      if (!I->is_string()) GltfInvalid();
      const std::string& Name = I->get_ref<const std::string&>();
      if (Name == "LINEAR")
        Sampler.Interpolation = TGltfAnimationSampler::TSamplerType::Linear;
      else if (Name == "STEP")
        Sampler.Interpolation = TGltfAnimationSampler::TSamplerType::Step;
      else if (Name == "CUBICSPLINE")
        Sampler.Interpolation = TGltfAnimationSampler::TSamplerType::CubicSpline;
      else
        GltfInvalid();
    }
  }
}

void GltfReadAsset(const TGltfJson& E, TGltfAsset& A) {
  GltfReadExtensionsExtras(E, A);
  GltfReadString(E, "copyright", A.Copyright);
  GltfReadString(E, "generator", A.Generator);
  GltfReadString(E, "minVersion", A.MinVersion);
  GltfRequired(E, "version");
  GltfReadString(E, "version", A.Version);
}

void GltfReadBuffer(const TGltfJson& E, TGltfBuffer& B) {
  GltfReadExtensionsExtras(E, B);
  GltfReadString(E, "name", B.Name);
  GltfReadString(E, "uri", B.URI);
  // This is the declared length only. The bytes come later, from the URI or from the binary chunk
  // of a GLB.
  GltfRequired(E, "byteLength");
  GltfReadInteger(E, "byteLength", B.ByteLength);
}

void GltfReadBufferView(const TGltfJson& E, TGltfBufferView& V) {
  GltfReadExtensionsExtras(E, V);
  GltfRequired(E, "buffer");
  GltfReadInteger(E, "buffer", V.Buffer);
  GltfRequired(E, "byteLength");
  GltfReadInteger(E, "byteLength", V.ByteLength);
  GltfReadInteger(E, "byteOffset", V.ByteOffset);
  GltfReadInteger(E, "byteStride", V.ByteStride);
  GltfReadString(E, "name", V.Name);
  GltfReadCode(E, "target", V.Target);
}

void GltfReadCamera(const TGltfJson& E, TGltfCamera& C) {
  GltfReadExtensionsExtras(E, C);
  GltfReadString(E, "name", C.Name);
  // The type decides which of the two descriptions is read. The matching one must be present, and
  // the other is ignored even if the file has it.
  const std::string Type = GltfAsString(GltfRequired(E, "type"), std::string());
  if (Type == "orthographic") {
    C.Type_ = TGltfCamera::TCameraType::Orthographic;
    const TGltfJson* P = GltfMember(E, "orthographic");
    if (!P || !P->is_object()) GltfInvalid();
    TGltfCameraOrthographic& O = *C.Orthographic;
    GltfReadExtensionsExtras(*P, O);
    // Pairs each JSON key with the address of its field, so that all of them go through the same
    // two steps: required, then read.
    for (const auto& [Key, Field] : {std::pair<const char*, float*>{"xmag", &O.XMag}, {"ymag", &O.YMag},
                                     {"znear", &O.ZNear}, {"zfar", &O.ZFar}}) {
      GltfRequired(*P, Key);
      GltfReadFloat(*P, Key, *Field);
    }
  } else if (Type == "perspective") {
    C.Type_ = TGltfCamera::TCameraType::Perspective;
    const TGltfJson* P = GltfMember(E, "perspective");
    if (!P || !P->is_object()) GltfInvalid();
    TGltfCameraPerspective& Q = *C.Perspective;
    GltfReadExtensionsExtras(*P, Q);
    // The aspect ratio is optional, so it stays outside the loop of required members.
    GltfReadFloat(*P, "aspectRatio", Q.AspectRatio);
    for (const auto& [Key, Field] :
         {std::pair<const char*, float*>{"yfov", &Q.YFov}, {"znear", &Q.ZNear}, {"zfar", &Q.ZFar}}) {
      GltfRequired(*P, Key);
      GltfReadFloat(*P, Key, *Field);
    }
  } else {
    GltfInvalid();
  }
}

void GltfReadImage(const TGltfJson& E, TGltfImage& I) {
  GltfReadExtensionsExtras(E, I);
  // No member is required and nothing is loaded here: the image only records whether it refers to
  // a buffer view, a URI or both.
  GltfReadInteger(E, "bufferView", I.BufferView);
  GltfReadString(E, "mimeType", I.MimeType);
  GltfReadString(E, "name", I.Name);
  GltfReadString(E, "uri", I.URI);
}

void GltfReadMaterial(const TGltfJson& E, TGltfMaterial& M) {
  GltfReadExtensionsExtras(E, M);
  GltfReadFloat(E, "alphaCutoff", M.AlphaCutOff);
  if (const TGltfJson* A = GltfMember(E, "alphaMode")) {
    // No conversion as in GltfAsString: a value that is not a string matches no mode and rejects
    // the document.
    const std::string Mode = A->is_string() ? A->get<std::string>() : std::string();
    if (Mode == "OPAQUE")
      M.AlphaMode = TGltfMaterial::TAlphaMode::Opaque;
    else if (Mode == "MASK")
      M.AlphaMode = TGltfMaterial::TAlphaMode::Mask;
    else if (Mode == "BLEND")
      M.AlphaMode = TGltfMaterial::TAlphaMode::Blend;
    else
      GltfInvalid();
  }
  GltfReadBoolean(E, "doubleSided", M.DoubleSided);
  GltfReadFloats(E, "emissiveFactor", &M.EmissiveFactor.X, 3);
  if (const TGltfJson* T = GltfMember(E, "emissiveTexture")) GltfReadTextureReference(*T, *M.EmissiveTexture);
  GltfReadString(E, "name", M.Name);
  if (const TGltfJson* T = GltfMember(E, "normalTexture")) {
    // This call has to precede the read of "scale", because it is what establishes that T is an
    // object.
    GltfReadTextureReference(*T, *M.NormalTexture);
    GltfReadFloat(*T, "scale", M.NormalTexture->Scale);
  }
  if (const TGltfJson* T = GltfMember(E, "occlusionTexture")) {
    GltfReadTextureReference(*T, *M.OcclusionTexture);
    GltfReadFloat(*T, "strength", M.OcclusionTexture->Strength);
  }
  if (const TGltfJson* P = GltfMember(E, "pbrMetallicRoughness")) {
    if (!P->is_object()) GltfInvalid();
    TGltfMaterialPBRMetallicRoughness& R = *M.PBRMetallicRoughness;
    GltfReadExtensionsExtras(*P, R);
    GltfReadFloats(*P, "baseColorFactor", &R.BaseColorFactor.X, 4);
    if (const TGltfJson* T = GltfMember(*P, "baseColorTexture")) GltfReadTextureReference(*T, *R.BaseColorTexture);
    GltfReadFloat(*P, "metallicFactor", R.MetallicFactor);
    if (const TGltfJson* T = GltfMember(*P, "metallicRoughnessTexture"))
      GltfReadTextureReference(*T, *R.MetallicRoughnessTexture);
    GltfReadFloat(*P, "roughnessFactor", R.RoughnessFactor);
  }
}

// The members of an object as attribute entries (integers, fallback 0), in the file's order.
void GltfReadAttributes(const TGltfJson& Object, TGltfAttributes& Attributes) {
  if (!Object.is_object()) GltfInvalid();
  for (const auto& M : Object.get_ref<const TGltfJson::object_t&>()) Attributes.Add(M.first, GltfAsInteger(M.second, 0));
}

void GltfReadMesh(const TGltfJson& E, TGltfMesh& M) {
  GltfReadExtensionsExtras(E, M);
  GltfReadString(E, "name", M.Name);
  const TGltfJson& Primitives = GltfRequired(E, "primitives");
  if (!Primitives.is_array()) GltfInvalid();
  for (const TGltfJson& P : Primitives) {
    TGltfMeshPrimitive& Primitive = *M.Primitives[M.Primitives.Add(std::make_unique<TGltfMeshPrimitive>(M.Document))];
    // Rejects a primitive that is not an object, so it must stay ahead of the lookups that follow.
    GltfReadExtensionsExtras(P, Primitive);
    GltfReadAttributes(GltfRequired(P, "attributes"), Primitive.Attributes);
    GltfReadInteger(P, "indices", Primitive.Indices);
    GltfReadInteger(P, "material", Primitive.Material);
    GltfReadCode(P, "mode", Primitive.Mode);
    if (const TGltfJson* Targets = GltfMember(P, "targets")) {
      if (!Targets->is_array()) GltfInvalid();
      for (const TGltfJson& T : *Targets) {
        if (!T.is_object()) GltfInvalid();
        // A target without members still adds an entry. Morph weights refer to targets by
        // position, so leaving one out would shift the ones after it.
        GltfReadAttributes(T, *Primitive.Targets[Primitive.Targets.Add(std::make_unique<TGltfAttributes>(-1))]);
      }
    }
  }
  if (const TGltfJson* W = GltfMember(E, "weights")) {
    if (!W->is_array()) GltfInvalid();
    // Unreadable weights become 0 instead of being left out, which keeps each weight beside its
    // morph target.
    for (const TGltfJson& Item : *W) M.Weights.Add(GltfAsFloat(Item, 0));
  }
}

void GltfReadNode(const TGltfJson& E, TGltfNode& N) {
  GltfReadExtensionsExtras(E, N);
  GltfReadInteger(E, "camera", N.Camera);
  GltfReadIntegers(E, "children", N.Children);
  // The 16 numbers are copied in the file's order, which glTF defines as column by column, without
  // transposing. Matrix, rotation, scale and translation are read independently of one another.
  GltfReadFloats(E, "matrix", N.Matrix.Ptr(), 16);
  GltfReadInteger(E, "mesh", N.Mesh);
  GltfReadString(E, "name", N.Name);
  GltfReadFloats(E, "rotation", &N.Rotation.X, 4);
  GltfReadFloats(E, "scale", &N.Scale.X, 3);
  GltfReadInteger(E, "skin", N.Skin);
  GltfReadFloats(E, "translation", &N.Translation.X, 3);
  // The writer writes node weights, so they are read back too.
  if (const TGltfJson* W = GltfMember(E, "weights")) {
    if (!W->is_array()) GltfInvalid();
    for (const TGltfJson& Item : *W) N.Weights.Add(GltfAsFloat(Item, 0));
  }
}

void GltfReadSampler(const TGltfJson& E, TGltfSampler& S) {
  GltfReadExtensionsExtras(E, S);
  GltfReadCode(E, "magFilter", S.MagFilter);
  GltfReadCode(E, "minFilter", S.MinFilter);
  GltfReadString(E, "name", S.Name);
  GltfReadCode(E, "wrapS", S.WrapS);
  GltfReadCode(E, "wrapT", S.WrapT);
}

void GltfReadScene(const TGltfJson& E, TGltfScene& S) {
  GltfReadExtensionsExtras(E, S);
  GltfReadString(E, "name", S.Name);
  GltfReadIntegers(E, "nodes", S.Nodes);
}

void GltfReadSkin(const TGltfJson& E, TGltfSkin& S) {
  GltfReadExtensionsExtras(E, S);
  GltfReadString(E, "name", S.Name);
  // Tested separately because GltfReadIntegers takes an absent member as nothing to do, whereas a
  // skin must have joints.
  if (!GltfMember(E, "joints")) GltfInvalid();
  GltfReadIntegers(E, "joints", S.Joints);
  GltfReadInteger(E, "inverseBindMatrices", S.InverseBindMatrices);
  GltfReadInteger(E, "skeleton", S.Skeleton);
}

void GltfReadTexture(const TGltfJson& E, TGltfTexture& T) {
  GltfReadExtensionsExtras(E, T);
  GltfReadString(E, "name", T.Name);
  GltfReadInteger(E, "sampler", T.Sampler);
  GltfReadInteger(E, "source", T.Source);
}

// Each element of the array Value, an object, read into a new item of List.
template <class T>
void GltfReadList(const TGltfJson& Value, TGltfObjectList<T>& List, TGltfDocument* Document,
                  void (*Read)(const TGltfJson&, T&)) {
  if (!Value.is_array()) GltfInvalid();
  for (const TGltfJson& Element : Value) {
    if (!Element.is_object()) GltfInvalid();
    // The item joins the list before it is read, so if Read throws, the list is left with a partly
    // filled last item.
    Read(Element, *List[List.Add(std::make_unique<T>(Document))]);
  }
}

void GltfReadStrings(const TGltfJson& Value, std::vector<std::string>& List) {
  if (!Value.is_array()) GltfInvalid();
  for (const TGltfJson& Item : Value) List.push_back(GltfAsString(Item, std::string()));
}

// A URI short enough for a message (data URIs hold whole buffers).
std::string GltfUriForMessage(const std::string& URI) {
  constexpr size_t MaxShown = 60;
  return URI.size() <= MaxShown ? URI : URI.substr(0, MaxShown) + "...";
}

// These constants are compared with values read by Le32, so the first character is the lowest
// byte: the "g" of the magic is 0x67.
constexpr uint32_t GlbMagic = 0x46546C67;      // "glTF"
constexpr uint32_t GlbChunkJson = 0x4E4F534A;  // "JSON"
constexpr uint32_t GlbChunkBin = 0x004E4942;   // "BIN\0"

[[noreturn]] void GlbInvalid() { throw EGltfInvalidDocument("Invalid GLB document"); }

// Bytes left in Stream after its position; a stream shorter than a chunk it announces fails as
// the read would, before anything is allocated for it.
void GltfCheckAvailable(TStream& Stream, uint64_t Count) {
  const int64_t Left = Stream.Size() - Stream.Position();
  // The negative case is tested first, because converted to unsigned it would look like an
  // enormous number of bytes left.
  if (Left < 0 || Count > static_cast<uint64_t>(Left)) throw EReadError("Stream read error");
}

// Count bytes of Stream as the whole of Data (positioned at 0). Large chunks go into memory
// asked for in huge pages where the system gives them on request (a model's binary chunk is
// often most of the file: faulting it in 4 KiB pages costs more than copying it), and bytes
// from memory are copied once, without zero-filling the storage first.
void GltfReadChunkInto(TStream& Stream, uint32_t Count, TMemoryStream& Data) {
  std::vector<uint8_t>& Bytes = Data.Data();
  Data.Clear();
  // Swapping with an empty vector frees the old storage, which clearing alone may keep. The
  // reserve below then gets a fresh block, and Bytes still refers to the vector inside Data.
  std::vector<uint8_t>().swap(Bytes);
  Bytes.reserve(Count);
  // Has to stand between the reserve and the first write: the block must exist, but its pages
  // should not have been touched yet for the request to help.
  AdviseLargeBlock(Bytes.data(), Count);
  const uint8_t* Source = nullptr;
  if (auto* M = dynamic_cast<TMemoryStream*>(&Stream))
    Source = M->Memory();
  else if (auto* R = dynamic_cast<TReadOnlyMemoryStream*>(&Stream))
    Source = R->Memory();
  if (Source) {
    const int64_t At = Stream.Position();
    // The range is not checked here, so the caller must have called GltfCheckAvailable for Count
    // first. The assignment fits the reserved storage and so does not reallocate it.
    Bytes.assign(Source + At, Source + At + Count);
    // The copy went around the stream, so its position is moved on just as a read would have done.
    Stream.Seek(Count, soCurrent);
  } else {
    // Other streams need storage of the full size to read into, so here the zero-filling is
    // accepted.
    Bytes.resize(Count);
    if (Count > 0) Stream.ReadBuffer(Bytes.data(), Count);
  }
  Data.SetPosition(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The JSON reader

TGltfJson ParseGltfJson(std::string Text, bool AllowComments) {
  // The conversion comes first because both the depth check and the parser work on the UTF-8 text.
  Text = GltfJsonTextToUtf8(std::move(Text));
  if (JsonNestingDepth(Text, GltfMaxJsonDepth) > GltfMaxJsonDepth)
    throw EGltfInvalidDocument(Format("Invalid GLTF document, JSON nested deeper than %d levels", GltfMaxJsonDepth));
  TGltfJson Root;
  TGltfJsonSax Sax(Root);
  // The argument true makes the parser reject anything but white space after the value. The result
  // is not tested, since errors are thrown by parse_error.
  TGltfJson::sax_parse(Text.begin(), Text.end(), &Sax, nlohmann::detail::input_format_t::json, true, AllowComments);
  return Root;
}

// ---------------------------------------------------------------------------------------------
// The document

void TGltfDocument::LoadFromStream(TStream& Stream) {
  uint8_t Magic[4];
  Stream.ReadBuffer(Magic, 4);
  // Steps back over the magic, because LoadFromBinary reads the whole header again from its first
  // byte. The stream must therefore be able to seek.
  Stream.Seek(-4, soCurrent);
  if (Le32(Magic) == GlbMagic) {
    LoadFromBinary(Stream);
    return;
  }
  const int64_t Size = Stream.Size();
  // JSON text is taken as the entire stream from its beginning, whereas a GLB container is read
  // from the current position.
  Stream.SetPosition(0);
  std::string Text(static_cast<size_t>(Size), '\0');
  if (Size > 0) Stream.ReadBuffer(Text.data(), Size);
  const TGltfJson Root = ParseGltfJson(std::move(Text), false);
  LoadFromJSON(Root);
}

void TGltfDocument::LoadFromBinary(TStream& Stream) {
  // Lengths in the container count from its first byte, so positions are compared relative to
  // Start. This lets a container begin at a position other than 0.
  const int64_t Start = Stream.Position();
  // 20 bytes are the 12-byte file header (magic, version, total length) and the 8-byte header of
  // the JSON chunk (length, type).
  if (Stream.Size() - Start < 20) GlbInvalid();
  uint8_t Header[20];
  if (Stream.Read(Header, 20) != 20) GlbInvalid();
  const uint32_t Magic = Le32(Header), Length = Le32(Header + 8), JsonLength = Le32(Header + 12),
                 JsonType = Le32(Header + 16);
  if (Magic != GlbMagic || JsonType != GlbChunkJson) GlbInvalid();
  // The shortest JSON object, {}, has two bytes. The sum is made in 64 bits because in 32 it could
  // wrap: 0xFFFFFFF0 + 20 would become 4 and pass the test.
  if (JsonLength < 2 || uint64_t(JsonLength) + 20 > Length) GlbInvalid();
  GltfCheckAvailable(Stream, JsonLength);
  std::string Text(JsonLength, '\0');
  Stream.ReadBuffer(Text.data(), JsonLength);
  {
    // The block limits the life of the tree, so its memory is free again before the binary chunk,
    // often the larger part, is read.
    const TGltfJson Root = ParseGltfJson(std::move(Text), true);
    // Must run before the binary chunk is handled, since it creates the buffer objects and the
    // chunk belongs to the first of them.
    LoadFromJSON(Root);
  }
  // A container cut short after its JSON chunk (its length promises more) is as short a read
  // as one cut inside a chunk.
  if (Stream.Position() >= Stream.Size() && uint64_t(Stream.Position() - Start) < Length)
    throw EReadError("Stream read error");
  // The binary chunk is optional: a container that ends after its JSON is complete.
  if (Stream.Position() < Stream.Size()) {
    uint8_t ChunkHeader[8];
    if (Stream.Read(ChunkHeader, 8) != 8) GlbInvalid();
    const uint32_t ChunkLength = Le32(ChunkHeader), ChunkType = Le32(ChunkHeader + 4);
    if (ChunkType != GlbChunkBin) GlbInvalid();
    // Here the position is already past the chunk's header, so the sum is the end of the chunk
    // within the container, again in 64 bits against wrapping.
    if (uint64_t(Stream.Position() - Start) + ChunkLength > Length) GlbInvalid();
    GltfCheckAvailable(Stream, ChunkLength);
    // The JSON may declare no buffers at all; one is then added so that the chunk has a place to
    // go.
    if (Buffers.Count() == 0) Buffers.Add(std::make_unique<TGltfBuffer>(this));
    const uint8_t* InPlace = nullptr;
    // Only the two memory streams have an address to hand out. With the option off, or with
    // another kind of stream, InPlace stays null and the chunk is read into the buffer's own Data.
    if (auto* M = ReadChunksInPlace ? dynamic_cast<TMemoryStream*>(&Stream) : nullptr)
      InPlace = M->Memory();
    else if (auto* R = ReadChunksInPlace ? dynamic_cast<TReadOnlyMemoryStream*>(&Stream) : nullptr)
      InPlace = R->Memory();
    if (InPlace) {
      // The pointer leads into the stream's own memory, so that memory must stay alive and unmoved
      // for as long as the buffer uses the pointer.
      Buffers[0]->SetBytesInPlace(InPlace + Stream.Position(), ChunkLength);
      Stream.Seek(ChunkLength, soCurrent);
    } else {
      GltfReadChunkInto(Stream, ChunkLength, Buffers[0]->Data);
    }
  }
}

void TGltfDocument::LoadFromJSON(const TGltfJson& Root) {
  if (!Root.is_object()) GltfInvalid();
  GltfReadExtensionsExtras(Root, *this);
  bool HasAsset = false;
  // Members are taken in the file's order and unknown keys are passed over. The objects refer to
  // each other by index and nothing is resolved here, so a mesh may come before its accessors. The
  // lists are added to, not cleared, so loading expects an empty document.
  for (const auto& [Key, Value] : Root.get_ref<const TGltfJson::object_t&>()) {
    if (Key == "accessors")
      GltfReadList(Value, Accessors, this, &GltfReadAccessor);
    else if (Key == "animations")
      GltfReadList(Value, Animations, this, &GltfReadAnimation);
    else if (Key == "buffers")
      GltfReadList(Value, Buffers, this, &GltfReadBuffer);
    else if (Key == "bufferViews")
      GltfReadList(Value, BufferViews, this, &GltfReadBufferView);
    else if (Key == "cameras")
      GltfReadList(Value, Cameras, this, &GltfReadCamera);
    else if (Key == "images")
      GltfReadList(Value, Images, this, &GltfReadImage);
    else if (Key == "materials")
      GltfReadList(Value, Materials, this, &GltfReadMaterial);
    else if (Key == "meshes")
      GltfReadList(Value, Meshes, this, &GltfReadMesh);
    else if (Key == "nodes")
      GltfReadList(Value, Nodes, this, &GltfReadNode);
    else if (Key == "samplers")
      GltfReadList(Value, Samplers, this, &GltfReadSampler);
    else if (Key == "scenes")
      GltfReadList(Value, Scenes, this, &GltfReadScene);
    else if (Key == "skins")
      GltfReadList(Value, Skins, this, &GltfReadSkin);
    else if (Key == "textures")
      GltfReadList(Value, Textures, this, &GltfReadTexture);
    else if (Key == "asset") {
      if (!Value.is_object()) GltfInvalid();
      GltfReadAsset(Value, *Asset);
      HasAsset = true;
    } else if (Key == "scene")
      Scene = GltfAsInteger(Value, Scene);
    else if (Key == "extensionsUsed")
      GltfReadStrings(Value, ExtensionsUsed);
    else if (Key == "extensionsRequired")
      GltfReadStrings(Value, ExtensionsRequired);
  }
  // The asset is the only top-level member that must be present; a document without meshes or
  // scenes is accepted.
  if (!HasAsset) GltfInvalid();
  // Comes last because it goes through the finished list of buffers.
  LoadBuffersFromURIs();
}

void TGltfDocument::LoadBuffersFromURIs() {
  for (TGltfBuffer* Buffer : Buffers)
    if (!TrimView(Buffer->URI).empty()) LoadURISource(Buffer->URI, Buffer->Data);
}

void TGltfDocument::LoadURISource(const std::string& URI, TStream& Stream) const {
  // Returns with Stream untouched, its position included.
  if (TrimView(URI).empty()) return;
  // The prefix is compared exactly, and "data:" with nothing after it does not count as a data URI
  // but goes to GetURI like a file name.
  if (URI.size() > 5 && URI.compare(0, 5, "data:") == 0) {
    // The marker has 8 characters and the data starts right behind it. In
    // "data:application/octet-stream;base64,AAEC" it is found at 29, so decoding starts at 37 and
    // gives the bytes 0, 1, 2.
    const size_t Marker = URI.find(";base64,");
    if (Marker == std::string::npos)
      LogWarningFormat("glTF", "Only base64 data URIs are supported, no data read from \"%s\"",
                       GltfUriForMessage(URI));
    else if (!Base64Decode(std::string_view(URI).substr(Marker + 8), Stream))
      LogWarningFormat("glTF", "Invalid base64 data, no data read from \"%s\"", GltfUriForMessage(URI));
  } else {
    // GetURI is an optional callback that hands over ownership of the stream it returns. Without a
    // callback, or when it returns null, a warning is logged and loading goes on; a source that
    // opens but falls short is an error instead.
    std::unique_ptr<TStream> Source = GetURI ? GetURI(URI) : nullptr;
    if (Source) {
      const int64_t Size = Source->Size();
      Source->SetPosition(0);
      // Copied to its end: a stream giving fewer bytes than its size is an error.
      if (Stream.CopyFrom(*Source, 0) < Size) throw EInOutError("I/O error");
    } else {
      LogWarningFormat("glTF", "Cannot load \"%s\", no data read from it", GltfUriForMessage(URI));
    }
  }
  // Rewound for the reader in each case that gets this far, including those where only a warning
  // was logged.
  Stream.SetPosition(0);
}

}  // namespace tavrel
