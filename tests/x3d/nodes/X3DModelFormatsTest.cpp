// The registry of model formats and LoadNode over it: the checks of a registration, the order of
// the table's rows, the errors that come before anything is read, anchored URLs, the gzip retry,
// unique names and the file-dialog filters. Each test runs with a registry of its own.
#include "X3DNodesTestUtils.h"
#include "base/TavrelStreams.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelGzip.h"
#include "files/TavrelUriUtils.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

namespace x3dtest {
namespace {

using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

// SetUp takes the process-wide registry away and TearDown puts it back, so a test can register
// what it likes without other tests seeing it. Fake builds a format that passes the registration
// checks when its lists are filled, but can neither load nor save until a test gives it a
// function.
class X3DModelFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterX3DNodes();
    // Passing null leaves no registry at all, not an empty one; the first registration in a test
    // makes it.
    FSaved = ExchangeModelFormats(nullptr);
  }
  // Runs after a failed test as well, so the saved formats come back in any case. The test's own
  // registry goes with it.
  void TearDown() override { ExchangeModelFormats(std::move(FSaved)); }

  // Row 0 means that the format has no place in the table; such formats are listed after those
  // with a row.
  static TModelFormat Fake(std::vector<std::string> Mimes, std::vector<std::string> Extensions,
                           std::string Caption = "Fake (*.fake)", int32_t Row = 0) {
    TModelFormat F;
    F.MimeTypes = std::move(Mimes);
    F.Extensions = std::move(Extensions);
    F.FileFilterName = std::move(Caption);
    F.Row = Row;
    return F;
  }
  static std::vector<std::string> FirstMimes() {
    std::vector<std::string> R;
    // Index 0 exists for every listed format, since a registration without MIME types is refused.
    for (const TModelFormat& F : ModelFormats()) R.push_back(F.MimeTypes[0]);
    return R;
  }

  TTempDir Dir;

 private:
  std::unique_ptr<TModelFormatList> FSaved;
};

TEST_F(X3DModelFormats, RegistrationChecksInOrderAndKeepsNothingOfAFailedFormat) {
  // A format without a reader registers.
  RegisterModelFormat(Fake({"model/ply"}, {".ply"}, "Polygon File Format (*.ply)"));
  // Several rows break more than one rule, and the message shows which check comes first: the
  // first row also has a bad extension and no caption, yet the missing MIME types are reported.
  // The last row fails on its second MIME type, when the first was already found to be free.
  const struct {
    TModelFormat Format;
    const char* Message;
  } Cases[] = {
      {Fake({}, {"ply"}, ""), "RegisterModelFormat: ModelFormat.MimeTypes must be non-empty at registration"},
      {Fake({"model/x-a"}, {}, ""), "RegisterModelFormat: ModelFormat.FileFilters must be non-empty at registration"},
      {Fake({"model/x-a"}, {}), "RegisterModelFormat: ModelFormat.Extensions must be non-empty at registration"},
      {Fake({"model/x-a"}, {".a", "ply"}),
       "RegisterModelFormat: ModelFormat.Extensions must start with a dot, but \"ply\" does not"},
      {Fake({"model/x-a", "MODEL/PLY"}, {".a"}), "RegisterModelFormat: MIME type \"MODEL/PLY\" is already registered"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ThrownMessage<Exception>([&] { RegisterModelFormat(C.Format); }), C.Message);
    // No failure may leave "model/x-a" behind. This matters most in the last row, and a leftover
    // would also make the following registrations fail with another message.
    EXPECT_EQ(FindModelFormat("model/x-a"), nullptr) << C.Message;
  }
  EXPECT_EQ(FirstMimes(), std::vector<std::string>{"model/ply"});
  // MIME types are found ignoring case.
  EXPECT_EQ(FindModelFormat("Model/PLY"), &ModelFormats().Items(0));
}

TEST_F(X3DModelFormats, RowsKeepTheTableOrderWhateverOrderTheyArriveIn) {
  // Registered first and without a row, this format must still end up last.
  RegisterModelFormat(Fake({"application/x-outside"}, {".outside"}));
  RegisterX3DModelFormats();
  // A second call adds nothing; otherwise the MIME types would already be taken.
  RegisterX3DModelFormats();  // once
  RegisterModelFormat(Fake({"application/x-ifc-json"}, {".ifcjson"}, "IFC (*.ifcjson)", 17));
  // Row 1 arrives last and must move to the front, while row 17 above goes between it and the
  // formats registered by the library.
  RegisterModelFormat(Fake({"application/x-tavrel-anim-frames"}, {".vanim"}, "Frames (*.vanim)", 1));
  EXPECT_EQ(FirstMimes(), (std::vector<std::string>{"application/x-tavrel-anim-frames", "application/x-ifc-json",
                                                    "application/x-inventor", "model/vrml", "model/x3d+vrml",
                                                    "model/x3d+xml", "application/x-outside"}));
}

TEST_F(X3DModelFormats, WithoutRegistryEveryEntryFailsBeforeReading) {
  EXPECT_EQ(ModelFormatRegistry(), nullptr);
  // Without a registry the list can still be asked for and is empty, so callers may loop over it
  // without a check.
  EXPECT_EQ(ModelFormats().Count(), 0);
  EXPECT_EQ(FindModelFormat("model/x3d+vrml"), nullptr);
  const std::string LoadNodeMessage =
      "No model formats registered, you try to LoadNode too early, before initialization of Tavrel Game Engine units "
      "that register model formats";
  // The file does not exist: a read would fail otherwise.
  EXPECT_EQ(ThrownMessage<Exception>([&] { delete LoadNode(FilenameToFileUrl(Dir / "missing.x3dv")); }),
            LoadNodeMessage);
  // The stream is empty, so the message must come from the missing registry and not from reading.
  TMemoryStream S;
  EXPECT_EQ(ThrownMessage<Exception>([&] { delete LoadNodeFromStream(S, "file:///a.x3dv", "model/x3d+vrml"); }),
            LoadNodeMessage);
  EXPECT_EQ(ThrownMessage<Exception>([] { LoadNodeFileFilters(true); }),
            "No model formats registered, you try to build filters list too early, before initialization of Tavrel "
            "Game Engine units that register model formats");
}

TEST_F(X3DModelFormats, UnknownTypeAndMissingReaderFailBeforeReading) {
  RegisterModelFormat(Fake({"model/ply"}, {".ply"}));
  // No such file is written. The type is worked out from the extension, so both the name and the
  // URL in the message are known without opening anything.
  const std::string Missing = FilenameToFileUrl(Dir / "missing.obj");
  EXPECT_EQ(ThrownMessage<Exception>([&] { delete LoadNode(Missing); }),
            "Unrecognized file type \"application/x-wavefront-obj\" for scene with base URL \"" + Missing + "\"");
  TMemoryStream S;
  EXPECT_EQ(ThrownMessage<Exception>([&] { delete LoadNodeFromStream(S, Missing, "model/x-none"); }),
            "Unrecognized file type \"model/x-none\" for scene with base URL \"" + Missing + "\"");
  // This type is registered but has no Load function, which gives a different message from that of
  // an unknown type.
  EXPECT_EQ(ThrownMessage<Exception>([&] { delete LoadNodeFromStream(S, Missing, "model/ply"); }),
            "Cannot load model format \"model/ply\"");
}

TEST_F(X3DModelFormats, AnchoredUrlIsReadWithoutAnchorAndItsReaderGetsTheWholeUrlAndUniqueNames) {
  struct TSeen {
    std::string BaseUrl, Content;
    bool Memory = false;
  } Seen;
  TModelFormat F = Fake({"model/ply"}, {".ply"});
  // With this flag the reader gets a memory stream even though the data comes from a file;
  // Seen.Memory checks it.
  F.ForceMemoryStream = true;
  // The function keeps a reference to the local Seen, so it must not run after this test. The
  // registry that holds it is dropped in TearDown.
  F.Load = [&Seen](TStream& Stream, const std::string& BaseUrl) {
    Seen.BaseUrl = BaseUrl;
    Seen.Memory = dynamic_cast<TMemoryStream*>(&Stream) != nullptr;
    Seen.Content = tavrel::testing::ReadAll(Stream);
    auto* Root = new TX3DRootNode();
    Root->FdChildren->Add(new TGroupNode("A"));
    // The reader hands over two nodes with the same name on purpose; LoadNode keeps the first as
    // "A" and renames the second to "A_2".
    Root->FdChildren->Add(new TGroupNode("A"));
    return Root;
  };
  RegisterModelFormat(F);
  WriteFile(Dir / "m.ply", "ply data");
  // The file on disk is "m.ply". The anchor has to be cut off for opening, but it stays in the
  // base URL that the reader sees.
  const std::string Url = FilenameToFileUrl(Dir / "m.ply") + "#part";
  std::unique_ptr<TX3DRootNode> Root(LoadNode(Url));
  EXPECT_EQ(Seen.BaseUrl, Url);
  EXPECT_EQ(Seen.Content, "ply data");
  EXPECT_TRUE(Seen.Memory);
  ASSERT_EQ(Root->FdChildren->Count(), 2);
  EXPECT_EQ(Root->FdChildren->Items(0)->X3DName(), "A");
  EXPECT_EQ(Root->FdChildren->Items(1)->X3DName(), "A_2");
  // A plain file name reaches the reader as a file URL.
  TMemoryStream S;
  // Only what the reader noted in Seen is of interest, so the result is deleted at once.
  delete LoadNodeFromStream(S, Dir / "m.ply", "model/ply");
  EXPECT_EQ(Seen.BaseUrl, FilenameToFileUrl(Dir / "m.ply"));
}

TEST_F(X3DModelFormats, GzipDataLoadsByNameAndThroughTheRetry) {
  RegisterX3DModelFormats();
  const std::string Text = "#X3D V3.2 utf8\nPROFILE Interchange\nDEF Gz Group {}\n";
  // Both files hold gzip data, but only the second says so in its name. The first looks like plain
  // text, so it loads only if the data is unpacked after all.
  for (const char* Name : {"plain.x3dv", "named.x3dv.gz"}) {
    // The stream lives for one turn of the loop: its destructor ends the gzip data and closes the
    // file, which has to happen before the loads below.
    TGZFileStream G(std::make_unique<TFileStream>(Dir / Name, fmCreate), true);
    G.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  }
  for (const char* Name : {"plain.x3dv", "named.x3dv.gz"}) {
    std::unique_ptr<TX3DRootNode> Root(LoadNode(FilenameToFileUrl(Dir / Name)));
    ASSERT_EQ(Root->FdChildren->Count(), 1) << Name;
    EXPECT_EQ(Root->FdChildren->Items(0)->X3DName(), "Gz") << Name;
  }
}

TEST_F(X3DModelFormats, FiltersListEveryExtensionThenTheFormatsThatLoadOrSave) {
  TModelFormat Ply = Fake({"model/ply"}, {".ply"}, "Polygon File Format (*.ply)");
  Ply.Load = [](TStream&, const std::string&) { return new TX3DRootNode(); };
  RegisterModelFormat(Ply);
  // Captions and patterns alternate, separated by "|", and the extensions within one pattern by
  // ";". With one format, "All Scenes" and the format's own entry have the same pattern.
  EXPECT_EQ(LoadNodeLoadFilters(), "All Files|*|*All Scenes|*.ply|Polygon File Format (*.ply)|*.ply");
  TModelFormat Writer = Fake({"model/x-out"}, {".out", ".out.gz"}, "Out (*.out, *.out.gz)");
  Writer.Save = [](TX3DNode*, TStream&, const TModelSaveGenerator*) {};
  RegisterModelFormat(Writer);
  // "All Scenes" takes the extensions of every registered format in both lists. An entry of its
  // own goes to a format with Load when the argument is true and to one with Save when it is
  // false, so Ply and Out appear in one list each.
  EXPECT_EQ(LoadNodeFileFilters(true), "All Files|*|*All Scenes|*.ply;*.out;*.out.gz|Polygon File Format (*.ply)|*.ply");
  EXPECT_EQ(LoadNodeFileFilters(false),
            "All Files|*|*All Scenes|*.ply;*.out;*.out.gz|Out (*.out, *.out.gz)|*.out;*.out.gz");
}

TEST_F(X3DModelFormats, WritersGetTheGenerator) {
  RegisterX3DModelFormats();
  TX3DRootNode Root;
  TModelSaveGenerator Generator{"quillan-test", true};
  TMemoryStream S;
  SaveNode(&Root, S, "model/x3d+vrml", &Generator);
  const std::string Text(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  // The generator's name has to reach the written text, so the writer was given the structure and
  // did not just accept it.
  EXPECT_NE(Text.find("quillan-test"), std::string::npos) << Text;
  TMemoryStream Plain;
  // The generator may be left out; then it is enough that something is written.
  SaveNode(&Root, Plain, "model/x3d+xml");
  EXPECT_GT(Plain.Size(), 0);
}

}  // namespace
}  // namespace x3dtest
