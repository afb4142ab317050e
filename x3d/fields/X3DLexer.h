// The classic-encoding lexer of VRML 1.0, VRML 2.0, X3D and Inventor 1.0 ascii files, the errors
// of classic reading and the quoting of strings for the classic and the XML encodings.
//
// A lexer built over a whole file reads the signature line first; the version it gives decides
// which bytes are whitespace, which may form names, which brackets are tokens and which words
// are keywords. XML attribute values are lexed by a lexer built over the attribute's text with a
// version given by the caller and no signature line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/TavrelExceptions.h"
#include "base/TavrelSets.h"

namespace tavrel {

class TPeekCharStream;
class TBufferedReadStream;
class TX3DLexer;

// The version of a classic file: Inventor 0.0, VRML 1.0, VRML 2.0, X3D 3.x and above. Only
// Major is ever tested.
struct TX3DVersion {
  int32_t Major = 0;
  int32_t Minor = 0;
  bool operator==(const TX3DVersion&) const = default;
};

enum TX3DToken : uint8_t {
  tokKeyword,
  tokName,
  tokOpenCurly,
  tokCloseCurly,
  tokOpenSquare,
  tokCloseSquare,
  tokOpenParen,
  tokCloseParen,
  tokBar,
  tokComma,
  tokPeriod,
  tokColon,
  tokFloat,
  tokInteger,
  tokString,
  tokEnd
};
using TX3DTokens = TEnumSet<TX3DToken>;

enum TX3DKeyword : uint8_t {
  kwDEF,
  kwEXTERNPROTO,
  kwFALSE,
  kwIS,
  kwNULL,
  kwPROTO,
  kwROUTE,
  kwTO,
  kwTRUE,
  kwUSE,
  kwEventIn,
  kwEventOut,
  kwExposedField,
  kwField,
  kwAS,
  kwEXPORT,
  kwIMPORT,
  kwCOMPONENT,
  kwMETA,
  kwPROFILE,
  kwUNIT,
  kwInputOnly,
  kwOutputOnly,
  kwInputOutput,
  kwInitializeOnly
};
using TX3DKeywords = TEnumSet<TX3DKeyword>;

// The description of a token kind used in messages ("keyword", "name", "\"{\"", ... "end of
// stream") and the text of a keyword.
const char* X3DTokenDescription(TX3DToken Token);
const char* X3DKeywordText(TX3DKeyword Keyword);
// True when the lexer of Version reads the word Name as a keyword.
bool IsX3DKeyword(std::string_view Name, const TX3DVersion& Version);
// Name as the classic encoding of Version writes it, so that its lexer reads it back as this one
// name (decoded by TokenX3DName): in the name encoding (EncodeX3DName) when it is no valid X3D
// name, with the encoded-name prefix alone when it is a keyword.
std::string X3DClassicName(std::string_view Name, const TX3DVersion& Version);

// The base of all X3D reading and processing errors.
TAVREL_EXCEPTION(EX3DError, Exception);

// A classic-encoding read error: the message starts with "Error at line L column C: ", the
// position of the lexer's stream when the error was made.
class EX3DClassicReadError : public EX3DError {
 public:
  EX3DClassicReadError(const TX3DLexer& Lexer, const std::string& Message);
  const char* ClassName() const noexcept override { return "EX3DClassicReadError"; }

 protected:
  explicit EX3DClassicReadError(std::string Message) : EX3DError(std::move(Message)) {}
};

// An error found while making tokens.
class EX3DLexerError : public EX3DClassicReadError {
 public:
  using EX3DClassicReadError::EX3DClassicReadError;
  const char* ClassName() const noexcept override { return "EX3DLexerError"; }
};

// A token of the wrong kind, and the value parsers' errors.
class EX3DParserError : public EX3DClassicReadError {
 public:
  using EX3DClassicReadError::EX3DClassicReadError;
  const char* ClassName() const noexcept override { return "EX3DParserError"; }
};

// The stream starts with the gzip magic; the model loader reads it again through gzip.
TAVREL_EXCEPTION(EGzipCompressed, Exception);

class TX3DLexer {
 public:
  // Reads and checks the signature line, which sets Version, and reads the first token (an owned
  // stream is freed also when this fails). The
  // classic file reader passes a TBufferedReadStream of 1 MB that the lexer does not own.
  TX3DLexer(TPeekCharStream* Stream, bool OwnsStream);
  // No signature line: the given version; reads the first token.
  TX3DLexer(TPeekCharStream* Stream, bool OwnsStream, const TX3DVersion& Version);
  // A lexer over Text (kept by the lexer), with the given version and no signature line.
  static std::unique_ptr<TX3DLexer> CreateForString(std::string_view Text, const TX3DVersion& Version);
  ~TX3DLexer();
  TX3DLexer(const TX3DLexer&) = delete;
  TX3DLexer& operator=(const TX3DLexer&) = delete;

  TPeekCharStream& Stream() const { return *FStream; }
  const TX3DVersion& Version() const { return FVersion; }

  // The current token. Only the member that Token makes meaningful is read by callers; the
  // others keep values of earlier tokens. An integer token also stores its value in TokenFloat
  // (with the sign of a written minus kept for zero: "-0" is -0.0).
  TX3DToken Token = tokEnd;
  TX3DKeyword TokenKeyword = kwDEF;
  std::string TokenName;
  double TokenFloat = 0;
  int64_t TokenInteger = 0;
  std::string TokenString;

  // Reads the next token and returns its kind; after tokEnd it stays at tokEnd.
  TX3DToken NextToken();
  // When the next token is a number whose first byte is buffered after plain whitespace (no
  // comment before it), reads it as NextToken would and answers true; otherwise answers false,
  // having consumed at most whitespace, and NextToken reads the next token. The number lists'
  // loops call it first.
  bool NextTokenIfNumber();
  // After a number token whose value the caller has taken: the short plain numbers that follow
  // it (each after whitespace only, with enough bytes buffered), read as NextTokenIfNumber reads
  // them one by one, at most Max of them, their TokenFloat (ReadShortIntegerRun: TokenInteger,
  // and a float ends the run) in Values. Stops before anything else, having consumed at most
  // whitespace after the last one taken; the current token is then the last number taken, as it
  // would be after reading them one by one. Answers how many were taken (0: nothing changed
  // but whitespace consumed). The number lists' loops call them between NextTokenIfNumber calls.
  int ReadShortFloatRun(double* Values, int Max);
  int ReadShortIntegerRun(int64_t* Values, int Max);
  // The next token as a name whatever its characters (up to whitespace or a square or curly
  // bracket); then requires tokName (Description names what is expected; empty: a name).
  void NextTokenAsName(std::string_view Description = {});
  // The next token as a string, quoted or not (up to whitespace); then requires tokString.
  void NextTokenAsString();

  bool TokenIsKeyword(TX3DKeyword Keyword) const { return Token == tokKeyword && TokenKeyword == Keyword; }
  bool TokenIsKeywordIn(TX3DKeywords Keywords) const { return Token == tokKeyword && Keywords.Contains(TokenKeyword); }
  std::string DescribeToken() const;

  // These raise EX3DParserError "Expected <description>, got <DescribeToken>" unless the token
  // fits; none of them advances the lexer.
  void RequireToken(TX3DToken Kind) const;
  void RequireToken(TX3DToken Kind, std::string_view Description) const;
  void RequireTokenIn(TX3DTokens Kinds, std::string_view Description) const;
  void RequireKeyword(TX3DKeyword Keyword) const;
  // TokenName decoded by DecodeX3DName.
  std::string TokenX3DName() const;

  // The value parsers of the field classes; both leave the lexer on the token after the value.
  // A float or integer token (an integer is accepted as a float).
  double ReadFloat();
  // An integer token; outside 0 .. 4294967295 it warns and gives the low 32 bits.
  uint32_t ReadUnsigned32();

 private:
  void Init(TPeekCharStream* Stream, bool OwnsStream);
  void ReadSignature();
  void SetupCharClasses();
  // Consumes whitespace and comments; returns the first byte of the token, consumed, or -1.
  int32_t SkipBlanks();
  void ReadName(char First);
  void ReadNumber(char First);
  bool ReadNumberInBuffer(char First);
  // A short plain number at Q (its first byte, not consumed; at least 24 bytes buffered from Q)
  // read as the current token: the bytes it takes, 0 (nothing changed) when it is not one.
  int ReadShortNumberInBuffer(const uint8_t* Q);
  template <bool IntegersOnly, class T>
  int ReadShortNumberRun(T* Values, int Max);
  void ReadString();
  void ReadFraction();
  void ReadExponent();
  [[noreturn]] void LexerError(const std::string& Message) const;

  int32_t PeekChar();
  int32_t ReadChar();
  // Consumes the following bytes whose class has any of the bits Mask (when Matching) or none
  // of them (when not Matching), appending them to Out when it is not null.
  void ReadRun(uint8_t Mask, bool Matching, std::string* Out);

  TPeekCharStream* FStream = nullptr;
  // The same stream when it is a TBufferedReadStream, scanned in place.
  TBufferedReadStream* FBuffered = nullptr;
  bool FOwnsStream = false;
  std::unique_ptr<std::string> FOwnedText;
  TX3DVersion FVersion;
  // Per byte: the classes below, computed once from the version.
  uint8_t FClass[256] = {};
  // Number text being read (kept to reuse its storage).
  std::string FNumber;
};

namespace internal {
// Whether classic reading takes its fast paths (number lists read in runs), true unless a test
// turns them off to compare the results with those of the exact paths.
inline bool X3DClassicFastPaths = true;
}  // namespace internal

// The character classes of a lexer, as bits of its per-byte table.
inline constexpr uint8_t X3DClassWhitespace = 1;
inline constexpr uint8_t X3DClassName = 2;
inline constexpr uint8_t X3DClassNameFirst = 4;
inline constexpr uint8_t X3DClassDigit = 8;
inline constexpr uint8_t X3DClassHexDigit = 16;
// The ends of a string body: double quote and backslash.
inline constexpr uint8_t X3DClassStringEnd = 32;
// The ends of a comment: CR and LF.
inline constexpr uint8_t X3DClassLineEnd = 64;
// Whitespace or a square or curly bracket: the end of a forced name.
inline constexpr uint8_t X3DClassForcedNameEnd = 128;

// A backslash doubled and a double quote escaped, in one pass; in double quotes when AddQuotes.
std::string X3DStringClassic(std::string_view S, bool AddQuotes);
// The XML attribute form: &, ", ', <, >, LF, CR and TAB as entities, in double quotes; the
// other control characters, which XML cannot hold, as U+FFFD (with one warning).
std::string X3DStringXml(std::string_view S);
// One item of a string list in an XML attribute: as X3DStringXml, but a double quote becomes
// a backslash and &quot;, and a backslash two backslashes.
std::string X3DStringXmlInList(std::string_view S);

}  // namespace tavrel
