// WAV files through TSoundFile and TStreamedSoundFile, and the registry of sound formats.
#include <gtest/gtest.h>

#include <random>

#include "audio/TavrelOggVorbis.h"
#include "audio/TavrelSoundFile.h"
#include "base/TavrelStreams.h"
#include "files/TavrelUriUtils.h"
#include "tests/audio/AudioTestUtils.h"

namespace {

using namespace tavrel;
using namespace audiotest;

class SoundFileTest : public ::testing::Test {
 protected:
  // Returns the path, which the tests pass as the URL. Writing the same name again replaces the
  // file, as the loops over cases do.
  std::string Write(const std::string& Name, const std::string& Contents) {
    const std::string N = Dir / Name;
    WriteFile(N, Contents);
    return N;
  }
  TTempDir Dir;
};

// Runs each layout through both readers, which have to agree on channels and duration.
TEST_F(SoundFileTest, FormatsDurationsAndChunks) {
  struct TCase {
    const char* Name;
    std::string Contents;
    TSoundDataFormat Format;
    uint32_t Channels;
    float Frequency;
    double Duration;
  };
  // One second: 44100 frames of 2 channels with 2 bytes each make 176400 bytes.
  const std::string Stereo16(176400, '\1');
  // Duration is data bytes divided by frequency, channels and bytes per sample: 22050 bytes of
  // mono 16-bit at 22050 Hz give 11025 samples, or 0.5 s. "INFOabc" has 7 bytes, so a reader that
  // forgot the pad byte would look for the next chunk header one byte early.
  const TCase Cases[] = {
      {"stereo 16-bit, 1 s", Wav(2, 44100, 16, Stereo16), sfPcm16, 2, 44100, 1.0},
      {"mono 8-bit", Wav(1, 8000, 8, std::string(4000, '\x80')), sfPcm8, 1, 8000, 0.5},
      {"stereo 8-bit", Wav(2, 22050, 8, std::string(22050, '\x80')), sfPcm8, 2, 22050, 0.5},
      {"mono 16-bit", Wav(1, 22050, 16, std::string(22050, '\0')), sfPcm16, 1, 22050, 0.5},
      // A LIST chunk before "fmt ", an odd chunk with its pad byte, data before fmt.
      {"LIST and odd chunks",
       Riff(Chunk("LIST", "INFOabc") + Chunk("junk", "x") + Chunk("data", std::string(8000, '\0')) +
            Chunk("fmt ", FmtChunkData(1, 1, 8000, 8))),
       sfPcm8, 1, 8000, 1.0},
      // A "fmt " chunk longer than 16 bytes (the extension is skipped).
      {"long fmt chunk", Riff(Chunk("fmt ", FmtChunkData(1, 1, 8000, 16) + Le16(0)) + Chunk("data", std::string(16000, '\0'))),
       sfPcm16, 1, 8000, 1.0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Name = Write("a.wav", C.Contents);
    TSoundFile F(Name);
    EXPECT_EQ(F.DataFormat(), C.Format);
    EXPECT_EQ(F.Channels(), C.Channels);
    EXPECT_EQ(F.Frequency(), C.Frequency);
    EXPECT_DOUBLE_EQ(F.Duration(), C.Duration);
    TStreamedSoundFile S(Name);
    EXPECT_EQ(S.Channels(), C.Channels);
    EXPECT_DOUBLE_EQ(S.Duration(), C.Duration);
  }
}

TEST_F(SoundFileTest, DataIsTakenUnchanged) {
  const std::string Pcm = SinePcm16(8000, 1, 0.1);
  TSoundFile F(Write("a.wav", Wav(1, 8000, 16, Pcm)));
  ASSERT_EQ(F.DataSize(), static_cast<int64_t>(Pcm.size()));
  EXPECT_EQ(std::string(static_cast<const char*>(F.Data()), Pcm.size()), Pcm);
  TStreamedSoundFile S(Dir / "a.wav");
  // Ten bytes more than the data, so reading past the end of the data chunk would show in the
  // returned count.
  std::string Read(Pcm.size() + 10, '\0');
  // A request larger than what is left returns the shorter count; the next call returns 0, which
  // is how callers recognise the end.
  EXPECT_EQ(S.Read(Read.data(), static_cast<int32_t>(Read.size())), static_cast<int32_t>(Pcm.size()));
  EXPECT_EQ(Read.substr(0, Pcm.size()), Pcm);
  EXPECT_EQ(S.Read(Read.data(), 10), 0);
  S.Rewind();
  // Rewind goes back to the first sample byte, not to the start of the file, where the four bytes
  // would be "RIFF".
  EXPECT_EQ(S.Read(Read.data(), 4), 4);
  EXPECT_EQ(Read.substr(0, 4), Pcm.substr(0, 4));
}

TEST_F(SoundFileTest, RiffLengthEqualToFileSizeWarnsAndLoads) {
  const std::string Chunks = Chunk("fmt ", FmtChunkData(1, 1, 8000, 8)) + Chunk("data", std::string(800, '\0'));
  TLogCapture Log;
  // The correct length leaves out the first 8 bytes of the file. Here the chunks take 832 bytes
  // and the file 844, so the length should be 836 but is written as 844.
  TSoundFile F(Write("a.wav", Riff(Chunks, static_cast<int64_t>(Chunks.size() + 12))));
  EXPECT_DOUBLE_EQ(F.Duration(), 0.1);
  EXPECT_EQ(Log.CountWarningsContaining(
                "WAV: Invalid WAV file: Riff.Header.Len equals Stream.Size, but it should be <= Stream.Size - "
                "SizeOf(TWavChunkHeader). Reading anyway."),
            1);
}

TEST_F(SoundFileTest, RiffLengthShorterThanFileStopsReadingChunks) {
  // Chunks after RiffLength + 8 are not read, so the data chunk there is never seen.
  const std::string Fmt = Chunk("fmt ", FmtChunkData(1, 1, 8000, 8));
  // The length counts "WAVE" and the 24-byte format chunk, 28 in all, so reading ends at byte 36,
  // exactly where the data chunk starts.
  const std::string Contents = Riff(Fmt + Chunk("data", std::string(80, '\0')), static_cast<int64_t>(Fmt.size() + 4));
  const std::string Name = Write("a.wav", Contents);
  EXPECT_EQ(Message([&] { TSoundFile F(Name); }), "WAV file has no \"data\" chunk");
}

// Each case damages one thing and expects the exact message, followed by a check of the
// exception's type.
TEST_F(SoundFileTest, Errors) {
  const std::string Fmt8 = Chunk("fmt ", FmtChunkData(1, 1, 8000, 8));
  const std::string Data = Chunk("data", std::string(100, '\0'));
  struct TCase {
    const char* Name;
    std::string Contents;
    std::string Message;  // "%s" stands for the URL for display
  };
  // For the length near 4 GiB, adding 8 in 32 bits would wrap to 7 and end the chunk loop at once
  // with a missing format chunk. The expected read error shows that reading went on past the last
  // chunk instead. In the last case, 101 bytes cannot be divided into 2-byte samples.
  const TCase Cases[] = {
      {"signature", "RIFX" + Le32(4) + "WAVE", "WAV file must start with RIFF....WAVE signature"},
      {"signature WAVE", "RIFF" + Le32(4) + "wave", "WAV file must start with RIFF....WAVE signature"},
      {"IEEE float", Riff(Chunk("fmt ", FmtChunkData(3, 1, 8000, 32)) + Data),
       "Not supported format of \"%s\". Only uncompressed (PCM) WAV files are supported. Convert WAV files to "
       "uncompressed e.g. using Audacity or Sox."},
      {"extensible", Riff(Chunk("fmt ", FmtChunkData(0xFFFE, 2, 44100, 16)) + Data),
       "Not supported format of \"%s\". Only uncompressed (PCM) WAV files are supported. Convert WAV files to "
       "uncompressed e.g. using Audacity or Sox."},
      {"zero channels", Riff(Chunk("fmt ", FmtChunkData(1, 0, 8000, 8)) + Data), "Zero channels in WAV file \"%s\""},
      {"24-bit", Riff(Chunk("fmt ", FmtChunkData(1, 1, 8000, 24)) + Data),
       "Unsupported WAV file \"%s\": Only 8 or 16-bit encodings are supported"},
      {"two data chunks", Riff(Fmt8 + Data + Data), "WAV file must not contain multiple data chunks"},
      {"no fmt", Riff(Data), "WAV file has no \"format\" chunk"},
      {"no data", Riff(Fmt8), "WAV file has no \"data\" chunk"},
      {"zero rate", Riff(Chunk("fmt ", FmtChunkData(1, 1, 0, 8)) + Data),
       "WAV file has \"Frequency\" or \"DataSize\" equal zero"},
      {"empty data", Riff(Fmt8 + Chunk("data", "")), "WAV file has \"Frequency\" or \"DataSize\" equal zero"},
      {"short header", "RIFF", "Error while reading URL \"%s\": Stream read error"},
      // A data chunk longer than the rest of the file fails before anything is allocated.
      {"data past the end", Riff(Fmt8 + "data" + Le32(0xFFFFFFF0u) + "abc"),
       "Error while reading URL \"%s\": Stream read error"},
      {"RiffLength near 4 GiB", "RIFF" + Le32(0xFFFFFFFFu) + "WAVE" + Fmt8 + Data,
       "Error while reading URL \"%s\": Stream read error"},
      {"odd 16-bit data", Riff(Chunk("fmt ", FmtChunkData(1, 1, 8000, 16)) + Chunk("data", std::string(101, '\0'))),
       "Invalid size for the sound file \"%s\": 101 is not a multiple of sample size * channels (2 * 1)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Name = Write("bad.wav", C.Contents);
    std::string Expected = C.Message;
    const size_t P = Expected.find("%s");
    // The URL is known only after the file is written, so it is filled in here. Messages without
    // the placeholder are compared as they stand.
    if (P != std::string::npos) Expected.replace(P, 2, UrlForDisplay(Name));
    EXPECT_EQ(Message([&] { TSoundFile F(Name); }), Expected);
    // Message compares only the text, so the file is loaded again to check the type. Stream
    // errors, too, must arrive as ESoundFileError, because callers catch that one class. A load
    // that succeeds has already failed the comparison above.
    try {
      TSoundFile F(Name);
    } catch (const ESoundFileError&) {
    } catch (const std::exception& E) {
      ADD_FAILURE() << "not an ESoundFileError: " << E.what();
    }
  }
  // WAV errors proper are EWavLoadError.
  const std::string Name = Write("bad.wav", Riff(Data));
  EXPECT_THROW(TSoundFile F(Name), EWavLoadError);
}

TEST_F(SoundFileTest, OddSixteenBitDataOpensStreamed) {
  const std::string Name =
      Write("odd.wav", Riff(Chunk("fmt ", FmtChunkData(1, 1, 8000, 16)) + Chunk("data", std::string(101, '\0'))));
  // The same 101 bytes are refused by TSoundFile. The streamed reader does not check the data size
  // against the sample size when it opens.
  TStreamedSoundFile S(Name);
  EXPECT_EQ(S.Channels(), 1u);
}

TEST_F(SoundFileTest, LongFileGetsStreamingHint) {
  TLogCapture Log;
  // The low rate keeps the file small: 11000 one-byte samples at 1000 Hz last 11 s.
  const std::string Name = Write("long.wav", Wav(1, 1000, 8, std::string(11000, '\x80')));
  TSoundFile F(Name);
  EXPECT_DOUBLE_EQ(F.Duration(), 11.0);
  EXPECT_TRUE(Log.HasLine("Sound: Consider using streaming when loading long sound file \"" + UrlForDisplay(Name) +
                          "\" (duration 11.00)"))
      << Log.AllLines();
}

TEST_F(SoundFileTest, LogSoundLoading) {
  TLogCapture Log;
  // A global switch, turned off again below so that other tests do not log their loads.
  LogSoundLoading = true;
  const std::string Name = Write("a.wav", Wav(1, 8000, 8, std::string(800, '\x80')));
  {
    TSoundFile F(Name);
    TStreamedSoundFile S(Name);
  }
  LogSoundLoading = false;
  const std::string U = UrlForDisplay(Name);
  EXPECT_TRUE(Log.HasLine("Sound: Loaded \"" + U +
                          "\": audio/wav, PCM 8-bit, channels: 1, size: 800, frequency: 8000.00, duration: 0.10"))
      << Log.AllLines();
  // The streamed reader's line has no size, since it does not hold the whole data; the rest
  // matches the line above.
  EXPECT_TRUE(Log.HasLine("Sound: Loaded \"" + U +
                          "\": audio/wav, PCM 8-bit, channels: 1, frequency: 8000.00, duration: 0.10"))
      << Log.AllLines();
}

TEST_F(SoundFileTest, UnknownMimeTypeAndMissingFile) {
  // The type comes from the file name's extension. The contents are not audio and play no part in
  // the message.
  const std::string Mp3 = Write("a.mp3", std::string(100, 'x'));
  EXPECT_EQ(Message([&] { TSoundFile F(Mp3); }),
            "Not recognized (not supported) sound file format: audio/mpeg for file \"" + UrlForDisplay(Mp3) + "\"");
  EXPECT_THROW(TSoundFile F(Mp3), ESoundFileError);
  // The URL layer's own failure passes unchanged.
  EXPECT_THROW(TSoundFile F(Dir / "none.wav"), Exception);
  EXPECT_THROW(TStreamedSoundFile F(Dir / "none.wav"), Exception);
}

TEST_F(SoundFileTest, WavAsDataUri) {
  // The type is taken from the URI itself, here the other registered WAV name. 400 bytes at 8000
  // Hz last 0.05 s.
  const std::string Uri = DataUri("audio/x-wav", Wav(1, 8000, 8, std::string(400, '\x80')));
  TSoundFile F(Uri);
  EXPECT_DOUBLE_EQ(F.Duration(), 0.05);
}

TEST(SoundFormatsTest, RegistryOrderAndDuplicates) {
  // Brings the registry back to its two built-in entries, so the counts below do not depend on
  // tests that ran earlier.
  FinalizeSoundFormats();
  TRegisteredSoundFormats& R = RegisteredSoundFormats();
  ASSERT_EQ(R.Count(), 2);
  EXPECT_EQ(R.Items(0).MimeType, "audio/x-wav");
  EXPECT_EQ(R.Items(1).MimeType, "audio/wav");
  RegisterOggVorbisFormat();
  ASSERT_EQ(R.Count(), 3);
  EXPECT_EQ(R.Items(2).MimeType, "audio/ogg");
  // The lookup is case-sensitive, so callers have to pass the type in lower case.
  EXPECT_EQ(R.FindMime("AUDIO/WAV"), nullptr);
  EXPECT_EQ(R.FindMime("audio/wav"), &R.Items(1));
  EXPECT_EQ(Message([] { RegisterSoundFormat("audio/wav", &OggVorbisReadStream); }),
            "Sound format \"audio/wav\" is already registered");
  EXPECT_THROW(RegisterSoundFormat("audio/wav", &OggVorbisReadStream), ESoundFormatAlreadyRegistered);
  // The rejected registration, which offered a different reader, must not have replaced the
  // existing one.
  EXPECT_EQ(R.FindMime("audio/wav")->ReadEvent, &WavReadStream);
  // Drops the Ogg Vorbis entry added above, leaving the registry as the test found it after its
  // first line.
  FinalizeSoundFormats();
}

// Seeded cuts and flips of each fixture: the reader's own errors or a successful load, never a
// crash (the sanitizers watch).
TEST_F(SoundFileTest, CutsAndFlips) {
  const std::vector<std::string> Fixtures = {
      Wav(2, 44100, 16, SinePcm16(44100, 2, 0.02)),
      Wav(1, 8000, 8, std::string(300, '\x80')),
      Riff(Chunk("LIST", "INFOabc") + Chunk("data", std::string(64, '\0')) + Chunk("fmt ", FmtChunkData(1, 1, 8000, 8))),
  };
  // The fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 Random(1234);
  int Loaded = 0, Failed = 0;
  for (const std::string& Fixture : Fixtures)
    for (int Round = 0; Round < 150; ++Round) {
      std::string S = Fixture;
      if (Round % 2 == 0) {
        // Even rounds cut to a length from 0 to one less than the full size, so at least one byte
        // is lost.
        S.resize(Random() % S.size());
      } else {
        const int Flips = 1 + static_cast<int>(Random() % 4);
        // Odd rounds flip one to four bits within the first 64 bytes, where the headers lie;
        // damage to samples alone would hardly test the parser.
        for (int I = 0; I < Flips; ++I) S[Random() % std::min<size_t>(S.size(), 64)] ^= char(1u << (Random() % 8));
      }
      const std::string Uri = DataUri("audio/wav", S);
      try {
        // Only ESoundFileError is caught, so an exception of another type fails the test.
        TSoundFile F(Uri);
        ++Loaded;
      } catch (const ESoundFileError&) {
        ++Failed;
      }
      try {
        TStreamedSoundFile F(Uri);
        std::string Buffer(4096, '\0');
        // Opening does not read the samples, so the loop runs to the end to exercise reads from
        // damaged files too.
        while (F.Read(Buffer.data(), 4096) > 0) {
        }
      } catch (const ESoundFileError&) {
      }
    }
  // Proves that the damage reached the reader. A flip may hit a byte that does not matter, so
  // successful loads are expected as well and carry no requirement.
  EXPECT_GT(Failed, 0);
}

}  // namespace

namespace {

// A buffer that only counts what it is given.
class TCountingFileBuffer : public tavrel::TSoundBufferBackendFromSoundFile {
 public:
  using TSoundBufferBackendFromSoundFile::TSoundBufferBackendFromSoundFile;
};

TEST_F(SoundFileTest, BufferBackendsReportTheFileFormat) {
  // 44100 bytes divided by 11025 frames per second and 4 bytes per frame give 1 s.
  const std::string Name = Write("a.wav", Wav(2, 11025, 16, std::string(44100, '\0')));
  TCountingFileBuffer Whole(nullptr);
  Whole.ContextOpen(Name);
  EXPECT_EQ(Whole.Url(), Name);
  EXPECT_DOUBLE_EQ(Whole.Duration(), 1.0);
  EXPECT_EQ(Whole.Channels(), 2u);
  EXPECT_EQ(Whole.Frequency(), 11025.0f);
  // A streamed buffer opens the file once, at the first question.
  TLogCapture Log;
  // Switched on only after Whole has loaded, so the count below covers the streamed buffer alone.
  LogSoundLoading = true;
  TSoundBufferBackendFromStreamedFile Streamed(nullptr);
  Streamed.ContextOpen(Name);
  // ContextOpen only remembers the URL here; a missing or damaged file would not be noticed at
  // this point.
  EXPECT_EQ(Log.CountLinesContaining("Sound: Loaded"), 0);
  EXPECT_DOUBLE_EQ(Streamed.Duration(), 1.0);
  EXPECT_EQ(Streamed.Channels(), 2u);
  EXPECT_EQ(Streamed.Frequency(), 11025.0f);
  LogSoundLoading = false;
  // Three questions, one load: the first opens the file and the later ones use the same opened
  // file.
  EXPECT_EQ(Log.CountLinesContaining("Sound: Loaded"), 1);
}

}  // namespace
