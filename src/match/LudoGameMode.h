#pragma once
// The match controller: one per match scene. Owns the seat list, the
// match-wide copy of every piece's global position and state, the turn state,
// the block registry and the match's presentation state.
//
// One class split across files by concern (members grouped under the same
// labels here and in the .cpp files):
//   LudoGameMode_Setup.cpp     set-up from the selection record, shared services
//   LudoGameMode_Turns.cpp     turn rotation, weighted dice draw, bonus throws
//   LudoGameMode_UI.cpp        side panel, turn glow, highlighters, hints
//   LudoGameMode_Blocks.cpp    block registry markers, stack badges
//   LudoGameMode_GameEnd.cpp   standings, finishing badges, result screen
// The legal-move decision runs in the seat controller (src/seats) on the tables
// in match/LegalMoves.h; the movement in LudoPieceBehaviour.
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardData.h"
#include "board/PieceStates.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/MatchCommands.h"
#include "match/MatchSeams.h"
#include "match/MatchSound.h"
#include "match/NetworkManagerLink.h"
#include "match/Presentation.h"
#include "platform/core/Random.h"
#include "platform/scene/Runtime.h"

namespace ludo {

class LudoPieceBehaviour;

enum class ETurnTimerState : int {
  None = 0,
  Dice_Throw = 1,
  Dice_Throw_Expired = 2,
  Select_Piece = 3,
  Select_Piece_Expired = 4
};

// Per-seat bookkeeping, created with every field zero/false.
struct PlayingPlayerInfo {
  int DisconnectedTime = 0;
  bool Connected = false;
  bool Abandoned = false;  // left for good; no longer counts as playing
  bool Finished = false;   // all four pieces home
  int Rank = 0;            // finishing place; 0 while not finished
};

// The turn state of a match: the phase, whose turn it is, the numbers drawn and
// stored, the bonus throws owed, the running totals and chances of the draw, and
// the countdown shown. LudoGameMode owns the one live copy; RestoreTurnState puts
// a whole record (tools, tests, a rejoining device).
struct MatchTurnState {
  TurnPhase phase = TurnPhase::NotStarted;
  int turnCount = 0;
  int playerTurn = -1;
  int NewplayerTurn = 0;
  int playerDataIndex = 0;
  int lastPlayerTurn = -1;
  int repeatTurn = 0;
  bool bRepeatPlayerTurn = false;
  std::vector<int> diceNumList;  // stored numbers: sixes, then what follows them
  int currentDiceNum = 0;        // the stored number being spent
  int moveNumber = 0;            // the number the legal-move check is deciding for
  bool bPlayTurnContinously = false;  // the stored numbers are being spent
  bool b3SixEnd = false;
  std::vector<int> DiceSumTotalOffline;
  std::vector<int> playersSixChances;
  std::vector<int> playersOneChances;
  bool bPlayerTurnEndedThisTurn = false;
  bool bHasGameStarted = false;
  bool bGameEnded = false;
  bool bTurnTimerActive = false;
  ETurnTimerState TurnTimerState = ETurnTimerState::Dice_Throw_Expired;
  int TurnTimerCount = 0;
  int lastDrawnDiceNum = 0;  // the number of the latest draw (also given to the die)

  bool operator==(const MatchTurnState&) const = default;
};

// Per-square tally of the stack badges.
struct OverlappiecesData {
  OverlappiecesData(int count, LudoPieceBehaviour* piece, bool overlapping)
      : Count(count), Piece(piece), Overlapping(overlapping) {}
  int Count = 0;
  LudoPieceBehaviour* Piece = nullptr;
  bool Overlapping = false;
};

class LudoGameMode : public Component {
 public:
  // ====================================================================
  // Links and configuration
  static LudoGameMode* instance;
  NetworkManagerLink* NMSvrScript = nullptr;
  SeatController* _PlayerScript = nullptr;  // the local human's seat; offline seat 0
  EGameModeSelector GameModeSelector = EGameModeSelector::Online;
  bool bOnline = true;
  bool hasMatch = false;  // online: the match record has been received
  int TotalPlayers = 0;
  int AIs = 0;
  int PlayingPlayers = 0;
  int DisconnectedPlayerMaxTime = 5;
  AiTurnDriver* aiBrain = nullptr;
  MatchDice* diceBehaviour = nullptr;
  const LudoSpawnPointData* ludoSpawnPointData = &LudoSpawnPointData::Default();
  Template playerPrefeb;      // the seat template (carries a SeatController)
  Template dicePrefeb;        // the die template (carries a MatchDice)
  Template ludoPiecesToSpawn;  // online piece template
  std::string SFXAudioMixerGroup = "sfx";
  static MatchSoundSource* audioSource;
  static MatchSoundSource* audioSourceSecondary;
  std::vector<std::function<void(const std::vector<PlayingPlayerInfo>&)>> onGameEnd;

  // Seams to later folders (see match/MatchSeams.h). All optional.
  static std::function<AiTurnDriver*(GameObject&)> aiBrainFactory;  // adds an AIBrain
  AiPieceChooser* aiPieceChooser = nullptr;
  TurnTimerDriver* turnTimer = nullptr;
  MatchCameraDirector* cameraDirector = nullptr;
  MatchNetwork* network = nullptr;
  HapticsOutput* haptics = nullptr;
  RewardsDrop* rewards = nullptr;
  // The draw's random source; the game's shared source unless a test gives one.
  Random* random = nullptr;

  // ====================================================================
  // Seats and pieces
  std::vector<GameObject*> PlayersIndex;  // seat objects; null once a seat is removed
  std::vector<GameObject*> ConnectionIndex;  // online only
  std::vector<PlayingPlayerInfo> playingPlayerInfos;
  int finishedPlayers = 0;
  std::vector<int> ludoPiecesGlobalPositions;
  std::vector<int> ludoPiecesStateArray;
  std::map<int, int> LudoPieceGlobalPositionUpdated;  // online dirty set
  std::unique_ptr<std::vector<int>> PlayersToRemove;   // created on first use

  // ====================================================================
  // Turn state: written only by this class (the commands' apply steps and the
  // turn cycle); everyone else reads these views. Tools and tests that need a
  // given state put it with RestoreTurnState.
  const TurnPhase& phase = turn_.phase;
  const int& turnCount = turn_.turnCount;  // draws so far; every command carries it
  const int& playerTurn = turn_.playerTurn;
  const int& NewplayerTurn = turn_.NewplayerTurn;
  const int& playerDataIndex = turn_.playerDataIndex;
  const int& lastPlayerTurn = turn_.lastPlayerTurn;
  const int& repeatTurn = turn_.repeatTurn;
  const bool& bRepeatPlayerTurn = turn_.bRepeatPlayerTurn;
  const std::vector<int>& diceNumList = turn_.diceNumList;
  const int& currentDiceNum = turn_.currentDiceNum;
  const bool& bPlayTurnContinously = turn_.bPlayTurnContinously;
  const bool& b3SixEnd = turn_.b3SixEnd;
  const std::vector<int>& DiceSumTotalOffline = turn_.DiceSumTotalOffline;
  const std::vector<int>& playersSixChances = turn_.playersSixChances;
  const std::vector<int>& playersOneChances = turn_.playersOneChances;
  const bool& bPlayerTurnEndedThisTurn = turn_.bPlayerTurnEndedThisTurn;
  const bool& bHasGameStarted = turn_.bHasGameStarted;
  bool bGameInitialised = false;
  const bool& bGameEnded = turn_.bGameEnded;

  // ====================================================================
  // Turn timer: the countdown runs in the timer component, which reports it
  // through SetTurnTimerCountdown and its expiry as a TimerExpired command.
  const bool& bTurnTimerActive = turn_.bTurnTimerActive;
  const ETurnTimerState& TurnTimerState = turn_.TurnTimerState;
  const int& TurnTimerCount = turn_.TurnTimerCount;
  GameObject* TurnTimerBGImage = nullptr;
  GameObject* TurnTimerText = nullptr;

  // ====================================================================
  // Online arbitration (driven by the online layer)
  bool bAllPlayersGameInitialized = false;
  int InitPlayers = 0;
  bool bAllPlayersInitialisedCheckRunning = false;
  int playersEndedTurn = 0;
  std::unique_ptr<std::vector<int>> SendUpdateToReconnectedPlayers;
  std::unique_ptr<std::vector<int>> ReconnectingPlayerIndecies;
  std::unique_ptr<std::vector<int>> DisconnectedPlayerCoolDownList;
  bool bDisconnectedPlayerCoolDownRunning = false;
  bool bDisconnectedPlayerCoolDownChecking = false;
  bool bReconnectedPlayerRoutineRunning = false;
  bool bReconnectingEmptyGame = false;
  bool bSwitchTo3dViewOnReconnectingSceneLoad = false;
  // The online set-up waits this long (real seconds) for every player object of
  // the match, then leaves the match.
  double OnlinePlayerObjectsWaitLimit = 30.0;
  double GameInitializedCheckInterval = 2.0;
  // Start-up handshake (arbiter): `seat` answered that its match scene is ready
  // (-1: the arbiter itself). The first turn starts once every active seat has
  // answered; a seat answering twice counts once.
  void GameInitializeStart(bool bIncreaseInitPlayresCount, int seat = -1);
  void CheckPlayerCanStartTurn();
  // Arbiter, once this match scene is placed: asks every 2 s until every seat is
  // ready (nothing when it runs already or the match has begun).
  void StartAllPlayersInitialisedCheck();
  // Every client: the arbiter asks whether this match scene is ready.
  void PlayerGameInitializedAsked();
  // Seats with a live connection.
  int ActiveSeats() const;
  // Arbiter: one more seat has shown the turn to its end; once every active seat
  // has, the turn ends (moved pieces reported, then the next turn).
  void PlayersEndedTurns();
  void PlayersCheckEndedTurns();
  void PlayerTurnEndFuctionality();
  // The pieces moved since the server last heard, as keys and global positions (then forgotten).
  void TakeUpdatedPositions(std::vector<int>& keys, std::vector<int>& positions);

  // --- disconnection and rejoining (LudoGameMode_Rejoin.cpp)
  // Seat `pindex` lost its connection: it is played automatically and counts its
  // time away in 1-second real-time ticks; the arbiter times it out.
  void StartPlayerDisconnectCooldown(int pindex);
  // The seat on turn is away and its time ran out before this client could play
  // it (the seat left after, or this client became the arbiter after): the
  // automatic play happens now, on the arbiter only. True when it was played.
  bool PlayExpiredTurnOfAwaySeat(int pindex);
  // The new arbiter's copy of the seats' times away (server times in seconds;
  // 0 or less: connected). Entries past the match's seats are ignored.
  void UpdateNewSudoServerDisconnectedPlayersList(int curTime, const std::vector<int>& DisconTime);
  // A player object is (again) the player of seat `indx`.
  void SetReconnectedLobbyPlayerToCorrespondingPlayersIndex(GameObject& playerObject, int indx);
  // Arbiter: seat `plrindx` is back and waits for the state at the turn's end.
  void RemoveReconnectedPlayerFromDisconnectedPlayerCoolDownList(int plrindx);
  // A seat whose player is back but has not resolved the state yet: it is played
  // like an away seat and reports no turn end.
  bool SeatAwaitsState(int seat) const;
  void CheckAllReconnectingPlayersAreReady(int inPlrIdx);
  // The rejoining client: the state of the others, or of the server's record
  // when nobody else is there (this client then arbitrates).
  void UpdateGameState(const std::vector<int>& pieceGlobalPos, int plrTrnCnt, const std::vector<int>* diceNList,
                       int diceNmb);
  void UpdateFromEmptyGameState(const std::vector<int>& pieceGlobalPos, int inTurn, int curTime,
                                const std::vector<int>& DisconTime);
  void StopReconnectingReconnectStopTimer();
  // The draws' running totals, as the server's record holds them (a rejoin).
  void SetDiceSumTotals(const std::vector<int>& totals);
  double ReconnectStateWaitLimit = 15.0;  // real seconds
  bool bArbiterHandedOver = false;        // reports of this turn went to the old arbiter
  // Every client but the arbiter: the arbiter's turn and its number arrived (the
  // turn count has grown by one). A rejoining client waits until it is back.
  void ReceivePlayerTurn(int turn, int diceNum);
  // A relayed piece choice of the seat on turn (the seat's own, or the turn
  // timer's choice for it once the choosing time ran out). Every client reaches
  // each choice of a turn, but not at the same moment: a choice that arrives
  // before this client awaits it (its die still rolling, a move still running)
  // waits for it, in order; choices of an earlier turn are dropped.
  void ReceivePieceChoice(int pieceId);
  // Names the choice awaited now, unique across the matches of a run (a rejoin
  // makes a new match controller): a client sends at most one choice per serial.
  int choiceSerial() const { return choiceSerial_; }

  // ====================================================================
  // Die presentation and side panel
  bool bStationeryDice = true;
  bool bSwitchToThrowingDiceIn3DOnNextTurn = false;
  std::vector<GameObject*> DiceSidePannelDisplay;  // one parent element per seat
  Template NumDiceSidePannelDisplay;                // one entry (carries a UiImage)
  std::vector<GameObject*> NumDiceSidePannelDisplayPool;
  std::vector<GameObject*> NumDiceSidePannelVisibleList;
  std::vector<std::string> DiceNumSpritesList;  // faces 1 ... 6

  // ====================================================================
  // Highlighting
  Template PieceHeighlighter;
  std::vector<GameObject*> PieceHeighlighterList;  // four, one per `pieceId`
  Template PermanentHeighLighter;                  // the marker ring
  bool bPermanentHeighLighterColorfull = true;
  GameObject* MiddleDome = nullptr;  // carries a RendererTint

  // ====================================================================
  // Temporary protection (blocks)
  std::vector<int> TemporaryProtectedGlobalPositions;
  std::vector<int> TemporaryProtectedCorrespondingPlayerIndex;
  Template TemporaryProtectedPositionsEffect;
  std::vector<GameObject*> TemporaryProtectedPositionsEffectList;

  // ====================================================================
  // Match UI
  std::vector<PlayerUIDisplay> playerUIDisplays;  // four, one per seat
  float PlayerTurnUIFadeTimeElapsed = 0.0f;
  std::vector<GameObject*> FinishPositionUIDisplay;  // four badges (UiImage)
  GameObject* GameEnd_Result_UI_Screen = nullptr;
  std::vector<GameObject*> GameEnd_StarsList;  // 0 and 2 side stars, 1 middle
  AudioClipPtr StarGainedSoundOnGameEnd;
  GameObject* Setting_HomeButton = nullptr;
  GameObject* MoveLudoPieceMessageUIObject = nullptr;
  GameObject* YourTurn_ThrowDiceMessageUIObject = nullptr;
  GameObject* HandGustureHelpObject = nullptr;
  ParticleEffect* PieceFinishParticleEffect = nullptr;
  bool bSettingMenuActive = false;
  bool bNewTurn = true;

  // Chat and emoji: shown by the chat display (its fields and routines live there);
  // these forward to it. Without a display: a log line, nothing shown.
  MatchChatDisplay* chatDisplay = nullptr;
  bool ShowChat(int index, const std::string& inchat);
  bool ShowEmojies(int Playerindex, const std::string& sprite, const std::string& Texture);
  // Shows the lines and emoji the network manager held while the match was not yet
  // placed, those younger than the display time; the rest are dropped.
  void ShowHeldChat();

  // Rockets
  std::vector<std::string> rocketAndIconAddresses;
  Template RocketIconUIButton;
  GameObject* RocketUIParent = nullptr;
  float RocketRemoteLaunchInfoSendInterval = 0.5f;
  bool bAimingRocket = false;

  // Camera and views (behaviour in src/seats/camera)
  bool bIs2D = true;
  bool bDynamic2D = false;
  bool bIsSwitching2D3D = false;
  GameObject* button_2dView_Image = nullptr;
  GameObject* toggle_2dView = nullptr;
  bool bPlayCameraShake = true;
  float CameraShakeDistanceRight = 2.3f;
  float CameraShakeDistanceUP = 2.3f;
  Vector2 CameraShakeInterval{1.2f, 3.6f};
  bool bInitialCameraAnimationPlaying = false;
  float InitialCameraAnimTimeElapsed = 0.0f;
  bool initialCameraSetUp = true;
  std::vector<GameObject*> Walls;
  bool bWallsDisabled = false;

  // Overlap number display (stack badges)
  Template OverlapPiecesNumberDisplayPrefeb;
  std::vector<GameObject*> OverlapPiecesNumberDisplayInstancesPool;
  std::vector<GameObject*> OverlapPiecesNumberDisplayInstancesInUse;
  std::vector<std::string> OverlapPiecesNumberDisplaySprites{"1", "2", "3", "4"};

  // Loaded assets of this scene, released when it ends.
  std::vector<HeldAsset> sceneLoadHandles;

  // ====================================================================
  // Set-up and shared services (LudoGameMode_Setup.cpp)
  void Start() override;
  void OnDestroy() override;
  void CreateOfflinePlayer(int playerIndex, bool IsAI);
  void SetLudoPieceCutPosition(int index, int position, bool bUpdateOnServer);
  void SetLudoPieceStateUpdate(int index, int position);
  std::vector<int>& GetLudoPiecesGlobalPostionList() { return ludoPiecesGlobalPositions; }
  void RemoveLudoPieceGlobalPosition(int index, int NumberOfItemsToRemove);
  static SeatController* GetCurrentPlayersScript();
  void PlaySFXSound(const std::vector<AudioClipPtr>& clip, const Vector3& Location,
                    const Vector2& PitchRandomRange, bool bSecondary, float Volume,
                    float VolumeRandomBy);
  void PlaySFXSound(const AudioClipPtr& clip, const Vector3& Location,
                    const Vector2& PitchRandomRange, bool bSecondary, float Volume,
                    float VolumeRandomBy);
  void SettingOpen();
  void SettingClose();
  void OnSetting_HomeButton();  // bound to `Setting_HomeButton`
  void StartLudoGame();
  // Development keys: T time scale 100, R 1, E halves it, S 0.
  void DevelopmentKey(char key);
  SeatController* SeatAt(int playersIndexEntry) const;  // controller of PlayersIndex[i]
  Random& Rng() { return random ? *random : Random::Global(); }

  // ====================================================================
  // Turn cycle and dice draw (LudoGameMode_Turns.cpp)
  void PlayerCanStartTurn();
  void NextPlayerTurn();
  void RepeatPlayerTurn();
  void SetNextTurn();
  void UpdatePlayerTurnAndDiceNum();
  bool ShouldRollOneDiceNum();
  void ClampNewPlayerTurnInValidRange();
  void ResetDiceToActivePlayer(int lIndex);
  int CurrentDiceNum() const;
  void StartTurnTimer();
  void StopTurnTimer();
  int SelectAiPieceToMove(int diceNum);
  const int& lastDrawnDiceNum = turn_.lastDrawnDiceNum;
  // Tools and tests: replaces the weighted draw's result (called once per draw with
  // it); the draw's bookkeeping (bonus throw on a six, running totals) uses the
  // returned number, clamped to 1..6.
  std::function<int(int drawn)> drawnNumberOverride;
  void StopIStartAiTurnCorotine();
  // This device draws the numbers and decides whose turn is next: always offline,
  // online only the arbiter ("sudo-server") client. (Every client counts the bonus
  // throws owed, so that a new arbiter carries them on.)
  bool ArbiterHere() const { return !bOnline || (network && network->IsSudoServer()); }
  // The seat is played on this device: every seat offline, online the local player's.
  bool IsPlayedHere(const SeatController& seat) const {
    return !bOnline || (network && network->IsLocalPlayersSeat(seat));
  }
  // Whether three or four seats play (rotation 0, 2, 1, 3).
  bool UsesTrackRotation() const;

  // ====================================================================
  // Match commands (LudoGameMode_Commands.cpp)
  // Issue: the one way into the turn state. Offline the command is dispatched at
  // once; online it goes to `commandLink`, and what comes back is dispatched.
  // Returns whether it was applied (online: whether it was sent).
  bool Issue(const MatchCommand& command);
  // Checks a command against the table, the phase, the seat on turn and the turn
  // count, then applies it. A refused command is logged and changes nothing.
  bool Dispatch(const MatchCommand& command);
  // A command about the seat on turn at the current turn count.
  MatchCommand Command(MatchCommandKind kind, CommandIssuer issuer, int value = 0) const;
  // Shorthands for the commands the seats, the die and the timer issue.
  bool IssueThrowDie(CommandIssuer issuer);
  bool IssueDieAtRest(int number);
  bool IssueChoosePiece(CommandIssuer issuer, int pieceId);
  bool IssueEndTurn(CommandIssuer issuer, bool moved);
  bool IssueTimerExpired(ETurnTimerState expired);
  int RefusedCommands() const { return refusedCommands_; }
  // Observer (tools, tests): every command applied.
  std::function<void(const MatchCommand&)> onCommandApplied;
  MatchCommandLink* commandLink = nullptr;
  // Seconds between the die's rest and the legal-move check (0: at once).
  double legalMoveCheckDelay = 0.3;

  // Whether the piece of the seat on turn may move with `number` now: it can use
  // the number, and a track piece does not land on another seat's block.
  bool PieceCanMove(const SeatController& seat, int pieceId, int number) const;
  // The stored-number rules before the legal-move check: the third six in a row,
  // spending the stored numbers oldest first, a freshly stored six. Returns the
  // number to move with, or 0 when the throw ends without a move.
  int NumberForMove(int diceNumber);
  // The human choice is awaited with `number` (highlight, prompt and choice timer
  // are the seat's); the phase and the timer state change here.
  void AwaitPieceChoice(SeatController& seat, int number);
  // A piece finished (`bFinished`) or cut one: the seat on turn owes one more throw,
  // and the stored numbers are no longer spent. `bLastCut`: the last piece of a cut.
  void GrantBonusThrow(bool bFinished, bool bLastCut);
  // A seat's fourth piece finished: its place in the standings (the next place, or
  // `rank` when a restored state gives it). Returns the place.
  int SeatFinishedAllPieces(int seat, int rank = 0);
  // The seat leaves at the next turn end (a RemoveSeat command, a restored seat
  // that had left); the removals are applied by RemoveTimedUpPlayers.
  void QueueSeatRemoval(int seat);
  // Every queued seat leaves: its record is abandoned, its pieces take their
  // leaving values, its seat object goes; the match ends when one seat is left.
  void RemoveTimedUpPlayers();
  void RemovePlayer(int p);
  // The next turn, 0.2 s after a turn end offline, the next frame online.
  void ScheduleNextPlayerTurn();
  // Online: this device reported the end of the turn (`CmdServerEndTurn`).
  void MarkTurnEndReported() { turn_.bPlayerTurnEndedThisTurn = true; }
  // The countdown the timer shows (count 1 at the start, one up a second).
  void SetTurnTimerCountdown(bool active, int count);
  // Tools and tests: replaces the number drawn for the turn under way (the bonus
  // throw owed for a six and the running total follow the new number).
  void ReplaceDrawnNumber(int number);
  MatchTurnState TurnStateCopy() const { return turn_; }
  // Puts a whole turn state (set-up hooks, tools, tests, a rejoining device). The
  // seats' turn flags follow the restored phase.
  void RestoreTurnState(const MatchTurnState& state);

  // ====================================================================
  // UI state: side panel, turn display, highlighters, hints (LudoGameMode_UI.cpp)
  void SetDiceSidePannelDisplay(int dmv);
  void RemoveDiceNumFromSidePannel();
  void ClearSidePannel();
  void ResetDiceNumSidePannelDisplayAfterReconnect();
  void OnPlayerTurnEndUI();
  void SetLudoPiecesBlinking(bool bStart);
  void DisableSelectionHeighLighters();
  void ShowDiceThrowHandGuesture();
  void StopDiceThrowHandGuesture();
  void Toggle_bShowHelperHint_HandGuestures(bool toggle);
  // The hand hint's way of moving, fixed when it starts.
  enum class HandHintMode { None, StationaryDie, Thrown2D, Thrown3D };
  HandHintMode handHintMode = HandHintMode::None;
  Vector3 handHintScale{1.0f};
  Vector2 handHintScreenPoint{0.0f};
  // Screen of the hints (pixels) and the projection of a world point onto it;
  // set by the camera layer. Without a projection the die counts as centred.
  Vector2 screenSize{1080.0f, 2340.0f};
  // Where a stationary die waits for a human seat played here: the die's centre
  // spot, at the sizes the die has there (3D / 2D).
  static inline const Vector3 kStationaryDieWaitSpot{1.5f, 80.0f, -4.0f};
  static constexpr float kDieScaleAtCentre3D = 700.0f;
  static constexpr float kDieScaleAtCentre2D = 900.0f;
  std::function<Vector2(const Vector3&)> worldToScreenPoint;

  // ====================================================================
  // Blocks and stack badges (LudoGameMode_Blocks.cpp)
  void Instantiate_TemporaryProtectedPositionsEffect(const Vector3& pos);
  void Remove_TemporaryProtectedPositionsEffect(int index);
  void OverlapPiecesNumberDisplay();
  void ClearOverlapPiecesNumberDisplay();

  // ====================================================================
  // Game end and standings (LudoGameMode_GameEnd.cpp)
  int RemainingPlayingPlayer() const;
  void ShowFinishPositionUI(int plrIndx, int finishPosition);
  void GameEnd(bool bAllDisconnected);
  void GameEnd_GoToMainMenuFromEndScreen();
  void OnAdClosed();
  int lastRewardIndex = -1;  // index handed to the rewards layer

 private:
  MatchTurnState turn_;
  int refusedCommands_ = 0;
  // The one place the phase changes; it also sets the seats' turn flags.
  void SetPhase(TurnPhase next);
  void SyncSeatTurnFlags();
  std::string CheckAgainstState(const MatchCommand& command) const;
  void ApplyThrowDie(const MatchCommand& command);
  void ApplyDieAtRest(const MatchCommand& command);
  void ApplyChoosePiece(const MatchCommand& command);
  void ApplyEndTurn(const MatchCommand& command);
  void ApplyTimerExpired(const MatchCommand& command);
  void FinishTurn(SeatController& seat);
  void SpendNextStoredNumber(SeatController& seat, bool removeFromPanel);
  Routine ILegalMoveCheck(int number, int turn);
  Routine IWaitThenNextPlayerTurn();
  Routine CheckGameStart();
  Routine SpawnPlayerAndPiecesAndDice();
  Routine CheckGameInitiailezedForAllPlayers();
  Routine IWaitReceivePlayerTurn(int turn, int diceNum);
  Routine DisconnectedPlayerCoolDownTimer();
  Routine IReattachReconnectedPlayers();
  Routine ReconnectingReconnectStopTimer();
  void StartRejoin();
  void ResolveGameStateUpdate(const std::vector<int>& positions);
  bool IsListed(const std::unique_ptr<std::vector<int>>& list, int seat) const;
  void AttachOnlineSeat(int s);
  std::set<int> initialisedSeats_;
  std::unique_ptr<std::vector<int>> reattachPending_;  // seats back, not yet re-attached
  std::deque<int> relayedChoices_;
  int relayedChoicesTurn_ = -1;
  int choiceSerial_ = 0;
  static inline int lastChoiceSerial_ = 0;
  Routine PlayerTurnStart();
  Routine GlowOnPlayerTurn();
  Routine IHandGesture();
  Routine ShowStars(int rewardIndex);
  Routine LeaveFinishedMatch();
  // Online, this device's player finished while others play on: it leaves once the
  // turn it finished in has ended everywhere (the next turn came, or as the
  // arbiter every report is in), so no slower device is still replaying it.
  bool bLeavingFinishedMatch_ = false;
  bool bFinishedTurnEnded_ = false;
 public:
  // The arbiter whose match ended here (or that gets the role after it ended): the
  // last positions, and the end of the match when at most one seat still plays.
  void ReportEndToServer(bool bAllDisconnected);
 private:
  void IncrementPlayerTurn();
  void StartGlowOnPlayerTurn();
  void MapRotationToPlayerTurn();
  void BuildLocalCustomResources(int seatKey);
  Ref<NetworkManagerLink> nmAlive_;  // the manager may go first when the app shuts down
};

}  // namespace ludo
