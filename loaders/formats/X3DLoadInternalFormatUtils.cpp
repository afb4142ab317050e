/*
 * Shared steps between a model's bytes and its graph, holding no state of their own.
 * StreamBytesLeft and ReservableCount work as a pair: the first gives -1 for a stream of unknown
 * length, and the second takes that same -1 as its unknown case.
 */
#include "loaders/formats/X3DLoadInternalFormatUtils.h"

#include <algorithm>

#include "base/TavrelStreams.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

std::string_view TrimFormatLine(std::string_view Line) {
  // The casts keep bytes from 128 up, such as those of UTF-8 letters, from being trimmed as
  // negative values where char is signed. A blank line ends with Begin == End and gives an empty
  // view.
  size_t Begin = 0, End = Line.size();
  while (Begin < End && static_cast<unsigned char>(Line[Begin]) <= 32) ++Begin;
  while (End > Begin && static_cast<unsigned char>(Line[End - 1]) <= 32) --End;
  return Line.substr(Begin, End - Begin);
}

int32_t FormatTokenToInt(std::string_view Token) {
  int32_t Value;
  if (TryStrToInt(Token, Value)) return Value;
  return StrToInt(Token);  // raises the conversion error
}

float FormatTokenToSingle(std::string_view Token) {
  float Value;
  if (TryStrToSingleWithDot(Token, Value)) return Value;
  return static_cast<float>(StrToFloatWithDot(Token));  // raises the conversion error
}

TX3DRootNode* NewLoadedModelRoot(const std::string& BaseUrl) {
  auto* Root = new TX3DRootNode(std::string(), BaseUrl);
  Root->HasForceVersion = true;
  Root->ForceVersion = TX3DVersion{4, 1};
  return Root;
}

int64_t StreamBytesLeft(TStream& Stream) {
  try {
    const int64_t Size = Stream.Size();
    const int64_t Position = Stream.Position();
    if (Size < 0 || Position < 0) return -1;
    // A position past the end gives 0, since a negative result would read as "unknown".
    return std::max<int64_t>(Size - Position, 0);
  } catch (const Exception&) {  // a stream that cannot seek
    return -1;
  }
}

int64_t ReservableCount(int64_t Count, int64_t BytesLeft, int64_t MinItemBytes) {
  constexpr int64_t UnknownDataReservation = 4096;
  if (Count <= 0) return 0;
  // The + 1 leaves room for a last item cut short, such as a line without its line end: 11 bytes
  // left at 6 per item give 11 / 6 + 1 = 2.
  const int64_t Fitting = BytesLeft < 0 ? UnknownDataReservation : BytesLeft / std::max<int64_t>(MinItemBytes, 1) + 1;
  return std::min(Count, Fitting);
}

void RegisterLoaderModelFormat(int32_t Row, std::vector<std::string> MimeTypes, const std::string& Caption,
                               std::vector<std::string> Extensions, TModelLoadFunction Load, bool ForceMemoryStream,
                               TModelSaveFunction Save) {
  // Has to come before MimeTypes is moved from below.
  if (!MimeTypes.empty() && FindModelFormat(MimeTypes[0])) return;
  TModelFormat F;
  F.MimeTypes = std::move(MimeTypes);
  F.FileFilterName = Caption;
  F.Extensions = std::move(Extensions);
  F.Load = std::move(Load);
  F.Save = std::move(Save);
  F.ForceMemoryStream = ForceMemoryStream;
  F.Row = Row;
  RegisterModelFormat(F);
}

}  // namespace tavrel
