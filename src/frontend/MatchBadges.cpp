// In-match player badges.
#include "frontend/MatchBadges.h"

#include "frontend/PlayerProfile.h"
#include "frontend/SpriteLibrary.h"
#include "match/LudoGameMode.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/NetworkManagerLink.h"
#include "platform/core/Random.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"

namespace ludo {

namespace {
// Bounds-checked lookup: an index outside the list gives null, so a scene may have fewer labels or
// pictures than seats. Callers test the result, which also covers unset entries.
template <typename T>
T* At(const std::vector<T*>& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}
}  // namespace

// The latest component created takes over the shared pointer.
void SetLudoScenePlayersIconAndName::OnCreate() { instance = this; }

void SetLudoScenePlayersIconAndName::OnDestroy() {
  // Cleared just when it still points here, so destroying an older component doesn't unhook a
  // newer one.
  if (instance == this) instance = nullptr;
}

void SetLudoScenePlayersIconAndName::Start() { StartRoutine(IDelayedStart(), "DelayedStart"); }

Routine SetLudoScenePlayersIconAndName::IDelayedStart() {
  co_await WaitSeconds(1.5);
  DelayedStart();
}

// A missing network manager or selection takes the online path, which does nothing until
// onlineProfiles is bound.
void SetLudoScenePlayersIconAndName::DelayedStart() {
  auto* nm = NetworkManagerLink::Find(runtime());
  auto* selection = nm ? nm->SelectionData() : nullptr;
  if (selection && selection->GameModeSelector == EGameModeSelector::Offline)
    SetPlayerIconsAndNamesOffline();
  else
    SetPlayersIconsAndNamesOnline();
}

int SetLudoScenePlayersIconAndName::TotalPlayers() const {
  if (LudoGameMode::instance) return LudoGameMode::instance->TotalPlayers;
  // Without a match controller (a badge scene of its own): the selection's seats.
  auto* nm = NetworkManagerLink::Find(runtime());
  auto* selection = nm ? nm->SelectionData() : nullptr;
  // Human and computer seats together, such as 1 + 3 = 4. Without a selection the result is 0 and
  // the offline fill touches no badge.
  return selection ? selection->PlayingPlayer + selection->AIs : 0;
}

void SetLudoScenePlayersIconAndName::SetPlayersIconsAndNamesOnline() {
  if (!onlineProfiles) return;
  auto profiles = onlineProfiles();
  // The length of the profile list sets how many badges are filled; badges beyond it keep what
  // they show.
  for (int i = 0; i < static_cast<int>(profiles.size()); ++i) {
    const BadgeProfile& p = profiles[static_cast<size_t>(i)];
    if (Text* t = At(PlayersNameUI, i)) t->text = p.Name;
    if (Text* t = At(PlayersLevelUI, i)) t->text = std::to_string(p.playerLevel);
    // A profile without a picture leaves the badge's present image in place.
    if (GameObject* o = At(PlayersIconUI, i); o && p.picture) {
      if (auto* img = o->GetComponent<Image>()) img->sprite = Sprite::Create(p.picture);
    }
  }
}

// With four seats, 0, 1, 2, 3 become 0, 2, 1, 3, shown as players 1, 3, 2, 4. With two seats
// nothing is swapped.
int SetLudoScenePlayersIconAndName::DisplayNumber(int seat, int totalPlayers) {
  if (totalPlayers >= 3 && seat == 1) return 2;
  if (totalPlayers >= 3 && seat == 2) return 1;
  return seat;
}

void SetLudoScenePlayersIconAndName::SetPlayerIconsAndNamesOffline() {
  int total = TotalPlayers();
  auto* profile = LocalPlayerProfile::Find(runtime());
  for (int i = 0; i < total; ++i) {
    // The swap affects just the printed number. Labels and icons are still addressed by the seat
    // index i.
    int n = DisplayNumber(i, total);
    if (Text* t = At(PlayersNameUI, i)) t->text = "Player " + std::to_string(n + 1);
    if (Text* t = At(PlayersLevelUI, i)) t->text = std::to_string(profile ? profile->playerLevel : 0);
    LoadPlayerIconsAsync(i);
  }
}

// The rows differ in length but share no key, so two seats can't draw the same icon. Keep them
// disjoint when adding keys.
const std::vector<std::string>& SetLudoScenePlayersIconAndName::OfflineIconRow(int seat) {
  static const std::vector<std::string> rows[4] = {
      {"IconsButton (149", "IconsButton (126", "IconsButton (123", "IconsButton (114", "IconsButton (107",
       "IconsButton (146", "IconsButton (139", "IconsButton (131"},
      {"IconsButton (135", "IconsButton (120", "IconsButton (113", "IconsButton (110", "IconsButton (103",
       "IconsButton (101", "IconsButton (145", "IconsButton (142", "IconsButton (134"},
      {"IconsButton (136", "IconsButton (124", "IconsButton (111", "IconsButton (104", "IconsButton (130",
       "IconsButton (143"},
      {"IconsButton (141", "IconsButton (132", "IconsButton (127", "IconsButton (125", "IconsButton (121",
       "IconsButton (119", "IconsButton (116", "IconsButton (112", "IconsButton (109"}};
  static const std::vector<std::string> none;
  return seat >= 0 && seat < 4 ? rows[seat] : none;
}

std::string SetLudoScenePlayersIconAndName::SelectPlayerIconOffline(int a) {
  const auto& row = OfflineIconRow(a);
  // Leaves before the draw, since an empty row has no valid index. LoadPlayerIconsAsync reads the
  // empty key as nothing to load.
  if (row.empty()) return {};
  return row[static_cast<size_t>(Random::Global().Range(0, static_cast<int>(row.size())))];
}

void SetLudoScenePlayersIconAndName::LoadPlayerIconsAsync(int plrIndx) {
  std::string key = SelectPlayerIconOffline(plrIndx);
  if (key.empty()) return;
  auto handle = AssetLoader::Of(runtime()).LoadAsync<AvatarIcon>(key);
  if (auto* nm = NetworkManagerLink::Find(runtime()))
    nm->loadedPlayerIconAssets.push_back(HeldAsset::Of(handle));
  // The load can finish after this component is gone, so the callback holds a Ref and tests it
  // before touching the badge lists.
  Ref<SetLudoScenePlayersIconAndName> self(this);
  handle.OnComplete([self, plrIndx](const AssetHandle<AvatarIcon>& h) {
    // A failed load leaves the badge's earlier picture.
    if (!self || h.Status() != AssetStatus::Succeeded) return;
    if (GameObject* o = At(self->PlayersIconUI, plrIndx)) {
      if (auto* img = o->GetComponent<Image>()) img->sprite = h.Result()->sprite;
    }
  });
}

// The picture's object is switched off, not emptied, so an icon load that finishes later sets a
// sprite on a hidden object and the badge stays hidden. The methods that fill badges don't switch
// it on again.
void SetLudoScenePlayersIconAndName::RemoveDisconnectedPlayerUIDisplayInLudoScene(int i) {
  if (Text* t = At(PlayersNameUI, i)) t->text = " ";
  if (Text* t = At(PlayersLevelUI, i)) t->text = " ";
  if (GameObject* o = At(PlayersIconUI, i)) o->SetActive(false);
}

}  // namespace ludo
