#pragma once
// The persistent mode and seat-count choice, carried from the menus into the
// match. Lives on the network manager object, which survives scene loads.
#include <cstdint>

#include "platform/scene/Component.h"

namespace ludo {

class NetworkManagerLink;
class UiDropdown;

enum class EGameModeSelector : int { Online = 0, Offline = 1 };

inline constexpr const char* kMatchSceneName = "LudoScene1";

class LudoGameModeSelectionData : public Component {
 public:
  EGameModeSelector GameModeSelector = EGameModeSelector::Online;
  NetworkManagerLink* NMSvrs = nullptr;  // the network manager on the same object
  // Offline: human seats on this device; online: requested seats (2, 3 or 4).
  int16_t PlayingPlayer = 0;
  UiDropdown* AIsSelector = nullptr;  // the menu's computer-opponent selector
  int AIs = 0;                        // offline: computer seats
  bool bFindingServer = false;

  void OnCreate() override;

  void OnlineMultiplayer();
  void OfflineMultiplayer();
  void SINGLE_Players();
  void TWO_Players();
  void THREE_Players();
  void FOUR_Players();
  // Offline: reads the computer-seat count and loads the match scene; online:
  // starts the client connection and shows the search panel.
  void LoadLudoGame();
  // A shortcut into a two-seat online search after 2 seconds.
  void TestingMultiplayer();

 private:
  Routine ITestingMultiplayer();
};

}  // namespace ludo
