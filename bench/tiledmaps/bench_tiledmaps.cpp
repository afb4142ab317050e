// A generated Tiled map of 256 x 256 cells in four CSV layers over one tileset of 4096 tiles (a
// few cells empty or flipped): reading it into the map model beside the bare peer (pugixml parsing
// the same bytes and std::from_chars over each layer's CSV text), and its ConvertMap beside a bare
// loop appending the same quads and texture coordinates to vectors.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "loaders/2d/TavrelTiledMap.h"
#include "loaders/2d/X3DLoadInternalTiledMap.h"
#include "math/TavrelVectors.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

using namespace tavrel;

namespace {

// MakeFile repeats these values as literals in its XML, and BM_BareQuads uses 1024.0 for the sheet
// size (64 columns of 16 pixels), so they have to be changed together.
constexpr uint32_t MapSize = 256, LayerCount = 4, TileSize = 16, SheetColumns = 64, SheetTiles = 4096;

std::string MakeFile() {
  std::string S = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" orientation=\"orthogonal\" "
                  "width=\"256\" height=\"256\" tilewidth=\"16\" tileheight=\"16\">\n"
                  " <tileset firstgid=\"1\" name=\"sheet\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"4096\" "
                  "columns=\"64\"><image source=\"sheet.png\" width=\"1024\" height=\"1024\"/></tileset>\n";
  S.reserve(4u * 1024 * 1024);
  // A fixed seed makes the map the same in every run.
  uint32_t Seed = 12345;
  for (uint32_t L = 0; L < LayerCount; ++L) {
    S += " <layer id=\"" + std::to_string(L + 1) + "\" name=\"layer" + std::to_string(L) +
         "\" width=\"256\" height=\"256\">\n  <data encoding=\"csv\">\n";
    for (uint32_t Y = 0; Y < MapSize; ++Y) {
      for (uint32_t X = 0; X < MapSize; ++X) {
        Seed = Seed * 1103515245u + 12345u;
        // The generator wraps at 32 bits, and its lowest bits repeat after short periods, so the
        // low 8 are dropped.
        const uint32_t R = Seed >> 8;
        // One value in 17 leaves the cell empty (0); the rest give 1 to 4096, the ids of the one
        // tileset, whose first id is 1. R = 5000 becomes tile 905.
        uint32_t Gid = R % 17 == 0 ? 0 : 1 + R % SheetTiles;
        // The top bit is Tiled's horizontal flip flag. R = 26 gives tile 27, written to the file
        // as 2147483675.
        if (Gid != 0 && R % 13 == 0) Gid |= 0x80000000u;
        S += std::to_string(Gid);
        // A comma follows each cell except the last one of the layer.
        if (X + 1 < MapSize || Y + 1 < MapSize) S += ',';
      }
      S += '\n';
    }
    S += "</data>\n </layer>\n";
  }
  S += "</map>\n";
  return S;
}

const std::string& File() {
  static const std::string Text = MakeFile();
  return Text;
}

const char* const MapUrl = "file:///bench/map.tmx";

void BM_PugixmlCsv(benchmark::State& State) {
  const std::string& Text = File();
  for (auto _ : State) {
    pugi::xml_document Doc;
    pugi::xml_parse_result R = Doc.load_buffer(Text.data(), Text.size());
    benchmark::DoNotOptimize(R);
    std::vector<std::vector<uint32_t>> Layers;
    for (pugi::xml_node N = Doc.document_element().child("layer"); N; N = N.next_sibling("layer")) {
      std::vector<uint32_t>& Gids = Layers.emplace_back();
      const char* P = N.child("data").child_value();
      const char* const End = P + std::strlen(P);
      while (P < End) {
        while (P < End && (*P == ',' || *P == '\n' || *P == ' ' || *P == '\r' || *P == '\t')) ++P;
        if (P == End) break;
        // 64 bits signed hold ids with the flip bit set, which would overflow an int32_t; the cast
        // below then keeps all 32 bits.
        int64_t V = 0;
        const auto Result = std::from_chars(P, End, V);
        Gids.push_back(static_cast<uint32_t>(V));
        // When no number starts at P, from_chars returns P itself; stepping one character on keeps
        // the loop from running forever.
        P = Result.ptr == P ? P + 1 : Result.ptr;
      }
    }
    benchmark::DoNotOptimize(Layers);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BM_ReadTiledMap(benchmark::State& State) {
  const std::string& Text = File();
  for (auto _ : State) {
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    // The map is built and destroyed inside the iteration, so both are timed.
    TTavrelTiledMapData Map(S, MapUrl);
    benchmark::DoNotOptimize(Map.Layers.size());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

// Lets the two conversion benchmarks read the map before their timed loops; the caller owns the
// result.
std::unique_ptr<TTavrelTiledMapData> ReadMap() {
  TReadOnlyMemoryStream S(File().data(), static_cast<int64_t>(File().size()));
  return std::make_unique<TTavrelTiledMapData>(S, MapUrl);
}

// The peer: per layer one list of corners and one of texture coordinates, filled cell by cell
// from the top row with the same arithmetic (position, frame rectangle, horizontal flip).
void BM_BareQuads(benchmark::State& State) {
  const std::unique_ptr<TTavrelTiledMapData> Map = ReadMap();
  for (auto _ : State) {
    std::vector<std::vector<TVector3>> Corners(LayerCount);
    std::vector<std::vector<TVector2>> TexCoords(LayerCount);
    for (uint32_t L = 0; L < LayerCount; ++L) {
      // Assumes the map kept all four layers, each with its 256 x 256 ids.
      const std::vector<uint32_t>& Data = Map->Layers[L]->Data->Data;
      float Z = 0;
      // Y is signed so that the loop can end below 0. The file stores the top row first while Y
      // points up, so Y = 255 reads row 0, and Y = 254 with X = 3 reads entry 259.
      for (int64_t Y = MapSize - 1; Y >= 0; --Y)
        for (uint32_t X = 0; X < MapSize; ++X) {
          const uint32_t Gid = Data[(MapSize - 1 - static_cast<uint32_t>(Y)) * MapSize + X];
          // Clears the three highest bits, where the flip flags are, and leaves the tile id.
          const uint32_t Index = Gid & 0x1FFFFFFFu;
          if (Index == 0) continue;
          const uint32_t Frame = Index - 1;
          // Each filled cell lies 1/65536 above the one before it. Even a full layer reaches just
          // 1, and no two quads of a layer share a depth; empty cells were skipped above and take
          // no step.
          Z = static_cast<float>(static_cast<double>(Z) + 1.0 / (MapSize * MapSize));
          const float Left = static_cast<float>(X * TileSize), Bottom = static_cast<float>(Y * TileSize);
          Corners[L].insert(Corners[L].end(), {TVector3(Left, Bottom, Z), TVector3(Left + TileSize, Bottom, Z),
                                               TVector3(Left + TileSize, Bottom + TileSize, Z),
                                               TVector3(Left, Bottom + TileSize, Z)});
          // The rectangle is drawn in by 0.01 pixel on each side, which keeps it just inside the
          // tile. Frame 130 is column 2, row 2, so U and Top are both 32.01 / 1024.
          const double U = (Frame % SheetColumns * TileSize + 0.01) / 1024.0, W = (TileSize - 0.02) / 1024.0;
          const double Top = (Frame / SheetColumns * TileSize + 0.01) / 1024.0;
          // Same corner order as the positions: bottom left, bottom right, top right, top left.
          // Rows count down from the top of the image, hence the 1 - Top.
          TVector2 T[4] = {TVector2(float(U), float(1 - Top - W)), TVector2(float(U + W), float(1 - Top - W)),
                           TVector2(float(U + W), float(1 - Top)), TVector2(float(U), float(1 - Top))};
          // Swapping left and right along the bottom edge and along the top edge mirrors the tile
          // while the quad stays in place.
          if (Gid & 0x80000000u) {
            std::swap(T[0], T[1]);
            std::swap(T[2], T[3]);
          }
          TexCoords[L].insert(TexCoords[L].end(), T, T + 4);
        }
    }
    benchmark::DoNotOptimize(Corners);
    benchmark::DoNotOptimize(TexCoords);
  }
}

void BM_ConvertMap(benchmark::State& State) {
  RegisterX3DNodes();
  const std::unique_ptr<TTavrelTiledMapData> Map = ReadMap();
  for (auto _ : State) {
    // The same map is converted again in each iteration, with a new converter.
    TTavrelTiledMapConverter Converter(*Map);
    Converter.ConvertMap();
    // The root node passes from the converter to this pointer, which frees the graph within the
    // timed iteration.
    std::unique_ptr<TX3DRootNode> Root(Converter.TakeRootNode());
    benchmark::DoNotOptimize(Root.get());
  }
}

}  // namespace

BENCHMARK(BM_PugixmlCsv)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadTiledMap)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
// The two conversion benchmarks set no byte count, so they are compared by time alone.
BENCHMARK(BM_BareQuads)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ConvertMap)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
