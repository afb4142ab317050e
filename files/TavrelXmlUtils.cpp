/*
 * Wraps pugixml for typed attribute access, child lookup, iteration, and loading and saving of
 * whole documents. The typed attribute readers fetch the text through XmlTryAttribute and convert
 * it; the required forms turn a false result into an exception, the Def forms into the default.
 * Loading from a URL collects the stream with ReadAll, parses it in ReadXmlFromMemory and adds the
 * file name to a parse error. Saving runs through WriteXmlToStream, directly or through the
 * enciphering stream. Elements and nodes are light handles into a document, so they are valid only
 * while its TXMLDocument lives.
 */
#include "files/TavrelXmlUtils.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFileMonitor.h"
#include "files/TavrelInternalBlowFish.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

namespace {

// Parse options: elements, text (a whitespace-only text is kept when it is an element's only
// child), CDATA sections, comments (kept for writing back), the predefined entities and
// character references. No document type processing: pugixml never loads external entities or
// DTDs and expands no declared entities.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_comments;

// Boolean selects a wider message, because XmlTryAttributeBoolean returns false both for an absent
// attribute and for text it does not recognise.
[[noreturn]] void RaiseMissing(const char* Kind, TDOMElement Element, const std::string& Name, bool Boolean = false) {
  if (Boolean)
    throw EDOMAttributeMissing(Format("Missing (or has an invalid value) required (%s) attribute \"%s\" on element \"%s\"",
                                      Kind, Name, XmlNodeName(Element)));
  throw EDOMAttributeMissing(
      Format("Missing required (%s) attribute \"%s\" on element \"%s\"", Kind, Name, XmlNodeName(Element)));
}

// Covers the whole unsigned 64-bit range, whose upper half a signed conversion cannot hold.
// Leading spaces and one plus sign are accepted, so " +42" gives 42; "-1", "42 " and
// 18446744073709551616 raise EConvertError.
uint64_t StrToQWord(const std::string& S) {
  size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  // std::from_chars does not accept a plus sign itself.
  if (I < S.size() && S[I] == '+') ++I;
  uint64_t V = 0;
  const char* First = S.data() + I;
  const char* Last = S.data() + S.size();
  const auto R = std::from_chars(First, Last, V, 10);
  // The three tests catch text without digits, a failed or overflowing conversion, and characters
  // left over after the number.
  if (I >= S.size() || R.ec != std::errc() || R.ptr != Last) throw EConvertError("\"" + S + "\" is an invalid integer");
  return V;
}

// Line and column (from 1) of a byte offset.
void LineAndColumn(const char* Data, size_t Size, size_t Offset, int64_t& Line, int64_t& Column) {
  Line = 1;
  Column = 1;
  if (Offset > Size) Offset = Size;
  for (size_t I = 0; I < Offset; ++I) {
    if (Data[I] == '\n') {
      ++Line;
      Column = 1;
    } else {
      ++Column;
    }
  }
}

// Reads from the current position to the end. The reported size only serves to allocate once; the
// end is decided by a read that returns nothing.
std::vector<char> ReadAll(TStream& Stream) {
  std::vector<char> Buffer;
  int64_t Known = -1;
  try {
    // A stream that cannot tell its size may throw here; Known then stays negative and the chunk
    // loop does all the reading.
    Known = Stream.Size() - Stream.Position();
  } catch (const std::exception&) {
    Known = -1;
  }
  if (Known > 0) {
    Buffer.resize(static_cast<size_t>(Known));
    int64_t Got = 0;
    // One read may deliver less than was asked for, so reading continues until the expected amount
    // is there or the stream ends.
    while (Got < Known) {
      const int64_t N = Stream.Read(Buffer.data() + Got, Known - Got);
      if (N <= 0) break;
      Got += N;
    }
    // Cuts off the unfilled tail when the stream ended early, so that no zero bytes reach the
    // parser.
    Buffer.resize(static_cast<size_t>(Got));
  }
  char Chunk[65536];
  // Also runs after the sized read, to pick up data beyond the reported size.
  for (;;) {
    const int64_t N = Stream.Read(Chunk, sizeof(Chunk));
    if (N <= 0) break;
    Buffer.insert(Buffer.end(), Chunk, Chunk + N);
  }
  return Buffer;
}

// Lets pugixml write its output, which arrives in pieces, to a TStream. Only a reference is held,
// so the stream must outlive the writer.
class TStreamXmlWriter : public pugi::xml_writer {
 public:
  explicit TStreamXmlWriter(TStream& S) : FStream(S) {}
  void write(const void* Data, size_t Size) override { FStream.WriteBuffer(Data, static_cast<int64_t>(Size)); }

 private:
  TStream& FStream;
};

// The name goes through UrlForDisplay because the text ends up in error messages, where a user
// name or password of the URL must not appear.
std::string InFileSuffix(const std::string& Url, const char* Extra) {
  return std::string(" (in file \"") + UrlForDisplay(Url, false) + "\"" + Extra + ")";
}

}  // namespace

// Attribute readers --------------------------------------------------------------------------------

bool XmlTryAttribute(TDOMElement Element, const std::string& Name, std::string& Value) {
  // A null Element yields a null attribute too, so it counts as a missing attribute. Value is left
  // alone when the attribute is missing; an attribute that is present but empty returns true with
  // an empty string.
  const pugi::xml_attribute A = Element.attribute(Name.c_str());
  if (!A) return false;
  Value = A.value();
  return true;
}

std::string XmlRequiredAttribute(TDOMElement Element, const std::string& Name) {
  std::string V;
  if (!XmlTryAttribute(Element, Name, V)) RaiseMissing("string", Element, Name);
  return V;
}

// Default stands in only for a missing attribute; one written as "" gives the empty string.
std::string XmlAttributeDef(TDOMElement Element, const std::string& Name, const std::string& Default) {
  std::string V;
  return XmlTryAttribute(Element, Name, V) ? V : Default;
}

bool XmlTryAttributeUrl(TDOMElement Element, const std::string& Name, const std::string& BaseUrl, std::string& Value) {
  std::string V;
  if (!XmlTryAttribute(Element, Name, V)) return false;
  Value = ResolveRelativeUrl(BaseUrl, V);
  return true;
}

std::string XmlRequiredAttributeUrl(TDOMElement Element, const std::string& Name, const std::string& BaseUrl) {
  std::string V;
  if (!XmlTryAttributeUrl(Element, Name, BaseUrl, V)) RaiseMissing("URL", Element, Name);
  return V;
}

bool XmlTryAttributeCardinal(TDOMElement Element, const std::string& Name, uint32_t& Value) {
  std::string V;
  if (!XmlTryAttribute(Element, Name, V)) return false;
  // Parsing as 64-bit makes values above the signed 32-bit range readable, such as 4000000000; the
  // low 32 bits are kept.
  Value = static_cast<uint32_t>(static_cast<uint64_t>(StrToInt64(V)));
  return true;
}

uint32_t XmlRequiredAttributeCardinal(TDOMElement Element, const std::string& Name) {
  uint32_t V = 0;
  if (!XmlTryAttributeCardinal(Element, Name, V)) RaiseMissing("unsigned integer", Element, Name);
  return V;
}

uint32_t XmlAttributeCardinalDef(TDOMElement Element, const std::string& Name, uint32_t Default) {
  uint32_t V = Default;
  return XmlTryAttributeCardinal(Element, Name, V) ? V : Default;
}

bool XmlTryAttributeInteger(TDOMElement Element, const std::string& Name, int32_t& Value) {
  std::string V;
  if (!XmlTryAttribute(Element, Name, V)) return false;
  Value = StrToInt(V);
  return true;
}

int32_t XmlRequiredAttributeInteger(TDOMElement Element, const std::string& Name) {
  int32_t V = 0;
  if (!XmlTryAttributeInteger(Element, Name, V)) RaiseMissing("integer", Element, Name);
  return V;
}

int32_t XmlAttributeIntegerDef(TDOMElement Element, const std::string& Name, int32_t Default) {
  int32_t V = Default;
  return XmlTryAttributeInteger(Element, Name, V) ? V : Default;
}

// False means only that the attribute is missing. Malformed text raises EConvertError from
// StrToQWord, also through XmlRequiredAttributeQWord.
bool XmlTryAttributeQWord(TDOMElement Element, const std::string& Name, uint64_t& Value) {
  std::string V;
  if (!XmlTryAttribute(Element, Name, V)) return false;
  Value = StrToQWord(V);
  return true;
}

uint64_t XmlRequiredAttributeQWord(TDOMElement Element, const std::string& Name) {
  uint64_t V = 0;
  if (!XmlTryAttributeQWord(Element, Name, V)) RaiseMissing("unsigned 64-bit integer", Element, Name);
  return V;
}

bool XmlTryAttributeSingle(TDOMElement Element, const std::string& Name, float& Value) {
  std::string V;
  if (!XmlTryAttribute(Element, Name, V)) return false;
  Value = static_cast<float>(StrToFloatWithDot(V));
  return true;
}

float XmlAttributeSingleDef(TDOMElement Element, const std::string& Name, float Default) {
  float V = Default;
  return XmlTryAttributeSingle(Element, Name, V) ? V : Default;
}

bool XmlTryAttributeDouble(TDOMElement Element, const std::string& Name, double& Value) {
  std::string V;
  if (!XmlTryAttribute(Element, Name, V)) return false;
  Value = StrToFloatWithDot(V);
  return true;
}

// Accepts "true" and "false" in any letter case. Other text, such as "1" or "yes", returns false
// with Value unchanged, so the callers treat it like a missing attribute.
bool XmlTryAttributeBoolean(TDOMElement Element, const std::string& Name, bool& Value) {
  std::string V;
  if (!XmlTryAttribute(Element, Name, V)) return false;
  if (SameText(V, "TRUE")) {
    Value = true;
    return true;
  }
  if (SameText(V, "FALSE")) {
    Value = false;
    return true;
  }
  return false;
}

bool XmlRequiredAttributeBoolean(TDOMElement Element, const std::string& Name) {
  bool V = false;
  if (!XmlTryAttributeBoolean(Element, Name, V)) RaiseMissing("boolean", Element, Name, true);
  return V;
}

// Text that is not a boolean also gives Default: "yes" with a default of true returns true.
bool XmlAttributeBooleanDef(TDOMElement Element, const std::string& Name, bool Default) {
  bool V = Default;
  return XmlTryAttributeBoolean(Element, Name, V) ? V : Default;
}

bool XmlTryAttributeVector3(TDOMElement Element, const std::string& Name, TVector3& Value) {
  std::string V;
  if (!XmlTryAttribute(Element, Name, V)) return false;
  Value = Vector3FromStr(V);
  return true;
}

// Nodes and elements -------------------------------------------------------------------------------

std::string XmlNodeName(TDOMNode Node) { return Node.name(); }

// In pugixml an element has no value of its own, so this returns an empty string for one; its text
// sits in child nodes, which XmlElementTextData collects.
std::string XmlNodeValue(TDOMNode Node) { return Node.value(); }

int XmlNodeType(TDOMNode Node) {
  switch (Node.type()) {
    case pugi::node_element: return ELEMENT_NODE;
    case pugi::node_pcdata: return TEXT_NODE;
    case pugi::node_cdata: return CDATA_SECTION_NODE;
    // Comments, the document node and a null handle end up here.
    default: return 0;
  }
}

// Searches direct children only and insists on a single match. With Required, none or several
// raise an exception; without it, both give a null element, and WarnOnDuplicate merely adds a log
// entry for several.
TDOMElement XmlChildElement(TDOMElement Element, const std::string& ChildName, bool Required, bool WarnOnDuplicate) {
  TDOMElement Found;
  for (TDOMNode N = Element.first_child(); N; N = N.next_sibling()) {
    if (N.type() != pugi::node_element || ChildName != N.name()) continue;
    if (!Found) {
      Found = N;
      continue;
    }
    if (Required) throw EDOMChildElementError(Format("Child \"%s\" occurs more than once", ChildName));
    if (WarnOnDuplicate) LogWarning("XML", Format("Child \"%s\" occurs more than once, ignoring all occurences", ChildName));
    // The first match is dropped as well: looking for "a" among children a, b, a returns null, not
    // the first a.
    return TDOMElement();
  }
  if (!Found && Required) throw EDOMChildElementError(Format("Child \"%s\" not found", ChildName));
  return Found;
}

// Joins the direct text nodes, so text split by a comment comes back whole: "ab", a comment and
// "cd" give "abcd". CDATA sections are passed over (TXMLCDataIterator visits those), and a child
// element raises an exception.
std::string XmlElementTextData(TDOMElement Element) {
  std::string R;
  for (TDOMNode N = Element.first_child(); N; N = N.next_sibling()) {
    if (N.type() == pugi::node_pcdata)
      R += N.value();
    else if (N.type() == pugi::node_element)
      throw Exception(
          Format("Child elements not allowed within element <%s>, but found %s", XmlNodeName(Element), XmlNodeName(N)));
  }
  return R;
}

TDOMElement XmlCreateChild(TDOMElement Element, const std::string& Name) { return Element.append_child(Name.c_str()); }

void XmlSetAttribute(TDOMElement Element, const std::string& Name, const std::string& Value) {
  pugi::xml_attribute A = Element.attribute(Name.c_str());
  // An existing attribute is reused, because append_attribute would add a second one with the same
  // name.
  if (!A) A = Element.append_attribute(Name.c_str());
  A.set_value(Value.c_str());
}

void XmlSetAttributeQWord(TDOMElement Element, const std::string& Name, uint64_t Value) {
  XmlSetAttribute(Element, Name, UIntToStr(Value));
}

// Iterators ----------------------------------------------------------------------------------------

bool TXMLElementIterator::AdvanceAnyElement() {
  for (;;) {
    // FStarted tells "not begun" from "at the end", as FNode is null in both states. Once the end
    // is reached, further calls keep returning false.
    if (!FStarted) {
      FNode = FParent.first_child();
      FStarted = true;
    } else if (FNode) {
      // The step to the sibling happens on the next call, not before returning, so the current
      // element must stay in the tree until then; removing it earlier would lose the way to its
      // siblings.
      FNode = FNode.next_sibling();
    }
    if (!FNode) return false;
    if (FNode.type() == pugi::node_element) {
      FCurrent = FNode;
      return true;
    }
  }
}

bool TXMLElementIterator::Advance() { return AdvanceAnyElement(); }

bool TXMLElementFilteringIterator::Advance() {
  // The name comparison is exact, including letter case.
  while (AdvanceAnyElement())
    if (FTagName == Current().name()) return true;
  return false;
}

// The same walk as AdvanceAnyElement, but it stops at CDATA sections and offers their text.
bool TXMLCDataIterator::Advance() {
  for (;;) {
    if (!FStarted) {
      FNode = FParent.first_child();
      FStarted = true;
    } else if (FNode) {
      FNode = FNode.next_sibling();
    }
    if (!FNode) return false;
    if (FNode.type() == pugi::node_cdata) {
      FCurrent = FNode.value();
      return true;
    }
  }
}

std::unique_ptr<TXMLElementIterator> XmlChildrenIterator(TDOMElement Element) {
  return std::make_unique<TXMLElementIterator>(Element);
}

std::unique_ptr<TXMLElementIterator> XmlChildrenIteratorNamed(TDOMElement Element, const std::string& Name) {
  return std::make_unique<TXMLElementFilteringIterator>(Element, Name);
}

// Documents ----------------------------------------------------------------------------------------

std::unique_ptr<TXMLDocument> ReadXmlFromMemory(const void* Data, size_t Size, const std::string& Suffix) {
  auto Doc = std::make_unique<TXMLDocument>();
  // load_buffer parses its own copy, so the caller may release Data once this returns. The
  // encoding is detected from the data.
  const pugi::xml_parse_result R = Doc->load_buffer(Data, Size, ParseOptions, pugi::encoding_auto);
  if (!R) {
    int64_t Line, Column;
    LineAndColumn(static_cast<const char*>(Data), Size, R.offset < 0 ? 0 : static_cast<size_t>(R.offset), Line, Column);
    // Suffix is appended after formatting and not passed inside the format string, since an
    // escaped URL in it may hold percent signs such as %20.
    throw EXMLReadError(Format("XML parse error at line %d, column %d: %s", Line, Column, R.description()) + Suffix);
  }
  // pugixml also takes fragments; a document has exactly one root element.
  int Roots = 0;
  for (TDOMNode N = Doc->first_child(); N; N = N.next_sibling())
    if (N.type() == pugi::node_element) ++Roots;
  // Two top-level elements, as in <a/><b/>, are refused here although pugixml parses them without
  // an error.
  if (Roots != 1) throw EXMLReadError("XML parse error: the document must have exactly one root element" + Suffix);
  return Doc;
}

std::unique_ptr<TXMLDocument> ReadXmlFromStream(TStream& Stream, const std::string& Suffix) {
  const std::vector<char> Buffer = ReadAll(Stream);
  return ReadXmlFromMemory(Buffer.data(), Buffer.size(), Suffix);
}

void WriteXmlToStream(const TXMLDocument& Doc, TStream& Stream) {
  TStreamXmlWriter W(Stream);
  // The output is UTF-8 whatever encoding the document was read from. pugixml puts an XML
  // declaration in front when the document has none.
  Doc.save(W, "  ", pugi::format_default, pugi::encoding_utf8);
}

void LoadXmlFromUrlTo(std::unique_ptr<TXMLDocument>& Doc, const std::string& Url) {
  // Cleared before anything can fail, so after an exception the caller holds null and not the
  // previous document.
  Doc.reset();
  bool Gzipped = false;
  // Called for the Gzipped flag alone; the returned MIME type is not needed.
  MimeTypeOfUrlGzipped(Url, Gzipped);
  TUrlReadOptions Options;
  if (Gzipped) Options.Include(uroGunzip);
  std::unique_ptr<TStream> S = DownloadUrl(Url, Options);
  const std::vector<char> Buffer = ReadAll(*S);
  S.reset();
  try {
    Doc = ReadXmlFromMemory(Buffer.data(), Buffer.size());
  } catch (EXMLReadError& E) {
    // The exception is caught by reference and changed in place, so the bare throw passes on the
    // same object with the file name added.
    E.SetMessage(E.Message() + InFileSuffix(Url, ""));
    throw;
  }
}

std::unique_ptr<TXMLDocument> LoadXmlFromUrl(const std::string& Url) {
  std::unique_ptr<TXMLDocument> Doc;
  LoadXmlFromUrlTo(Doc, Url);
  return Doc;
}

void LoadXmlFromUrlEncrypted(std::unique_ptr<TXMLDocument>& Doc, const std::string& Url, const std::string& KeyPhrase) {
  Doc.reset();
  std::unique_ptr<TStream> S = DownloadUrl(Url);
  std::vector<char> Buffer;
  {
    // The deciphering stream reads from *S, so it lives in an inner scope and is gone before S is
    // released.
    TBlowFishDecryptStream D(KeyPhrase, *S);
    Buffer = ReadAll(D);
  }
  // Blowfish works on blocks of 8 bytes, so a text of 13 bytes occupies 16 and comes back with
  // three extra bytes. The zeros are stripped before parsing because they do not belong to the XML
  // text.
  S.reset();
  while (!Buffer.empty() && Buffer.back() == 0) Buffer.pop_back();  // the padding of the last block
  try {
    Doc = ReadXmlFromMemory(Buffer.data(), Buffer.size());
  } catch (EXMLReadError& E) {
    E.SetMessage(E.Message() + InFileSuffix(Url, ", encrypted"));
    throw;
  }
}

void SaveXmlToUrl(const TXMLDocument& Doc, const std::string& Url) {
  bool Gzipped = false;
  MimeTypeOfUrlGzipped(Url, Gzipped);
  TUrlSaveOptions Options;
  if (Gzipped) Options.Include(usoGzip);
  {
    std::unique_ptr<TStream> S = OpenUrlForWriting(Url, Options);
    WriteXmlToStream(Doc, *S);
    // Reached only when the whole document was written; an exception before it also skips the
    // notification below.
    FinishUrlWriting(*S);
  }
  // Stands outside the block so that the stream is already closed when the monitor learns of the
  // change.
  FileMonitor().Changed(Url);
}

void SaveXmlToUrlEncrypted(const TXMLDocument& Doc, const std::string& Url, const std::string& KeyPhrase) {
  std::unique_ptr<TStream> S = OpenUrlForWriting(Url);
  {
    TBlowFishEncryptStream E(KeyPhrase, *S);
    WriteXmlToStream(Doc, E);
    // Has to precede FinishUrlWriting: the enciphering stream must complete its output to *S
    // before that stream is finished.
    E.Finish();
  }
  FinishUrlWriting(*S);
}

}  // namespace tavrel
