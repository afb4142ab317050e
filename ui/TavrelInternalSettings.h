// The engine settings file (a game's tavrel-data:/TavrelSettings.xml): UI scaling and reference
// size, the container's default font (a font or a font family) and the warm-up cache, applied to
// one container by TTavrelContainer::LoadSettings. Other modules add their own warm-up element
// kinds to WarmupCacheFormats at start-up.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelExceptions.h"

namespace pugi {
class xml_node;
}

namespace tavrel {

class TTavrelContainer;
enum TUIScaling : uint8_t;

// Every error that the settings reader itself raises.
TAVREL_EXCEPTION(EInvalidSettingsXml, Exception);

// Loaded resources that stay alive as long as the container that owns the cache.
class TWarmupCache : public TComponent {
 public:
  explicit TWarmupCache(TComponent* Owner);
  ~TWarmupCache() override;
  // Freed, in order, with the cache.
  std::vector<std::unique_ptr<TObject>>& OwnedObjects() { return FOwnedObjects; }
  // Hands the element to its registered kind; EInvalidSettingsXml when no kind has its name.
  void ReadElement(const pugi::xml_node& Element, const std::string& BaseUrl);

 private:
  std::vector<std::unique_ptr<TObject>> FOwnedObjects;
};

// Handles one warm-up element; relative URLs are resolved against ElementBaseUrl.
using TWarmupCacheEvent =
    std::function<void(TWarmupCache* Cache, const pugi::xml_node& Element, const std::string& ElementBaseUrl)>;

struct TWarmupCacheFormat {
  std::string Name;
  TWarmupCacheEvent Event;
};

class TWarmupCacheFormatList {
 public:
  // Appends; a duplicate name is allowed, the first registration wins.
  void RegisterFormat(const std::string& Name, const TWarmupCacheEvent& Event);
  // Calls the first format whose name equals the element name; false when none does.
  bool Invoke(TWarmupCache* Cache, const pugi::xml_node& Element, const std::string& BaseUrl) const;
  size_t Count() const { return FItems.size(); }
  const TWarmupCacheFormat& operator[](size_t I) const { return *FItems[I]; }

 private:
  std::vector<std::unique_ptr<TWarmupCacheFormat>> FItems;
};

// The registry, made on first use with "image_ui" as its first kind.
TWarmupCacheFormatList& WarmupCacheFormats();
// Frees the registry (module finalisation); the next WarmupCacheFormats makes it anew.
void FinalizeWarmupCacheFormats();

// The "image_ui" kind: a TTavrelImagePersistent with the element's url, kept in the cache.
void WarmupImageUi(TWarmupCache* Cache, const pugi::xml_node& Element, const std::string& BaseUrl);

// Reads the file and applies it to the container. Errors propagate; on an error the container's
// scaling and default font stay as they were (objects already made stay owned by the container).
void SettingsLoad(TTavrelContainer* Container, const std::string& SettingsUrl);

// The mode names: the TUIScaling value names without their "us" prefix, compared exactly.
std::string UIScalingToString(TUIScaling Value);
TUIScaling UIScalingFromString(const std::string& Text);
// Integers separated by tab, line feed, carriage return or space; empty gives EInvalidSettingsXml.
std::vector<int32_t> ParseSizesAtLoad(const std::string& Text);

}  // namespace tavrel
