// Ogg Vorbis decoding through libvorbisfile, on fixtures made by oggenc.
#include <gtest/gtest.h>

#include <random>

#include "audio/TavrelOggVorbis.h"
#include "audio/TavrelSoundFile.h"
#include "base/TavrelDynLib.h"
#include "base/TavrelStreamUtils.h"
#include "files/TavrelUriUtils.h"
#include "tests/audio/AudioTestUtils.h"

namespace {

using namespace tavrel;
using namespace audiotest;

class OggVorbisTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterOggVorbisFormat(); }
  void TearDown() override { FinalizeSoundFormats(); }
  std::string Ogg(const std::string& Name, uint32_t Rate, uint32_t Channels, double Seconds) {
    const std::string R = MakeOgg(Dir, Name, Rate, Channels, Seconds);
    if (R.empty()) ADD_FAILURE() << "oggenc (vorbis-tools) could not make the fixture";
    return R;
  }
  TTempDir Dir;
};

TEST_F(OggVorbisTest, MonoAndStereoFiles) {
  struct TCase {
    uint32_t Rate, Channels;
    double Seconds;
  };
  for (const TCase& C : {TCase{22050, 1, 0.5}, TCase{44100, 2, 0.3}}) {
    SCOPED_TRACE(C.Channels);
    const std::string Name = Ogg("a.ogg", C.Rate, C.Channels, C.Seconds);
    if (Name.empty()) return;
    TSoundFile F(Name);
    EXPECT_EQ(F.DataFormat(), sfPcm16);
    EXPECT_EQ(F.Channels(), C.Channels);
    EXPECT_EQ(F.Frequency(), static_cast<float>(C.Rate));
    EXPECT_NEAR(F.Duration(), C.Seconds, 1e-3);
    // The decoded samples are the file's whole length.
    EXPECT_EQ(F.DataSize(), static_cast<int64_t>(std::llround(C.Seconds * C.Rate)) * 2 * C.Channels);
    TStreamedSoundFile S(Name);
    EXPECT_EQ(S.Channels(), C.Channels);
    EXPECT_NEAR(S.Duration(), C.Seconds, 1e-3);
  }
}

TEST_F(OggVorbisTest, ReadCountsSeekAndSize) {
  const std::string Name = Ogg("a.ogg", 44100, 2, 0.6);
  if (Name.empty()) return;
  TFileStream Source(Name, fmOpenRead);
  TSoundDataFormat Format;
  uint32_t Channels;
  float Frequency;
  double Duration;
  TOggVorbisStream S(&Source, Format, Channels, Frequency, Duration);
  std::string First(32768, '\0');
  int64_t Total = 0;
  int64_t R = S.Read(First.data(), 32768);
  // At most what was asked, and at least 4096 less unless the stream ends.
  EXPECT_LE(R, 32768);
  EXPECT_GE(R, 28672);
  First.resize(static_cast<size_t>(R));
  Total += R;
  std::string Buffer(32768, '\0');
  while ((R = S.Read(Buffer.data(), 32768)) > 0) {
    EXPECT_LE(R, 32768);
    Total += R;
  }
  EXPECT_EQ(Total, std::llround(0.6 * 44100) * 4);
  EXPECT_EQ(S.Seek(0, soCurrent), 0);
  EXPECT_EQ(S.Position(), 0);
  EXPECT_EQ(S.Seek(0, soBeginning), 0);
  std::string Again(32768, '\0');
  Again.resize(static_cast<size_t>(S.Read(Again.data(), 32768)));
  EXPECT_EQ(Again, First);
  EXPECT_EQ(Message([&] { S.Seek(10, soBeginning); }),
            "TOggVorbisStream.Seek not supported for these arguments (only seeking to current or beginning position "
            "are allowed)");
  EXPECT_THROW(S.Size(), EStreamNotImplementedSeek);
  EXPECT_THROW(S.Seek(0, soEnd), EStreamNotImplementedSeek);
  EXPECT_THROW(S.Write("x", 1), EStreamNotImplemented);
}

TEST_F(OggVorbisTest, WavServedAsOgg) {
  const std::string Uri = DataUri("audio/ogg", Wav(1, 8000, 8, std::string(400, '\x80')));
  EXPECT_EQ(Message([&] { TSoundFile F(Uri); }),
            "VorbisFile error -132 at \"ov_open_callbacks\": The given file/data was not recognized as Ogg Vorbis data");
  EXPECT_THROW(TSoundFile F(Uri), EOggVorbisFileError);
  EXPECT_THROW(TStreamedSoundFile F(Uri), EOggVorbisFileError);
}

TEST_F(OggVorbisTest, ErrorTexts) {
  EXPECT_EQ(VorbisErrorDescription(-1), "No data available");
  EXPECT_EQ(VorbisErrorDescription(-3), "Vorbisfile encountered missing or corrupt data in the bitstream");
  EXPECT_EQ(VorbisErrorDescription(-137),
            "The given link exists in the Vorbis data stream, but is not decipherable due to garbacge or corruption");
  EXPECT_EQ(VorbisErrorDescription(-138), "The given stream is not seekable");
  EXPECT_EQ(VorbisErrorDescription(-2), "(unknown vorbisfile error code)");
}

TEST_F(OggVorbisTest, MissingLibrary) {
  const std::string Name = Ogg("a.ogg", 22050, 1, 0.1);
  if (Name.empty()) return;
  DynamicLibrariesDisabled = true;
  VorbisFileReload();
  DynamicLibrariesDisabled = false;
  EXPECT_FALSE(VorbisFileInitialized());
  EXPECT_EQ(Message([&] { TSoundFile F(Name); }),
            "Library to decode OggVorbis (LibVorbisFile on desktops, Tremolo on mobile) is not available");
  EXPECT_THROW(TSoundFile F(Name), EOggVorbisMissingLibraryError);
  VorbisFileReload();
  EXPECT_TRUE(VorbisFileInitialized());
  TSoundFile F(Name);
  EXPECT_EQ(F.Channels(), 1u);
}

// Seeded cuts and flips: EOggVorbisLoadError (or another sound-file error) or a load, never a
// crash.
TEST_F(OggVorbisTest, CutsAndFlips) {
  const std::string Name = Ogg("a.ogg", 22050, 2, 0.2);
  if (Name.empty()) return;
  const std::string Fixture = ReadFile(Name);
  std::mt19937 Random(99);
  int Failed = 0;
  for (int Round = 0; Round < 120; ++Round) {
    std::string S = Fixture;
    if (Round % 2 == 0) {
      S.resize(Random() % S.size());
    } else {
      const int Flips = 1 + static_cast<int>(Random() % 8);
      for (int I = 0; I < Flips; ++I) S[Random() % S.size()] ^= char(1u << (Random() % 8));
    }
    const std::string Uri = DataUri("audio/ogg", S);
    try {
      TSoundFile F(Uri);
    } catch (const ESoundFileError&) {
      ++Failed;
    }
    try {
      TStreamedSoundFile F(Uri);
      std::string Buffer(32768, '\0');
      while (F.Read(Buffer.data(), 32768) > 0) {
      }
    } catch (const ESoundFileError&) {
    }
  }
  EXPECT_GT(Failed, 0);
}

}  // namespace
