// Handlers of the array functions, of the string forms of the element functions and of the
// spline functions.
#include "script/TavrelScriptArrays.h"

#include "base/TavrelFormat.h"
#include "math/TavrelCurves.h"
#include "script/TavrelScriptCoreFunctions.h"

namespace tavrel {

// Each entry ties a node class to its script name and creator. constinit makes the compiler reject
// the table unless it is constant-initialized, so other globals can point to it whatever the
// start-up order. WRITEABLE is given for the two functions whose handlers change A[0] in place;
// the others pass nullptr.
#define TAVSCRIPT_ARRAY_FUNCTION(NAME, SCRIPT, WRITEABLE)                                           \
  constinit const TTavScriptClassInfo NAME::ClassInfo = {#NAME, &TTavScriptFunctionRoot::ClassInfo, \
                                                         nullptr, CreateTavScriptFunction<NAME>, SCRIPT, nullptr, "", -1, WRITEABLE}
TAVSCRIPT_ARRAY_FUNCTION(TTavScriptArrayFun, "array", nullptr);
TAVSCRIPT_ARRAY_FUNCTION(TTavScriptArrayD, "array_d", nullptr);
TAVSCRIPT_ARRAY_FUNCTION(TTavScriptArrayGetCount, "array_get_count", nullptr);
TAVSCRIPT_ARRAY_FUNCTION(TTavScriptArraySetCount, "array_set_count", ArgumentZeroWriteable);
TAVSCRIPT_ARRAY_FUNCTION(TTavScriptArrayGet, "array_get", nullptr);
TAVSCRIPT_ARRAY_FUNCTION(TTavScriptArraySet, "array_set", ArgumentZeroWriteable);
TAVSCRIPT_ARRAY_FUNCTION(TTavScriptCatmullRomSpline, "catmull_rom_spline", nullptr);
TAVSCRIPT_ARRAY_FUNCTION(TTavScriptHermiteSpline, "hermite_spline", nullptr);
TAVSCRIPT_ARRAY_FUNCTION(TTavScriptHermiteTenseSpline, "hermite_tense_spline", nullptr);
#undef TAVSCRIPT_ARRAY_FUNCTION

namespace {
// Names the template instance behind a named array class through its injected class name, so the
// macro below needn't spell out the three template arguments. T::ClassInfo alone would give the
// named class itself, which hides the inherited one.
template <class T>
constexpr const TTavScriptClassInfo* ArrayBaseOf() {
  return &T::TTavScriptArray::ClassInfo;
}
}  // namespace

// The parent is the template instance's ClassInfo. This link lets a named array pass the
// InheritsFrom test in AssignValue, which asks for the instance and not for the named class.
#define TAVSCRIPT_NAMED_ARRAY_CLASS(NAME)                                                \
  constinit const TTavScriptClassInfo NAME::ClassInfo = {#NAME, ArrayBaseOf<NAME>(), \
                                                         [](bool W) -> TTavScriptValue* { return new NAME(W); }}
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptInt32Array);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptSingleArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptDoubleArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptBooleanArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptStringArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptVec2fArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptVec3fArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptVec4fArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptVec2dArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptVec3dArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptVec4dArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptMatrix3fArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptMatrix4fArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptMatrix3dArray);
TAVSCRIPT_NAMED_ARRAY_CLASS(TTavScriptMatrix4dArray);
#undef TAVSCRIPT_NAMED_ARRAY_CLASS

namespace {

using TArgs = TTavScriptArguments;

// ----- One interface over the struct lists and the string list

template <class T>
int64_t ListCount(const TStructList<T>& L) { return L.Count(); }
inline int64_t ListCount(const TTavrelStringList& L) { return L.Count(); }
template <class T>
void ListSetCount(TStructList<T>& L, int64_t N) { L.SetCount(N); }
// The string list counts in int32_t. A count that passed CheckNewCount fits, since 268435456
// divided by sizeof(std::string) is far below the int32_t limit.
inline void ListSetCount(TTavrelStringList& L, int64_t N) { L.SetCount(static_cast<int32_t>(N)); }
template <class T>
const T& ListGet(const TStructList<T>& L, int64_t I) { return L[I]; }
inline const std::string& ListGet(const TTavrelStringList& L, int64_t I) { return L[static_cast<int32_t>(I)]; }
template <class T>
void ListSet(TStructList<T>& L, int64_t I, const T& V) { L[I] = V; }
inline void ListSet(TTavrelStringList& L, int64_t I, const std::string& V) { L.SetStrings(static_cast<int32_t>(I), V); }
// The first N items of Source appended to L (Source may be L itself).
template <class T>
void ListAppend(TStructList<T>& L, const TStructList<T>& Source, int64_t N) { L.AddSubRange(Source, 0, N); }
// N is fixed before the loop starts, so appending a list to itself ends: with two items and N = 2,
// items 0 and 1 are added and the list stops at four.
inline void ListAppend(TTavrelStringList& L, const TTavrelStringList& Source, int64_t N) {
  for (int32_t I = 0; I < static_cast<int32_t>(N); ++I) L.Add(Source[I]);
}
// The count of Source is read before anything is appended, which matters when both arguments are
// the same list.
template <class TList>
void ListAppend(TList& L, const TList& Source) { ListAppend(L, Source, ListCount(Source)); }
template <class T>
constexpr uint64_t ListItemSize(const TStructList<T>*) { return sizeof(T); }
// The pointer only selects the overload and is never read, so callers pass a null one. For strings
// this is the size of the string object, without any characters it keeps elsewhere.
constexpr uint64_t ListItemSize(const TTavrelStringList*) { return sizeof(std::string); }

// Keeps the low 32 bits of the 64-bit script integer. The range checks and error texts therefore
// see the wrapped value: 4294967295 arrives as -1.
int32_t ArrayIndexOf(const TTavScriptValue* V) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<const TTavScriptInteger*>(V)->Value()));
}
// Counts stay 64-bit, unlike indexes, so that CheckNewCount judges the number the script gave:
// 4294967296 is refused as too large and doesn't turn into 0.
int64_t ArrayCountOf(const TTavScriptValue* V) { return static_cast<const TTavScriptInteger*>(V)->Value(); }

// A new count for array_set_count: non-negative, and not too large for memory.
void CheckNewCount(int64_t Count, uint64_t ItemSize) {
  // Tested first because the unsigned cast below would turn -1 into a huge number and report it as
  // a memory problem.
  if (Count < 0) throw ETavScriptError(Format("Invalid count %d for array_set_count (should be non-negative)", Count));
  // Dividing the limit avoids the overflow that Count * ItemSize could have. With 4-byte items the
  // largest accepted count is 268435456 / 4 = 67108864.
  if (static_cast<uint64_t>(Count) > MaxTavScriptArrayBytes / ItemSize)
    throw ETavScriptError(
        Format("Invalid count %d for array_set_count (the array would take more than 256 MiB)", Count));
}

// Handler contexts are plain void*, so const is cast away here and put back in NamedArrayResult.
// The class info must not be written through this pointer.
void* ArrayContextOf(TTavScriptClass C) { return const_cast<TTavScriptClassInfo*>(C); }
template <class T>
T* NamedArrayResult(void* Context, TTavScriptValue*& R, bool& Owned) {
  // The context carries the named class to create, because T is only the template instance and
  // can't tell which class that is.
  const auto C = static_cast<TTavScriptClass>(Context);
  // An owned result of exactly this class is reused, which saves creating an array on each
  // evaluation. It still holds the elements of the last run, so callers must set or clear its
  // count before filling it.
  if (!(R && Owned && R->ClassType() == C)) PrepareResult(R, Owned, C);
  return static_cast<T*>(R);
}

// Handlers for one kind of array. TA is the template instance, E the script class of an element
// and TItem the type the list stores. The static casts check nothing at run time; they rely on the
// argument classes given in RegisterFunctions.
template <class TA>
struct TArrayOps {
  using TList = typename TA::TListType;
  using E = typename TA::TElementValueType;
  using TItem = std::remove_cvref_t<decltype(ListGet(std::declval<const TList&>(), 0))>;

  // The cast converts the script's value to the stored type, for example a double to a float for
  // single-precision arrays, so precision can be lost here.
  static TItem ItemOf(const TTavScriptValue* V) { return static_cast<TItem>(static_cast<const E*>(V)->Value()); }
  static const TList& Of(const TTavScriptValue* V) { return static_cast<const TA*>(V)->Value(); }

  static void HandleArray(void* Ctx, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    TA* Result = NamedArrayResult<TA>(Ctx, R, Owned);
    TList& L = Result->ValueRef();
    // Sizing the list first drops surplus elements of a reused result; the loop then overwrites
    // the rest. After a five-element result, array(1, 2, 3) leaves exactly three.
    ListSetCount(L, static_cast<int64_t>(A.size()));
    for (size_t I = 0; I < A.size(); ++I) ListSet(L, static_cast<int64_t>(I), ItemOf(A[I]));
    // ValueRef bypasses SetValue, which would have set the flag, so every handler that writes
    // through it has to do this itself.
    Result->SetModified(true);
  }
  static void HandleArrayGetCount(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    PrepareResultOf<TTavScriptInteger>(R, Owned)->SetValue(ListCount(Of(A[0])));
  }
  static void HandleArraySetCount(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    ReleaseResult(R, Owned);
    const int64_t Count = ArrayCountOf(A[1]);
    // Runs before the list is touched, so a refused count leaves the array as it was.
    CheckNewCount(Count, ListItemSize(static_cast<const TList*>(nullptr)));
    auto* Array = static_cast<TA*>(A[0]);
    ListSetCount(Array->ValueRef(), Count);
    Array->SetModified(true);
    // The result is the argument itself and not a copy, so the call can be nested in further
    // changes to the same array. The previous result was released above because R is overwritten
    // here.
    R = Array;
  }
  static void HandleArrayGet(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    E* Result = PrepareResultOf<E>(R, Owned);
    const TList& L = Of(A[0]);
    const int32_t Index = ArrayIndexOf(A[1]);
    // Indexes start at 0. For an empty list the upper bound is -1, so index 0 is refused too.
    if (Index < 0 || Index > ListCount(L) - 1)
      throw ETavScriptError(Format("Invalid index %d for array_get, array count is %d", Index, ListCount(L)));
    Result->SetValue(ListGet(L, Index));
  }
  static void HandleArraySet(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    ReleaseResult(R, Owned);
    auto* Array = static_cast<TA*>(A[0]);
    const int32_t Index = ArrayIndexOf(A[1]);
    if (Index < 0 || Index > ListCount(Array->Value()) - 1)
      throw ETavScriptError(
          Format("Invalid index %d for array_set, array count is %d", Index, ListCount(Array->Value())));
    // Reached only with a valid index; a failing call changes no element.
    ListSet(Array->ValueRef(), Index, ItemOf(A[2]));
    Array->SetModified(true);
    R = Array;
  }
  // The payloads for AppendInPlace.
  struct TPayloads {
    static uint64_t Count(const TList& L) { return static_cast<uint64_t>(ListCount(L)); }
    // N is passed apart from Source so that a caller can limit the copy to the elements a list had
    // before it started growing, as when an array is added to itself.
    static void Append(TList& L, const TList& Source, uint64_t N) { ListAppend(L, Source, static_cast<int64_t>(N)); }
    static void Clear(TList& L) { ListSetCount(L, 0); }
  };
  static void HandleArrayAdd(void* Ctx, TTavScriptFunction& Node, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    // Shared by the in-place and the copying path, so both refuse the same sizes. It takes the
    // total count after the addition, not the number of added elements.
    const auto Check = [&Node](uint64_t Count) {
      if (Count > MaxTavScriptArrayBytes / ListItemSize(static_cast<const TList*>(nullptr)))
        throw ETavScriptError(Format("Invalid count %d for %s (the array would take more than 256 MiB)",
                                     static_cast<int64_t>(Count), Node.DisplayName()));
    };
    // a := a + b ..., a := when(c, a) + b, a := a + b + c: a grows in place (amortised).
    if (TTavScriptValue* Target = AppendInPlace<TA, TPayloads>(Node, static_cast<TTavScriptClass>(Ctx), A, Check)) {
      ReleaseResult(R, Owned);
      R = Target;
      return;
    }
    uint64_t Count = 0;
    // The total is summed before R is prepared, so an oversized sum fails before any element is
    // copied.
    for (TTavScriptValue* V : A) Count += static_cast<uint64_t>(ListCount(Of(V)));
    Check(Count);
    TA* Result = NamedArrayResult<TA>(Ctx, R, Owned);
    TList& L = Result->ValueRef();
    // Needed because the result may be reused: without it, evaluating [1, 2] + [3] twice would
    // give six elements instead of three.
    ListSetCount(L, 0);
    for (TTavScriptValue* V : A) ListAppend(L, Of(V));
    Result->SetModified(true);
  }
};

// ----- Strings as arrays of bytes

const std::string& StringOf(const TTavScriptValue* V) { return static_cast<const TTavScriptString*>(V)->Value(); }

// Counts bytes, not characters: a letter that takes two bytes in UTF-8 adds 2.
void HandleStringGetCount(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  PrepareResultOf<TTavScriptInteger>(R, Owned)->SetValue(static_cast<int64_t>(StringOf(A[0]).size()));
}
void HandleStringSetCount(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  ReleaseResult(R, Owned);
  const int64_t Count = ArrayCountOf(A[1]);
  // An item is one byte here, so strings may grow to 268435456 bytes.
  CheckNewCount(Count, 1);
  auto* S = static_cast<TTavScriptString*>(A[0]);
  // Growing pads with zero bytes and shrinking cuts the end: "ab" set to 4 becomes a, b, 0, 0.
  S->ValueRef().resize(static_cast<size_t>(Count), '\0');  // in place: a loop of these copies nothing
  S->SetModified(true);
  R = S;
}
void HandleStringGet(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  TTavScriptString* Result = PrepareResultOf<TTavScriptString>(R, Owned);
  const std::string& S = StringOf(A[0]);
  const int32_t Index = ArrayIndexOf(A[1]);
  // The size is made signed before 1 is subtracted. In unsigned arithmetic an empty string would
  // give a huge upper bound and let any index through.
  if (Index < 0 || static_cast<int64_t>(Index) > static_cast<int64_t>(S.size()) - 1)
    throw ETavScriptError(
        Format("Invalid index %d for array_get, array count is %d", Index, static_cast<int64_t>(S.size())));
  // Builds a string of one byte, the same form that HandleStringSet requires as its value.
  Result->SetValue(std::string(1, S[static_cast<size_t>(Index)]));
}
void HandleStringSet(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  ReleaseResult(R, Owned);
  auto* S = static_cast<TTavScriptString*>(A[0]);
  const int32_t Index = ArrayIndexOf(A[1]);
  if (Index < 0 || static_cast<int64_t>(Index) > static_cast<int64_t>(S->Value().size()) - 1)
    throw ETavScriptError(Format("Invalid index %d for array_set, array count is %d", Index,
                                 static_cast<int64_t>(S->Value().size())));
  const std::string& C = StringOf(A[2]);
  // Exactly one byte is needed because one byte is replaced. An empty string is refused, and so is
  // a single letter that UTF-8 encodes in two bytes.
  if (C.size() != 1)
    throw ETavScriptError(Format("Invalid value as the last array_set argument: given array is a string, so value is "
                                 "expected to be a character (that is, a string of length exactly 1). But given "
                                 "value is \"%s\" (length %d)",
                                 C, static_cast<int64_t>(C.size())));
  S->ValueRef()[static_cast<size_t>(Index)] = C[0];  // in place: a loop of these copies nothing
  S->SetModified(true);
  R = S;
}

// ----- Splines

float SplineXOf(const TTavScriptValue* V) { return static_cast<float>(static_cast<const TTavScriptFloat*>(V)->Value()); }
bool SplineLoopOf(const TTavScriptValue* V) { return static_cast<const TTavScriptBoolean*>(V)->Value(); }
// Returns a reference, so evaluating a spline doesn't copy its arrays.
const TSingleList& SplineListOf(const TTavScriptValue* V) { return static_cast<const TTavScriptSingleArray*>(V)->Value(); }

// The curve is computed in single precision and only then widened to the script's double, so the
// result has about seven significant digits.
void HandleCatmullRomSpline(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  TTavScriptFloat* Result = PrepareResultOf<TTavScriptFloat>(R, Owned);
  Result->SetValue(static_cast<double>(
      CatmullRomSpline(SplineXOf(A[0]), SplineLoopOf(A[1]), SplineListOf(A[2]), SplineListOf(A[3]))));
}
// Reads a third array, A[4], which the other two splines don't have. The number and order of
// arguments must match the registration below, as the casts don't verify them.
void HandleHermiteSpline(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  TTavScriptFloat* Result = PrepareResultOf<TTavScriptFloat>(R, Owned);
  Result->SetValue(static_cast<double>(HermiteSpline(SplineXOf(A[0]), SplineLoopOf(A[1]), SplineListOf(A[2]),
                                                     SplineListOf(A[3]), SplineListOf(A[4]))));
}
void HandleHermiteTenseSpline(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  TTavScriptFloat* Result = PrepareResultOf<TTavScriptFloat>(R, Owned);
  Result->SetValue(static_cast<double>(
      HermiteTenseSpline(SplineXOf(A[0]), SplineLoopOf(A[1]), SplineListOf(A[2]), SplineListOf(A[3]))));
}

}  // namespace

// The body is in this source file, so it is instantiated for the array classes that
// RegisterTavScriptArrayFunctions names. A new array class must be added there as well.
template <class TList, class TElementValue, class TConstructorFunction>
void TTavScriptArray<TList, TElementValue, TConstructorFunction>::RegisterFunctions(TTavScriptFunctionHandlers& H,
                                                                                   TTavScriptClass Named) {
  using Ops = TArrayOps<TTavScriptArray>;
  // Unqualified ClassInfo is that of the template instance, so T in the signatures stands for the
  // instance, while Named is used for the arrays that are created.
  const TTavScriptClass T = &ClassInfo, E = TElementValue::StaticClass(), I = &TTavScriptInteger::ClassInfo;
  void* C = ArrayContextOf(Named);
  // Used for the handlers that return A[0] itself in R.
  const TTavScriptHandlerTraits GivesFirstArgument{nullptr, 0};
  // The element class E tells the registrations of one constructor apart. Single and double arrays
  // both take TTavScriptFloat, which is why the double one has its own constructor function. The
  // flag is true for the two handlers that loop over all of A.
  H.AddHandler(Ops::HandleArray, &TConstructorFunction::ClassInfo, {E}, true, C, {Named});
  H.AddHandler(Ops::HandleArrayGetCount, &TTavScriptArrayGetCount::ClassInfo, {T}, false, C, {I});
  H.AddHandler(Ops::HandleArraySetCount, &TTavScriptArraySetCount::ClassInfo, {T, I}, false, C, GivesFirstArgument);
  H.AddHandler(Ops::HandleArrayGet, &TTavScriptArrayGet::ClassInfo, {T, I}, false, C, {E});
  H.AddHandler(Ops::HandleArraySet, &TTavScriptArraySet::ClassInfo, {T, I, E}, false, C, GivesFirstArgument);
  H.AddHandler(Ops::HandleArrayAdd, &TTavScriptAdd::ClassInfo, {T}, true, C, {Named});
}

void RegisterTavScriptArrayFunctions(TTavScriptFunctionHandlers& H) {
// RegisterFunctions is inherited from the template instance and can't know the named class, so its
// ClassInfo is passed in.
#define TAVSCRIPT_REGISTER_ARRAY(NAME) NAME::RegisterFunctions(H, &NAME::ClassInfo)
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptInt32Array);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptSingleArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptDoubleArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptBooleanArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptStringArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptVec2fArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptVec3fArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptVec4fArray);
  // The single-precision matrices come before the double-precision vectors, unlike in the
  // definitions above. The header calls this order fixed, so keep it when adding classes.
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptMatrix3fArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptMatrix4fArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptVec2dArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptVec3dArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptVec4dArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptMatrix3dArray);
  TAVSCRIPT_REGISTER_ARRAY(TTavScriptMatrix4dArray);
#undef TAVSCRIPT_REGISTER_ARRAY
  // A is the named single-precision class here, matching the cast in SplineListOf, whereas the
  // array functions register the template instance.
  const TTavScriptClass F = &TTavScriptFloat::ClassInfo, B = &TTavScriptBoolean::ClassInfo,
                        A = &TTavScriptSingleArray::ClassInfo, S = &TTavScriptString::ClassInfo,
                        I = &TTavScriptInteger::ClassInfo;
  const TTavScriptHandlerTraits GivesFirstArgument{nullptr, 0};
  H.AddHandler(HandleCatmullRomSpline, &TTavScriptCatmullRomSpline::ClassInfo, {F, B, A, A}, false, nullptr, {F});
  H.AddHandler(HandleHermiteSpline, &TTavScriptHermiteSpline::ClassInfo, {F, B, A, A, A}, false, nullptr, {F});
  H.AddHandler(HandleHermiteTenseSpline, &TTavScriptHermiteTenseSpline::ClassInfo, {F, B, A, A}, false, nullptr, {F});
  // Strings join the same function classes as arrays and differ by signature, so array_get_count
  // on "abc" gives 3. No context is needed, since these handlers ignore it.
  H.AddHandler(HandleStringGetCount, &TTavScriptArrayGetCount::ClassInfo, {S}, false, nullptr, {I});
  H.AddHandler(HandleStringSetCount, &TTavScriptArraySetCount::ClassInfo, {S, I}, false, nullptr, GivesFirstArgument);
  H.AddHandler(HandleStringGet, &TTavScriptArrayGet::ClassInfo, {S, I}, false, nullptr, {S});
  // The signature can only ask for a string as the new value; that its length is 1 is checked when
  // the handler runs.
  H.AddHandler(HandleStringSet, &TTavScriptArraySet::ClassInfo, {S, I, S}, false, nullptr, GivesFirstArgument);
}

}  // namespace tavrel
