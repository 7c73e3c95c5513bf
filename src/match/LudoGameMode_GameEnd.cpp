// Standings and the end of the match. A seat whose fourth piece finishes takes
// the next place (rank = finished seats so far). Offline the match ends when
// fewer than two seats still play; online a player's own match also ends when
// his seat finishes. The last seat still playing gets the badge of the last place
// of the full table (its rank stays 0). GameEnd acts once per match.
#include "match/LudoGameMode.h"
#include "match/ResultScreenScript.h"
#include "platform/core/Log.h"

namespace ludo {

int LudoGameMode::RemainingPlayingPlayer() const {
  int n = 0;
  for (const auto& p : playingPlayerInfos) {
    if (!p.Abandoned && !p.Finished) ++n;
  }
  return n;
}

void LudoGameMode::ShowFinishPositionUI(int plrIndx, int finishPosition) {
  std::string key = finishPosition >= 1 && finishPosition <= 4 ? "WinsIcon" + std::to_string(finishPosition)
                                                              : std::string{};
  if (plrIndx >= 0 && plrIndx < static_cast<int>(FinishPositionUIDisplay.size()) &&
      FinishPositionUIDisplay[static_cast<size_t>(plrIndx)]) {
    GameObject* badge = FinishPositionUIDisplay[static_cast<size_t>(plrIndx)];
    auto show = [badge, key] {
      auto* img = badge->GetComponent<UiImage>();
      if (!img) img = badge->AddComponent<UiImage>();
      img->pictureKey = key;
      badge->SetActive(true);
    };
    AssetLoader& loader = AssetLoader::Of(runtime());
    if (!key.empty() && loader.Has(key)) {
      auto handle = loader.LoadAsync<UiPicture>(key);
      Ref<GameObject> alive(badge);
      handle.OnComplete([alive, show](const AssetHandle<UiPicture>& h) {
        if (alive && h.Status() == AssetStatus::Succeeded) show();
      });
      if (NMSvrScript) NMSvrScript->loadedAssets.push_back(HeldAsset::Of(handle));
    } else {
      show();  // the picture itself is drawn by the UI layer from the key
    }
  }
  if (RemainingPlayingPlayer() == 1) {
    for (size_t c = 0; c < playingPlayerInfos.size(); ++c) {
      auto& info = playingPlayerInfos[c];
      if (info.Finished || info.Abandoned) continue;
      info.Finished = true;
      int last = bOnline ? static_cast<int>(PlayersIndex.size()) : TotalPlayers;
      ShowFinishPositionUI(static_cast<int>(c), last);
      break;
    }
  }
}

void LudoGameMode::GameEnd(bool bAllDisconnected) {
  if (bGameEnded) return;
  turn_.bGameEnded = true;
  SetPhase(TurnPhase::GameOver);
  StopTurnTimer();  // no countdown runs behind the result screen
  if (bOnline && network) network->SetOfflineScene(kMatchSceneName);
  if (GameEnd_Result_UI_Screen) GameEnd_Result_UI_Screen->SetActive(true);

  int index = 2;
  if (bOnline) {
    int local = _PlayerScript ? _PlayerScript->PlayerIndex() : -1;
    int r = local >= 0 && local < static_cast<int>(playingPlayerInfos.size())
                ? playingPlayerInfos[static_cast<size_t>(local)].Rank : 0;
    if (!bAllDisconnected) {
      index = r;
    } else if (finishedPlayers == 0) {
      index = 2;
    } else {
      if (r == 0) r = TotalPlayers - finishedPlayers;
      index = r + 2 < 3 ? r + 2 : 3;
    }
  }
  StartRoutine(ShowStars(index), "ShowStars");

  if (ArbiterHere()) ReportEndToServer(bAllDisconnected);
  // This device's player finished and the others play on. Its board stops here, so
  // it must neither decide their turns nor be waited for: it leaves the match (the
  // role moves on), once the last positions had time to go out.
  if (bOnline && network && !bAllDisconnected && RemainingPlayingPlayer() > 1)
  {
    bLeavingFinishedMatch_ = true;
    StartRoutine(LeaveFinishedMatch(), "LeaveFinishedMatch");
  }
  auto subscribers = onGameEnd;
  for (auto& cb : subscribers) {
    if (cb) cb(playingPlayerInfos);
  }
}

void LudoGameMode::ReportEndToServer(bool bAllDisconnected) {
  if (!bOnline || !network) return;
  // The last move ends this client's match before its turn ends: the server gets
  // its positions here, so its record is this board.
  std::vector<int> keys, positions;
  TakeUpdatedPositions(keys, positions);
  if (!keys.empty()) network->CmdSetPieceGlobalPositionOnServer(keys, positions);
  // The match is over for everyone when at most one seat still plays: seats that
  // left (a player timed out) count as gone as much as seats that finished.
  if (bAllDisconnected || RemainingPlayingPlayer() <= 1) network->CmdGameEnded();
}

Routine LudoGameMode::LeaveFinishedMatch() {
  co_await WaitRealSeconds(1.0);
  // At most a minute: a turn that never ends elsewhere does not hold this device.
  for (int i = 0; i < 600 && !bFinishedTurnEnded_; ++i) co_await WaitRealSeconds(0.1);
  // The last positions and reports must reach the server first: a stop forgets
  // what it has not acknowledged (on a lossy link a message often needs a resend).
  for (int i = 0; i < 300 && network && network->SendsPending(); ++i) co_await WaitRealSeconds(0.1);
  Log::Info("match: this player finished; leaving the match to the others");
  if (network) network->LeaveAfterFinishing();
}

Routine LudoGameMode::ShowStars(int rewardIndex) {
  auto star = [this](size_t i) -> GameObject* {
    return i < GameEnd_StarsList.size() ? GameEnd_StarsList[i] : nullptr;
  };
  auto show = [&](size_t i, bool on) {
    if (GameObject* s = star(i)) s->SetActive(on);
  };
  auto sound = [&](size_t i, float pitch) {
    if (GameObject* s = star(i))
      PlaySFXSound(StarGainedSoundOnGameEnd, s->transform()->position(), Vector2{pitch, pitch}, false, 1.0f, 0.1f);
  };
  switch (rewardIndex) {
    case 1:
      show(0, true);
      sound(0, 0.9f);
      co_await WaitSeconds(0.75);
      show(2, true);
      sound(2, 1.0f);
      co_await WaitSeconds(0.75);
      show(1, true);
      if (GameObject* s = star(1)) {
        s->transform()->SetLocalScale(s->transform()->localScale() * 1.25f);
        if (auto* st = s->GetComponent<Stars_GameEnd>(); st && st->ParticleBursts)
          st->ParticleBursts->SetActive(true);
      }
      sound(1, 1.1f);
      break;
    case 2:
      show(0, true);
      show(1, false);
      sound(0, 0.9f);
      co_await WaitSeconds(0.75);
      show(2, true);
      sound(2, 1.0f);
      break;
    case 3:
      show(0, false);
      show(1, true);
      show(2, false);
      sound(1, 0.9f);
      break;
    default:
      break;
  }
  co_await NextFrame();
  if (!bOnline) rewardIndex = 4;
  lastRewardIndex = rewardIndex;
  if (rewards) rewards->RewardDrop(rewardIndex);
  if (NMSvrScript) NMSvrScript->CanShowAds();
}

void LudoGameMode::GameEnd_GoToMainMenuFromEndScreen() {
  if (NMSvrScript) {
    if (!bOnline) NMSvrScript->CanShowAds();
    NMSvrScript->ResetGameToNew();
  }
  runtime().LoadScene("MainMenu");
}

void LudoGameMode::OnAdClosed() {
  if (NMSvrScript) NMSvrScript->ResetGamesPlayedSinceLastAd();
}

int ResultScreenScript::GoldForPlace(int playerScoredNumber) {
  switch (playerScoredNumber) {
    case 1: return 100;
    case 2: return 80;
    case 3: return 60;
    case 4: return 40;
    default: return 0;
  }
}

void ResultScreenScript::EndScreenRewards(int playerScoredNumber, bool /*bPlayersDisconnected*/) {
  int gold = GoldForPlace(playerScoredNumber);
  if (gold > 0 && wallet) wallet->AddGoldAndSave(gold);
}

}  // namespace ludo
