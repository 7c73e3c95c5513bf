// Headless play: title -> main menu -> offline -> one player and one computer ->
// the whole match (the player's seat tapped by synthetic touches, or played by the
// turn timer) -> result screen -> claim -> main menu, then the standings and the
// claimed reward. Every menu step taps a widget by name, as a player would.
#include "app/HeadlessPlay.h"

#include <algorithm>
#include <iomanip>

#include "app/GameApp.h"
#include "app/MatchAutoPlay.h"
#include "frontend/PlayerProfile.h"
#include "frontend/SceneFlow.h"
#include "match/LudoGameMode.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/NetworkManagerLink.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"
#include "progression/CloudSave2.h"

namespace ludo::app {

namespace {
// Game seconds per frame of the match: 0.1 s frames (5 physics steps) run a whole
// two-seat match in a few thousand frames; --time-scale raises it up to the
// runtime's cap of 1/3 s per frame.
double MatchFrameSeconds(const AppOptions& options) {
  double dt = 0.1 * std::max(1.0f, options.timeScale);
  return std::min(dt, 1.0 / 3.0);
}
}  // namespace

int RunHeadlessPlay(const AppOptions& options, std::ostream& out) {
  GameAppConfig config;
  config.headless = true;
  config.mainServer = options.server;
  GameApp app(config);
  app.Boot(SceneNames::LoginTapToStart);
  Runtime& rt = app.runtime();
  app.Frames(10);
  auto* profile = LocalPlayerProfile::Find(rt);
  out << "scene " << rt.activeSceneName() << ": player \"" << (profile ? profile->Name : "?") << "\", level "
      << (profile ? profile->playerLevel : 0) << "\n";
  auto step = [&](const char* widget, int frames) {
    bool ok = app.TapWidget(widget);
    app.Frames(frames);
    out << "tap " << widget << (ok ? "" : " (not on screen)") << " -> scene " << rt.activeSceneName() << "\n";
    return ok;
  };
  if (!step("TapToStartButton", 5) || !app.RunUntilScene(SceneNames::MainMenu)) return 1;
  step("PlayButton", 90);
  step("OfflineMultiplayerButton", 70);
  if (auto* d = rt.Find("AIsDropdown")) {
    d->GetComponent<Dropdown>()->SetValue(1);  // "1 computer"
    out << "computer opponents: " << d->GetComponent<Dropdown>()->captionText() << "\n";
  }
  step("OnePlayer", 5);
  auto* nm = NetworkManagerLink::Find(rt);
  auto* sel = nm ? nm->SelectionData() : nullptr;
  if (sel) {
    out << "selection: " << (sel->GameModeSelector == EGameModeSelector::Offline ? "offline" : "online") << ", "
        << sel->PlayingPlayer << " player(s), " << sel->AIs << " computer seat(s)\n";
  }
  if (!rt.HasScene(SceneNames::LudoScene1) || !app.RunUntilScene(SceneNames::LudoScene1, 120)) {
    out << "the match scene \"LudoScene1\" did not open\n";
    return 1;
  }
  out << "scene " << rt.activeSceneName() << ": the match starts\n";

  const auto* record = CloudSave2::instance ? CloudSave2::instance->myCloudDataLudo.get() : nullptr;
  const double goldBefore = record ? record->goldClient : 0, gemsBefore = record ? record->gemsClient : 0;
  const int levelBefore = record ? record->PlayerLevel : 0, xpBefore = record ? record->PlayerLevelXp : 0;

  const double dt = MatchFrameSeconds(options);
  MatchAutoPlayer player(app, HumanPlay::Tap);
  const double t0 = rt.clock().time();
  if (!player.PlayToResult(6 * 3600.0, dt)) {
    out << "the match did not end within six hours of game time\n";
    return 1;
  }
  out << "match over after " << std::fixed << std::setprecision(1) << rt.clock().time() - t0
      << " s of game time; you threw the die " << player.throwGestures << " times by touch and tapped "
      << player.pieceTaps << " glowing pieces (the turn timer played " << player.humanTimeouts
      << " of your turns)\n";
  out << "standings:\n";
  for (const MatchStanding& s : MatchAutoPlayer::Standings()) {
    out << "  seat " << s.seat << " (" << (s.computer ? "computer" : "you") << "): ";
    if (s.rank > 0) out << "rank " << s.rank << "\n";
    else out << "rank " << MatchAutoPlayer::Standings().size() << " (last, still on the board)\n";
  }
  if (!step("ClaimButton", 2)) return 1;
  if (!app.RunUntilScene(SceneNames::MainMenu, 240)) {
    out << "the claim did not return to the main menu\n";
    return 1;
  }
  out << "scene " << rt.activeSceneName() << "\n";
  record = CloudSave2::instance ? CloudSave2::instance->myCloudDataLudo.get() : nullptr;
  if (!record) return 1;
  out << std::setprecision(0) << "claimed: " << record->goldClient - goldBefore << " gold, "
      << record->gemsClient - gemsBefore << " gems";
  if (record->PlayerLevel == levelBefore) out << ", " << record->PlayerLevelXp - xpBefore << " XP";
  out << " (level " << levelBefore << " with " << xpBefore << " XP -> level " << record->PlayerLevel << " with "
      << record->PlayerLevelXp << " XP); balance " << record->goldClient << " gold, " << record->gemsClient
      << " gems\n";
  return 0;
}

}  // namespace ludo::app
