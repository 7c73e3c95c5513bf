// Headless play: title -> main menu -> offline -> one player and one computer ->
// the match scene. Every step taps a widget by name, as a player would.
#include "app/HeadlessPlay.h"

#include "app/GameApp.h"
#include "frontend/PlayerProfile.h"
#include "frontend/SceneFlow.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/NetworkManagerLink.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"

namespace ludo::app {

int RunHeadlessPlay(const AppOptions& options, std::ostream& out) {
  GameAppConfig config;
  config.headless = true;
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
  step("OnePlayerButton", 5);
  auto* nm = NetworkManagerLink::Find(rt);
  auto* sel = nm ? nm->SelectionData() : nullptr;
  if (sel) {
    out << "selection: " << (sel->GameModeSelector == EGameModeSelector::Offline ? "offline" : "online") << ", "
        << sel->PlayingPlayer << " player(s), " << sel->AIs << " computer seat(s)\n";
  }
  if (!rt.HasScene(SceneNames::LudoScene1)) {
    out << "the match scene \"LudoScene1\" is not in this build yet: stopped at the seat selection\n";
    return 0;
  }
  app.RunUntilScene(SceneNames::LudoScene1, 120);
  out << "scene " << rt.activeSceneName() << "\n";
  (void)options;
  return 0;
}

}  // namespace ludo::app
