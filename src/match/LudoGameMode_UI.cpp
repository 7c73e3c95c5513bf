// What the screen shows while a seat is to move: the dice side panel (the
// numbers of the current turn, oldest first, one entry lost as each later move
// starts), the turn glow and centre-dome tint, the marker rings' fast state, the
// pieces' fast blink, the selection highlighters and the throw hints; chat lines
// and emoji go to the chat display.
#include <algorithm>
#include <cmath>

#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/core/Log.h"
#include "platform/routines/Time.h"

namespace ludo {

// ---------------------------------------------------------------- side panel

void LudoGameMode::SetDiceSidePannelDisplay(int dmv) {
  // Entries circulate between the pool and the visible list, so one is created only when the pool
  // has run dry. It is put in the pool first, which guarantees that front() below has something to
  // return.
  if (NumDiceSidePannelDisplayPool.empty()) {
    GameObject* e = NumDiceSidePannelDisplay ? runtime().Instantiate(NumDiceSidePannelDisplay, transform())
                                             : runtime().CreateObject("NumDiceSidePannelDisplay", transform());
    if (!e->GetComponent<UiImage>()) e->AddComponent<UiImage>();
    e->SetActive(false);
    NumDiceSidePannelDisplayPool.push_back(e);
  }
  GameObject* entry = NumDiceSidePannelDisplayPool.front();
  NumDiceSidePannelDisplayPool.erase(NumDiceSidePannelDisplayPool.begin());
  entry->SetActive(true);
  // If the seat on turn has no panel, the entry stays under the controller, where creation and
  // RemoveDiceNumFromSidePannel put it.
  if (playerDataIndex >= 0 && playerDataIndex < static_cast<int>(DiceSidePannelDisplay.size()) &&
      DiceSidePannelDisplay[static_cast<size_t>(playerDataIndex)])
    entry->transform()->SetParent(DiceSidePannelDisplay[static_cast<size_t>(playerDataIndex)]->transform(), false);
  if (auto* img = entry->GetComponent<UiImage>()) {
    // Pictures count from 0, so a six uses picture 5; a number below 1 falls back to picture 0.
    // When the list is too short the key is emptied, so a reused entry does not keep its last
    // picture.
    img->sprite = std::max(dmv - 1, 0);
    img->pictureKey = img->sprite < static_cast<int>(DiceNumSpritesList.size())
                          ? DiceNumSpritesList[static_cast<size_t>(img->sprite)]
                          : std::string{};
  }
  // Appending at the back keeps the oldest number at the front, which is the one removed first.
  NumDiceSidePannelVisibleList.push_back(entry);
}

// Takes the oldest entry off the panel and returns it to the pool; calling it with nothing visible
// is harmless. Moving it back under the controller detaches it from the seat's panel, as its next
// use may be for another seat.
void LudoGameMode::RemoveDiceNumFromSidePannel() {
  if (NumDiceSidePannelVisibleList.empty()) return;
  GameObject* entry = NumDiceSidePannelVisibleList.front();
  NumDiceSidePannelVisibleList.erase(NumDiceSidePannelVisibleList.begin());
  entry->transform()->SetParent(transform(), false);
  entry->SetActive(false);
  NumDiceSidePannelDisplayPool.push_back(entry);
}

void LudoGameMode::ClearSidePannel() {
  while (!NumDiceSidePannelVisibleList.empty()) RemoveDiceNumFromSidePannel();
}

void LudoGameMode::ResetDiceNumSidePannelDisplayAfterReconnect() {
  // Adds to what is already visible without clearing it, so the panel has to be empty beforehand
  // or the numbers appear twice.
  for (int n : diceNumList) SetDiceSidePannelDisplay(n);
}

// ---------------------------------------------------------------- turn display

void LudoGameMode::StartGlowOnPlayerTurn() {
  // The fade loop has no end of its own, so the running one is stopped first; two at once would
  // both write the alpha and the shared elapsed time.
  StopRoutine("GlowOnPlayerTurn");
  StartRoutine(GlowOnPlayerTurn(), "GlowOnPlayerTurn");
}

Routine LudoGameMode::GlowOnPlayerTurn() {
  if (SeatController* seat = SeatAt(playerTurn)) seat->UpdatePermanentHeighlighterRotationSpeed(true);
  // Clamped because it indexes the colour table directly: an unset index of -1 uses entry 0.
  int idx = std::clamp(playerDataIndex, 0, kSeatCount - 1);
  if (MiddleDome) {
    auto* tint = MiddleDome->GetComponent<RendererTint>();
    if (!tint) tint = MiddleDome->AddComponent<RendererTint>();
    tint->color = ludoSpawnPointData->PieceColor[static_cast<size_t>(idx)];
  }
  GameObject* glow = idx < static_cast<int>(playerUIDisplays.size())
                         ? playerUIDisplays[static_cast<size_t>(idx)].Glow : nullptr;
  // The rings and the dome tint are already set by now, so a seat without a glow object still gets
  // those.
  if (!glow) co_return;
  glow->SetActive(true);
  auto setAlpha = [glow](float a) {
    for (auto* img : glow->GetComponentsInChildren<UiImage>(true)) img->alpha = a;
  };
  setAlpha(1.0f);
  co_await WaitSeconds(0.35);
  bool fadingOut = true;
  PlayerTurnUIFadeTimeElapsed = 0.0f;
  for (;;) {
    PlayerTurnUIFadeTimeElapsed += Time::deltaTime();
    float t = PlayerTurnUIFadeTimeElapsed;
    // Alpha changes by 2 per second: the fade-out reaches its 0.3 limit after about 0.35 s, the
    // fade-in reaches 1 after 0.5 s. The elapsed time restarts at each change of direction because
    // both formulas count from zero.
    float a = fadingOut ? 1.0f - std::min(1.0f, 2.0f * t) : std::min(1.0f, 2.0f * t);
    setAlpha(a);
    if (fadingOut && a <= 0.3f) {
      fadingOut = false;
      PlayerTurnUIFadeTimeElapsed = 0.0f;
    } else if (!fadingOut && a >= 1.0f) {
      fadingOut = true;
      PlayerTurnUIFadeTimeElapsed = 0.0f;
    }
    co_await NextFrame();
  }
}

// Must run before the turn moves on, since it finds the rings and the glow through the current
// playerTurn and playerDataIndex. The routine is stopped first so that it no longer drives the
// glow being hidden.
void LudoGameMode::OnPlayerTurnEndUI() {
  StopRoutine("GlowOnPlayerTurn");
  ClearOverlapPiecesNumberDisplay();
  if (SeatController* seat = SeatAt(playerTurn)) seat->UpdatePermanentHeighlighterRotationSpeed(false);
  int idx = playerDataIndex;
  if (idx >= 0 && idx < static_cast<int>(playerUIDisplays.size()) && playerUIDisplays[static_cast<size_t>(idx)].Glow)
    playerUIDisplays[static_cast<size_t>(idx)].Glow->SetActive(false);
}

// Acts on the pieces of the seat now on turn, so the slow state has to be requested before
// playerTurn changes. Removed pieces and pieces without a blink component are passed over.
void LudoGameMode::SetLudoPiecesBlinking(bool bStart) {
  SeatController* seat = SeatAt(playerTurn);
  if (!seat) return;
  for (GameObject* o : seat->ludoPiecesListOffline) {
    if (!o) continue;
    auto* blink = o->GetComponent<MaterialBlink>();
    if (!blink) continue;
    if (bStart) {
      blink->duration = 0.2f;
    } else {
      blink->TurnEndBlinkSlow();
    }
  }
}

void LudoGameMode::DisableSelectionHeighLighters() {
  for (GameObject* h : PieceHeighlighterList) {
    if (h) h->SetActive(false);
  }
}

// ---------------------------------------------------------------- throw hints

void LudoGameMode::ShowDiceThrowHandGuesture() {
  StopRoutine("IHandGesture");
  StartRoutine(IHandGesture(), "IHandGesture");
}

void LudoGameMode::StopDiceThrowHandGuesture() {
  // Each mode of IHandGesture loops without end, so stopping it by name is what ends the hint;
  // only then can the object be hidden for good.
  StopRoutine("IHandGesture");
  handHintMode = HandHintMode::None;
  if (HandGustureHelpObject) HandGustureHelpObject->SetActive(false);
}

void LudoGameMode::Toggle_bShowHelperHint_HandGuestures(bool toggle) {
  // Stored even when nothing can be shown now, because ResetDiceToActivePlayer reads it at each
  // later turn.
  if (NMSvrScript) NMSvrScript->bShowHelperHint_HandGuestures = toggle;
  if (!toggle) {
    StopDiceThrowHandGuesture();
    return;
  }
  if (TurnTimerState != ETurnTimerState::Dice_Throw) return;
  SeatController* seat = SeatAt(playerTurn);
  // Online the hint is for the local player's own turn only; offline any human seat qualifies, as
  // they share the screen.
  bool ownThrow = bOnline ? _PlayerScript && _PlayerScript->PlayerIndex() == playerDataIndex
                          : seat && !seat->bIsAI;
  if (ownThrow) ShowDiceThrowHandGuesture();
}

Routine LudoGameMode::IHandGesture() {
  if (HandGustureHelpObject) HandGustureHelpObject->SetActive(true);
  auto dieScreen = [this] {
    // Without a die or a projection function the hint uses the middle of the screen.
    if (diceBehaviour && worldToScreenPoint) return worldToScreenPoint(diceBehaviour->transform()->position());
    return screenSize * 0.5f;
  };
  const float W = screenSize.x, H = screenSize.y;
  auto place = [this](const Vector2& p) {
    // Recorded even without a hint object. The scale is applied here too, so a mode must set
    // handHintScale before it calls place.
    handHintScreenPoint = p;
    if (HandGustureHelpObject) {
      HandGustureHelpObject->transform()->SetPosition(Vector3{p.x, p.y, 0});
      HandGustureHelpObject->transform()->SetLocalScale(handHintScale);
    }
  };
  // The mode is chosen once, when the routine starts; a later change of die mode or view shows
  // only after a restart.
  if (bStationeryDice) {
    handHintMode = HandHintMode::StationaryDie;
    for (;;) {
      float a = 0.0f;
      if (_PlayerScript && _PlayerScript->cam)
        a = math::Angle(_PlayerScript->cam->transform()->position(), math::kUp);
      // The hand shrinks as the angle between the camera's position vector and straight up grows:
      // full size at 0 degrees, 0.9 at 30 and 0.7 at 90. Without a camera the angle stays 0.
      handHintScale = Vector3{1.5f, 1.9f, 1.2f} * (1.0f - 0.3f * a / 90.0f);
      place(dieScreen() - Vector2{0, 60});
      co_await NextFrame();
    }
  }
  if (bIs2D) {
    handHintMode = HandHintMode::Thrown2D;
    handHintScale = Vector3{1.5f, 1.9f, 1.2f};
    float t = 0.0f;
    bool forward = true;
    for (;;) {
      Vector2 d = dieScreen();
      // Both ends mirror the die's screen point. On a 1000 by 2000 screen with the die at (300,
      // 400), the hand moves between (700, 400) and (300, 1600). They are recomputed each frame,
      // so the path follows a moving die.
      Vector3 from{W - d.x, d.y, 0}, to{d.x, H - d.y, 0};
      t += Time::deltaTime();
      // One pass lasts a second. Subtracting rather than zeroing carries the excess over, so 1.02
      // becomes 0.02 of the way back.
      if (t >= 1.0f) t -= 1.0f, forward = !forward;
      Vector3 p = forward ? math::Slerp(from, to, t) : math::Slerp(to, from, t);
      place(Vector2{p.x, p.y});
      co_await NextFrame();
    }
  }
  handHintMode = HandHintMode::Thrown3D;
  handHintScale = Vector3{2.25f, 2.85f, 1.8f};
  bool right = Rng().Value() > 0.5f, top = Rng().Value() > 0.5f;
  auto point = [&](bool r, bool tp) { return Vector2{(r ? 0.7f : 0.3f) * W, (tp ? 0.7f : 0.3f) * H}; };
  // Taking the point from the screen size gives the diagonally opposite corner: (0.7, 0.7) of the
  // screen leads to (0.3, 0.3).
  Vector2 from = point(right, top), to = screenSize - from;
  int sweeps = 0;
  float t = 0.0f;
  for (;;) {
    t += Time::deltaTime();
    if (t >= 0.65f) {
      t -= 0.65f;
      ++sweeps;
      // Each sweep starts where the last ended. The horizontal side flips every sweep and the
      // vertical one every second sweep, so a start at (0.7, 0.7) visits (0.3, 0.3), (0.3, 0.7),
      // (0.7, 0.3), (0.3, 0.3) and then (0.7, 0.7).
      from = to;
      right = !right;
      if (sweeps % 2 == 0) top = !top;
      to = point(right, top);
    }
    Vector3 p = math::Slerp(Vector3{from, 0}, Vector3{to, 0}, t / 0.65f);
    place(Vector2{p.x, p.y});
    co_await NextFrame();
  }
}

// ---------------------------------------------------------------- chat and emoji

bool LudoGameMode::ShowChat(int index, const std::string& inchat) {
  if (!chatDisplay) {
    // A missing display is reported to the caller as false, besides the log line, and the text is
    // not kept for later.
    Log::Warning("match: no chat display; line for seat ", index, " not shown");
    return false;
  }
  return chatDisplay->ShowChat(index, inchat);
}

bool LudoGameMode::ShowEmojies(int Playerindex, const std::string& sprite, const std::string& Texture) {
  if (!chatDisplay) {
    Log::Warning("match: no chat display; emoji for seat ", Playerindex, " not shown");
    return false;
  }
  return chatDisplay->ShowEmojies(Playerindex, sprite, Texture);
}

void LudoGameMode::ShowHeldChat() {
  if (!NMSvrScript) return;
  std::vector<NetworkManagerLink::HeldChat> held;
  // Swapping empties the manager's list before anything is shown, so no entry is shown twice, and
  // the loop runs over a private list. Entries that are too old are dropped with it.
  held.swap(NMSvrScript->heldChat);
  const double now = Time::realtimeSinceStartup();
  for (const NetworkManagerLink::HeldChat& h : held) {
    // The age is measured in real time, so a changed time scale does not stretch it; h.at has to
    // come from the same clock.
    if (now - h.at > MatchChatDisplay::kShowSeconds) continue;
    // An empty line marks an emoji entry, which carries its sprite and texture instead.
    if (h.line.empty()) {
      ShowEmojies(h.seat, h.sprite, h.texture);
    } else {
      ShowChat(h.seat, h.line);
    }
  }
}

}  // namespace ludo
