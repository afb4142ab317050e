#include "files/TavrelUriUtils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/TavrelExceptions.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelInternalUri.h"

using namespace tavrel;
using tavrel::testing::TLogCapture;
using tavrel::testing::TTempDir;

namespace {

// The URL of the current folder, without a final slash.
std::string CwdUrl() {
  const std::u8string Cwd = std::filesystem::current_path().generic_u8string();
#if defined(_WIN32)
  return "file:///" + UrlEncodePath(std::string(Cwd.begin(), Cwd.end()));
#else
  return "file://" + UrlEncodePath(std::string(Cwd.begin(), Cwd.end()));
#endif
}

// Sets ApplicationDataOverride for the life of the object.
struct TDataOverride {
  std::string Old;
  explicit TDataOverride(const std::string& V) : Old(ApplicationDataOverride) { ApplicationDataOverride = V; }
  ~TDataOverride() { ApplicationDataOverride = Old; }
};

}  // namespace

TEST(UriUtils, Protocols) {
  const struct {
    const char* Url;
    const char* Protocol;
  } Cases[] = {
      {"c:\\x.png", ""},         {"C:/x.png", ""},          {" FTP://a/b", "ftp"},
      {"1abc:x", ""},            {"http://x", "http"},      {"tavrel-data:/a", "tavrel-data"},
      {"plain/name.png", ""},    {"a+b.c-d:x", "a+b.c-d"},  {"ab:", "ab"},
      {"\t\r\nData:,A", "data"}, {"a_b:x", ""},             {"", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(GetUrlProtocol(C.Url), C.Protocol) << C.Url;
  EXPECT_TRUE(UrlHasProtocol("HTTP://x", "http"));
  EXPECT_TRUE(UrlHasProtocol("http://x", "HTTP"));
  EXPECT_FALSE(UrlHasProtocol("c:/x", "c"));
  EXPECT_EQ(UrlDeleteProtocol("http://x/y"), "//x/y");
  EXPECT_EQ(UrlDeleteProtocol("c:\\x"), "c:\\x");
  EXPECT_EQ(UrlDeleteProtocol("data:a:b"), "a:b");
  EXPECT_TRUE(URIValidProtocol("http"));
  EXPECT_TRUE(URIValidProtocol("a.b+c-d9"));
  EXPECT_FALSE(URIValidProtocol("1x"));
  EXPECT_FALSE(URIValidProtocol(""));
  EXPECT_FALSE(URIValidProtocol("a_b"));
}

TEST(UriUtils, EncodeDecode) {
  EXPECT_EQ(UrlEncodePath("a b%c#d"), "a%20b%25c%23d");
  const std::string Safe = "!$&'()*+,-./0123456789:;=@ABCXYZ_abcxyz~";
  EXPECT_EQ(UrlEncodePath(Safe), Safe);
  EXPECT_EQ(UrlEncodePath("\"<>?[\\]^`{|}"), "%22%3C%3E%3F%5B%5C%5D%5E%60%7B%7C%7D");
  EXPECT_EQ(UrlEncodePath("\xC5\xBC\x01\x7F"), "%C5%BC%01%7F");

  const struct {
    const char* In;
    std::string Out;
  } Cases[] = {
      {"a%20b", "a b"},  {"%41%42", "AB"},   {"%c5%BC", "\xC5\xBC"},
      {"%zz", "%zz"},    {"%4", "%4"},       {"%", "%"},
      {"x%2z", "x%2z"},  {"%%41", "%A"},     {"100%", "100%"},
      {"a+b", "a+b"},
  };
  for (const auto& C : Cases) EXPECT_EQ(UrlDecode(C.In), C.Out) << C.In;
  // An invalid escape never becomes a NUL byte.
  EXPECT_EQ(UrlDecode("a%zzb").find('\0'), std::string::npos);
}

TEST(UriUtils, Anchors) {
  EXPECT_EQ(UrlAnchor("x.png#a#b"), "b");
  EXPECT_EQ(UrlWithoutAnchor("x.png#a#b"), "x.png#a");
  EXPECT_EQ(UrlAnchor("data:text/plain,a#b"), "");
  EXPECT_EQ(UrlWithoutAnchor("data:text/plain,a#b"), "data:text/plain,a#b");
  std::string U = "s.xml#fps:10", A;
  UrlSplitAnchor(U, A);
  EXPECT_EQ(U, "s.xml");
  EXPECT_EQ(A, "fps:10");

  TStringStringMap Settings;
  Settings.PutValue("old", "x");
  TLogCapture Log;
  UrlAnchorToSettings("s.xml#fps:10,,loop,a:1:2,fps:12", Settings);
  EXPECT_EQ(Settings.Count(), 3);
  EXPECT_EQ(Settings.Items("fps"), "12");
  EXPECT_EQ(Settings.Items("loop"), "");
  EXPECT_EQ(Settings.Items("a"), "1:2");
  ASSERT_EQ(Log.Lines().size(), 1u);
  EXPECT_EQ(Log.Lines()[0], "Warning: Empty setting (loop) in anchor of \"s.xml#fps:10,,loop,a:1:2,fps:12\"");
}

TEST(UriUtils, ResolveRelative) {
  const std::string B = "http://a/b/c/d;p?q";
  const struct {
    std::string Base, Relative, Result;
  } Cases[] = {
      {B, "g", "http://a/b/c/g"},
      {B, "./g/", "http://a/b/c/g/"},
      {B, "../g", "http://a/b/g"},
      {B, "../../../g", "http://a/g"},
      {B, "/g", "http://a/g"},
      {B, "//g", "http://g"},
      {B, "?y", "http://a/b/c/d;p?y"},
      {B, "#s", "http://a/b/c/d;p?q#s"},
      {B, "", "http://a/b/c/d;p?q"},
      {B + "#f", "", "http://a/b/c/d;p?q"},
      {B, "g?y#s", "http://a/b/c/g?y#s"},
      {B, "g/./h/../i", "http://a/b/c/g/i"},
      {"HTTP://u:p@h:8080/a/", "b", "http://u:p@h:8080/a/b"},
      {"file:///home/u/a.x3d", "tex/b c.png", "file:///home/u/tex/b%20c.png"},
      {"file:///home/u/a.x3d", "tex/b%20c.png", "file:///home/u/tex/b%20c.png"},
      {"file:///home/u/a.x3d", "http://x/y z", "http://x/y z"},
      {"file:///home/u/a.x3d", "../x#frag", "file:///home/x#frag"},
      {"tavrel-data:/a/b.x3d", "c.png", "tavrel-data:/a/c.png"},
      {"tavrel-data:/a/b.x3d", "sub/c.png?x=1", "tavrel-data:/a/sub/c.png?x=1"},
#if defined(_WIN32)
      {"C:\\home\\u\\a.x3d", "b.png", "file:///C:/home/u/b.png"},
#else
      {"/home/u/a.x3d", "b.png", "file:///home/u/b.png"},
#endif
      // A protocol starts with a letter; a colon after digits is part of a relative name.
      {"file:///home/u/scene.x3d", "12:30.png", "file:///home/u/12:30.png"},
      {"file:///home/u/scene.x3d", "1abc:x", "file:///home/u/1abc:x"},
      {"file:///home/u/scene.x3d", "2024-01-01T10:00.png", "file:///home/u/2024-01-01T10:00.png"},
      {"file:///home/u/scene.x3d", "shots/12:30.png", "file:///home/u/shots/12:30.png"},
      {"http://h/a/b.html", "9:x.png#7:8", "http://h/a/9:x.png#7:8"},
      {"tavrel-data:/a/b.x3d", "+1:x", "tavrel-data:/a/+1:x"},
      // Blanks before the base's protocol: the base is read as its protocol says.
      {" http://e/m.x3d", "t.png", "http://e/t.png"},
      {"\t\r\n HTTP://e/a/m.x3d", "../t.png#v", "http://e/t.png#v"},
      {" http://e/m.x3d#old", "", "http://e/m.x3d"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ResolveRelativeUrl(C.Base, C.Relative), C.Result) << C.Base << " + " << C.Relative;
  // A port that does not fit is the splitting's conversion error, blanks before the base or not.
  for (const char* Base : {"http://e:99999/m.x3d", " http://e:99999/m.x3d"})
    EXPECT_THROW(ResolveRelativeUrl(Base, "t.png"), EConvertError) << Base;
  EXPECT_EQ(ResolveRelativeUrl("", "x.png"), CwdUrl() + "/x.png");

  // The parent step of a data URL reaches the real directory above the data root.
  TDataOverride O("file:///games/q/data/");
  EXPECT_EQ(ResolveRelativeUrl("tavrel-data:/a/b.x3d", "../c.png"), "file:///games/q/data/c.png");
  EXPECT_EQ(ResolveRelativeUrl("tavrel-data:/b.x3d", "../c.png"), "file:///games/q/c.png");
}

// The Windows rules as text, on every platform: drive letters, backslashes and UNC names.
TEST(UriUtils, WindowsFileUrlRules) {
  const struct {
    const char* Name;
    const char* Url;
    const char* UrlPath;  // the URL's path as the parser decodes it
  } Cases[] = {
      {"C:\\Hry\\Uložené hry\\save.json", "file:///C:/Hry/Ulo%C5%BEen%C3%A9%20hry/save.json", "/C:/Hry/Uložené hry/save.json"},
      {"C:\\Games\\a b.png", "file:///C:/Games/a%20b.png", "/C:/Games/a b.png"},
      {"\\\\srv\\share\\x", "file:////srv/share/x", "//srv/share/x"},
      {"d:\\", "file:///d:/", "/d:/"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(WindowsFileUrl(C.Name), C.Url) << C.Name;
    EXPECT_EQ(WindowsNameOfUrlPath(C.UrlPath), C.Name) << C.UrlPath;
    const TUrlParts P = ParseUrl(C.Url, true);
    EXPECT_EQ(WindowsNameOfUrlPath(P.Path + P.Document), C.Name) << C.Url;
  }
}

TEST(UriUtils, LocalFileNames) {
  TLogCapture Log;
  const struct {
    const char* Url;
    const char* Name;
  } Cases[] = {
#if defined(_WIN32)
      {"file:///C:/home/a%20b/c.txt", "C:\\home\\a b\\c.txt"},
      {"file:///c:/home/a%20b/c.txt", "c:\\home\\a b\\c.txt"},
      {"file://host/x/y.txt", "\\x\\y.txt"},
      {"file:////srv/share/x%20y", "\\\\srv\\share\\x y"},
      {"C:\\plain\\x y", "C:\\plain\\x y"},
      {"http://x/y", ""},
      {"ftp://x/y", ""},
      {"data:,A", ""},
      {"file:///C:/a%zzb", "C:\\a%zzb"},
      {"file:///C:/a%00b", ""},  // a NUL would name another file at the system boundary
      {"file:///C:/x.txt#anchor", "C:\\x.txt"},
      {"tavrel-data:/x%20y.txt", "C:\\tmp\\d\\x y.txt"},
      {"tavrel-data:/dir/z.png?p=1#a", "C:\\tmp\\d\\dir\\z.png"},
  };
  TDataOverride O("file:///C:/tmp/d/");
#else
      {"file:///home/a%20b/c.txt", "/home/a b/c.txt"},
      {"file://host/x/y.txt", "/x/y.txt"},
      {"/plain/x y", "/plain/x y"},
      {"http://x/y", ""},
      {"ftp://x/y", ""},
      {"data:,A", ""},
      {"file:///a%zzb", "/a%zzb"},
      {"file:///a%00b", ""},  // a NUL would name another file at the system boundary
      {"file:///x.txt#anchor", "/x.txt"},
      {"tavrel-data:/x%20y.txt", "/tmp/d/x y.txt"},
      {"tavrel-data:/dir/z.png?p=1#a", "/tmp/d/dir/z.png"},
  };
  TDataOverride O("file:///tmp/d/");
#endif
  for (const auto& C : Cases) EXPECT_EQ(UrlToLocalFilename(C.Url), C.Name) << C.Url;
  EXPECT_EQ(Log.CountContaining("escaped NUL"), 1);

  TLogCapture Log2;
  EXPECT_EQ(UrlToLocalFilename("file://c:/blah/x.png"), "");
  ASSERT_EQ(Log2.Lines().size(), 1u);
  EXPECT_EQ(Log2.Lines()[0],
            "Warning: URL: Error when parsing URL. This usually indicates an incorrect Windows \"file:\" URL (it "
            "should have *three* slashes, like \"file:///c:/blah...\"): \"file://c:/blah/x.png\"");

  ApplicationDataOverride = "tavrel-data:/x/";
  try {
    UrlToLocalFilename("tavrel-data:/a.txt");
    FAIL();
  } catch (const EInternalError& E) {
    EXPECT_NE(std::string(E.what()).find("ResolveTavrelDataUrl cannot return URL with tavrel-data protocol. This "
                                         "probably indicates that ApplicationDataOverride (tavrel-data:/x/) contains "
                                         "tavrel-data protocol, which it should not."),
              std::string::npos);
  }
}

TEST(UriUtils, FileUrls) {
#if defined(_WIN32)
  EXPECT_EQ(FilenameToFileUrl("C:\\home\\a b.png"), "file:///C:/home/a%20b.png");
  EXPECT_EQ(FilenameToFileUrl("C:\\a\\.\\b\\..\\c"), "file:///C:/a/c");
  EXPECT_EQ(FilenameToFileUrl("C:/a/b/"), "file:///C:/a/b/");
  EXPECT_EQ(FilenameToFileUrl("C:\\x#1.txt"), "file:///C:/x%231.txt");
  // Round trip through the local name, with characters that need escaping.
  const std::string Name = "C:\\tmp\\a b\\#c%d \xC5\xBC.txt";
  EXPECT_EQ(MakeAbsoluteUrl("C:\\a\\b"), "file:///C:/a/b");
#else
  EXPECT_EQ(FilenameToFileUrl("/home/a b.png"), "file:///home/a%20b.png");
  EXPECT_EQ(FilenameToFileUrl("/a/./b/../c"), "file:///a/c");
  EXPECT_EQ(FilenameToFileUrl("/a//b/"), "file:///a/b/");
  EXPECT_EQ(FilenameToFileUrl("/x#1?.txt"), "file:///x%231%3F.txt");
  // Round trip through the local name, with characters that need escaping.
  const std::string Name = "/tmp/a b/#c%d?\xC5\xBC.txt";
  EXPECT_EQ(MakeAbsoluteUrl("/a/b"), "file:///a/b");
#endif
  EXPECT_EQ(FilenameToFileUrl(""), CwdUrl() + "/");
  EXPECT_EQ(FilenameToFileUrl("rel.png"), CwdUrl() + "/rel.png");
  EXPECT_EQ(UrlToLocalFilename(FilenameToFileUrl(Name)), Name);
  EXPECT_EQ(MakeAbsoluteUrl("http://x/y"), "http://x/y");
  EXPECT_TRUE(IsAbsoluteLocalPath("/x"));
  EXPECT_TRUE(IsAbsoluteLocalPath("c:x"));
  EXPECT_TRUE(IsAbsoluteLocalPath("\\x"));
  EXPECT_FALSE(IsAbsoluteLocalPath("x/y"));
  EXPECT_FALSE(IsAbsoluteLocalPath("file:///x"));
}

TEST(UriUtils, MimeTypes) {
  EXPECT_EQ(MimeTypesByExtension().Count(), 92);
  const struct {
    const char* Url;
    const char* Mime;
    bool Gzipped;
  } Cases[] = {
      {"x.X3D.GZ", "model/x3d+xml", true},
      {"x.qqq", "", false},
      {".gitignore", "text/plain", false},
      {"dir/.GITIGNORE", "text/plain", false},
      {"x.gz", "application/gzip", true},
      {"a.tar.gz", "application/x-tar", true},
      {"a.qqq.gz", "application/gzip", true},
      {"a.wrz", "model/vrml", true},
      {"a.x3dvz", "model/x3d+vrml", true},
      {"a.x3d", "model/x3d+xml", false},
      {"http://h/a.glb?x=1#y", "model/gltf-binary", false},
      {"file:///a/b%2Egltf", "model/gltf+json", false},
      {"tavrel-data:/ui/main.tavrel-user-interface", "text/x-tavrel-user-interface", false},
      {"a.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", false},
      {"noextension", "", false},
      {"data:image/png;base64,AAAA", "image/png", false},
      {"ecmascript:a.x3d", "application/javascript", false},
      {"vemriscript:x", "text/x-tavrelscript", false},
      {"compiled:x", "text/x-tavrel-compiled", false},
  };
  for (const auto& C : Cases) {
    bool G = !C.Gzipped;
    EXPECT_EQ(MimeTypeOfUrlGzipped(C.Url, G), C.Mime) << C.Url;
    EXPECT_EQ(G, C.Gzipped) << C.Url;
  }
  TLogCapture Log;
  EXPECT_EQ(MimeTypeOfUrl("qq:x.txt"), "");
  ASSERT_EQ(Log.Lines().size(), 1u);
  EXPECT_EQ(Log.Lines()[0], "Warning: Querying MIME type for URL protocol \"qq\" not supported");
}

TEST(UriUtils, Display) {
  const struct {
    const char* Url;
    bool Short;
    const char* Shown;
  } Cases[] = {
      {"data:text/plain;base64,SGk=", false, "data:text/plain;base64,..."},
      {"data:text/plain;base64,SGk=", true, "data:text/plain;base64,..."},
      {"  http://a/b\r\nc  ", false, "http://a/b..."},
      {"ecmascript:function f() {\n}", true, "ecmascript:function f() {..."},
      {"http://host/dir/file.txt", true, "file.txt"},
      {"http://host/dir/file.txt", false, "http://host/dir/file.txt"},
      {"http://host/dir/", true, "http://host/dir/"},
      {"http://user:pw@host/dir/a.txt", false, "http://host/dir/a.txt"},
      {"https://user@host:8443/", false, "https://host:8443/"},
      {"http://user:p@ss@host/dir/", true, "http://host/dir/"},
      {"http://user:pw@host/dir/a%20b.txt", true, "a b.txt"},
      {"http://host/a@b.txt", false, "http://host/a@b.txt"},
      {"data:text/plain", false, "data:text/plain"},
      {"\t/home/x.png \x01", true, "x.png"},
      // The user information is what the parts of the URL hold, whatever it contains.
      {"http://u:p#w@h/#a", false, "http://h/#a"},
      {"http://u:p?w@h/x?y", false, "http://h/x?y"},
      {"http://u:p@h#a@b", false, "http://h#a@b"},
      {"http://h/x?u@v", false, "http://h/x?u@v"},
      {"http://u:p#w@h/#a", true, "http://h/#a"},
  };
  for (const auto& C : Cases) EXPECT_EQ(UrlForDisplay(C.Url, C.Short), C.Shown) << C.Url;

  TLogCapture Log;
  EXPECT_EQ(UrlForDisplay("file://c:/x/y.png", true), "y.png");
  EXPECT_EQ(Log.CountContaining("Error when parsing Uri."), 1);
  EXPECT_EQ(Log.CountContaining("Data URI"), 0);

  EXPECT_EQ(AbsoluteUrlForDisplay(""), "");
  EXPECT_EQ(AbsoluteUrlForDisplay("/a/b c.png"), "b c.png");
}

TEST(UriUtils, PartsAndExtensions) {
  const struct {
    const char* Url;
    const char* Ext;
    const char* Result;
  } Cases[] = {
      {"http://a/b/c.png", ".jpg", "http://a/b/c.jpg"},
      {"file:///a/.hidden", ".txt", "file:///a/.hidden.txt"},
      {"http://a/b/c", ".x", "http://a/b/c.x"},
      {"http://a/b%20c.png?q#a", ".jpg", "http://a/b%20c.jpg?q#a"},
      {"x/y.tar.gz", "", "x/y.tar"},
      {"x y/z.png", ".jpg", "x y/z.jpg"},
      {" http://a/b c.png", ".jpg", "http://a/b%20c.jpg"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ChangeUrlExtension(C.Url, C.Ext), C.Result) << C.Url;
  EXPECT_EQ(UrlWithoutExtension("tavrel-data:/a/b.png"), "tavrel-data:/a/b");

  EXPECT_EQ(UrlDirectory("http://a/b/c.png?x#y"), "http://a/b/");
  EXPECT_EQ(UrlDirectory("a/b/c.png#x"), "a/b/");
  EXPECT_EQ(UrlDirectory("a\\b\\c"), "a\\b\\");
  EXPECT_EQ(UrlDirectory("c.png"), "");
  EXPECT_EQ(UrlFileName("http://a/b/c%20d.png?x#y"), "c%20d.png");
  EXPECT_EQ(UrlFileName("/dir/e.png"), "e.png");

  EXPECT_EQ(EnsureTrailingSlash(""), "");
  EXPECT_EQ(EnsureTrailingSlash("a/"), "a/");
  EXPECT_EQ(EnsureTrailingSlash("a\\"), "a/");
  EXPECT_EQ(EnsureTrailingSlash("a"), "a/");
}

TEST(UriUtils, Existence) {
  TTempDir T;
  tavrel::testing::WriteFile(T / "f.txt", "x");
  EXPECT_EQ(UriExists(""), uxMissing);
  EXPECT_EQ(UriExists("http://127.0.0.1:1/y"), uxUnknown);
  EXPECT_EQ(UriExists("qq:x"), uxMissing);
  EXPECT_EQ(UriExists(T / "f.txt"), uxFile);
  EXPECT_EQ(UriExists(FilenameToFileUrl(T / "f.txt")), uxFile);
  EXPECT_EQ(UriExists(T.Path()), uxDirectory);
  EXPECT_EQ(UriExists(T / "missing"), uxMissing);
  EXPECT_EQ(UriExists("data:,A"), uxFile);
  EXPECT_TRUE(UrlIsExistingFile("http://127.0.0.1:1/y"));
  EXPECT_FALSE(UrlIsExistingFile(T.Path()));
  {
    TDataOverride O(FilenameToFileUrl(T.Path() + "/"));
    EXPECT_EQ(UriExists("tavrel-data:/f.txt"), uxFile);
    EXPECT_EQ(UriExists("tavrel-data:/nothing.txt"), uxMissing);
  }
}

TEST(UriUtils, DataAndConfigDirectories) {
  TTempDir T;
  tavrel::testing::MakeDir(T / "Models");
  tavrel::testing::WriteFile(T / "Models/Knight.GLB", "k");
  const std::string Root = FilenameToFileUrl(T.Path() + "/");
  {
    TDataOverride O(Root);
    EXPECT_EQ(ResolveTavrelDataUrl("tavrel-data:/images/a%20b.png"), Root + "images/a%20b.png");
    EXPECT_EQ(ResolveTavrelDataUrl("tavrel-data:/x.png?a=1#b"), Root + "x.png");
    EXPECT_EQ(ResolveTavrelDataUrl("http://x/y"), "http://x/y");
    EXPECT_EQ(ApplicationDataCore("a b/c.txt"), Root + "a%20b/c.txt");
    TLogCapture Log;
    EXPECT_EQ(ApplicationDataCore("a\\b"), Root + "a%5Cb");
    EXPECT_EQ(Log.Lines().size(), 0u);  // the override skips the warning

    TavrelDataIgnoreCase = true;
#if defined(_WIN32)
    // The system's file names ignore letter case already: no correction.
    EXPECT_EQ(ResolveTavrelDataUrl("tavrel-data:/models/knight.glb"), Root + "models/knight.glb");
    EXPECT_EQ(UriExists("tavrel-data:/models/knight.glb"), uxFile);
    EXPECT_EQ(ResolveTavrelDataUrl("tavrel-data:/models/queen.glb"), Root + "models/queen.glb");
    TavrelDataIgnoreCase = false;
#else
    EXPECT_EQ(ResolveTavrelDataUrl("tavrel-data:/models/knight.glb"), Root + "Models/Knight.GLB");
    try {
      ResolveTavrelDataUrl("tavrel-data:/models/queen.glb");
      ADD_FAILURE();
    } catch (const Exception& E) {
      EXPECT_EQ(std::string(E.what()),
                "Cannot find file \"queen.glb\" in directory \"" + Root +
                    "Models/\" (even with case-insensitive search, because TavrelDataIgnoreCase was used)");
    }
    tavrel::testing::WriteFile(T / "Models/knight.glb", "k2");
    EXPECT_THROW(ResolveTavrelDataUrl("tavrel-data:/models/KNIGHT.glb"), Exception);
    TavrelDataIgnoreCase = false;
#endif
  }

  const std::string OldConfig = ApplicationConfigOverride;
  ApplicationConfigOverride = "file:///cfg/";
  EXPECT_EQ(ResolveTavrelConfigUrl("tavrel-config:/x/y z.txt", false), "file:///cfg/x/y%20z.txt");
  EXPECT_EQ(TavrelConfigRelativeUrl("file:///cfg/a/b.xml"), "tavrel-config:/a/b.xml");
  EXPECT_EQ(TavrelConfigRelativeUrl("file:///other/b.xml"), "file:///other/b.xml");
#if defined(_WIN32)
  EXPECT_EQ(TavrelConfigRelativeUrl("file:///CFG/a/b.xml"), "tavrel-config:/a/b.xml");  // without letter case
#else
  EXPECT_EQ(TavrelConfigRelativeUrl("file:///CFG/a/b.xml"), "file:///CFG/a/b.xml");
#endif
  ApplicationConfigOverride = OldConfig;

  // Without an override: $XDG_CONFIG_HOME/<application name>/ (Windows: %LOCALAPPDATA%), with a
  // fallback for reading.
  const char* OldXdg = std::getenv(tavrel::testing::ConfigHomeVariable);
  const std::string SavedXdg = OldXdg ? OldXdg : "";
  const bool HadXdg = OldXdg != nullptr;
  tavrel::testing::SetEnv(tavrel::testing::ConfigHomeVariable, T.Path());
  const std::string Cfg = FilenameToFileUrl(T.Path() + "/tavrel_files_tests/");
  EXPECT_EQ(ApplicationConfig("s.xml"), Cfg + "s.xml");
  tavrel::testing::MakeDir(T / "fallback");
  tavrel::testing::WriteFile(T / "fallback/only.txt", "f");
  ApplicationConfigFallback = FilenameToFileUrl(T.Path() + "/fallback/");
  EXPECT_EQ(ResolveTavrelConfigUrl("tavrel-config:/only.txt", true), ApplicationConfigFallback + "only.txt");
  EXPECT_EQ(ResolveTavrelConfigUrl("tavrel-config:/only.txt", false), Cfg + "only.txt");
  EXPECT_EQ(ResolveTavrelConfigUrl("tavrel-config:/none.txt", true), Cfg + "none.txt");
  ApplicationConfigFallback.clear();
  if (HadXdg) tavrel::testing::SetEnv(tavrel::testing::ConfigHomeVariable, SavedXdg);
  else tavrel::testing::UnsetEnv(tavrel::testing::ConfigHomeVariable);
}
