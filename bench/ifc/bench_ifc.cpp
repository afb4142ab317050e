// Making 100,000 walls in one IFC file and freeing them with it (each wall makes the twenty lists
// that its classes declare), beside as many bare components that own twenty integer lists each,
// under one owner. Looking up every registered type name in the class registry, beside a bare
// std::unordered_map of the same names. Parsing a generated IFC-JSON text of about 20 MB into the
// IFC code's JSON tree, beside the JSON library's own parse of it. Reading a generated model of
// 20,000 and 40,000 walls from its text (parsing and JsonToIfc) beside the library's parse of the
// same text, and writing one (IfcToJsonText, printed while the model is walked) beside the library
// printing the parsed text.
// Converting a read model of 20,000 and 40,000 walls with closed-shell bodies into an X3D graph
// (TTavrelIfcMapping.Load) beside the library's parse of the model's text. Building the nodes of
// 20,000 positioned extruded rectangles (TIfcExtrudedAreaSolid.BuildNode) beside a bare loop that
// makes the same nodes, fields and metadata directly. Loading a generated model of 20,000 walls
// with extruded bodies (the conversion alone, and the whole LoadIfcModel) beside the library's
// parse of its text; saving a scene of 100,000 triangles (SaveIfcModel) beside the library
// printing the same document.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchFreshMemory.h"
#include "base/TavrelComponents.h"
#include "base/TavrelLists.h"
#include "ifc/TavrelIfc.h"
#include "ifc/TavrelInternalIfcJson.h"
#include "ifc/TavrelIfcX3D.h"
#include "base/TavrelStreams.h"
#include "ifc/TavrelIfcLoad.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

using namespace tavrel;

namespace {

constexpr int WallCount = 100000;

void BM_IfcWallsInFile(benchmark::State& State) {
  for (auto _ : State) {
    auto File = std::make_unique<TIfcFile>(nullptr);
    for (int I = 0; I < WallCount; ++I) benchmark::DoNotOptimize(new TIfcWall(File.get()));
    File.reset();
  }
  State.SetItemsProcessed(State.iterations() * WallCount);
}
BENCHMARK(BM_IfcWallsInFile)->Unit(benchmark::kMillisecond);

// The peer: a plain component with twenty owned lists.
class TBareListsComponent : public TComponent {
 public:
  using TComponent::TComponent;
  std::array<std::unique_ptr<TIntegerList>, 20> Lists{
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>()};
};

void BM_BareComponentsWithLists(benchmark::State& State) {
  for (auto _ : State) {
    auto Owner = std::make_unique<TComponent>(nullptr);
    for (int I = 0; I < WallCount; ++I) benchmark::DoNotOptimize(new TBareListsComponent(Owner.get()));
    Owner.reset();
  }
  State.SetItemsProcessed(State.iterations() * WallCount);
}
BENCHMARK(BM_BareComponentsWithLists)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Type names

const std::vector<std::string>& RegisteredTypeNames() {
  static const std::vector<std::string> Names = [] {
    std::vector<std::string> Result;
    for (int32_t I = 0; I < IfcClasses().Count(); ++I) Result.push_back(TIfcPersistent::IfcType(*IfcClasses().Items(I)));
    return Result;
  }();
  return Names;
}

void BM_IfcRegistryFindIfcType(benchmark::State& State) {
  const TIfcPersistentClassList& Classes = IfcClasses();
  const std::vector<std::string>& Names = RegisteredTypeNames();
  for (auto _ : State)
    for (const std::string& Name : Names) benchmark::DoNotOptimize(Classes.FindIfcType(Name));
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Names.size()));
}
BENCHMARK(BM_IfcRegistryFindIfcType)->Unit(benchmark::kMicrosecond);

// The peer: the same names in a bare map.
void BM_BareUnorderedMapFind(benchmark::State& State) {
  const std::vector<std::string>& Names = RegisteredTypeNames();
  std::unordered_map<std::string, const TClassInfo*> Map;
  for (int32_t I = 0; I < IfcClasses().Count(); ++I) Map.emplace(Names[static_cast<size_t>(I)], IfcClasses().Items(I));
  for (auto _ : State)
    for (const std::string& Name : Names) benchmark::DoNotOptimize(Map.find(Name));
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Names.size()));
}
BENCHMARK(BM_BareUnorderedMapFind)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Parsing IFC-JSON text

// About 20 MB of walls as IFC-JSON writes them: typed values, references, nested placements and
// a face set with coordinate and index lists each.
const std::string& GeneratedIfcJsonText() {
  static const std::string Text = [] {
    std::string T = "{\n  \"type\": \"ifcJSON\",\n  \"version\": \"0.0.1\",\n  \"data\": [\n";
    for (int I = 0; T.size() < 20 * 1000 * 1000; ++I) {
      const std::string N = std::to_string(I);
      if (I > 0) T += ",\n";
      T += "    {\n      \"type\": \"IfcWall\",\n      \"globalId\": \"0c7a5e52-0000-4000-8000-" + N +
           "\",\n      \"name\": {\"type\": \"IfcLabel\", \"value\": \"Wall " + N +
           "\"},\n      \"objectPlacement\": {\"type\": \"IfcLocalPlacement\", \"ref\": \"p-" + N +
           "\"},\n      \"representation\": {\n        \"type\": \"IfcProductDefinitionShape\",\n"
           "        \"representations\": [{\"type\": \"IfcShapeRepresentation\", \"representationIdentifier\": "
           "\"Body\", \"items\": [{\"type\": \"IfcPolygonalFaceSet\", \"closed\": true, \"coordinates\": "
           "{\"type\": \"IfcCartesianPointList3D\", \"coordList\": [[0.0, 0.0, 0.0], [" + N +
           ".5, 0.0, 0.0], [1.25, 2.75, 0.0], [0.0, 2.75, 3.125]]}, \"faces\": [{\"type\": "
           "\"IfcIndexedPolygonalFace\", \"coordIndex\": [1, 2, 3, 4]}]}]}]\n      }\n    }";
    }
    T += "\n  ]\n}\n";
    return T;
  }();
  return Text;
}

void BM_ParseIfcJsonTree(benchmark::State& State) {
  const std::string& Text = GeneratedIfcJsonText();
  for (auto _ : State) benchmark::DoNotOptimize(ParseIfcJson(Text));
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_ParseIfcJsonTree)->Unit(benchmark::kMillisecond);

// The peer: the library's parse into its own value type, comments accepted too.
void BM_NlohmannParse(benchmark::State& State) {
  const std::string& Text = GeneratedIfcJsonText();
  for (auto _ : State) benchmark::DoNotOptimize(nlohmann::json::parse(Text, nullptr, true, true));
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);


// ---------------------------------------------------------------------------------------------
// Reading and writing models

// A storey of Walls walls as IFC-JSON text of about 1.15 kB a wall: each with a name, a
// placement of its own (in "data", relative to the storey's) and a box as its tessellated body.
const std::string& WallsModelText(int Walls) {
  static std::unordered_map<int, std::string> Texts;
  std::string& T = Texts[Walls];
  if (!T.empty()) return T;
  T = R"({"type": "IFC.JSON", "version": "0.0.1", "data": [
{"type": "IfcProject", "globalId": "project", "name": "Walls", "representationContexts": [{"type":
"IfcGeometricRepresentationContext", "globalId": "context", "contextType": "Model", "coordinateSpaceDimension": 3}],
"isDecomposedBy": [{"type": "IfcRelAggregates", "globalId": "aggregates", "relatingObject": "project",
"relatedObjects": [{"type": "IfcBuildingStorey", "globalId": "storey", "objectPlacement": {"type":
"IfcLocalPlacement", "globalId": "storey-placement"}, "containsElements": [{"type":
"IfcRelContainedInSpatialStructure", "globalId": "contained", "relatingStructure": "storey", "relatedElements": [)";
  for (int I = 0; I < Walls; ++I) T += (I ? ", \"w-" : "\"w-") + std::to_string(I) + "\"";
  T += "]}]}]}]}";
  for (int I = 0; I < Walls; ++I) {
    const std::string N = std::to_string(I);
    const std::string L = std::to_string(1 + I % 7) + ".25";
    T += ",\n{\"type\": \"IfcWall\", \"globalId\": \"w-" + N + "\", \"name\": {\"type\": \"IfcLabel\", \"value\": \"Wall " +
         N + "\"}, \"objectPlacement\": {\"type\": \"IfcLocalPlacement\", \"ref\": \"p-" + N +
         "\"}, \"representation\": {\"type\": \"IfcProductDefinitionShape\", \"representations\": [{\"type\": "
         "\"IfcShapeRepresentation\", \"representationIdentifier\": \"Body\", \"representationType\": \"Tessellation\", "
         "\"contextOfItems\": {\"type\": \"IfcGeometricRepresentationContext\", \"ref\": \"context\"}, \"items\": "
         "[{\"type\": \"IfcPolygonalFaceSet\", \"closed\": true, \"coordinates\": {\"type\": \"IfcCartesianPointList3D\", "
         "\"coordList\": [[0, 0, 0], [" + L + ", 0, 0], [" + L + ", 0.2, 0], [0, 0.2, 0], [0, 0, 2.5], [" + L +
         ", 0, 2.5], [" + L + ", 0.2, 2.5], [0, 0.2, 2.5]]}, \"faces\": [";
    static const char* const Faces[] = {"1, 4, 3, 2", "5, 6, 7, 8", "1, 2, 6, 5", "2, 3, 7, 6", "3, 4, 8, 7", "4, 1, 5, 8"};
    for (int F = 0; F < 6; ++F)
      T += std::string(F ? ", " : "") + "{\"type\": \"IfcIndexedPolygonalFace\", \"coordIndex\": [" + Faces[F] + "]}";
    T += "]}]}]}},\n{\"type\": \"IfcLocalPlacement\", \"globalId\": \"p-" + N +
         "\", \"placementRelTo\": \"storey-placement\", \"relativePlacement\": {\"type\": \"IfcAxis2Placement3D\", "
         "\"location\": {\"type\": \"IfcCartesianPoint\", \"coordinates\": [" + N + ".5, 1.25, 0]}}}";
  }
  T += "\n]}\n";
  return T;
}

void BM_IfcReadModel(benchmark::State& State) {
  const std::string& Text = WallsModelText(static_cast<int>(State.range(0)));
  bench::TFreshMemory Memory;
  for (auto _ : State) benchmark::DoNotOptimize(JsonToIfc(ParseIfcJson(Text)));
  Memory.Report(State);
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
  State.counters["MB"] = static_cast<double>(Text.size()) / 1e6;
}
BENCHMARK(BM_IfcReadModel)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The peer: the library's parse of the same text into its own value type.
void BM_NlohmannParseModel(benchmark::State& State) {
  const std::string& Text = WallsModelText(static_cast<int>(State.range(0)));
  bench::TFreshMemory Memory;
  for (auto _ : State) benchmark::DoNotOptimize(nlohmann::json::parse(Text, nullptr, true, true));
  Memory.Report(State);
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_NlohmannParseModel)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_IfcWriteModel(benchmark::State& State) {
  const auto File = JsonToIfc(ParseIfcJson(WallsModelText(static_cast<int>(State.range(0)))));
  IfcToJson(*File);  // the first save gives the representations their GlobalIds
  bench::TFreshMemory Memory;
  for (auto _ : State) benchmark::DoNotOptimize(IfcToJsonText(*File));
  Memory.Report(State);
}
BENCHMARK(BM_IfcWriteModel)->Arg(20000)->Unit(benchmark::kMillisecond);

// The peer: the library printing the parsed text with the same indentation, members in order.
void BM_NlohmannDumpModel(benchmark::State& State) {
  const nlohmann::ordered_json Parsed =
      nlohmann::ordered_json::parse(WallsModelText(static_cast<int>(State.range(0))));
  bench::TFreshMemory Memory;
  for (auto _ : State) benchmark::DoNotOptimize(Parsed.dump(2));
  Memory.Report(State);
}
BENCHMARK(BM_NlohmannDumpModel)->Arg(20000)->Unit(benchmark::kMillisecond);
// ---------------------------------------------------------------------------------------------
// Converting models to X3D

// A storey of Walls walls, each a closed shell of six four-point faces, placed relative to the
// storey's placement.
const std::string& ShellWallsModelText(int Walls) {
  static std::unordered_map<int, std::string> Texts;
  std::string& T = Texts[Walls];
  if (!T.empty()) return T;
  T = R"({"type": "IFC.JSON", "version": "0.0.1", "data": [
{"type": "IfcProject", "globalId": "project", "name": "Walls",
"isDecomposedBy": [{"type": "IfcRelAggregates", "globalId": "aggregates", "relatingObject": "project",
"relatedObjects": [{"type": "IfcBuildingStorey", "globalId": "storey", "objectPlacement": {"type":
"IfcLocalPlacement", "globalId": "storey-placement"}, "containsElements": [{"type":
"IfcRelContainedInSpatialStructure", "globalId": "contained", "relatingStructure": "storey", "relatedElements": [)";
  for (int I = 0; I < Walls; ++I) T += (I ? ", \"w-" : "\"w-") + std::to_string(I) + "\"";
  T += "]}]}]}]}";
  static const int Faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (int I = 0; I < Walls; ++I) {
    const std::string N = std::to_string(I);
    const std::string L = std::to_string(1 + I % 7) + ".25";
    const std::string Corners[8] = {"0, 0, 0", L + ", 0, 0", L + ", 0.2, 0", "0, 0.2, 0",
                                    "0, 0, 2.5", L + ", 0, 2.5", L + ", 0.2, 2.5", "0, 0.2, 2.5"};
    T += ",\n{\"type\": \"IfcWall\", \"globalId\": \"w-" + N + "\", \"name\": \"Wall " + N +
         "\", \"objectPlacement\": {\"type\": \"IfcLocalPlacement\", \"globalId\": \"p-" + N +
         "\", \"placementRelTo\": \"storey-placement\", \"relativePlacement\": {\"type\": \"IfcAxis2Placement3D\", "
         "\"location\": {\"type\": \"IfcCartesianPoint\", \"coordinates\": [" + N + ".5, 1.25, 0]}}}, "
         "\"representation\": {\"type\": \"IfcProductDefinitionShape\", \"representations\": [{\"type\": "
         "\"IfcShapeRepresentation\", \"representationIdentifier\": \"Body\", \"representationType\": \"Brep\", "
         "\"items\": [{\"type\": \"IfcClosedShell\", \"cfsFaces\": [";
    for (int F = 0; F < 6; ++F) {
      T += std::string(F ? ", " : "") +
           "{\"type\": \"IfcFace\", \"bounds\": [{\"type\": \"IfcFaceOuterBound\", \"orientation\": true, \"bound\": "
           "{\"type\": \"IfcPolyLoop\", \"polygon\": [";
      for (int K = 0; K < 4; ++K)
        T += std::string(K ? ", " : "") + "{\"type\": \"IfcCartesianPoint\", \"coordinates\": [" + Corners[Faces[F][K]] +
             "]}";
      T += "]}}]}";
    }
    T += "]}]}]}}";
  }
  T += "\n]}\n";
  return T;
}

void BM_IfcToX3D(benchmark::State& State) {
  const auto File = JsonToIfc(ParseIfcJson(ShellWallsModelText(static_cast<int>(State.range(0)))));
  TTavrelIfcMapping Mapping;
  Mapping.Load(*File, "");  // warm-up: the heap grown once, as in the runs that follow
  delete Mapping.TakeRootNode();
  for (auto _ : State) {
    Mapping.Load(*File, "");
    State.PauseTiming();
    delete Mapping.TakeRootNode();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_IfcToX3D)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The peer: the library's parse of the model's text.
void BM_NlohmannParseShellModel(benchmark::State& State) {
  const std::string& Text = ShellWallsModelText(static_cast<int>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(nlohmann::json::parse(Text, nullptr, true, true));
  State.counters["MB"] = static_cast<double>(Text.size()) / 1e6;
}
BENCHMARK(BM_NlohmannParseShellModel)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Extruded solids

constexpr int SolidCount = 20000;

// 20,000 rectangles of different sizes, each placed and extruded, with GlobalIds.
struct TSolidsModel {
  std::unique_ptr<TIfcFile> File = std::make_unique<TIfcFile>(nullptr);
  std::vector<TIfcExtrudedAreaSolid*> Solids;
  TSolidsModel() {
    TIfcFile* F = File.get();
    auto Point = [F](const TVector3& V) {
      auto* P = new TIfcCartesianPoint(F);
      P->Coordinates()->Value = V;
      return P;
    };
    for (int I = 0; I < SolidCount; ++I) {
      auto* Profile = new TIfcRectangleProfileDef(F);
      Profile->SetXDim(1 + float(I % 7));
      Profile->SetYDim(0.3f);
      auto* ProfilePlace = new TIfcAxis2Placement2D(F);
      ProfilePlace->SetLocation(Point(TVector3(Profile->XDim() / 2, 0.15f, 0)));
      Profile->SetPosition(ProfilePlace);
      auto* Place = new TIfcAxis2Placement3D(F);
      Place->SetLocation(Point(TVector3(float(I % 100), float(I / 100), 0)));
      Place->SetAxis(new TIfcDirection(F, TVector3(0, 0, 1)));
      Place->SetRefDirection(new TIfcDirection(F, TVector3(I % 2 ? 0.0f : 1.0f, I % 2 ? 1.0f : 0.0f, 0)));
      auto* Solid = new TIfcExtrudedAreaSolid(F);
      Solid->SetGlobalId(NewIfcGlobalId());
      Solid->SetSweptArea(Profile);
      Solid->SetPosition(Place);
      Solid->SetExtrudedDirection(new TIfcDirection(F, TVector3(0, 0, 1)));
      Solid->SetDepth(2.8f);
      Solids.push_back(Solid);
    }
  }
};

const TSolidsModel& SolidsModel() {
  static const TSolidsModel Model;
  return Model;
}

void BM_IfcExtrudedSolidsBuildNode(benchmark::State& State) {
  const TSolidsModel& Model = SolidsModel();
  TTavrelIfcMapping Mapping;
  std::vector<TAbstractChildNode*> Nodes;
  Nodes.reserve(SolidCount);
  for (auto _ : State) {
    for (TIfcExtrudedAreaSolid* Solid : Model.Solids) Nodes.push_back(Solid->BuildNode(Mapping, nullptr, nullptr, nullptr));
    State.PauseTiming();
    for (TAbstractChildNode* N : Nodes) delete N;
    Nodes.clear();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * SolidCount);
}
BENCHMARK(BM_IfcExtrudedSolidsBuildNode)->Unit(benchmark::kMillisecond);

// The peer: the same transform, two shapes, geometries, shared coordinate node, points,
// indexes, flags and metadata, made straight from the rectangle's numbers.
void BM_BareExtrudedSolidNodes(benchmark::State& State) {
  const TSolidsModel& Model = SolidsModel();
  std::vector<TAbstractChildNode*> Nodes;
  Nodes.reserve(SolidCount);
  for (auto _ : State) {
    for (TIfcExtrudedAreaSolid* Solid : Model.Solids) {
      const auto* Profile = static_cast<const TIfcRectangleProfileDef*>(Solid->SweptArea());
      const TVector3 Offset = static_cast<const TIfcCartesianPoint*>(Profile->Position()->Location())->Coordinates()->Value;
      const float X = Profile->XDim() / 2, Y = Profile->YDim() / 2, H = Solid->Depth();
      auto* T = new TTransformNode;
      auto* Walls = new TIndexedQuadSetNode;
      auto* Caps = new TIndexedFaceSetNode;
      for (TAbstractGeometryNode* G : {static_cast<TAbstractGeometryNode*>(Walls), static_cast<TAbstractGeometryNode*>(Caps)}) {
        auto* Shape = new TShapeNode;
        Shape->FdGeometry->SetValue(G);
        Shape->SetMetadataString("IFC_ClassName", "TIfcExtrudedAreaSolid");
        T->AddChildren(Shape, true);
      }
      auto* Coord = new TCoordinateNode("ExtrudedAreaSolid_Coordinate_" + Solid->GlobalId());
      Walls->FdCoord->SetValue(Coord);
      Caps->FdCoord->SetValue(Coord);
      TVector3List& P = Coord->FdPoint->Items();
      P.SetCount(10);
      const TVector2 Outline[5] = {{-X, -Y}, {X, -Y}, {X, Y}, {-X, Y}, {-X, -Y}};
      for (int I = 0; I < 5; ++I) {
        P[2 * I] = TVector3(Outline[I].X + Offset.X, Outline[I].Y + Offset.Y, 0);
        P[2 * I + 1] = TVector3(Outline[I].X + Offset.X, Outline[I].Y + Offset.Y, H);
      }
      Walls->FdIndex->Items().AddRange({0, 2, 3, 1, 2, 4, 5, 3, 4, 6, 7, 5, 6, 8, 9, 7});
      Caps->FdCoordIndex->Items().AddRange({0, 2, 4, 6, -1, 1, 3, 5, 7});
      Walls->FdSolid->SetValue(false);
      Walls->FdNormalPerVertex->SetValue(false);
      Caps->FdSolid->SetValue(false);
      Caps->FdCreaseAngle->SetValue(0.0f);
      Caps->FdConvex->SetValue(true);
      TVector3 Translation;
      TVector4 Rotation;
      Solid->Position()->GetTransform(Translation, Rotation);
      T->FdTranslation->SetValue(Translation);
      T->FdRotation->SetValue(Rotation);
      Nodes.push_back(T);
    }
    State.PauseTiming();
    for (TAbstractChildNode* N : Nodes) delete N;
    Nodes.clear();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * SolidCount);
}
BENCHMARK(BM_BareExtrudedSolidNodes)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Loading and saving through the model format

// A storey of Walls walls, each placed and with an extruded rectangle as its body.
const std::string& ExtrudedWallsModelText(int Walls) {
  static std::unordered_map<int, std::string> Texts;
  std::string& T = Texts[Walls];
  if (!T.empty()) return T;
  T = R"({"type": "IFC.JSON", "version": "0.0.1", "data": [
{"type": "IfcProject", "globalId": "project", "name": "Walls", "isDecomposedBy": [{"type": "IfcRelAggregates",
"globalId": "aggregates", "relatingObject": "project", "relatedObjects": [{"type": "IfcBuildingStorey", "globalId":
"storey", "objectPlacement": {"type": "IfcLocalPlacement", "globalId": "storey-placement"}, "containsElements":
[{"type": "IfcRelContainedInSpatialStructure", "globalId": "contained", "relatingStructure": "storey",
"relatedElements": [)";
  for (int I = 0; I < Walls; ++I) T += (I ? ", \"w-" : "\"w-") + std::to_string(I) + "\"";
  T += "]}]}]}]}";
  for (int I = 0; I < Walls; ++I) {
    const std::string N = std::to_string(I);
    const std::string L = std::to_string(1 + I % 7) + ".25";
    T += ",\n{\"type\": \"IfcWall\", \"globalId\": \"w-" + N + "\", \"name\": \"Wall " + N +
         "\", \"objectPlacement\": {\"type\": \"IfcLocalPlacement\", \"globalId\": \"p-" + N +
         "\", \"placementRelTo\": \"storey-placement\", \"relativePlacement\": {\"type\": \"IfcAxis2Placement3D\", "
         "\"location\": {\"type\": \"IfcCartesianPoint\", \"coordinates\": [" + N + ".5, 1.25, 0]}}}, "
         "\"representation\": {\"type\": \"IfcProductDefinitionShape\", \"representations\": [{\"type\": "
         "\"IfcShapeRepresentation\", \"representationIdentifier\": \"Body\", \"representationType\": \"SweptSolid\", "
         "\"items\": [{\"type\": \"IfcExtrudedAreaSolid\", \"globalId\": \"s-" + N +
         "\", \"sweptArea\": {\"type\": \"IfcRectangleProfileDef\", \"profileType\": \"AREA\", \"xDim\": " + L +
         ", \"yDim\": 0.2, \"position\": {\"type\": \"IfcAxis2Placement2D\", \"location\": {\"type\": "
         "\"IfcCartesianPoint\", \"coordinates\": [0.5, 0.1]}}}, \"position\": {\"type\": \"IfcAxis2Placement3D\", "
         "\"location\": {\"type\": \"IfcCartesianPoint\", \"coordinates\": [0, 0, 0]}}, \"extrudedDirection\": "
         "{\"type\": \"IfcDirection\", \"directionRatios\": [0, 0, 1]}, \"depth\": 2.5}]}]}}";
  }
  T += "\n]}\n";
  return T;
}

void BM_IfcExtrudedToX3D(benchmark::State& State) {
  const auto File = JsonToIfc(ParseIfcJson(ExtrudedWallsModelText(static_cast<int>(State.range(0)))));
  delete ConvertIfcToX3D(*File, "");  // warm-up
  for (auto _ : State) {
    TX3DRootNode* Root = ConvertIfcToX3D(*File, "");
    State.PauseTiming();
    delete Root;
    State.ResumeTiming();
  }
}
BENCHMARK(BM_IfcExtrudedToX3D)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_IfcLoadExtrudedModel(benchmark::State& State) {
  const std::string& Text = ExtrudedWallsModelText(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    TX3DRootNode* Root = LoadIfcModel(S, "");
    State.PauseTiming();
    delete Root;
    State.ResumeTiming();
  }
  State.counters["MB"] = static_cast<double>(Text.size()) / 1e6;
}
BENCHMARK(BM_IfcLoadExtrudedModel)->Arg(20000)->Unit(benchmark::kMillisecond);

// The peer of both: the library's parse of the model's text.
void BM_NlohmannParseExtrudedModel(benchmark::State& State) {
  const std::string& Text = ExtrudedWallsModelText(static_cast<int>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(nlohmann::json::parse(Text, nullptr, true, true));
}
BENCHMARK(BM_NlohmannParseExtrudedModel)->Arg(20000)->Unit(benchmark::kMillisecond);

constexpr int SaveTriangles = 100000;

// A free-standing graph of one IndexedTriangleSet of 100,000 triangles over a grid of points.
TX3DRootNode* TriangleSceneRoot() {
  static TX3DRootNode* Root = [] {
    auto* R = new TX3DRootNode;
    auto* Shape = new TShapeNode;
    auto* Triangles = new TIndexedTriangleSetNode;
    auto* Coord = new TCoordinateNode;
    constexpr int Side = 225;  // 224 x 224 cells of two triangles: at least 100,000 triangles
    TVector3List& P = Coord->FdPoint->Items();
    for (int Y = 0; Y < Side; ++Y)
      for (int X = 0; X < Side; ++X) P.Add(TVector3(float(X) * 0.1f, float(Y) * 0.1f, float((X * Y) % 7) * 0.01f));
    TInt32List& Index = Triangles->FdIndex->Items();
    for (int Y = 0; Y + 1 < Side && Index.Count() < 3 * SaveTriangles; ++Y)
      for (int X = 0; X + 1 < Side && Index.Count() < 3 * SaveTriangles; ++X) {
        const int32_t A = Y * Side + X, B = A + 1, C = A + Side, D = C + 1;
        Index.AddRange({A, B, D});
        if (Index.Count() < 3 * SaveTriangles) Index.AddRange({A, D, C});
      }
    Triangles->FdCoord->SetValue(Coord);
    Shape->FdGeometry->SetValue(Triangles);
    R->AddChildren(Shape, true);
    return R;
  }();
  return Root;
}

void BM_IfcSaveModel(benchmark::State& State) {
  TX3DRootNode* Root = TriangleSceneRoot();
  int64_t Bytes = 0;
  for (auto _ : State) {
    TMemoryStream S;
    SaveIfcModel(Root, S);
    Bytes = S.Size();
  }
  State.counters["MB"] = static_cast<double>(Bytes) / 1e6;
}
BENCHMARK(BM_IfcSaveModel)->Unit(benchmark::kMillisecond);

// The peer: the library printing the same document, indented by two.
void BM_NlohmannDumpSavedModel(benchmark::State& State) {
  TMemoryStream S;
  SaveIfcModel(TriangleSceneRoot(), S);
  const auto Document = nlohmann::ordered_json::parse(
      std::string_view(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size())));
  for (auto _ : State) benchmark::DoNotOptimize(Document.dump(2));
}
BENCHMARK(BM_NlohmannDumpSavedModel)->Unit(benchmark::kMillisecond);
}  // namespace


TAVREL_BENCHMARK_MAIN()
