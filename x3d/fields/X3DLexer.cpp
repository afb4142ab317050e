#include "x3d/fields/X3DLexer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/fields/X3DPlainNumbers.h"

namespace tavrel {

namespace {

const char* const TokenDescriptions[] = {
    "keyword", "name", "\"{\"", "\"}\"", "\"[\"", "\"]\"", "\"(\"", "\")\"", "\"|\"", "\",\"", "\".\"", "\":\"",
    "float", "integer", "string", "end of stream"};

// Keyword texts and the versions they are keywords in: bit 0 version 1 and below, bit 1
// version 2, bit 2 version 3 and above.
struct TKeywordInfo {
  const char* Text;
  uint8_t Versions;
  size_t Length;
};
constexpr TKeywordInfo Kw(const char* Text, uint8_t Versions) {
  return {Text, Versions, std::char_traits<char>::length(Text)};
}
constexpr TKeywordInfo Keywords[] = {
    Kw("DEF", 7),        Kw("EXTERNPROTO", 6), Kw("FALSE", 7),       Kw("IS", 6),         Kw("NULL", 6),
    Kw("PROTO", 6),      Kw("ROUTE", 6),       Kw("TO", 6),          Kw("TRUE", 7),       Kw("USE", 7),
    Kw("eventIn", 2),    Kw("eventOut", 2),    Kw("exposedField", 2), Kw("field", 2),     Kw("AS", 6),
    Kw("EXPORT", 6),     Kw("IMPORT", 6),      Kw("COMPONENT", 4),   Kw("META", 6),       Kw("PROFILE", 4),
    Kw("UNIT", 4),       Kw("inputOnly", 4),   Kw("outputOnly", 4),  Kw("inputOutput", 4), Kw("initializeOnly", 4)};
static_assert(sizeof(Keywords) / sizeof(Keywords[0]) == kwInitializeOnly + 1);

// The first characters of the keywords.
constexpr TSetOfChars KeywordFirstChars = [] {
  TSetOfChars S;
  for (const TKeywordInfo& K : Keywords) S.Include(K.Text[0]);
  return S;
}();

uint8_t VersionBit(const TX3DVersion& V) { return V.Major <= 1 ? 1 : (V.Major == 2 ? 2 : 4); }

// A signed decimal integer (optional sign, digits only) in 64 bits.
bool ParseInt64(std::string_view S, int64_t& Value) {
  if (!S.empty() && S[0] == '+') S.remove_prefix(1);
  if (S.empty() || S[0] == '+') return false;
  const auto R = std::from_chars(S.data(), S.data() + S.size(), Value);
  return R.ec == std::errc() && R.ptr == S.data() + S.size();
}

// A float text of the lexer (digits, ".", an exponent, a sign) with "." as separator in any locale.
bool ConvertFloat(std::string_view S, double& Value) {
  std::string_view T = S;
  if (!T.empty() && T[0] == '+') T.remove_prefix(1);
  if (T.empty() || T[0] == '+') return false;
  const auto R = std::from_chars(T.data(), T.data() + T.size(), Value, std::chars_format::general);
  if (R.ec == std::errc() && R.ptr == T.data() + T.size()) return true;
  // Beyond the range of doubles: infinity or zero, as the general conversion rounds them.
  if (R.ec == std::errc::result_out_of_range) return TryStrToFloatWithDot(S, Value);
  return false;
}

std::string InvalidIntegerMessage(std::string_view S) {
  return std::string("\"").append(S).append("\" is an invalid integer");
}
std::string InvalidFloatMessage(std::string_view S) {
  return std::string("\"").append(S).append("\" is an invalid float");
}

bool StartsWithIgnoringCase(std::string_view S, std::string_view Prefix) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Removes Prefix (compared without regard to ASCII case, optionally after a UTF-8 byte-order
// mark) from the start of Line; false when Line does not begin with it.
bool TakePrefix(std::string& Line, std::string_view Prefix) {
  if (StartsWithIgnoringCase(Line, Prefix)) {
    Line.erase(0, Prefix.size());
    return true;
  }
  if (Line.compare(0, Utf8Bom.size(), Utf8Bom) == 0 && StartsWithIgnoringCase(std::string_view(Line).substr(3), Prefix)) {
    Line.erase(0, Utf8Bom.size() + Prefix.size());
    return true;
  }
  return false;
}

bool IsBlank(char C) { return C == '\t' || C == '\n' || C == '\r' || C == ' '; }

}  // namespace

const char* X3DTokenDescription(TX3DToken Token) { return TokenDescriptions[Token]; }
const char* X3DKeywordText(TX3DKeyword Keyword) { return Keywords[Keyword].Text; }

bool IsX3DKeyword(std::string_view Name, const TX3DVersion& Version) {
  const uint8_t Bit = VersionBit(Version);
  for (const TKeywordInfo& K : Keywords)
    if ((K.Versions & Bit) && Name == K.Text) return true;
  return Version.Major >= 3 && (Name == "true" || Name == "false");
}

std::string X3DClassicName(std::string_view Name, const TX3DVersion& Version) {
  if (IsX3DKeyword(Name, Version)) return std::string(X3DEncodedNamePrefix) + std::string(Name);
  return EncodeX3DName(Name);
}

EX3DClassicReadError::EX3DClassicReadError(const TX3DLexer& Lexer, const std::string& Message)
    : EX3DError(Format("Error at line %d column %d: ", Lexer.Stream().Line(), Lexer.Stream().Column()) + Message) {}

// ---------------------------------------------------------------------------------------------
// Construction

TX3DLexer::TX3DLexer(TPeekCharStream* Stream, bool OwnsStream) {
  Init(Stream, OwnsStream);
  try {
    ReadSignature();
    SetupCharClasses();
    NextToken();
  } catch (...) {
    // No destructor runs for a failed construction: an owned stream is freed here.
    if (FOwnsStream) delete FStream;
    throw;
  }
}

TX3DLexer::TX3DLexer(TPeekCharStream* Stream, bool OwnsStream, const TX3DVersion& Version) {
  Init(Stream, OwnsStream);
  FVersion = Version;
  SetupCharClasses();
  try {
    NextToken();
  } catch (...) {
    if (FOwnsStream) delete FStream;
    throw;
  }
}

std::unique_ptr<TX3DLexer> TX3DLexer::CreateForString(std::string_view Text, const TX3DVersion& Version) {
  auto Owned = std::make_unique<std::string>(Text);
  // The buffer need not be larger than the text.
  const uint32_t BufferSize =
      static_cast<uint32_t>(std::min<size_t>(std::max<size_t>(Owned->size(), 1), TBufferedReadStream::DefaultBufferSize));
  auto* Stream = new TBufferedReadStream(
      std::make_unique<TReadOnlyMemoryStream>(Owned->data(), static_cast<int64_t>(Owned->size())), BufferSize);
  auto Lexer = std::make_unique<TX3DLexer>(Stream, true, Version);
  Lexer->FOwnedText = std::move(Owned);
  return Lexer;
}

TX3DLexer::~TX3DLexer() {
  if (FOwnsStream) delete FStream;
}

void TX3DLexer::Init(TPeekCharStream* Stream, bool OwnsStream) {
  FStream = Stream;
  FOwnsStream = OwnsStream;
  FBuffered = dynamic_cast<TBufferedReadStream*>(Stream);
}

void TX3DLexer::ReadSignature() {
  std::string Line = FStream->ReadUpto(TSetOfChars{'\r', '\n'});
  if (Line.size() < 2) LexerError("Unexpected end of file on the signature line");
  if (static_cast<uint8_t>(Line[0]) == 0x1F && static_cast<uint8_t>(Line[1]) == 0x8B)
    throw EGzipCompressed("Stream is compressed by gzip");
  if (FStream->ReadChar() < 0) LexerError("Unexpected end of file on the 1st line");

  bool CheckEncoding = false;
  if (TakePrefix(Line, "#Inventor ")) {
    FVersion = {0, 0};
    if (!StartsWithIgnoringCase(Line, "V1.0 ascii"))
      LexerError(Format("Inventor format detected, version \"%s\", but only Inventor 1.0 ascii files are supported",
                        Line));
  } else if (TakePrefix(Line, "#VRML V1.0 ")) {
    FVersion = {1, 0};
    if (!StartsWithIgnoringCase(Line, "ascii"))
      LexerError("Wrong VRML 1.0 signature: VRML 1.0 files must have \"ascii\" encoding");
  } else if (TakePrefix(Line, "#VRML Draft #2 V2.0 ") || TakePrefix(Line, "#VRML V2.0 ")) {
    FVersion = {2, 0};
    CheckEncoding = true;
  } else if (TakePrefix(Line, "#X3D ")) {
    size_t P = 0;
    while (P < Line.size() && IsBlank(Line[P])) ++P;
    if (P >= Line.size() || Line[P] != 'V')
      LexerError("Inventor / VRML / X3D Incorrect signature: Expected \"V\" and version number");
    ++P;
    auto ReadNumber = [&](const char* What) {
      const size_t Start = P;
      while (P < Line.size() && Line[P] >= '0' && Line[P] <= '9') ++P;
      int32_t Value = 0;
      const std::string Digits = Line.substr(Start, P - Start);
      if (!TryStrToInt(Digits, Value))
        LexerError(std::string("Inventor / VRML / X3D Incorrect signature: Incorrect ") + What +
                   " version number: " + InvalidIntegerMessage(Digits));
      return Value;
    };
    FVersion.Major = ReadNumber("major");
    if (P >= Line.size() || Line[P] != '.')
      LexerError("Inventor / VRML / X3D Incorrect signature: Expected \".\" between major and minor version number");
    ++P;
    FVersion.Minor = ReadNumber("minor");
    while (P < Line.size() && IsBlank(Line[P])) ++P;
    Line.erase(0, P);
    if (FVersion.Major < 3) LexerError("Wrong X3D major version number, should be >= 3");
    CheckEncoding = true;
  } else {
    LexerError("VRML signature error : unrecognized signature");
  }

  if (CheckEncoding) {
    size_t P = 0;
    while (P < Line.size() && IsBlank(Line[P])) ++P;
    size_t E = P;
    while (E < Line.size() && !IsBlank(Line[E])) ++E;
    if (std::string_view(Line).substr(P, E - P) != "utf8")
      LexerError("VRML 2.0 / X3D incorrect signature: only utf8 encoding supported");
  }
}

void TX3DLexer::SetupCharClasses() {
  // Names: every byte but 0..32 and " # ' , . [ ] \ { }; version 1 also without ( ) |, version
  // 3 also without ":".
  TSetOfChars NotName = TSetOfChars::Range(0, 32) + TSetOfChars{'"', '#', '\'', ',', '.', '[', ']', '\\', '{', '}'};
  if (FVersion.Major <= 1) NotName += TSetOfChars{'(', ')', '|'};
  if (FVersion.Major >= 3) NotName += ':';
  TSetOfChars White{'\t', '\n', '\r', ' '};
  if (FVersion.Major >= 2) White += ',';
  for (int C = 0; C < 256; ++C) {
    const auto B = static_cast<uint8_t>(C);
    uint8_t K = 0;
    if (White.Contains(B)) K |= X3DClassWhitespace | X3DClassForcedNameEnd;
    if (!NotName.Contains(B)) {
      K |= X3DClassName;
      if (C != '+' && C != '-' && !(C >= '0' && C <= '9')) K |= X3DClassNameFirst;
    }
    if (C >= '0' && C <= '9') K |= X3DClassDigit | X3DClassHexDigit;
    if ((C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F')) K |= X3DClassHexDigit;
    if (C == '"' || C == '\\') K |= X3DClassStringEnd;
    if (C == '\r' || C == '\n') K |= X3DClassLineEnd;
    if (C == '[' || C == ']' || C == '{' || C == '}') K |= X3DClassForcedNameEnd;
    FClass[C] = K;
  }
}

// ---------------------------------------------------------------------------------------------
// Reading bytes

int32_t TX3DLexer::PeekChar() {
  if (FBuffered) return FBuffered->PeekChar();
  return FStream->PeekChar();
}

int32_t TX3DLexer::ReadChar() {
  if (FBuffered) return FBuffered->ReadChar();
  return FStream->ReadChar();
}

[[gnu::always_inline]] inline void TX3DLexer::ReadRun(uint8_t Mask, bool Matching, std::string* Out) {
  if (FBuffered) {
    for (;;) {
      const std::string_view V = FBuffered->Buffered();
      if (V.empty()) return;
      const auto* P = reinterpret_cast<const uint8_t*>(V.data());
      const size_t N = V.size();
      size_t I = 0;
      if (Matching)
        while (I < N && (FClass[P[I]] & Mask)) ++I;
      else
        while (I < N && !(FClass[P[I]] & Mask)) ++I;
      if (Out) Out->append(V.data(), I);
      FBuffered->Consume(I);
      if (I < N) return;
    }
  }
  for (;;) {
    const int32_t C = FStream->PeekChar();
    if (C < 0 || ((FClass[C] & Mask) != 0) != Matching) return;
    FStream->ReadChar();
    if (Out) Out->push_back(static_cast<char>(C));
  }
}

int32_t TX3DLexer::SkipBlanks() {
  if (FBuffered) {
    // In place: whitespace runs, then the first byte of the token, or a comment to skip.
    for (;;) {
      const std::string_view V = FBuffered->Buffered();
      if (V.empty()) return -1;
      const auto* const P = reinterpret_cast<const uint8_t*>(V.data());
      const auto* const E = P + V.size();
      const uint8_t* Q = P;
      while (Q < E && (FClass[*Q] & X3DClassWhitespace)) ++Q;
      if (Q == E) {
        FBuffered->Consume(V.size());
        continue;
      }
      const uint8_t C = *Q;
      FBuffered->Consume(static_cast<size_t>(Q - P) + 1);
      if (C != '#') return C;
      ReadRun(X3DClassLineEnd, false, nullptr);
    }
  }
  for (;;) {
    ReadRun(X3DClassWhitespace, true, nullptr);
    const int32_t C = ReadChar();
    if (C != '#') return C;
    ReadRun(X3DClassLineEnd, false, nullptr);
  }
}

void TX3DLexer::LexerError(const std::string& Message) const { throw EX3DLexerError(*this, Message); }

// ---------------------------------------------------------------------------------------------
// Tokens

TX3DToken TX3DLexer::NextToken() {
  const int32_t C = SkipBlanks();
  if (C < 0) return Token = tokEnd;
  const char Ch = static_cast<char>(C);
  if (FVersion.Major <= 1) {
    switch (Ch) {
      case '(': return Token = tokOpenParen;
      case ')': return Token = tokCloseParen;
      case '|': return Token = tokBar;
      case ',': return Token = tokComma;
      default: break;
    }
  } else {
    if (Ch == '.') {
      const int32_t N = PeekChar();
      if (!(N >= '0' && N <= '9')) return Token = tokPeriod;
    }
    if (Ch == ':' && FVersion.Major >= 3) return Token = tokColon;
  }
  switch (Ch) {
    case '"':
      ReadString();
      return Token = tokString;
    case '+': case '-': case '.':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      ReadNumber(Ch);
      return Token;
    case '[': return Token = tokOpenSquare;
    case ']': return Token = tokCloseSquare;
    case '{': return Token = tokOpenCurly;
    case '}': return Token = tokCloseCurly;
    default: break;
  }
  if (FClass[static_cast<uint8_t>(Ch)] & X3DClassNameFirst) {
    ReadName(Ch);
    return Token;
  }
  LexerError(Format("Illegal character in stream : %s (#%d)", Ch, static_cast<int>(static_cast<uint8_t>(Ch))));
}

namespace {
// A short plain number scanned in place: its kind and value as the token would hold them.
struct TShortNumber {
  bool Integer;
  int64_t IntegerValue;
  double Value;  // also of an integer
};

// A sign, 1 .. 7 digits, optionally a period and 1 .. 7 digits, followed by a byte that is no
// digit, period, "x", "e" or "E": exactly what ReadNumberInBuffer makes of it (the mantissa has
// at most 14 digits and the power of ten at most 7). Answers the bytes it takes, 0 (Out
// unchanged) for anything else. At least 24 bytes are readable from Q.
[[gnu::always_inline]] inline int ScanShortNumber(const uint8_t* Q, TShortNumber& Out) {
  using namespace x3dplain::token;
  if constexpr (!LittleEndian) return 0;
  const uint8_t* const Start = Q;
  const bool Negative = *Q == '-';
  Q += Negative;
  auto Load = [](const uint8_t* P) {
    const auto* C = reinterpret_cast<const char*>(P);
    return Load8(C, C + 8);
  };
  const uint64_t W = Load(Q);
  const int N = LeadingDigits(W);
  if (N == 0 || N == 8) return 0;
  uint64_t Mantissa = DigitsValue(W, N);
  Q += N;
  auto Ends = [](uint8_t C) { return C != '.' && C != 'x' && C != 'e' && C != 'E'; };
  if (*Q != '.') {
    if (!Ends(*Q)) return 0;
    const auto I = static_cast<int64_t>(Mantissa);
    Out.Integer = true;
    Out.IntegerValue = Negative ? -I : I;
    Out.Value = Negative ? -static_cast<double>(I) : static_cast<double>(I);  // "-0" keeps its sign
    return static_cast<int>(Q - Start);
  }
  ++Q;
  const uint64_t F = Load(Q);
  const int M = LeadingDigits(F);
  if (M == 0 || M == 8 || !Ends(Q[M])) return 0;
  static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  static constexpr uint64_t IntPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  Mantissa = Mantissa * IntPowers[M] + DigitsValue(F, M);
  double D = static_cast<double>(Mantissa) / Powers[M];
  if (Negative) D = -D;
  Out.Integer = false;
  Out.Value = D;
  return static_cast<int>(Q + M - Start);
}
}  // namespace

int TX3DLexer::ReadShortNumberInBuffer(const uint8_t* Q) {
  TShortNumber N;
  const int Length = ScanShortNumber(Q, N);
  if (Length == 0) return 0;
  if (N.Integer) {
    Token = tokInteger;
    TokenInteger = N.IntegerValue;
  } else {
    Token = tokFloat;
  }
  TokenFloat = N.Value;
  return Length;
}

template <bool IntegersOnly, class T>
int TX3DLexer::ReadShortNumberRun(T* Values, int Max) {
  if (!FBuffered) return 0;
  const std::string_view V = FBuffered->Buffered();
  const auto* const P = reinterpret_cast<const uint8_t*>(V.data());
  const auto* const E = P + V.size();
  const uint8_t* Q = P;  // past what is taken
  int Count = 0;
  bool AnyInteger = false;
  int64_t LastInteger = 0;
  TShortNumber Last{};
  // Takes the short number at R when it is one (and, when Length is not 0, exactly Length bytes
  // long); false to end the run there.
  const auto Take = [&](const uint8_t* R, int Length) {
    const uint8_t C = *R;
    if (!((C >= '0' && C <= '9') || C == '-')) return false;
    TShortNumber N;
    const int Taken = ScanShortNumber(R, N);
    if (Taken == 0 || (Length != 0 && Taken != Length) || (IntegersOnly && !N.Integer)) return false;
    if constexpr (IntegersOnly)
      Values[Count] = N.IntegerValue;
    else
      Values[Count] = N.Value;
    ++Count;
    if (N.Integer) {
      AnyInteger = true;
      LastInteger = N.IntegerValue;
    }
    Last = N;
    Q = R + Taken;
    return true;
  };
  // Whitespace of VRML 2.0 and X3D is exactly the separators of the plain number forms: 64
  // bytes at a time their mask tells where each token starts and ends, without a byte loop. A
  // token taken is a short number followed by whitespace, what NextTokenIfNumber takes too;
  // anything else ends the run before it (the byte loop below or NextTokenIfNumber then reads
  // it as before).
  bool Stopped = false;
  if (FVersion.Major >= 2) {
    // Every token start in the window has 24 bytes buffered after it.
    while (Count < Max && E - Q >= 64 + 24) {
      const uint64_t Blank = x3dplain::token::SeparatorMask64(reinterpret_cast<const char*>(Q));
      const uint64_t Filled = ~Blank;
      if (Filled == 0) {
        Q += 64;
        continue;
      }
      const int Start = std::countr_zero(Filled);
      const uint64_t After = Blank >> Start;
      if (After == 0) {
        // The token goes on past the window: a window from its start, unless it starts one.
        if (Start == 0) {
          Stopped = true;
          break;
        }
        Q += Start;
        continue;
      }
      const uint8_t* const Window = Q;
      int At = Start;
      int Length = std::countr_zero(After);
      // The tokens of this window that end inside it.
      for (;;) {
        if (!Take(Window + At, Length)) {
          Q = Window + At;
          Stopped = true;
          break;
        }
        if (Count == Max) break;
        const int Next = At + Length;  // a blank (below 64)
        const uint64_t Rest = Filled >> Next;
        if (Rest == 0) {
          Q = Window + 64;
          break;
        }
        At = Next + std::countr_zero(Rest);
        const uint64_t Tail = Blank >> At;
        if (Tail == 0) {
          Q = Window + At;  // a token reaching past the window: the next window starts at it
          break;
        }
        Length = std::countr_zero(Tail);
      }
      if (Stopped) break;
    }
  }
  // Near the buffer's end, byte by byte as NextTokenIfNumber: whitespace, then a number whose
  // short form is taken only with 24 bytes buffered from its start; a plus sign or a period
  // goes the general way.
  while (!Stopped && Count < Max) {
    const uint8_t* R = Q;
    while (R < E && (FClass[*R] & X3DClassWhitespace)) ++R;
    Q = R;
    if (E - R < 24 || !Take(R, 0)) break;
  }
  FBuffered->Consume(static_cast<size_t>(Q - P));
  if (Count > 0) {
    Token = Last.Integer ? tokInteger : tokFloat;
    TokenFloat = Last.Value;
    if (AnyInteger) TokenInteger = LastInteger;
  }
  return Count;
}

int TX3DLexer::ReadShortFloatRun(double* Values, int Max) { return ReadShortNumberRun<false>(Values, Max); }

int TX3DLexer::ReadShortIntegerRun(int64_t* Values, int Max) { return ReadShortNumberRun<true>(Values, Max); }

bool TX3DLexer::NextTokenIfNumber() {
  if (!FBuffered) return false;
  const std::string_view V = FBuffered->Buffered();
  const auto* const P = reinterpret_cast<const uint8_t*>(V.data());
  const auto* const E = P + V.size();
  const uint8_t* Q = P;
  while (Q < E && (FClass[*Q] & X3DClassWhitespace)) ++Q;
  FBuffered->Consume(static_cast<size_t>(Q - P));
  if (Q == E) return false;
  const char C = static_cast<char>(*Q);
  // As NextToken: a period starts a number only before a digit, except in VRML 1.0.
  const bool Number = (C >= '0' && C <= '9') || C == '-' || C == '+' ||
                      (C == '.' && (FVersion.Major <= 1 || (Q + 1 < E && Q[1] >= '0' && Q[1] <= '9')));
  if (!Number) return false;
  // The short plain forms straight from the buffer when it holds enough bytes past them.
  if (E - Q >= 24 && C != '+' && C != '.')
    if (const int N = ReadShortNumberInBuffer(Q)) {
      FBuffered->Consume(static_cast<size_t>(N));
      return true;
    }
  FBuffered->Consume(1);
  ReadNumber(C);
  return true;
}

void TX3DLexer::ReadName(char First) {
  TokenName.assign(1, First);
  ReadRun(X3DClassName, true, &TokenName);
  const uint8_t Bit = VersionBit(FVersion);
  const size_t Len = TokenName.size();
  if (KeywordFirstChars.Contains(First)) {
    for (int K = 0; K <= kwInitializeOnly; ++K) {
      const TKeywordInfo& Info = Keywords[K];
      if ((Info.Versions & Bit) && Info.Length == Len && Info.Text[0] == First &&
          std::memcmp(Info.Text, TokenName.data(), Len) == 0) {
        Token = tokKeyword;
        TokenKeyword = static_cast<TX3DKeyword>(K);
        return;
      }
    }
  }
  if (FVersion.Major >= 3) {
    if (TokenName == "true") {
      Token = tokKeyword;
      TokenKeyword = kwTRUE;
      return;
    }
    if (TokenName == "false") {
      Token = tokKeyword;
      TokenKeyword = kwFALSE;
      return;
    }
  }
  Token = tokName;
}

bool TX3DLexer::ReadNumberInBuffer(char First) {
  // The number as the general path below reads it, scanned in place; false (nothing consumed)
  // when it may go on past the buffered bytes, is hexadecimal, has no digit or does not
  // convert, so that the general path reads it or reports the error. A decimal mantissa up to
  // 2^53 with a power of ten up to 22 is converted exactly by one multiplication or division of
  // two exact doubles; others go through the general conversion.
  const std::string_view V = FBuffered->Buffered();
  const char* const P = V.data();
  const char* const E = P + V.size();
  const char* Q = P;
  // The digits accumulate without checks; more than 19 of them (which may overflow) leave the
  // conversion to the general routine.
  auto IsDigit = [](char C) { return static_cast<unsigned>(C - '0') < 10; };
  uint64_t Mantissa = 0;
  ptrdiff_t Digits = 0;
  int Exponent10 = 0;  // the power of ten that scales Mantissa
  if (IsDigit(First)) {
    Mantissa = static_cast<unsigned>(First - '0');
    Digits = 1;
  }
  bool IsFloat = First == '.';
  if (!IsFloat) {
    const char* A = Q;
    while (Q < E && IsDigit(*Q)) Mantissa = Mantissa * 10 + static_cast<unsigned>(*Q++ - '0');
    Digits += Q - A;
    if (Q == E || *Q == 'x') return false;
    if (*Q == '.') {
      ++Q;
      IsFloat = true;
    }
  }
  if (IsFloat) {
    const char* A = Q;
    while (Q < E && IsDigit(*Q)) Mantissa = Mantissa * 10 + static_cast<unsigned>(*Q++ - '0');
    if (Q == E) return false;
    Digits += Q - A;
    Exponent10 -= static_cast<int>(std::min<ptrdiff_t>(Q - A, 100000));
  }
  const bool AnyDigit = Digits > 0;
  bool General = Digits > 19;
  if (*Q == 'e' || *Q == 'E') {
    if (E - Q < 2) return false;
    IsFloat = true;
    const char* S = Q + 1;  // the byte after the letter is taken whatever it is
    Q += 2;
    while (Q < E && IsDigit(*Q)) ++Q;
    if (Q == E) return false;
    const bool Signed = *S == '+' || *S == '-';
    const char* D = Signed ? S + 1 : S;
    if (D == Q || !IsDigit(*D)) return false;  // no exponent digits: not a number
    if (Q - D > 4) {
      General = true;
    } else {
      int X = 0;
      for (; D < Q; ++D) X = X * 10 + (*D - '0');
      Exponent10 += *S == '-' ? -X : X;
    }
  }
  if (!AnyDigit) return false;
  const size_t N = static_cast<size_t>(Q - P);
  const bool Negative = First == '-';
  if (IsFloat) {
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double D = 0;
    if (!General && Mantissa <= (uint64_t(1) << 53) && Exponent10 >= -22 && Exponent10 <= 22) {
      D = static_cast<double>(Mantissa);
      D = Exponent10 < 0 ? D / Powers[-Exponent10] : D * Powers[Exponent10];
      if (Negative) D = -D;
    } else {
      char Text[64];
      if (N + 1 > sizeof(Text)) return false;
      Text[0] = First;
      std::memcpy(Text + 1, P, N);
      if (!ConvertFloat(std::string_view(Text, N + 1), D)) return false;
    }
    Token = tokFloat;
    TokenFloat = D;
  } else {
    if (Digits > 18) return false;  // may not fit in 64 bits: the general path
    const auto I = static_cast<int64_t>(Mantissa);
    Token = tokInteger;
    TokenInteger = Negative ? -I : I;
    TokenFloat = Negative ? -static_cast<double>(I) : static_cast<double>(I);
  }
  FBuffered->Consume(N);
  return true;
}

namespace {
// The float value of an integer token: its value, with the sign of a written minus kept for
// zero ("-0" is -0.0, as "-0.0" is).
double NegativeZeroOr(char First, int64_t Value) {
  return Value == 0 && First == '-' ? -0.0 : static_cast<double>(Value);
}
}  // namespace

void TX3DLexer::ReadNumber(char First) {
  if (FBuffered && ReadNumberInBuffer(First)) return;
  FNumber.assign(1, First);
  if (First == '.') {
    ReadFraction();
    return;
  }
  ReadRun(X3DClassDigit, true, &FNumber);
  const int32_t N = PeekChar();
  if (N == 'x' && (FNumber == "0" || FNumber == "-0" || FNumber == "+0")) {
    ReadChar();
    std::string Hex;
    ReadRun(X3DClassHexDigit, true, &Hex);
    int64_t Value = 0;
    try {
      Value = StrHexToInt(Hex);
    } catch (const EConvertError& E) {
      LexerError(E.Message());
    }
    if (First == '-') Value = static_cast<int64_t>(0 - static_cast<uint64_t>(Value));
    Token = tokInteger;
    TokenInteger = Value;
    TokenFloat = NegativeZeroOr(First, Value);
    return;
  }
  if (N == '.') {
    ReadChar();
    FNumber.push_back('.');
    ReadFraction();
    return;
  }
  if (N == 'e' || N == 'E') {
    ReadChar();
    ReadExponent();
    return;
  }
  int64_t Value = 0;
  if (ParseInt64(FNumber, Value)) {
    Token = tokInteger;
    TokenInteger = Value;
    TokenFloat = NegativeZeroOr(First, Value);
    return;
  }
  double D = 0;
  if (ConvertFloat(FNumber, D)) {
    Token = tokFloat;
    TokenFloat = D;
    return;
  }
  LexerError(Format("Trying to treat \"%s\" as 64-bit integer failed (%s), trying to treat it as a float also failed (%s)",
                    FNumber, InvalidIntegerMessage(FNumber), InvalidFloatMessage(FNumber)));
}

void TX3DLexer::ReadFraction() {
  ReadRun(X3DClassDigit, true, &FNumber);
  const int32_t N = PeekChar();
  if (N == 'e' || N == 'E') {
    ReadChar();
    ReadExponent();
    return;
  }
  Token = tokFloat;
  if (!ConvertFloat(FNumber, TokenFloat)) LexerError(InvalidFloatMessage(FNumber));
}

void TX3DLexer::ReadExponent() {
  Token = tokFloat;
  FNumber.push_back('e');
  const int32_t S = ReadChar();
  if (S < 0) LexerError("Unexpected end of file in the middle of real constant");
  FNumber.push_back(static_cast<char>(S));
  ReadRun(X3DClassDigit, true, &FNumber);
  if (!ConvertFloat(FNumber, TokenFloat)) LexerError(InvalidFloatMessage(FNumber));
}

void TX3DLexer::ReadString() {
  TokenString.clear();
  for (;;) {
    ReadRun(X3DClassStringEnd, false, &TokenString);
    const int32_t C = ReadChar();
    if (C < 0) LexerError("Unexpected end of file in the middle of string token");
    if (C == '"') return;
    const int32_t D = ReadChar();
    if (D < 0) LexerError("Unexpected end of file in the middle of string token");
    if (D == '"' || D == '\\') {
      TokenString.push_back(static_cast<char>(D));
    } else {
      LogWarning("X3D",
                 Format("Invalid X3D file: Invalid sequence in a string: \"\\%s\". Backslash must be followed by "
                        "another backslash or double quote, for SFString and MFString (in X3D classic (VRML) "
                        "encoding) and for MFString (in X3D XML encoding).",
                        static_cast<char>(D)));
      TokenString.push_back('\\');
      TokenString.push_back(static_cast<char>(D));
    }
  }
}

void TX3DLexer::NextTokenAsName(std::string_view Description) {
  const int32_t C = SkipBlanks();
  if (C < 0) {
    Token = tokEnd;
  } else {
    TokenName.assign(1, static_cast<char>(C));
    ReadRun(X3DClassForcedNameEnd, false, &TokenName);
    Token = tokName;
  }
  if (Description.empty())
    RequireToken(tokName);
  else
    RequireToken(tokName, Description);
}

void TX3DLexer::NextTokenAsString() {
  const int32_t C = SkipBlanks();
  if (C < 0) {
    Token = tokEnd;
  } else if (C == '"') {
    ReadString();
    Token = tokString;
  } else {
    TokenString.assign(1, static_cast<char>(C));
    ReadRun(X3DClassWhitespace, false, &TokenString);
    Token = tokString;
  }
  RequireToken(tokString);
}

std::string TX3DLexer::DescribeToken() const {
  switch (Token) {
    case tokKeyword: return std::string("keyword \"") + Keywords[TokenKeyword].Text + "\"";
    case tokName: return "identifier (unquoted in X3D file) \"" + TokenName + "\"";
    case tokFloat: return "float " + FloatToStrWithDot(TokenFloat);
    case tokInteger: return "integer " + IntToStr(TokenInteger);
    case tokString: return "string \"" + TokenString + "\"";
    default: return TokenDescriptions[Token];
  }
}

void TX3DLexer::RequireToken(TX3DToken Kind) const { RequireToken(Kind, TokenDescriptions[Kind]); }

void TX3DLexer::RequireToken(TX3DToken Kind, std::string_view Description) const {
  if (Token != Kind) throw EX3DParserError(*this, "Expected " + std::string(Description) + ", got " + DescribeToken());
}

void TX3DLexer::RequireTokenIn(TX3DTokens Kinds, std::string_view Description) const {
  if (!Kinds.Contains(Token))
    throw EX3DParserError(*this, "Expected " + std::string(Description) + ", got " + DescribeToken());
}

void TX3DLexer::RequireKeyword(TX3DKeyword Keyword) const {
  if (!TokenIsKeyword(Keyword))
    throw EX3DParserError(*this, Format("Expected keyword \"%s\", got %s", Keywords[Keyword].Text, DescribeToken()));
}

std::string TX3DLexer::TokenX3DName() const { return DecodeX3DName(TokenName); }

double TX3DLexer::ReadFloat() {
  RequireTokenIn({tokFloat, tokInteger}, "float number");
  const double Result = TokenFloat;
  NextToken();
  return Result;
}

uint32_t TX3DLexer::ReadUnsigned32() {
  RequireToken(tokInteger);
  if (TokenInteger < 0 || TokenInteger > 4294967295LL)
    LogWarningFormat("X3D", "Expected unsigned 32-bit integer, but got %d", TokenInteger);
  const auto Result = static_cast<uint32_t>(static_cast<uint64_t>(TokenInteger));
  NextToken();
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Quoting

std::string X3DStringClassic(std::string_view S, bool AddQuotes) {
  std::string R;
  R.reserve(S.size() + 2);
  if (AddQuotes) R.push_back('"');
  for (char C : S) {
    if (C == '\\' || C == '"') R.push_back('\\');
    R.push_back(C);
  }
  if (AddQuotes) R.push_back('"');
  return R;
}

namespace {
std::string XmlQuoted(std::string_view S, bool InList) {
  std::string R;
  R.reserve(S.size() + 2);
  R.push_back('"');
  bool Replaced = false;
  for (char C : S) {
    switch (C) {
      case '&': R += "&amp;"; break;
      case '"': R += InList ? "\\&quot;" : "&quot;"; break;
      case '\'': R += "&apos;"; break;
      case '<': R += "&lt;"; break;
      case '>': R += "&gt;"; break;
      case '\n': R += "&#xA;"; break;
      case '\r': R += "&#xD;"; break;
      // A TAB as itself would be read back as a space (attribute values are normalised).
      case '\t': R += "&#x9;"; break;
      case '\\':
        if (InList) R.push_back('\\');
        R.push_back('\\');
        break;
      default:
        if (static_cast<unsigned char>(C) < 0x20) {
          // XML cannot hold the other control characters, not even as character references.
          R += "\xEF\xBF\xBD";
          Replaced = true;
        } else {
          R.push_back(C);
        }
    }
  }
  R.push_back('"');
  if (Replaced)
    LogWarning("X3D", "XML cannot hold the control characters (other than TAB, LF and CR) of a text: saved with "
                      "U+FFFD in their place");
  return R;
}
}  // namespace

std::string X3DStringXml(std::string_view S) { return XmlQuoted(S, false); }
std::string X3DStringXmlInList(std::string_view S) { return XmlQuoted(S, true); }

}  // namespace tavrel
