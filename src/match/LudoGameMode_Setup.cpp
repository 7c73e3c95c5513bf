// Match set-up and shared services. When the scene starts the controller reads
// the selection record beside the persistent network manager: offline, the
// human and computer seat counts (capped at four seats); it fills the per-piece
// lists with every piece at home and, on the first start check, creates the
// die, the seats (humans first, in seat order) and their pieces, then starts the
// first turn. The piece lists have one writer each (SetLudoPieceCutPosition,
// SetLudoPieceStateUpdate); the settings panel pauses an offline match.
#include <algorithm>

#include "board/GlobalPosition.h"
#include "match/LudoGameMode.h"
#include "match/LudoPieceBehaviour.h"
#include "platform/core/Log.h"
#include "platform/routines/Time.h"

namespace ludo {

// Scene start and the services the match code leans on. Start publishes the shared pointers, fixes
// the seat counts and sizes the flat piece lists, then leaves the rest to the CheckGameStart
// routine. Offline that routine builds the match in one pass without waiting; online it polls
// until the match is complete and hands over to the spawn routine. The order matters: the piece
// lists are filled before pieces are spawned, and the seats exist before PlayerTurnStart looks up
// seat 0. Seats are reached through SeatAt, whose null result callers must expect.
LudoGameMode* LudoGameMode::instance = nullptr;
MatchSoundSource* LudoGameMode::audioSource = nullptr;
MatchSoundSource* LudoGameMode::audioSourceSecondary = nullptr;
std::function<AiTurnDriver*(GameObject&)> LudoGameMode::aiBrainFactory;

void LudoGameMode::Start() {
  instance = this;
  bIs2D = true;

  // Position, volume and pitch are set on the source itself at each play, so a second source lets
  // a sound be placed and pitched without changing the first one.
  auto makeSource = [&] {
    auto* s = gameObject()->AddComponent<MatchSoundSource>();
    s->spatialize = true;
    s->spatialBlend = 0.3f;
    s->outputAudioMixerGroup = SFXAudioMixerGroup;
    return s;
  };
  audioSource = makeSource();
  audioSourceSecondary = makeSource();

  NMSvrScript = NetworkManagerLink::Find(runtime());
  // OnDestroy reaches the manager through this handle, whose Get() may yield null, and not through
  // NMSvrScript.
  nmAlive_ = NMSvrScript;
  LudoGameModeSelectionData* selection = nullptr;
  if (NMSvrScript) {
    NMSvrScript->bInGame = true;
    DisconnectedPlayerMaxTime = NMSvrScript->DisconnectedPlayerMaxTime;
    selection = NMSvrScript->SelectionData();
    if (selection) GameModeSelector = selection->GameModeSelector;
  } else {
    Log::Warning("match: no network manager object '", NetworkManagerLink::kObjectName, "'");
  }

  // One inactive highlighter for each piece a seat can own; they are switched on and off during
  // play rather than created per turn.
  PieceHeighlighterList.clear();
  for (int i = 0; i < kPiecesPerSeat; ++i) {
    GameObject* h = PieceHeighlighter ? runtime().Instantiate(PieceHeighlighter, transform())
                                      : runtime().CreateObject("PieceHeighlighter", transform());
    h->SetActive(false);
    PieceHeighlighterList.push_back(h);
  }

  if (GameModeSelector == EGameModeSelector::Offline) {
    bOnline = false;
    PlayingPlayers = selection ? selection->PlayingPlayer : 0;
    AIs = selection ? selection->AIs : 0;
    TotalPlayers = PlayingPlayers + AIs;
    // Computer seats give way to humans: 3 humans and 2 computers make 5, so AIs becomes 4 - 3 = 1
    // and the total 4.
    if (TotalPlayers > 4) {
      AIs = 4 - PlayingPlayers;
      TotalPlayers = 4;
    }
  } else if (NMSvrScript && NMSvrScript->ConnectedPlayersInMatch() > 0) {
    // Reached only with at least one connected player. TotalPlayers comes from the game type and
    // not from the connections, so the two can differ here; CheckGameStart compares them before it
    // starts the match.
    if (selection) selection->bFindingServer = false;
    bOnline = true;
    hasMatch = true;
    network = NMSvrScript->MatchNetworkLink();
    commandLink = NMSvrScript->MatchCommands();
    PlayingPlayers = NMSvrScript->ConnectedPlayersInMatch();
    TotalPlayers = NMSvrScript->MatchGameType();
    // One entry per connected player; each is filled with its player object
    // once the seats are placed.
    ConnectionIndex.assign(static_cast<size_t>(PlayingPlayers), nullptr);
    LudoPieceGlobalPositionUpdated.clear();
  }

  int seats = bOnline && NMSvrScript && NMSvrScript->bReconnectingDisconnectedGame ? NMSvrScript->MatchGameType()
                                                                                  : TotalPlayers;
  for (int s = 0; s < seats; ++s) {
    playingPlayerInfos.emplace_back();
    for (int k = 0; k < kPiecesPerSeat; ++k) {
      // Seat s owns the indices from s * kPiecesPerSeat up to the next seat's first. Both setters
      // append when the index lies past the end, so these loops must run in ascending order. The
      // false keeps the initial fill out of the record of server updates.
      SetLudoPieceCutPosition(s * kPiecesPerSeat + k, board::kHome, false);
      SetLudoPieceStateUpdate(s * kPiecesPerSeat + k, static_cast<int>(EPieceState::Closed));
    }
  }

  for (size_t d = 0; d < playerUIDisplays.size(); ++d) {
    // With two or three seats the panels from index TotalPlayers on are hidden, so three seats
    // hide panel 3; any other count shows them all.
    bool shown = (TotalPlayers == 2 || TotalPlayers == 3) ? static_cast<int>(d) < TotalPlayers : true;
    for (GameObject* e : playerUIDisplays[d].PlayerIconUIElementsNonInterective) {
      if (e) e->SetActive(shown);
    }
    if (playerUIDisplays[d].Glow) playerUIDisplays[d].Glow->SetActive(false);
  }

  StartRoutine(CheckGameStart(), "CheckGameStart");
}

void LudoGameMode::OnDestroy() {
  if (NetworkManagerLink* nm = nmAlive_.Get(); nm && !bOnline) {
    // The first test is for an unset callable, the second asks the handle itself. An online match
    // leaves the manager's loaded assets alone; the scene handles below are released in both
    // modes.
    for (auto& h : nm->loadedAssets) if (h.isValid && h.isValid()) h.release();
    for (auto& h : nm->loadedPlayerIconAssets) if (h.isValid && h.isValid()) h.release();
  }
  for (auto& h : sceneLoadHandles) if (h.isValid && h.isValid()) h.release();
  sceneLoadHandles.clear();
  // Cleared only when it still points here, so a controller that has since taken over stays
  // published.
  if (instance == this) instance = nullptr;
  audioSource = audioSourceSecondary = nullptr;
}

void LudoGameMode::BuildLocalCustomResources(int seatKey) {
  if (!NMSvrScript || NMSvrScript->MyCustomResource.empty()) return;
  // A copy, so the Rockets entry added below does not end up in the manager's own resources.
  // Rockets are packed as count#path; so 3 of one kind and 1 of another give "3#pathA;1#pathB;".
  auto resources = NMSvrScript->MyCustomResource;
  if (!NMSvrScript->MyRocketsInfo.empty()) {
    std::string rockets;
    for (const auto& r : NMSvrScript->MyRocketsInfo)
      rockets += std::to_string(r.NumberOfRockets) + "#" + r.ResourcePath + ";";
    resources["Rockets"] = rockets;
  }
  NMSvrScript->playersCustomResources[seatKey] = resources;
}

Routine LudoGameMode::CheckGameStart() {
  while (!bHasGameStarted) {
    if (bOnline) {
      bool rejoining = NMSvrScript && NMSvrScript->bReconnectingDisconnectedGame;
      // A rejoining client does not wait for the full count. The test on TotalPlayers stops an
      // empty match from starting, since 0 connections would equal 0 seats.
      if (hasMatch && (rejoining || static_cast<int>(ConnectionIndex.size()) == TotalPlayers) &&
          TotalPlayers > 0) {
        turn_.bHasGameStarted = true;
        StartLudoGame();
        co_return;
      }
      co_await WaitSeconds(0.5);
      continue;
    }
    turn_.bHasGameStarted = true;
    // The die comes before the seats because seat 0 is linked to it further down.
    if (dicePrefeb) {
      GameObject* die = runtime().Instantiate(dicePrefeb, Vector3{1.3f, 100, -4.28f}, math::Identity());
      diceBehaviour = die->GetComponent<MatchDice>();
      if (!diceBehaviour) diceBehaviour = die->GetComponentInChildren<MatchDice>(true);
      if (diceBehaviour) diceBehaviour->ludoGameMode = this;
    }
    if (NMSvrScript) NMSvrScript->CanShowAds();
    turn_.DiceSumTotalOffline.clear();
    PlayersIndex.clear();
    // The per-seat lists grow in step, so entry key belongs to seat key in each. Seats from
    // PlayingPlayers on are computer seats: with 1 human and 2 computers, key 0 is human and keys
    // 1 and 2 are not.
    for (int key = 0; key < TotalPlayers; ++key) {
      turn_.DiceSumTotalOffline.push_back(0);
      BuildLocalCustomResources(key);
      CreateOfflinePlayer(key, key >= PlayingPlayers);
      turn_.playersSixChances.push_back(0);
      turn_.playersOneChances.push_back(0);
    }
    _PlayerScript = SeatAt(0);
    if (_PlayerScript) {
      _PlayerScript->SetCamValue(0);
      _PlayerScript->DiceSaveCameraHalfFOV();
      if (cameraDirector) cameraDirector->StartCameraShake(*this);
      _PlayerScript->localDicebehaviour = diceBehaviour;
      if (diceBehaviour) diceBehaviour->LocalPlayerScript = _PlayerScript;
    }
    // Without a brain PlayerTurnStart starts no computer turn, so it is made before that routine
    // is launched. An existing brain is kept.
    if (AIs > 0 && !aiBrain && aiBrainFactory) aiBrain = aiBrainFactory(*gameObject());
    // Begun before the turn routine, which holds the first turn back while
    // bInitialCameraAnimationPlaying is set.
    if (cameraDirector) cameraDirector->InitalCameraAnimation(*this);
    StartRoutine(PlayerTurnStart(), "PlayerTurnStart");
    co_return;
  }
}

void LudoGameMode::StartLudoGame() {
  StartRoutine(SpawnPlayerAndPiecesAndDice(), "SpawnPlayerAndPiecesAndDice");
}

// Gives null for an index out of range and for a removed seat, whose entry stays in the list as
// null so that later seats keep their numbers.
SeatController* LudoGameMode::SeatAt(int i) const {
  if (i < 0 || i >= static_cast<int>(PlayersIndex.size()) || !PlayersIndex[static_cast<size_t>(i)])
    return nullptr;
  return PlayersIndex[static_cast<size_t>(i)]->GetComponent<SeatController>();
}

void LudoGameMode::CreateOfflinePlayer(int playerIndex, bool IsAI) {
  if (playerIndex < 0 || playerIndex >= kSeatCount || !playerPrefeb) {
    Log::Error("match: cannot create seat ", playerIndex);
    return;
  }
  const auto& data = *ludoSpawnPointData;
  GameObject* seatObject = runtime().Instantiate(playerPrefeb, data.playerSpawnPoints[playerIndex],
                                                 math::Euler(data.PlayerRotation[playerIndex]));
  auto* seat = seatObject->GetComponent<SeatController>();
  if (!seat) {
    Log::Error("match: seat template carries no seat controller");
    return;
  }
  seat->bIsAI = IsAI;
  seat->_ludoGameMode = this;
  seat->SetPlayerIndex(playerIndex);
  seat->SetMyLayer(Layers::NameToLayer(data.playerLayer[playerIndex]));
  // Appended before the pieces are spawned, so SeatAt already finds this seat during the spawn.
  // The entry lands at playerIndex only because seats are created in ascending order from a
  // cleared list.
  PlayersIndex.push_back(seatObject);
  seat->PlayerSpawnLudoPiecesOffline(playerIndex);
  seat->SetDefaultParameters();
}

// Overwrites an existing entry or appends one. An index past the end is not used as a position:
// with 5 entries, index 5 lands in slot 5 and so would index 9, so new entries must come in order.
void LudoGameMode::SetLudoPieceCutPosition(int index, int position, bool bUpdateOnServer) {
  if (index < 0) return;
  if (index < static_cast<int>(ludoPiecesGlobalPositions.size())) {
    ludoPiecesGlobalPositions[static_cast<size_t>(index)] = position;
  } else {
    ludoPiecesGlobalPositions.push_back(position);
  }
  // Keyed by piece, so a later move of the same piece replaces the earlier position.
  if (bOnline && bUpdateOnServer) LudoPieceGlobalPositionUpdated[index] = position;
}

// Follows the same overwrite-or-append rule, but records nothing for the server. The second
// argument is an EPieceState value, not a place on the board.
void LudoGameMode::SetLudoPieceStateUpdate(int index, int position) {
  if (index < 0) return;
  if (index < static_cast<int>(ludoPiecesStateArray.size())) {
    ludoPiecesStateArray[static_cast<size_t>(index)] = position;
  } else {
    ludoPiecesStateArray.push_back(position);
  }
}

void LudoGameMode::RemoveLudoPieceGlobalPosition(int index, int NumberOfItemsToRemove) {
  int size = static_cast<int>(ludoPiecesGlobalPositions.size());
  if (index < 0 || NumberOfItemsToRemove <= 0 || index >= size) return;
  // The range is cut at the end of the list: with 16 entries, index 14 and a count of 4, entries
  // 14 and 15 go. Entries behind a removed range move down, which changes their indices.
  int end = std::min(size, index + NumberOfItemsToRemove);
  ludoPiecesGlobalPositions.erase(ludoPiecesGlobalPositions.begin() + index,
                                  ludoPiecesGlobalPositions.begin() + end);
}

SeatController* LudoGameMode::GetCurrentPlayersScript() {
  if (!instance) return nullptr;
  if (instance->bOnline) return instance->_PlayerScript;
  return instance->SeatAt(instance->playerTurn);
}

void LudoGameMode::PlaySFXSound(const std::vector<AudioClipPtr>& clip, const Vector3& Location,
                                const Vector2& PitchRandomRange, bool bSecondary, float Volume,
                                float VolumeRandomBy) {
  if (clip.empty()) return;
  // The upper bound is excluded, so size() cannot be drawn and the empty list has to be turned
  // away first.
  const auto& one = clip[static_cast<size_t>(Rng().Range(0, static_cast<int>(clip.size())))];
  PlaySFXSound(one, Location, PitchRandomRange, bSecondary, Volume, VolumeRandomBy);
}

void LudoGameMode::PlaySFXSound(const AudioClipPtr& clip, const Vector3& Location,
                                const Vector2& PitchRandomRange, bool bSecondary, float Volume,
                                float VolumeRandomBy) {
  MatchSoundSource* source = bSecondary ? audioSourceSecondary : audioSource;
  if (!source || !clip) return;
  source->transform()->SetPosition(Location);
  // The variation goes both ways: volume 0.8 varied by 0.1 plays between 0.7 and 0.9.
  source->volume = Volume + Rng().Range(-VolumeRandomBy, VolumeRandomBy);
  source->pitch = Rng().Range(PitchRandomRange.x, PitchRandomRange.y);
  source->PlayOneShot(clip);
}

void LudoGameMode::SettingOpen() {
  bSettingMenuActive = true;
  if (!bOnline) Time::SetTimeScale(0.0f);
}

void LudoGameMode::SettingClose() {
  bNewTurn = true;
  bSettingMenuActive = false;
  // Returns to normal speed, not to the speed before the panel opened, so a speed set through
  // DevelopmentKey is lost offline.
  if (!bOnline) Time::SetTimeScale(1.0f);
}

void LudoGameMode::OnSetting_HomeButton() {
  if (NMSvrScript) NMSvrScript->PlayerDisconnectClientFromServer(false);
}

void LudoGameMode::DevelopmentKey(char key) {
  switch (key) {
    case 'T': Time::SetTimeScale(100.0f); break;
    case 'R': Time::SetTimeScale(1.0f); break;
    // Halving builds up with each press, 1 to 0.5 to 0.25, and does nothing from a standstill; R
    // brings back normal speed.
    case 'E': Time::SetTimeScale(Time::timeScale() * 0.5f); break;
    case 'S': Time::SetTimeScale(0.0f); break;
    default: break;
  }
}

}  // namespace ludo
