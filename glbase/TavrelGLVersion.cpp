/*
 * Turns the texts an OpenGL context reports about itself into numbers, a vendor type and flags for
 * driver bugs. The base constructor splits the version text into major, minor and release and
 * leaves the rest in VendorVersion. The derived constructor then reads the driver's own version
 * from that rest, classifies the vendor and sets the flags last, since they depend on all the
 * earlier results. Both levels read with the same small cursor, which leaves numbers at their
 * defaults when the text doesn't fit. One instance for the whole program is kept behind GLVersion
 * and SetGLVersion.
 */
#include "glbase/TavrelGLVersion.h"

#include <charconv>
#include <tuple>

#include "base/TavrelStringUtils.h"

namespace tavrel {

namespace {

bool IsWhiteSpace(char C) { return C == '\t' || C == '\n' || C == '\r' || C == ' '; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// A cursor over a text with the reading steps of the version parser.
struct TParser {
  // Held by reference, so the text must outlive the parser; this is why callers parse a named
  // string and not a temporary.
  const std::string& S;
  size_t Pos = 0;

  bool At(char C) const { return Pos < S.size() && S[Pos] == C; }
  void SkipWhiteSpace() {
    while (Pos < S.size() && IsWhiteSpace(S[Pos])) ++Pos;
  }
  // A run of digits as a 32-bit integer; false (without moving) when there is no digit here,
  // false after the run when it overflows.
  bool ReadNumber(int32_t& Value) {
    if (Pos >= S.size() || !IsDigit(S[Pos])) return false;
    // The run is measured first, so that an overflowing number such as 99999999999 is passed over
    // whole while Value keeps its old content.
    const size_t Start = Pos;
    while (Pos < S.size() && IsDigit(S[Pos])) ++Pos;
    int32_t V = 0;
    const auto R = std::from_chars(S.data() + Start, S.data() + Pos, V);
    if (R.ec != std::errc() || R.ptr != S.data() + Pos) return false;
    Value = V;
    return true;
  }
  std::string ReadWord() {
    const size_t Start = Pos;
    while (Pos < S.size() && !IsWhiteSpace(S[Pos])) ++Pos;
    return S.substr(Start, Pos - Start);
  }
};

}  // namespace

// "4.6.0 NVIDIA 390.12" gives Major 4, Minor 6, Release 0 and VendorVersion "NVIDIA 390.12". Each
// early return leaves the remaining fields at their defaults, so VendorVersion stays empty unless
// all the numbers before it were read.
TGenericGLVersion::TGenericGLVersion(const std::string& VersionText) : VersionString(VersionText) {
  TParser P{VersionString};
  P.SkipWhiteSpace();
  if (!P.ReadNumber(Major)) return;
  P.SkipWhiteSpace();
  if (!P.At('.')) return;
  ++P.Pos;
  P.SkipWhiteSpace();
  if (!P.ReadNumber(Minor)) return;
  // Set as soon as the second dot is seen, before the digits after it are known to be there.
  ReleaseExists = P.At('.');
  if (ReleaseExists) {
    ++P.Pos;
    if (!P.ReadNumber(Release)) return;
  }
  P.SkipWhiteSpace();
  // Pos is at most the size of the text, so substr gives an empty string at the end and does not
  // throw.
  VendorVersion = VersionString.substr(P.Pos);
}

const char* VendorTypeToStr(TGLVendorType VendorType) {
  switch (VendorType) {
    case gvATI: return "ATI";
    case gvNvidia: return "Nvidia";
    case gvIntel: return "Intel";
    case gvImaginationTechnologies: return "Imagination Technologies";
    case gvQualcomm: return "Qualcomm";
    case gvArm: return "Arm";
    case gvOther: break;
  }
  return "Other";
}

namespace {

// Spaces are accepted around both dots, and text after the numbers is ignored: "390.12" gives 390,
// 12 and 0. A number that can't be read leaves its variable as the caller set it.
void ReadVendorNumbers(TParser& P, int32_t& VMajor, int32_t& VMinor, int32_t& VRelease) {
  P.SkipWhiteSpace();
  if (!P.ReadNumber(VMajor)) return;
  P.SkipWhiteSpace();
  if (!P.At('.')) return;
  ++P.Pos;
  P.SkipWhiteSpace();
  if (!P.ReadNumber(VMinor)) return;
  P.SkipWhiteSpace();
  if (P.At('.')) {
    ++P.Pos;
    P.SkipWhiteSpace();
    P.ReadNumber(VRelease);
  } else {
    VRelease = 0;
  }
}

}  // namespace

TGLVersion::TGLVersion(const std::string& VersionText, const std::string& VendorText,
                       const std::string& RendererText)
    : TGenericGLVersion(VersionText) {
  // The base has already parsed the empty text by now, which only left its defaults in place.
  if (VersionString.empty()) throw EGLVersionError("Cannot initialize TGLVersion before OpenGL context is open");

  // The driver's own version, from the vendor-specific part.
  const std::string& V = VendorVersion;
  // The size test comes first because front and back need a non-empty string.
  if (V.size() >= 2 && V.front() == '(' && V.back() == ')') {
    const std::string Inner = V.substr(1, V.size() - 2);
    TParser P{Inner};
    // The first word inside the parentheses is dropped: "(3.1 Mesa 10.1.3)" gives Mesa with 10, 1,
    // 3. Without "Mesa" as the second word the vendor numbers stay 0.
    P.ReadWord();
    P.SkipWhiteSpace();
    Mesa = SameText(P.ReadWord(), "Mesa");
    if (Mesa) ReadVendorNumbers(P, VendorMajor, VendorMinor, VendorRelease);
  } else {
    TParser P{V};
    static const std::string CompatibilityProfile = "(Compatibility Profile)";
    // The prefix has to go before the word test, so that "(Compatibility Profile) Mesa 20.0.8"
    // still has Mesa as its first word.
    if (HasPrefix(CompatibilityProfile, V, true)) {
      P.Pos = CompatibilityProfile.size();
      P.SkipWhiteSpace();
    }
    Mesa = SameText(P.ReadWord(), "Mesa");
    while (P.Pos + 1 < V.size() && !IsDigit(V[P.Pos])) ++P.Pos;
    ReadVendorNumbers(P, VendorMajor, VendorMinor, VendorRelease);
  }

  Vendor = VendorText;
  Renderer = RendererText;

  if (HasPrefix("NVIDIA", Vendor, true))
    VendorType = gvNvidia;
  else if (Vendor == "ATI Technologies Inc." || Vendor == "ATI")
    VendorType = gvATI;
  else if (HasPrefix("Intel", Vendor, true))
    VendorType = gvIntel;
  else if (Vendor == "Imagination Technologies")
    VendorType = gvImaginationTechnologies;
  else if (Vendor == "Qualcomm")
    VendorType = gvQualcomm;
  else if (SameText(Vendor, "Arm"))
    VendorType = gvArm;
  else
    VendorType = gvOther;

  Fglrx = false;

  // The flags below need VendorType and the vendor numbers already set. An Intel driver whose
  // version could not be read counts as 0.0.0 and so as older than 9.0.0, which turns these
  // workarounds on.
  BuggyFBOCubeMap = VendorType == gvIntel && !VendorVersionAtLeast(9, 0, 0);
  BuggyGenerateCubeMap =
      VendorType == gvIntel && SameText(Renderer, "Intel(R) HD Graphics 4000") && !VendorVersionAtLeast(9, 0, 0);
  BuggyVBO = Vendor == "Intel" && Renderer == "Intel Cantiga" && !AtLeast(1, 6);
  BuggyFBOMultiSampling =
      (VendorType == gvATI && (HasPrefix("AMD Radeon HD 6", Renderer, true) || HasPrefix("AMD Radeon HD6", Renderer, true))) ||
      (VendorType == gvIntel && !VendorVersionAtLeast(9, 18, 10));
  BuggySwapNonStandardViewport = Fglrx;
  BuggyDepth32 = Mesa && VendorMajor == 8 && VendorMinor == 0 && Vendor == "VMware, Inc." &&
                 HasPrefix("Gallium 0.4 on llvmpipe", Renderer, true);
  BuggyGLSLFrontFacing = Mesa && VendorMajor == 10 && Major == 3;
  BuggyGLSLReadVarying = false;
  BuggyTextureSizeAbove2048 = false;
  BuggyShaderBumpMappingNumSteps = false;
}

// Compares in order of major, minor, release: 9.17.99 is below 9.18.10 because 17 < 18 decides
// before the release is looked at.
bool TGLVersion::VendorVersionAtLeast(int32_t A, int32_t B, int32_t C) const {
  return std::tie(VendorMajor, VendorMinor, VendorRelease) >= std::tie(A, B, C);
}

namespace {
std::unique_ptr<TGLVersion>& GLVersionHolder() {
  static std::unique_ptr<TGLVersion> Holder;
  return Holder;
}
}  // namespace

TGLVersion* GLVersion() { return GLVersionHolder().get(); }
// The previous object is destroyed here, so pointers obtained earlier from GLVersion must not be
// kept across this call.
void SetGLVersion(std::unique_ptr<TGLVersion> Value) { GLVersionHolder() = std::move(Value); }

}  // namespace tavrel
