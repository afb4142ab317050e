/*
 * Checks how the version, vendor and renderer strings of a driver become numbers, a vendor type
 * and bug flags. No context is needed, as the strings go straight into the constructors.
 * TGenericGLVersion reads the leading version and keeps the remaining text, while TGLVersion also
 * finds the driver's own version, detects Mesa and sets the flags. Unreadable text gives zeros,
 * but an empty version string raises.
 */
#include "glbase/TavrelGLVersion.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

struct TVersionCase {
  const char* Text;
  int32_t Major, Minor;
  // Tells a release of 0 from no release at all: "4.6.0" has one and "2.1" has none, though
  // Release is 0 in both.
  bool ReleaseExists;
  int32_t Release;
  const char* VendorVersion;
};

TEST(GLVersion, ParsesVersionTexts) {
  // Spaces are allowed around the first dot, but a release dot must touch the minor number: "4.6
  // .1" has no release and ".1" becomes vendor text. In "4.5.x rest" the dot alone makes the
  // release exist, with value 0. A number too large for 32 bits counts as 0 and ends the parsing,
  // yet a major number already read is kept.
  const TVersionCase Cases[] = {
      {"4.6.0 NVIDIA 456.71", 4, 6, true, 0, "NVIDIA 456.71"},
      {"2.1 Mesa 7.0.4", 2, 1, false, 0, "Mesa 7.0.4"},
      {"4.6 .1", 4, 6, false, 0, ".1"},
      {"3.3", 3, 3, false, 0, ""},
      {"  \t3 . 1\r\n  extra", 3, 1, false, 0, "extra"},
      {"OpenGL ES 3.2 Mesa 22.3.6", 0, 0, false, 0, ""},
      {"4.", 4, 0, false, 0, ""},
      {"4.5.x rest", 4, 5, true, 0, ""},
      {"99999999999.1", 0, 0, false, 0, ""},
      {"1.99999999999", 1, 0, false, 0, ""},
      {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5, false, 0, "(Compatibility Profile) Mesa 22.3.6"},
  };
  for (const TVersionCase& C : Cases) {
    TGenericGLVersion V(C.Text);
    EXPECT_EQ(V.VersionString, C.Text);
    EXPECT_EQ(V.Major, C.Major) << C.Text;
    EXPECT_EQ(V.Minor, C.Minor) << C.Text;
    EXPECT_EQ(V.ReleaseExists, C.ReleaseExists) << C.Text;
    EXPECT_EQ(V.Release, C.Release) << C.Text;
    EXPECT_EQ(V.VendorVersion, C.VendorVersion) << C.Text;
  }
  // The text starts with a letter, so the version is 0.0 and a check for any real version fails.
  TGenericGLVersion Es("OpenGL ES 3.2");
  EXPECT_FALSE(Es.AtLeast(1, 2));
  EXPECT_TRUE(Es.AtLeast(0, 0));
  TGenericGLVersion V("3.3");
  EXPECT_TRUE(V.AtLeast(3, 3));
  // The major number decides first: 3.3 passes for 2.9 although its minor number is smaller.
  EXPECT_TRUE(V.AtLeast(2, 9));
  EXPECT_FALSE(V.AtLeast(3, 4));
  EXPECT_FALSE(V.AtLeast(4, 0));
}

TEST(GLVersion, EmptyVersionRaises) {
  try {
    TGLVersion V("", "Vendor", "Renderer");
    FAIL() << "no exception";
  } catch (const EGLVersionError& E) {
    EXPECT_STREQ(E.what(), "Cannot initialize TGLVersion before OpenGL context is open");
  }
  // Not empty but unparsable: zeros.
  TGLVersion V("garbage", "", "");
  EXPECT_EQ(V.Major, 0);
  EXPECT_EQ(V.Minor, 0);
  EXPECT_EQ(V.VendorMajor, 0);
}

struct TVendorCase {
  const char* Version;
  bool Mesa;
  int32_t VMajor, VMinor, VRelease;
};

TEST(GLVersion, VendorVersions) {
  // "Mesa" is found in any letter case but only as a whole word, so "NotMesa" gives neither the
  // flag nor a version. In the "(Core Profile)" row the flag stays false, yet 8.0.4 is still read.
  // At most three numbers are taken, so "26.20.100.7262" loses its last part, and missing ones are
  // 0.
  const TVendorCase Cases[] = {
      {"2.1 Mesa 7.0.4", true, 7, 0, 4},
      {"4.5 (Compatibility Profile) Mesa 20.0.8", true, 20, 0, 8},
      {"4.5 (compatibility profile)   mesa 22.3.6", true, 22, 3, 6},
      {"2.1 (2.1 Mesa 7.0.4)", true, 7, 0, 4},
      {"2.1 (2.1 NotMesa 7.0.4)", false, 0, 0, 0},
      {"4.6.0 NVIDIA 456.71", false, 456, 71, 0},
      {"1.5.0 - Build 26.20.100.7262", false, 26, 20, 100},
      {"3.3 (Core Profile) Mesa 8.0.4", false, 8, 0, 4},
      {"3.0 Mesa 10.1.3", true, 10, 1, 3},
      {"2.1", false, 0, 0, 0},
      {"2.1 x", false, 0, 0, 0},
      {"2.1 Mesa 7 . 2 . 3", true, 7, 2, 3},
      {"2.1 Mesa 7.", true, 7, 0, 0},
  };
  for (const TVendorCase& C : Cases) {
    TGLVersion V(C.Version, "Other Vendor", "Renderer");
    EXPECT_EQ(V.Mesa, C.Mesa) << C.Version;
    EXPECT_EQ(V.VendorMajor, C.VMajor) << C.Version;
    EXPECT_EQ(V.VendorMinor, C.VMinor) << C.Version;
    EXPECT_EQ(V.VendorRelease, C.VRelease) << C.Version;
    // The type depends on the vendor string alone; the NVIDIA row above still gives gvOther.
    EXPECT_EQ(V.VendorType, gvOther);
  }
}

TEST(GLVersion, VendorTypes) {
  // Nvidia and Intel are recognised in any letter case, while "ati" and "qualcomm" in lower case
  // are not. Text after the name, as in "ATI Technologies Inc.", does no harm.
  const std::pair<const char*, TGLVendorType> Cases[] = {
      {"NVIDIA Corporation", gvNvidia},
      {"nvidia", gvNvidia},
      {"ATI Technologies Inc.", gvATI},
      {"ATI", gvATI},
      {"ati", gvOther},
      {"Intel", gvIntel},
      {"INTEL Open Source Technology Center", gvIntel},
      {"Imagination Technologies", gvImaginationTechnologies},
      {"Qualcomm", gvQualcomm},
      {"qualcomm", gvOther},
      {"ARM", gvArm},
      {"Mesa", gvOther},
      {"", gvOther},
  };
  for (const auto& [Vendor, Type] : Cases) EXPECT_EQ(TGLVersion("3.3", Vendor, "").VendorType, Type) << Vendor;
  EXPECT_STREQ(VendorTypeToStr(gvImaginationTechnologies), "Imagination Technologies");
  EXPECT_STREQ(VendorTypeToStr(gvOther), "Other");
  EXPECT_STREQ(VendorTypeToStr(gvNvidia), "Nvidia");
  EXPECT_STREQ(VendorTypeToStr(gvArm), "Arm");
}

TEST(GLVersion, BugFlags) {
  {
    TGLVersion V("4.6.0 NVIDIA 456.71", "NVIDIA Corporation", "GeForce");
    EXPECT_EQ(V.VendorType, gvNvidia);
    EXPECT_EQ(V.VendorMajor, 456);
    EXPECT_EQ(V.VendorMinor, 71);
    EXPECT_EQ(V.VendorRelease, 0);
    EXPECT_FALSE(V.BuggyGenerateCubeMap || V.BuggyFBOCubeMap || V.BuggyVBO || V.BuggyFBOMultiSampling ||
                 V.BuggySwapNonStandardViewport || V.BuggyDepth32 || V.BuggyGLSLFrontFacing ||
                 V.BuggyGLSLReadVarying || V.BuggyTextureSizeAbove2048 || V.BuggyShaderBumpMappingNumSteps);
  }
  {
    // An old Intel build with this renderer sets several flags together. The Cantiga16 case below
    // changes just the OpenGL version from 1.5 to 1.6, and that is enough to clear BuggyVBO.
    TGLVersion V("1.5.0 - Build 7.14.10.1409", "Intel", "Intel Cantiga");
    EXPECT_TRUE(V.BuggyVBO);
    EXPECT_TRUE(V.BuggyFBOCubeMap);
    EXPECT_TRUE(V.BuggyFBOMultiSampling);
    EXPECT_EQ(V.VendorMajor, 7);
    EXPECT_EQ(V.VendorMinor, 14);
    EXPECT_EQ(V.VendorRelease, 10);
    EXPECT_FALSE(V.BuggyGenerateCubeMap);
  }
  {
    TGLVersion V("4.0.0 - Build 8.15.10.2696", "Intel", "Intel(R) HD Graphics 4000");
    EXPECT_TRUE(V.BuggyGenerateCubeMap);
    EXPECT_FALSE(V.BuggyVBO);  // not Cantiga
    // Build 9.18.10 lies past the limit that build 8.15.10 falls under, so the Intel flags are
    // clear for the same graphics chip.
    TGLVersion Newer("4.0.0 - Build 9.18.10.3000", "Intel", "intel(r) hd graphics 4000");
    EXPECT_FALSE(Newer.BuggyGenerateCubeMap);
    EXPECT_FALSE(Newer.BuggyFBOCubeMap);
    EXPECT_FALSE(Newer.BuggyFBOMultiSampling);
    TGLVersion Cantiga16("1.6 - Build 7.14.10.1409", "Intel", "Intel Cantiga");
    EXPECT_FALSE(Cantiga16.BuggyVBO);
  }
  {
    TGLVersion V("3.0 Mesa 10.1.3", "Other", "");
    EXPECT_TRUE(V.Mesa);
    EXPECT_TRUE(V.BuggyGLSLFrontFacing);
    // Same Mesa release as above; the OpenGL version of 4.0 instead of 3.0 clears the flag.
    TGLVersion V4("4.0 Mesa 10.1.3", "Other", "");
    EXPECT_FALSE(V4.BuggyGLSLFrontFacing);
  }
  {
    TGLVersion V("3.3 (Core Profile) Mesa 8.0.4", "VMware, Inc.", "Gallium 0.4 on llvmpipe (LLVM 3.0)");
    EXPECT_FALSE(V.Mesa);
    EXPECT_EQ(V.VendorMajor, 8);
    EXPECT_EQ(V.VendorMinor, 0);
    EXPECT_EQ(V.VendorRelease, 4);
    EXPECT_FALSE(V.BuggyDepth32);
    // Vendor, renderer and Mesa release are the same as in the case above, so the difference in
    // BuggyDepth32 comes from the version string alone.
    TGLVersion Buggy("2.1 Mesa 8.0.4", "VMware, Inc.", "Gallium 0.4 on llvmpipe (LLVM 3.0)");
    EXPECT_TRUE(Buggy.BuggyDepth32);
  }
  {
    TGLVersion V("4.2", "ATI Technologies Inc.", "AMD Radeon HD 6800 Series");
    EXPECT_EQ(V.VendorType, gvATI);
    EXPECT_TRUE(V.BuggyFBOMultiSampling);
    // The model number is matched with and without a space after "HD"; 6800 and 6450 set the flag,
    // 7800 does not.
    TGLVersion V2("4.2", "ATI Technologies Inc.", "AMD Radeon HD6450");
    EXPECT_TRUE(V2.BuggyFBOMultiSampling);
    TGLVersion V3("4.2", "ATI Technologies Inc.", "AMD Radeon HD 7800");
    EXPECT_FALSE(V3.BuggyFBOMultiSampling);
  }
}

}  // namespace
}  // namespace tavrel
