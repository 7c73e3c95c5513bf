#pragma once
// The game as one object: runtime, presentation (window or headless), audio,
// haptics, the art, the objects created once for the whole run, and the scenes.
// main() runs it; the end-to-end tests run it headless and tap its widgets by name.
//
// Persistent objects (created once, before the first scene):
//   "CloudSave2"          CloudSave2 (the player record), CloudSavePauseExit
//   "CloudProfileSync"    CloudProfileSync (the secondary profile, "profile_key")
//   "NetworkManagerSvrs"  NetworkManagerSvrsScript (the online client), LudoGameModeSelectionData,
//                         LocalPlayerProfile
//   "InfoPanelCanvas"     TextInfoPanelScriptPersistant (panel "InfoPanel", text "InfoPanelText")
//   "PopupCanvas"         UIController (pop-ups are created under it)
//   "HapticFeedbackCaller" the four haptic sets
//   "Economy"             BillingService, RewardedVidAdNormal (app/StoreScenes.h)
// each also carries L_DoNotDestroyObjectScript.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/AppOptions.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/PresentationHost.h"

namespace ludo::app {

struct GameAppConfig {
  bool headless = true;
  int width = 540;
  int height = 960;
  bool landscape = false;
  bool vsync = true;
  bool sound = true;  // a sound device when there is a window (headless always records)
  // The user's multiplier on the game's own time scale (--time-scale): the die's throw
  // (2) and the pause panel (0) set the game's scale, this multiplies whatever they set.
  float timeScale = 1.0f;
  // The main server to store (--server); without one, the stored address, else
  // 127.0.0.1:5121.
  std::optional<ServerAddress> mainServer;
  // A received invitation link (--link), handed over once the first scene is up.
  std::string receivedLink;
};

// Stored preferences of the main server's address.
inline constexpr const char* kMainServerHostKey = "MainServerIPAddress";
inline constexpr const char* kMainServerPortKey = "MainServerPort";

// The stand-in for the social login: the local player's name, picture reference and
// level as the record holds them (the app calls it at start-up and the title after
// re-reading the record).
void FillLocalProfileFromRecord(Runtime& runtime);

class GameApp {
 public:
  explicit GameApp(const GameAppConfig& config);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // Creates the persistent objects, registers the scenes and loads `firstScene`.
  void Boot(std::string_view firstScene = "LoginTapToStart");

  Runtime& runtime() { return *runtime_; }
  PresentationHost& host() { return *host_; }
  bool headless() const { return host_->headless(); }

  // One frame of `dt` seconds.
  void Frame(double dt = 1.0 / 60.0);
  void Frames(int n, double dt = 1.0 / 60.0);
  // The object named `name`; "parent/child" (any depth) names an object by its
  // parents' names as well, for names more than one panel uses. Null when absent.
  GameObject* FindWidget(std::string_view name) const;
  // Taps the centre of the widget named `name` (as FindWidget; shown, on screen)
  // and runs frames until the tap is released. False when there is no such shown widget.
  bool TapWidget(std::string_view name);
  // Where a received invitation link enters the game (--link now, the desktop's
  // link handler later). The link resolver is not in this build yet: the link is
  // logged and kept in `receivedLink`.
  void HandOverReceivedLink(const std::string& url);
  std::string receivedLink;
  // Runs frames until `name` is the active scene, up to `maxFrames`.
  bool RunUntilScene(std::string_view name, int maxFrames = 600);

  // The diagnostic overlay of the last 50 log lines over every scene (--log-overlay).
  void ShowLogOverlay();

  // The settings' quit button asks for this; the shell ends the loop.
  bool quitRequested = false;

 private:
  void CreatePersistentObjects();
  void RegisterScenes();
  GameAppConfig config_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<PresentationHost> host_;
};

}  // namespace ludo::app
