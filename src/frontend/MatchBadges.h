#pragma once
// The match scene's four player badges: name, level and picture per seat index.
// 1.5 s after the component starts they are filled, offline with "Player n" (the
// display number follows the play order: with three or more seats seat 1 shows 3
// and seat 2 shows 2), the local player's level and a random icon per seat from
// the offline icon table; online from the seats' profiles.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/scene/Component.h"
#include "platform/ui/Widgets.h"

namespace ludo {

// What the online layer knows of one seat's player (list position = seat index).
struct BadgeProfile {
  std::string Name;
  int playerLevel = 0;
  std::shared_ptr<Texture> picture;  // OtherPlayersProfileTexture[i]
};

class SetLudoScenePlayersIconAndName : public Component {
 public:
  static inline SetLudoScenePlayersIconAndName* instance = nullptr;
  std::vector<Text*> PlayersNameUI;
  std::vector<GameObject*> PlayersIconUI;  // each has an Image
  std::vector<Text*> PlayersLevelUI;
  // Bound by the online layer: the profiles of the current online match.
  std::function<std::vector<BadgeProfile>()> onlineProfiles;

  void OnCreate() override;
  void Start() override;
  void OnDestroy() override;

  void DelayedStart();
  void SetPlayersIconsAndNamesOnline();
  void SetPlayerIconsAndNamesOffline();
  // A random key of the seat's row of the offline icon table; empty for other seats.
  static std::string SelectPlayerIconOffline(int a);
  static const std::vector<std::string>& OfflineIconRow(int seat);
  void LoadPlayerIconsAsync(int plrIndx);
  void RemoveDisconnectedPlayerUIDisplayInLudoScene(int i);
  // The number shown after "Player " for a seat (0-based before the + 1).
  static int DisplayNumber(int seat, int totalPlayers);

 private:
  Routine IDelayedStart();
  int TotalPlayers() const;
};

}  // namespace ludo
