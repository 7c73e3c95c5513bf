// Blocks and stack badges. A block is two or more `Open` pieces of one seat on
// an ordinary track square: other seats may pass it but not land on it. The
// three registry lists (square, owning seat, marker) run in parallel, one entry
// per standing block in the order the blocks formed; the movement adds and
// removes the entries and calls the marker operations here. Stack badges show,
// for the seat on turn, how many of its pieces share a square.
#include <algorithm>

#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"

namespace ludo {

void LudoGameMode::Instantiate_TemporaryProtectedPositionsEffect(const Vector3& pos) {
  GameObject* e = TemporaryProtectedPositionsEffect
                      ? runtime().Instantiate(TemporaryProtectedPositionsEffect, pos, math::Identity())
                      : runtime().CreateObject("TemporaryProtectedPositionsEffect");
  e->transform()->SetPosition(pos);
  TemporaryProtectedPositionsEffectList.push_back(e);
}

void LudoGameMode::Remove_TemporaryProtectedPositionsEffect(int index) {
  if (index < 0 || index >= static_cast<int>(TemporaryProtectedPositionsEffectList.size())) return;
  GameObject* e = TemporaryProtectedPositionsEffectList[static_cast<size_t>(index)];
  if (e) runtime().Destroy(e);
  TemporaryProtectedPositionsEffectList.erase(TemporaryProtectedPositionsEffectList.begin() + index);
}

void LudoGameMode::ClearOverlapPiecesNumberDisplay() {
  for (GameObject* b : OverlapPiecesNumberDisplayInstancesInUse) {
    if (!b) continue;
    b->SetActive(false);
    OverlapPiecesNumberDisplayInstancesPool.push_back(b);
  }
  OverlapPiecesNumberDisplayInstancesInUse.clear();
}

void LudoGameMode::OverlapPiecesNumberDisplay() {
  ClearOverlapPiecesNumberDisplay();
  SeatController* seat = SeatAt(playerTurn);
  if (!seat) return;
  std::vector<std::pair<int, OverlappiecesData>> tally;
  for (int k = 0; k < kPiecesPerSeat; ++k) {
    LudoPieceBehaviour* p = seat->Piece(k);
    if (!p || p->GlobalPosition < 0) continue;
    auto it = std::find_if(tally.begin(), tally.end(), [&](auto& e) { return e.first == p->GlobalPosition; });
    if (it == tally.end()) {
      tally.emplace_back(p->GlobalPosition, OverlappiecesData(1, p, p->bOverlapScaled));
    } else {
      it->second.Count++;
    }
  }
  for (auto& [square, data] : tally) {
    if (data.Count < 2 && !data.Overlapping) continue;
    GameObject* badge = nullptr;
    if (!OverlapPiecesNumberDisplayInstancesPool.empty()) {
      badge = OverlapPiecesNumberDisplayInstancesPool.front();
      OverlapPiecesNumberDisplayInstancesPool.erase(OverlapPiecesNumberDisplayInstancesPool.begin());
    } else {
      badge = OverlapPiecesNumberDisplayPrefeb ? runtime().Instantiate(OverlapPiecesNumberDisplayPrefeb)
                                               : runtime().CreateObject("OverlapPiecesNumberDisplay");
      if (!badge->GetComponentInChildren<FaceTheCamera>(true)) badge->AddComponent<FaceTheCamera>();
      if (!badge->GetComponentInChildren<UiImage>(true)) badge->AddComponent<UiImage>();
    }
    badge->SetActive(true);
    Vector3 at = data.Piece->transform()->position() + Vector3{0, data.Piece->ColliderHeight(), 0};
    badge->transform()->SetPosition(at);
    if (auto* img = badge->GetComponentInChildren<UiImage>(true)) {
      img->sprite = data.Count - 1;
      img->pictureKey = img->sprite < static_cast<int>(OverlapPiecesNumberDisplaySprites.size())
                            ? OverlapPiecesNumberDisplaySprites[static_cast<size_t>(img->sprite)]
                            : std::string{};
    }
    if (auto* face = badge->GetComponentInChildren<FaceTheCamera>(true)) face->Position = at;
    OverlapPiecesNumberDisplayInstancesInUse.push_back(badge);
  }
}

}  // namespace ludo
