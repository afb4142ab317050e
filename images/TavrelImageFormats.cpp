/*
 * Loads and saves images through one static table of formats, where a MIME type is looked up to a
 * row index and that row's function pointers do the reading or writing. A load from a URL runs the
 * listeners on the address, downloads it, lets the row's reader decode the stream, converts the
 * result to a class the caller accepts, flips it if asked, and records the URL. The LoadImage
 * overloads build on this and accept only uncompressed results. Listeners and file-dialog filters
 * live in one module object, created at program start, which also registers the extensions.
 */
#include "images/TavrelImageFormats.h"

#include "base/TavrelFormat.h"
#include "base/TavrelProfiler.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelCompositeImage.h"
#include "images/formats/TavrelImageCodecs.h"
#include "images/formats/TavrelImagePng.h"

namespace tavrel {

using namespace imagecodecs;

namespace {

// One composite reader and writer serve both DDS and KTX. These wrappers fix the MIME type
// argument, so that the functions have the plain signatures the table's pointers need.
std::unique_ptr<TEncodedImage> LoadDDS(TStream& Stream, const TImageClasses& Allowed) {
  return LoadComposite(Stream, Allowed, "image/x-dds");
}
void SaveDDS(const TEncodedImage& Image, TStream& Stream) { SaveComposite(Image, Stream, "image/x-dds"); }
std::unique_ptr<TEncodedImage> LoadKTX(TStream& Stream, const TImageClasses& Allowed) {
  return LoadComposite(Stream, Allowed, "image/ktx");
}
void SaveKTX(const TEncodedImage& Image, TStream& Stream) { SaveComposite(Image, Stream, "image/ktx"); }

}  // namespace

const std::vector<TImageFormatInfo>& ImageFormatInfos() {
  // Row order must match the TImageFormat enum, because format indexes address this table
  // directly: ifDDS is 9 and the DDS row is the tenth. A new format therefore goes to the same
  // position in both. A null Save marks a format that can only be read, as with PSD, PCX and ASTC.
  static const std::vector<TImageFormatInfo> Table = {
      {"PNG image", {"image/png"}, {"png"}, &LoadPng, &SavePng},
      {"Windows BMP image", {"image/bmp"}, {"bmp"}, &LoadBMP, &SaveBMP},
      {"JPEG image", {"image/jpeg", "image/jpg"}, {"jpg", "jpeg", "jpe"}, &LoadJPEG, &SaveJPEGWithLibJpeg},
      {"GIF image", {"image/gif"}, {"gif"}, &LoadGIF, &SaveGIF},
      {"TarGA image", {"image/x-targa", "image/x-tga"}, {"tga", "tpic"}, &LoadTGA, &SaveTGA},
      {"XPM image", {"image/x-xpixmap"}, {"xpm"}, &LoadXPM, &SaveXPM},
      {"PSD image",
       {"image/photoshop", "image/x-photoshop", "image/psd", "application/photoshop"},
       {"psd"},
       &LoadPSD,
       nullptr},
      {"ZSoft PCX image",
       {"image/pcx", "application/pcx", "application/x-pcx", "image/x-pc-paintbrush", "image/x-pcx"},
       {"pcx"},
       &LoadPCX,
       nullptr},
      {"PNM image",
       {"image/x-portable-anymap", "image/x-portable-graymap", "image/x-pgm", "image/x-portable-bitmap", "image/pbm",
        "image/x-pbm", "image/x-portable-pixmap"},
       {"pnm", "pgm", "pbm", "ppm"},
       &LoadPNM,
       &SavePNM},
      {"DDS image", {"image/x-dds"}, {"dds"}, &LoadDDS, &SaveDDS},
      {"Khronos KTX image", {"image/ktx"}, {"ktx"}, &LoadKTX, &SaveKTX},
      {"ASTC image", {"image/astc"}, {"astc"}, &LoadAstc, nullptr},
      {"RGBE (Radiance, HDR) image", {"image/vnd.radiance"}, {"rgbe", "pic", "hdr"}, &LoadRGBE, &SaveRGBE},
  };
  return Table;
}

namespace {

// With both flags false no row is skipped; with both true a row needs a reader and a writer to
// stay.
bool RowSkipped(const TImageFormatInfo& Row, bool OnlyLoadable, bool OnlySaveable) {
  return (OnlyLoadable && !Row.Load) || (OnlySaveable && !Row.Save);
}

// Builds the tail of the conversion error, such as "required class [A, B]". An empty list prints
// "all", in line with ImageClassAllowed, which takes it as no restriction.
std::string AllowedClassesText(const TImageClasses& Classes) {
  std::string S = "required class [";
  if (Classes.empty()) {
    S += "all";
  } else {
    for (size_t I = 0; I < Classes.size(); ++I) {
      if (I) S += ", ";
      S += Classes[I]->Name;
    }
  }
  return S + "]";
}

// Replaces Result by an image of an allowed class.
void ConvertToAllowed(std::unique_ptr<TEncodedImage>& Result, const TImageClasses& Allowed) {
  if (ImageClassAllowed(Result->ClassType(), Allowed)) return;
  // Decompression has to come before the candidate search, since that search can only convert from
  // a TTavrelImage. If it throws, Result still holds the compressed image. Otherwise the new image
  // replaces it and may already be of an allowed class.
  if (auto* Compressed = dynamic_cast<TGPUCompressedImage*>(Result.get())) {
    std::unique_ptr<TEncodedImage> Decompressed = Compressed->Decompress();
    Result = std::move(Decompressed);
    if (ImageClassAllowed(Result->ClassType(), Allowed)) return;
  }
  // Candidates are listed in order of preference for the source's class, and that order decides,
  // not the order in Allowed. An RGB with alpha source and an Allowed list of grayscale, then RGB,
  // becomes RGB, because RGB is tried first. C is taken after any decompression, so it describes
  // the image that will really be converted.
  std::vector<const TImageClass*> Candidates;
  const TImageClass& C = Result->ClassType();
  if (C.InheritsFrom(TRGBAlphaImage::StaticClass()))
    Candidates = {&TRGBImage::StaticClass(), &TGrayscaleAlphaImage::StaticClass(), &TGrayscaleImage::StaticClass(),
                  &TRGBFloatImage::StaticClass()};
  else if (C.InheritsFrom(TRGBImage::StaticClass()))
    Candidates = {&TRGBAlphaImage::StaticClass(), &TGrayscaleImage::StaticClass(),
                  &TGrayscaleAlphaImage::StaticClass(), &TRGBFloatImage::StaticClass()};
  else if (C.InheritsFrom(TGrayscaleAlphaImage::StaticClass()))
    Candidates = {&TRGBAlphaImage::StaticClass(), &TGrayscaleImage::StaticClass(), &TRGBImage::StaticClass(),
                  &TRGBFloatImage::StaticClass()};
  else if (C.InheritsFrom(TGrayscaleImage::StaticClass()))
    Candidates = {&TGrayscaleAlphaImage::StaticClass(), &TRGBAlphaImage::StaticClass(), &TRGBImage::StaticClass(),
                  &TRGBFloatImage::StaticClass()};
  else if (C.InheritsFrom(TRGBFloatImage::StaticClass()))
    Candidates = {&TRGBImage::StaticClass(), &TRGBAlphaImage::StaticClass(), &TGrayscaleImage::StaticClass(),
                  &TGrayscaleAlphaImage::StaticClass()};
  // These float classes are the last resort for any source, including one that matched no branch
  // above. A source's own class may be among them without harm: it was refused at the start, so it
  // is refused here again.
  Candidates.push_back(&TGrayscaleFloatImage::StaticClass());
  Candidates.push_back(&TGrayscaleAlphaFloatImage::StaticClass());
  Candidates.push_back(&TRGBAlphaFloatImage::StaticClass());
  // Null when the image is encoded in some form that is not a TTavrelImage; each candidate is then
  // passed over and the error below is raised.
  auto* Source = dynamic_cast<TTavrelImage*>(Result.get());
  for (const TImageClass* Candidate : Candidates) {
    if (!Source || !ImageClassAllowed(*Candidate, Allowed)) continue;
    std::unique_ptr<TTavrelImage> NewImage = Candidate->CreateEmpty();
    // Source points into the image Result owns, so the copy must be complete before Result is
    // replaced, which destroys it.
    NewImage->Assign(*Source);
    Result = std::move(NewImage);
    return;
  }
  throw EUnableToLoadImage(Format(
      "LoadEncodedImage cannot satisfy the requested output format, we got %s, but we want %s. Use less restrictive "
      "AllowedImageClasses argument.",
      Result->ClassName(), AllowedClassesText(Allowed)));
}

// The state shared by the whole program for images: both filter lists and the URL listeners.
// Building it also fills the extension map.
struct TImagesModule {
  TFileFilterList LoadFilters, SaveFilters;
  TLoadImageEventList Events;

  // Fills List from the rows that have a writer (Save true) or a reader (Save false), so the
  // load-only formats are absent from the saving filters. The JPEG row gives "JPEG image (*.jpg,
  // *.jpeg, *.jpe)".
  static void BuildFilters(TFileFilterList& List, bool Save) {
    List.AddFilter("All Files", {"*"});
    // Starts without patterns and collects those of each accepted row in the loop. It must stay
    // the second filter added, because both DefaultFilter and Items(1) refer to it by position.
    List.AddFilter("All Images", {});
    List.DefaultFilter = 1;
    for (const TImageFormatInfo& Row : ImageFormatInfos()) {
      if (!(Save ? Row.Save != nullptr : Row.Load != nullptr)) continue;
      std::vector<std::string> Patterns;
      std::string Joined;
      for (const std::string& Ext : Row.Exts) {
        Patterns.push_back("*." + Ext);
        if (!Joined.empty()) Joined += ", ";
        Joined += "*." + Ext;
        List.Items(1).Patterns.push_back("*." + Ext);
      }
      List.AddFilter(Row.FormatName + " (" + Joined + ")", Patterns);
    }
  }

  // Nothing called from here may use Module(): its static is still being constructed, and
  // re-entering that initialisation is undefined behaviour.
  TImagesModule() {
    RegisterImageExtensions();
    BuildFilters(LoadFilters, false);
    BuildFilters(SaveFilters, true);
    DetectLibPngVersion();
  }
};

TImagesModule& Module() {
  // Built on the first call, so a static initialiser in another source file that asks for the
  // listeners or filters earlier still gets a complete object.
  static TImagesModule M;
  return M;
}

// Initialise the module with the program, so that the extension map knows the image types
// before anyone asks it.
[[maybe_unused]] const bool ModuleInitialized = (Module(), true);

bool IsStreamReadError(const std::exception& E) { return dynamic_cast<const EReadError*>(&E) != nullptr; }

}  // namespace

// Compares the whole string exactly, case included, and returns the first matching row.
// FormatIndex is left untouched when nothing matches.
bool FindImageFormatByMime(const std::string& MimeType, bool OnlyLoadable, bool OnlySaveable, int& FormatIndex) {
  const auto& Table = ImageFormatInfos();
  for (size_t I = 0; I < Table.size(); ++I) {
    if (RowSkipped(Table[I], OnlyLoadable, OnlySaveable)) continue;
    for (const std::string& M : Table[I].MimeTypes)
      if (M == MimeType) {
        FormatIndex = static_cast<int>(I);
        return true;
      }
  }
  return false;
}

bool InImageClasses(const TImageClass& ImageClass, const TImageClasses& ImageClasses) {
  for (const TImageClass* C : ImageClasses)
    if (ImageClass.InheritsFrom(*C)) return true;
  return false;
}

// An empty list allows any class here, whereas InImageClasses answers false for it.
bool ImageClassAllowed(const TImageClass& ImageClass, const TImageClasses& AllowedImageClasses) {
  return AllowedImageClasses.empty() || InImageClasses(ImageClass, AllowedImageClasses);
}

bool IsImageMimeType(const std::string& MimeType, bool OnlyLoadable, bool OnlySaveable) {
  int Index;
  return FindImageFormatByMime(MimeType, OnlyLoadable, OnlySaveable, Index);
}

void AddImageMimeTypes(TTavrelStringList& List, bool OnlyLoadable, bool OnlySaveable) {
  for (const TImageFormatInfo& Row : ImageFormatInfos()) {
    if (RowSkipped(Row, OnlyLoadable, OnlySaveable)) continue;
    for (const std::string& M : Row.MimeTypes)
      if (!List.Contains(M)) List.Add(M);
  }
}

void AddImageExtensions(TTavrelStringList& List, bool OnlyLoadable, bool OnlySaveable) {
  for (const TImageFormatInfo& Row : ImageFormatInfos()) {
    if (RowSkipped(Row, OnlyLoadable, OnlySaveable)) continue;
    for (const std::string& E : Row.Exts)
      if (!List.Contains("." + E)) List.Add("." + E);
  }
}

void RegisterImageExtensions() {
  // Each row needs at least one MIME type, as the first is read without a check. The JPEG row maps
  // ".jpg", ".jpeg" and ".jpe" to "image/jpeg", not to its second type "image/jpg".
  for (const TImageFormatInfo& Row : ImageFormatInfos())
    for (const std::string& E : Row.Exts) MimeTypesByExtension().PutValue("." + E, Row.MimeTypes[0]);
}

TFileFilterList& LoadImageFileFilters() { return Module().LoadFilters; }
TFileFilterList& SaveImageFileFilters() { return Module().SaveFilters; }

std::unique_ptr<TEncodedImage> LoadEncodedImage(TStream& Stream, int FormatIndex,
                                                const TImageClasses& AllowedImageClasses,
                                                TLoadImageOptions Options) {
  // at() throws std::out_of_range for an index past the table, and also for a negative one, which
  // the cast turns into a huge value.
  const TImageFormatInfo& Row = ImageFormatInfos().at(static_cast<size_t>(FormatIndex));
  if (!Row.Load) throw EImageFormatNotSupported(Format("Can't load image format \"%s\"", Row.FormatName));
  std::unique_ptr<TEncodedImage> Result = Row.Load(Stream, AllowedImageClasses);
  // Conversion comes before the flip because FlipVertical leaves GPU data other than S3TC as it
  // is. Such an image is flipped only if it was decompressed here; if the caller accepts the
  // compressed class, it comes back unflipped.
  ConvertToAllowed(Result, AllowedImageClasses);
  if (Options.Contains(liFlipVertical)) Result->FlipVertical();
  return Result;
}

std::unique_ptr<TEncodedImage> LoadEncodedImage(TStream& Stream, const std::string& MimeType,
                                                const TImageClasses& AllowedImageClasses,
                                                TLoadImageOptions Options) {
  int Index;
  if (!FindImageFormatByMime(MimeType, true, false, Index))
    throw EImageFormatNotSupported(Format("Unrecognized image MIME type: \"%s\"", MimeType));
  return LoadEncodedImage(Stream, Index, AllowedImageClasses, Options);
}

std::unique_ptr<TEncodedImage> LoadEncodedImage(const std::string& Url, const TImageClasses& AllowedImageClasses,
                                                TLoadImageOptions Options) {
  // The timing covers listeners, download and decoding. Each way out below, normal or by
  // exception, has to stop it once.
  const TTavrelProfilerTime Time =
      Profiler().Start(Format("Loading \"%s\" (TavrelImages)", UrlForDisplay(Url, false)));
  std::string ChangedUrl = Url;
  std::unique_ptr<TEncodedImage> Result;
  try {
    // From here on ChangedUrl is the address in use: it is downloaded, stored in the image and
    // named in errors. Listeners run inside the try, so an exception from one also stops the
    // timing.
    LoadImageEvents().Execute(ChangedUrl);
    std::string MimeType;
    std::unique_ptr<TStream> Stream = DownloadUrlWithMime(ChangedUrl, TUrlReadOptions{uroForceMemoryStream}, MimeType);
    Result = LoadEncodedImage(*Stream, MimeType, AllowedImageClasses, Options);
    // Readers leave the URL empty; what a conversion to an allowed class noted stays after it.
    Result->SetURL(ChangedUrl + Result->URL());
  } catch (Exception& E) {
    Profiler().Stop(Time);
    // Only these kinds of error get the URL added to their message. E is a reference, so the
    // change is made to the thrown object itself, and the bare throw passes it on with its
    // original type.
    if (IsStreamReadError(E) || dynamic_cast<EImageLoadError*>(&E) || dynamic_cast<EImageFormatNotSupported*>(&E))
      E.SetMessage(Format("Error loading image from URL \"%s\": %s", UrlForDisplay(ChangedUrl, false), E.Message()));
    throw;
  } catch (...) {
    // Reached by exceptions outside the Exception family, such as std::bad_alloc; they pass
    // unchanged.
    Profiler().Stop(Time);
    throw;
  }
  Profiler().Stop(Time);
  return Result;
}

std::unique_ptr<TEncodedImage> LoadEncodedImage(const std::string& Url, TLoadImageOptions Options) {
  return LoadEncodedImage(Url, TImageClasses{}, Options);
}

namespace {

// Narrows the pointer type or throws. An empty class list lets a GPU-compressed image through
// ConvertToAllowed untouched, so it ends in the error here; a list of uncompressed classes makes
// ConvertToAllowed attempt decompression first. Url is null when the image came from a stream.
std::unique_ptr<TTavrelImage> RequireUncompressed(std::unique_ptr<TEncodedImage> Image, const std::string* Url) {
  if (auto* P = dynamic_cast<TTavrelImage*>(Image.get())) {
    // Ownership passes to the returned pointer only after the cast has succeeded. On failure Image
    // keeps the object and frees it as the exception leaves.
    Image.release();
    return std::unique_ptr<TTavrelImage>(P);
  }
  if (Url)
    throw EImageLoadError(Format("Image \"%s\" is compressed for GPU, cannot load it to uncompressed format. You can "
                                 "only render such image.",
                                 UrlForDisplay(*Url, false)));
  throw EImageLoadError(
      "Image is compressed for GPU, cannot load it to uncompressed format. You can only render such image.");
}

}  // namespace

std::unique_ptr<TTavrelImage> LoadImage(TStream& Stream, const std::string& MimeType,
                                        const TImageClasses& AllowedImageClasses) {
  return RequireUncompressed(LoadEncodedImage(Stream, MimeType, AllowedImageClasses), nullptr);
}

std::unique_ptr<TTavrelImage> LoadImage(const std::string& Url, const TImageClasses& AllowedImageClasses) {
  return RequireUncompressed(LoadEncodedImage(Url, AllowedImageClasses), &Url);
}

std::unique_ptr<TTavrelImage> LoadImage(const std::string& Url) { return LoadImage(Url, TImageClasses{}); }

std::unique_ptr<TTavrelImage> LoadImage(const std::string& Url, const TImageClasses& AllowedImageClasses,
                                        uint32_t ResizeWidth, uint32_t ResizeHeight,
                                        TResizeInterpolation Interpolation, TLoadImageOptions Options) {
  // Options are applied inside LoadEncodedImage, so a requested flip is done before the resize.
  std::unique_ptr<TTavrelImage> Result =
      RequireUncompressed(LoadEncodedImage(Url, AllowedImageClasses, Options), &Url);
  Result->Resize(ResizeWidth, ResizeHeight, Interpolation);
  return Result;
}

void SaveImage(const TEncodedImage& Image, int FormatIndex, TStream& Stream) {
  const TImageFormatInfo& Row = ImageFormatInfos().at(static_cast<size_t>(FormatIndex));
  if (!Row.Save) throw EImageSaveError(Format("Saving image class %s not implemented", Image.ClassName()));
  Row.Save(Image, Stream);
}

void SaveImage(const TEncodedImage& Image, const std::string& Url) {
  const std::string MimeType = MimeTypeOfUrl(Url);
  // The format is settled before the URL is opened, so an unknown or read-only type throws without
  // touching the target.
  int Index;
  if (!FindImageFormatByMime(MimeType, false, true, Index))
    throw EImageSaveError(Format("Unknown image MIME type \"%s\", cannot save URL \"%s\". Make sure the "
                                 "filename/URL you want to save has one of the recognized extensions",
                                 MimeType, Url));
  std::unique_ptr<TStream> Stream = OpenUrlForWriting(Url);
  SaveImage(Image, Index, *Stream);
  // Reached only if the writer returned normally; an exception from it skips this step and just
  // destroys the stream.
  FinishUrlWriting(*Stream);
}

void TLoadImageEventList::Remove(const TLoadImageEvent& Event) {
  for (auto It = FItems.begin(); It != FItems.end(); ++It)
    if (*It == Event) {
      // The erase invalidates It, so the function must return at once. A listener added twice
      // needs two removals.
      FItems.erase(It);
      return;
    }
}

void TLoadImageEventList::Execute(std::string& Url) const {
  // The count is fixed first, so a listener added during the run waits for the next one. The
  // second test in the loop guards against a list that a listener has shortened. Each listener
  // sees the URL as the previous ones left it.
  const size_t Count = FItems.size();
  for (size_t I = 0; I < Count && I < FItems.size(); ++I) FItems[I](Url);
}

TLoadImageEventList& LoadImageEvents() { return Module().Events; }
void AddLoadImageListener(const TLoadImageEvent& Event) { LoadImageEvents().Add(Event); }
void RemoveLoadImageListener(const TLoadImageEvent& Event) { LoadImageEvents().Remove(Event); }

// Loading from a URL runs the listeners itself, so passing this result to LoadImage or
// LoadEncodedImage applies them a second time.
std::string ProcessImageUrl(const std::string& Url) {
  std::string Result = Url;
  LoadImageEvents().Execute(Result);
  return Result;
}

}  // namespace tavrel
