// XPM images (read and written) and ZSoft PCX images (read).
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelUtils.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel::imagecodecs {

namespace {

// The quoted C strings of an XPM file, in order.
std::vector<std::string> XpmStrings(const std::vector<uint8_t>& D) {
  // Comments are skipped only between strings. Inside quotes the string branch consumes everything
  // up to the next quote, so a pixel row or colour key containing a slash and a star stays whole.
  std::vector<std::string> Result;
  size_t I = 0;
  while (I < D.size()) {
    if (D[I] == '/' && I + 1 < D.size() && D[I + 1] == '*') {
      I += 2;
      while (I + 1 < D.size() && !(D[I] == '*' && D[I + 1] == '/')) ++I;
      I += 2;
    } else if (D[I] == '"') {
      const size_t Start = ++I;
      while (I < D.size() && D[I] != '"') ++I;
      if (I >= D.size()) throw EInvalidImageFormat("Invalid XPM image: unterminated string");
      Result.emplace_back(reinterpret_cast<const char*>(D.data()) + Start, I - Start);
      ++I;
    } else {
      ++I;
    }
  }
  return Result;
}

// Takes Value by copy because it is lowercased in place. On false Color is left as it was, and
// LoadXPM goes on to the next token that could hold a colour.
bool ParseXpmColor(std::string Value, TVector4Byte& Color) {
  for (char& C : Value)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  if (Value == "none" || Value == "#transparent") {
    Color = {0, 0, 0, 0};
    return true;
  }
  if (!Value.empty() && Value[0] == '#') {
    const std::string H = Value.substr(1);
    // Three components of equal length, 1 to 4 hex digits each, so 3, 6, 9 or 12 digits pass.
    if (H.size() % 3 != 0 || H.empty() || H.size() > 12) return false;
    const size_t N = H.size() / 3;
    uint8_t C[3];
    for (int K = 0; K < 3; ++K) {
      uint32_t V = 0;
      for (size_t J = 0; J < N; ++J) {
        const char Ch = H[K * N + J];
        const int Digit = Ch >= '0' && Ch <= '9' ? Ch - '0' : Ch >= 'a' && Ch <= 'f' ? Ch - 'a' + 10 : -1;
        if (Digit < 0) return false;
        V = V * 16 + uint32_t(Digit);
      }
      const uint32_t Max = (1u << (4 * N)) - 1;
      // Scales any digit count to 0..255 with rounding. For "#f80" Max is 15: f gives 255, 8 gives
      // (2040 + 7) / 15 = 136, and 0 gives 0. With four digits the product still fits 32 bits.
      C[K] = uint8_t((V * 255 + Max / 2) / Max);
    }
    Color = {C[0], C[1], C[2], 255};
    return true;
  }
  static const std::unordered_map<std::string, TVector4Byte> Named = {
      {"black", {0, 0, 0, 255}},       {"white", {255, 255, 255, 255}}, {"red", {255, 0, 0, 255}},
      {"green", {0, 255, 0, 255}},     {"blue", {0, 0, 255, 255}},      {"yellow", {255, 255, 0, 255}},
      {"cyan", {0, 255, 255, 255}},    {"magenta", {255, 0, 255, 255}}, {"gray", {190, 190, 190, 255}},
      {"grey", {190, 190, 190, 255}},
  };
  const auto It = Named.find(Value);
  if (It == Named.end()) return false;
  Color = It->second;
  return true;
}

}  // namespace

std::unique_ptr<TEncodedImage> LoadXPM(TStream& Stream, const TImageClasses&) {
  const std::vector<uint8_t> Data = ReadRest(Stream);
  const std::vector<std::string> S = XpmStrings(Data);
  if (S.empty()) throw EInvalidImageFormat("Invalid XPM image: no header");
  uint64_t W = 0, H = 0, NColors = 0, Cpp = 0;
  {
    const char* P = S[0].c_str();
    uint64_t* Fields[4] = {&W, &H, &NColors, &Cpp};
    // The fields come in the fixed order width, height, colours, characters per pixel, and text
    // after them is ignored. A field takes no more digits once it reaches 0xFFFFFFFF, which keeps
    // the later 64-bit sums and products from overflowing.
    for (uint64_t* F : Fields) {
      while (*P == ' ' || *P == '\t') ++P;
      if (*P < '0' || *P > '9') throw EInvalidImageFormat("Invalid XPM image: bad header");
      while (*P >= '0' && *P <= '9' && *F < 0xFFFFFFFFull) *F = *F * 10 + uint64_t(*P++ - '0');
    }
  }
  if (W == 0 || H == 0 || Cpp == 0 || Cpp > 8 || NColors == 0)
    throw EInvalidImageFormat("Invalid XPM image: bad header");
  // Every colour and pixel row is a string of the file: check the counts before allocating.
  if (S.size() < 1 + NColors + H) throw EInvalidImageFormat("Invalid XPM image: truncated data");
  // Clamped, not just cast: a width of 4294967297 would otherwise be cut to 1 and pass the check.
  CheckImageSize(uint32_t(std::min<uint64_t>(W, 0xFFFFFFFF)), uint32_t(std::min<uint64_t>(H, 0xFFFFFFFF)), 1, 4,
                 "TRGBAlphaImage");
  std::unordered_map<std::string, TVector4Byte> Colors;
  for (uint64_t K = 0; K < NColors; ++K) {
    const std::string& L = S[1 + K];
    if (L.size() < Cpp) throw EInvalidImageFormat("Invalid XPM image: bad colour line");
    // Tokens after the key: pairs of a context (c, m, g, g4, s) and a value; the colour context wins.
    std::vector<std::string> Tokens;
    // The key is cut off by length, not by splitting, because a space is a legal key character.
    size_t I = Cpp;
    while (I < L.size()) {
      while (I < L.size() && (L[I] == ' ' || L[I] == '\t')) ++I;
      const size_t Start = I;
      while (I < L.size() && L[I] != ' ' && L[I] != '\t') ++I;
      if (I > Start) Tokens.push_back(L.substr(Start, I - Start));
    }
    TVector4Byte Color{0, 0, 0, 255};
    bool Found = false;
    for (size_t T = 0; T + 1 < Tokens.size() && !Found; ++T)
      if (Tokens[T] == "c") {
        // A value may be several words ("light blue"); join until the next context key.
        std::string Value = Tokens[T + 1];
        Found = ParseXpmColor(Value, Color);
      }
    // Without a readable "c" colour, the first readable gray, mono or 4-level gray value in line
    // order is used.
    for (size_t T = 0; T + 1 < Tokens.size() && !Found; ++T)
      if (Tokens[T] == "g" || Tokens[T] == "m" || Tokens[T] == "g4") Found = ParseXpmColor(Tokens[T + 1], Color);
    if (!Found) throw EInvalidImageFormat("Invalid XPM image: unknown colour in \"" + L + "\"");
    // A key defined twice keeps its last colour.
    Colors[L.substr(0, Cpp)] = Color;
  }
  auto Image = std::make_unique<TRGBAlphaImage>(uint32_t(W), uint32_t(H));
  for (uint64_t Y = 0; Y < H; ++Y) {
    const std::string& Row = S[1 + NColors + Y];
    // Longer rows are accepted and their tail ignored. The check keeps each substr below inside
    // the row: with 2 characters per pixel, pixel 3 is read from offset 6.
    if (Row.size() < W * Cpp) throw EInvalidImageFormat("Invalid XPM image: pixel row too short");
    TVector4Byte* Out = Image->RowPtr(uint32_t(H - 1 - Y));
    for (uint64_t X = 0; X < W; ++X) {
      const auto It = Colors.find(Row.substr(X * Cpp, Cpp));
      if (It == Colors.end()) throw EInvalidImageFormat("Invalid XPM image: pixel of an undefined colour");
      Out[X] = It->second;
    }
  }
  return Image;
}

void SaveXPM(const TEncodedImage& Encoded, TStream& Stream) {
  const TTavrelImage* Image = &ImageToSave(Encoded);
  const std::unique_ptr<TTavrelImage> Converted = ConvertForSaving(*Image, TRGBAlphaImage::StaticClass());
  const TRGBAlphaImage& Rgba = static_cast<const TRGBAlphaImage&>(*Converted);
  // Colours in order of first use; alpha below 128 is transparent ("None").
  auto Key = [](const TVector4Byte& P) {
    // Opaque keys reach at most 0xFFFFFF, so the marker for transparent cannot collide with white.
    // Pixels below the alpha limit share one key whatever their colour, and so take one palette
    // entry.
    return P.W < 128 ? 0xFFFFFFFFu : uint32_t(P.X) << 16 | uint32_t(P.Y) << 8 | P.Z;
  };
  std::unordered_map<uint32_t, uint32_t> Index;
  std::vector<uint32_t> Order;
  for (size_t K = 0; K < Rgba.PixelCount(); ++K) {
    const uint32_t C = Key(Rgba.Pixels()[K]);
    // emplace reports true only for a new colour, so Index and Order stay inverse to each other:
    // Order[Index[C]] is C.
    if (Index.emplace(C, uint32_t(Order.size())).second) Order.push_back(C);
  }
  static const char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.#";
  uint32_t Cpp = 1;
  // The smallest code length that fits: 64 colours need 1 character, 65 need 2 and 4097 need 3.
  for (uint64_t Capacity = 64; Capacity < Order.size(); Capacity *= 64) ++Cpp;
  auto Code = [&](uint32_t N) {
    std::string S(Cpp, 'a');
    // Writes N in base 64, highest digit first, padded with 'a' to the fixed width readers rely
    // on. With Cpp 2, colour 65 becomes "bb" and colour 1 becomes "ab". The alphabet has no quote
    // or backslash, which would break the C string.
    for (uint32_t K = 0; K < Cpp; ++K, N /= 64) S[Cpp - 1 - K] = Alphabet[N % 64];
    return S;
  };
  std::string Out = "/* XPM */\nstatic char *image[] = {\n";
  Out += Format("\"%d %d %d %d\",\n", Rgba.Width(), Rgba.Height(), uint32_t(Order.size()), Cpp);
  for (uint32_t N = 0; N < Order.size(); ++N) {
    const uint32_t C = Order[N];
    Out += '"';
    Out += Code(N);
    Out += " c ";
    Out += C == 0xFFFFFFFFu ? std::string("None") : std::string("#").append(IntToHex(C, 6));
    Out += "\",\n";
  }
  // XPM rows run from the top, image rows from the bottom, so this counts down. Row 0 is therefore
  // the last string and gets no comma.
  for (uint32_t Y = Rgba.Height(); Y-- > 0;) {
    Out += "\"";
    const TVector4Byte* Row = Rgba.RowPtr(Y);
    for (uint32_t X = 0; X < Rgba.Width(); ++X) Out += Code(Index[Key(Row[X])]);
    Out += Y == 0 ? "\"\n" : "\",\n";
  }
  Out += "};\n";
  Stream.WriteBuffer(Out.data(), int64_t(Out.size()));
}

std::unique_ptr<TEncodedImage> LoadPCX(TStream& Stream, const TImageClasses&) {
  const std::vector<uint8_t> D = ReadRest(Stream);
  if (D.size() < 128 || D[0] != 10 || D[2] != 1) throw EInvalidImageFormat("Invalid PCX image header");
  const uint32_t Bpp = D[3], Planes = D[65], BytesPerLine = Le16(&D[66]);
  const uint16_t XMin = Le16(&D[4]), YMin = Le16(&D[6]), XMax = Le16(&D[8]), YMax = Le16(&D[10]);
  if (XMax < XMin || YMax < YMin) throw EInvalidImageFormat("Invalid PCX image size");
  // The bounds are inclusive: 0 to 319 is 320 pixels.
  const uint32_t W = uint32_t(XMax - XMin) + 1, H = uint32_t(YMax - YMin) + 1;
  const bool Palette8 = Bpp == 8 && Planes == 1, Rgb = Bpp == 8 && (Planes == 3 || Planes == 4),
             Mono = Bpp == 1 && Planes == 1;
  // 16 colours from the header's palette: 4 planes of 1 bit (EGA) or 1 plane of 4 bits.
  const bool Planar16 = Bpp == 1 && Planes == 4, Packed16 = Bpp == 4 && Planes == 1;
  if (!Palette8 && !Rgb && !Mono && !Planar16 && !Packed16)
    throw EInvalidImageFormat(Format("Unsupported PCX image: %d bits per pixel in %d planes", Bpp, Planes));
  // Makes sure one plane's line covers the full width, which the unchecked Line indexing below
  // depends on. A 1-bit image 10 pixels wide needs 2 bytes, as 1 byte holds only 8.
  if (uint64_t(BytesPerLine) * 8 < uint64_t(W) * Bpp) throw EInvalidImageFormat("Invalid PCX image: short lines");
  const uint64_t LineBytes = uint64_t(BytesPerLine) * Planes;
  // A run of two bytes gives at most 63 bytes: the data must hold at least 2 / 63 of the lines
  // before the image is allocated.
  if ((LineBytes * H * 2 + 62) / 63 > D.size() - 128) throw EInvalidImageFormat("Invalid PCX image: truncated data");
  CheckImageSize(W, H, 1, Planes == 4 ? 4 : 3, "TRGBImage");
  std::vector<uint8_t> Line(static_cast<size_t>(LineBytes));
  size_t Pos = 128;
  const uint8_t* Pal = nullptr;
  if (Palette8) {
    // The 256-colour palette sits at the very end of the file: a marker byte of 12, then 256 * 3 =
    // 768 bytes.
    if (D.size() < 128 + 769 || D[D.size() - 769] != 12) throw EInvalidImageFormat("Invalid PCX image: no palette");
    Pal = &D[D.size() - 768];
  }
  const uint8_t* Pal16 = &D[16];
  std::unique_ptr<TTavrelImage> Image = Rgb && Planes == 4 ? TRGBAlphaImage::StaticClass().Create(W, H)
                                                           : TRGBImage::StaticClass().Create(W, H);
  const uint32_t PS = Image->PixelSize();
  for (uint32_t Y = 0; Y < H; ++Y) {
    size_t N = 0;
    while (N < Line.size()) {
      if (Pos >= D.size()) throw EInvalidImageFormat("Invalid PCX image: truncated data");
      uint8_t B = D[Pos++];
      size_t Count = 1;
      // Both top bits set mean a run whose length is in the low six bits: C5 07 gives five bytes
      // of 7. Plain values of C0 and above therefore have to be stored as runs of one.
      if ((B & 0xC0) == 0xC0) {
        Count = B & 0x3F;
        if (Pos >= D.size()) throw EInvalidImageFormat("Invalid PCX image: truncated data");
        B = D[Pos++];
      }
      // A run is cut at the end of the line; the next line starts with the next byte of the file.
      for (; Count > 0 && N < Line.size(); --Count) Line[N++] = B;
    }
    uint8_t* Out = Image->RowPtr(H - 1 - Y);
    for (uint32_t X = 0; X < W; ++X, Out += PS) {
      if (Palette8) {
        std::memcpy(Out, Pal + 3 * Line[X], 3);
      } else if (Planar16) {
        uint32_t Index = 0;
        // Each plane gives one bit of the index, plane 0 the lowest. Pixel 10 is bit 5 of byte 1
        // in each plane; if it is set in planes 0 and 2, the index is 5 and its colour starts 15
        // bytes into the palette.
        for (uint32_t P = 0; P < 4; ++P) Index |= uint32_t((Line[size_t(P) * BytesPerLine + X / 8] >> (7 - X % 8)) & 1) << P;
        std::memcpy(Out, Pal16 + 3 * Index, 3);
      } else if (Packed16) {
        // The left pixel is in the high half: 3A gives index 3, then 10.
        std::memcpy(Out, Pal16 + 3 * ((Line[X / 2] >> (X % 2 ? 0 : 4)) & 15), 3);
      } else if (Mono) {
        const uint8_t V = (Line[X / 8] >> (7 - X % 8)) & 1 ? 255 : 0;
        Out[0] = Out[1] = Out[2] = V;
      } else {
        // A line holds the full red plane, then green, blue and perhaps alpha, so the components
        // of a pixel are BytesPerLine apart.
        for (uint32_t P = 0; P < Planes; ++P) Out[P] = Line[size_t(P) * BytesPerLine + X];
      }
    }
  }
  return Image;
}

}  // namespace tavrel::imagecodecs
