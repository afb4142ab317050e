// Lists of vectors and matrices: TStructList of the math records, stored contiguously so that a
// list's storage can go to the renderer as a vertex array, with interpolation between lists,
// approximate and exact comparison, in-place transforms and conversion to single precision.
#pragma once

#include <memory>

#include "base/TavrelLists.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TVector2List : public TStructList<TVector2> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TVector2List, TVector2)
  void AssignLerpRange(float Fraction, const TStructList<TVector2>& V1, const TStructList<TVector2>& V2,
                       int64_t Index1, int64_t Index2, int64_t N) override;
  // A list of this class (or derived), the same Count, components equal within 1e-4.
  bool Equals(const TAbstractStructList& Other) const override;
  // The component-wise minimum and maximum; false for an empty list.
  bool MinMax(TVector2& Min, TVector2& Max) const;
};

class TVector3List : public TStructList<TVector3> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TVector3List, TVector3)
  void AssignLerpRange(float Fraction, const TStructList<TVector3>& V1, const TStructList<TVector3>& V2,
                       int64_t Index1, int64_t Index2, int64_t N) override;
  // As AssignLerpRange, then each vector normalised (a zero vector stays zero).
  void AssignNormalizedLerpRange(float Fraction, const TStructList<TVector3>& V1, const TStructList<TVector3>& V2,
                                 int64_t Index1, int64_t Index2, int64_t N);
  // Colours interpolated through HSV (LerpRgbInHsv).
  void AssignLerpRgbInHsv(float Fraction, const TStructList<TVector3>& V1, const TStructList<TVector3>& V2,
                          int64_t Index1, int64_t Index2, int64_t N);
  bool Equals(const TAbstractStructList& Other) const override;
  void Negate();
  // Every vector normalised in place (a zero vector stays zero).
  void Normalize();
  // Every vector multiplied component-wise by V.
  void MultiplyComponents(const TVector3& V);
  // Appends Source's points transformed by M (Source may be this list). When a point cannot be
  // transformed (ETransformedResultInvalid), the list is left as it was and the error goes on.
  void AddTransformed(const TStructList<TVector3>& Source, const TMatrix4& M);
};

class TVector4List : public TStructList<TVector4> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TVector4List, TVector4)
  void AssignLerpRange(float Fraction, const TStructList<TVector4>& V1, const TStructList<TVector4>& V2,
                       int64_t Index1, int64_t Index2, int64_t N) override;
  bool Equals(const TAbstractStructList& Other) const override;
};

class TVector3IntegerList : public TStructList<TVector3Integer> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TVector3IntegerList, TVector3Integer)
  // A list of this class (or derived) with exactly the same items.
  bool Equals(const TAbstractStructList& Other) const override;
};

// The generic list, without operations of its own.
using TVector3CardinalList = TStructList<TVector3Cardinal>;

class TMatrix3List : public TStructList<TMatrix3> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TMatrix3List, TMatrix3)
  void AssignLerpRange(float Fraction, const TStructList<TMatrix3>& V1, const TStructList<TMatrix3>& V2,
                       int64_t Index1, int64_t Index2, int64_t N) override;
  bool Equals(const TAbstractStructList& Other) const override;
};

class TMatrix4List : public TStructList<TMatrix4> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TMatrix4List, TMatrix4)
  void AssignLerpRange(float Fraction, const TStructList<TMatrix4>& V1, const TStructList<TMatrix4>& V2,
                       int64_t Index1, int64_t Index2, int64_t N) override;
  bool Equals(const TAbstractStructList& Other) const override;
};

// The double-precision lists interpolate with a 64-bit fraction through their own AssignLerp;
// their inherited AssignLerpRange raises "not implemented". PerfectlyEquals of the vector lists
// compares components as floats (0 equals -0, a NaN never matches), of the matrix lists bytes.
#define TAVREL_DOUBLE_LIST(NAME, ITEM, SINGLE_LIST)                                    \
  class NAME : public TStructList<ITEM> {                                              \
   public:                                                                             \
    TAVREL_STRUCT_LIST_CONSTRUCTORS(NAME, ITEM)                                        \
    /* EListsDifferentCount when the counts differ; then Count = V1.Count. */          \
    void AssignLerp(double Fraction, const TStructList<ITEM>& V1, const TStructList<ITEM>& V2); \
    bool Equals(const TAbstractStructList& Other) const override;                     \
    bool PerfectlyEquals(const TAbstractStructList& Other) const;                      \
    /* A new list, every component rounded to the nearest 32-bit float. */             \
    std::unique_ptr<SINGLE_LIST> ToSingle() const;                                     \
  }

TAVREL_DOUBLE_LIST(TVector2DoubleList, TVector2Double, TVector2List);
TAVREL_DOUBLE_LIST(TVector3DoubleList, TVector3Double, TVector3List);
TAVREL_DOUBLE_LIST(TVector4DoubleList, TVector4Double, TVector4List);
TAVREL_DOUBLE_LIST(TMatrix3DoubleList, TMatrix3Double, TMatrix3List);
TAVREL_DOUBLE_LIST(TMatrix4DoubleList, TMatrix4Double, TMatrix4List);

#undef TAVREL_DOUBLE_LIST

class TTransformationList : public TStructList<TTransformation> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TTransformationList, TTransformation)
};

}  // namespace tavrel
