// Accessor decoding: strides, column padding of small matrices, normalized integers, accessors
// without a buffer view, sparse substitution, the typed forms and the checks against the data.
#include <cmath>

#include "GltfTestUtils.h"
#include "base/TavrelLists.h"

namespace gltftest {
namespace {

using CT = TGltfAccessor::TComponentType;
using TT = TGltfAccessor::TType;

TEST(GltfDecode, StridesFollowTheViewTheElementAndVertexAlignment) {
  // Shorts 1 .. 12: read with a stride of 8 they give 1 2 3, 5 6 7, 9 10 11; of 6: 1 .. 6 ... .
  std::string Shorts;
  for (uint16_t I = 1; I <= 12; ++I) Shorts += BytesOf<uint16_t>({I});
  struct TCase {
    bool ForVertex;
    uint64_t ByteStride;
    std::vector<double> Expected;
  };
  // Three shorts take 6 bytes. For vertices the step is rounded up to a multiple of 4, and a
  // stride given by the view is rounded too: 10 becomes 12 bytes, or six shorts, so the second
  // element starts at 7 and not at 6.
  for (const TCase& C : {TCase{true, 0, {1, 2, 3, 5, 6, 7}}, TCase{false, 0, {1, 2, 3, 4, 5, 6}},
                         TCase{false, 8, {1, 2, 3, 5, 6, 7}}, TCase{true, 10, {1, 2, 3, 7, 8, 9}}}) {
    auto D = DocumentWithData(Shorts);
    D->BufferViews[0]->ByteStride = C.ByteStride;
    EXPECT_EQ(AddAccessor(*D, CT::UnsignedShort, TT::Vec3, 2)->DecodeAsDoubleArray(C.ForVertex), C.Expected)
        << C.ForVertex << " " << C.ByteStride;
  }
  // Floats: 12-byte elements, or 16 with a stride that skips one float.
  std::string Floats;
  for (int I = 0; I < 8; ++I) Floats += BytesOf<float>({float(I)});
  auto D = DocumentWithData(Floats);
  EXPECT_EQ(AddAccessor(*D, CT::Float, TT::Vec3, 2)->DecodeAsDoubleArray(true), (std::vector<double>{0, 1, 2, 3, 4, 5}));
  D->BufferViews[0]->ByteStride = 16;
  TGltfAccessor* A = D->Accessors[0];
  // The elements now start at bytes 4 and 20, and the second ends at byte 32, the end of the data.
  // The last element needs only its own 12 bytes: counting a full stride for it would give 4 + 2 *
  // 16 = 36 and reject valid data.
  A->ByteOffset = 4;
  EXPECT_EQ(A->DecodeAsDoubleArray(true), (std::vector<double>{1, 2, 3, 5, 6, 7}));
  A->Count = 0;
  EXPECT_TRUE(A->DecodeAsDoubleArray(true).empty());
}

TEST(GltfDecode, SmallMatrixColumnsStartOnFourByteBoundaries) {
  std::string Bytes;
  for (int I = 0; I < 24; ++I) Bytes += static_cast<char>(I);
  auto D = DocumentWithData(Bytes);
  // A column of three bytes is padded to 4, so one matrix takes 12 bytes and two use up all 24.
  // The padding bytes 3, 7, 11 and so on must not appear in the result.
  EXPECT_EQ(AddAccessor(*D, CT::UnsignedByte, TT::Mat3, 2)->DecodeAsDoubleArray(false),
            (std::vector<double>{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22}));
  // Two columns of two bytes start at bytes 0 and 4; without the padding the result would be 0, 1,
  // 2, 3.
  EXPECT_EQ(AddAccessor(*D, CT::SignedByte, TT::Mat2, 1)->DecodeAsDoubleArray(false), (std::vector<double>{0, 1, 4, 5}));
  std::string Shorts;
  for (uint16_t I = 0; I < 12; ++I) Shorts += BytesOf<uint16_t>({I});
  auto S = DocumentWithData(Shorts);
  // Here a column is 6 bytes padded to 8, so every fourth short is skipped and the matrix takes
  // all 24 bytes.
  EXPECT_EQ(AddAccessor(*S, CT::UnsignedShort, TT::Mat3, 1)->DecodeAsDoubleArray(false),
            (std::vector<double>{0, 1, 2, 4, 5, 6, 8, 9, 10}));
}

// Unsigned types are divided by their largest value, signed ones by 128 or 32768. So -128 gives
// exactly -1, while 127 gives 127 / 128 = 0.9921875 and not 1. The 8-bit and 16-bit unsigned
// expectations are divided as floats and then widened, because a quotient computed in double would
// differ in the last digits and fail the exact comparison. Float data ignores the flag.
TEST(GltfDecode, NormalizedIntegersScaleAsTheEngineAlwaysHas) {
  struct TCase {
    CT Type;
    std::string Bytes;
    double Expected;
  };
  const TCase Cases[] = {
      {CT::UnsignedByte, BytesOf<uint8_t>({255}), 1.0},
      {CT::UnsignedByte, BytesOf<uint8_t>({51}), double(51.0f / 255.0f)},
      {CT::SignedByte, BytesOf<int8_t>({-128}), -1.0},
      {CT::SignedByte, BytesOf<int8_t>({127}), 0.9921875},
      {CT::SignedShort, BytesOf<int16_t>({-32768}), -1.0},
      {CT::SignedShort, BytesOf<int16_t>({16384}), 0.5},
      {CT::UnsignedShort, BytesOf<uint16_t>({65535}), 1.0},
      {CT::UnsignedShort, BytesOf<uint16_t>({1000}), double(1000.0f / 65535.0f)},
      {CT::UnsignedInt, BytesOf<uint32_t>({2147483648u}), 2147483648.0 / 4294967295.0},
      {CT::Float, BytesOf<float>({-2.5f}), -2.5},
  };
  for (const TCase& C : Cases) {
    auto D = DocumentWithData(C.Bytes);
    TGltfAccessor* A = AddAccessor(*D, C.Type, TT::Scalar, 1);
    A->Normalized = true;
    EXPECT_EQ(A->DecodeAsDoubleArray(false), std::vector<double>{C.Expected}) << int(C.Type);
    A->Normalized = false;
    // With the flag off the stored integer comes back unscaled, sign included: -128 and 127.
    if (C.Type == CT::SignedByte) {
      EXPECT_EQ(A->DecodeAsDoubleArray(false)[0], double(int8_t(C.Bytes[0])));
    }
  }
}

TEST(GltfDecode, WithoutABufferViewZerosTakeTheSparseValues) {
  // Sparse indices 2, 0 (unsigned bytes, at offset 1) and their VEC2 values (floats).
  const std::string Bytes = BytesOf<uint8_t>({9, 2, 0, 0}) + BytesOf<float>({1, 2, 3, 4});
  auto D = DocumentWithData(Bytes);
  TGltfAccessor* A = AddAccessor(*D, CT::Float, TT::Vec2, 3, -1);
  // The sparse count is still 0 here, so the result is just three zero pairs.
  EXPECT_EQ(A->DecodeAsDoubleArray(false), std::vector<double>(6, 0.0));
  A->Sparse->Count = 2;
  A->Sparse->Indices->ComponentType = CT::UnsignedByte;
  A->Sparse->Indices->ByteOffset = 1;
  A->Sparse->Values->ByteOffset = 4;
  // Index 2 receives the first pair (1, 2) and index 0 the second (3, 4). Element 1 is not named
  // and stays zero.
  EXPECT_EQ(A->DecodeAsDoubleArray(false), (std::vector<double>{3, 4, 0, 0, 1, 2}));
  // Over base values from a view too.
  TGltfAccessor* B = AddAccessor(*D, CT::Float, TT::Vec2, 3, 0);
  B->ByteOffset = 4;
  B->Count = 2;
  B->Sparse->Count = 1;
  B->Sparse->Indices->ComponentType = CT::UnsignedByte;
  B->Sparse->Indices->ByteOffset = 2;  // index 0
  B->Sparse->Values->ByteOffset = 12;
  // The base values are (1, 2) and (3, 4), read from byte 4. The sparse pair at byte 12 is (3, 4)
  // again and replaces element 0.
  EXPECT_EQ(B->DecodeAsDoubleArray(false), (std::vector<double>{3, 4, 3, 4}));
}

TEST(GltfDecode, DataShortOfTheAccessorAndUnknownCodesAreInvalidDocuments) {
  const std::string Floats = BytesOf<float>({1, 2, 3, 4, 5, 6});
  struct TCase {
    const char* Name;
    std::function<void(TGltfDocument&, TGltfAccessor&)> Setup;
    std::string Message;
  };
  // The first message is for values that do not fit the bytes or have an unknown component type,
  // the second for a reference to a buffer view that cannot be resolved.
  const std::string Data = "Invalid document", Structure = "Invalid GLTF document";
  // Each case changes one thing in an accessor that uses its 24 bytes exactly. The huge numbers
  // test the size arithmetic: 2^62 elements of 12 bytes, or two strides of 2^63, wrap to 0 in 64
  // bits, so a check on the plain product would accept them.
  const TCase Cases[] = {
      {"fits exactly", [](TGltfDocument&, TGltfAccessor&) {}, ""},
      {"one byte past the view",
       [](TGltfDocument& D, TGltfAccessor&) { D.BufferViews[0]->ByteLength = 23; }, Data},
      {"accessor offset past the buffer", [](TGltfDocument&, TGltfAccessor& A) { A.ByteOffset = 4; }, Data},
      {"view offset past the buffer", [](TGltfDocument& D, TGltfAccessor&) { D.BufferViews[0]->ByteOffset = 1; }, Data},
      {"component type 5124", [](TGltfDocument&, TGltfAccessor& A) { A.ComponentType = CT(5124); }, Data},
      {"count of 2^62", [](TGltfDocument&, TGltfAccessor& A) { A.Count = uint64_t(1) << 62; }, Data},
      {"count of 2^62 without a view",
       [](TGltfDocument&, TGltfAccessor& A) {
         A.BufferView = -1;
         // No view limits the count here, so the size of the zero-filled result itself has to be
         // checked before anything is allocated.
         A.Count = uint64_t(1) << 62;
       },
       Data},
      {"stride overflowing",
       [](TGltfDocument& D, TGltfAccessor&) { D.BufferViews[0]->ByteStride = uint64_t(1) << 63; }, Data},
      {"view outside the document", [](TGltfDocument&, TGltfAccessor& A) { A.BufferView = 1; }, Structure},
      {"sparse indices view negative",
       [](TGltfDocument&, TGltfAccessor& A) {
         // A negative view means zeros for the accessor itself, but sparse indices have to come
         // from a real view.
         A.Sparse->Count = 1;
         A.Sparse->Indices->BufferView = -1;
       },
       Structure},
      {"sparse index at the count",
       [](TGltfDocument& D, TGltfAccessor& A) {
         // The first float's bytes as a 32-bit index: far past Count.
         A.Sparse->Count = 1;
         // The bytes of 1.0f read as an integer are 0x3F800000, or 1065353216, against a count of
         // 2.
         A.Sparse->Indices->ComponentType = CT::UnsignedInt;
         (void)D;
       },
       Data},
      {"sparse count past the data",
       [](TGltfDocument&, TGltfAccessor& A) {
         // With one-byte indices the index data alone would need 2^61 bytes, far more than the 24
         // present.
         A.Sparse->Count = int64_t(1) << 61;
         A.Sparse->Indices->ComponentType = CT::UnsignedByte;
       },
       Data},
  };
  for (const TCase& C : Cases) {
    auto D = DocumentWithData(Floats);
    TGltfAccessor* A = AddAccessor(*D, CT::Float, TT::Vec3, 2);
    C.Setup(*D, *A);
    // Stays empty when decoding succeeds, which is what the first case expects. An exception of
    // another type is not caught here and fails the test.
    std::string Message;
    try {
      A->DecodeAsDoubleArray(false);
    } catch (const EGltfInvalidDocument& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, C.Message) << C.Name;
  }
  // A sparse index equal to Count (unsigned bytes: 2 for a count of 2).
  auto D = DocumentWithData(BytesOf<uint8_t>({2, 0, 0, 0}) + Floats);
  TGltfAccessor* A = AddAccessor(*D, CT::Float, TT::Scalar, 2, -1);
  A->Sparse->Count = 1;
  A->Sparse->Indices->ComponentType = CT::UnsignedByte;
  A->Sparse->Values->ByteOffset = 4;
  // Valid indices run from 0 to Count - 1, so 2 is the first one out of range for two elements.
  EXPECT_EQ(ThrownMessage<EGltfInvalidDocument>([&] { A->DecodeAsDoubleArray(false); }), "Invalid document");
  // A view's buffer outside the document is the list's range error.
  D->BufferViews[0]->Buffer = 5;
  // With the sparse part off and view 0 as the base, decoding has to look up buffer 5 in a list
  // that holds only buffer 0.
  A->Sparse->Count = 0;
  A->BufferView = 0;
  EXPECT_EQ(ThrownMessage<ERangeError>([&] { A->DecodeAsDoubleArray(false); }), "Out of index range");
}

// Integer arrays (indices) are decoded straight from the bytes: the same numbers as through
// doubles for every integer type, stride and vertex alignment, and the same error for short data.
TEST(GltfDecode, IntegerArraysMatchTheDoubleDecoding) {
  std::string Bytes;
  for (uint32_t I = 0; I < 8; ++I)
    Bytes += BytesOf<uint32_t>({I == 5 ? 0xFFFFFFF0u : 0x80000000u + I * 0x01020381u});
  struct TCase {
    CT Type;
    TT Kind;
    uint64_t Count, ByteStride, ByteOffset;
    bool ForVertex;
  };
  // The second case reads bytes 1 to 31, up to the very end of the 32 bytes, so an extent computed
  // one byte too long would show as an error.
  const TCase Cases[] = {{CT::UnsignedInt, TT::Scalar, 8, 0, 0, false},  {CT::SignedByte, TT::Scalar, 31, 0, 1, false},
                         {CT::UnsignedByte, TT::Vec3, 7, 0, 2, true},    {CT::SignedShort, TT::Vec2, 3, 10, 0, false},
                         {CT::UnsignedShort, TT::Scalar, 5, 0, 2, true}, {CT::UnsignedInt, TT::Vec2, 2, 12, 4, false}};
  for (const TCase& C : Cases) {
    auto D = DocumentWithData(Bytes);
    D->BufferViews[0]->ByteStride = C.ByteStride;
    TGltfAccessor* A = AddAccessor(*D, C.Type, C.Kind, C.Count);
    A->ByteOffset = C.ByteOffset;
    const std::vector<double> Doubles = A->DecodeAsDoubleArray(C.ForVertex);
    std::vector<int32_t> Expected;
    // The cast goes through int64_t because converting a double above 2^31 - 1 directly to int32_t
    // is undefined. The second step wraps: 0xFFFFFFF0 is 4294967280 as a double and becomes -16.
    for (double V : Doubles) Expected.push_back(static_cast<int32_t>(static_cast<int64_t>(V)));
    EXPECT_EQ(A->DecodeAsInt32Array(C.ForVertex), Expected) << static_cast<int>(C.Type) << " " << C.Count;
    // One element more than the data holds.
    A->Count = C.Count + 32;
    // Adding 32 is enough for each case, since an element takes at least one byte and the data has
    // 32.
    EXPECT_EQ(ThrownMessage<EGltfInvalidDocument>([&] { A->DecodeAsInt32Array(C.ForVertex); }), "Invalid document");
  }
}

TEST(GltfDecode, TypedFormsGroupAndConvertTheValues) {
  auto D = DocumentWithData(BytesOf<float>({1.9f, -2.9f, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  TGltfAccessor* A = AddAccessor(*D, CT::Float, TT::Scalar, 7);
  // The typed forms group the flat values whatever the accessor's own type is, and drop an
  // incomplete last group: 7 scalars give two triples, three pairs or one group of four.
  const std::vector<TVector3> V3 = A->DecodeAsVector3Array(false);
  ASSERT_EQ(V3.size(), 2u);
  EXPECT_EQ(V3[1].ToString(), TVector3(4, 5, 6).ToString());
  EXPECT_EQ(A->DecodeAsVector2Array(false).size(), 3u);
  EXPECT_EQ(A->DecodeAsVector4Array(false).size(), 1u);
  // Conversion to integers cuts toward zero, so 1.9 gives 1 and -2.9 gives -2, not -3.
  EXPECT_EQ(A->DecodeAsInt32Array(false)[0], 1);
  EXPECT_EQ(A->DecodeAsInt32Array(false)[1], -2);
  EXPECT_EQ(A->DecodeAsFloatArray(false)[0], 1.9f);
  EXPECT_EQ(A->DecodeAsInt32Vector4Array(false)[0], (TGltfInt32Vector4{1, -2, 3, 4}));
  A->Count = 16;
  const std::vector<TMatrix4> M = A->DecodeAsMatrix4x4Array(false);
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0].Data[1][0], 5);  // column-major: the fifth value starts the second column
  EXPECT_EQ(M[0].Data[3][3], 16);
}

template <class T>
std::vector<T> DecodedIntoList(const TGltfAccessor& A, bool ForVertex) {
  TStructList<T> List;
  List.AddRange({T{}, T{}});  // replaced, not appended to
  // An accessor with no elements must also empty the list, or the two placeholders would remain
  // and differ from the typed form's empty result.
  A.DecodeInto(List, ForVertex);
  return std::vector<T>(List.begin(), List.end());
}

// Flattens the vectors to X, Y, Z order, so that two results can be compared number by number.
std::vector<float> FloatsOf(const std::vector<TVector3>& V) {
  std::vector<float> R;
  for (const TVector3& P : V) R.insert(R.end(), {P.X, P.Y, P.Z});
  return R;
}

// Decoding straight into a list gives the typed forms' values for every component type, layout
// and kind of accessor, and fails as they do, before the list changes.
TEST(GltfDecode, DecodingIntoAListGivesTheTypedFormsValues) {
  // The first 64 bytes are integer patterns and the last 32 are floats, which is why the float
  // cases with elements start at byte 64 or 68.
  std::string Bytes;
  for (uint32_t I = 0; I < 16; ++I) Bytes += BytesOf<uint32_t>({I * 0x11F3A7C5u});
  Bytes += BytesOf<float>({1.5f, -2.25f, 1e30f, 7, 8, 9, -0.0f, 3.75f});
  struct TCase {
    CT Type;
    TT Kind;
    uint64_t Count, ByteStride, ByteOffset;
    bool Normalized, ForVertex;
    int64_t BufferView;
    int64_t SparseCount;
  };
  const TCase Cases[] = {
      {CT::Float, TT::Vec3, 2, 0, 64, false, true, 0, 0},       {CT::Float, TT::Vec3, 2, 16, 64, false, false, 0, 0},
      {CT::SignedByte, TT::Vec3, 5, 0, 1, true, true, 0, 0},    {CT::UnsignedByte, TT::Vec3, 6, 0, 3, true, false, 0, 0},
      {CT::SignedShort, TT::Vec3, 4, 0, 2, true, true, 0, 0},   {CT::UnsignedShort, TT::Vec3, 3, 10, 0, true, false, 0, 0},
      {CT::UnsignedInt, TT::Vec3, 4, 0, 0, true, false, 0, 0},  {CT::UnsignedInt, TT::Vec3, 4, 0, 4, false, false, 0, 0},
      {CT::UnsignedShort, TT::Vec3, 5, 0, 0, false, true, 0, 0}, {CT::UnsignedByte, TT::Mat3, 3, 0, 0, false, false, 0, 0},
      {CT::Float, TT::Vec2, 3, 0, 64, false, false, -1, 0},     {CT::Float, TT::Vec2, 3, 0, 64, false, false, -1, 2},
      {CT::Float, TT::Vec2, 2, 0, 68, false, false, 0, 1},      {CT::Float, TT::Vec3, 0, 0, 0, false, false, 0, 0}};
  for (const TCase& C : Cases) {
    auto D = DocumentWithData(Bytes);
    D->BufferViews[0]->ByteStride = C.ByteStride;
    TGltfAccessor* A = AddAccessor(*D, C.Type, C.Kind, C.Count, C.BufferView);
    A->ByteOffset = C.ByteOffset;
    A->Normalized = C.Normalized;
    if (C.SparseCount > 0) {
      A->Sparse->Count = C.SparseCount;
      A->Sparse->Indices->ComponentType = CT::UnsignedByte;  // indices 0, then a byte of 0x11F3A7C5
      A->Sparse->Indices->ByteOffset = 0;
      A->Sparse->Values->ByteOffset = 72;
      if (C.BufferView < 0) A->Count = 0xC6;
    }
    const std::string Name = std::to_string(static_cast<int>(C.Type)) + " " + std::to_string(C.Count) + " " +
                             std::to_string(C.ByteOffset) + " " + std::to_string(C.SparseCount);
    EXPECT_EQ(DecodedIntoList<float>(*A, C.ForVertex), A->DecodeAsFloatArray(C.ForVertex)) << Name;
    EXPECT_EQ(FloatsOf(DecodedIntoList<TVector3>(*A, C.ForVertex)), FloatsOf(A->DecodeAsVector3Array(C.ForVertex)))
        << Name;
    EXPECT_EQ(DecodedIntoList<TVector2>(*A, C.ForVertex).size(), A->DecodeAsVector2Array(C.ForVertex).size()) << Name;
    EXPECT_EQ(DecodedIntoList<TVector4>(*A, C.ForVertex).size(), A->DecodeAsVector4Array(C.ForVertex).size()) << Name;
    // The float data contains 1e30, which no 32-bit integer can hold, so only integer components
    // are compared in this form.
    if (C.Type != CT::Float) {
      EXPECT_EQ(DecodedIntoList<int32_t>(*A, C.ForVertex), A->DecodeAsInt32Array(C.ForVertex)) << Name;
    }
    // Past the data: the typed forms' error, the list as it was.
    A->Count = 1000;
    TStructList<TVector3> List;
    List.Add(TVector3(1, 2, 3));
    // An accessor without a view has no data to run past: a count of 1000 merely gives more zeros,
    // so no error is expected.
    if (C.BufferView >= 0) {
      EXPECT_EQ(ThrownMessage<EGltfInvalidDocument>([&] { A->DecodeInto(List, C.ForVertex); }), "Invalid document")
          << Name;
      // The one element added before must survive the failure. A decoder that cleared or resized
      // the list before checking the extent would fail here.
      EXPECT_EQ(List.Count(), 1) << Name;
    }
  }
}

}  // namespace
}  // namespace gltftest
