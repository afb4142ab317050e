/*
 * Breaks a dice text into count, faces and bonus, then rolls it or works out its average; a byte
 * hash stands beside them. RollDice and DiceAverage both start from ParseDice and give 0 when it
 * fails. Totals are built in wider types, so a large bonus cannot overflow on the way.
 */
#include "game/rules/DorvekDice.h"

#include "base/TavrelStringUtils.h"

#include <charconv>
#include <limits>
#include <string>

namespace quillan {

namespace {

using tavrel::StrToIntDef;

int32_t SaturatedAdd(int32_t A, int32_t B) {
  const int64_t R = int64_t(A) + int64_t(B);
  if (R > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (R < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(R);
}

}  // namespace

uint32_t HashText(std::string_view Text) {
  uint32_t H = 2166136261u;
  for (const char C : Text) {
    // Without the cast, bytes from 128 up would be sign-extended where char is signed, and the
    // hash would differ between platforms.
    H ^= static_cast<uint8_t>(C);
    H *= 16777619u;
  }
  return H;
}

bool ParseDice(std::string_view Text, int32_t& Count, int32_t& Sides, int32_t& Bonus) {
  Count = 0;
  Sides = 0;
  Bonus = 0;
  // Normalise. Expressions are short: a text this long is no expression worth copying.
  size_t B = 0, E = Text.size();
  while (B < E && static_cast<unsigned char>(Text[B]) < 33) ++B;
  while (E > B && static_cast<unsigned char>(Text[E - 1]) < 33) --E;
  char Buffer[64];
  std::string Long;
  // T below views this storage, so Buffer and Long must both live until the parsing ends. The loop
  // drops or replaces characters but adds none, so N stays within E - B.
  char* S = Buffer;
  if (E - B > sizeof(Buffer)) {
    Long.resize(E - B);
    S = Long.data();
  }
  size_t N = 0;
  for (size_t I = B; I < E; ++I) {
    char C = Text[I];
    if (C == ' ') continue;
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    if (C == 'd') C = 'k';
    S[N++] = C;
  }
  std::string_view T(S, N);
  if (T.empty()) return false;

  // The bonus: from the first "+", else the first "-", unless that sign opens the text.
  size_t Sign = T.find('+');
  if (Sign == std::string_view::npos) Sign = T.find('-');
  // A leading sign belongs to the number: "-3" stays whole as a constant, while "1k6-1" splits
  // into "1k6" and -1.
  if (Sign != std::string_view::npos && Sign >= 1) {
    Bonus = StrToIntDef(T.substr(Sign), 0);
    T = T.substr(0, Sign);
  }

  const size_t K = T.find('k');
  if (K == std::string_view::npos) {
    // "5+2" comes here as bonus 2 and text "5" and gives the constant 7; Count stays 0, so a roll
    // draws nothing.
    Bonus = SaturatedAdd(Bonus, StrToIntDef(T, 0));
    return true;
  }
  Count = StrToIntDef(T.substr(0, K), 1);
  Sides = StrToIntDef(T.substr(K + 1), 6);
  if (Count > DiceMaxCount || Sides > DiceMaxSides) {
    Count = 0;
    Sides = 0;
    Bonus = 0;
    return false;
  }
  return Sides > 0;
}

int32_t TDorvekRandom::RollDice(std::string_view Text) {
  int32_t Count, Sides, Bonus;
  if (!ParseDice(Text, Count, Sides, Bonus)) return 0;
  int64_t Total = Bonus;
  for (int32_t I = 0; I < Count; ++I) Total += Below(Sides) + 1;
  if (Total > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (Total < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(Total);
}

float DiceAverage(std::string_view Text) {
  int32_t Count, Sides, Bonus;
  if (!ParseDice(Text, Count, Sides, Bonus)) return 0.0f;
  // For "2k6+1": 2 * 7 = 14, half of it is 7, and the bonus makes 8.
  const int64_t Product = int64_t(Count) * (int64_t(Sides) + 1);
  return static_cast<float>(double(Bonus) + double(Product) * 0.5);
}

}  // namespace quillan
