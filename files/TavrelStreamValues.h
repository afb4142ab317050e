// Numbers of fixed width read from and written to streams in a chosen byte order.
// Every read reads exactly the value's size (raising EReadError "Stream read error" when the
// stream ends first); every write writes exactly (EWriteError "Stream write error").
#pragma once

#include <cstdint>

#include "base/TavrelStreams.h"
#include "math/TavrelVectors.h"

namespace tavrel {

void StreamReadWord(TStream& Stream, uint16_t& Value);
void StreamReadLongWord(TStream& Stream, uint32_t& Value);
void StreamReadSmallInt(TStream& Stream, int16_t& Value);
void StreamReadLongInt(TStream& Stream, int32_t& Value);
void StreamReadSingle(TStream& Stream, float& Value);
void StreamReadDouble(TStream& Stream, double& Value);
// Two or three little-endian singles: X, Y (and Z).
void StreamReadVector2(TStream& Stream, TVector2& Value);
void StreamReadVector3(TStream& Stream, TVector3& Value);

void StreamReadWordBigEndian(TStream& Stream, uint16_t& Value);
void StreamReadLongWordBigEndian(TStream& Stream, uint32_t& Value);
void StreamReadSmallIntBigEndian(TStream& Stream, int16_t& Value);
void StreamReadLongIntBigEndian(TStream& Stream, int32_t& Value);
void StreamReadSingleBigEndian(TStream& Stream, float& Value);
void StreamReadDoubleBigEndian(TStream& Stream, double& Value);

// The little-endian form when LittleEndian, else the big-endian one.
void StreamReadWord(TStream& Stream, uint16_t& Value, bool LittleEndian);
void StreamReadLongWord(TStream& Stream, uint32_t& Value, bool LittleEndian);
void StreamReadSmallInt(TStream& Stream, int16_t& Value, bool LittleEndian);
void StreamReadLongInt(TStream& Stream, int32_t& Value, bool LittleEndian);
void StreamReadSingle(TStream& Stream, float& Value, bool LittleEndian);
void StreamReadDouble(TStream& Stream, double& Value, bool LittleEndian);

// Little-endian writes.
void StreamWriteLongWord(TStream& Stream, uint32_t Value);
void StreamWriteWord(TStream& Stream, uint16_t Value);

}  // namespace tavrel
