/*
 * Builds the objects of the glTF document model and moves binary data in and out of them.
 * Constructors create the nested parts together with their parent and pass the same document
 * pointer down, so a fresh accessor, camera or material already has its parts. Image bytes come
 * from a URI or from a slice of a buffer, found through the document's lists; the buffer's bytes
 * lie in its own stream or in memory set in place. The Base64 routines convert between bytes and
 * text, and embedding a buffer uses the encoder to make a data URI.
 */
#include "loaders/gltf/TavrelGltfModel.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "files/TavrelUriUtils.h"

namespace tavrel {

// Both members start as empty JSON objects, not as JSON null.
TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject(TGltfDocument* ADocument)
    : TGltfBaseObject(ADocument),
      Extensions(std::make_unique<TGltfJson>(TGltfJson::object())),
      Extras(std::make_unique<TGltfJson>(TGltfJson::object())) {}

TGltfBaseExtensionsExtrasObject::~TGltfBaseExtensionsExtrasObject() = default;

TGltfAccessor::TGltfAccessor(TGltfDocument* ADocument)
    : TGltfBaseExtensionsExtrasObject(ADocument), Sparse(std::make_unique<TGltfAccessorSparse>(ADocument)) {}

TGltfAccessor::~TGltfAccessor() = default;

// Multiplied by ComponentSizeOf this gives the unpadded size of one element: a Vec3 of Float is 3
// * 4 = 12 bytes. Other types give 0, so check before dividing by it.
int32_t TGltfAccessor::ComponentsOf(TType Type) {
  switch (Type) {
    case TType::Scalar:
      return 1;
    case TType::Vec2:
      return 2;
    case TType::Vec3:
      return 3;
    case TType::Vec4:
    case TType::Mat2:
      return 4;
    case TType::Mat3:
      return 9;
    case TType::Mat4:
      return 16;
    default:
      return 0;
  }
}

int32_t TGltfAccessor::ComponentSizeOf(TComponentType Type) {
  switch (Type) {
    case TComponentType::SignedByte:
    case TComponentType::UnsignedByte:
      return 1;
    case TComponentType::SignedShort:
    case TComponentType::UnsignedShort:
      return 2;
    case TComponentType::UnsignedInt:
    case TComponentType::Float:
      return 4;
    default:
      return 0;
  }
}

TGltfAccessorSparse::TGltfAccessorSparse(TGltfDocument* ADocument)
    : TGltfBaseExtensionsExtrasObject(ADocument),
      Indices(std::make_unique<TGltfAccessorSparseIndices>(ADocument)),
      Values(std::make_unique<TGltfAccessorSparseValues>(ADocument)) {}

TGltfAnimationChannel::TGltfAnimationChannel(TGltfDocument* ADocument)
    : TGltfBaseExtensionsExtrasObject(ADocument), Target(std::make_unique<TGltfAnimationChannelTarget>(ADocument)) {}

TGltfCamera::TGltfCamera(TGltfDocument* ADocument)
    : TGltfBaseExtensionsExtrasObject(ADocument),
      Orthographic(std::make_unique<TGltfCameraOrthographic>(ADocument)),
      Perspective(std::make_unique<TGltfCameraPerspective>(ADocument)) {}

TGltfMaterialPBRMetallicRoughness::TGltfMaterialPBRMetallicRoughness(TGltfDocument* ADocument)
    : TGltfBaseExtensionsExtrasObject(ADocument),
      BaseColorTexture(std::make_unique<TGltfMaterialTexture>(ADocument)),
      MetallicRoughnessTexture(std::make_unique<TGltfMaterialTexture>(ADocument)) {}

// The factors are compared with a tolerance, so 0.99995 still counts as the default 1.
bool TGltfMaterialPBRMetallicRoughness::Empty() const {
  return BaseColorTexture->Empty() && MetallicRoughnessTexture->Empty() && std::fabs(RoughnessFactor - 1) < 0.0001f &&
         std::fabs(MetallicFactor - 1) < 0.0001f;
}

TGltfMaterial::TGltfMaterial(TGltfDocument* ADocument)
    : TGltfBaseExtensionsExtrasObject(ADocument),
      NormalTexture(std::make_unique<TGltfMaterialNormalTexture>(ADocument)),
      OcclusionTexture(std::make_unique<TGltfMaterialOcclusionTexture>(ADocument)),
      PBRMetallicRoughness(std::make_unique<TGltfMaterialPBRMetallicRoughness>(ADocument)),
      EmissiveTexture(std::make_unique<TGltfMaterialTexture>(ADocument)) {}

// A name alone makes the sampler non-empty, even when its filters and wrapping are the defaults.
bool TGltfSampler::Empty() const {
  return Name.empty() && MagFilter == TMagFilter::None && MinFilter == TMinFilter::None &&
         WrapS == TWrappingMode::Repeat && WrapT == TWrappingMode::Repeat;
}

// The document has no parent document, hence nullptr for the base. The default GetURI captures
// this, so a copy of that function must not be called after the document is gone.
TGltfDocument::TGltfDocument()
    : TGltfBaseExtensionsExtrasObject(nullptr),
      Asset(std::make_unique<TGltfAsset>(this)),
      GetURI([this](const std::string& URI) { return DefaultGetURI(URI); }) {}

TGltfDocument::~TGltfDocument() = default;

// The slash is added only when missing: "/m" and "/m/" both turn "a.bin" into "/m/a.bin".
std::unique_ptr<TStream> TGltfDocument::DefaultGetURI(const std::string& URI) const {
  std::string FileName = RootPath;
  if (FileName.empty() || FileName.back() != '/') FileName += '/';
  FileName += UrlDecode(URI);
  return std::make_unique<TFileStream>(FileName, fmOpenRead);
}

// ---------------------------------------------------------------------------------------------
// Base64

namespace {

constexpr char GltfBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of each character, -1 outside the alphabet.
struct TGltfBase64Table {
  int8_t Value[256];
  constexpr TGltfBase64Table() : Value() {
    // Marking all entries first leaves "=" at -1 too, which is what stops the decoding loop at the
    // padding.
    for (int I = 0; I < 256; ++I) Value[I] = -1;
    // The cast to uint8_t keeps the index non-negative where char is signed.
    for (int I = 0; I < 64; ++I) Value[static_cast<uint8_t>(GltfBase64Alphabet[I])] = static_cast<int8_t>(I);
  }
};
constexpr TGltfBase64Table GltfBase64Values;

}  // namespace

// Returns false for malformed text, before anything is written to Stream; empty text is valid and
// writes nothing. "TQ==" traced: T = 19 and Q = 16 give the 12 bits 1232, the top 8 are 77 ("M"),
// and the 4 left over are dropped.
bool Base64Decode(std::string_view Text, TStream& Stream) {
  if (Text.empty()) return true;
  if (Text.size() % 4 != 0) return false;
  std::vector<uint8_t> Bytes;
  Bytes.reserve(Text.size() / 4 * 3);
  uint32_t Bits = 0;
  int32_t BitCount = 0;
  size_t I = 0;
  for (; I < Text.size(); ++I) {
    const int8_t V = GltfBase64Values.Value[static_cast<uint8_t>(Text[I])];
    if (V < 0) break;
    Bits = (Bits << 6) | static_cast<uint32_t>(V);
    BitCount += 6;
    // Over four characters BitCount runs 6, 12 to 4, 10 to 2, 8 to 0, so one byte per character is
    // the most that can come out.
    if (BitCount >= 8) {
      BitCount -= 8;
      Bytes.push_back(static_cast<uint8_t>(Bits >> BitCount));
      Bits &= (1u << BitCount) - 1;
    }
  }
  // The loop stopped early, at the first character outside the alphabet.
  if (I < Text.size()) {
    // Only "=" or "==" may end the text.
    const size_t Rest = Text.size() - I;
    if (Text[I] != '=' || Rest > 2 || (Rest == 2 && Text[I + 1] != '=')) return false;
  }
  if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  return true;
}

// Bytes is not read when Length is 0 or less, so it may be null then. The result is sized up
// front, four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
std::string Base64Encode(const void* Bytes, int64_t Length) {
  const auto* P = static_cast<const uint8_t*>(Bytes);
  std::string Result;
  if (Length <= 0) return Result;
  Result.resize(static_cast<size_t>((Length + 2) / 3 * 4));
  char* Out = Result.data();
  int64_t I = 0;
  for (; I + 3 <= Length; I += 3) {
    const uint32_t V = uint32_t(P[I]) << 16 | uint32_t(P[I + 1]) << 8 | P[I + 2];
    *Out++ = GltfBase64Alphabet[V >> 18];
    *Out++ = GltfBase64Alphabet[(V >> 12) & 63];
    *Out++ = GltfBase64Alphabet[(V >> 6) & 63];
    *Out++ = GltfBase64Alphabet[V & 63];
  }
  // One or two bytes remain; the missing ones count as zero bits and show as "=". The single byte
  // 77 gives 19 and 16, hence "TQ==".
  if (I < Length) {
    const bool Two = I + 1 < Length;
    const uint32_t V = uint32_t(P[I]) << 16 | (Two ? uint32_t(P[I + 1]) << 8 : 0);
    *Out++ = GltfBase64Alphabet[V >> 18];
    *Out++ = GltfBase64Alphabet[(V >> 12) & 63];
    *Out++ = Two ? GltfBase64Alphabet[(V >> 6) & 63] : '=';
    *Out++ = '=';
  }
  return Result;
}

// Encodes the whole stream, whatever its position was, and leaves the position at the end.
std::string Base64EncodeStream(TStream& Stream) {
  Stream.SetPosition(0);
  if (auto* Memory = dynamic_cast<TMemoryStream*>(&Stream)) {
    // The memory is encoded directly without reading, so the position is moved by hand to match
    // the other path.
    Stream.SetPosition(Memory->Size());
    return Base64Encode(Memory->Memory(), Memory->Size());
  }
  std::vector<uint8_t> Bytes(static_cast<size_t>(Stream.Size()));
  if (!Bytes.empty()) Stream.ReadBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  return Base64Encode(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

uint64_t TGltfBuffer::BytesSize() const {
  // A memory stream's size is its storage's, whatever its constness.
  return FInPlace ? FInPlaceSize : static_cast<uint64_t>(const_cast<TMemoryStream&>(Data).Data().size());
}

// Memory is not copied: it must stay valid as long as the buffer uses it. Passing nullptr makes
// the buffer fall back to Data, which is empty after this call.
void TGltfBuffer::SetBytesInPlace(const uint8_t* Memory, uint64_t Size) {
  Data.Clear();
  // Swapping with an empty vector also gives back the capacity.
  std::vector<uint8_t>().swap(Data.Data());
  FInPlace = Memory;
  FInPlaceSize = Size;
}

// Encodes Data, so the bytes must be there and not in memory set in place. Data keeps its content,
// but its position moves to the end.
void TGltfBuffer::SetEmbeddedResourceData() {
  URI = "data:application/octet-stream;base64," + Base64EncodeStream(Data);
}

// A negative BufferView means the image is loaded from URI. Otherwise both indices and the byte
// range are checked before Stream is touched, and a bad one raises EInOutError.
void TGltfImage::GetResourceData(TStream& Stream) const {
  if (BufferView < 0) {
    Document->LoadURISource(URI, Stream);
    return;
  }
  if (BufferView >= Document->BufferViews.Count()) throw EInOutError("I/O error");
  const TGltfBufferView& View = *Document->BufferViews[BufferView];
  if (View.Buffer < 0 || View.Buffer >= Document->Buffers.Count()) throw EInOutError("I/O error");
  const TGltfBuffer& Buffer = *Document->Buffers[View.Buffer];
  const uint64_t Size = Buffer.BytesSize();
  // Subtracting avoids the overflow that ByteOffset + ByteLength could have. With Size 10 and
  // ByteOffset 8, a ByteLength of 3 exceeds the 2 bytes left and is refused.
  if (View.ByteOffset > Size || View.ByteLength > Size - View.ByteOffset) throw EInOutError("I/O error");
  if (View.ByteLength == 0) return;
  Stream.WriteBuffer(Buffer.Bytes() + View.ByteOffset, static_cast<int64_t>(View.ByteLength));
  // Steps back over the bytes just written, so the caller can read the image from its first byte.
  Stream.Seek(-static_cast<int64_t>(View.ByteLength), soCurrent);
}

}  // namespace tavrel
