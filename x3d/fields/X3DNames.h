// Reversible encoding of any text as a valid X3D node name, the ambient intensity of a material
// from its colours, and the search of a texture file that a model names.
#pragma once

#include <string>
#include <string_view>

#include "math/TavrelVectors.h"

namespace tavrel {

// The prefix of encoded names.
inline constexpr std::string_view X3DEncodedNamePrefix = "TavrelEncoded_";

// False when the first byte may not start a name (0..32, " # ' ( ) , . : [ ] \ { } |, +, -,
// digits) or some byte may not appear in a name; the empty name is valid.
bool IsValidX3DName(std::string_view Name);
// Name unchanged when valid; else the prefix and Name with every code point above 127, every
// "$" and every forbidden byte written as "$" + decimal code point + "$".
std::string EncodeX3DName(std::string_view Name);
// The inverse of EncodeX3DName; names without the prefix come back unchanged. A broken escape
// warns and gives the text after the prefix undecoded.
std::string DecodeX3DName(std::string_view Name);
// True when Name starts with the prefix of encoded names.
inline bool IsEncodedX3DName(std::string_view Name) {
  return Name.substr(0, X3DEncodedNamePrefix.size()) == X3DEncodedNamePrefix;
}

// The same encoding for a name that stands as an XML element name (the type of a node), where
// "$" cannot: Name unchanged when it is an XML name of ASCII letters, digits, "_", "-", "." and
// ":" (not starting with a digit, "-" or ".") and does not start with the prefix; else the
// prefix and Name with every code point other than an ASCII letter, digit, "_" or "-" written as
// "." + decimal code point + ".".
std::string EncodeX3DXmlElementName(std::string_view Name);
// Its inverse, with the warnings of DecodeX3DName.
std::string DecodeX3DXmlElementName(std::string_view Name);

// The mean of Ambient[i] / Diffuse[i] over red, green and blue, where a diffuse component within
// 0.0001 of zero contributes 0.
float AmbientIntensity(const TVector3& Ambient, const TVector3& Diffuse);
float AmbientIntensity(const TVector4& Ambient, const TVector4& Diffuse);
inline float AmbientIntensityFromColors(const TVector3& Ambient, const TVector3& Diffuse) {
  return AmbientIntensity(Ambient, Diffuse);
}

// The URL, relative to ModelUrl's directory, to use for a texture the model names: the name
// (backslashes as slashes) in that directory, in "textures/" and in "Textures/", then the same
// with the name's last part, each ignoring letter case; the name itself when nothing is found.
std::string SearchTextureFile(const std::string& ModelUrl, const std::string& TextureName);

}  // namespace tavrel
