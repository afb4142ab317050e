// TXMLConfig: a component holding one XML document with a fixed root element, bound to a URL.
// Setting the URL reads the file (or starts empty); the document is written back when it was
// modified and the component is flushed or destroyed. TTavrelConfig is the user configuration
// class; UserConfig the process-wide one, held in memory only (no URL is ever set for it).
#pragma once

#include <memory>
#include <string>

#include "base/TavrelCallbacks.h"
#include "base/TavrelComponents.h"

namespace pugi {
class xml_document;
}

namespace tavrel {

TAVREL_EXCEPTION(EXMLConfigError, Exception);

class TXMLConfig : public TTavrelComponent {
  TAVREL_COMPONENT(TXMLConfig, TTavrelComponent)

 public:
  explicit TXMLConfig(TComponent* Owner);
  ~TXMLConfig() override;

  const std::string& Url() const { return FUrl; }
  void SetUrl(const std::string& Value) { SetUrl(Value, false); }
  // Flushes to the old URL, then reads NewUrl (unless StartEmpty, or the file does not exist).
  // Nothing happens when NewUrl is the current URL and ForceReload is false. Raises
  // EXMLConfigError when the file's root element is not RootName (the document read stays).
  void SetUrl(const std::string& NewUrl, bool ForceReload);

  // When not empty, the file is read and written in the enciphered form (a compatibility
  // format, not protection). Takes effect at the next reading or flush.
  const std::string& BlowFishKeyPhrase() const { return FBlowFishKeyPhrase; }
  void SetBlowFishKeyPhrase(const std::string& Value) { FBlowFishKeyPhrase = Value; }
  bool StartEmpty() const { return FStartEmpty; }
  void SetStartEmpty(bool Value);
  bool UseEscaping() const { return FUseEscaping; }
  void SetUseEscaping(bool Value) { FUseEscaping = Value; }
  const std::string& RootName() const { return FRootName; }
  // Renames the root element of the held document (children kept in order, attributes not)
  // and marks the configuration modified.
  void SetRootName(const std::string& Value);

  // The document; null only between a URL change during design loading and Loaded.
  pugi::xml_document* Document() const { return FDocument.get(); }
  bool Modified() const { return FModified; }
  // Tells the configuration that its document was changed.
  void MarkModified() { FModified = true; }
  // Writes the document to Url when it is set and the document was modified; whether it wrote.
  // A failed write leaves Modified set.
  bool Flush();

 protected:
  void Loaded() override;
  void BeforeDestruction() override;

 private:
  // The final flush of destruction: failures are logged, as nothing can report them.
  void FinalFlush();

  std::string FUrl;
  std::string FBlowFishKeyPhrase;
  bool FStartEmpty = false;
  bool FUseEscaping = true;
  std::string FRootName = "CONFIG";
  std::unique_ptr<pugi::xml_document> FDocument;
  bool FModified = false;
};

class TTavrelConfig;
using TTavrelConfigEvent = TDelegate<void(TTavrelConfig* Config)>;
class TTavrelConfigEventList : public TMethodList<TTavrelConfigEvent> {
 public:
  void ExecuteAll(TTavrelConfig* Config);
};

class TTavrelConfig : public TXMLConfig {
  TAVREL_COMPONENT(TTavrelConfig, TXMLConfig)

 public:
  explicit TTavrelConfig(TComponent* Owner);
  ~TTavrelConfig() override;
  TTavrelConfigEventList& OnLoad() { return *FOnLoad; }
  TTavrelConfigEventList& OnSave() { return *FOnSave; }

 protected:
  void BeforeDestruction() override;

 private:
  std::unique_ptr<TTavrelConfigEventList> FOnLoad, FOnSave;
};

// The process-wide user configuration (null before RegisterUserConfig and after the end).
extern TTavrelConfig* UserConfig;
// Module initialisation: creates UserConfig (with no owner); it is freed at the program's end.
void RegisterUserConfig();
void FinalizeUserConfig();

}  // namespace tavrel
