// Geometry arrays: the layout of both blocks, texture-unit and shader-attribute allocation,
// and what FreeData keeps.
#include <gtest/gtest.h>

#include <functional>

#include "math/MathTestUtils.h"
#include "math/TavrelTriangles.h"
#include "scene/TavrelInternalGeometryArrays.h"

namespace tavrel::testing {
namespace {

using mathtest::ThrownMessage;

// Gives the signed distance in bytes between two addresses. Both must point into the same block,
// since pointer subtraction has no meaning across allocations.
ptrdiff_t BytesFrom(const void* Start, const void* P) {
  return static_cast<const uint8_t*>(P) - static_cast<const uint8_t*>(Start);
}

TEST(GeometryArraysTest, FreshArraysHoldPositionsAndNormalsOnly) {
  TGeometryArrays A;
  // Position and normal are three floats each, so an item takes 12 + 12 = 24 bytes in the
  // coordinate block.
  EXPECT_EQ(A.CoordinateSize(), 24);
  EXPECT_EQ(A.AttributeSize(), 0);
  EXPECT_EQ(A.Count(), 0);
  A.SetCount(3);
  EXPECT_EQ(A.CoordinateArraySize(), 72);
  EXPECT_EQ(A.AttributeArraySize(), 0);
  // An attribute item of zero bytes leaves the block null even with three items.
  EXPECT_EQ(A.AttributeArray(), nullptr);
  // Items are interleaved with a stride of 24: position 2 starts at 2 * 24 = 48, and normal 1 at
  // 24 + 12 = 36.
  EXPECT_EQ(BytesFrom(A.Position(), A.Position(2)), 48);
  EXPECT_EQ(BytesFrom(A.Position(), A.Normal()), 12);
  EXPECT_EQ(BytesFrom(A.Position(), A.Normal(1)), 36);
  // Values the arrays were not given have no address.
  EXPECT_EQ(A.Tangent(0), nullptr);
  EXPECT_EQ(A.Color(0), nullptr);
  EXPECT_EQ(A.FogCoord(0), nullptr);
  EXPECT_EQ(A.SkinWeights(0), nullptr);
  EXPECT_EQ(A.SkinJoints(0), nullptr);
  EXPECT_EQ(A.IndexesPtr(0), nullptr);
}

// Attributes pack without padding: RGBA fills bytes 0 to 15, the 2D coordinate 16 to 23 and the
// fog float 24 to 27, hence an item of 28 bytes.
TEST(GeometryArraysTest, ValuesFollowEachOtherInTheOrderAdded) {
  TGeometryArrays A;
  A.AddColor(0, true);
  A.AddTexCoord2D(0);
  A.AddFogCoord();
  EXPECT_EQ(A.ColorOffset(), 0);
  EXPECT_EQ(A.TexCoords(0)->Offset, 16);
  EXPECT_EQ(A.FogCoordOffset(), 24);
  EXPECT_EQ(A.AttributeSize(), 28);
  EXPECT_EQ(A.ColorType(), ctRgbAlpha);
  EXPECT_EQ(A.ColorMode(), 0);

  // The tangent goes into the coordinate block, behind position and normal. Its four floats widen
  // that item from 24 to 40 bytes and leave the attribute item at 28.
  A.AddTangent();
  EXPECT_EQ(A.TangentOffset(), 24);
  EXPECT_EQ(A.CoordinateSize(), 40);

  A.SetCount(2);
  EXPECT_EQ(A.CoordinateArraySize(), 80);
  EXPECT_EQ(A.AttributeArraySize(), 56);
  EXPECT_EQ(BytesFrom(A.CoordinateArray(), A.Tangent(1)), 40 + 24);
  EXPECT_EQ(BytesFrom(A.AttributeArray(), A.Color(1)), 28);
  // Both accessors give the same address. They differ in pointer type, so the casts to void* are
  // needed to compare them.
  EXPECT_EQ(static_cast<void*>(A.ColorRgb(1)), static_cast<void*>(A.Color(1)));
  EXPECT_EQ(BytesFrom(A.AttributeArray(), A.TexCoord2D(0, 1)), 28 + 16);
  EXPECT_EQ(BytesFrom(A.AttributeArray(), A.FogCoord(1)), 28 + 24);
  // Every address lies inside its block: write them all (the sanitizers watch).
  for (int32_t I = 0; I < 2; ++I) {
    *A.Position(I) = {1, 2, 3};
    *A.Normal(I) = {0, 0, 1};
    *A.Tangent(I) = {1, 0, 0, 1};
    *A.Color(I) = {1, 1, 1, 1};
    *A.TexCoord2D(0, I) = {0.5f, 0.5f};
    *A.FogCoord(I) = 2;
  }
}

// Runs each adder twice on fresh arrays and measures how far the attribute item grows. Once
// separates the adders that reuse an existing allocation from those that append again.
TEST(GeometryArraysTest, EachValueTakesItsWidth) {
  struct TCase {
    const char* What;
    std::function<void(TGeometryArrays&)> Add;
    int32_t Width;
    bool Once;  // a second call does nothing
  };
  const TCase Cases[] = {
      {"colour RGB", [](TGeometryArrays& A) { A.AddColor(1, false); }, 12, false},
      {"colour RGBA", [](TGeometryArrays& A) { A.AddColor(0, true); }, 16, false},
      {"fog coordinate", [](TGeometryArrays& A) { A.AddFogCoord(); }, 4, true},
      {"skin weights", [](TGeometryArrays& A) { A.AddSkinWeights(); }, 16, true},
      {"skin joints", [](TGeometryArrays& A) { A.AddSkinJoints(); }, 16, true},
      {"tex coord 2D", [](TGeometryArrays& A) { A.AddTexCoord2D(0); }, 8, true},
      {"tex coord 3D", [](TGeometryArrays& A) { A.AddTexCoord3D(0); }, 12, true},
      {"tex coord 4D", [](TGeometryArrays& A) { A.AddTexCoord4D(0); }, 16, true},
      {"generated tex coord", [](TGeometryArrays& A) { A.AddTexCoordGenerated(tgBounds2D, 0); }, 0, true},
      {"float", [](TGeometryArrays& A) { A.AddGLSLAttributeFloat("x", false); }, 4, true},
      {"vec2", [](TGeometryArrays& A) { A.AddGLSLAttributeVector2("x", false); }, 8, true},
      {"vec3", [](TGeometryArrays& A) { A.AddGLSLAttributeVector3("x", false); }, 12, true},
      {"vec4", [](TGeometryArrays& A) { A.AddGLSLAttributeVector4("x", false); }, 16, true},
      {"mat3", [](TGeometryArrays& A) { A.AddGLSLAttributeMatrix3("x", false); }, 36, true},
      {"mat4", [](TGeometryArrays& A) { A.AddGLSLAttributeMatrix4("x", false); }, 64, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TGeometryArrays A;
    A.AddGLSLAttributeFloat("before", true);  // something before, so the value lands after it
    const int32_t Before = A.AttributeSize();
    C.Add(A);
    EXPECT_EQ(A.AttributeSize(), Before + C.Width);
    // The repeated call tells the two kinds apart. After the 4 bytes of "before", fog stays at 4 +
    // 4 = 8, while RGB colour grows to 4 + 2 * 12 = 28.
    C.Add(A);
    EXPECT_EQ(A.AttributeSize(), Before + (C.Once ? 1 : 2) * C.Width);
    EXPECT_EQ(A.CoordinateSize(), 24);
  }
  // The colour added again replaces the first one.
  TGeometryArrays A;
  // The first colour keeps its 16 bytes in the layout, so the second starts at offset 16. The
  // accessors describe the latest colour only.
  A.AddColor(0, true);
  A.AddColor(1, false);
  EXPECT_EQ(A.ColorOffset(), 16);
  EXPECT_EQ(A.ColorType(), ctRgb);
  EXPECT_EQ(A.ColorMode(), 1);
}

TEST(GeometryArraysTest, TextureUnitMustAgreeWithItsAllocation) {
  TGeometryArrays A;
  // A generated unit takes no bytes but is recorded with 2 dimensions. That is why the 2D request
  // below fails on the generation method, while the 3D request is already refused for its
  // dimensions.
  A.AddTexCoordGenerated(tgCoord, 1);
  EXPECT_EQ(A.AttributeSize(), 0);
  EXPECT_EQ(ThrownMessage<Exception>([&] { A.AddTexCoord2D(1); }),
            "Texture unit 1 is already allocated but for different tex coords generation method");
  EXPECT_EQ(ThrownMessage<Exception>([&] { A.AddTexCoord3D(1); }),
            "Texture unit 1 is already allocated but for 2-dimensional tex coords (while 3 requested)");
  // Repeating the identical request is accepted, so callers need not check whether the unit
  // exists.
  A.AddTexCoordGenerated(tgCoord, 1);
  // Refused requests changed nothing.
  EXPECT_EQ(A.AttributeSize(), 0);
  // The count is the highest allocated unit plus one, so unit 0 is included although nothing was
  // added to it.
  EXPECT_EQ(A.TexCoordsCount(), 2);
  EXPECT_EQ(A.TexCoords(1)->Generation, tgCoord);
  EXPECT_EQ(A.TexCoords(1)->Dimensions, 2);
  // Dimensions beyond 2 to 4 are refused before anything is allocated.
  EXPECT_THROW(A.AddTexCoord(tgExplicit, 5, 3), Exception);
  // Had unit 3 been allocated, the count would now be 4.
  EXPECT_EQ(A.TexCoordsCount(), 2);
}

TEST(GeometryArraysTest, UnitsBelowTheFirstAllocatedOneStayEmpty) {
  TGeometryArrays A;
  A.AddTexCoord2D(2);
  A.SetCount(2);
  ASSERT_EQ(A.TexCoordsCount(), 3);
  EXPECT_EQ(A.TexCoords(0), nullptr);
  EXPECT_EQ(A.TexCoords(1), nullptr);
  EXPECT_EQ(A.TexCoord(0, 1), nullptr);
  // A unit past the end gives null just like an empty one below it.
  EXPECT_EQ(A.TexCoord2D(3, 1), nullptr);
  // Empty units take no room: the stride is the 8 bytes of unit 2 alone, so item 1 starts at byte
  // 8.
  EXPECT_EQ(BytesFrom(A.AttributeArray(), A.TexCoord2D(2, 1)), 8);
}

TEST(GeometryArraysTest, TexCoordCopyRepeatsTheUnit) {
  TGeometryArrays A;
  A.AddTexCoordGenerated(tgProjection, 0);
  A.TexCoords(0)->GenerationVectors[1] = {0, 1, 0, 0.5f};
  TMatrix4 Projector;
  Projector.Data[3][0] = 7;
  // The lambda captures the matrix by value, so the copied unit can still call it for the same
  // result.
  A.TexCoords(0)->GenerationProjectorMatrix = TGetProjectorMatrix::FromCallable(&A, [Projector] { return Projector; });
  A.AddTexCoord3D(1);

  // Copying a generated unit carries over its vectors and projector and takes no bytes. Copying
  // the explicit 3D unit allocates fresh space: unit 1 holds bytes 0 to 11, and unit 4 starts at
  // 12.
  A.AddTexCoordCopy(3, 0);
  A.AddTexCoordCopy(4, 1);
  const TGeometryTexCoord* Generated = A.TexCoords(3);
  ASSERT_NE(Generated, nullptr);
  EXPECT_EQ(Generated->Generation, tgProjection);
  EXPECT_TRUE(TVector4::PerfectlyEquals(Generated->GenerationVectors[1], {0, 1, 0, 0.5f}));
  ASSERT_TRUE(Generated->GenerationProjectorMatrix);
  EXPECT_EQ(Generated->GenerationProjectorMatrix().Data[3][0], 7);
  const TGeometryTexCoord* Explicit = A.TexCoords(4);
  ASSERT_NE(Explicit, nullptr);
  EXPECT_EQ(Explicit->Generation, tgExplicit);
  EXPECT_EQ(Explicit->Dimensions, 3);
  EXPECT_EQ(Explicit->Offset, 12);
  EXPECT_EQ(A.AttributeSize(), 24);

  // Writing the field directly bypasses the check in AddTexCoord, which is how the copy's internal
  // error can be reached.
  A.TexCoords(1)->Dimensions = 5;
  EXPECT_NE(ThrownMessage<EInternalError>([&] { A.AddTexCoordCopy(5, 1); })
                .find("TexCoords[ExistingTextureUnit].Dimensions?"),
            std::string::npos);
  // Units 0 to 4 remain, so the failed copy did not allocate unit 5.
  EXPECT_EQ(A.TexCoordsCount(), 5);
}

TEST(GeometryArraysTest, ShaderAttributeMustAgreeWithItsAllocation) {
  TGeometryArrays A;
  TGeometryAttrib* First = A.AddGLSLAttributeVector3("a", false);
  // An identical request returns the existing record instead of adding a second one.
  EXPECT_EQ(A.AddGLSLAttributeVector3("a", false), First);
  EXPECT_EQ(ThrownMessage<Exception>([&] { A.AddGLSLAttributeVector4("a", false); }),
            "GLSL attribute \"a\" is already allocated but for different type (vec3) than currently requested (vec4)");
  EXPECT_EQ(ThrownMessage<Exception>([&] { A.AddGLSLAttributeVector3("a", true); }),
            "GLSL attribute \"a\" is already allocated but for different internal (False) than currently requested "
            "(True)");
  EXPECT_EQ(A.Attribs().Count(), 1);
  EXPECT_EQ(A.AttributeSize(), 12);
  // Names are case-sensitive: "A" is not found here and is then added as an attribute of its own.
  EXPECT_EQ(A.Attribs().Find("A"), nullptr);

  TGeometryAttrib* Second = A.AddGLSLAttributeMatrix4("A", true);
  EXPECT_EQ(Second->Offset, 12);
  EXPECT_EQ(A.Attribs().Find("A"), Second);
  A.SetCount(3);
  // The second argument is an offset in bytes, not an item index. With a 12-byte vec3 and a
  // 64-byte mat4 the stride is 76, so item 2 of the matrix lies at 12 + 152 = 164.
  EXPECT_EQ(BytesFrom(A.AttributeArray(), A.GLSLAttribute(*Second, 2 * A.AttributeSize())), 12 + 2 * 76);
}

TEST(GeometryArraysTest, SetCountKeepsItemsAndTakesTheIndexes) {
  TGeometryArrays A;
  A.Indexes = std::make_unique<TUInt32List>(std::initializer_list<uint32_t>{0, 1, 2, 2, 1, 0});
  A.SetCount(2);
  EXPECT_TRUE(A.HasIndexes());
  EXPECT_EQ(A.IndexesCount(), 6);
  *A.Position(1) = {4, 5, 6};
  // Growing may move the block, so the position is fetched again instead of through an earlier
  // pointer.
  A.SetCount(1000);
  EXPECT_TRUE(TVector3::PerfectlyEquals(*A.Position(1), {4, 5, 6}));
  A.Indexes.reset();
  A.SetCount(1000);  // unchanged count: nothing happens
  // Index information is taken over only when the count changes, so it still describes the list
  // that was just reset. SetCount(1) below refreshes it.
  EXPECT_TRUE(A.HasIndexes());
  A.SetCount(1);
  EXPECT_FALSE(A.HasIndexes());
  EXPECT_EQ(A.IndexesCount(), 0);
  EXPECT_THROW(A.SetCount(-1), EArgumentOutOfRange);
  // A value added after the blocks have items still fits inside them.
  A.AddColor(0, true);
  // One item of a single RGBA colour: 1 * 16 bytes.
  EXPECT_EQ(A.AttributeArraySize(), 16);
  *A.Color(0) = {1, 0, 0, 1};
}

TEST(GeometryArraysTest, FreeDataKeepsTheLayout) {
  TGeometryArrays A;
  A.Indexes = std::make_unique<TUInt32List>(std::initializer_list<uint32_t>{0, 1, 2, 0, 2, 3});
  A.Counts = std::make_unique<TCardinalList>(std::initializer_list<uint32_t>{4});
  A.Faces = std::make_unique<TFaceIndexList>();
  A.Primitive = pkTriangleFan;
  A.AddTexCoord2D(0);
  A.AddGLSLAttributeFloat("w", true);
  A.SetCount(4);
  // While the data is present, this is a real address inside the index list.
  EXPECT_EQ(A.IndexesPtr(5), A.Indexes->ItemPointer(5));

  A.FreeData();
  EXPECT_TRUE(A.DataFreed());
  // After FreeData the result is a byte offset cast to a pointer, 5 * 4 = 20, and must not be
  // dereferenced.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(A.IndexesPtr(5)), 20u);
  EXPECT_EQ(A.Indexes, nullptr);
  EXPECT_EQ(A.Faces, nullptr);
  EXPECT_EQ(A.CoordinateArray(), nullptr);
  EXPECT_EQ(A.AttributeArray(), nullptr);
  EXPECT_EQ(A.Count(), 4);
  // The presence and number of indexes are remembered separately from the list, so they outlive
  // it. Counts survives as a whole, while Faces is dropped.
  EXPECT_TRUE(A.HasIndexes());
  EXPECT_EQ(A.IndexesCount(), 6);
  ASSERT_NE(A.Counts, nullptr);
  EXPECT_EQ(A.Counts->Count(), 1);
  // The 2D coordinate (8 bytes) and the float behind it (4) still make up the item.
  EXPECT_EQ(A.AttributeSize(), 12);
  EXPECT_EQ(A.TexCoords(0)->Offset, 0);
  EXPECT_EQ(A.Attribs().Find("w")->Offset, 8);
}

}  // namespace
}  // namespace tavrel::testing
