/*
 * Lets a match run its online paths inside one process, with fixed answers in place of a
 * connection. Queries return constants or echo their argument, and the commands have empty bodies,
 * so no reply comes back and a test has to bring about any effect a reply would have had. The one
 * method that changes state is CmdDisconnectedPlayersTimesUp, which fills timesUp for the test to
 * read afterwards.
 */
#pragma once
// An online link for match tests: this device arbitrates, every seat has a live
// connection, and every message goes nowhere. The seats whose away time ran out
// here are recorded.
#include <string>
#include <utility>
#include <vector>

#include "match/MatchSeams.h"

namespace ludo::testing {

struct QuietArbiterNetwork : MatchNetwork {
  std::vector<int> timesUp;  // CmdDisconnectedPlayersTimesUp, in order

  bool IsSudoServer() const override { return true; }
  // No seat counts as local, although this device arbitrates for them all.
  bool IsLocalPlayersSeat(const SeatController&) const override { return false; }
  bool HasLiveConnection(int) const override { return true; }
  // Turn and connection numbers coincide here: turn 2 is connection 2.
  int ConnectionPlrIndex(int playerTurn) const override { return playerTurn; }
  void CmdUpdatePlayerTurn(int, int) override {}
  void CmdMoveSelectedLudoPiece(SeatController&, int) override {}
  void CmdServerEndTurn(SeatController&, int) override {}
  void CmdGameEnded() override {}
  void PlayersEndedTurns() override {}
  void SetOfflineScene(const std::string&) override {}
  void CmdPlrsThrowDice(SeatController&, int, const Vector3&, const Quaternion&, const Vector3&, float, const Vector3&,
                        const Vector3&) override {}
  void CmdSetPieceGlobalPositionOnServer(const std::vector<int>&, const std::vector<int>&) override {}
  std::vector<std::pair<int, GameObject*>> PlayerObjects() const override { return {}; }
  bool IsLocalPlayerObject(const GameObject&) const override { return false; }
  void BindSeat(GameObject&, SeatController&) override {}
  void CmdCheckPlayerGameInitialized() override {}
  void CmdGameInitialised() override {}
  void LeaveMatch(const std::string&) override {}
  // Repeats are kept, so a seat reported twice shows up as two entries, for example 1, 1.
  void CmdDisconnectedPlayersTimesUp(int seat) override { timesUp.push_back(seat); }
  void CmdCheckPlayerEndedTurn(int) override {}
  void CmdUpdateReconnectedPlayerGameState(const std::vector<int>&, const std::vector<int>&, const std::vector<int>&,
                                           int, const std::vector<int>&, int) override {}
  void CmdStartReconnectingSetup() override {}
  void CmdReconnectUpdateResolved() override {}
  void DropConnection() override {}
  void CmdSendChatToOtherPlayers(int, const std::string&) override {}
  void CmdSendEmojiesToOtherPlayers(int, const std::string&, const std::string&) override {}
};

}  // namespace ludo::testing
