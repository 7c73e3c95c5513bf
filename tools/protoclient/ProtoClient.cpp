/*
 * Routes the calls a server can make into one handler, OnCall, and sends commands back over the
 * same connection. OnCall first records the call, then copies the values a script needs into
 * public fields, and last, with autoLobby on, answers lobby requests through Send. Count and Last
 * search that record, which grows until Clear.
 */
#include "protoclient/ProtoClient.h"

namespace ludo::proto {

using enum MessageId;

ProtoClient::ProtoClient() : client_(runtime_) {
  for (const MessageSpec& row : MessageTable()) {
    if (row.direction == Direction::ToServer) continue;
    client_.SetHandler(row.id, [this](const NetCall& c) { OnCall(c); });
  }
}

ProtoClient::~ProtoClient() = default;

bool ProtoClient::Connect(const std::string& host, uint16_t port) { return client_.Connect(host, port); }

void ProtoClient::Stop() {
  if (client_.state() != NetClient::State::Stopped) client_.Stop();
}

// Without a local player the command is dropped and the result is false.
bool ProtoClient::Send(MessageId id, std::vector<FieldValue> args) {
  NetPlayer* p = own();
  return p && p->SendCommand(NetMessage(id, std::move(args)));
}

int ProtoClient::Count(MessageId id) const {
  int n = 0;
  for (const Received& r : received_) n += r.message.id() == id;
  return n;
}

// Searches from the newest call back. The pointer refers into received_, so use it before another
// call is recorded or Clear runs.
const Received* ProtoClient::Last(MessageId id) const {
  for (auto it = received_.rbegin(); it != received_.rend(); ++it) {
    if (it->message.id() == id) return &*it;
  }
  return nullptr;
}

void ProtoClient::OnCall(const NetCall& call) {
  const NetMessage& m = call.message;
  received_.push_back({call.object.netId(), m});
  const bool mine = call.object.isLocalPlayer();
  switch (m.id()) {
    case TargetGetGameServer: gameServerPort = static_cast<uint16_t>(m.Int(0)); break;
    case TargetGetPrivateGameServerInfoFromPass:
      gameServerPort = static_cast<uint16_t>(m.Int(0));
      privateMatchIndex = m.Int(1);
      break;
    case TargetSendPrivateServerURL: privateUrl = m.String(0); break;
    case TargetConnectedServerPass: token = m.String(0); break;
    case TargetMatchNotFount: notFound = true; break;
    case TargetBeginMatch: match = m.MatchRecord(0); break;
    case TargetUpdateGameState:
    case TargetUpdateFromEmptyGameState: match = m.MatchRecord(0); break;
    case RpcSetPlayerIndex:
    case TargetSetPlayerIndex:
      // An index set on another player's object is recorded but must not overwrite our seat.
      if (mine) seat = m.Int(0);
      break;
    case TargetSetSudoServerMatch:
    case TargetSetSudoServerMatchUpdates: arbiter = true; break;
    case TargetSetNonSudoServerMatch: arbiter = false; break;
    default: break;
  }
  // Answering only for our own object keeps us from replying to requests made on other players'
  // objects.
  if (!autoLobby || !mine) return;
  switch (m.id()) {
    case TargetSendPlayerInfo: {
      // The flag is set on a copy, so the script's info stays as it was.
      PlayerInfo i = info;
      i.bPlayerInfoUpdated = true;
      Send(CmdReceivePlayerInfo, {std::optional<PlayerInfo>(i), own()->identity()});
      break;
    }
    case TargetGetPlayerProfileData: Send(CmdReceivedPlayerProfileData, {name, picture, level}); break;
    // The request's first two integers go back unchanged, ahead of our resource string.
    case TargetSendCustomResources: Send(CmdGetCustomResources, {m.Int(0), m.Int(1), resources}); break;
    default: break;
  }
}

}  // namespace ludo::proto
