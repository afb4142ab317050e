// Handlers of the vector and matrix values, the cross product, grayscale and the rotations.
#include "script/TavrelScriptVectors.h"

#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "math/TavrelQuaternions.h"
#include "math/TavrelVectorGeometry.h"
#include "script/TavrelInternalScriptCompiler.h"
#include "script/TavrelScriptCoreFunctions.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

// Implements the arithmetic and functions of the script's vector and matrix values and registers
// them with the script's function handlers. A call arrives as a handler with an argument list A
// and a result slot R that Owned describes; the handler casts the arguments, runs a plain function
// over their payloads and stores the outcome in R. TLinearOps holds what vectors and matrices
// share and gets the arithmetic from TVecOps or TMatOps through its Ops parameter. Arithmetic
// results take the class passed as Ctx, so registration and handler must agree on it.
// RegisterTavScriptVectorFunctions, at the end, ties the pieces together.
#define TAVSCRIPT_VECTOR_FUNCTION(NAME, SCRIPT, WRITEABLE)                                          \
  constinit const TTavScriptClassInfo NAME::ClassInfo = {#NAME, &TTavScriptFunctionRoot::ClassInfo, \
                                                         nullptr, CreateTavScriptFunction<NAME>, SCRIPT, nullptr, "", -1, WRITEABLE}

TAVSCRIPT_VECTOR_FUNCTION(TTavScriptVector, "vector", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptVectorD, "vector_d", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptVectorGet, "vector_get", nullptr);
// Unlike the getters, the two setters write into their first argument, which is why they carry
// ArgumentZeroWriteable.
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptVectorSet, "vector_set", ArgumentZeroWriteable);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptVectorGetCount, "vector_get_count", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptVectorLength, "vector_length", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptVectorSqrLength, "vector_sqr_length", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptVectorDot, "vector_dot", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptMatrixFun, "matrix", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptMatrixGet, "matrix_get", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptMatrixSet, "matrix_set", ArgumentZeroWriteable);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptMatrixGetCount, "matrix_get_count", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptVectorCross, "vector_cross", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptGrayscale, "grayscale", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptOrientationFromDirectionUp, "orientation_from_direction_up", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptRotate, "rotate", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptOrientationToDirection, "orientation_to_direction", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptOrientationToUp, "orientation_to_up", nullptr);
TAVSCRIPT_VECTOR_FUNCTION(TTavScriptSlerp, "slerp", nullptr);
#undef TAVSCRIPT_VECTOR_FUNCTION

namespace {
using TVecBase2f = TTavScriptVec<TVector2, TTavScriptVector>;
using TVecBase3f = TTavScriptVec<TVector3, TTavScriptVector>;
using TVecBase4f = TTavScriptVec<TVector4, TTavScriptVector>;
using TVecBase2d = TTavScriptVec<TVector2Double, TTavScriptVectorD>;
using TVecBase3d = TTavScriptVec<TVector3Double, TTavScriptVectorD>;
using TVecBase4d = TTavScriptVec<TVector4Double, TTavScriptVectorD>;
using TMatBase3f = TTavScriptMatrix<TTavScriptVec3f, TMatrix3, TVector3>;
using TMatBase4f = TTavScriptMatrix<TTavScriptVec4f, TMatrix4, TVector4>;
using TMatBase3d = TTavScriptMatrix<TTavScriptVec3d, TMatrix3Double, TVector3Double>;
using TMatBase4d = TTavScriptMatrix<TTavScriptVec4d, TMatrix4Double, TVector4Double>;
}  // namespace

// The parent is the descriptor of the template instance, which lets an InheritsFrom test on the
// instance accept the named class. The lambda creates an empty value with a plain new, so its
// caller takes over the object; the template instances themselves have no such creator.
#define TAVSCRIPT_NAMED_VALUE_CLASS(NAME, BASE)                                  \
  constinit const TTavScriptClassInfo NAME::ClassInfo = {#NAME, &BASE::ClassInfo, \
                                                         [](bool W) -> TTavScriptValue* { return new NAME(W); }}
TAVSCRIPT_NAMED_VALUE_CLASS(TTavScriptVec2f, TVecBase2f);
TAVSCRIPT_NAMED_VALUE_CLASS(TTavScriptVec3f, TVecBase3f);
TAVSCRIPT_NAMED_VALUE_CLASS(TTavScriptVec4f, TVecBase4f);
TAVSCRIPT_NAMED_VALUE_CLASS(TTavScriptVec2d, TVecBase2d);
TAVSCRIPT_NAMED_VALUE_CLASS(TTavScriptVec3d, TVecBase3d);
TAVSCRIPT_NAMED_VALUE_CLASS(TTavScriptVec4d, TVecBase4d);
TAVSCRIPT_NAMED_VALUE_CLASS(TTavScriptMatrix3f, TMatBase3f);
TAVSCRIPT_NAMED_VALUE_CLASS(TTavScriptMatrix4f, TMatBase4f);
TAVSCRIPT_NAMED_VALUE_CLASS(TTavScriptMatrix3d, TMatBase3d);
TAVSCRIPT_NAMED_VALUE_CLASS(TTavScriptMatrix4d, TMatBase4d);
#undef TAVSCRIPT_NAMED_VALUE_CLASS

namespace {

using TArgs = TTavScriptArguments;

// The cast is unchecked here and in the helpers below. It relies on the argument classes given to
// AddHandler, so a handler must read only positions whose class its registration fixes.
double ScriptFloatOf(const TTavScriptValue* V) { return static_cast<const TTavScriptFloat*>(V)->Value(); }
// The low 32 bits of a script integer, signed.
int32_t ScriptIndexOf(const TTavScriptValue* V) {
  // Going through uint32_t keeps the bit pattern: 4294967295 becomes -1, which the index checks of
  // the getters and setters then reject.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<const TTavScriptInteger*>(V)->Value()));
}
// Descendants of the float class count too, as in the registered argument tests.
bool IsScriptFloat(const TTavScriptValue* V) { return V->ClassType()->InheritsFrom(&TTavScriptFloat::ClassInfo); }

// The handler's result as an instance of the named class of its registration (the context).
template <class T>
[[gnu::always_inline]] inline T* NamedResult(void* Context, TTavScriptValue*& R, bool& Owned) {
  // An owned result of exactly this class is reused, which spares a new object when the same
  // expression runs again. A result that is not owned must not be overwritten: after vector_set,
  // for example, R is the script's own argument. The class is compared for identity, since a
  // descendant would give the result the wrong class.
  const auto C = static_cast<TTavScriptClass>(Context);
  if (!(R && Owned && R->ClassType() == C)) PrepareResult(R, Owned, C);
  return static_cast<T*>(R);
}
// The const is dropped only to fit the void* context; NamedResult casts it back to the const class
// pointer.
void* ContextOf(TTavScriptClass C) { return const_cast<TTavScriptClassInfo*>(C); }

void SetFloatResult(TTavScriptValue*& R, bool& Owned, double V) { PrepareResultOf<TTavScriptFloat>(R, Owned)->SetValue(V); }

// ----- What vectors and matrices share: the handlers over the arithmetic of Ops (on payloads of
// the class TValue, which compiled code calls too), and their registration.

template <class TValue, class Ops>
struct TLinearOps {
  using TRec = typename TValue::TRecordType;

  // Returns a reference into the argument, not a copy, so it is valid only as long as that value
  // lives and shows later writes to it.
  static const TRec& Of(const TTavScriptValue* V) { return static_cast<const TValue*>(V)->Value(); }

  // Folds from the left, so order matters for subtraction and matrix products: 10, 3, 2 under
  // Difference gives (10 - 3) - 2 = 5. A single argument is returned as a copy, and an empty list
  // is not allowed, because A[0] is read first.
  template <TRec (*Op)(const TRec&, const TRec&)>
  static void HandleFold(void* Ctx, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    TRec V = Of(A[0]);
    for (size_t K = 1; K < A.size(); ++K) V = Op(V, Of(A[K]));
    // The result slot is touched only after the last argument has been read.
    NamedResult<TValue>(Ctx, R, Owned)->SetValue(V);
  }
  static void HandleNegate(void* Ctx, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    NamedResult<TValue>(Ctx, R, Owned)->SetValue(Ops::Negated(Of(A[0])));
  }
  static void HandleEqual(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    PrepareResultOf<TTavScriptBoolean>(R, Owned)->SetValue(Ops::Equal(Of(A[0]), Of(A[1])));
  }
  static void HandleNotEqual(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    PrepareResultOf<TTavScriptBoolean>(R, Owned)->SetValue(!Ops::Equal(Of(A[0]), Of(A[1])));
  }
  static void HandleFloatDivide(void* Ctx, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    NamedResult<TValue>(Ctx, R, Owned)->SetValue(Ops::Divided(Of(A[0]), ScriptFloatOf(A[1])));
  }
  // The fraction comes first, then the start and end values, matching the order {F, V, V} of the
  // registration.
  static void HandleLerp(void* Ctx, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    NamedResult<TValue>(Ctx, R, Owned)->SetValue(Ops::Lerped(ScriptFloatOf(A[0]), Of(A[1]), Of(A[2])));
  }
  // A named function is needed because TypedTraits takes a function, and a negated Equal cannot be
  // passed as one.
  static bool NotEqual(const TRec& X, const TRec& Y) { return !Ops::Equal(X, Y); }

  // Addition, subtraction, negation, (in)equality, scaling by a float either side, division by
  // a float and lerp, results of the class Named.
  static void RegisterLinear(TTavScriptFunctionHandlers& H, TTavScriptClass Named) {
    using TV = TValue;
    using TF = TTavScriptFloat;
    using TB = TTavScriptBoolean;
    // V is the template instance that arguments are tested against, while C carries Named, the
    // class that results get. Named must descend from TValue, or the cast in NamedResult is
    // invalid.
    const TTavScriptClass V = &TV::ClassInfo, F = &TF::ClassInfo, B = &TB::ClassInfo;
    void* C = ContextOf(Named);
    // Sum and difference give one argument class and true, as HandleFold accepts a varying number
    // of arguments. The entries with false list a class for each position their handler reads. The
    // typed function beside a fold takes just two operands.
    H.AddHandler(HandleFold<Ops::Sum>, &TTavScriptAdd::ClassInfo, {V}, true, C, TypedTraits<TV, Ops::Sum, TV, TV>(Named));
    H.AddHandler(HandleFold<Ops::Difference>, &TTavScriptSubtract::ClassInfo, {V}, true, C,
                 TypedTraits<TV, Ops::Difference, TV, TV>(Named));
    H.AddHandler(HandleNegate, &TTavScriptNegate::ClassInfo, {V}, false, C, TypedTraits<TV, Ops::Negated, TV>(Named));
    // Comparisons yield a boolean, so their typed entry names B and the handler ignores the
    // context.
    H.AddHandler(HandleEqual, &TTavScriptEqual::ClassInfo, {V, V}, false, C, TypedTraits<TB, Ops::Equal, TV, TV>(B));
    H.AddHandler(HandleNotEqual, &TTavScriptNotEqual::ClassInfo, {V, V}, false, C, TypedTraits<TB, NotEqual, TV, TV>(B));
    // Both orders of vector or matrix and float share one handler, which finds the float itself.
    // The typed functions cannot do that, hence ScaledBy and ScaledFirst, whose parameters follow
    // the order of the argument classes.
    H.AddHandler(Ops::HandleMultiply, &TTavScriptMultiply::ClassInfo, {V, F}, false, C,
                 TypedTraits<TV, Ops::ScaledBy, TV, TF>(Named));
    H.AddHandler(Ops::HandleMultiply, &TTavScriptMultiply::ClassInfo, {F, V}, false, C,
                 TypedTraits<TV, Ops::ScaledFirst, TF, TV>(Named));
    H.AddHandler(HandleFloatDivide, &TTavScriptFloatDivide::ClassInfo, {V, F}, false, C,
                 TypedTraits<TV, Ops::Divided, TV, TF>(Named));
    H.AddHandler(HandleLerp, &TTavScriptLerp::ClassInfo, {F, V, V}, false, C,
                 TypedTraits<TV, Ops::Lerped, TF, TV, TV>(Named));
  }
};

// ----- Vectors

template <class TV>
struct TVecOps : TLinearOps<TV, TVecOps<TV>> {
  using TRec = typename TV::TRecordType;
  using S = typename TV::TScalar;
  // Count is the record size divided by the scalar size, for example 12 / 4 = 3 for three floats.
  // This holds only while the record consists of its components without padding; the loops below
  // index 0 to N - 1.
  static constexpr int N = TV::Count;
  using TLinearOps<TV, TVecOps<TV>>::Of;

  // The arithmetic of the handlers, which their compiled code calls too.
  static TRec Sum(const TRec& X, const TRec& Y) noexcept {
    TRec V = X;
    for (int I = 0; I < N; ++I) V[I] = V[I] + Y[I];
    return V;
  }
  static TRec Difference(const TRec& X, const TRec& Y) noexcept {
    TRec V = X;
    for (int I = 0; I < N; ++I) V[I] = V[I] - Y[I];
    return V;
  }
  static TRec Negated(const TRec& X) noexcept {
    TRec V = X;
    for (int I = 0; I < N; ++I) V[I] = -V[I];
    return V;
  }
  // Compares exactly, without a tolerance. A NaN component makes a vector unequal even to itself,
  // while 0 and -0 are equal.
  static bool Equal(const TRec& X, const TRec& Y) {
    for (int I = 0; I < N; ++I)
      if (!(X[I] == Y[I])) return false;
    return true;
  }
  static TRec Scaled(const TRec& X, S F) noexcept {
    TRec V = X;
    for (int I = 0; I < N; ++I) V[I] = V[I] * F;
    return V;
  }
  // The factor is narrowed to S before the multiplication, so a single precision vector is scaled
  // in single precision throughout.
  static TRec ScaledBy(const TRec& X, double F) noexcept { return Scaled(X, static_cast<S>(F)); }
  static TRec ScaledFirst(double F, const TRec& X) noexcept { return Scaled(X, static_cast<S>(F)); }
  // Multiplies by the reciprocal, so a component can differ in its last bit from a direct
  // division. Zero is not rejected: with IEEE arithmetic (2, 0) divided by 0 gives infinity and
  // NaN.
  static TRec Divided(const TRec& X, double F) noexcept { return Scaled(X, S(1) / static_cast<S>(F)); }
  static TRec Lerped(double T, const TRec& X, const TRec& Y) noexcept {
    const S W = static_cast<S>(T);
    TRec V;
    // With 10, 20 and W = 0.25 this gives (20 - 10) * 0.25 + 10 = 12.5. W is not clamped, so 1.5
    // extrapolates to 25.
    for (int I = 0; I < N; ++I) V[I] = (Y[I] - X[I]) * W + X[I];
    return V;
  }
  // Works per component and does not pick the longer vector: (1, 5) and (3, 2) give (3, 5), and
  // Smallest gives (1, 2). If either component is NaN the comparison fails and the one from Y is
  // taken, in both functions.
  static TRec Largest(const TRec& X, const TRec& Y) {
    TRec V;
    for (int I = 0; I < N; ++I) V[I] = X[I] > Y[I] ? X[I] : Y[I];
    return V;
  }
  static TRec Smallest(const TRec& X, const TRec& Y) {
    TRec V;
    for (int I = 0; I < N; ++I) V[I] = X[I] < Y[I] ? X[I] : Y[I];
    return V;
  }
  // The sum is kept in S and widened only by the callers, so a float vector with a component of
  // 1e20 already yields infinity here, and Length does too.
  static S SqrLength(const TRec& X) {
    S Sum = 0;
    for (int I = 0; I < N; ++I) Sum = Sum + X[I] * X[I];
    return Sum;
  }
  // The root is also taken in S: (3, 4) gives 9 + 16 = 25, then 5.
  static double Length(const TRec& X) { return static_cast<double>(std::sqrt(SqrLength(X))); }
  // Script floats are handled as double, so the typed entry needs this widened form of SqrLength.
  static double WideSqrLength(const TRec& X) { return static_cast<double>(SqrLength(X)); }
  static double Dot(const TRec& X, const TRec& Y) {
    S Sum = 0;
    for (int I = 0; I < N; ++I) Sum = Sum + X[I] * Y[I];
    return static_cast<double>(Sum);
  }

  static void HandleMultiply(void* Ctx, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    // The registrations guarantee that exactly one of the two arguments is a float, so testing the
    // first settles where both are.
    const bool FloatFirst = IsScriptFloat(A[0]);
    NamedResult<TV>(Ctx, R, Owned)->SetValue(ScaledBy(Of(A[FloatFirst ? 1 : 0]), ScriptFloatOf(A[FloatFirst ? 0 : 1])));
  }
  static void HandleMax(void* Ctx, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    NamedResult<TV>(Ctx, R, Owned)->SetValue(Largest(Of(A[0]), Of(A[1])));
  }
  static void HandleMin(void* Ctx, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    NamedResult<TV>(Ctx, R, Owned)->SetValue(Smallest(Of(A[0]), Of(A[1])));
  }
  static void HandleVector(void* Ctx, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    TRec V;
    // The registration asks for exactly N floats, so these positions exist; their double values
    // are narrowed to S.
    for (int I = 0; I < N; ++I) V[I] = static_cast<S>(ScriptFloatOf(A[static_cast<size_t>(I)]));
    NamedResult<TV>(Ctx, R, Owned)->SetValue(V);
  }
  static void HandleVectorGet(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    TTavScriptFloat* Result = PrepareResultOf<TTavScriptFloat>(R, Owned);
    const int32_t Index = ScriptIndexOf(A[1]);
    // Valid indices run from 0 to N - 1, so index 3 on a three-component vector throws. The check
    // must come before the read, as the component access is given the index as it is.
    if (Index < 0 || Index > N - 1)
      throw ETavScriptError(Format("Invalid index %d for vector_get on %d-element vector", Index, N));
    Result->SetValue(static_cast<double>(Of(A[0])[Index]));
  }
  static void HandleVectorSet(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    // The old result is let go first, because R is about to be pointed at the argument and an
    // owned value would otherwise be lost.
    ReleaseResult(R, Owned);
    const int32_t Index = ScriptIndexOf(A[1]);
    if (Index < 0 || Index > N - 1)
      throw ETavScriptError(Format("Invalid index %d for vector_set on %d-element vector", Index, N));
    auto* V = static_cast<TV*>(A[0]);
    // The index has been checked by now, so a rejected call leaves the vector unchanged. Writing
    // through ValueRef skips SetValue, which is why the modified mark is set by hand below.
    V->ValueRef()[Index] = static_cast<S>(ScriptFloatOf(A[2]));
    V->SetModified(true);
    // Hands back the argument itself, not a copy, so the result must stay unowned.
    R = V;
  }
  static void HandleVectorGetCount(void*, TTavScriptFunction&, const TArgs&, TTavScriptValue*& R, bool& Owned) {
    // The count depends on the type alone, so the argument is not read.
    PrepareResultOf<TTavScriptInteger>(R, Owned)->SetValue(N);
  }
  static void HandleVectorLength(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    SetFloatResult(R, Owned, Length(Of(A[0])));
  }
  static void HandleVectorSqrLength(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    SetFloatResult(R, Owned, WideSqrLength(Of(A[0])));
  }
  static void HandleVectorDot(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    SetFloatResult(R, Owned, Dot(Of(A[0]), Of(A[1])));
  }
};

// ----- Matrices

template <class TM>
struct TMatOps : TLinearOps<TM, TMatOps<TM>> {
  using TRec = typename TM::TRecordType;
  using TCol = typename TM::TColumnClassType;
  using TColRec = typename TCol::TRecordType;
  using S = typename TM::TScalar;
  // Matrices here are square: N is the component count of a column and also the number of columns.
  static constexpr int N = TM::Count;

  using TLinearOps<TM, TMatOps<TM>>::Of;
  static const TColRec& ColOf(const TTavScriptValue* V) { return static_cast<const TCol*>(V)->Value(); }

  // Calls F with the element, its column and its row, so two-operand functions can look up the
  // matching element of the other matrix. The result is built in a separate record and X stays
  // unchanged.
  template <class Fn>
  static TRec Map(const TRec& X, Fn F) {
    TRec V;
    for (int C = 0; C < N; ++C)
      for (int Row = 0; Row < N; ++Row) V.Data[C][Row] = F(X.Data[C][Row], C, Row);
    return V;
  }
  // The arithmetic of the handlers, which their compiled code calls too.
  static TRec Sum(const TRec& X, const TRec& Y) noexcept {
    return Map(X, [&Y](S E, int C, int Row) { return E + Y.Data[C][Row]; });
  }
  static TRec Difference(const TRec& X, const TRec& Y) noexcept {
    return Map(X, [&Y](S E, int C, int Row) { return E - Y.Data[C][Row]; });
  }
  static TRec Negated(const TRec& X) noexcept {
    return Map(X, [](S E, int, int) { return -E; });
  }
  static TRec Scaled(const TRec& X, S F) noexcept {
    return Map(X, [F](S E, int, int) { return E * F; });
  }
  static TRec ScaledBy(const TRec& X, double F) noexcept { return Scaled(X, static_cast<S>(F)); }
  static TRec ScaledFirst(double F, const TRec& X) noexcept { return Scaled(X, static_cast<S>(F)); }
  // The reciprocal is formed in double and then narrowed to S, whereas the vector version computes
  // it in S.
  static TRec Divided(const TRec& X, double F) noexcept { return Scaled(X, static_cast<S>(1.0 / F)); }
  static TColRec Transformed(const TRec& M, const TColRec& V) {
    TColRec Out;
    for (int Row = 0; Row < N; ++Row) {
      S Sum = 0;
      // Data is indexed by column, then row, so a result row combines one element from each
      // column. For a 4x4 identity with Data[3][0] = 5, the vector (1, 2, 3, 1) gets 1 + 0 + 0 + 5
      // * 1 = 6 as its first component.
      for (int K = 0; K < N; ++K) Sum = Sum + M.Data[K][Row] * V[K];
      Out[Row] = Sum;
    }
    return Out;
  }
  // Column J of the result is X applied to column J of Y. Applying the product to a vector
  // therefore means Y first, then X, and swapping the operands changes the result.
  static TRec Product(const TRec& X, const TRec& Y) {
    TRec V;
    for (int J = 0; J < N; ++J)
      for (int Row = 0; Row < N; ++Row) {
        S Sum = 0;
        for (int K = 0; K < N; ++K) Sum = Sum + X.Data[K][Row] * Y.Data[J][K];
        V.Data[J][Row] = Sum;
      }
    return V;
  }
  static TRec Lerped(double T, const TRec& X, const TRec& Y) noexcept {
    const S W = static_cast<S>(T);
    return Map(X, [W, &Y](S E, int C, int Row) { return (Y.Data[C][Row] - E) * W + E; });
  }
  static bool Equal(const TRec& X, const TRec& Y) { return TRec::PerfectlyEquals(X, Y); }
  static void HandleMultiply(void* Ctx, TTavScriptFunction& Node, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    // One handler serves four registrations, so it works out the case from the argument count and
    // classes: float times matrix, matrix times float, matrix times column, and otherwise matrices
    // only.
    if (A.size() == 2 && IsScriptFloat(A[0]) && A[1]->ClassType()->InheritsFrom(&TM::ClassInfo)) {
      NamedResult<TM>(Ctx, R, Owned)->SetValue(ScaledFirst(ScriptFloatOf(A[0]), Of(A[1])));
      return;
    }
    if (A.size() == 2 && IsScriptFloat(A[1]) && A[0]->ClassType()->InheritsFrom(&TM::ClassInfo)) {
      NamedResult<TM>(Ctx, R, Owned)->SetValue(ScaledBy(Of(A[0]), ScriptFloatOf(A[1])));
      return;
    }
    if (A.size() == 2 && A[1]->ClassType()->InheritsFrom(&TCol::ClassInfo)) {
      // The result is a column, so it gets the column class instead of the matrix class in Ctx.
      PrepareResultOf<TCol>(R, Owned)->SetValue(Transformed(Of(A[0]), ColOf(A[1])));
      return;
    }
    // What remains is a list of matrices, multiplied from the left: A, B, C gives (A * B) * C.
    TMatOps::template HandleFold<Product>(Ctx, Node, A, R, Owned);
  }
  static void HandleMatrix(void* Ctx, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    TRec V;
    // The arguments are columns, not rows: the first one fills Data[0]. Swapping the indices would
    // transpose the matrix.
    for (int C = 0; C < N; ++C) {
      const TColRec& Col = ColOf(A[static_cast<size_t>(C)]);
      for (int Row = 0; Row < N; ++Row) V.Data[C][Row] = Col[Row];
    }
    NamedResult<TM>(Ctx, R, Owned)->SetValue(V);
  }
  static void HandleMatrixGet(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    TCol* Result = PrepareResultOf<TCol>(R, Owned);
    const int32_t Index = ScriptIndexOf(A[1]);
    if (Index < 0 || Index > N - 1)
      throw ETavScriptError(Format("Invalid index %d for matrix_get on %d-column matrix", Index, N));
    const TRec& M = Of(A[0]);
    TColRec Col;
    // The column is copied element by element because the matrix keeps plain arrays while the
    // result needs a column record.
    for (int Row = 0; Row < N; ++Row) Col[Row] = M.Data[Index][Row];
    Result->SetValue(Col);
  }
  // Follows the same order as HandleVectorSet: release the old result, check the index, write in
  // place, mark as modified, then return the argument itself.
  static void HandleMatrixSet(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
    ReleaseResult(R, Owned);
    const int32_t Index = ScriptIndexOf(A[1]);
    if (Index < 0 || Index > N - 1)
      throw ETavScriptError(Format("Invalid index %d for matrix_set on %d-column matrix", Index, N));
    auto* M = static_cast<TM*>(A[0]);
    const TColRec& Col = ColOf(A[2]);
    for (int Row = 0; Row < N; ++Row) M->ValueRef().Data[Index][Row] = Col[Row];
    M->SetModified(true);
    R = M;
  }
  static void HandleMatrixGetCount(void*, TTavScriptFunction&, const TArgs&, TTavScriptValue*& R, bool& Owned) {
    PrepareResultOf<TTavScriptInteger>(R, Owned)->SetValue(N);
  }
};

// ----- Cross product, grayscale, rotations

template <class TRec>
TRec Cross(const TRec& X, const TRec& Y) {
  // The operand order sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them
  // gives (0, 0, -1).
  return {X.Y * Y.Z - X.Z * Y.Y, X.Z * Y.X - X.X * Y.Z, X.X * Y.Y - X.Y * Y.X};
}
template <class TV>
void HandleVectorCross(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  PrepareResultOf<TV>(R, Owned)->SetValue(Cross(static_cast<const TV*>(A[0])->Value(), static_cast<const TV*>(A[1])->Value()));
}
template <class TV>
void AddVectorCross(TTavScriptFunctionHandlers& H) {
  // TV is a named class here, so the argument test is narrower than that of the arithmetic, which
  // names the template instance. The result class is fixed by TV as well, so no context is needed.
  const TTavScriptClass V = &TV::ClassInfo;
  using TRec = typename TV::TRecordType;
  H.AddHandler(HandleVectorCross<TV>, &TTavScriptVectorCross::ClassInfo, {V, V}, false, nullptr,
               TypedTraits<TV, Cross<TRec>, TV, TV>(V));
}

double Grayscale(const TVector3& C) {
  // The weights add up to 1, so a gray input keeps its value: (0.5, 0.5, 0.5) gives 0.5, apart
  // from rounding.
  const double G = 0.212671 * static_cast<double>(C.X) + 0.71516 * static_cast<double>(C.Y) +
                   0.072169 * static_cast<double>(C.Z);
  // The sum is formed in double but rounded to single precision, the precision of the input,
  // before it is widened for the script.
  return static_cast<double>(static_cast<float>(G));
}
void HandleGrayscale(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetFloatResult(R, Owned, Grayscale(static_cast<const TTavScriptVec3f*>(A[0])->Value()));
}

void HandleOrientationFromDirectionUp(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  TTavScriptVec4f* Result = PrepareResultOf<TTavScriptVec4f>(R, Owned);
  const TVector3& Direction = static_cast<const TTavScriptVec3f*>(A[0])->Value();
  // Up is a copy because the next call adjusts it, and the script's argument must not change. The
  // adjustment has to precede the conversion, so a script may pass an up vector that is not
  // exactly perpendicular to the direction.
  TVector3 Up = static_cast<const TTavScriptVec3f*>(A[1])->Value();
  MakeVectorOrthogonal(Up, Direction);
  Result->SetValue(OrientationFromDirectionUp(Direction, Up));
}

void RotateByOrientation(const TVector4& Rotation, const TVector3& Point, TTavScriptValue*& R, bool& Owned) {
  TTavScriptVec3f* Result = PrepareResultOf<TTavScriptVec3f>(R, Owned);
  // XYZ holds the rotation axis. A zero axis gives no direction to turn around, so the point is
  // returned unchanged with a warning in the log, and the script goes on without an error.
  if (Rotation.XYZ().IsZero()) {
    Result->SetValue(Point);
    LogWarning("TavrelScript", "Rotation around zero vector");
    return;
  }
  Result->SetValue(RotatePointAroundAxis(Rotation, Point));
}
const TVector4& RotationOf(const TTavScriptValue* V) { return static_cast<const TTavScriptVec4f*>(V)->Value(); }

void HandleRotate(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  RotateByOrientation(RotationOf(A[0]), static_cast<const TTavScriptVec3f*>(A[1])->Value(), R, Owned);
}
void HandleOrientationToDirection(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  // An orientation is read as a rotation of the default view, which looks along -Z with +Y up. A
  // zero axis therefore yields (0, 0, -1) here and (0, 1, 0) in HandleOrientationToUp.
  RotateByOrientation(RotationOf(A[0]), TVector3{0, 0, -1}, R, Owned);
}
void HandleOrientationToUp(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  RotateByOrientation(RotationOf(A[0]), TVector3{0, 1, 0}, R, Owned);
}
void HandleSlerp(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  TTavScriptVec4f* Result = PrepareResultOf<TTavScriptVec4f>(R, Owned);
  // The fraction is narrowed to float and passed on without clamping; both rotations are in axis
  // and angle form.
  Result->SetValue(SLerpAxisAngle(static_cast<float>(ScriptFloatOf(A[0])), RotationOf(A[1]), RotationOf(A[2])));
}

}  // namespace

// The body lives in this source file, so only instances used here are generated. A new vector type
// also needs its call in RegisterTavScriptVectorFunctions.
template <class TRecord, class TConstructorFunction>
void TTavScriptVec<TRecord, TConstructorFunction>::RegisterFunctions(TTavScriptFunctionHandlers& H,
                                                                     TTavScriptClass Named) {
  using Ops = TVecOps<TTavScriptVec>;
  using TV = TTavScriptVec;
  using TF = TTavScriptFloat;
  const TTavScriptClass V = &ClassInfo, F = &TF::ClassInfo, I = &TTavScriptInteger::ClassInfo;
  void* C = ContextOf(Named);
  Ops::RegisterLinear(H, Named);
  H.AddHandler(Ops::HandleMax, &TTavScriptMax::ClassInfo, {V, V}, false, C, TypedTraits<TV, Ops::Largest, TV, TV>(Named));
  H.AddHandler(Ops::HandleMin, &TTavScriptMin::ClassInfo, {V, V}, false, C, TypedTraits<TV, Ops::Smallest, TV, TV>(Named));
  // The argument list is F repeated Count times, so the 2, 3 and 4 component versions of one
  // function differ by argument count. Single and double precision would look alike, as both take
  // script floats, which is why they use separate constructor functions.
  H.AddHandler(Ops::HandleVector, &TConstructorFunction::ClassInfo, TTavScriptClassArray(static_cast<size_t>(Count), F),
               false, C, {Named});
  H.AddHandler(Ops::HandleVectorGet, &TTavScriptVectorGet::ClassInfo, {V, I}, false, C, {F});
  // The setter returns its first argument, whatever its exact class, and its entry names no result
  // class.
  H.AddHandler(Ops::HandleVectorSet, &TTavScriptVectorSet::ClassInfo, {V, I, F}, false, C, {nullptr, 0});
  H.AddHandler(Ops::HandleVectorGetCount, &TTavScriptVectorGetCount::ClassInfo, {V}, false, C, {I});
  H.AddHandler(Ops::HandleVectorLength, &TTavScriptVectorLength::ClassInfo, {V}, false, C,
               TypedTraits<TF, Ops::Length, TV>(F));
  H.AddHandler(Ops::HandleVectorSqrLength, &TTavScriptVectorSqrLength::ClassInfo, {V}, false, C,
               TypedTraits<TF, Ops::WideSqrLength, TV>(F));
  H.AddHandler(Ops::HandleVectorDot, &TTavScriptVectorDot::ClassInfo, {V, V}, false, C,
               TypedTraits<TF, Ops::Dot, TV, TV>(F));
}

template <class TColumnClass, class TMatrixRecord, class TColumnRecord>
void TTavScriptMatrix<TColumnClass, TMatrixRecord, TColumnRecord>::RegisterFunctions(TTavScriptFunctionHandlers& H,
                                                                                     TTavScriptClass Named) {
  using Ops = TMatOps<TTavScriptMatrix>;
  using TM = TTavScriptMatrix;
  const TTavScriptClass M = &ClassInfo, Col = &TColumnClass::ClassInfo, I = &TTavScriptInteger::ClassInfo;
  void* C = ContextOf(Named);
  Ops::RegisterLinear(H, Named);  // before the other products, which the search tries after these
  H.AddHandler(Ops::HandleMultiply, &TTavScriptMultiply::ClassInfo, {M, Col}, false, C,
               TypedTraits<TColumnClass, Ops::Transformed, TM, TColumnClass>(Col));
  // Products of matrices may have more than two factors, hence the single class with true; the
  // typed function covers two.
  H.AddHandler(Ops::HandleMultiply, &TTavScriptMultiply::ClassInfo, {M}, true, C,
               TypedTraits<TM, Ops::Product, TM, TM>(Named));
  // One function serves both precisions, unlike the vector constructors, because the column
  // classes already tell them apart.
  H.AddHandler(Ops::HandleMatrix, &TTavScriptMatrixFun::ClassInfo, TTavScriptClassArray(static_cast<size_t>(Count), Col),
               false, C, {Named});
  H.AddHandler(Ops::HandleMatrixGet, &TTavScriptMatrixGet::ClassInfo, {M, I}, false, C, {Col});
  H.AddHandler(Ops::HandleMatrixSet, &TTavScriptMatrixSet::ClassInfo, {M, I, Col}, false, C, {nullptr, 0});
  H.AddHandler(Ops::HandleMatrixGetCount, &TTavScriptMatrixGetCount::ClassInfo, {M}, false, C, {I});
}

void RegisterTavScriptVectorFunctions(TTavScriptFunctionHandlers& H) {
  const TTavScriptClass F = &TTavScriptFloat::ClassInfo, V3f = &TTavScriptVec3f::ClassInfo,
                        V4f = &TTavScriptVec4f::ClassInfo;
  TTavScriptVec2f::RegisterFunctions(H, &TTavScriptVec2f::ClassInfo);
  TTavScriptVec3f::RegisterFunctions(H, &TTavScriptVec3f::ClassInfo);
  TTavScriptVec4f::RegisterFunctions(H, &TTavScriptVec4f::ClassInfo);
  // Cross needs exactly X, Y and Z, so it is added only for the three-component classes, here and
  // for double precision below.
  AddVectorCross<TTavScriptVec3f>(H);
  H.AddHandler(HandleGrayscale, &TTavScriptGrayscale::ClassInfo, {V3f}, false, nullptr,
               TypedTraits<TTavScriptFloat, Grayscale, TTavScriptVec3f>(F));
  // The rotation handlers register just a result class and no typed function, in contrast to
  // grayscale above. With a null context, their result class is fixed in the handler and must
  // match the one listed here.
  H.AddHandler(HandleOrientationFromDirectionUp, &TTavScriptOrientationFromDirectionUp::ClassInfo, {V3f, V3f}, false,
               nullptr, {V4f});
  H.AddHandler(HandleRotate, &TTavScriptRotate::ClassInfo, {V4f, V3f}, false, nullptr, {V3f});
  H.AddHandler(HandleOrientationToDirection, &TTavScriptOrientationToDirection::ClassInfo, {V4f}, false, nullptr, {V3f});
  H.AddHandler(HandleOrientationToUp, &TTavScriptOrientationToUp::ClassInfo, {V4f}, false, nullptr, {V3f});
  H.AddHandler(HandleSlerp, &TTavScriptSlerp::ClassInfo, {F, V4f, V4f}, false, nullptr, {V4f});
  TTavScriptMatrix3f::RegisterFunctions(H, &TTavScriptMatrix3f::ClassInfo);
  TTavScriptMatrix4f::RegisterFunctions(H, &TTavScriptMatrix4f::ClassInfo);
  TTavScriptVec2d::RegisterFunctions(H, &TTavScriptVec2d::ClassInfo);
  TTavScriptVec3d::RegisterFunctions(H, &TTavScriptVec3d::ClassInfo);
  TTavScriptVec4d::RegisterFunctions(H, &TTavScriptVec4d::ClassInfo);
  AddVectorCross<TTavScriptVec3d>(H);
  TTavScriptMatrix3d::RegisterFunctions(H, &TTavScriptMatrix3d::ClassInfo);
  TTavScriptMatrix4d::RegisterFunctions(H, &TTavScriptMatrix4d::ClassInfo);
}

}  // namespace tavrel
