// XML documents: typed attribute readers with the engine's error texts, strict and lenient
// lookup of one child element, iteration over child elements and CDATA sections, the text of an
// element, and reading and writing whole documents by URL (gzip by MIME type, and an enciphered
// form).
//
// The document model is pugixml's; include this header only where XML is handled. Names and
// values are UTF-8, name comparisons exact. An empty node handle plays the part of "no node".
// Reading never resolves external entities or document type definitions: only the predefined
// entities and character references are expanded, any other entity reference stays as text.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelExceptions.h"
#include "base/TavrelStreams.h"
#include "math/TavrelVectors.h"

namespace tavrel {

using TXMLDocument = pugi::xml_document;
using TDOMNode = pugi::xml_node;
using TDOMElement = pugi::xml_node;

TAVREL_EXCEPTION(EDOMAttributeMissing, Exception);
TAVREL_EXCEPTION(EDOMChildElementError, Exception);
// A document that is not well-formed XML. The message tells where, and by URL which file.
TAVREL_EXCEPTION(EXMLReadError, Exception);

// DOM node kinds, by their standard numbers.
enum TDOMNodeType { ELEMENT_NODE = 1, ATTRIBUTE_NODE = 2, TEXT_NODE = 3, CDATA_SECTION_NODE = 4 };

// Attribute readers --------------------------------------------------------------------------------
// Try: true and Value set when the attribute is present (Value untouched otherwise). Required:
// the value or EDOMAttributeMissing. Def: Default when absent. A present value that does not
// convert raises the conversion's EConvertError (except Boolean, where bad text is absence).

bool XmlTryAttribute(TDOMElement Element, const std::string& Name, std::string& Value);
std::string XmlRequiredAttribute(TDOMElement Element, const std::string& Name);
std::string XmlAttributeDef(TDOMElement Element, const std::string& Name, const std::string& Default);

// The value resolved against BaseUrl.
bool XmlTryAttributeUrl(TDOMElement Element, const std::string& Name, const std::string& BaseUrl, std::string& Value);
std::string XmlRequiredAttributeUrl(TDOMElement Element, const std::string& Name, const std::string& BaseUrl);

// A signed 64-bit decimal of which the low 32 bits are kept ("-1" gives 4294967295).
bool XmlTryAttributeCardinal(TDOMElement Element, const std::string& Name, uint32_t& Value);
uint32_t XmlRequiredAttributeCardinal(TDOMElement Element, const std::string& Name);
uint32_t XmlAttributeCardinalDef(TDOMElement Element, const std::string& Name, uint32_t Default);

bool XmlTryAttributeInteger(TDOMElement Element, const std::string& Name, int32_t& Value);
int32_t XmlRequiredAttributeInteger(TDOMElement Element, const std::string& Name);
int32_t XmlAttributeIntegerDef(TDOMElement Element, const std::string& Name, int32_t Default);

bool XmlTryAttributeQWord(TDOMElement Element, const std::string& Name, uint64_t& Value);
uint64_t XmlRequiredAttributeQWord(TDOMElement Element, const std::string& Name);

bool XmlTryAttributeSingle(TDOMElement Element, const std::string& Name, float& Value);
float XmlAttributeSingleDef(TDOMElement Element, const std::string& Name, float Default);
bool XmlTryAttributeDouble(TDOMElement Element, const std::string& Name, double& Value);

// "TRUE" or "FALSE" in any letter case; other text counts as absent.
bool XmlTryAttributeBoolean(TDOMElement Element, const std::string& Name, bool& Value);
bool XmlRequiredAttributeBoolean(TDOMElement Element, const std::string& Name);
bool XmlAttributeBooleanDef(TDOMElement Element, const std::string& Name, bool Default);

// Three whitespace-separated floats (Vector3FromStr).
bool XmlTryAttributeVector3(TDOMElement Element, const std::string& Name, TVector3& Value);

// Nodes and elements -------------------------------------------------------------------------------

std::string XmlNodeName(TDOMNode Node);
std::string XmlNodeValue(TDOMNode Node);
// The node's DOM kind number (0 for kinds that these operations do not report).
int XmlNodeType(TDOMNode Node);

// The only child element named ChildName, or an empty node. A second one raises
// EDOMChildElementError when Required, else gives an empty node (with a warning when
// WarnOnDuplicate). None raises when Required.
TDOMElement XmlChildElement(TDOMElement Element, const std::string& ChildName, bool Required = true,
                            bool WarnOnDuplicate = true);
// The concatenated text children; a child element raises Exception.
std::string XmlElementTextData(TDOMElement Element);

TDOMElement XmlCreateChild(TDOMElement Element, const std::string& Name);
void XmlSetAttribute(TDOMElement Element, const std::string& Name, const std::string& Value);
void XmlSetAttributeQWord(TDOMElement Element, const std::string& Name, uint64_t Value);

// Iterators ----------------------------------------------------------------------------------------
// Create, call Advance until it returns false, reading Current after each true result. They
// walk the live child list (children appended meanwhile are met); do not remove Current while
// iterating.

class TXMLElementIterator {
 public:
  explicit TXMLElementIterator(TDOMElement Parent) : FParent(Parent) {}
  virtual ~TXMLElementIterator() = default;
  TXMLElementIterator(const TXMLElementIterator&) = delete;
  TXMLElementIterator& operator=(const TXMLElementIterator&) = delete;
  virtual bool Advance();
  TDOMElement Current() const { return FCurrent; }

 protected:
  // Moves to the next child element, whatever its name.
  bool AdvanceAnyElement();

 private:
  TDOMElement FParent;
  TDOMNode FNode;  // the child last stood on
  bool FStarted = false;
  TDOMElement FCurrent;
};

class TXMLElementFilteringIterator : public TXMLElementIterator {
 public:
  TXMLElementFilteringIterator(TDOMElement Parent, const std::string& TagName)
      : TXMLElementIterator(Parent), FTagName(TagName) {}
  bool Advance() override;

 private:
  std::string FTagName;
};

class TXMLCDataIterator {
 public:
  explicit TXMLCDataIterator(TDOMElement Parent) : FParent(Parent) {}
  bool Advance();
  const std::string& Current() const { return FCurrent; }

 private:
  TDOMElement FParent;
  TDOMNode FNode;
  bool FStarted = false;
  std::string FCurrent;
};

std::unique_ptr<TXMLElementIterator> XmlChildrenIterator(TDOMElement Element);
std::unique_ptr<TXMLElementIterator> XmlChildrenIteratorNamed(TDOMElement Element, const std::string& Name);

// Documents ----------------------------------------------------------------------------------------

// Parses the bytes as a whole document. EXMLReadError when it is not well-formed (Suffix is
// appended to the message).
std::unique_ptr<TXMLDocument> ReadXmlFromMemory(const void* Data, size_t Size, const std::string& Suffix = "");
// Parses the stream from its position to its end.
std::unique_ptr<TXMLDocument> ReadXmlFromStream(TStream& Stream, const std::string& Suffix = "");
// Writes the document as UTF-8 with its declaration.
void WriteXmlToStream(const TXMLDocument& Doc, TStream& Stream);

// Read and parse a document by URL, gunzipped when the URL names a gzipped variant (such as
// .x3dz). A parse error's message ends with " (in file "URL")".
void LoadXmlFromUrlTo(std::unique_ptr<TXMLDocument>& Doc, const std::string& Url);
std::unique_ptr<TXMLDocument> LoadXmlFromUrl(const std::string& Url);
// The enciphered form (see TavrelInternalBlowFish.h: a compatibility format, not protection).
void LoadXmlFromUrlEncrypted(std::unique_ptr<TXMLDocument>& Doc, const std::string& Url, const std::string& KeyPhrase);
// Writes the document (gzipped for a gzipped variant URL) and tells the file monitor.
void SaveXmlToUrl(const TXMLDocument& Doc, const std::string& Url);
void SaveXmlToUrlEncrypted(const TXMLDocument& Doc, const std::string& Url, const std::string& KeyPhrase);

}  // namespace tavrel
