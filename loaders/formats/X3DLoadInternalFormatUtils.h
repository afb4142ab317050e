// Pieces the readers of the simple model formats (OBJ, STL, PLY, GEO, images) share: tokens of
// text lines, the root they build, room reserved only as far as the data can fill it, and their
// registration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "x3d/nodes/X3DNodesCache.h"

namespace tavrel {

class TStream;
class TX3DRootNode;

// The white space of the text formats: tab, line feed, carriage return and space.
inline bool IsFormatWhiteSpace(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

// The next run of non-white characters of Line from Pos on (white space before it skipped); Pos
// moves past it. Empty at the end of Line.
inline std::string_view NextFormatToken(std::string_view Line, size_t& Pos) {
  while (Pos < Line.size() && IsFormatWhiteSpace(Line[Pos])) ++Pos;
  const size_t Begin = Pos;
  while (Pos < Line.size() && !IsFormatWhiteSpace(Line[Pos])) ++Pos;
  return Line.substr(Begin, Pos - Begin);
}

// Line without the characters of codes 0 to 32 at both ends.
std::string_view TrimFormatLine(std::string_view Line);

// A decimal integer (StrToInt's rules), raising its conversion error.
int32_t FormatTokenToInt(std::string_view Token);
// A float with "." as decimal separator in single precision, raising StrToFloatWithDot's error.
float FormatTokenToSingle(std::string_view Token);

// The new root of a loaded model: to be saved as X3D 4.1.
TX3DRootNode* NewLoadedModelRoot(const std::string& BaseUrl);

// The bytes from the stream's position to its end; -1 when the stream cannot tell.
int64_t StreamBytesLeft(TStream& Stream);
// How many of Count declared items to make room for: all of them only when the data left (-1:
// unknown) can hold that many items of at least MinItemBytes each, else as many as it can hold
// (a few thousand when unknown). So a lying header never makes a big allocation.
int64_t ReservableCount(int64_t Count, int64_t BytesLeft, int64_t MinItemBytes);

// Registers a format of the loaders at its row of the formats table (nothing when its first MIME
// type is registered already).
void RegisterLoaderModelFormat(int32_t Row, std::vector<std::string> MimeTypes, const std::string& Caption,
                               std::vector<std::string> Extensions, TModelLoadFunction Load, bool ForceMemoryStream,
                               TModelSaveFunction Save = nullptr);

}  // namespace tavrel
