// PLY: the header, values of every type in ASCII and both byte orders, colours, normals and
// spherical-harmonic colours, faces and point clouds, the warnings (once per property) and
// errors, declared counts beyond the data, and damaged files.
#include <bit>
#include <cmath>

#include "loaders/formats/FormatsTestUtils.h"
#include "loaders/formats/X3DLoadInternalPLY.h"

namespace loaderstest {
namespace {

// A property of a test file: a list when CountType is set.
struct TPlyProp {
  // The arguments put the count type last, unlike the header line. {"int", "vertex_indices",
  // "uchar"} becomes "property list uchar int vertex_indices".
  TPlyProp(std::string AType, std::string AName, std::string ACountType = std::string())
      : Type(std::move(AType)), Name(std::move(AName)), CountType(std::move(ACountType)) {}
  // For a list this is the type of its items; the length has CountType.
  std::string Type;
  std::string Name;
  std::string CountType;
};
// An element and its rows: per row, the values of its properties in order (a list gives its
// length, then its items).
struct TPlyElem {
  std::string Name;
  // The order matters twice: it is the order of the header lines and the order in which a row's
  // values are consumed.
  std::vector<TPlyProp> Props;
  // The number of rows becomes the count declared in the header. For a list and a following
  // scalar, a row such as {3, 0, 1, 2, 9} holds the length 3, the three items and then the scalar
  // 9.
  std::vector<std::vector<double>> Rows;
};

// Appends one value to S, as text or as the bytes of its type. Bits receives the value's bit
// pattern in the low Size bytes, and the loop at the end writes them in the wanted order.
void PutPlyValue(std::string& S, const std::string& AnyCaseType, double V, bool Ascii, bool BigEndian) {
  // Header lines keep the spelling of the type as given; lower case is needed only to choose the
  // size.
  const std::string Type = LowerCase(AnyCaseType);
  if (Ascii) {
    // In ASCII the type plays no part. The blank after the value separates it from the next one.
    S += FloatToStrWithDot(V) + " ";
    return;
  }
  uint64_t Bits;
  int Size;
  if (Type == "char" || Type == "int8" || Type == "uchar" || Type == "uint8") {
    // The step through int64_t is needed for negative values, since converting a negative double
    // straight to an unsigned type is undefined. -128 becomes the byte 0x80.
    Bits = static_cast<uint8_t>(static_cast<int64_t>(V));
    Size = 1;
  } else if (Type == "short" || Type == "int16" || Type == "ushort" || Type == "uint16") {
    Bits = static_cast<uint16_t>(static_cast<int64_t>(V));
    Size = 2;
  } else if (Type == "int" || Type == "int32" || Type == "uint" || Type == "uint32") {
    // int64_t also holds the upper half of the unsigned range: 2147483648 becomes 0x80000000.
    Bits = static_cast<uint32_t>(static_cast<int64_t>(V));
    Size = 4;
  } else if (Type == "float" || Type == "float32") {
    // Narrowed to float first, then its bits are taken; copying the bits of the double would write
    // a different number.
    Bits = std::bit_cast<uint32_t>(static_cast<float>(V));
    Size = 4;
  } else {
    // Any type name not matched above is written as an 8-byte double.
    Bits = std::bit_cast<uint64_t>(V);
    Size = 8;
  }
  // Takes the highest byte first for big endian and the lowest first otherwise. For 0x0102 in two
  // bytes the shifts are 8, 0 giving 01 02, or 0, 8 giving 02 01.
  for (int I = 0; I < Size; ++I) S += static_cast<char>(Bits >> (8 * (BigEndian ? Size - 1 - I : I)));
}

// The file in Format ("ascii", "binary_little_endian" or "binary_big_endian").
std::string PlyFile(const std::string& Format, const std::vector<TPlyElem>& Elements) {
  std::string S = "ply\nformat " + Format + " 1.0\ncomment made by the test\n";
  for (const TPlyElem& E : Elements) {
    // The declared count comes from the rows, so it agrees with the data. Tests that need a false
    // count write their header by hand.
    S += "element " + E.Name + " " + std::to_string(E.Rows.size()) + "\n";
    for (const TPlyProp& P : E.Props)
      S += P.CountType.empty() ? "property " + P.Type + " " + P.Name + "\n"
                               : "property list " + P.CountType + " " + P.Type + " " + P.Name + "\n";
  }
  S += "end_header\n";
  // A name other than these two selects little-endian data, while the header repeats Format as it
  // was given.
  const bool Ascii = Format == "ascii", Big = Format == "binary_big_endian";
  for (const TPlyElem& E : Elements)
    for (const std::vector<double>& Row : E.Rows) {
      // V walks through the row across its properties and starts again at 0 for the next row.
      size_t V = 0;
      for (const TPlyProp& P : E.Props) {
        if (P.CountType.empty()) {
          PutPlyValue(S, P.Type, Row.at(V++), Ascii, Big);
          continue;
        }
        // Read before V moves on, because the same value is written as the length and then limits
        // the loop over the items.
        const int Count = static_cast<int>(Row.at(V));
        PutPlyValue(S, P.CountType, Row.at(V++), Ascii, Big);
        // at() throws if a row is shorter than the length it states, so a mistake in test data
        // cannot read past the vector.
        for (int I = 0; I < Count; ++I) PutPlyValue(S, P.Type, Row.at(V++), Ascii, Big);
      }
      // Ends the text row. Binary rows follow one another with no separator, so the reader must
      // know the size of every property.
      if (Ascii) S += "\n";
    }
  return S;
}

// Tests loop over these so that one description of the data passes through the text reader and
// both byte orders.
const char* const PlyFormats[] = {"ascii", "binary_little_endian", "binary_big_endian"};

// A square of two faces with normals and colours, and an extra element.
std::vector<TPlyElem> SquareElements() {
  // z is a double among floats, so binary offsets are right only if each property's own size is
  // used. The grey 51 gives 51 / 255 = 0.2. The material row holds a scalar 0.5 and a list of two
  // items, 7 and 8, both of which the loader has to step over.
  return {{"vertex",
           {{"float", "x"}, {"float", "y"}, {"double", "z"}, {"float", "nx"}, {"float", "ny"}, {"float", "nz"},
            {"uchar", "red"}, {"uchar", "green"}, {"uchar", "blue"}},
           {{0, 0, 0.5, 0, 0, 1, 255, 0, 0},
            {1, 0, 0.5, 0, 0, 1, 0, 255, 0},
            {1, 1, 0.5, 0, 0, 1, 0, 0, 255},
            {0, 1, 0.5, 0, 0, 1, 51, 51, 51}}},
          {"face", {{"int", "vertex_indices", "uchar"}}, {{3, 0, 1, 2}, {3, 0, 2, 3}}},
          {"material", {{"float", "shininess"}, {"int", "ids", "uchar"}}, {{0.5, 2, 7, 8}}}};
}

struct PlyTest : FormatsTest {
  std::unique_ptr<TX3DRootNode> LoadPlyText(const std::string& Content) { return Load("m.ply", Content); }
};

// Geometry must be non-null and, when it is not a face set, a point set: the static_cast does not
// check this.
TCoordinateNode* CoordOf(TX3DNode* Geometry) {
  if (auto* F = dynamic_cast<TIndexedFaceSetNode*>(Geometry)) return dynamic_cast<TCoordinateNode*>(F->FdCoord->Value());
  return dynamic_cast<TCoordinateNode*>(static_cast<TPointSetNode*>(Geometry)->FdCoord->Value());
}

TEST_F(PlyTest, FacesWithNormalsAndColoursInEveryFormatGiveEqualGeometry) {
  // Geometry is turned into text per format, so the three loads can be compared whole.
  std::vector<std::string> Dumps;
  for (const char* Format : PlyFormats) {
    // Made anew for each format, so the count of one warning below applies to a single load.
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root = LoadPlyText(PlyFile(Format, SquareElements()));
    TIndexedFaceSetNode* F = GeometryAt<TIndexedFaceSetNode>(Root.get());
    ASSERT_NE(F, nullptr) << Format;
    EXPECT_FALSE(F->FdSolid->Value());
    EXPECT_FALSE(F->FdConvex->Value());
    EXPECT_TRUE(F->FdNormalPerVertex->Value());
    EXPECT_TRUE(F->FdColorPerVertex->Value());
    EXPECT_FLOAT_EQ(F->FdCreaseAngle->Value(), 4);
    EXPECT_NE(dynamic_cast<TMaterialNode*>(AppearanceAt(Root.get())->FdMaterial->Value()), nullptr);
    auto* Normal = dynamic_cast<TNormalNode*>(F->FdNormal->Value());
    auto* Color = dynamic_cast<TColorNode*>(F->FdColor->Value());
    // The dump dereferences both nodes, so the test stops here if one is absent.
    ASSERT_TRUE(Normal && Color) << Format;
    std::string Dump;
    for (const TVector3& P : CoordOf(F)->FdPoint->Items()) Dump += Vec(P) + ",";
    for (const TVector3& N : Normal->FdVector->Items()) Dump += Vec(N) + ",";
    for (const TVector3& C : Color->FdColor->Items()) Dump += Vec(C) + ",";
    for (int32_t I : F->FdCoordIndex->Items()) Dump += std::to_string(I) + " ";
    Dumps.push_back(Dump);
    // The unknown element warns in the header; it is read and dropped.
    EXPECT_EQ(W.Count(), 1u) << Format;
    EXPECT_EQ(W.Last(), "PLY|Unknown PLY element \"material\", still parsing but ignoring it");
  }
  // One dump is compared with written values and the others with it. A failed ASSERT leaves the
  // test function, so all three dumps exist at this point.
  EXPECT_EQ(Dumps[0],
            "0 0 0.5,1 0 0.5,1 1 0.5,0 1 0.5,0 0 1,0 0 1,0 0 1,0 0 1,1 0 0,0 1 0,0 0 1,0.2 0.2 0.2,0 1 2 -1 0 2 3 -1 ");
  EXPECT_EQ(Dumps[1], Dumps[0]);
  EXPECT_EQ(Dumps[2], Dumps[0]);
}

// Integer colours are mapped from the range of their type onto 0 to 1, signed types included,
// while floating-point values are kept as they are.
TEST_F(PlyTest, ColourComponentsAreNormalisedByTheirType) {
  // Signed types start at their minimum: -128 gives 0 and 127 gives (127 + 128) / 255 = 1. For
  // uint32, 2147483648 / 4294967295 is just over 0.5, which is why the comparison allows a
  // tolerance.
  const struct {
    const char* Type;
    double Value;
    float Color;
  } Cases[] = {
      {"uint8", 255, 1.0f},      {"uchar", 0, 0.0f},          {"int8", -128, 0.0f},  {"char", 127, 1.0f},
      {"int16", -32768, 0.0f},   {"uint16", 65535, 1.0f},     {"int32", 2147483647, 1.0f},
      {"uint32", 2147483648.0, 0.5f}, {"float", 0.25, 0.25f}, {"double", 0.75, 0.75f},
  };
  for (const char* Format : PlyFormats)
    for (const auto& C : Cases) {
      // Without a face element the vertices become a point set, and a full RGB set with alpha
      // gives a colour node with four components.
      std::unique_ptr<TX3DRootNode> Root = LoadPlyText(PlyFile(
          Format, {{"vertex",
                    {{"float", "x"}, {"float", "y"}, {"float", "z"}, {C.Type, "red"}, {C.Type, "green"},
                     {C.Type, "blue"}, {C.Type, "alpha"}},
                    {{1, 2, 3, C.Value, C.Value, C.Value, C.Value}}}}));
      auto* Points = GeometryAt<TPointSetNode>(Root.get());
      ASSERT_NE(Points, nullptr);
      auto* Color = dynamic_cast<TColorRGBANode*>(Points->FdColor->Value());
      ASSERT_NE(Color, nullptr);
      ASSERT_EQ(Color->FdColor->Items().Count(), 1);
      const TVector4 RGBA = Color->FdColor->Items()[0];
      // The four channels hold the same input, so the first and the last stand for colour and
      // alpha.
      EXPECT_NEAR(RGBA.X, C.Color, 1e-6) << Format << " " << C.Type;
      EXPECT_NEAR(RGBA.W, C.Color, 1e-6) << Format << " " << C.Type;
    }
}

// Colour comes from f_dc_0 to f_dc_2 as 0.5 + K * value, and alpha from opacity through the
// logistic function 1 / (1 + exp(-value)).
TEST_F(PlyTest, PointCloudWithSphericalHarmonicColoursAndOpacity) {
  for (const char* Format : PlyFormats) {
    std::unique_ptr<TX3DRootNode> Root = LoadPlyText(PlyFile(
        Format, {{"vertex",
                  {{"float", "x"}, {"float", "y"}, {"float", "z"}, {"float", "f_dc_0"}, {"float", "f_dc_1"},
                   {"float", "f_dc_2"}, {"float", "opacity"}, {"float", "scale_0"}},
                  {{0, 0, 0, 1, -1, 0, 0, 9}, {1, 2, 3, 0.5, 2, -2, 2, 9}}}}));
    auto* Points = GeometryAt<TPointSetNode>(Root.get());
    ASSERT_NE(Points, nullptr) << Format;
    EXPECT_EQ(Points->FdNormal->Value(), nullptr);
    auto* Color = dynamic_cast<TColorRGBANode*>(Points->FdColor->Value());
    ASSERT_NE(Color, nullptr);
    const TVector4List& C = Color->FdColor->Items();
    ASSERT_EQ(C.Count(), 2);
    // The constant spherical-harmonic basis function, 1 / (2 * sqrt(pi)).
    const double K = 0.28209479177387814;
    // For 1 this is about 0.782, and for the -1 of the next channel about 0.218.
    EXPECT_FLOAT_EQ(C[0].X, static_cast<float>(0.5 + K));
    EXPECT_FLOAT_EQ(C[0].Y, static_cast<float>(0.5 - K));
    EXPECT_FLOAT_EQ(C[0].Z, 0.5f);
    // An opacity of 0 is not transparent: 1 / (1 + exp(0)) = 0.5.
    EXPECT_FLOAT_EQ(C[0].W, 0.5f);
    EXPECT_FLOAT_EQ(C[1].X, static_cast<float>(0.5 + K * 0.5));
    // Opacity 2 gives about 0.881.
    EXPECT_FLOAT_EQ(C[1].W, static_cast<float>(1 / (1 + std::exp(-2.0))));
    EXPECT_EQ(Vec(CoordOf(Points)->FdPoint->Items()[1]), "1 2 3");
  }
}

TEST_F(PlyTest, HeaderNamesAndLayout) {
  // Upper-case types and property names, vertex_index, CR LF and tabs in the header; alpha without
  // a full RGB set is dropped.
  const std::string File =
      "ply\r\nformat \t ascii   1.0\r\n\r\nobj_info x\r\nelement vertex 3\r\nproperty FLOAT X\r\nproperty Float Y\r\n"
      "property DOUBLE z\r\nproperty UCHAR RED\r\nproperty uchar Alpha\r\nelement face 1\r\n"
      "property list UCHAR INT vertex_index\r\nend_header\r\n0 0 0 255 255\n1 0 0 255 255\n0 1 0 255 255\n3 2 1 0\n";
  std::unique_ptr<TX3DRootNode> Root = LoadPlyText(File);
  TIndexedFaceSetNode* F = GeometryAt<TIndexedFaceSetNode>(Root.get());
  ASSERT_NE(F, nullptr);
  // The singular vertex_index is accepted as the list of indices, and the order 2 1 0 is kept.
  EXPECT_EQ(ListItems(F->FdCoordIndex->Items()), (std::vector<int32_t>{2, 1, 0, -1}));
  EXPECT_EQ(Vec(CoordOf(F)->FdPoint->Items()[1]), "1 0 0");
  // Red alone does not make a colour, so neither it nor the alpha leaves a node behind.
  EXPECT_EQ(F->FdColor->Value(), nullptr);
  EXPECT_EQ(F->FdNormal->Value(), nullptr);

  // Keywords and element names are case-sensitive.
  TWarnings W;
  // The line with "Property" is dropped, so a vertex has the single property x and its row is just
  // "4". Y and Z then stay 0.
  std::unique_ptr<TX3DRootNode> Points = LoadPlyText(
      "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nProperty float y\nelement Face 0\nend_header\n4\n");
  // "Face" is not the face element, so the result is a point set.
  EXPECT_NE(GeometryAt<TPointSetNode>(Points.get()), nullptr);
  EXPECT_EQ(Vec(CoordOf(GeometryAt<TPointSetNode>(Points.get()))->FdPoint->Items()[0]), "4 0 0");
  EXPECT_EQ(W.Count(), 2u);
  EXPECT_EQ(WarningsOf(W, "PLY", "Unknown PLY header keyword \"Property\", ignoring"), 1);
  EXPECT_EQ(WarningsOf(W, "PLY", "Unknown PLY element \"Face\", still parsing but ignoring it"), 1);
}

// Faults in the header stop the load before any geometry is built.
TEST_F(PlyTest, HeaderErrors) {
  // Rows without end_header fail at the line that is wrong. The missing format and vertex element
  // show up once the header is complete. END_HEADER in capitals is not recognised, so the reader
  // looks for more header lines until the data runs out.
  const struct {
    std::string Text;
    std::string Message;
  } Cases[] = {
      {"PLY\nformat ascii 1.0\n", "PLY file must start with \"ply\""},
      {"ply\nelement vertex 0\nend_header\n", "PLY header missing \"format\" declaration"},
      {"ply\nformat ascii 1.0\nelement face 0\nend_header\n", "PLY header missing \"vertex\" element"},
      {"ply\nformat binary 1.0\n", "Unknown PLY format \"binary\""},
      {"ply\nformat ascii 1.0\nelement vertex 1\nproperty half x\n", "Unknown PLY property type \"half\""},
      {"ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nEND_HEADER\n", "Stream read error"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ThrownMessage<EReadError>([&] { LoadPlyText(C.Text); }), C.Message) << C.Text;
  // A count that is not a number is a conversion error, not a read error, and so needs its own
  // check.
  EXPECT_EQ(ThrownMessage<EConvertError>([&] { LoadPlyText("ply\nformat ascii 1.0\nelement vertex many\n"); }),
            "\"many\" is an invalid integer");
}

// Fifty rows per element tell a warning per property from a warning per row, which would come
// fifty times.
TEST_F(PlyTest, UnusualPropertiesWarnOncePerPropertyAndFile) {
  std::vector<std::vector<double>> Vertices, Faces;
  for (int I = 0; I < 50; ++I) {
    // The row holds x y z, then the list tags with length 2 and items 5 6, then 7 for the scalar
    // vertex_indices.
    Vertices.push_back({double(I), 0, 0, 2, 5, 6, 7});
    // The row holds three indices 0 1 2, then quality 1, then the list more with length 2 and
    // items 3 4.
    Faces.push_back({3, 0, 1, 2, 1, 2, 3, 4});
  }
  for (const char* Format : PlyFormats) {
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root = LoadPlyText(PlyFile(
        Format, {{"vertex",
                  {{"float", "x"}, {"float", "y"}, {"float", "z"}, {"int", "tags", "uchar"}, {"int", "vertex_indices"}},
                  Vertices},
                 {"face",
                  {{"int", "vertex_indices", "uchar"}, {"float", "quality"}, {"int", "more", "uchar"}},
                  Faces}}));
    TIndexedFaceSetNode* F = GeometryAt<TIndexedFaceSetNode>(Root.get());
    ASSERT_NE(F, nullptr);
    // Each of the 50 faces adds three indices and a closing -1: 50 * 4 = 200.
    EXPECT_EQ(F->FdCoordIndex->Items().Count(), 200);
    EXPECT_EQ(CoordOf(F)->FdPoint->Items().Count(), 50);
    // The last vertex is right only if the ignored values of the 49 rows before it were skipped
    // with their exact sizes.
    EXPECT_EQ(Vec(CoordOf(F)->FdPoint->Items()[49]), "49 0 0");
    const std::vector<std::string> Expected = {
        "PLY|Vertex element should not have vertex_indices property, ignoring it",
        "PLY|Skipping list property in vertex element, which is unusual",
        "PLY|Face element has scalar property \"quality\", ignoring it",
        "PLY|Face element has list property \"more\" that is not vertex_indices, ignoring it"};
    std::vector<std::string> Got;
    for (const auto& [C, M] : W.Items) Got.push_back(C + "|" + M);
    // The order is compared too: vertex_indices is reported ahead of the list tags, although tags
    // is declared first.
    EXPECT_EQ(Got, Expected) << Format;
  }
  TWarnings W;
  // A property line is accepted with a warning even before the format line. The name red is known
  // for vertices, so within face it gets a warning of its own.
  LoadPlyText("ply\nproperty float x\nformat ascii 1.0\nelement vertex 0\nelement face 0\nproperty float red\n"
              "end_header\n");
  EXPECT_EQ(WarningsOf(W, "PLY", "Property declaration before any element, ignoring"), 1);
  EXPECT_EQ(WarningsOf(W, "PLY", "Face element should only have vertex_indices property, ignoring known property name red"),
            1);
}

// A false count must end in an error once the data runs out, without memory being reserved for the
// declared number of items.
TEST_F(PlyTest, CountsBeyondTheDataFailWithTheReadError) {
  // Three floats take 12 bytes, so the 12 zero bytes below are exactly one vertex.
  const std::string Vertex = "property float x\nproperty float y\nproperty float z\n";
  // The second row gives a list length of 0xffffffff with no items after it. In ASCII the missing
  // second vertex reads as empty text, hence the float error. 2147483648 is one more than an int32
  // holds. Items without properties take no bytes, so the end of the data could not stop them and
  // they are refused outright.
  const struct {
    std::string Text;
    std::string Message;
  } Cases[] = {
      {"ply\nformat binary_little_endian 1.0\nelement vertex 2147483647\n" + Vertex + "end_header\n" +
           std::string(12, '\0'),
       "Stream read error"},
      {"ply\nformat binary_big_endian 1.0\nelement vertex 1\n" + Vertex +
           "element face 2147483647\nproperty list uint int vertex_indices\nend_header\n" + std::string(12, '\0') +
           "\xff\xff\xff\xff",
       "Stream read error"},
      {"ply\nformat ascii 1.0\nelement vertex 2147483647\n" + Vertex + "end_header\n1 2 3\n", "\"\" is an invalid float"},
      {"ply\nformat ascii 1.0\nelement vertex 2147483648\n", "\"2147483648\" is an invalid integer"},
      {"ply\nformat binary_little_endian 1.0\nelement vertex 2147483647\nend_header\n",
       "PLY element \"vertex\" declares 2147483647 items without properties"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ThrownMessage<Exception>([&] { LoadPlyText(C.Text); }), C.Message) << C.Text;
}

// Runs for the three formats, as damage to text meets number parsing while damage to binary data
// alters lengths and values directly.
TEST_F(PlyTest, DamagedFilesFailCleanly) {
  for (const char* Format : PlyFormats) {
    const std::string File = PlyFile(Format, SquareElements());
    // The MIME type is passed in, so a copy with a damaged first line still reaches the PLY
    // loader.
    ExpectDamagedCopiesFailCleanly(File, [&](const std::string& Data) { LoadBytes(Data, Url("d.ply"), "model/ply"); });
  }
}

}  // namespace
}  // namespace loaderstest
