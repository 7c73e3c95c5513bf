// Experience and levels: the level manager, the level lock overlay and the
// developer level-up aid. The record is written through CloudSave2.
#include "progression/XpManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "progression/CloudSave2.h"

namespace ludo {
namespace {

CloudDataPawnix* LiveRecord() {
  CloudSave2* m = CloudSave2::instance;
  return m && m->myCloudDataLudo ? m->myCloudDataLudo.get() : nullptr;
}

// The XP and level-up steps shared by a level manager and the record-only path.
// Overflow-safe for any inputs: the level and XP are first brought into the
// record's ranges (a record read from text is in them already; one changed in
// memory may not be), sums are taken in 64 bits, and the level stops at
// kMaxPlayerLevel. XP above kMaxPlayerLevelXp is not kept.
void RunAddXP(int32_t& level, int32_t& currentXP, int32_t& targetXP, int32_t xp,
              const std::function<void()>& refreshBar, const std::function<void()>& refreshCaption) {
  auto save = [&](bool levelUp) {
    CloudDataPawnix* record = LiveRecord();
    if (!record) {
      Log::Error("XpManager: no player record; experience not saved");
      return;
    }
    if (levelUp) record->PlayerLevel = level;
    record->PlayerLevelXp = currentXP;
    CloudSave2::instance->SaveLiveRecord();
    if (levelUp) CloudSave2::instance->Synchronize();
  };
  level = std::clamp<int32_t>(level, 0, kMaxPlayerLevel);
  currentXP = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{std::max<int32_t>(currentXP, 0)} + xp, 0, kMaxPlayerLevelXp));
  refreshBar();
  save(false);
  targetXP = std::max<int32_t>(targetXP, 1);
  while (currentXP >= targetXP) {
    int32_t old = targetXP;
    targetXP = static_cast<int32_t>(
        std::min<int64_t>(int64_t{old} + old / 20, std::numeric_limits<int32_t>::max()));
    if (level < kMaxPlayerLevel) level += 1;
    currentXP -= old;
    refreshCaption();
    save(true);
  }
  refreshBar();
}

}  // namespace

void XpManager::OnCreate() {
  if (instance && instance != this) {
    duplicate_ = true;
    runtime().Destroy(gameObject());
    return;
  }
  instance = this;
}

void XpManager::Start() {
  if (duplicate_) return;
  if (CloudDataPawnix* record = LiveRecord()) {
    level = record->PlayerLevel;
    currentXP = record->PlayerLevelXp;
  } else {
    Log::Warning("XpManager: no player record at scene start");
  }
  PlayerLevelFillImage();
  PlayerLevelUIUpdate();
}

void XpManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void XpManager::AddXP(int32_t xp) {
  auto inMainMenu = [this] { return runtime().activeSceneName() == "MainMenu"; };
  RunAddXP(
      level, currentXP, targetXP, xp,
      [&] {
        if (inMainMenu()) PlayerLevelFillImage();
      },
      [&] {
        if (inMainMenu()) PlayerLevelUIUpdate();
      });
}

void XpManager::AddXPToRecord(int32_t xp) {
  CloudDataPawnix* record = LiveRecord();
  if (!record) {
    Log::Error("XpManager: no player record; experience not added");
    return;
  }
  int32_t level = record->PlayerLevel;
  int32_t currentXP = record->PlayerLevelXp;
  int32_t targetXP = kFirstTargetXP;
  RunAddXP(level, currentXP, targetXP, xp, [] {}, [] {});
}

void XpManager::PlayerLevelFillImage() {
  float fill = targetXP > 0 ? static_cast<float>(currentXP) / static_cast<float>(targetXP) : 0.0f;
  _fillImage.fillAmount = std::clamp(fill, 0.0f, 1.0f);
}

void XpManager::PlayerLevelUIUpdate() { _playerLevel.text = "Lvl " + std::to_string(level); }

// ------------------------------------------------------------------ level lock

void UnlockAtLevelUI::Start() {
  if (CloudDataPawnix* record = LiveRecord()) level = record->PlayerLevel;
  HideIfUnlocked();
}

void UnlockAtLevelUI::OnEnable() {
  if (started()) HideIfUnlocked();
}

void UnlockAtLevelUI::HideIfUnlocked() {
  if (level >= _levelToUnlock) gameObject()->SetActive(false);
}

// ------------------------------------------------------------------ developer aid

void PlayerLevelUPByClickOrTouch::LevelUpByClick() {
  CloudDataPawnix* record = LiveRecord();
  if (record) record->goldClient += 500;  // written by the save inside AddXP
  if (XpManager::instance) {
    XpManager::instance->AddXP(100);
  } else {
    XpManager::AddXPToRecord(100);
  }
}

void PlayerLevelUPByClickOrTouch::Update() {
  if (primaryPointerWentDown && primaryPointerWentDown()) LevelUpByClick();
}

}  // namespace ludo
