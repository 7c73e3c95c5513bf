#pragma once
// A scripted protocol client for tests and tools (not the game): one connection
// with its own runtime, which records every call the server makes and, when
// `autoLobby` is on, answers the lobby's requests the way the game's client does
// (player info, profile, custom resources), so a script can go from a search
// to a started match in a few lines.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/NetEndpoint.h"
#include "platform/scene/Runtime.h"

namespace ludo::proto {

struct Received {
  NetId object = kNoNetId;  // the object it was called on
  NetMessage message;
};

class ProtoClient {
 public:
  ProtoClient();
  ~ProtoClient();

  bool Connect(const std::string& host, uint16_t port);
  void Stop();
  void Pump() { client_.Service(0); }
  bool connected() const { return client_.isConnected(); }
  NetClient& net() { return client_; }
  NetPlayer* own() const { return client_.localPlayer(); }

  // A command on our own object; false when refused before leaving.
  bool Send(MessageId id, std::vector<FieldValue> args = {});
  int Count(MessageId id) const;
  const Received* Last(MessageId id) const;
  void Clear() { received_.clear(); }

  // The lobby as the game answers it.
  bool autoLobby = true;
  PlayerInfo info;                // gameType is set from the search
  std::string name = "Player", picture = "pic", resources = "Dice%Dices/default^";
  int32_t level = 1;

  // Learned from the servers.
  uint16_t gameServerPort = 0;    // TargetGetGameServer / ...FromPass
  int32_t privateMatchIndex = -1; // TargetGetPrivateGameServerInfoFromPass
  std::string privateUrl;         // TargetSendPrivateServerURL
  std::string token;              // TargetConnectedServerPass
  std::optional<Match> match;     // TargetBeginMatch, TargetUpdate...GameState
  int seat = -1;                  // RpcSetPlayerIndex on our own object
  bool arbiter = false;           // the role messages
  bool notFound = false;          // TargetMatchNotFount

 private:
  void OnCall(const NetCall& call);
  Runtime runtime_;
  NetClient client_;
  std::vector<Received> received_;
};

}  // namespace ludo::proto
