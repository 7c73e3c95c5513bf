#pragma once
// Gold for a finishing place on the result screen: place 1 adds 100 gold, 2 adds
// 80, 3 adds 60, 4 adds 40; any other value adds nothing and saves nothing.
// The player record and its cloud save belong to progression: it installs the
// wallet. Nothing in the match calls this; a scene control may bind it.
#include "platform/scene/Component.h"

namespace ludo {

class GoldWallet {
 public:
  virtual ~GoldWallet() = default;
  // Adds gold to the player record (`goldClient`), saves it whole and synchronises.
  virtual void AddGoldAndSave(int gold) = 0;
};

class ResultScreenScript : public Component {
 public:
  GoldWallet* wallet = nullptr;
  static int GoldForPlace(int playerScoredNumber);
  void EndScreenRewards(int playerScoredNumber, bool bPlayersDisconnected);
};

}  // namespace ludo
