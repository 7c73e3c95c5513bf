// The inventory grid, equipping by a tap, and the inventory button's badge.
#include "progression/Inventory.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/input/TouchInput.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "platform/storage/Preferences.h"
#include "progression/CloudSave2.h"

namespace ludo {
namespace {

CloudDataPawnix* LiveRecord() {
  CloudSave2* m = CloudSave2::instance;
  return m && m->myCloudDataLudo ? m->myCloudDataLudo.get() : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ the grid

Vector3 PlayerInventory::GetPosition_Goti(int k) const {
  // At least one column, since the count is used as a divisor.
  const int columns = std::max(1, Number_Of_Column);
  // With the default values, k = 4 gives column 1 and row 1, so the position is (10, 190, 0).
  return Vector3(static_cast<float>(X_Start_Goti + X_Space_Between_Items * (k % columns)),
                 static_cast<float>(Y_Start_Goti - Y_Space_Between_Items * (k / columns)), 0.0f);
}

Vector3 PlayerInventory::GetPosition_Dice(int k) const {
  const int columns = std::max(1, Number_Of_Column);
  return Vector3(static_cast<float>(X_Start_Dice + X_Space_Between_Items * (k % columns)),
                 static_cast<float>(Y_Start_Dice - Y_Space_Between_Items * (k / columns)), 0.0f);
}

void PlayerInventory::Start() {
  CloudDataPawnix* record = LiveRecord();
  if (!record) return;
  const auto owned = record->playerUnlocked_Items;  // a copy: loads finish on later frames
  for (; i < static_cast<int>(owned.size()); ++i) {
    const std::string address = owned[static_cast<size_t>(i)];
    // Addresses are noted when the load is requested, not when it ends, so a repeated entry is
    // skipped even while the first is still loading.
    if (std::find(created_.begin(), created_.end(), address) != created_.end()) continue;
    created_.push_back(address);
    const std::string key = modelKeyFor ? modelKeyFor(address) : address;
    auto handle = AssetLoader::Of(runtime()).LoadAsync<Template>(key);
    // Counted before the callback is registered, so the decrement inside it comes after.
    ++loading_;
    // The reference turns empty if the inventory is destroyed before the load ends; the callback
    // then returns without touching any member.
    Ref<PlayerInventory> self(this);
    handle.OnComplete([self, address](const AssetHandle<Template>& done) {
      if (!self) return;
      --self->loading_;
      if (!done.Result()) {
        Log::Warning("PlayerInventory: no model for '", address, "'");
        return;
      }
      self->Loaded(self->runtime().Instantiate(*done.Result(), self->transform()), address);
    });
    // The handles are held until OnDestroy, so the loaded templates are not released while the
    // inventory still uses them.
    releases_.push_back([handle]() mutable { handle.Release(); });
  }
}

void PlayerInventory::OnDestroy() {
  for (auto& release : releases_) release();
  releases_.clear();
}

void PlayerInventory::Loaded(GameObject* model, const std::string& address) {
  auto* description = model->GetComponent<ItemDescription>();
  if (!description) description = model->AddComponent<ItemDescription>();
  description->item_Path = address;
  description->isUnlocked = true;
  // Piece sets go on this layer too, because TapAt casts its ray against it alone; the tag tells
  // the two kinds apart.
  model->SetLayerRecursively(Layers::NameToLayer("Dice"));
  if (!model->GetComponent<Collider>()) {
    auto* box = model->AddComponent<Collider>();
    box->size = tapBoxSize;
    // Raised by half its height, the box stands on the model's origin: a height of 8 puts the
    // centre at 4 and covers 0 to 8.
    box->center = Vector3(0.0f, tapBoxSize.y * 0.5f, 0.0f);
    box->isTrigger = true;
  }
  // Called before the tag is read and the list is sorted, so a tag or name set by the hook still
  // counts.
  if (onItemCreated) onItemCreated(*model, address);
  if (model->CompareTag("Goti")) {
    sortedList_Goti.push_back(model);
    Place(sortedList_Goti, false);
  } else if (model->CompareTag("Dice")) {
    sortedList_Dice.push_back(model);
    Place(sortedList_Dice, true);
  } else {
    Log::Warning("PlayerInventory: '", address, "' is neither a die nor a piece set");
  }
}

void PlayerInventory::Place(std::vector<Ref<GameObject>>& list, bool dice) {
  // Destroyed models must go first, as the sort and the loop below dereference each entry.
  std::erase_if(list, [](const Ref<GameObject>& r) { return !r; });
  std::stable_sort(list.begin(), list.end(),
                   [](const Ref<GameObject>& a, const Ref<GameObject>& b) { return a->name < b->name; });
  // The whole list is placed again for each arrival, since a new name can sort before models that
  // already have a position.
  for (size_t k = 0; k < list.size(); ++k) {
    const int index = static_cast<int>(k);
    list[k]->transform()->SetLocalPosition(dice ? GetPosition_Dice(index) : GetPosition_Goti(index));
  }
}

// ------------------------------------------------------------------ equipping

bool InventoryTouchControls::Equip(GameObject& model) {
  // The search includes parents, so a hit on a child part of a model still finds its item. The tag
  // is then read from the object that carries the description, not from the part that was hit.
  auto* description = model.GetComponentInParent<ItemDescription>();
  CloudDataPawnix* record = LiveRecord();
  if (!description || !record || description->item_Path.empty()) return false;
  GameObject* owner = description->gameObject();
  const bool dice = owner->CompareTag("Dice");
  if (!dice && !owner->CompareTag("Goti")) return false;
  (dice ? record->playerSelectedDice : record->playerSelectedPiece) = description->item_Path;
  // Tells the online side even if the save below fails, as the results of saving are not checked
  // here.
  if (setCustomResource) setCustomResource(dice ? "Dice" : "LudoPieces", description->item_Path);
  if (CloudSave2* m = CloudSave2::instance) {
    m->SaveLiveRecord();
    m->Synchronize();
  }
  // Run directly so that the selection icons move at once, before onEquipped is told.
  LateUpdate();
  if (onEquipped) onEquipped(description->item_Path);
  return true;
}

bool InventoryTouchControls::TapAt(Vector2 screenPoint) {
  Camera* cam = Camera::main();
  if (!cam) return false;
  const Ray ray = cam->ScreenPointToRay(screenPoint);
  // The colliders added by Loaded are triggers, so the ray has to be told to hit triggers as well.
  auto hit = PhysicsWorld::Of(runtime()).Raycast(ray.origin, ray.direction, maxDistance, Layers::Mask({"Dice"}),
                                                 QueryTriggers::Collide);
  return hit && hit->gameObject && Equip(*hit->gameObject);
}

void InventoryTouchControls::Update() {
  TouchInput* input = TouchInput::Of(runtime());
  if (!input) return;
  InputAction* tap = input->ScreenTouch().FindAction("Tap");
  InputAction* where = input->ScreenTouch().FindAction("TouchPosition");
  if (tap && where && tap->triggered()) TapAt(where->ReadVector2());
}

void InventoryTouchControls::LateUpdate() {
  const CloudDataPawnix* record = LiveRecord();
  if (!record) return;
  GameObject* diceIcon = diceSelectionIcon.Get();
  GameObject* pieceIcon = pieceSelectionIcon.Get();
  // An icon stays hidden unless a model of the equipped item is found, for example while it is
  // still loading.
  bool diceShown = false, pieceShown = false;
  for (ItemDescription* d : runtime().FindObjectsOfType<ItemDescription>()) {
    GameObject* o = d->gameObject();
    if (diceIcon && o->CompareTag("Dice") && d->item_Path == record->playerSelectedDice) {
      diceIcon->transform()->SetPosition(o->transform()->position() + diceIconOffset);
      diceShown = true;
    }
    if (pieceIcon && o->CompareTag("Goti") && d->item_Path == record->playerSelectedPiece) {
      pieceIcon->transform()->SetPosition(o->transform()->position() + pieceIconOffset);
      pieceShown = true;
    }
  }
  // SetActive is called only when the state differs, not on each frame.
  if (diceIcon && diceIcon->activeSelf() != diceShown) diceIcon->SetActive(diceShown);
  if (pieceIcon && pieceIcon->activeSelf() != pieceShown) pieceIcon->SetActive(pieceShown);
}

// ------------------------------------------------------------------ the badge

int NotifyScript::newItems() const { return std::max(0, items - remembered_); }

void NotifyScript::Start() {
  const CloudDataPawnix* record = LiveRecord();
  items = record ? static_cast<int>(record->playerUnlocked_Items.size()) : 0;
  // With nothing stored yet the field's initial 1 is used, so a first run also takes the branch
  // that fills noOfItems.
  const int a = Preferences::GetInt(kNotifyKey, inventoryNotify);
  remembered_ = Preferences::GetInt(kCountKey, 0);
  if (a == 1) {
    inventoryNotify = 2;
    noOfItems = items;
  }
  // Any difference shows the badge, even a smaller count: with 5 remembered and 4 owned it is
  // shown, while newItems() gives 0.
  if (GameObject* b = badge.Get()) b->SetActive(remembered_ != items);
}

void NotifyScript::InventoryNotifyChange() {
  inventoryNotify = 1;
  // Stores the count taken in Start, so items gained since then still count as new when the scene
  // next starts.
  Preferences::SetInt(kCountKey, noOfItems);
  Preferences::SetInt(kNotifyKey, 1);
}

}  // namespace ludo
