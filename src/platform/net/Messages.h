#pragma once
// Every message the game sends, declared once: MessageCatalog.cpp holds one row
// per message with its direction, who may send it, its channel and its fields
// with their types and valid ranges. The encoder, the decoder (with every range
// check) and the dispatch (a handler slot per message id) all work from that
// table; no code switches on message ids.
//
// Adding a message: its name in LUDO_NET_MESSAGES below (the wire id is its
// position: append, never reorder), a field array and a row in
// MessageCatalog.cpp, in the same order. docs/net.md has the field types.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Math.h"
#include "platform/net/NetTypes.h"
#include "platform/net/Records.h"
#include "platform/net/Wire.h"

namespace ludo {

// clang-format off
#define LUDO_NET_MESSAGES(X)                                                                                   \
  /* lobby and match-making */                                                                                 \
  X(CmdStartIntialSetup) X(CmdJoinPrivateLobbyUsingPass) X(TargetGetGameServer)                                 \
  X(TargetGetPrivateGameServerInfoFromPass) X(TargetMatchNotFount) X(TargetSearchPrivateMatchAgain)             \
  X(TargetSendPrivateServerURL) X(TargetConnectedServerPass) X(TargetSendPlayerInfo) X(CmdReceivePlayerInfo)    \
  X(TargetGetPlayerProfileData) X(CmdReceivedPlayerProfileData) X(TargetSendPlayerProfileData)                  \
  X(TargetSendCustomResources) X(CmdGetCustomResources) X(TargetRecieveCustomResources) X(RpcSetPlayerIndex)    \
  X(TargetBeginMatch)                                                                                          \
  /* start of the match */                                                                                     \
  X(TargetSetSudoServerMatch) X(TargetSetNonSudoServerMatch) X(TargetSetSudoServerMatchUpdates)                 \
  X(CmdCheckPlayerGameInitialized) X(RpcPlayerGameInitialized) X(CmdGameInitialised) X(TargetGameInitilised)    \
  X(TargetCheckGameInitilised) X(CmdServerCheckGameInitilised)                                                  \
  /* turns, dice and moves */                                                                                  \
  X(CmdUpdatePlayerTurn) X(TargetUpdatePlayerTurn) X(CmdPlrsThrowDice) X(TargetThrowDice)                       \
  X(CmdMoveSelectedLudoPiece) X(RpcMoveSelectedLudoPiece) X(CmdMoveDisconnectedPlayerTurnPiece)                 \
  X(RpcMoveDisconnectedPlayerTurnPiece) X(CmdServerEndTurn) X(TargetSudoServerEndTurn)                          \
  X(CmdCheckPlayerEndedTurn) X(RpcReSendServerEndTurn) X(CmdSetPieceGlobalPositionOnServer) X(CmdGameEnded)     \
  /* turn timer */                                                                                             \
  X(CmdTurnTimerEnded) X(TargetTurnTimerEnded) X(CmdTurnTimerEndedCallback) X(RpcTurnTimerEndedCallback)        \
  /* disconnection and reconnection */                                                                         \
  X(TargetStartPlayerDisconnectCoolDown) X(CmdDisconnectedPlayersTimesUp) X(TargetRemovePlayer)                 \
  X(CmdStartReconnectingSetup) X(TargetSetPlayerIndex) X(TargetGetGameStateInfo)                                \
  X(CmdUpdateReconnectedPlayerGameState) X(CmdUpdateReconnectedPlayerGameStateAndPiecePositions)                \
  X(TargetUpdateGameState) X(TargetUpdateFromEmptyGameState) X(CmdReconnectUpdateResolved)                      \
  X(TargetReconnectingPlayerIsInGame)                                                                          \
  /* chat, emoji and rockets */                                                                                \
  X(CmdSendChatToOtherPlayers) X(RpcSendChatToAllPlayers) X(CmdSendEmojiesToOtherPlayers)                       \
  X(RpcSendEmojiesToAllPlayers) X(CmdPlayerSelectRocket) X(RpcSendRocketSelectionInfo)                          \
  X(CmdPlayerSendRocketAimingInfo) X(RpcSendRocketAimingInfo) X(CmdPlayerSendRocketLaunchInfo)                  \
  X(RpcSendRocketLaunchInfo)                                                                                   \
  /* the match's turn commands (a MatchCommand record) */                                                      \
  X(CmdMatchCommand) X(RpcMatchCommand)
// clang-format on

enum class MessageId : uint16_t {
#define LUDO_NET_MESSAGE_ID(name) name,
  LUDO_NET_MESSAGES(LUDO_NET_MESSAGE_ID)
#undef LUDO_NET_MESSAGE_ID
};
#define LUDO_NET_MESSAGE_COUNT(name) +1
inline constexpr size_t kMessageCount = 0 LUDO_NET_MESSAGES(LUDO_NET_MESSAGE_COUNT);
#undef LUDO_NET_MESSAGE_COUNT

// Where a message goes.
enum class Direction : uint8_t {
  ToServer,  // C->S: a command, called on an object the sender owns
  ToOne,     // S->C: a targeted call to one client (the object's owner unless one is named)
  ToAll,     // S->all: a client call to every client that sees the object, owner included
  ToOthers,  // S->others: the same, except the object's owner
};

// Who may send a message; every bit of a row must hold for the sender.
enum SenderBits : uint8_t {
  kFromOwner = 1,    // the connection that owns the object the message is called on
  kFromArbiter = 2,  // the arbiter of the object's group (the sudo-server client of a match)
  kFromServer = 4,   // the server
};

enum class FieldType : uint8_t {
  Int,          // i32 within [min, max]
  Enum,         // i32 whose value has its bit set in enumValues
  Float,        // finite float within [min, max]
  String,       // UTF-8, at most cap bytes
  Vector,       // three floats, each within [min, max]
  Rotation,     // four floats x, y, z, w, each within [-1, 1], of length 1 (+-1%)
  IntList,      // count (-1 absent) and i32 elements within [min, max], at most cap
  Identity,     // a networked object's identity
  PlayerInfo,   // record (Records.h)
  ProfileList,  // list of PlayerProfileInfo records, at most cap
  Match,        // record (Records.h)
};
const char* FieldTypeName(FieldType type);

enum FieldFlags : uint8_t {
  kMayBeAbsent = 1,       // a list or record may travel absent (-1 count, false flag)
  kSameCountAsPrev = 2,   // a list with exactly as many elements as the field before it
};

struct FieldSpec {
  const char* name;
  FieldType type;
  double min = 0;            // Int, Float, Vector; IntList elements
  double max = 0;
  int32_t cap = 0;           // String bytes; IntList and ProfileList entries
  uint32_t enumValues = 0;   // Enum: bit v set when value v is valid
  uint8_t flags = 0;
};

struct MessageSpec {
  MessageId id;
  const char* name;
  Direction direction;
  uint8_t senders;  // SenderBits
  NetChannel channel;
  std::span<const FieldSpec> fields;
};

// The whole table, indexed by MessageId.
std::span<const MessageSpec> MessageTable();
const MessageSpec& SpecOf(MessageId id);
const char* MessageName(MessageId id);
// The row of a wire id; null for an id outside the table.
const MessageSpec* FindMessage(uint16_t wireId);
// The row of a name; null when no message has it.
const MessageSpec* FindMessage(std::string_view name);
// A field's position in its row, or -1.
int FieldIndex(MessageId id, std::string_view field);

using IntList = std::optional<std::vector<int32_t>>;
using ProfileList = std::optional<std::vector<PlayerProfileInfo>>;
// One argument. Int and Enum fields hold int32_t.
using FieldValue = std::variant<int32_t, float, std::string, Vector3, Quaternion, IntList, NetIdentity,
                                std::optional<PlayerInfo>, ProfileList, std::optional<Match>>;

// A message: its id and its arguments in the row's order.
class NetMessage {
 public:
  NetMessage() = default;
  NetMessage(MessageId id, std::vector<FieldValue> args) : id_(id), args_(std::move(args)) {}

  MessageId id() const { return id_; }
  const MessageSpec& row() const { return SpecOf(id_); }
  const char* name() const { return MessageName(id_); }
  const std::vector<FieldValue>& args() const { return args_; }
  std::vector<FieldValue>& args() { return args_; }

  // Typed access by position. A checked or decoded message always holds the
  // row's types; a mismatch (a caller's mistake) logs and gives an empty value.
  int32_t Int(size_t i) const;
  float Float(size_t i) const;
  const std::string& String(size_t i) const;
  Vector3 Vector(size_t i) const;
  Quaternion Rotation(size_t i) const;
  const IntList& Ints(size_t i) const;
  NetIdentity Identity(size_t i) const;
  const std::optional<PlayerInfo>& PlayerInfoRecord(size_t i) const;
  const ProfileList& Profiles(size_t i) const;
  const std::optional<Match>& MatchRecord(size_t i) const;

  bool operator==(const NetMessage&) const = default;

 private:
  template <typename T>
  const T& Get(size_t i) const;
  MessageId id_ = MessageId::CmdGameEnded;
  std::vector<FieldValue> args_;
};

// Empty when the message has its row's argument count and types and every value
// is within range, else why not. Senders check before encoding.
std::string CheckMessage(const NetMessage& message);

// The arguments of a checked message, in order.
void WriteMessageArgs(WireWriter& w, const NetMessage& message);
// Reads the arguments of `id` with every range check (trailing bytes are left
// for the caller). False on malformed input; the reader holds the reason.
bool ReadMessageArgs(WireReader& r, MessageId id, NetMessage& out);

// --- packets: what one ENet packet holds. Byte 0 is the kind.
enum class PacketKind : uint8_t {
  Welcome = 1,  // S->C: u32 the client's connection id
  Spawn = 2,    // S->C: u32 netId, u32 owner connection
  Despawn = 3,  // S->C: u32 netId
  Call = 4,     // u16 message id, u32 netId of the object called on, the arguments
};

struct Packet {
  PacketKind kind = PacketKind::Call;
  ConnectionId connection = kNoConnection;  // Welcome: yours; Spawn: the owner
  NetId netId = kNoNetId;                   // Spawn, Despawn, Call
  NetMessage message;                       // Call
};

std::vector<uint8_t> EncodePacket(const Packet& packet);  // a Call's message must be checked
// A Call packet for `message` on object `target`, with the message's checks
// (CheckMessage) done on the bytes written. False with `why` when it fails them.
bool EncodeCall(NetId target, const NetMessage& message, std::vector<uint8_t>& out, std::string& why);
// Decodes one whole packet (nothing may follow it). False with `why` on malformed input.
bool DecodePacket(std::span<const uint8_t> bytes, Packet& out, std::string& why);

}  // namespace ludo
