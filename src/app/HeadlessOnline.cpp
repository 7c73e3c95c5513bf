#include "app/HeadlessOnline.h"

#include <chrono>
#include <iomanip>
#include <thread>

#include "app/GameApp.h"
#include "app/HeadlessOnlineRockets.h"
#include "app/OnlineEventLog.h"
#include "app/match/MatchChatHud.h"
#include "world/SyntheticHuman.h"
#include "frontend/MatchBadges.h"
#include "frontend/MatchChat.h"
#include "frontend/PlayerProfile.h"
#include "frontend/SceneFlow.h"
#include "match/LudoGameMode.h"
#include "match/MatchCommands.h"
#include "match/LudoGameModeSelectionData.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Widgets.h"
#include "progression/CloudSave2.h"
#include "social/InvitationAndSharingScript.h"

namespace ludo::app {
namespace {

using Clock = std::chrono::steady_clock;

// Runs a function after each frame's updates (reads a label as it is drawn).
class LateUpdateHook : public Component {
 public:
  std::function<void()> onLateUpdate;
  void LateUpdate() override {
    if (onLateUpdate) onLateUpdate();
  }
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ResourceOf(const NetworkManagerSvrsScript& nm, int seat, const std::string& key) {
  auto it = nm.playersCustomResources.find(seat);
  if (it == nm.playersCustomResources.end()) return "";
  auto r = it->second.find(key);
  return r == it->second.end() ? "" : r->second;
}

std::string Positions(const LudoGameMode& gm) {
  std::string s;
  for (size_t i = 0; i < gm.ludoPiecesGlobalPositions.size(); ++i)
    s += (i ? " " : "") + std::to_string(gm.ludoPiecesGlobalPositions[i]);
  return s;
}

// Plays this client's seat by touch until the match ends; every other seat is
// another client's. Prints each turn as it starts and the final positions.
int PlayOnline(GameApp& app, const AppOptions& options, std::ostream& out, OnlineEventLog& events) {
  Runtime& rt = app.runtime();
  world::SyntheticHuman human(app.host().input(), world::SyntheticHuman::Mode::Tap);
  HeadlessRockets rockets(app, options.rocketAtTurn, out);
  const auto start = Clock::now();
  auto last = start;
  // One frame at the real time passed since the last (at most 0.1 s), a little idle first.
  auto realFrame = [&app, &last] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto now = Clock::now();
    app.Frame(std::min(0.1, std::chrono::duration<double>(now - last).count()));
    last = now;
  };
  int shownTurn = -1;
  LudoGameMode* hooked = nullptr;
  auto* nm = dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(rt));
  bool dropped = false, rejoined = false;
  auto droppedAt = Clock::now();
  while (true) {
    LudoGameMode* gm = LudoGameMode::instance;
    if (!gm || rt.activeSceneName() != SceneNames::LudoScene1) {
      const double away = std::chrono::duration<double>(Clock::now() - droppedAt).count();
      if (dropped && options.dropFor < 0) {
        out << "online: left the match for good\n";
        return 0;
      }
      const std::string scene = rt.activeSceneName();
      if (!dropped || (scene != SceneNames::MainMenu && scene != SceneNames::LudoScene1)) {
        out << "online: the match scene closed (scene " << scene << ")\n";
        return 1;
      }
      if (scene == SceneNames::MainMenu && !rejoined && away >= options.dropFor) {
        // The main menu offers the way back into the match.
        rejoined = true;
        out << "online: rejoining after " << std::fixed << std::setprecision(1) << away << " s\n";
        if (!app.TapWidget("ReconnectGameButton") && nm) nm->PlayerReconnectGameAfterDisconnect();
      }
      if (std::chrono::duration<double>(Clock::now() - start).count() > options.playTimeout) {
        out << "online: not back in the match within " << options.playTimeout << " s\n";
        return 1;
      }
      realFrame();
      events.AfterFrame(rt.activeSceneName() == SceneNames::LudoScene1 ? LudoGameMode::instance : nullptr);
      continue;
    }
    if (!dropped && options.dropAtTurn >= 0 && gm->turnCount >= options.dropAtTurn && nm) {
      dropped = true;
      droppedAt = Clock::now();
      out << "online: the connection drops at turn " << gm->turnCount << "\n" << std::flush;
      nm->StopClient(false);
      // A turn this client drew as the arbiter as it left may never have reached the
      // others (the new arbiter draws it again): it is not shown as played.
      shownTurn = gm->turnCount;
    }
    if (gm->bGameEnded) break;
    if (gm != hooked) {
      hooked = gm;
      gm->onCommandApplied = [](const MatchCommand& c) { Log::Info("match: applied ", DescribeMatchCommand(c)); };
    }
    if (std::chrono::duration<double>(Clock::now() - start).count() > options.playTimeout) {
      out << "online: the match did not end within " << options.playTimeout << " s (turn " << gm->turnCount
          << ", phase " << TurnPhaseName(gm->phase) << ", camera sweep " << gm->bInitialCameraAnimationPlaying
          << ", started " << gm->bHasGameStarted << ")\n";
      return 1;
    }
    // A turn is shown as it starts; a rejoin's state jumps the count and is not a start.
    if (gm->turnCount != shownTurn && shownTurn >= 0 && gm->turnCount != shownTurn + 1) shownTurn = gm->turnCount;
    if (gm->turnCount != shownTurn) {
      shownTurn = gm->turnCount;
      out << "turn " << gm->turnCount << ": seat " << gm->playerTurn << " draws " << gm->lastDrawnDiceNum
          << "; positions " << Positions(*gm) << "\n" << std::flush;  // read as it comes
    }
    // The rocket's gesture, while it runs, holds the touch.
    if (!rockets.Drive(gm) && gm->_PlayerScript && gm->SeatAt(gm->playerTurn) == gm->_PlayerScript) human.Drive(gm);
    realFrame();
    events.AfterFrame(rt.activeSceneName() == SceneNames::LudoScene1 ? LudoGameMode::instance : nullptr);
  }
  LudoGameMode& gm = *LudoGameMode::instance;
  out << "game_end after " << gm.turnCount << " turns; positions " << Positions(gm) << "\n";
  for (size_t i = 0; i < gm.playingPlayerInfos.size(); ++i)
    out << "  seat " << i << ": rank " << gm.playingPlayerInfos[i].Rank << "\n";
  out << std::flush;
  // This player finished and the others play on: the client stays until it has
  // left the match as a player's would (once its last turn ended everywhere and
  // the server has what it sent), not gone the moment its own match ended; at the
  // match's end it stays until the server has what it sent (the end itself).
  const auto finishedAt = Clock::now();
  while (nm && nm->isNetworkActive() && LudoGameMode::instance == &gm &&
         (gm.RemainingPlayingPlayer() > 1 || nm->client().AwaitingAcks()) &&
         std::chrono::duration<double>(Clock::now() - finishedAt).count() < 90) {
    realFrame();
  }
  return 0;
}

}  // namespace

int RunHeadlessOnline(const AppOptions& options, std::ostream& out) {
  Log::SetEchoLevel(LogLevel::Info);  // a client with no screen tells its story on stderr
  GameAppConfig config;
  config.headless = true;
  config.timeScale = options.timeScale;  // game time only; the servers keep real time
  config.mainServer = options.server;
  config.receivedLink = options.link;  // opened by the sharing layer once the game is up
  GameApp app(config);
  app.Boot(SceneNames::LoginTapToStart);
  Runtime& rt = app.runtime();
  auto* nm = dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(rt));
  if (!nm) {
    out << "online: no online client in this build\n";
    return 1;
  }
  nm->DisconnectedPlayerMaxTime = options.awayLimit;
  if (options.peerTimeout > 0) {  // as the layer's 3 s / 10 s, scaled
    const auto maxMs = static_cast<uint32_t>(options.peerTimeout * 1000.0);
    nm->client().SetPeerTimeouts(maxMs * 3 / 10, maxMs);
  }
  OnlineEventLog events;
  if (std::string why; !options.eventsFile.empty() && !events.Open(options.eventsFile, rt, nm, why)) {
    out << "online: " << why << "\n";
    return 1;
  }
  app.Frames(10);
  if (!app.TapWidget("TapToStartButton") || !app.RunUntilScene(SceneNames::MainMenu)) {
    out << "online: the main menu did not open\n";
    return 1;
  }
  app.Frames(5);
  if (!options.name.empty() && CloudSave2::instance && CloudSave2::instance->myCloudDataLudo) {
    CloudSave2::instance->myCloudDataLudo->nameClient = options.name;
    CloudSave2::instance->SaveLiveRecord();
    FillLocalProfileFromRecord(rt);
  }
  out << "player " << Quoted(nm->Name) << ", level " << nm->playerLevel << ", picture " << Quoted(nm->PictureURL)
      << "\n";

  // The search, by the menu's buttons, as a player starts it.
  auto tap = [&](const char* widget, int frames) {
    const bool ok = app.TapWidget(widget);
    app.Frames(frames);
    if (!ok) out << "online: the menu has no " << widget << " on screen\n";
    return ok;
  };
  const std::string at = nm->MainServerIPAddress + ":" + std::to_string(nm->MainServerPort);
  if (!options.link.empty()) {
    out << "online: opening the invitation link\n";
  } else if (!tap("PlayButton", 90) || !tap("OnlineMultiplayerButton", 70)) {
    return 1;
  } else if (!options.room.empty() || options.createRoom) {
    if (!tap("PlayWithFriends", 30)) return 1;
    if (!options.room.empty()) {
      out << "online: joining room " << options.room << " on " << at << "\n";
      GameObject* field = app.FindWidget("JoinLobbyPassInputTextField");
      if (!field || !field->GetComponent<InputField>()) return 1;
      field->GetComponent<InputField>()->SetText(options.room);
      app.Frames(2);
      if (!tap("JoinLobbyButton", 2)) return 1;
    } else {
      out << "online: creating a private room on " << at << "\n";
      if (!tap("CreateLobbyButton", 2)) return 1;
    }
  } else {
    out << "online: searching for a " << options.seats << "-seat match on " << at << "\n";
    if (!tap("PlayOnline", 30)) return 1;
    const char* seats[] = {"", "", "subMenu_1_PlayOnlinePanel/TwoPlayers", "subMenu_1_PlayOnlinePanel/ThreePlayers",
                           "subMenu_1_PlayOnlinePanel/FourPlayers"};
    if (!tap(seats[options.seats], 2)) return 1;
  }

  // Real-time frames until the match scene is placed and ready.
  const auto start = Clock::now();
  auto last = start;
  auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  auto frame = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto now = Clock::now();
    app.Frame(std::min(0.1, seconds(now - last)));
    last = now;
    events.AfterFrame(rt.activeSceneName() == SceneNames::LudoScene1 ? LudoGameMode::instance : nullptr);
  };
  bool roomShown = false;
  auto ready = [&] {
    LudoGameMode* gm = LudoGameMode::instance;
    if (rt.activeSceneName() != SceneNames::LudoScene1 || !gm || !gm->bGameInitialised) return false;
    return !nm->bIsSudoServer || gm->bAllPlayersGameInitialized;
  };
  while (!ready()) {
    if (seconds(Clock::now() - start) > options.onlineTimeout) {
      out << "online: no ready match within " << options.onlineTimeout << " s (scene " << rt.activeSceneName()
          << ")\n";
      return 1;
    }
    frame();
    if (!roomShown && !nm->PrivateLobbyPass.empty() && nm->bPrivateMatch) {
      roomShown = true;
      out << "room code " << nm->PrivateLobbyPass << "\n";
      if (auto* sharing = InvitationAndSharingScript::Find(rt); sharing && !sharing->dynamicLink.empty())
        out << "room link " << sharing->dynamicLink << "\n";
      out << std::flush;
    }
  }

  LudoGameMode& gm = *LudoGameMode::instance;
  const auto* badges = SetLudoScenePlayersIconAndName::instance;
  // The badges are filled 1.5 s after the match scene starts.
  for (const auto shown = Clock::now(); seconds(Clock::now() - shown) < 2.0;) frame();
  out << "scene " << rt.activeSceneName() << ": online match " << (nm->playersMatch ? nm->playersMatch->matchIndex : -1)
      << ", " << gm.TotalPlayers << " seats, local seat " << nm->plrIndex << ", arbiter "
      << (nm->bIsSudoServer ? "yes" : "no") << "\n";
  for (int s = 0; s < gm.TotalPlayers; ++s) {
    const PlayerProfileInfo* p =
        s < static_cast<int>(nm->PlayerProfilesInfoes.size()) ? &nm->PlayerProfilesInfoes[static_cast<size_t>(s)] : nullptr;
    SeatController* seat = gm.SeatAt(s);
    std::string badge;
    if (badges && s < static_cast<int>(badges->PlayersNameUI.size()) && badges->PlayersNameUI[static_cast<size_t>(s)])
      badge = badges->PlayersNameUI[static_cast<size_t>(s)]->text;
    out << "seat " << s << ": name " << Quoted(p ? p->Name : "") << ", level " << (p ? p->playerLevel : -1)
        << ", picture " << Quoted(p ? p->PictureURL : "") << ", dice " << Quoted(ResourceOf(*nm, s, "Dice"))
        << ", pieces " << Quoted(ResourceOf(*nm, s, "LudoPieces")) << ", badge " << Quoted(badge) << ", "
        << (seat ? seat->ludoPiecesListOffline.size() : 0) << " pieces placed"
        << (seat && seat->playerObject ? "" : ", no player") << "\n";
  }
  out << "ready\n" << std::flush;
  // Chat: what this client says, and every line that reaches its screen from others.
  if (auto* chat = rt.FindObjectOfType<MatchChat>()) {
    const int own = nm->plrIndex;
    for (int s = 0; s < static_cast<int>(chat->PlayersChatDisplayUIArray.size()); ++s) {
      if (s == own || !chat->PlayersChatDisplayUIArray[static_cast<size_t>(s)]) continue;
      Text* text = chat->PlayersChatDisplayUIArray[static_cast<size_t>(s)];
      Ref<GameObject> watched(text->gameObject());
      auto shown = std::make_shared<std::string>();
      text->gameObject()->AddComponent<LateUpdateHook>()->onLateUpdate = [chat, text, shown, s, &out, watched] {
        if (!watched || text->text.empty() || text->text == *shown || text->text == " ") return;
        *shown = text->text;
        const std::string hidden = app::match::ChatHiddenBecause(*chat, s, false);
        out << "chat from seat " << s << ": " << text->text << " (" << (hidden.empty() ? "on screen" : hidden) << ")\n"
            << std::flush;
      };
    }
    for (int s = 0; s < static_cast<int>(chat->PlayersEmojiesDisplayUIArray.size()); ++s) {
      Image* image = chat->PlayersEmojiesDisplayUIArray[static_cast<size_t>(s)];
      if (s == own || !image) continue;
      Ref<GameObject> watched(image->gameObject());
      auto shown = std::make_shared<std::string>();
      image->gameObject()->AddComponent<LateUpdateHook>()->onLateUpdate = [chat, image, shown, s, &out, watched] {
        if (!watched || !image->gameObject()->activeInHierarchy() || !image->sprite) return;
        if (image->sprite->name == *shown) return;
        *shown = image->sprite->name;
        const std::string hidden = app::match::ChatHiddenBecause(*chat, s, true);
        out << "emoji from seat " << s << ": " << image->sprite->name << " (" << (hidden.empty() ? "on screen" : hidden)
            << ")\n" << std::flush;
      };
    }
    if (!options.chat.empty() || !options.emoji.empty()) {
      // Said once the first turn is drawn: only then has every seat's match scene
      // answered that it is ready to show what reaches it (bounded).
      const auto asked = Clock::now();
      while (LudoGameMode::instance && LudoGameMode::instance->turnCount < 1 && seconds(Clock::now() - asked) < 20)
        frame();
    }
    if (!options.chat.empty()) {
      out << "chat said: " << options.chat << "\n" << std::flush;  // read while its bubble shows
      chat->SendChat(options.chat);
    }
    if (!options.emoji.empty()) {
      const bool sent = chat->SendEmoji(options.emoji, MatchChat::kEmojiSheet);
      out << (sent ? "emoji sent: " : "emoji refused: ") << options.emoji << "\n" << std::flush;
    }
  }
  int code = 0;
  if (options.play) code = PlayOnline(app, options, out, events);
  const auto lingerStart = Clock::now();
  while (seconds(Clock::now() - lingerStart) < options.linger) frame();
  return code;
}

}  // namespace ludo::app
