#pragma once
// Scene flow: the scene names, the buttons that switch scenes, the title scene,
// objects that survive scene loads, small interface utilities and the on-screen
// log view.
//
// Every load replaces the current scene at the end of the frame (objects marked to
// survive stay). A name the runtime does not know is logged and changes nothing.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/Widgets.h"

namespace ludo {

namespace SceneNames {
inline constexpr const char* LoginTapToStart = "LoginTapToStart";
inline constexpr const char* MainMenu = "MainMenu";
inline constexpr const char* ShopScene = "ShopScene";
inline constexpr const char* InventoryScene = "InventoryScene";
inline constexpr const char* LudoScene1 = "LudoScene1";
}  // namespace SceneNames

// The game's build list; index 1 is the main menu ("the scene with build index 1").
const std::vector<std::string>& BuildScenes();
void LoadSceneByBuildIndex(Runtime& runtime, int index);

class LevelLoadManager : public Component {
 public:
  void TapToLoginScene();
  void MainMenuScene();
  void ShopMenuScene();
  void InventoryMenuScene();
  void Lvl1LudoScene();
};

class LoadScenes : public Component {
 public:
  void LoadMainMenuScene();
  void LoadInventorySceneScene();
  void LoadShopSceneScene();
  void LoadLoginTapToStartScene();
  void LoadLudoScene1Scene();
};

// The title. When its scene starts: synchronises the cloud save when the service is
// available and re-reads the player record when the record manager exists; then runs
// `onRecordRead` (the app binds the social-login stand-in that fills the local
// player's name and picture). TapToStart loads the main menu.
class LoginTapToStart_Script : public Component {
 public:
  std::function<void()> onRecordRead;
  void Start() override;
  void TapToStart();
};

// Marks its object to survive scene loads when its scene starts.
class L_DoNotDestroyObjectScript : public Component {
 public:
  void Start() override;
};

// When its scene starts, hides its object and switches itself off.
class DisableAtStart : public Component {
 public:
  void Start() override;
};

// Button hooks hiding this object or one of its ancestors.
class DisableSelf : public Component {
 public:
  int chainLength = 0;                 // 0: this object; 1: its parent; ...
  std::function<void()> settingClose;  // the match binds LudoGameMode.SettingClose

  void DisableObject();       // this object
  void DisableParent();       // its parent
  void DisableGrandParent();  // its grandparent
  void DisableChain();        // `chainLength` levels up (stops at the root)
  void SettingClose();
};

// Pops its object in (scale 1) when shown and out (scale 0) when hidden, 0.3 s,
// quadratic in-out.
class onEnableDisableTween : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

// Its button becomes pressable `_time` seconds after being shown, and unpressable
// 0.01 s after being hidden (guards against taps carried over from the last screen).
class ButtonIntractableAfterSomeTime : public Component {
 public:
  float _time = 2.0f;
  Button* button = nullptr;  // null: the button on this object
  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine IEnable();
  Button* target();
};

// The on-screen log: every log line while enabled, the newest first, kept under
// 5000 characters (cut to the first 4000 when it grows beyond). Log listeners may
// run on any thread, so the text is guarded; `output` shows it (an InputField: an
// edit there replaces the log).
class GameModeConsoleView : public Component {
 public:
  static std::string myLog;  // read with Snapshot() while another thread may log
  std::string output;
  std::string stack;
  InputField* view = nullptr;

  static void Append(const std::string& message);
  static std::string Snapshot();
  static void Replace(const std::string& text);

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  int listener_ = 0;
  int editListener_ = 0;
  static std::mutex mutex_;
};

}  // namespace ludo
