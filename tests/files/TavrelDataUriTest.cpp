/*
 * Checks how a data URI is split into its header fields and its content. SetUriText does the
 * parsing and logs what it objects to, the accessors then report the parts, and ContentStream
 * gives the decoded data or null when the text was not valid. The first test runs a table of texts
 * through that sequence, the second follows who owns the stream.
 */
#include "files/TavrelInternalDataUri.h"

#include <gtest/gtest.h>

#include "files/FilesTestUtils.h"

using namespace tavrel;
using tavrel::testing::ReadAll;
using tavrel::testing::TLogCapture;

TEST(DataUri, Parsing) {
  const struct {
    const char* Uri;
    bool Valid;
    const char* Mime;
    const char* Charset;
    bool Base64;
    const char* Header;
    std::string Data;
    const char* Warning;  // the one warning, or empty
  } Cases[] = {
      {"data:,A", true, "text/plain", "US-ASCII", false, "data:", "A", ""},
      {"data:text/plain;charset=UTF-8;base64,SGk=", true, "text/plain", "UTF-8", true,
       "data:text/plain;charset=UTF-8;base64", "Hi", ""},
      {"DATA:Image/PNG;CHARSET=latin2,x", true, "Image/PNG", "latin2", false, "DATA:Image/PNG;CHARSET=latin2", "x", ""},
      {"data:image/png;BASE64,xyz", true, "image/png", "US-ASCII", false, "data:image/png;BASE64", "xyz",
       "Warning: Data URI: Invalid part \"BASE64\" (expected \"base64\" or \"charset=...\")"},
      {"data:text/plain", false, "text/plain", "US-ASCII", false, "", "",
       "Warning: Data URI: Unexpected end (expected \",\")"},
      {"data:text/plain x", true, "text/plain", "US-ASCII", false, "data:text/plain", "x",
       "Warning: Data URI: Header terminated by space, which is invalid (you should terminate with a comma)"},
      {"data:;base64,SGVs\r\nbG8g\n d29y bGQ=", true, "text/plain", "US-ASCII", true, "data:;base64", "Hello world", ""},
      {"data:;base64,SGVsbG8", true, "text/plain", "US-ASCII", true, "data:;base64", "Hello", ""},
      {"data:,a#b%20c", true, "text/plain", "US-ASCII", false, "data:", "a#b%20c", ""},
      {"http://x/y", false, "text/plain", "US-ASCII", false, "", "", "Warning: Data URI: Not a data URI scheme"},
  };
  // A warning does not by itself make a URI invalid. With "BASE64" in capitals the mark is not
  // recognised, so the data stays the plain text "xyz", and a space ends the header just as a
  // comma would; both still give content. Only a missing comma or another scheme leaves none.
  for (const auto& C : Cases) {
    // A new capture for each row, so that the warnings of one URI are not counted for the next.
    TLogCapture Log;
    TDataURI D;
    D.SetUriText(C.Uri);
    EXPECT_EQ(D.IsValid(), C.Valid) << C.Uri;
    EXPECT_EQ(D.MimeType(), C.Mime) << C.Uri;
    EXPECT_EQ(D.Charset(), C.Charset) << C.Uri;
    EXPECT_EQ(D.IsBase64(), C.Base64) << C.Uri;
    EXPECT_EQ(D.Header(), C.Header) << C.Uri;
    const auto Lines = Log.Lines();
    if (C.Warning[0]) {
      ASSERT_EQ(Lines.size(), 1u) << C.Uri;
      EXPECT_EQ(Lines[0], C.Warning);
    } else {
      EXPECT_TRUE(Lines.empty()) << C.Uri;
    }
    if (C.Valid) {
      ASSERT_NE(D.ContentStream(), nullptr);
      EXPECT_EQ(ReadAll(*D.ContentStream(), 7), C.Data) << C.Uri;
    } else {
      EXPECT_EQ(D.ContentStream(), nullptr);
    }
  }
}

TEST(DataUri, StreamOwnershipAndCopy) {
  TDataURI D;
  D.SetCopyToMemory(true);
  D.SetUriText("data:application/octet-stream;base64,AAECAwQ=");
  TStream* S = D.ContentStream();
  ASSERT_NE(dynamic_cast<TMemoryStream*>(S), nullptr);
  EXPECT_EQ(S->Size(), 5);
  EXPECT_EQ(D.ContentStream(), S);  // made once
  // TakeStream hands over the very object that ContentStream returned, and from here on Taken
  // frees it.
  std::unique_ptr<TStream> Taken = D.TakeStream();
  EXPECT_EQ(Taken.get(), S);
  // Positions count from 1. The header "data:application/octet-stream;base64" has 36 characters
  // and the comma is the 37th, so the data starts at 38.
  EXPECT_EQ(D.DataStart(), 38);
  int Colon = 0;
  EXPECT_TRUE(TDataURI::IsDataUri(" Data:x", Colon));
  // The leading space is skipped but still counted: in " Data:x" the colon is the sixth character.
  EXPECT_EQ(Colon, 6);
  EXPECT_FALSE(TDataURI::IsDataUri("dat:x"));
}
