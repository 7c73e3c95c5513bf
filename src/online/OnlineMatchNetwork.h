#pragma once
// The online match as the match controller sees it: its queries about seats and
// connections, and the messages it sends, on this client's player objects.
// Owned by the network manager; the match takes it when it starts online.
#include <functional>

#include "match/MatchSeams.h"
#include "platform/net/Messages.h"
#include "seats/TurnTimer.h"

namespace ludo {

class LobyPlayerScript;
class NetworkManagerSvrsScript;

// Issued commands: a human's piece choice travels (CmdMoveSelectedLudoPiece) and
// is applied when the relay comes back to every client, the sender included;
// everything else every client applies itself (the automatic moves, the die at
// rest, the turn's end, the timer), since each runs the whole match.
class OnlineMatchNetwork : public MatchNetwork, public MatchCommandLink, public TurnTimerNetwork {
 public:
  explicit OnlineMatchNetwork(NetworkManagerSvrsScript& manager) : nm_(manager) {}

  bool IsSudoServer() const override;
  bool IsLocalPlayersSeat(const SeatController& seat) const override;
  bool HasLiveConnection(int playerTurn) const override;
  int ConnectionPlrIndex(int playerTurn) const override;
  void CmdUpdatePlayerTurn(int playerTurn, int diceNum) override;
  void CmdMoveSelectedLudoPiece(SeatController& seat, int pieceId) override;
  void CmdServerEndTurn(SeatController& seat, int PlayerTurnCount) override;
  void CmdGameEnded() override;
  void PlayersEndedTurns() override;
  void SetOfflineScene(const std::string& sceneName) override;
  void CmdSetPieceGlobalPositionOnServer(const std::vector<int>& keys, const std::vector<int>& positions) override;

  std::vector<std::pair<int, GameObject*>> PlayerObjects() const override;
  bool IsLocalPlayerObject(const GameObject& playerObject) const override;
  void BindSeat(GameObject& playerObject, SeatController& seat) override;
  void CmdCheckPlayerGameInitialized() override;
  void CmdGameInitialised() override;
  void LeaveMatch(const std::string& why) override;
  void CmdPlrsThrowDice(SeatController& seat, int throwType, const Vector3& diceLoc, const Quaternion& diceRot,
                        const Vector3& direction, float strength, const Vector3& torque,
                        const Vector3& right) override;

  void CmdDisconnectedPlayersTimesUp(int seat) override;
  void CmdCheckPlayerEndedTurn(int playerTurnCount) override;
  void CmdUpdateReconnectedPlayerGameState(const std::vector<int>& keys, const std::vector<int>& positions,
                                           const std::vector<int>& seats, int playerTurnCount,
                                           const std::vector<int>& diceNumbers, int diceNum) override;
  void CmdStartReconnectingSetup() override;
  void CmdReconnectUpdateResolved() override;
  void DropConnection() override;
  void LeaveAfterFinishing() override;
  bool SendsPending() const override;
  void CmdSendChatToOtherPlayers(int seat, const std::string& line) override;
  void CmdSendEmojiesToOtherPlayers(int seat, const std::string& sprite, const std::string& texture) override;

  // Runs after every binding of a seat to its player object, the first at the
  // match's set-up and each one after a rejoin (the rockets' set-up and their
  // re-announcement). Unset: nothing.
  std::function<void(SeatController& seat)> onSeatBound;

  // MatchCommandLink
  void Send(const MatchCommand& command) override;

  // TurnTimerNetwork
  bool bReconnectingDisconnectedGame() const override;
  bool IsReconnecting(int playerTurn) const override;
  bool HasPlayerObject(int playerTurn) const override;
  void CmdMoveDisconnectedPlayerTurnPiece(int pieceId) override;
  void CmdTurnTimerEnded(ETurnTimerState state, int playerTurn) override;
  void CmdTurnTimerEndedCallback(ETurnTimerState state) override;

 private:
  // The player object that sends a seat's message: the seat's own when it is this
  // client's, else this client's (only an owner may send on an object).
  LobyPlayerScript* SenderFor(const SeatController& seat) const;
  LobyPlayerScript* Local() const;
  bool SendOnLocal(const NetMessage& message) const;
  NetworkManagerSvrsScript& nm_;
  int sentChoiceSerial_ = -1;  // the awaited choice this client has answered
};

}  // namespace ludo
