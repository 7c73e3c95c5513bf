// The selection buttons and the menu showing the current seat's ones.
#include "powerups/RocketButtons.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "powerups/RocketController.h"
#include "powerups/RocketsScripts.h"
#include "powerups/SeatRockets.h"

namespace ludo {

// ---------------------------------------------------------------- a button

void RocketSelectButtonUI::OnCreate() {
  // References that are already set are kept; only empty ones are looked up by child name. A child
  // that is missing leaves its field null, and Refresh tests the caption and ring for that.
  if (!Icon) {
    if (Transform* t = transform()->Find("Icon")) Icon = t->gameObject()->GetComponent<Image>();
  }
  if (!Text_) {
    if (Transform* t = transform()->FindDeep("Count")) Text_ = t->gameObject()->GetComponent<Text>();
  }
  if (!readyRing) {
    if (Transform* t = transform()->Find("ReadyRing")) readyRing = t->gameObject();
  }
  if (auto* button = gameObject()->GetComponent<Button>()) {
    // The listener holds a weak reference and tests it before the call.
    Ref<RocketSelectButtonUI> self(this);
    button->onClick.AddListener([self] {
      if (self) self->PrepareRocket();
    });
  }
}

void RocketSelectButtonUI::Refresh() {
  SeatRockets* seat = owner.Get();
  // A seat that is gone counts as no rockets, so the caption shows 0 and PrepareRocket does
  // nothing.
  NumberOfRockets = seat ? seat->CountOf(index_) : 0;
  if (Text_) Text_->text = std::to_string(NumberOfRockets);
  // The ring compares keys, not indices: the ready rocket's key must equal the one the arsenal
  // lists under this button's index.
  bool ready = false;
  if (seat && seat->RocketSelectedToLaunch) {
    auto it = seat->RocketsAvailable.find(index_);
    ready = it != seat->RocketsAvailable.end() && seat->RocketSelectedToLaunch->RocketsKey == it->second.RocketKey;
  }
  if (readyRing && readyRing->activeSelf() != ready) readyRing->SetActive(ready);
}

void RocketSelectButtonUI::PrepareRocket() {
  // Counts afresh first, so the test below uses the arsenal's present count and not the one last
  // drawn.
  Refresh();
  SeatRockets* seat = owner.Get();
  if (!seat || NumberOfRockets <= 0) return;
  seat->PrepareRocket(index_);
}

// ---------------------------------------------------------------- the menu

SeatRockets* RocketSelectionMenuUpdate::Current() const {
  if (!controller_) controller_ = RocketController::Of(runtime());
  RocketController* c = controller_.Get();
  return c ? c->CurrentSeat() : nullptr;
}

std::vector<int> RocketSelectionMenuUpdate::Wanted() const {
  // The seat, then per shown button its index, count and whether it stands ready.
  SeatRockets* seat = Current();
  // A flat list that can be compared whole. Seat 2 with three ready rockets at index 0 and one
  // rocket at index 4 gives {2, 0, 3, 1, 4, 1, 0}; without a seat it is {-1}.
  std::vector<int> out{seat ? seat->SeatIndex() : -1};
  if (!seat) return out;
  const std::string readyKey = seat->RocketSelectedToLaunch ? seat->RocketSelectedToLaunch->RocketsKey : "";
  for (const auto& [index, button] : seat->RocketIcons) {
    const int count = seat->CountOf(index);
    if (!button || count <= 0) continue;
    auto it = seat->RocketsAvailable.find(index);
    out.insert(out.end(), {index, count, it != seat->RocketsAvailable.end() && it->second.RocketKey == readyKey});
  }
  return out;
}

FrameNeed RocketSelectionMenuUpdate::frameNeed() const {
  return Wanted() == shown_ ? FrameNeed::None : FrameNeed::Every;
}

void RocketSelectionMenuUpdate::LateUpdate() {
  if (Wanted() != shown_) Refresh();
}

void RocketSelectionMenuUpdate::Refresh() {
  // Stored before the early return below, so that "no seat" is remembered too and LateUpdate does
  // not refresh again each frame. It starts empty, which never equals a wanted list, so the first
  // check always refreshes.
  shown_ = Wanted();
  loadedForPlayer = shown_.front();
  for (Transform* child : transform()->children()) child->gameObject()->SetActive(false);
  SeatRockets* seat = Current();
  if (!seat) return;
  std::vector<GameObject*> row;
  for (const auto& [index, button] : seat->RocketIcons)
    if (button && seat->CountOf(index) > 0) row.push_back(button);
  const float n = static_cast<float>(row.size());
  // With a spacing of 118 and a limit of 470, three buttons take 354 and keep full size; six would
  // take 708 and shrink to about 0.66. An empty row fails the comparison, so nothing is divided by
  // zero.
  const float scale = n * spacing > maxRowLength ? maxRowLength / (n * spacing) : 1.0f;
  for (size_t k = 0; k < row.size(); ++k) {
    // Each button is centred in its own slot, hence the half: at full size the first stands at 59
    // and the second at 177 from the parent's point.
    GameObject* b = row[k];
    b->SetActive(true);
    if (auto* rect = b->GetComponent<RectTransform>())
      rect->anchoredPosition = {direction * spacing * scale * (static_cast<float>(k) + 0.5f), 0.0f};
    b->transform()->SetLocalScale(Vector3{scale, scale, 1.0f});
    if (auto* ui = b->GetComponent<RocketSelectButtonUI>()) ui->Refresh();
  }
}

}  // namespace ludo
