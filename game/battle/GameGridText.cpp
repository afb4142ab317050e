// The text map format: one line per row of cells, floors under "[patro N]" headers, then the
// places ("[mista]") and traps ("[pasti]") sections.
#include <algorithm>

#include "base/TavrelLog.h"
#include "files/TavrelFilesUtils.h"
#include "game/battle/GameGrid.h"

namespace quillan {

using namespace tavrel;

namespace {

// The line without its trailing characters below code 33.
std::string_view CutTrailing(std::string_view S) {
  // Only the end is cut, since a leading space is a void cell. Void cells at the end of a row
  // therefore have to be written as '_'. The unsigned comparison keeps UTF-8 bytes above 127.
  size_t N = S.size();
  while (N > 0 && static_cast<unsigned char>(S[N - 1]) < 33) --N;
  return S.substr(0, N);
}

enum TMapSection { msFloor, msPlaces, msTraps };

// Any name not known here means a floor. The number in a floor header is not read: floors are
// numbered by their order in the text.
TMapSection SectionOfHeader(std::string_view Line) {
  // The text between the first and the last character, whatever the last one is.
  const std::string_view Inner = Line.size() >= 2 ? Line.substr(1, Line.size() - 2) : std::string_view();
  std::string Name(TrimView(Inner));
  for (char& C : Name) C = LowerCaseChar(C);
  if (Name == "mista" || Name == "m\xC3\xADsta" || Name == "places") return msPlaces;
  if (Name == "pasti" || Name == "traps") return msTraps;
  return msFloor;
}

// Everything not listed becomes floor, including '.', unit digits, furniture letters and 'X', so
// whatever these stand for is placed on plain floor.
TTerrainKind KindOfChar(char C) {
  switch (C) {
    case ' ': case '_': return tkVoid;
    case '~': return tkRough;
    case '#': return tkWall;
    case '=': return tkFence;
    case '^': return tkStairs;
    case '+': return tkDoorClosed;
    case '/': return tkDoorOpen;
    case '%': return tkWindow;
    case '!': return tkWindowBroken;
    case ':': return tkSlit;
    default: return tkFloor;
  }
}

// Covers every letter in the FurnitureLetters of the map generator; a letter added there has to be
// added here too, or it loads as bare floor.
bool IsFurnitureLetter(char C) {
  switch (C) {
    case 'B': case 'C': case 'H': case 'K': case 'P': case 'R': case 'S': case 'U': case 'Z': return true;
    default: return false;
  }
}

}  // namespace

// Parses into local variables and assigns the members only at the end, so a map refused as too
// large leaves the present one unchanged.
void TGridMap::LoadFromLines(const TTavrelStringList& Lines) {
  // The rows of every floor (views into Lines) and the entries of the two sections.
  std::vector<std::vector<std::string_view>> FloorRows(1);
  TTavrelStringList NewPlaces, NewTraps, NewLetters;
  TMapSection Section = msFloor;
  for (const std::string& Whole : Lines) {
    const std::string_view Line = CutTrailing(Whole);
    // A line of nothing but spaces is dropped as well, and the rows after it move up by one; a row
    // of void needs '_'.
    if (Line.empty() || Line[0] == ';') continue;
    // A row that begins with a wall and then a void cell must write the void as '_', or it is
    // taken for a remark.
    if (Line.size() >= 2 && Line[0] == '#' && Line[1] == ' ') continue;
    if (Line[0] == '[') {
      Section = SectionOfHeader(Line);
      // A new floor is opened only when the last one has rows. The first header thus uses the
      // floor already there, and a header without rows adds none.
      if (Section == msFloor && !FloorRows.back().empty()) FloorRows.emplace_back();
      continue;
    }
    // Every line in a floor section is a row. In the other two sections a line without '=' is
    // dropped.
    if (Section == msFloor) {
      FloorRows.back().push_back(Line);
    } else if (Line.find('=') != std::string_view::npos) {
      (Section == msPlaces ? NewPlaces : NewTraps).Add(Trim(Line));
    }
  }

  int64_t NewWidth = 0, NewHeight = 0;
  for (const auto& Rows : FloorRows) {
    NewHeight = std::max<int64_t>(NewHeight, static_cast<int64_t>(Rows.size()));
    for (const std::string_view Row : Rows) NewWidth = std::max<int64_t>(NewWidth, static_cast<int64_t>(Row.size()));
  }
  const int64_t NewFloors = static_cast<int64_t>(FloorRows.size());
  // Width and height are below 2^31 each, so their product fits; the floors join it only after
  // it passed.
  if (NewWidth * NewHeight > MaxCells || NewWidth * NewHeight * NewFloors > MaxCells)
    throw EGridMapError(Format("Map of %dx%d cells on %d floors is too large (more than %d cells)", NewWidth,
                               NewHeight, NewFloors, MaxCells));

  const int32_t W = static_cast<int32_t>(NewWidth), H = static_cast<int32_t>(NewHeight),
                F = static_cast<int32_t>(NewFloors);
  std::vector<TGridCell> NewCells(static_cast<size_t>(NewWidth * NewHeight * NewFloors));
  size_t I = 0;
  for (int32_t Fl = 0; Fl < F; ++Fl) {
    const auto& Rows = FloorRows[Fl];
    // Cells beyond the end of a short row, or below the last row of a floor, become wall on the
    // lowest floor and void above. In a map 8 wide a row of 5 characters is filled from X = 5 to
    // 7.
    const TTerrainKind Filler = Fl == 0 ? tkWall : tkVoid;
    for (int32_t Y = 0; Y < H; ++Y) {
      const std::string_view Row = Y < static_cast<int32_t>(Rows.size()) ? Rows[Y] : std::string_view();
      for (int32_t X = 0; X < W; ++X, ++I) {
        TGridCell& C = NewCells[I];
        if (X >= static_cast<int32_t>(Row.size())) {
          C.Kind = Filler;
          continue;
        }
        const char Ch = Row[X];
        C.Kind = KindOfChar(Ch);
        // A digit from 1 to 9 gives the cell its team; '0' is just floor.
        if (Ch >= '1' && Ch <= '9') {
          C.Team = Ch - '0';
        } else if (IsFurnitureLetter(Ch)) {
          // A letter is kept as text: a 'K' at X 3, Y 2 on the lowest floor gives "3,2,0=K".
          NewLetters.Add(Format("%d,%d,%d=%s", X, Y, Fl, Ch));
        } else if (Ch == 'X') {
          // Joins the entries read from the traps section, after them, in the same form that the
          // generator writes.
          NewTraps.Add(Format("%d,%d,%d=?", X, Y, Fl));
        }
      }
    }
  }

  Width = W;
  Height = H;
  Floors = F;
  Cells = std::move(NewCells);
  // Sized anew and zeroed, so that no obstacle of the former map remains at an index that now
  // means another cell.
  ObstacleHeights.assign(Cells.size(), 0);
  ObstacleStandable.assign(Cells.size(), 0);
  Places = std::move(NewPlaces);
  Traps = std::move(NewTraps);
  ObjectLetters = std::move(NewLetters);
  ++Revision;
  // Has to follow the change of Cells, from which it takes its sizes; it also discards a movement
  // range computed on the former map.
  ClearMoveCosts();
}

void TGridMap::LoadFromFile(const std::string& Url) {
  TTavrelStringList Lines;
  Lines.SetText(ReadUrlToString(Url));
  LoadFromLines(Lines);
  LogWriteFormat("Map", "Načtena mapa %s (%dx%d, pater: %d)", Url, Width, Height, Floors);
}

// Rows are built from the kinds of the cells alone: team digits, furniture letters and traps are
// not written.
void TGridMap::SaveToLines(TTavrelStringList& Lines) const {
  Lines.Clear();
  std::string Row;
  for (int32_t F = 0; F < Floors; ++F) {
    Lines.Add(Format("[patro %d]", F));
    for (int32_t Y = 0; Y < Height; ++Y) {
      Row.assign(static_cast<size_t>(Width), '_');
      for (int32_t X = 0; X < Width; ++X) Row[X] = TerrainChars[Cell(X, Y, F).Kind];
      Lines.Add(Row);
    }
  }
  if (!Places.Empty()) {
    Lines.Add("[mista]");
    Lines.AddRange(Places);
  }
}

}  // namespace quillan
