// The identification of the OpenGL driver: the version text parsed into numbers, the vendor and
// renderer, and the flags of known driver bugs that other GL code works around.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelExceptions.h"

namespace tavrel {

// A GL version that cannot be read: no context is current.
TAVREL_EXCEPTION(EGLVersionError, Exception);

// A version text "major.minor[.release] vendor-specific information". Parsing never fails: it
// stops at the first unexpected character, keeping what it has read.
class TGenericGLVersion {
 public:
  explicit TGenericGLVersion(const std::string& VersionText);
  virtual ~TGenericGLVersion() = default;

  std::string VersionString;
  int32_t Major = 0;
  int32_t Minor = 0;
  bool ReleaseExists = false;
  int32_t Release = 0;
  std::string VendorVersion;

  // Major.Minor at least the given one (the release does not count).
  bool AtLeast(int32_t AMajor, int32_t AMinor) const {
    return Major > AMajor || (Major == AMajor && Minor >= AMinor);
  }
};

enum TGLVendorType : uint8_t {
  gvOther,
  gvATI,
  gvNvidia,
  gvIntel,
  gvImaginationTechnologies,
  gvQualcomm,
  gvArm
};

const char* VendorTypeToStr(TGLVendorType VendorType);

class TGLVersion : public TGenericGLVersion {
 public:
  // EGLVersionError "Cannot initialize TGLVersion before OpenGL context is open" for an empty
  // version text.
  TGLVersion(const std::string& VersionText, const std::string& VendorText, const std::string& RendererText);

  std::string Vendor;
  TGLVendorType VendorType = gvOther;
  std::string Renderer;
  bool Fglrx = false;
  bool Mesa = false;
  int32_t VendorMajor = 0;
  int32_t VendorMinor = 0;
  int32_t VendorRelease = 0;

  bool BuggyGenerateCubeMap = false;
  bool BuggyFBOCubeMap = false;
  bool BuggyVBO = false;
  bool BuggyFBOMultiSampling = false;
  bool BuggySwapNonStandardViewport = false;
  bool BuggyDepth32 = false;
  bool BuggyGLSLFrontFacing = false;
  bool BuggyGLSLReadVarying = false;
  bool BuggyTextureSizeAbove2048 = false;
  bool BuggyShaderBumpMappingNumSteps = false;

 private:
  bool VendorVersionAtLeast(int32_t A, int32_t B, int32_t C) const;
};

// The version of the most recently initialised context; null before the first one and after a
// context closes. Set by GLInitialize.
TGLVersion* GLVersion();
void SetGLVersion(std::unique_ptr<TGLVersion> Value);

}  // namespace tavrel
