/*
 * Turns menu choices into a started match: a mode call sets GameModeSelector, then a seat-count
 * call stores PlayingPlayer and runs LoadLudoGame. The mode must be set first, because
 * LoadLudoGame branches on it. The network link's per-game reset, chat holding and lookups are
 * here too.
 */
#include "match/LudoGameModeSelectionData.h"

#include "match/NetworkManagerLink.h"
#include "match/Presentation.h"
#include "platform/scene/Runtime.h"

namespace ludo {

void NetworkManagerLink::ResetGameToNew() {
  playersCustomResources.clear();
  PlayerTurnCount = 0;
  bInGame = false;
  bReconnectingDisconnectedGame = false;
  bDontSendGameInitializationStateToServer = false;
  bCheckingCanShowAdsAfterGame = false;
  heldChat.clear();
}

void NetworkManagerLink::HoldChat(HeldChat chat) {
  // At the cap the oldest message gives way to the new one.
  if (heldChat.size() >= kMaxHeldChat) heldChat.erase(heldChat.begin());
  heldChat.push_back(std::move(chat));
}

LudoGameModeSelectionData* NetworkManagerLink::SelectionData() const {
  return gameObject()->GetComponent<LudoGameModeSelectionData>();
}

NetworkManagerLink* NetworkManagerLink::Find(Runtime& runtime) {
  GameObject* o = runtime.Find(kObjectName);
  // Null when no object has that name, so callers must check.
  return o ? o->GetComponent<NetworkManagerLink>() : nullptr;
}

void LudoGameModeSelectionData::OnCreate() {
  // A link assigned beforehand is kept.
  if (!NMSvrs) NMSvrs = gameObject()->GetComponent<NetworkManagerLink>();
}

void LudoGameModeSelectionData::OnlineMultiplayer() {
  GameModeSelector = EGameModeSelector::Online;
  bFindingServer = true;
}

void LudoGameModeSelectionData::OfflineMultiplayer() {
  GameModeSelector = EGameModeSelector::Offline;
}

void LudoGameModeSelectionData::SINGLE_Players() { PlayingPlayer = 1; LoadLudoGame(); }
void LudoGameModeSelectionData::TWO_Players() { PlayingPlayer = 2; LoadLudoGame(); }
void LudoGameModeSelectionData::THREE_Players() { PlayingPlayer = 3; LoadLudoGame(); }
void LudoGameModeSelectionData::FOUR_Players() { PlayingPlayer = 4; LoadLudoGame(); }

void LudoGameModeSelectionData::LoadLudoGame() {
  // Runs before both branches, so flags and held chat from the last match don't carry over.
  if (NMSvrs) NMSvrs->ResetGameToNew();
  if (GameModeSelector == EGameModeSelector::Offline) {
    int index = AIsSelector ? AIsSelector->value : 0;
    // A lone human gets at least one opponent: 1 player with index 0 gives 1, with index 2 gives
    // 2; 2 players with index 0 give 0.
    AIs = PlayingPlayer == 1 && index <= 0 ? 1 : index;
    runtime().LoadScene(kMatchSceneName);
    return;
  }
  if (NMSvrs) {
    NMSvrs->StartClientConnection();
    NMSvrs->ShouldShowOnlineSearching(true);
  }
}

void LudoGameModeSelectionData::TestingMultiplayer() {
  StartRoutine(ITestingMultiplayer(), "TestingMultiplayer");
}

Routine LudoGameModeSelectionData::ITestingMultiplayer() {
  co_await WaitSeconds(2.0);
  // Set after the wait, so it overrides a mode picked meanwhile.
  OnlineMultiplayer();
  TWO_Players();
}

}  // namespace ludo
