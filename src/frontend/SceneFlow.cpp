// Scene switching and the small interface utilities of the front end.
#include "frontend/SceneFlow.h"

#include "platform/core/Log.h"
#include "platform/routines/Time.h"
#include "platform/routines/Tween.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "platform/storage/CloudSaveService.h"
#include "progression/CloudSave2.h"

namespace ludo {

// Scene names resolve to loads on the runtime, either from button methods or through a build index
// checked against the fixed list. Small components hide their object or an ancestor, scale it in
// and out, or hold a button back for a while after it appears. The log view keeps one static text
// shared by its instances: a log listener prepends lines under a mutex, and each late update
// copies the text into the view. Showing a component starts its routine, tween or listeners;
// hiding it cancels or reverses them.
const std::vector<std::string>& BuildScenes() {
  static const std::vector<std::string> scenes = {SceneNames::LoginTapToStart, SceneNames::MainMenu,
                                                  SceneNames::ShopScene, SceneNames::InventoryScene,
                                                  SceneNames::LudoScene1};
  return scenes;
}

// The index is checked before use: 1 loads the main menu, while -1 or 5 is logged and leaves the
// current scene as it is.
void LoadSceneByBuildIndex(Runtime& runtime, int index) {
  const auto& scenes = BuildScenes();
  if (index < 0 || index >= static_cast<int>(scenes.size())) {
    Log::Error("scene flow: no scene with build index ", index);
    return;
  }
  runtime.LoadScene(scenes[static_cast<size_t>(index)]);
}

void LevelLoadManager::TapToLoginScene() { runtime().LoadScene(SceneNames::LoginTapToStart); }
void LevelLoadManager::MainMenuScene() { runtime().LoadScene(SceneNames::MainMenu); }
void LevelLoadManager::ShopMenuScene() { runtime().LoadScene(SceneNames::ShopScene); }
void LevelLoadManager::InventoryMenuScene() { runtime().LoadScene(SceneNames::InventoryScene); }
void LevelLoadManager::Lvl1LudoScene() { runtime().LoadScene(SceneNames::LudoScene1); }

void LoadScenes::LoadMainMenuScene() { runtime().LoadScene(SceneNames::MainMenu); }
void LoadScenes::LoadInventorySceneScene() { runtime().LoadScene(SceneNames::InventoryScene); }
void LoadScenes::LoadShopSceneScene() { runtime().LoadScene(SceneNames::ShopScene); }
void LoadScenes::LoadLoginTapToStartScene() { runtime().LoadScene(SceneNames::LoginTapToStart); }
void LoadScenes::LoadLudoScene1Scene() { runtime().LoadScene(SceneNames::LudoScene1); }

// The steps run in order: the cloud store is synchronised before the player record is initialised
// from it, and `onRecordRead` comes last so its handler finds both done. Each step is skipped on
// its own when its service, manager or callback is absent.
void LoginTapToStart_Script::Start() {
  CloudSaveService& service = CloudSaveService::Of(runtime());
  if (service.IsAvailable()) service.Synchronize();
  if (CloudSave2::instance) CloudSave2::instance->IntializePlayerCloudData();
  if (onRecordRead) onRecordRead();
}

void LoginTapToStart_Script::TapToStart() { runtime().LoadScene(SceneNames::MainMenu); }

void L_DoNotDestroyObjectScript::Start() { runtime().DontDestroyOnLoad(gameObject()); }

void DisableAtStart::Start() {
  gameObject()->SetActive(false);
  SetEnabled(false);
}

void DisableSelf::DisableObject() { gameObject()->SetActive(false); }

void DisableSelf::DisableParent() {
  if (Transform* p = transform()->parent()) p->gameObject()->SetActive(false);
}

// Does nothing when there is no grandparent, unlike DisableChain, which then settles for the
// highest ancestor it reached.
void DisableSelf::DisableGrandParent() {
  Transform* p = transform()->parent();
  if (p && p->parent()) p->parent()->gameObject()->SetActive(false);
}

void DisableSelf::DisableChain() {
  Transform* t = transform();
  // Climbs one parent per step and stops early at the root. With `chainLength` 5 and only two
  // ancestors, the second is hidden; 0 or a negative length hides this object.
  for (int i = 0; i < chainLength && t->parent(); ++i) t = t->parent();
  t->gameObject()->SetActive(false);
}

void DisableSelf::SettingClose() {
  if (settingClose) settingClose();
}

void onEnableDisableTween::OnEnable() {
  auto& tweens = Tweens::Of(runtime());
  // A hide tween may still be running on this transform; without the cancel both would write the
  // scale at once. OnDisable does the same for the opposite case.
  tweens.CancelAll(transform());
  tweens.Scale(transform(), Vector3{1.0f}, 0.3f).SetEase(Ease::InOutQuad);
}

void onEnableDisableTween::OnDisable() {
  auto& tweens = Tweens::Of(runtime());
  tweens.CancelAll(transform());
  tweens.Scale(transform(), Vector3{0.0f}, 0.3f).SetEase(Ease::InOutQuad);
}

Button* ButtonIntractableAfterSomeTime::target() {
  return button ? button : gameObject()->GetComponent<Button>();
}

void ButtonIntractableAfterSomeTime::OnEnable() {
  if (Button* b = target()) b->interactable = false;
  // Showing the object again restarts the full wait. With `_time` at 2, an earlier routine with
  // half a second left must not enable the button early.
  StopRoutine("enable");
  StartRoutine(IEnable(), "enable");
}

Routine ButtonIntractableAfterSomeTime::IEnable() {
  co_await WaitSeconds(_time);
  if (Button* b = target()) b->interactable = true;
}

void ButtonIntractableAfterSomeTime::OnDisable() {
  // A hidden object runs no routines; 0.01 s after hiding is immediate in effect.
  if (Button* b = target()) b->interactable = false;
}

// --- on-screen log
std::string GameModeConsoleView::myLog;
std::mutex GameModeConsoleView::mutex_;

void GameModeConsoleView::Append(const std::string& message) {
  std::lock_guard lock(mutex_);
  // The newest line goes in front, so the cut below drops the oldest text. A log of exactly 5000
  // characters stays; 5001 becomes 4000.
  myLog = message + "\n" + myLog;
  if (myLog.size() > 5000) myLog.resize(4000);
}

std::string GameModeConsoleView::Snapshot() {
  std::lock_guard lock(mutex_);
  return myLog;
}

void GameModeConsoleView::Replace(const std::string& text) {
  std::lock_guard lock(mutex_);
  myLog = text;
}

void GameModeConsoleView::OnEnable() {
  listener_ = Log::AddListener([this](LogLevel, std::string_view text) {
    // Append takes and releases the mutex itself. The lock for `stack` must come after it, because
    // a std::mutex cannot be locked twice by the same thread.
    Append(std::string(text));
    std::lock_guard lock(mutex_);
    stack = std::string(text);
  });
  if (view) {
    editListener_ = view->onValueChanged.AddListener([](const std::string& t) { Replace(t); });
  }
}

void GameModeConsoleView::OnDisable() {
  Log::RemoveListener(listener_);
  listener_ = 0;
  if (view) view->onValueChanged.RemoveListener(editListener_);
}

void GameModeConsoleView::LateUpdate() {
  output = Snapshot();
  // A focused field is left alone so typing is not overwritten. Setting the text without notice
  // keeps this refresh from coming back through the edit listener into Replace.
  if (view && !view->isFocused()) view->SetTextWithoutNotify(output);
}

}  // namespace ludo
