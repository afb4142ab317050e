// A headless battle with its AI controller, for the tests of the computer's turns, the saved game
// and the replays: the battle driver of BattleDriver.h, the game's own data (rules, objects and
// behaviours), and frames that run the battle's update and then the controller's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/BattleDriver.h"
#include "game/battle/GameAIControl.h"

namespace quillan::test {

class TAIBattleDriver {
 public:
  // The battle of the setup with a controller; no units yet.
  explicit TAIBattleDriver(const TBattleSetup& S, uint32_t AISeed = 7) : D((UseGameObjects(), S)) {
    AI = std::make_unique<TAIController>(D.Battle.get(), DefaultBehaviorsUrl, AISeed);
    AI->OnMessage = TAIControllerTextEvent::FromCallable(this, [this](const std::string& T) { Lines.push_back(T); });
  }

  // Spawns (plain characters when asked) and sets up the agents; the battle is not started.
  TAIBattleDriver& Prepare(bool PlainCharacters) {
    D.Spawn();
    if (PlainCharacters)
      for (const auto& U : D.Battle->Units) D.Plain(U->Name);
    AI->SetupAgents();
    return *this;
  }
  // Prepare, start and the combat by hand: the viewing team's first unit is on turn.
  TAIBattleDriver& Fight(bool PlainCharacters = true) {
    Prepare(PlainCharacters);
    D.Start();
    D.Command("F9");
    return *this;
  }

  // Frames of Seconds each: the battle's update, then the controller's.
  void Frames(int32_t N, float Seconds = 0.1f) {
    for (int32_t I = 0; I < N; ++I) {
      D.Battle->Update(Seconds);
      AI->Update(Seconds);
    }
  }
  // Frames until the controller is in the state (at most Limit frames); false when it never is.
  bool FramesUntilState(int32_t State, int32_t Limit = 300) {
    for (int32_t I = 0; I < Limit; ++I) {
      if (AI->State == State) return true;
      Frames(1);
    }
    return AI->State == State;
  }

  // Frames of Seconds until a team wins or round RoundLimit is over. Empty, or what stalled: 2000
  // frames in a row without a change of the unit on turn.
  std::string PlayUntilWinner(int32_t RoundLimit, float Seconds) {
    TBattle& B = *D.Battle;
    int32_t Still = 0;
    const TTacticalUnit* OnTurn = B.CurrentUnit;
    while (B.Winner == 0 && B.Turn <= RoundLimit) {
      Frames(1, Seconds);
      if (B.CurrentUnit != OnTurn) {
        OnTurn = B.CurrentUnit;
        Still = 0;
      } else if (++Still > 2000) {
        return "no progress in round " + std::to_string(B.Turn) + ", controller state " + std::to_string(AI->State);
      }
    }
    return "";
  }

  bool Said(const std::string& Line) const {
    for (const std::string& L : Lines)
      if (L == Line) return true;
    return false;
  }
  tavrel::TAIAgent& Agent(const std::string& Name) {
    tavrel::TAIAgent* A = AI->AgentOfUnit(&D.Unit(Name));
    if (!A) throw std::runtime_error("no agent of " + Name);
    return *A;
  }

  TBattleDriver D;
  std::unique_ptr<TAIController> AI;  // goes before the battle
  std::vector<std::string> Lines;     // the controller's messages
};

// A setup whose team 1 is played by hand and every other team by the computer.
inline TBattleSetup AgainstTheComputer(std::vector<std::string> Map) {
  TBattleSetup S;
  S.Map = std::move(Map);
  S.FogOfWar = false;
  S.HumanTeams = {1};
  return S;
}

}  // namespace quillan::test
