#pragma once
// The networked player object of the client (made by the client's player
// factory for every object the server shows it) and the client side of the
// lobby: the set-up request on connect, player info 2 s after the server asks,
// the 25 s wait for the match to begin, profiles, custom resources, seat
// indices, and the match scene's load once every profile and picture is in,
// checked once a second and given up after LoadSceneWaitLimit seconds (a
// private room first shows its full seats for PrivateRoomStartHold seconds).
#include <string>
#include <vector>

#include "platform/net/NetEndpoint.h"
#include "platform/net/Records.h"

namespace ludo {

class NetworkManagerSvrsScript;
class SeatController;

class LobyPlayerScript : public NetPlayer {
 public:
  NetworkManagerSvrsScript* NMSvrScript = nullptr;
  PlayerInfo playerInfo;
  int plrIndex = -1;
  // The seat this player plays in the match scene (bound by the match's set-up).
  SeatController* playerScript = nullptr;

  double PlayerInfoDelay = 2.0;
  double MatchStartWait = 25.0;  // real seconds
  double LoadSceneCheckInterval = 1.0;
  // The scene-load check waits at most this long for profiles and pictures,
  // then leaves the match and goes back to the main menu.
  double LoadSceneWaitLimit = 30.0;
  // A private room's seats stay on screen this long once the match has begun.
  double PrivateRoomStartHold = 2.0;

  // Sets the lobby's handlers on the client (they reach the object called on).
  static void RegisterHandlers(NetClient& client);

  void OnCreate() override;
  // The match must not keep an object that is gone as a seat's connection.
  void OnDestroy() override;
  void OnStartClient() override;
  void PlayerStopMatchStartCoolDown();
  bool isWaitingForMatchStart() const { return IsRoutineRunning("MatchStartCoolDown"); }
  // The wait for the match to begin starts again (another seat's profile or
  // resources came: the lobby is filling).
  void RestartMatchStartWait();

 private:
  void OnMessage(const NetMessage& m);
  // The match's messages (LobyPlayerScript_Match.cpp).
  static const std::vector<MessageId>& MatchMessages();
  void OnMatchMessage(const NetMessage& m);
  void ReSendServerEndTurn(int playerTurnCnt);
  void GetPlayerInfo();
  // The seat count asked for: the menu's choice (two for a named room when none).
  int RequestedSeats() const;
  void TargetGetPrivateGameServerInfoFromPass(int port, int matchIndex, const std::string& ip);
  void TargetSendPrivateServerURL(const std::string& url);
  void TargetSendPlayerProfileData(const std::vector<PlayerProfileInfo>& profiles, int index);
  void TargetSendCustomResources(int currentPlrIndx, int matchIndex);
  void TargetRecieveCustomResources(int index, const std::string& text);
  void TargetBeginMatch(const Match& match);
  Routine IWaitGetPlayerInfo();
  Routine IMatchStartCoolDown();
  Routine IOnlineLoadScene();
};

}  // namespace ludo
