// Default values that fields keep outside themselves (shared by every field with the same
// default, or owned by the field when they cannot be shared): what one field does to its default
// never shows in another, and the defaults answer as a default kept in the field would.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "X3DFieldsTestUtils.h"

using namespace tavrel;
using namespace x3dtest;

TEST(X3DSharedDefaults, ChangingOneFieldsDefaultLeavesTheOthers) {
  TSFVec3f A(nullptr, true, "scale", TVector3(1, 1, 1));
  TSFVec3f B(nullptr, true, "scale", TVector3(1, 1, 1));
  A.SetValue(TVector3(2, 3, 4));
  A.StoreValueAsDefault();
  EXPECT_TRUE(A.IsDefaultValue());
  EXPECT_TRUE(TVector3::PerfectlyEquals(A.DefaultValue(), TVector3(2, 3, 4)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(B.DefaultValue(), TVector3(1, 1, 1)));
  EXPECT_TRUE(B.IsDefaultValue());
  // A third field made later still starts with the class's default.
  TSFVec3f C(nullptr, true, "scale", TVector3(1, 1, 1));
  EXPECT_TRUE(TVector3::PerfectlyEquals(C.DefaultValue(), TVector3(1, 1, 1)));
  // Back to the zero default and to the shared one again.
  A.SetValue(TVector3(0, 0, 0));
  A.StoreValueAsDefault();
  EXPECT_TRUE(TVector3::PerfectlyEquals(A.DefaultValue(), TVector3(0, 0, 0)));
  A.SetValue(TVector3(1, 1, 1));
  A.StoreValueAsDefault();
  EXPECT_TRUE(A.IsDefaultValue());
  EXPECT_TRUE(TVector3::PerfectlyEquals(B.DefaultValue(), TVector3(1, 1, 1)));

  TSFString S1(nullptr, false, "description", "a description longer than a short string");
  TSFString S2(nullptr, false, "description", "a description longer than a short string");
  S1.SetValue("other");
  S1.StoreValueAsDefault();
  EXPECT_EQ(S1.DefaultValue(), "other");
  EXPECT_EQ(S2.DefaultValue(), "a description longer than a short string");
  EXPECT_TRUE(S2.IsDefaultValue());

  TMFString M1(nullptr, false, "family", {"SERIF"});
  TMFString M2(nullptr, false, "family", {"SERIF"});
  M1.Items().SetStrings(0, "SANS");
  M1.StoreValueAsDefault();
  EXPECT_EQ(M1.DefaultValue(), "SANS");
  EXPECT_EQ(M2.DefaultValue(), "SERIF");
  EXPECT_TRUE(M2.IsDefaultValue());

  TMFVec3f V1(nullptr, false, "point", {TVector3(1, 2, 3)});
  TMFVec3f V2(nullptr, false, "point", {TVector3(1, 2, 3)});
  V1.Items()[0] = TVector3(5, 6, 7);
  V1.StoreValueAsDefault();
  EXPECT_TRUE(TVector3::PerfectlyEquals(V1.DefaultValue(), TVector3(5, 6, 7)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(V2.DefaultValue(), TVector3(1, 2, 3)));
  EXPECT_TRUE(V2.IsDefaultValue());
}

TEST(X3DSharedDefaults, NodesOfOneClassKeepTheirOwnDefaults) {
  TSFVec4f First(nullptr, true, "color", TVector4(0.8f, 0.8f, 0.8f, 1));
  std::vector<std::unique_ptr<TSFVec4f>> Others;
  for (int I = 0; I < 3; ++I) Others.push_back(std::make_unique<TSFVec4f>(nullptr, true, "color", TVector4(0.8f, 0.8f, 0.8f, 1)));
  First.SetValue(TVector4(0.1f, 0.2f, 0.3f, 0.4f));
  First.StoreValueAsDefault();
  First.ClearDefault();
  EXPECT_FALSE(First.IsDefaultValue());
  // A cleared default is still remembered, as before.
  EXPECT_TRUE(TVector4::PerfectlyEquals(First.DefaultValue(), TVector4(0.1f, 0.2f, 0.3f, 0.4f)));
  for (const auto& F : Others) {
    EXPECT_TRUE(F->DefaultValueExists());
    EXPECT_TRUE(F->IsDefaultValue());
    EXPECT_TRUE(TVector4::PerfectlyEquals(F->DefaultValue(), TVector4(0.8f, 0.8f, 0.8f, 1)));
  }
  // Assign copies the default (and only into the target).
  Others[0]->Assign(First);
  EXPECT_FALSE(Others[0]->DefaultValueExists());
  EXPECT_TRUE(TVector4::PerfectlyEquals(Others[0]->DefaultValue(), TVector4(0.1f, 0.2f, 0.3f, 0.4f)));
  EXPECT_TRUE(TVector4::PerfectlyEquals(Others[1]->DefaultValue(), TVector4(0.8f, 0.8f, 0.8f, 1)));
}

TEST(X3DSharedDefaults, ExactBytesOfTheDefaultAreKept) {
  // -0 and 0 compare equal as floats but are different defaults; so are NaNs of other payloads.
  TSFVec3f Zero(nullptr, false, "v", TVector3(0, 0, 0));
  TSFVec3f NegativeZero(nullptr, false, "v", TVector3(-0.0f, 0, 0));
  EXPECT_FALSE(std::signbit(Zero.DefaultValue().X));
  EXPECT_TRUE(std::signbit(NegativeZero.DefaultValue().X));
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  TSFVec3f WithNaN(nullptr, false, "v", TVector3(NaN, 1, 2));
  EXPECT_TRUE(std::isnan(WithNaN.DefaultValue().X));
  EXPECT_EQ(WithNaN.DefaultValue().Y, 1);
}

TEST(X3DSharedDefaults, RemembersTheLastItemOfAOneItemDefault) {
  TMFVec4f F(nullptr, false, "v", {TVector4(1, 2, 3, 4)});
  EXPECT_EQ(F.DefaultValuesCount(), 1);
  F.Items().Clear();
  F.StoreValueAsDefault();
  EXPECT_EQ(F.DefaultValuesCount(), 0);
  EXPECT_TRUE(TVector4::PerfectlyEquals(F.DefaultValue(), TVector4(1, 2, 3, 4)));
  F.Items().Add(TVector4(1, 2, 3, 4));
  F.Items().Add(TVector4(5, 6, 7, 8));
  F.StoreValueAsDefault();
  EXPECT_EQ(F.DefaultValuesCount(), -1);
  EXPECT_TRUE(TVector4::PerfectlyEquals(F.DefaultValue(), TVector4(1, 2, 3, 4)));
  TMFVec4f Copy(nullptr, false, "v");
  Copy.Assign(F);
  EXPECT_EQ(Copy.DefaultValuesCount(), -1);
  EXPECT_TRUE(TVector4::PerfectlyEquals(Copy.DefaultValue(), TVector4(1, 2, 3, 4)));

  TMFString S(nullptr, false, "s", {"one"});
  S.Items().Clear();
  S.StoreValueAsDefault();
  EXPECT_EQ(S.DefaultValuesCount(), 0);
  EXPECT_EQ(S.DefaultValue(), "one");
  EXPECT_TRUE(S.IsDefaultValue());
}

TEST(X3DSharedDefaults, DefaultsBeyondTheSharedOnesAreOwned) {
  // More distinct defaults than are shared of one type, and strings too long to share: each field
  // keeps its own copy, also through Assign, and frees it (the sanitizers check).
  std::vector<std::unique_ptr<TSFVec4d>> Fields;
  for (int I = 0; I < 5000; ++I)
    Fields.push_back(std::make_unique<TSFVec4d>(nullptr, false, "v", TVector4Double(I, 0.5, -I, 1)));
  for (int I = 0; I < 5000; I += 499) {
    EXPECT_EQ(Fields[I]->DefaultValue().X, I);
    EXPECT_EQ(Fields[I]->DefaultValue().Z, -I);
    EXPECT_TRUE(Fields[I]->IsDefaultValue());
  }
  TSFVec4d Copy(nullptr, false, "v", TVector4Double(9, 9, 9, 9));
  Copy.Assign(*Fields[4999]);
  EXPECT_EQ(Copy.DefaultValue().X, 4999);
  Fields[4999]->SetValue(TVector4Double(1, 1, 1, 1));
  Fields[4999]->StoreValueAsDefault();
  EXPECT_EQ(Copy.DefaultValue().X, 4999);
  Fields.clear();
  EXPECT_EQ(Copy.DefaultValue().X, 4999);

  const std::string Long(1000, 'x');
  TSFString A(nullptr, false, "s", Long);
  TSFString B(nullptr, false, "s");
  B.Assign(A);
  A.SetValue("y");
  A.StoreValueAsDefault();
  EXPECT_EQ(B.DefaultValue(), Long);
  EXPECT_TRUE(B.IsDefaultValue());
  EXPECT_EQ(A.DefaultValue(), "y");
}

TEST(X3DSharedDefaults, FieldsMadeOnSeveralThreads) {
  std::vector<std::thread> Threads;
  std::vector<int> Failures(4, 0);
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([T, &Failures] {
      for (int I = 0; I < 2000; ++I) {
        const TVector3 D(static_cast<float>(I % 37), static_cast<float>(T), 0.25f);
        TSFVec3f F(nullptr, false, "v", D);
        TMFString S(nullptr, false, "s", {"name " + std::to_string(I % 53)});
        if (!TVector3::PerfectlyEquals(F.DefaultValue(), D) || S.DefaultValue() != "name " + std::to_string(I % 53))
          ++Failures[T];
      }
    });
  for (auto& T : Threads) T.join();
  for (int T = 0; T < 4; ++T) EXPECT_EQ(Failures[T], 0) << T;
}

TEST(X3DSharedDefaults, ListFlagsAndWarningCountersShareOneByte) {
  TWarnings W;
  TMFInt32 I(nullptr, false, "coordIndex", {});
  I.SetLineBreakAfterNegative(true);
  for (int N = 0; N < 200; ++N) I.WarnWrongVertexIndex("IndexedFaceSet", 7, 3);
  EXPECT_EQ(I.WrongVertexIndexWarnings(), 200);
  EXPECT_EQ(W.Count(), 10u);
  EXPECT_TRUE(I.LineBreakAfterNegative());
  EXPECT_EQ(I.DefaultValuesCount(), 0);
  EXPECT_TRUE(I.IsDefaultValue());
  I.SetLineBreakAfterNegative(false);
  EXPECT_EQ(I.WrongVertexIndexWarnings(), 200);
  EXPECT_FALSE(I.LineBreakAfterNegative());

  TMFFloat F(nullptr, false, "angles", {0.5f});
  F.SetAngle(true);
  EXPECT_TRUE(F.Angle());
  EXPECT_EQ(F.DefaultValuesCount(), 1);
  EXPECT_EQ(F.DefaultValue(), 0.5f);
  F.ClearDefault();
  EXPECT_TRUE(F.Angle());
  EXPECT_EQ(F.DefaultValuesCount(), -1);
}
