/*
 * Keeps one XML document in step with a URL: SetUrl reads it, Flush writes it back, and FModified
 * decides whether a write is due. Code that edits the tree through Document() has to call
 * MarkModified, or Flush skips the write. A change of URL and destruction both flush first, so
 * pending edits are written before the document is dropped.
 */
#include "files/TavrelXmlConfig.h"

#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"

namespace tavrel {

TXMLConfig::TXMLConfig(TComponent* Owner) : TTavrelComponent(Owner), FDocument(std::make_unique<TXMLDocument>()) {
  FDocument->append_child(FRootName.c_str());
}

TXMLConfig::~TXMLConfig() { FinalFlush(); }

void TXMLConfig::BeforeDestruction() {
  FinalFlush();
  TTavrelComponent::BeforeDestruction();
}

// Runs from both BeforeDestruction and the destructor; resetting FDocument makes the second call
// return at once. Exceptions stop here because one leaving a destructor would end the program.
void TXMLConfig::FinalFlush() {
  if (!FDocument) return;
  try {
    Flush();
  } catch (const std::exception& E) {
    LogWarningNoCategory(
        Format("Cannot save the configuration to \"%s\": %s", UrlForDisplay(FUrl), ExceptionMessageText(E)));
  }
  FDocument.reset();
}

void TXMLConfig::SetUrl(const std::string& NewUrl, bool ForceReload) {
  if (!ForceReload && NewUrl == FUrl) return;
  // Must come before FUrl changes, so that pending edits go to the old URL. If the write throws,
  // the old URL, document and modified flag all stay.
  Flush();
  FDocument.reset();
  FModified = false;
  FUrl = NewUrl;
  if (ComponentState().Contains(csLoading)) return;  // Loaded reads it
  std::unique_ptr<TXMLDocument> Doc;
  if (!NewUrl.empty() && !FStartEmpty && UrlIsExistingFile(NewUrl)) {
    try {
      if (!FBlowFishKeyPhrase.empty())
        LoadXmlFromUrlEncrypted(Doc, NewUrl, FBlowFishKeyPhrase);
      else
        LoadXmlFromUrlTo(Doc, NewUrl);
    } catch (...) {
      // The error goes to the caller; the configuration stays usable, empty and unmodified.
      FDocument = std::make_unique<TXMLDocument>();
      FDocument->append_child(FRootName.c_str());
      throw;
    }
  }
  if (!Doc) Doc = std::make_unique<TXMLDocument>();
  const TDOMElement Root = Doc->document_element();
  if (!Root) {
    Doc->append_child(FRootName.c_str());
  } else if (FRootName != Root.name()) {
    FDocument = std::move(Doc);
    throw EXMLConfigError("XML file has wrong root element name");
  }
  FDocument = std::move(Doc);
}

bool TXMLConfig::Flush() {
  if (FUrl.empty() || !FModified || !FDocument) return false;
  if (!FBlowFishKeyPhrase.empty())
    SaveXmlToUrlEncrypted(*FDocument, FUrl, FBlowFishKeyPhrase);
  else
    SaveXmlToUrl(*FDocument, FUrl);
  FModified = false;
  return true;
}

void TXMLConfig::SetRootName(const std::string& Value) {
  if (Value == FRootName) return;
  FRootName = Value;
  if (!FDocument) return;
  TDOMElement OldRoot = FDocument->document_element();
  // The new root goes beside the old one so that children can be moved across; each append_move
  // takes away the first child, which keeps their order and ends the loop.
  TDOMElement NewRoot = OldRoot ? FDocument->insert_child_before(Value.c_str(), OldRoot)
                                : FDocument->append_child(Value.c_str());
  if (OldRoot) {
    while (TDOMNode Child = OldRoot.first_child()) NewRoot.append_move(Child);
    FDocument->remove_child(OldRoot);
  }
  FModified = true;
}

void TXMLConfig::SetStartEmpty(bool Value) {
  if (Value == FStartEmpty) return;
  FStartEmpty = Value;
  // Turning the option off reads the file that was skipped before; with edits pending, the held
  // document stays.
  if (!FStartEmpty && !FModified) SetUrl(FUrl, true);
}

void TXMLConfig::Loaded() {
  TTavrelComponent::Loaded();
  // Forced, because FUrl already holds this value and SetUrl would otherwise return at once.
  if (!FUrl.empty()) SetUrl(FUrl, true);
}

void TTavrelConfigEventList::ExecuteAll(TTavrelConfig* Config) {
  for (int I = 0; I < Count(); ++I)
    if (Items(I)) Items(I)(Config);
}

TTavrelConfig::TTavrelConfig(TComponent* Owner)
    : TXMLConfig(Owner),
      FOnLoad(std::make_unique<TTavrelConfigEventList>()),
      FOnSave(std::make_unique<TTavrelConfigEventList>()) {}

TTavrelConfig::~TTavrelConfig() = default;

void TTavrelConfig::BeforeDestruction() {
  FOnLoad.reset();
  FOnSave.reset();
  TXMLConfig::BeforeDestruction();
}

// The user configuration ---------------------------------------------------------------------------

TTavrelConfig* UserConfig = nullptr;

namespace {
// Owns UserConfig; freed at the program's end.
std::unique_ptr<TTavrelConfig> UserConfigHolder;
}  // namespace

void RegisterUserConfig() {
  if (UserConfigHolder) return;
  UserConfigHolder = std::make_unique<TTavrelConfig>(nullptr);
  UserConfig = UserConfigHolder.get();
}

void FinalizeUserConfig() {
  // Cleared first, so code that runs during the destruction finds null and not a dying object.
  UserConfig = nullptr;
  UserConfigHolder.reset();
}

}  // namespace tavrel
