/*
 * Reads an XML settings document and applies it to a container: UI scaling with its reference
 * size, the default font, and resources to load early. SettingsLoad collects scaling and font in
 * local variables, runs the warm-up and calls the container's setters at the very end, so an error
 * while reading leaves those settings as they were. Warm-up elements are dispatched by name
 * through one shared registry, built on first use. Handlers receive the TWarmupCache, which can
 * keep what they load.
 */
#include "ui/TavrelInternalSettings.h"

#include "base/TavrelProfiler.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUnicode.h"
#include "files/TavrelLocalizationGetText.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"
#include "glbase/TavrelImagePersistent.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIContainer.h"
#include "ui/fontdata/TavrelTextureFontData.h"

namespace tavrel {

// Warm-up cache ------------------------------------------------------------------------------------

TWarmupCache::TWarmupCache(TComponent* Owner) : TComponent(Owner) {}

// Clearing here releases the kept objects before the remaining members and the TComponent base are
// destroyed.
TWarmupCache::~TWarmupCache() { FOwnedObjects.clear(); }

void TWarmupCache::ReadElement(const pugi::xml_node& Element, const std::string& BaseUrl) {
  // An unknown element name is an error rather than being skipped, so a misspelled one stops the
  // whole load.
  if (!WarmupCacheFormats().Invoke(this, Element, BaseUrl))
    throw EInvalidSettingsXml(Format("Not recognized warmup cache element \"%s\"", XmlNodeName(Element)));
}

void TWarmupCacheFormatList::RegisterFormat(const std::string& Name, const TWarmupCacheEvent& Event) {
  auto F = std::make_unique<TWarmupCacheFormat>();
  F->Name = Name;
  F->Event = Event;
  FItems.push_back(std::move(F));
}

bool TWarmupCacheFormatList::Invoke(TWarmupCache* Cache, const pugi::xml_node& Element,
                                    const std::string& BaseUrl) const {
  const std::string Name = XmlNodeName(Element);
  // The first entry with the exact name wins, so registering a name again does not replace the
  // earlier handler, image_ui included. An entry without an event accepts its element and does
  // nothing.
  for (const auto& F : FItems)
    if (F->Name == Name) {
      if (F->Event) F->Event(Cache, Element, BaseUrl);
      return true;
    }
  return false;
}

namespace {
std::unique_ptr<TWarmupCacheFormatList>& Registry() {
  static std::unique_ptr<TWarmupCacheFormatList> R;
  return R;
}
}  // namespace

TWarmupCacheFormatList& WarmupCacheFormats() {
  auto& R = Registry();
  // Also true after FinalizeWarmupCacheFormats: the next call then builds a new list holding just
  // image_ui, and formats registered earlier have to be registered again.
  if (!R) {
    R = std::make_unique<TWarmupCacheFormatList>();
    R->RegisterFormat("image_ui", &WarmupImageUi);
  }
  return *R;
}

// Destroys the list, so references obtained from WarmupCacheFormats must not be used afterwards.
void FinalizeWarmupCacheFormats() { Registry().reset(); }

void WarmupImageUi(TWarmupCache* Cache, const pugi::xml_node& Element, const std::string& BaseUrl) {
  const std::string Url = XmlRequiredAttributeUrl(Element, "url", BaseUrl);
  auto Image = std::make_unique<TTavrelImagePersistent>(nullptr);
  // The plain pointer is needed because Image is null once it has been moved into the cache.
  TTavrelImagePersistent* I = Image.get();
  // Kept first, so that a failing load leaves it owned like everything else made.
  Cache->OwnedObjects().push_back(std::move(Image));
  I->SetUrl(Url);
}

// Names -------------------------------------------------------------------------------------------

std::string UIScalingToString(TUIScaling Value) {
  switch (Value) {
    case usNone: return "None";
    case usEncloseReferenceSize: return "EncloseReferenceSize";
    case usEncloseReferenceSizeAutoOrientation: return "EncloseReferenceSizeAutoOrientation";
    case usFitReferenceSize: return "FitReferenceSize";
    case usExplicitScale: return "ExplicitScale";
    case usDpiScale: return "DpiScale";
  }
  throw EInternalError("UIScalingToString: invalid value");
}

TUIScaling UIScalingFromString(const std::string& Text) {
  // Reuses UIScalingToString, so both directions share one set of names. It relies on the values
  // running without gaps from usNone to usDpiScale; a value added after usDpiScale needs a new
  // upper bound here. Case matters: "None" matches and "none" raises the error.
  for (int I = usNone; I <= usDpiScale; ++I)
    if (Text == UIScalingToString(static_cast<TUIScaling>(I))) return static_cast<TUIScaling>(I);
  throw EInvalidSettingsXml(Format("Not a valid value for UIScaling: %s", Text));
}

std::vector<int32_t> ParseSizesAtLoad(const std::string& Text) {
  // Order and duplicates are kept, so "20 10 20" gives 20, 10, 20.
  std::vector<int32_t> Result;
  int64_t Pos = 0;
  for (std::string T = TakeNextToken(Text, Pos, WhiteSpaces); !T.empty(); T = TakeNextToken(Text, Pos, WhiteSpaces))
    Result.push_back(StrToInt(T));
  if (Result.empty()) throw EInvalidSettingsXml("sizes_at_load parameter is an empty list in TavrelSettings.xml");
  return Result;
}

// Reading ------------------------------------------------------------------------------------------

namespace {

// Separates the entries of sample_get_text_mo and sample_code, where commas work as well as
// whitespace.
constexpr TSetOfChars ListDelimiters{' ', '\t', '\r', '\n', ','};

TTavrelAbstractFont* ReadSettingsFont(TTavrelContainer* Container, TDOMElement Element, const std::string& BaseUrl) {
  // A missing element gives null, which lets SettingsLoad pass on font variants that are not in
  // the document.
  if (!Element) return nullptr;
  const std::string Url = XmlRequiredAttributeUrl(Element, "url", BaseUrl);
  const uint32_t Size = XmlAttributeCardinalDef(Element, "size", 20);
  const bool AntiAliased = XmlAttributeBooleanDef(Element, "anti_aliased", true);

  TUnicodeCharSet Characters;
  // Printable ASCII is included unless only_sample_text is set; the sample attributes below add to
  // the same set.
  if (!XmlAttributeBooleanDef(Element, "only_sample_text", false)) Characters.Add(PrintableAsciiCharacters);
  Characters.Add(XmlAttributeDef(Element, "sample_text", ""));
  {
    const std::string Mo = XmlAttributeDef(Element, "sample_get_text_mo", "");
    int64_t Pos = 0;
    for (std::string T = TakeNextToken(Mo, Pos, ListDelimiters); !T.empty(); T = TakeNextToken(Mo, Pos, ListDelimiters))
      AddTranslatedCharacters(ResolveRelativeUrl(BaseUrl, T), Characters);
  }
  {
    const std::string Codes = XmlAttributeDef(Element, "sample_code", "");
    int64_t Pos = 0;
    for (std::string T = TakeNextToken(Codes, Pos, ListDelimiters); !T.empty();
         T = TakeNextToken(Codes, Pos, ListDelimiters))
      Characters.Add(static_cast<uint32_t>(StrToInt(T)));
  }
  // Reached when only_sample_text is set and none of the sample attributes supplies a character.
  if (Characters.Count() == 0) throw EInvalidSettingsXml("No characters were loaded for font at " + Url);

  TTavrelAbstractFont* Result;
  std::string SizesText;
  // When sizes_at_load is present it takes precedence, and size_at_load is not read at all.
  if (XmlTryAttribute(Element, "sizes_at_load", SizesText)) {
    const std::vector<int32_t> Sizes = ParseSizesAtLoad(SizesText);
    auto* F = new TCustomizedFont(Container);
    F->Load(Url, Sizes, AntiAliased, &Characters);
    Result = F;
  } else {
    // Falls back to the display size. With size 20 and size_at_load 40, the font is loaded at 40
    // and then set to 20 below.
    const uint32_t SizeAtLoad = XmlAttributeCardinalDef(Element, "size_at_load", Size);
    auto* F = new TTavrelFont(Container);
    // The options come before the URL, so that a load started by SetUrl already sees them.
    F->SetOptimalSize(SizeAtLoad);
    F->SetAntiAliased(AntiAliased);
    F->SetLoadBasicCharacters(false);
    F->SetLoadCharacters(Characters.ToString());
    F->SetUrl(Url);
    Result = F;
  }
  Result->SetSize(static_cast<float>(Size));
  return Result;
}

void ReadWarmupCache(TTavrelContainer* Container, TDOMElement Element, const std::string& BaseUrl) {
  const TTavrelProfilerTime Time = Profiler().Start("Warming up cache (following TavrelSettings.xml contents)");
  try {
    // The container becomes the cache's owner; nothing here deletes it, so the loaded resources
    // outlast this function.
    auto* Cache = new TWarmupCache(Container);
    auto It = XmlChildrenIterator(Element);
    while (It->Advance()) Cache->ReadElement(It->Current(), BaseUrl);
  } catch (...) {
    // The timer has to be stopped on this path too, before the error goes on to the caller.
    Profiler().Stop(Time, false);
    throw;
  }
  Profiler().Stop(Time, false);
}

}  // namespace

void SettingsLoad(TTavrelContainer* Container, const std::string& SettingsUrl) {
  std::unique_ptr<TXMLDocument> Doc = LoadXmlFromUrl(SettingsUrl);
  TDOMElement Root = Doc->document_element();
  if (XmlNodeName(Root) != "tavrel_settings")
    throw EInvalidSettingsXml("The root element must be <tavrel_settings>");

  // These values also reach the container when their elements are missing, so a document without
  // them sets scaling to none, both reference sizes to 0 and the default font to null.
  TUIScaling Scaling = usNone;
  float ReferenceWidth = 0, ReferenceHeight = 0;
  TTavrelAbstractFont* Font = nullptr;

  if (TDOMElement E = XmlChildElement(Root, "ui_scaling", false)) {
    Scaling = UIScalingFromString(XmlAttributeDef(E, "mode", UIScalingToString(usNone)));
    ReferenceWidth = XmlAttributeSingleDef(E, "reference_width", 0);
    ReferenceHeight = XmlAttributeSingleDef(E, "reference_height", 0);
  }

  if (TDOMElement E = XmlChildElement(Root, "default_font", false)) {
    std::string Dummy;
    // Only the presence of url matters here: with it the element describes a single font, without
    // it a family with child elements.
    if (XmlTryAttribute(E, "url", Dummy)) {
      Font = ReadSettingsFont(Container, E, SettingsUrl);
    } else {
      auto* Family = new TTavrelFontFamily(Container);
      Family->SetRegular(ReadSettingsFont(Container, XmlChildElement(E, "regular", false), SettingsUrl));
      Family->SetBold(ReadSettingsFont(Container, XmlChildElement(E, "bold", false), SettingsUrl));
      Family->SetItalic(ReadSettingsFont(Container, XmlChildElement(E, "italic", false), SettingsUrl));
      Family->SetBoldItalic(ReadSettingsFont(Container, XmlChildElement(E, "bold_italic", false), SettingsUrl));
      // Bold, italic and bold_italic may be missing, but a family needs its regular font.
      if (!Family->Regular())
        throw EInvalidSettingsXml(
            "The <default_font> specified in TavrelSettings.xml does not have \"url\" attribute (for simple fonts, "
            "like TTavrelFont, that are not TTavrelFontFamily) nor a <regular> variant (for TTavrelFontFamily fonts)");
      Font = Family;
    }
  }

  if (TDOMElement E = XmlChildElement(Root, "warmup_cache", false)) ReadWarmupCache(Container, E, SettingsUrl);

  // Root and the other elements are handles into this document and must not be used from here on.
  Doc.reset();
  Container->SetUIScaling(Scaling);
  Container->SetUIReferenceWidth(ReferenceWidth);
  Container->SetUIReferenceHeight(ReferenceHeight);
  Container->SetDefaultFont(Font);
}

void TTavrelContainer::LoadSettings(const std::string& SettingsUrl) { SettingsLoad(this, SettingsUrl); }

}  // namespace tavrel
