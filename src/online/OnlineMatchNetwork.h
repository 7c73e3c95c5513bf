#pragma once
// The online match as the match controller sees it: its queries about seats and
// connections, and the messages it sends, on this client's player objects.
// Owned by the network manager; the match takes it when it starts online.
#include "match/MatchSeams.h"
#include "platform/net/Messages.h"

namespace ludo {

class LobyPlayerScript;
class NetworkManagerSvrsScript;

class OnlineMatchNetwork : public MatchNetwork {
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

 private:
  // The player object that sends a seat's message: the seat's own when it is this
  // client's, else this client's (only an owner may send on an object).
  LobyPlayerScript* SenderFor(const SeatController& seat) const;
  LobyPlayerScript* Local() const;
  bool SendOnLocal(const NetMessage& message) const;
  NetworkManagerSvrsScript& nm_;
};

}  // namespace ludo
