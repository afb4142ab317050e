// Reading and writing images by MIME type: the table of image file formats, loading through
// URLs with conversion to the classes a caller accepts, saving, listeners that may rewrite
// image URLs before loading, and the file-dialog filter lists of the formats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelSets.h"
#include "base/TavrelStreams.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelFileFilters.h"
#include "images/TavrelGPUCompressed.h"
#include "images/TavrelImages.h"

namespace tavrel {

// The classes a loader may return; empty means any class.
using TImageClasses = std::vector<const TImageClass*>;

enum TLoadImageOption { liFlipVertical };
using TLoadImageOptions = TEnumSet<TLoadImageOption>;

// A reader: a stream at the start of the data and the allowed classes; returns a new image (any
// class: the caller converts). Raises the EImageLoadError family or a stream error.
using TImageLoadFunc = std::unique_ptr<TEncodedImage> (*)(TStream& Stream, const TImageClasses& AllowedImageClasses);
// A writer: the whole file at the stream's position. EImageSaveError for a class it cannot write.
using TImageSaveFunc = void (*)(const TEncodedImage& Image, TStream& Stream);

struct TImageFormatInfo {
  std::string FormatName;
  std::vector<std::string> MimeTypes;  // the first is the main one
  std::vector<std::string> Exts;       // without the dot
  TImageLoadFunc Load;
  TImageSaveFunc Save;
};

// Indexes of the format table.
enum TImageFormat : int {
  ifPNG,
  ifBMP,
  ifJPEG,
  ifGIF,
  ifTGA,
  ifXPM,
  ifPSD,
  ifPCX,
  ifPNM,
  ifDDS,
  ifKTX,
  ifASTC,
  ifRGBE
};

const std::vector<TImageFormatInfo>& ImageFormatInfos();

// --- Format lookup

bool FindImageFormatByMime(const std::string& MimeType, bool OnlyLoadable, bool OnlySaveable, int& FormatIndex);
// Class is one of the classes or a descendant of one.
bool InImageClasses(const TImageClass& ImageClass, const TImageClasses& ImageClasses);
bool ImageClassAllowed(const TImageClass& ImageClass, const TImageClasses& AllowedImageClasses);

bool IsImageMimeType(const std::string& MimeType, bool OnlyLoadable, bool OnlySaveable);
// Appends the MIME types (extensions with a dot) of the rows not skipped that List lacks.
void AddImageMimeTypes(TTavrelStringList& List, bool OnlyLoadable, bool OnlySaveable);
void AddImageExtensions(TTavrelStringList& List, bool OnlyLoadable, bool OnlySaveable);
// Maps every image extension to its row's first MIME type (module initialisation).
void RegisterImageExtensions();

// Filters for opening and saving images: "All Files", "All Images" (the default), one per format.
TFileFilterList& LoadImageFileFilters();
TFileFilterList& SaveImageFileFilters();

// --- Loading; every result is a new image owned by the caller

std::unique_ptr<TEncodedImage> LoadEncodedImage(TStream& Stream, int FormatIndex,
                                                const TImageClasses& AllowedImageClasses,
                                                TLoadImageOptions Options = {});
std::unique_ptr<TEncodedImage> LoadEncodedImage(TStream& Stream, const std::string& MimeType,
                                                const TImageClasses& AllowedImageClasses,
                                                TLoadImageOptions Options = {});
std::unique_ptr<TEncodedImage> LoadEncodedImage(const std::string& Url, const TImageClasses& AllowedImageClasses,
                                                TLoadImageOptions Options = {});
std::unique_ptr<TEncodedImage> LoadEncodedImage(const std::string& Url, TLoadImageOptions Options = {});

std::unique_ptr<TTavrelImage> LoadImage(TStream& Stream, const std::string& MimeType,
                                        const TImageClasses& AllowedImageClasses);
std::unique_ptr<TTavrelImage> LoadImage(const std::string& Url, const TImageClasses& AllowedImageClasses);
std::unique_ptr<TTavrelImage> LoadImage(const std::string& Url);
std::unique_ptr<TTavrelImage> LoadImage(const std::string& Url, const TImageClasses& AllowedImageClasses,
                                        uint32_t ResizeWidth, uint32_t ResizeHeight,
                                        TResizeInterpolation Interpolation = riBilinear,
                                        TLoadImageOptions Options = {});

// --- Saving

void SaveImage(const TEncodedImage& Image, int FormatIndex, TStream& Stream);
void SaveImage(const TEncodedImage& Image, const std::string& Url);

// --- Listeners that may rewrite an image URL before it is loaded

using TLoadImageEvent = TDelegate<void(std::string& ImageUrl)>;

class TLoadImageEventList {
 public:
  void Add(const TLoadImageEvent& Event) { FItems.push_back(Event); }
  // Removes the first equal entry.
  void Remove(const TLoadImageEvent& Event);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Calls the listeners in order with the same variable (up to the count at the start).
  void Execute(std::string& Url) const;

 private:
  std::vector<TLoadImageEvent> FItems;
};

TLoadImageEventList& LoadImageEvents();
void AddLoadImageListener(const TLoadImageEvent& Event);
void RemoveLoadImageListener(const TLoadImageEvent& Event);
// Url passed through the listeners.
std::string ProcessImageUrl(const std::string& Url);

}  // namespace tavrel
