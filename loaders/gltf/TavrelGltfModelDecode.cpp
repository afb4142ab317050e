// Accessor data as numbers: component types, normalized integers, strides, the 4-byte column
// alignment of small matrices, accessors without a buffer view and sparse substitution. Every
// size is checked against the data, in arithmetic that cannot overflow, before anything is
// allocated.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/TavrelLists.h"
#include "loaders/gltf/TavrelGltfModelInternal.h"
#include "math/TavrelVectors.h"

namespace tavrel {

namespace {

// Raised for data that cannot be decoded: too few bytes, a component type without a conversion, a
// sparse index out of range. References to a missing buffer view carry the other message, from
// GltfViewOf.
[[noreturn]] void GltfInvalidData() { throw EGltfInvalidDocument("Invalid document"); }

// A product too large for 64 bits becomes the largest value instead of wrapping to a small one
// that would pass a size check: 2^62 elements at stride 8 would wrap to 0, but here give 2^64 - 1.
uint64_t GltfMulSat(uint64_t A, uint64_t B) {
  uint64_t R;
  return __builtin_mul_overflow(A, B, &R) ? std::numeric_limits<uint64_t>::max() : R;
}
// Saturation carries through a chain of sums: once a term is the maximum, adding an offset leaves
// it there.
uint64_t GltfAddSat(uint64_t A, uint64_t B) {
  uint64_t R;
  return __builtin_add_overflow(A, B, &R) ? std::numeric_limits<uint64_t>::max() : R;
}

// P may have any alignment, since byte offsets come from the file, so the value is copied out with
// memcpy rather than read through a cast pointer.
template <class TRaw>
TRaw GltfLoadLe(const uint8_t* P) {
  TRaw V;
  std::memcpy(&V, P, sizeof(TRaw));
  // The stored bytes are little-endian. A big-endian host swaps them as an unsigned integer of the
  // same width, so a float's bits are reordered before they are ever used as a number.
  if constexpr (std::endian::native == std::endian::big && sizeof(TRaw) > 1) {
    using U = std::conditional_t<sizeof(TRaw) == 2, uint16_t, uint32_t>;
    U Bits;
    std::memcpy(&Bits, &V, sizeof(U));
    Bits = sizeof(U) == 2 ? static_cast<U>(__builtin_bswap16(static_cast<uint16_t>(Bits)))
                          : static_cast<U>(__builtin_bswap32(static_cast<uint32_t>(Bits)));
    std::memcpy(&V, &Bits, sizeof(U));
  }
  return V;
}

// One stored component as a double. Normalized signed values scale by 1/128 and 1/32768 (not
// 1/127, 1/32767) and the small types compute in single precision, as the engine always has.
template <class TRaw, bool Normalized>
double GltfComponentToDouble(TRaw V) {
  // Float components ignore the normalized flag and pass through unchanged.
  if constexpr (!Normalized || std::is_same_v<TRaw, float>) {
    return static_cast<double>(V);
  } else if constexpr (std::is_same_v<TRaw, int8_t>) {
    // -128 gives exactly -1, while 127 gives 0.9921875, so positive one is never reached. The
    // 16-bit case below behaves alike.
    return static_cast<float>(V) * 0.0078125f;
  } else if constexpr (std::is_same_v<TRaw, uint8_t>) {
    // Unsigned values do reach both ends: 0 gives 0 and 255 gives 1.
    return static_cast<float>(V) / 255.0f;
  } else if constexpr (std::is_same_v<TRaw, int16_t>) {
    return static_cast<float>(V) * 0.000030517578125f;
  } else if constexpr (std::is_same_v<TRaw, uint16_t>) {
    return static_cast<float>(V) / 65535.0f;
  } else {
    // A double holds each 32-bit integer exactly; single precision, with its 24 significant bits,
    // would already round the input.
    return static_cast<double>(V) / 4294967295.0;
  }
}

// Out receives each component converted as above, then to TOut (a float rounds the double, as the
// typed forms do).
template <class TRaw, bool Normalized, class TOut>
void GltfDecodeElements(TOut* Out, const uint8_t* Data, uint64_t Count, uint64_t Stride, int32_t ComponentCount,
                        int32_t ColumnComponents, int32_t ColumnPadding) {
  // Holds, for example, for Vec3 floats at stride 12 (4 * 3). Padded matrices must not come this
  // way even if the stride fits, because their components are not contiguous.
  if (ColumnComponents == 0 && Stride == sizeof(TRaw) * static_cast<uint64_t>(ComponentCount)) {
    // Packed elements: one run of components.
    const uint64_t N = Count * static_cast<uint64_t>(ComponentCount);
    for (uint64_t I = 0; I < N; ++I)
      Out[I] = static_cast<TOut>(GltfComponentToDouble<TRaw, Normalized>(GltfLoadLe<TRaw>(Data + I * sizeof(TRaw))));
    return;
  }
  // Each element is located afresh from J * Stride, so bytes between interleaved elements are
  // skipped, while Out simply advances and the output is packed.
  for (uint64_t J = 0; J < Count; ++J) {
    const uint8_t* P = Data + J * Stride;
    if (ColumnComponents == 0) {
      for (int32_t K = 0; K < ComponentCount; ++K, P += sizeof(TRaw))
        *Out++ = static_cast<TOut>(GltfComponentToDouble<TRaw, Normalized>(GltfLoadLe<TRaw>(P)));
    } else {
      for (int32_t K = 0; K < ComponentCount; ++K, P += sizeof(TRaw)) {
        // The padding is skipped on entering a column, not on leaving it, so nothing is skipped
        // after the last one. A Mat3 of bytes (3 components, 1 padding byte) reads offsets 0, 1,
        // 2, 4, 5, 6, 8, 9 and 10.
        if (K > 0 && K % ColumnComponents == 0) P += ColumnPadding;
        *Out++ = static_cast<TOut>(GltfComponentToDouble<TRaw, Normalized>(GltfLoadLe<TRaw>(P)));
      }
    }
  }
}

// Turns the run-time flag into a template argument, so the choice is made once per call and not
// once per component.
template <class TRaw, class TOut>
void GltfDecodeElementsOf(bool Normalized, TOut* Out, const uint8_t* Data, uint64_t Count, uint64_t Stride,
                          int32_t ComponentCount, int32_t ColumnComponents, int32_t ColumnPadding) {
  if (Normalized)
    GltfDecodeElements<TRaw, true>(Out, Data, Count, Stride, ComponentCount, ColumnComponents, ColumnPadding);
  else
    GltfDecodeElements<TRaw, false>(Out, Data, Count, Stride, ComponentCount, ColumnComponents, ColumnPadding);
}

// Count elements of a component type with a conversion, from P on, into Out.
template <class TOut>
void GltfDecodeComponents(TGltfAccessor::TComponentType ComponentType, bool Normalized, TOut* Out, const uint8_t* P,
                          uint64_t Count, uint64_t Stride, int32_t ComponentCount, int32_t ColumnComponents,
                          int32_t ColumnPadding) {
  // The stored type picks the instantiation here, once for the whole run. The set of cases must
  // stay equal to the one in GltfHasConversion, which callers consult before they allocate.
  switch (ComponentType) {
    case TGltfAccessor::TComponentType::SignedByte:
      GltfDecodeElementsOf<int8_t>(Normalized, Out, P, Count, Stride, ComponentCount, ColumnComponents, ColumnPadding);
      break;
    case TGltfAccessor::TComponentType::UnsignedByte:
      GltfDecodeElementsOf<uint8_t>(Normalized, Out, P, Count, Stride, ComponentCount, ColumnComponents, ColumnPadding);
      break;
    case TGltfAccessor::TComponentType::SignedShort:
      GltfDecodeElementsOf<int16_t>(Normalized, Out, P, Count, Stride, ComponentCount, ColumnComponents, ColumnPadding);
      break;
    case TGltfAccessor::TComponentType::UnsignedShort:
      GltfDecodeElementsOf<uint16_t>(Normalized, Out, P, Count, Stride, ComponentCount, ColumnComponents,
                                     ColumnPadding);
      break;
    case TGltfAccessor::TComponentType::UnsignedInt:
      GltfDecodeElementsOf<uint32_t>(Normalized, Out, P, Count, Stride, ComponentCount, ColumnComponents,
                                     ColumnPadding);
      break;
    case TGltfAccessor::TComponentType::Float:
      // Goes straight to the unnormalized form, since the flag makes no difference to floats.
      GltfDecodeElements<float, false>(Out, P, Count, Stride, ComponentCount, ColumnComponents, ColumnPadding);
      break;
    default:
      // Not reached from the callers below, which have tested the type by then; it keeps an
      // unknown code from leaving Out unfilled without notice.
      GltfInvalidData();
  }
}

// ComponentType can hold any number found in the file, not just the named codes, so membership is
// tested explicitly.
bool GltfHasConversion(TGltfAccessor::TComponentType ComponentType) {
  using C = TGltfAccessor::TComponentType;
  return ComponentType == C::SignedByte || ComponentType == C::UnsignedByte || ComponentType == C::SignedShort ||
         ComponentType == C::UnsignedShort || ComponentType == C::UnsignedInt || ComponentType == C::Float;
}

// Matrix columns start on 4-byte boundaries: the column layout of an accessor.
struct TGltfElementLayout {
  // Sizes and padding are in bytes, the two component counts in components. ElementSize includes
  // the column padding; ColumnComponents 0 means that the components follow one another without
  // gaps.
  int32_t Components, ComponentSize, ElementSize, ColumnComponents, ColumnPadding;
};

// The general rule is components times component size, which gives an ElementSize of 0 when either
// is 0. Three small matrix forms then replace it, because their columns are not a multiple of 4
// bytes long.
TGltfElementLayout GltfLayoutOf(TGltfAccessor::TType Type, TGltfAccessor::TComponentType ComponentType) {
  TGltfElementLayout L;
  L.Components = TGltfAccessor::ComponentsOf(Type);
  L.ComponentSize = TGltfAccessor::ComponentSizeOf(ComponentType);
  L.ElementSize = L.Components * L.ComponentSize;
  L.ColumnComponents = 0;
  L.ColumnPadding = 0;
  if (L.ComponentSize == 1 && Type == TGltfAccessor::TType::Mat2) {
    // Two columns of 2 bytes plus 2 of padding: 2 * (2 + 2) = 8 bytes for 4 components.
    L = {L.Components, 1, 8, 2, 2};
  } else if (L.ComponentSize == 1 && Type == TGltfAccessor::TType::Mat3) {
    // Three columns of 3 bytes plus 1 of padding: 3 * (3 + 1) = 12 bytes for 9 components.
    L = {L.Components, 1, 12, 3, 1};
  } else if (L.ComponentSize == 2 && Type == TGltfAccessor::TType::Mat3) {
    // Three columns of 6 bytes plus 2 of padding: 3 * (6 + 2) = 24 bytes. Mat2 of 16-bit values
    // and every Mat4 have columns that are aligned already.
    L = {L.Components, 2, 24, 3, 2};
  }
  return L;
}

// The reference is into the document's own list and valid only as long as that view exists.
const TGltfBufferView& GltfViewOf(const TGltfDocument& Document, int64_t Index) {
  if (Index < 0 || Index >= Document.BufferViews.Count()) throw EGltfInvalidDocument("Invalid GLTF document");
  return *Document.BufferViews[Index];
}

// Values an accessor without a buffer view may hold (all zeros but for its sparse part): the
// data present, or 16 Mi values, whichever is more.
uint64_t GltfMaxUnbackedValues(const TGltfDocument& Document) {
  uint64_t Bytes = 0;
  for (TGltfBuffer* B : Document.Buffers) Bytes = GltfAddSat(Bytes, B->BytesSize());
  // With no buffer view there are no bytes to hold Count against, so this limit is what bounds the
  // allocation. The floor of 16777216 values takes 128 MiB as doubles.
  return std::max<uint64_t>(uint64_t(1) << 24, Bytes);
}

// Groups by the number of values alone, whatever the accessor's type: 7 values in groups of 3 give
// 2 items, and the seventh value is dropped.
template <class T>
std::vector<T> GltfGroup(const std::vector<double>& Values, size_t Size) {
  std::vector<T> Result(Values.size() / Size);
  for (size_t I = 0; I < Result.size(); ++I)
    for (size_t K = 0; K < Size; ++K) Result[I][static_cast<int>(K)] = static_cast<float>(Values[I * Size + K]);
  return Result;
}

// Where Count elements of ElementSize bytes start within View's buffer, and the stride between
// them, after the same checks as for any decoding.
const uint8_t* GltfViewElements(const TGltfBufferView& View, int32_t ElementSize, uint64_t Count,
                                uint64_t AccessorByteOffset, bool ForVertex, uint64_t& Stride) {
  // The buffer is looked up before the count is considered, so a bad buffer index fails even for
  // an empty accessor. GltfDecodeInt32Straight relies on this.
  const TGltfBuffer& Data = *View.Document->Buffers[View.Buffer];
  Stride = View.ByteStride != 0 ? View.ByteStride : static_cast<uint64_t>(ElementSize);
  // Rounds up to the next multiple of 4: a Vec3 of bytes moves from stride 3 to 4, and a stride of
  // 6 becomes 8.
  if (ForVertex && Stride % 4 != 0) Stride = GltfAddSat(Stride, 4 - Stride % 4);
  // Must come before the size calculation, where Count - 1 would wrap for 0. Callers read nullptr
  // as "no elements"; Stride is set even so.
  if (Count == 0) return nullptr;
  // The last element needs only its own bytes, not a whole stride: 3 elements of 12 bytes at
  // stride 16 need 2 * 16 + 12 = 44 bytes, not 48.
  const uint64_t Needed = GltfAddSat(GltfMulSat(Count - 1, Stride), static_cast<uint64_t>(ElementSize));
  const uint64_t End = GltfAddSat(GltfAddSat(Needed, View.ByteOffset), AccessorByteOffset);
  // ByteLength is only what the file declares; End, with both offsets added, is held to the bytes
  // actually there. A saturated End exceeds any real buffer size, so huge counts and offsets fail
  // here.
  if (Needed > View.ByteLength || End > Data.BytesSize()) GltfInvalidData();
  return Data.Bytes() + View.ByteOffset + AccessorByteOffset;
}

// Plain (not normalized) integers straight to 32 bits: unsigned values beyond 2^31 wrap, as
// through the doubles.
template <class TRaw>
void GltfDecodeInt32Elements(int32_t* Out, const uint8_t* Data, uint64_t Count, uint64_t Stride,
                             int32_t ComponentCount) {
  // Packed elements again become one run. Signed types keep their sign on widening, unsigned ones
  // are extended with zeros, and a stored 3000000000 comes out as -1294967296.
  if (Stride == sizeof(TRaw) * static_cast<uint64_t>(ComponentCount)) {
    const uint64_t N = Count * static_cast<uint64_t>(ComponentCount);
    for (uint64_t I = 0; I < N; ++I) Out[I] = static_cast<int32_t>(GltfLoadLe<TRaw>(Data + I * sizeof(TRaw)));
    return;
  }
  for (uint64_t J = 0; J < Count; ++J) {
    const uint8_t* P = Data + J * Stride;
    for (int32_t K = 0; K < ComponentCount; ++K, P += sizeof(TRaw)) *Out++ = static_cast<int32_t>(GltfLoadLe<TRaw>(P));
  }
}

}  // namespace

void TGltfBufferView::Decode(std::vector<double>& Result, int32_t ColumnComponents, int32_t ColumnPadding,
                             int32_t ElementSize, uint64_t Count, int32_t ComponentCount,
                             TGltfAccessor::TComponentType ComponentType, int32_t ComponentSize,
                             uint64_t AccessorByteOffset, bool Normalized, bool ForVertex) const {
  (void)Document->Buffers[Buffer];  // a buffer outside the list fails first, whatever the count
  // Leaves Result as it was. An accessor without elements or without a type therefore decodes to
  // nothing, even if its component type has no conversion.
  if (Count == 0 || ComponentCount == 0) return;
  uint64_t Stride = 0;
  const uint8_t* P = GltfViewElements(*this, ElementSize, Count, AccessorByteOffset, ForVertex, Stride);
  // Must stay ahead of the resize. A type without a conversion has size 0, so with no explicit
  // stride the bytes needed come to 0 for any Count and the size check above has proved nothing.
  if (ComponentSize == 0 || !GltfHasConversion(ComponentType)) GltfInvalidData();
  // Values are appended, so writing starts after whatever Result already holds.
  const size_t First = Result.size();
  Result.resize(First + static_cast<size_t>(Count) * static_cast<size_t>(ComponentCount));
  GltfDecodeComponents(ComponentType, Normalized, Result.data() + First, P, Count, Stride, ComponentCount,
                       ColumnComponents, ColumnPadding);
}

std::vector<double> TGltfAccessor::DecodeAsDoubleArray(bool ForVertex) const {
  const TGltfElementLayout L = GltfLayoutOf(Type_, ComponentType);
  std::vector<double> Result;
  // Any negative index counts as "no buffer view"; one past the end of the list raises in
  // GltfViewOf.
  if (BufferView >= 0) {
    GltfViewOf(*Document, BufferView)
        .Decode(Result, L.ColumnComponents, L.ColumnPadding, L.ElementSize, Count, L.Components, ComponentType,
                L.ComponentSize, ByteOffset, Normalized, ForVertex);
  } else {
    // The saturated product keeps an enormous Count above the limit tested next, where a wrapped
    // one could slip under it.
    const uint64_t Values = GltfMulSat(Count, static_cast<uint64_t>(L.Components));
    if (Values > GltfMaxUnbackedValues(*Document)) GltfInvalidData();
    Result.assign(static_cast<size_t>(Values), 0.0);
  }
  // Sparse is read without a null test, so it must exist even for an accessor that substitutes
  // nothing. A Count of zero or less means no substitutions; above zero, Indices and Values must
  // exist too.
  if (Sparse->Count > 0) {
    const uint64_t SparseCount = static_cast<uint64_t>(Sparse->Count);
    const TGltfBufferView& IndicesView = GltfViewOf(*Document, Sparse->Indices->BufferView);
    const int32_t IndexSize = ComponentSizeOf(Sparse->Indices->ComponentType);
    std::vector<double> Indices;
    // Indices are single plain components: never normalized, and with no vertex rounding of the
    // stride, whatever ForVertex says for the values.
    IndicesView.Decode(Indices, 0, 0, IndexSize, SparseCount, 1, Sparse->Indices->ComponentType, IndexSize,
                       Sparse->Indices->ByteOffset, false, false);
    const TGltfBufferView& ValuesView = GltfViewOf(*Document, Sparse->Values->BufferView);
    std::vector<double> Values;
    // The replacement elements share the accessor's type, component type, normalization and column
    // layout; just the view and offset are their own.
    ValuesView.Decode(Values, L.ColumnComponents, L.ColumnPadding, L.ElementSize, SparseCount, L.Components,
                      ComponentType, L.ComponentSize, Sparse->Values->ByteOffset, Normalized, ForVertex);
    const size_t Components = static_cast<size_t>(L.Components);
    for (size_t I = 0; I < Indices.size(); ++I) {
      // An index outside the accessor is an error, never a write outside the result.
      const double K = std::trunc(Indices[I]);
      // Written as a negated range test so that NaN, possible when the indices are stored as
      // floats, fails as well.
      if (!(K >= 0 && K < static_cast<double>(Count))) GltfInvalidData();
      // Replaces one whole element. For a Vec3, if Indices[1] is 5, values 3 to 5 go to result
      // positions 15 to 17. When an index occurs twice, the later element wins.
      std::copy_n(Values.begin() + static_cast<std::ptrdiff_t>(I * Components), Components,
                  Result.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(K) * Components));
    }
  }
  return Result;
}

namespace {

// Indices, the common case: plain integers in a buffer view, decoded without doubles between
// into the storage that Allocate(N) gives for N values. False, nothing allocated, for an
// accessor of another kind.
template <class TAllocate>
bool GltfDecodeInt32Straight(const TGltfAccessor& A, bool ForVertex, TAllocate&& Allocate) {
  using C = TGltfAccessor::TComponentType;
  // Normalized integers become fractions before truncation (a byte of 254 ends as 0, 255 as 1), so
  // they cannot be copied directly.
  if (A.BufferView < 0 || A.Sparse->Count > 0 || A.Normalized) return false;
  const TGltfElementLayout L = GltfLayoutOf(A.Type_, A.ComponentType);
  const bool Integer = A.ComponentType == C::SignedByte || A.ComponentType == C::UnsignedByte ||
                       A.ComponentType == C::SignedShort || A.ComponentType == C::UnsignedShort ||
                       A.ComponentType == C::UnsignedInt;
  // Floats need truncation and padded matrices need their gaps skipped, neither of which the
  // direct loop does.
  if (!Integer || L.ColumnComponents != 0 || L.ComponentSize <= 0 || L.Components <= 0) return false;
  uint64_t Stride = 0;
  // Any failure is raised here, before Allocate is called, so the caller's container is still
  // untouched.
  const uint8_t* P =
      GltfViewElements(GltfViewOf(*A.Document, A.BufferView), L.ElementSize, A.Count, A.ByteOffset, ForVertex, Stride);
  // Called with 0 for an empty accessor too, which gives DecodeInto its chance to drop the list's
  // old items.
  int32_t* Out = Allocate(P ? A.Count * static_cast<uint64_t>(L.Components) : 0);
  if (!P) return true;
  switch (A.ComponentType) {
    case C::SignedByte:
      GltfDecodeInt32Elements<int8_t>(Out, P, A.Count, Stride, L.Components);
      break;
    case C::UnsignedByte:
      GltfDecodeInt32Elements<uint8_t>(Out, P, A.Count, Stride, L.Components);
      break;
    case C::SignedShort:
      GltfDecodeInt32Elements<int16_t>(Out, P, A.Count, Stride, L.Components);
      break;
    case C::UnsignedShort:
      GltfDecodeInt32Elements<uint16_t>(Out, P, A.Count, Stride, L.Components);
      break;
    // Only UnsignedInt is left, as the Integer test above let just five types through.
    default:
      GltfDecodeInt32Elements<uint32_t>(Out, P, A.Count, Stride, L.Components);
      break;
  }
  return true;
}

}  // namespace

std::vector<int32_t> TGltfAccessor::DecodeAsInt32Array(bool ForVertex) const {
  std::vector<int32_t> Result;
  if (GltfDecodeInt32Straight(*this, ForVertex, [&Result](uint64_t N) {
        Result.resize(static_cast<size_t>(N));
        return Result.data();
      }))
    return Result;
  // Everything the direct way refused: floats, normalized values, padded matrices, sparse
  // accessors and those without a buffer view.
  const std::vector<double> Values = DecodeAsDoubleArray(ForVertex);
  Result.resize(Values.size());
  // Unsigned values beyond 2^31 wrap; NaN and infinities from float data saturate first.
  for (size_t I = 0; I < Values.size(); ++I)
    Result[I] = static_cast<int32_t>(GltfDoubleToInt64(Values[I]));
  return Result;
}

std::vector<float> TGltfAccessor::DecodeAsFloatArray(bool ForVertex) const {
  const std::vector<double> Values = DecodeAsDoubleArray(ForVertex);
  return std::vector<float>(Values.begin(), Values.end());
}

std::vector<TVector2> TGltfAccessor::DecodeAsVector2Array(bool ForVertex) const {
  return GltfGroup<TVector2>(DecodeAsDoubleArray(ForVertex), 2);
}

std::vector<TVector3> TGltfAccessor::DecodeAsVector3Array(bool ForVertex) const {
  return GltfGroup<TVector3>(DecodeAsDoubleArray(ForVertex), 3);
}

std::vector<TVector4> TGltfAccessor::DecodeAsVector4Array(bool ForVertex) const {
  return GltfGroup<TVector4>(DecodeAsDoubleArray(ForVertex), 4);
}

std::vector<TGltfInt32Vector4> TGltfAccessor::DecodeAsInt32Vector4Array(bool ForVertex) const {
  const std::vector<double> Values = DecodeAsDoubleArray(ForVertex);
  std::vector<TGltfInt32Vector4> Result(Values.size() / 4);
  for (size_t I = 0; I < Result.size(); ++I)
    for (size_t K = 0; K < 4; ++K) Result[I][K] = static_cast<int32_t>(GltfDoubleToInt64(Values[I * 4 + K]));
  return Result;
}

std::vector<TMatrix4> TGltfAccessor::DecodeAsMatrix4x4Array(bool ForVertex) const {
  const std::vector<double> Values = DecodeAsDoubleArray(ForVertex);
  // Sixteen consecutive values make a matrix, copied in stored order with no transposition.
  std::vector<TMatrix4> Result(Values.size() / 16);
  for (size_t I = 0; I < Result.size(); ++I) {
    float* M = Result[I].Ptr();
    for (size_t K = 0; K < 16; ++K) M[K] = static_cast<float>(Values[I * 16 + K]);
  }
  return Result;
}

template <class T>
void TGltfAccessor::DecodeInto(TStructList<T>& List, bool ForVertex) const {
  if constexpr (std::is_same_v<T, int32_t>) {
    // The lambda empties the list only once the checks have passed, and the decoder then writes
    // directly into the new items.
    if (!GltfDecodeInt32Straight(*this, ForVertex, [&List](uint64_t N) {
          List.SetCount(0);
          return List.AddUninitialized(static_cast<int64_t>(N));
        })) {
      // Decoded completely before the list is emptied, so an exception leaves the old items in
      // place.
      const std::vector<int32_t> Values = DecodeAsInt32Array(ForVertex);
      List.SetCount(0);
      List.AddArray(Values.data(), static_cast<int64_t>(Values.size()));
    }
  } else {
    // Floats per item, 3 for TVector3. The list's memory is filled as a flat float array, so T
    // must consist of nothing but floats.
    constexpr int32_t Group = static_cast<int32_t>(sizeof(T) / sizeof(float));
    static_assert(sizeof(T) % sizeof(float) == 0);
    const TGltfElementLayout L = GltfLayoutOf(Type_, ComponentType);
    // A remainder means that items straddle elements: Vec3 data in a TVector2 list pairs the third
    // component with the first of the next element. Without one, each element yields whole items,
    // as a Vec4 gives two TVector2.
    if (BufferView < 0 || Sparse->Count > 0 || L.Components % Group != 0) {
      // Through the doubles, as the typed forms go.
      const std::vector<double> Values = DecodeAsDoubleArray(ForVertex);
      const size_t Items = Values.size() / static_cast<size_t>(Group);
      List.SetCount(0);
      auto* Out = reinterpret_cast<float*>(List.AddUninitialized(static_cast<int64_t>(Items)));
      for (size_t I = 0; I < Items * static_cast<size_t>(Group); ++I) Out[I] = static_cast<float>(Values[I]);
      return;
    }
    const TGltfBufferView& View = GltfViewOf(*Document, BufferView);
    (void)Document->Buffers[View.Buffer];  // a buffer outside the list fails first, whatever the count
    // Placed after the view and buffer lookups, so broken references raise even when there is
    // nothing to decode.
    if (Count == 0 || L.Components == 0) {
      List.SetCount(0);
      return;
    }
    uint64_t Stride = 0;
    const uint8_t* P = GltfViewElements(View, L.ElementSize, Count, ByteOffset, ForVertex, Stride);
    // As in TGltfBufferView::Decode, this has to precede the allocation: with a component size of
    // 0, the check of the bytes does not limit Count.
    if (L.ComponentSize == 0 || !GltfHasConversion(ComponentType)) GltfInvalidData();
    // The elements lie within the buffer's bytes, so their count fits a list.
    List.SetCount(0);
    // Items, not floats, are counted: 10 Vec4 elements make 40 items in a float list and 20 in a
    // TVector2 list.
    auto* Out = reinterpret_cast<float*>(
        List.AddUninitialized(static_cast<int64_t>(Count * static_cast<uint64_t>(L.Components / Group))));
    GltfDecodeComponents(ComponentType, Normalized, Out, P, Count, Stride, L.Components, L.ColumnComponents,
                         L.ColumnPadding);
  }
}

// The template's body is visible only in this source file, so each item type used elsewhere needs
// an instantiation here; another type would compile against the header and fail at link time.
template void TGltfAccessor::DecodeInto(TStructList<float>&, bool) const;
template void TGltfAccessor::DecodeInto(TStructList<TVector2>&, bool) const;
template void TGltfAccessor::DecodeInto(TStructList<TVector3>&, bool) const;
template void TGltfAccessor::DecodeInto(TStructList<TVector4>&, bool) const;
template void TGltfAccessor::DecodeInto(TStructList<int32_t>&, bool) const;

}  // namespace tavrel
