#pragma once
// The small interfaces the match controller needs of folders that come after it
// (seats, dice, camera, timer, online, audio, chat, haptics, rewards). The folder order is board -> match -> seats -> dice -> online: the
// match declares what it calls here and the later folders implement it, so no
// include ever points forward. See docs/match.md for the map.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Runtime.h"

namespace ludo {

class LudoGameMode;
class LudoPieceBehaviour;
class ColorBlinking;
class MatchDice;
enum class ETurnTimerState : int;

// --- the seat controller (implemented by PlayerScript, src/seats)
// Holds the seat fields the match and the pieces read and write, and declares
// the seat operations the turn cycle and the movement call.
class SeatController : public Component {
 public:
  // Pieces of the seat in `pieceId` order (objects carrying a LudoPieceBehaviour).
  std::vector<GameObject*> ludoPiecesListOffline;
  MatchDice* localDicebehaviour = nullptr;
  // The seat's view of the turn, set by the match from its phase whenever it
  // changes: on turn and playing (`isMyTurn`), a throw awaited, a human piece
  // choice awaited with the number it will use.
  const int& diceMoves = turnFlags_.diceMoves;
  const bool& bPlayerCanSelectPieceForAction = turnFlags_.canSelectPiece;
  const bool& bCanRollDice = turnFlags_.canRollDice;
  const bool& isMyTurn = turnFlags_.isMyTurn;
  // The four counters add up to 4 while the seat plays.
  int piecesOnHold = 4;
  int piecesOnField = 0;
  int piecesOnEndLine = 0;
  int piecesFinished = 0;
  bool bHasGameStarted = false;
  bool bIsAI = false;
  std::vector<ColorBlinking*> PermanentHeighlighterList;  // marker rings, `pieceId` order
  Vector3 PermanentHeighlighterDefaultScale{1.0f};
  LudoGameMode* _ludoGameMode = nullptr;
  int _PlayerIndex = -1;  // seat index; -1 until set
  // Online: the networked player object playing this seat (null offline, or while
  // the seat has no live connection).
  Ref<GameObject> playerObject;
  bool bFreeCamOfflineOnAI = false;
  GameObject* cam = nullptr;  // the match camera object (null headless)
  // The movable-track list: `pieceId`s of this seat's track pieces whose landing
  // square is not another seat's block; rebuilt for every dice number.
  std::vector<int> PieceNotOverlapingTemporarySafeZones;

  int PlayerIndex() const { return _PlayerIndex; }
  void SetPlayerIndex(int index) { _PlayerIndex = index; }
  // The piece with this `pieceId`, or null.
  LudoPieceBehaviour* Piece(int pieceId) const;

  // --- turn
  virtual void SetMyTurn() = 0;
  virtual void CheckPlayerCanSelectPieceForAction(int dMv) = 0;
  virtual void TCmdMyTurnIsOver() = 0;
  virtual void MyTurnIsOver() = 0;
  virtual void RpcMyTurnIsOver() = 0;
  // --- lifecycle and pieces
  virtual void PlayerSpawnLudoPiecesOffline(int a) = 0;
  virtual void SetDefaultParameters() = 0;
  virtual void SetMyLayer(int layer) = 0;
  virtual void UpdatePermanentHeighlighterRotationSpeed(bool bIncrease) = 0;
  virtual void RemoveLudoPieces() = 0;
  // --- match camera of this seat (built with the camera)
  virtual void SetCamValue(int index) = 0;
  virtual void DiceSaveCameraHalfFOV() = 0;
  virtual void SetCamaeraToViews(bool bLerp, bool bTop) = 0;

 private:
  friend class LudoGameMode;
  struct TurnFlags {
    int diceMoves = 0;
    bool canSelectPiece = false;
    bool canRollDice = false;
    bool isMyTurn = false;
  } turnFlags_;
};

// --- the die (implemented by DiceBehaviour, src/dice)
// The operations the turn cycle and the legal-move check call, and the die
// fields they read. The number itself is always drawn by the match.
class MatchDice : public Component {
 public:
  int diceNum = 1;                       // the number the die is to show
  bool bDiceAtCenterAfterThrow = false;
  float diceCenterRotTimeElapsed = 0.0f;
  bool bClientPlayerCenterCameraEnd = false;
  // Half the camera's field of view and the camera centre height, pushed by the
  // local seat's camera (`DiceSaveCameraHalfFOV`); the die adapter copies them on.
  float cameraHalfFOV = 0.0f;
  float camHeight = 0.0f;
  LudoGameMode* ludoGameMode = nullptr;  // set by the match when it creates the die
  SeatController* LocalPlayerScript = nullptr;
  // Die skin of the seat on turn: the die shows its own look when none.
  GameObject* CurrentDiceSkin = nullptr;
  bool bOwnRendererEnabled = true;
  std::function<void(const Contact&)> skinContactCallback;

  virtual void RpcResetDiceSize() = 0;
  virtual void RpcSetDicePositionAndQuat(const Vector3& position, const Quaternion& rotation) = 0;
  virtual void StartAutomaticRotationBeforeThow() = 0;
  virtual void StopAutomaticRotationBeforeThow() = 0;
  virtual bool IsAutomaticallyRotating() const = 0;
  virtual void RotateDiceToDiceNumAtCenter(int dMv, bool bStart) = 0;
  virtual void StopDiceRotationToDiceNumAtCenter() = 0;
  virtual bool IsRotatingToDiceNumAtCenter() const = 0;
  virtual void RollDice(const Vector3& direction, float strength, const Vector3& torque,
                        const Vector3& right) = 0;
  virtual void StationeryDiceJuggleAndThrow() = 0;
};

// --- the computer opponent's throw driver (AIBrain, src/seats)
class AiTurnDriver : public Component {
 public:
  virtual void StartAiTurn(int inPlayerTurn, GameObject* inPawn, bool inbOnline) = 0;
  virtual void StopIStartAiTurnCorotine() = 0;
  // Where a computer seat's die is put before a 3D throw.
  virtual Vector3 CalculateAi3D_DiceThrowLocation() = 0;
};

// --- the computer opponent's move chooser (`SelectAiPieceToMove`, src/seats)
class AiPieceChooser {
 public:
  virtual ~AiPieceChooser() = default;
  // `pieceId` to move with `diceNum` for the seat at `playerTurn`; negative for none.
  virtual int SelectAiPieceToMove(LudoGameMode& match, int diceNum) = 0;
};

// --- the turn timer's countdown (TurnTimer, src/seats)
class TurnTimerDriver {
 public:
  virtual ~TurnTimerDriver() = default;
  virtual void StartTurnTimer(LudoGameMode& match) = 0;
  virtual void StopTurnTimer(LudoGameMode& match) = 0;
  // The match accepted the timer's expiry (`TimerState` now says which phase ran
  // out): the automatic throw or move, as the match's mode allows.
  virtual void PlayOnTimeUp(LudoGameMode& match, ETurnTimerState expired) = 0;
};

// --- the match camera's controller-wide operations (src/seats/camera)
class MatchCameraDirector {
 public:
  virtual ~MatchCameraDirector() = default;
  virtual void InitalCameraAnimation(LudoGameMode& match) = 0;
  virtual void StartCameraShake(LudoGameMode& match) = 0;
  // The 2D/3D view switch (ignored while a switch is gliding) and the board
  // walls (off while a die flies in the 3D view). Without a camera: nothing.
  virtual void SwitchTo3DView(LudoGameMode& /*match*/, bool /*bIn3D*/) {}
  virtual void SetWallCollision(LudoGameMode& /*match*/, bool /*bCol*/) {}
};

// --- online: where issued match commands go. The link sends them to the game
// server; what the server relays comes back through LudoGameMode::Dispatch.
struct MatchCommand;
class MatchCommandLink {
 public:
  virtual ~MatchCommandLink() = default;
  virtual void Send(const MatchCommand& command) = 0;
};

// --- online: every message and query the match sends or asks (the online layer)
class MatchNetwork {
 public:
  virtual ~MatchNetwork() = default;
  virtual bool IsSudoServer() const = 0;
  // The seat's networked player object is this device's local player.
  virtual bool IsLocalPlayersSeat(const SeatController& seat) const = 0;
  // The seat at `playerTurn` has a live connection; its player's `plrIndex`.
  virtual bool HasLiveConnection(int playerTurn) const = 0;
  virtual int ConnectionPlrIndex(int playerTurn) const = 0;
  virtual void CmdUpdatePlayerTurn(int playerTurn, int diceNum) = 0;
  virtual void CmdMoveSelectedLudoPiece(SeatController& seat, int pieceId) = 0;
  virtual void CmdServerEndTurn(SeatController& seat, int PlayerTurnCount) = 0;
  virtual void CmdGameEnded() = 0;
  virtual void PlayersEndedTurns() = 0;
  // The scene the networking layer loads when the client connection stops.
  virtual void SetOfflineScene(const std::string& sceneName) = 0;

  // The local seat threw: its die's start and the throw (type: 0 2D, 1 3D,
  // 2 stationary), replayed by every other client.
  virtual void CmdPlrsThrowDice(SeatController& seat, int throwType, const Vector3& diceLoc, const Quaternion& diceRot,
                                const Vector3& direction, float strength, const Vector3& torque,
                                const Vector3& right) = 0;
  // The arbiter's turn end: the pieces that moved in the turn (keys, positions).
  virtual void CmdSetPieceGlobalPositionOnServer(const std::vector<int>& keys, const std::vector<int>& positions) = 0;

  // --- start-up
  // The match's player objects this client holds, each with its seat (plrIndex).
  virtual std::vector<std::pair<int, GameObject*>> PlayerObjects() const = 0;
  virtual bool IsLocalPlayerObject(const GameObject& playerObject) const = 0;
  // Links a seat and its player object both ways.
  virtual void BindSeat(GameObject& playerObject, SeatController& seat) = 0;
  // The arbiter asks every client whether its match scene is ready; a ready
  // client answers (CmdGameInitialised) on its own player object.
  virtual void CmdCheckPlayerGameInitialized() = 0;
  virtual void CmdGameInitialised() = 0;
  // The match cannot go on here (its players never all arrived): leave it.
  virtual void LeaveMatch(const std::string& why) = 0;

  // --- disconnection and rejoining
  // Arbiter: seat `seat` has been away too long.
  virtual void CmdDisconnectedPlayersTimesUp(int seat) = 0;
  // Arbiter: the reports of this turn do not add up; every client reports again.
  virtual void CmdCheckPlayerEndedTurn(int playerTurnCount) = 0;
  // Arbiter at a turn's end: the state for the rejoined seats (the moved pieces
  // too when there are any); an empty dice list travels as absent.
  virtual void CmdUpdateReconnectedPlayerGameState(const std::vector<int>& keys, const std::vector<int>& positions,
                                                   const std::vector<int>& seats, int playerTurnCount,
                                                   const std::vector<int>& diceNumbers, int diceNum) = 0;
  // A rejoining client: its seats are placed; it asks for its seat back.
  virtual void CmdStartReconnectingSetup() = 0;
  virtual void CmdReconnectUpdateResolved() = 0;
  // The rejoin got no state in time: the connection is dropped (the reconnect
  // button takes over).
  virtual void DropConnection() = 0;
  // This device's player finished while others play on: it leaves the match (on
  // purpose: no reconnect button; its result stays on screen).
  virtual void LeaveAfterFinishing() {}
  // Messages of this device the server has not acknowledged yet.
  virtual bool SendsPending() const { return false; }

  // --- chat and emoji of the local player (already shown here), to the others
  virtual void CmdSendChatToOtherPlayers(int seat, const std::string& line) = 0;
  virtual void CmdSendEmojiesToOtherPlayers(int seat, const std::string& sprite, const std::string& texture) = 0;
};

// --- in-match chat and emoji (MatchChat, src/frontend): the bubbles beside the seats
class MatchChatDisplay {
 public:
  virtual ~MatchChatDisplay() = default;
  static constexpr int kShowSeconds = 5;  // a line's or an emoji's display time
  // Online, bound by the online layer: send the local player's line or emoji (already
  // shown here) to the other devices. Unbound (offline): nothing is sent.
  std::function<void(int seat, const std::string& line)> sendChat;
  std::function<void(int seat, const std::string& sprite, const std::string& texture)> sendEmoji;
  // Shows a line or an emoji beside seat `index` for five seconds; received values are
  // checked first (a seat not in the match, an empty or over-long line, an unknown
  // emoji: refused with a log line, nothing shown). Returns whether it was accepted.
  virtual bool ShowChat(int index, const std::string& inchat) = 0;
  virtual bool ShowEmojies(int Playerindex, const std::string& sprite, const std::string& Texture) = 0;
  // The seat left the match: its line and emoji go at once.
  virtual void ClearSeat(int index) = 0;
};

// --- haptics (the settings' haptic feedback)
enum class HapticPulse { Light, Medium, Hard };
class HapticsOutput {
 public:
  virtual ~HapticsOutput() = default;
  virtual void Pulse(HapticPulse pulse) = 0;
};

// --- rewards screen (src/progression): `EndScreenRewards.RewardDrop(index)`
class RewardsDrop {
 public:
  virtual ~RewardsDrop() = default;
  virtual void RewardDrop(int rewardIndex) = 0;
};

}  // namespace ludo
