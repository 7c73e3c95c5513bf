#pragma once
// Experience and levels. XP comes from claimed match rewards; a level is complete
// when its XP reaches the target, which starts at 199 for every new level manager
// and grows by a twentieth (truncated) at each level-up it makes: 199, 208, 218,
// 228, 239, 250, ... Only the level and the XP inside it are kept in the record;
// the target is not.
#include <cstdint>
#include <functional>

#include "platform/scene/Component.h"
#include "progression/ProgressionViews.h"

namespace ludo {

class XpManager : public Component {
 public:
  static inline XpManager* instance = nullptr;  // one per scene that shows the level
  static constexpr int32_t kFirstTargetXP = 199;

  int32_t currentXP = 0;  // XP inside the current level
  int32_t targetXP = kFirstTargetXP;
  int32_t level = 0;
  TextView _playerLevel;  // caption "Lvl <level>"
  FillView _fillImage;    // currentXP / targetXP

  int32_t TargetXP() const { return targetXP; }
  void SetTargetXP(int32_t value) { targetXP = value < 1 ? 1 : value; }  // 0 would never level
  int32_t Level() const { return level; }
  void SetLevel(int32_t value) { level = value; }

  // Adds XP, levels up as often as it reaches the target, and writes the record:
  // once for the XP, then once per level-up followed by a synchronise. The display
  // is refreshed only while "MainMenu" is the active scene.
  void AddXP(int32_t xp);
  void PlayerLevelFillImage();  // fill = currentXP / targetXP, kept within 0..1
  void PlayerLevelUIUpdate();   // caption = "Lvl " + level

  // What AddXP does when no level manager is in the scene: the record's level and
  // XP advance as a new manager's would (target 199 upwards), with the same saves.
  static void AddXPToRecord(int32_t xp);

  void OnCreate() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool duplicate_ = false;
};

// An overlay covering a menu item until the player reaches `_levelToUnlock`.
// Hidden when its scene starts and whenever it is shown again if the level read at
// scene start is high enough.
class UnlockAtLevelUI : public Component {
 public:
  int32_t _levelToUnlock = 0;  // scene data
  int32_t level = 0;           // read from the record when the scene starts

  void Start() override;
  void OnEnable() override;

 private:
  void HideIfUnlocked();
};

// Developer aid: every press of the primary pointer adds 500 gold and 100 XP.
class PlayerLevelUPByClickOrTouch : public Component {
 public:
  // Set by the application shell: whether the primary pointer went down this frame.
  std::function<bool()> primaryPointerWentDown;

  void LevelUpByClick();
  void Update() override;
};

}  // namespace ludo
