/*
 * Builds the memory layout of one shape's per-vertex data and keeps its two blocks sized to match.
 * The Add... methods widen a block's item and record where the new value starts; SetCount then
 * multiplies the item sizes by the vertex count and allocates. Both paths meet in ResizeBlocks,
 * which works from the current count and item sizes. FreeData drops the storage but leaves the
 * count, offsets and descriptions behind, and from then on adding a value changes the layout
 * alone.
 */
#include "scene/TavrelInternalGeometryArrays.h"

#include <new>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "math/TavrelTriangles.h"

namespace tavrel {

namespace {

// Two vectors of three 4-byte floats; the normal's offset of 12 in the header relies on this
// split.
constexpr int32_t GeometryArraysPositionNormalSize = 24;
constexpr int32_t GeometryArraysTangentSize = 16;
constexpr int32_t GeometryArraysFogCoordSize = 4;
constexpr int32_t GeometryArraysSkinSize = 16;

const char* GeometryArraysBoolText(bool Value) { return Value ? "True" : "False"; }

}  // namespace

const char* GeometryAttribTypeName(TGeometryAttribType AttribType) {
  switch (AttribType) {
    case gaFloat: return "float";
    case gaVector2: return "vec2";
    case gaVector3: return "vec3";
    case gaVector4: return "vec4";
    case gaMatrix3: return "mat3";
    case gaMatrix4: return "mat4";
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  throw EInternalError::CreateFormat("GeometryAttribTypeName: %d", static_cast<int>(AttribType));
}

int32_t GeometryAttribTypeSize(TGeometryAttribType AttribType) {
  switch (AttribType) {
    case gaFloat: return 4;
    case gaVector2: return 8;
    case gaVector3: return 12;
    case gaVector4: return 16;
    // Nine floats with no padding between columns: 9 x 4 = 36.
    case gaMatrix3: return 36;
    case gaMatrix4: return 64;
  }
  throw EInternalError::CreateFormat("GeometryAttribTypeSize: %d", static_cast<int>(AttribType));
}

// -- TGeometryAttribList

TGeometryAttrib* TGeometryAttribList::Add(std::unique_ptr<TGeometryAttrib> Item) {
  FItems.push_back(std::move(Item));
  // The vector holds pointers, so this address stays good when later additions move the vector's
  // own storage.
  return FItems.back().get();
}

TGeometryAttrib* TGeometryAttribList::Find(const std::string& Name) const {
  for (const auto& Item : FItems)
    if (Item->Name == Name) return Item.get();
  return nullptr;
}

// -- TGeometryArrays

TGeometryArrays::TGeometryArrays() : FCoordinateSize(GeometryArraysPositionNormalSize) {}

// Defined here because the header only forward-declares TFaceIndexList, and unique_ptr needs the
// complete type to delete Faces.
TGeometryArrays::~TGeometryArrays() = default;

void TGeometryArrays::ResizeBlocks() {
  const auto Resize = [this](TBlock& Block, int64_t& Size, int32_t ItemSize) {
    // Widened before multiplying: 40-byte items for 60,000,000 vertices take 2,400,000,000 bytes,
    // more than int32_t holds.
    const int64_t NewSize = static_cast<int64_t>(ItemSize) * FCount;
    if (NewSize == Size) return;
    // Freed explicitly, as realloc with size 0 behaves differently between C libraries. A shape
    // without attributes thus has a null attribute block.
    if (NewSize == 0) {
      Block.reset();
    } else {
      void* P = std::realloc(Block.get(), static_cast<size_t>(NewSize));
      // A failed realloc leaves the old storage intact, and Block still owns it.
      if (!P) throw std::bad_alloc();
      (void)Block.release();  // realloc took the old storage
      Block.reset(static_cast<uint8_t*>(P));
    }
    Size = NewSize;
  };
  Resize(FCoordinateArray, FCoordinateArraySize, FCoordinateSize);
  Resize(FAttributeArray, FAttributeArraySize, FAttributeSize);
}

void TGeometryArrays::SetCount(int32_t NewCount) {
  if (NewCount < 0) RaiseArgumentOutOfRange();
  // Leaves before the index fields are refreshed, so Indexes must be in place before the call that
  // changes the count.
  if (NewCount == FCount) return;
  // Set first, because ResizeBlocks reads FCount.
  FCount = NewCount;
  ResizeBlocks();
  FHasIndexes = Indexes != nullptr;
  FIndexesCount = FHasIndexes ? static_cast<int32_t>(Indexes->Count()) : 0;
}

// The old item size is the new value's offset. RGB colour, fog coordinate and a vec2 added in turn
// land at 0, 12 and 16, giving a 24-byte item.
int32_t TGeometryArrays::AddAttribute(int32_t Width) {
  const int32_t Offset = FAttributeSize;
  FAttributeSize += Width;
  // A value added once the blocks have items: keep the attribute block as long as its items,
  // so no address can lie beyond it (the earlier contents lose their meaning).
  if (FCount != 0 && !FDataFreed) ResizeBlocks();
  return Offset;
}

void TGeometryArrays::AddTangent() {
  if (FHasTangent) return;
  FHasTangent = true;
  FTangentOffset = FCoordinateSize;
  FCoordinateSize += GeometryArraysTangentSize;
  // The stride goes from 24 to 40 bytes but realloc moves no items, so vertex 1 is now looked up
  // at byte 40 while its old data still starts at 24. Positions and normals have to be written
  // after this.
  if (FCount != 0 && !FDataFreed) ResizeBlocks();
}

void TGeometryArrays::AddFogCoord() {
  if (FHasFogCoord) return;
  FHasFogCoord = true;
  FFogCoordOffset = AddAttribute(GeometryArraysFogCoordSize);
}

void TGeometryArrays::AddSkinWeights() {
  if (FHasSkinWeights) return;
  FHasSkinWeights = true;
  FSkinWeightsOffset = AddAttribute(GeometryArraysSkinSize);
}

void TGeometryArrays::AddSkinJoints() {
  if (FHasSkinJoints) return;
  FHasSkinJoints = true;
  FSkinJointsOffset = AddAttribute(GeometryArraysSkinSize);
}

void TGeometryArrays::AddColor(int32_t Mode, bool HasAlpha) {
  FColorMode = Mode;
  // There is no guard against a second call: RGB followed by RGBA on an empty item gives offsets 0
  // and then 12, and the item keeps both, 28 bytes.
  FColorOffset = AddAttribute(HasAlpha ? 16 : 12);
  FColorType = HasAlpha ? ctRgbAlpha : ctRgb;
}

void TGeometryArrays::AddTexCoord(TTexCoordGeneration Generation, uint8_t Dimensions, int32_t TextureUnit) {
  if (TextureUnit < 0) RaiseArgumentOutOfRange();
  if (Dimensions < 2 || Dimensions > 4)
    throw Exception(Format("Texture coordinates must have 2, 3 or 4 dimensions (%d requested for texture unit %d)",
                           Dimensions, TextureUnit));

  // Skipped units become null entries: asking for unit 3 first makes a list of four with 0 to 2
  // unallocated.
  if (TextureUnit >= TexCoordsCount()) FTexCoords.resize(static_cast<size_t>(TextureUnit) + 1);
  std::unique_ptr<TGeometryTexCoord>& Slot = FTexCoords[static_cast<size_t>(TextureUnit)];
  if (Slot) {
    if (Slot->Dimensions != Dimensions)
      throw Exception(
          Format("Texture unit %d is already allocated but for %d-dimensional tex coords (while %d requested)",
                 TextureUnit, Slot->Dimensions, Dimensions));
    if (Slot->Generation != Generation)
      throw Exception(Format(
          "Texture unit %d is already allocated but for different tex coords generation method", TextureUnit));
    return;
  }

  auto TexCoord = std::make_unique<TGeometryTexCoord>();
  TexCoord->Generation = Generation;
  TexCoord->Dimensions = Dimensions;
  // A generated unit keeps Offset 0, which does not refer to any stored value.
  if (Generation == tgExplicit) TexCoord->Offset = AddAttribute(4 * Dimensions);
  // Filled last, so if an allocation above throws, the unit still reads as unallocated.
  Slot = std::move(TexCoord);
}

void TGeometryArrays::AddTexCoordCopy(int32_t NewUnit, int32_t ExistingUnit) {
  const TGeometryTexCoord* Existing = TexCoords(ExistingUnit);
  if (!Existing) throw EInternalError::CreateFormat("AddTexCoordCopy: texture unit %d is not allocated", ExistingUnit);

  if (Existing->Generation != tgExplicit) {
    AddTexCoordGenerated(Existing->Generation, NewUnit);
    // The list may have grown, but the units themselves stay where they are.
    TGeometryTexCoord* Added = TexCoords(NewUnit);
    // The two are the same object when NewUnit equals ExistingUnit. Otherwise the vectors and
    // matrix are overwritten even if NewUnit was already allocated with the same generation.
    if (Added != Existing) {
      for (int I = 0; I < 3; ++I) Added->GenerationVectors[I] = Existing->GenerationVectors[I];
      Added->GenerationProjectorMatrix = Existing->GenerationProjectorMatrix;
    }
    return;
  }

  switch (Existing->Dimensions) {
    case 2: AddTexCoord2D(NewUnit); break;
    case 3: AddTexCoord3D(NewUnit); break;
    case 4: AddTexCoord4D(NewUnit); break;
    // AddTexCoord admits only 2 to 4, so this needs Dimensions to have been changed through the
    // pointer TexCoords hands out.
    default: throw EInternalError("TexCoords[ExistingTextureUnit].Dimensions?");
  }
}

TGeometryAttrib* TGeometryArrays::AddGLSLAttribute(TGeometryAttribType AttribType, const std::string& Name,
                                                   bool Internal) {
  // The name is the key: repeated requests share one attribute and one offset, so type and
  // Internal must match.
  if (TGeometryAttrib* Found = FAttribs.Find(Name)) {
    if (Found->AttribType != AttribType)
      throw Exception(Format(
          "GLSL attribute \"%s\" is already allocated but for different type (%s) than currently requested (%s)",
          Name, GeometryAttribTypeName(Found->AttribType), GeometryAttribTypeName(AttribType)));
    if (Found->Internal != Internal)
      throw Exception(Format(
          "GLSL attribute \"%s\" is already allocated but for different internal (%s) than currently requested (%s)",
          Name, GeometryArraysBoolText(Found->Internal), GeometryArraysBoolText(Internal)));
    return Found;
  }

  const int32_t Width = GeometryAttribTypeSize(AttribType);  // raises for an unknown type first
  auto Attrib = std::make_unique<TGeometryAttrib>();
  Attrib->Name = Name;
  Attrib->Internal = Internal;
  Attrib->AttribType = AttribType;
  Attrib->Offset = AddAttribute(Width);
  return FAttribs.Add(std::move(Attrib));
}

void TGeometryArrays::FreeData() {
  // Switches IndexesPtr from addresses to byte offsets (index 5 gives 20) and stops the Add...
  // methods from allocating blocks again.
  FDataFreed = true;
  Indexes.reset();
  FCoordinateArray.reset();
  FAttributeArray.reset();
  // Kept in step with the null blocks, since ResizeBlocks compares against these sizes to decide
  // whether to reallocate.
  FCoordinateArraySize = 0;
  FAttributeArraySize = 0;
  Faces.reset();
}

}  // namespace tavrel
