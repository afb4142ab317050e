// Shared checks of the grammatical data of the game's names (items, spells, furniture, traps):
// every name gives its gender, and a name whose accusative differs gives it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillan::test {

// The accusative of a feminine name by the pattern of the game's names: each word up to a
// preposition or "než" turns -á into -ou, -a into -u and -e or -ě into -i ("Útočná puška" →
// "Útočnou pušku", "Sada na pasti" → "Sadu na pasti"); a word that ends otherwise ("hůl",
// "zbroj") stays.
inline std::string FeminineAccusative(const std::string& Name) {
  static const std::set<std::string> Stops = {"na", "v",     "ve", "s", "se", "z", "ze", "do",  "pro",
                                              "proti", "před", "k",  "ke", "o",  "u", "bez", "než"};
  std::string Result;
  bool Declining = true;
  size_t Start = 0;
  while (Start <= Name.size()) {
    const size_t End = std::min(Name.find(' ', Start), Name.size());
    std::string Word = Name.substr(Start, End - Start);
    if (Stops.count(Word)) Declining = false;
    auto EndsWith = [&](std::string_view S) {
      return Word.size() >= S.size() && Word.compare(Word.size() - S.size(), S.size(), S) == 0;
    };
    if (Declining) {
      if (EndsWith("á")) Word.replace(Word.size() - 2, 2, "ou");
      else if (EndsWith("ě")) Word.replace(Word.size() - 2, 2, "i");
      else if (EndsWith("a")) Word.back() = 'u';
      else if (EndsWith("e")) Word.back() = 'i';
    }
    if (!Result.empty()) Result += ' ';
    Result += Word;
    Start = End + 1;
  }
  return Result;
}

// A name of the game's data as the grammar helpers read it.
struct TGrammarName {
  std::string Id, Name;
  std::string DataGender;       // the data's "gender", empty when it gives none
  bool DataAccusative = false;  // the data gives an "accusative"
  std::string_view Gender;      // the gender and accusative the helpers read
  std::string Accusative;
};

// Every name gives its gender; only a feminine name, or one of Irregular (name → accusative),
// has an accusative of its own, and the data gives it only where it differs from the name.
// Returns the number of feminine names.
inline int32_t ExpectGendersAndAccusatives(const std::vector<TGrammarName>& All,
                                           const std::map<std::string, std::string>& Irregular = {}) {
  int32_t Feminine = 0;
  for (const TGrammarName& N : All) {
    SCOPED_TRACE(N.Id);
    const std::string& Gender = N.DataGender;
    EXPECT_TRUE(Gender == "m" || Gender == "f" || Gender == "n" || Gender == "pl")
        << "gender \"" << Gender << "\"";
    EXPECT_EQ(N.Gender, Gender);
    const auto Odd = Irregular.find(N.Name);
    const std::string Expected =
        Odd != Irregular.end() ? Odd->second : Gender == "f" ? FeminineAccusative(N.Name) : N.Name;
    EXPECT_EQ(N.Accusative, Expected) << N.Name;
    if (N.DataAccusative) {
      EXPECT_NE(Expected, N.Name) << "an accusative equal to the name";
    }
    Feminine += Gender == "f" ? 1 : 0;
  }
  return Feminine;
}

}  // namespace quillan::test
