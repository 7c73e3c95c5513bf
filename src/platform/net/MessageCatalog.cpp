// The message table: one row per message of LUDO_NET_MESSAGES, in the same order
// (checked at compile time). Ranges:
//   seat indices 0..3, piece ids within a seat 0..3, piece keys seat*4+piece 0..15,
//   dice numbers 1..6, global positions -99..99, turn counts 0..1'000'000,
//   ports 0..65535; strings and lists are capped (Records.h, netcaps).
// Commands name only kFromOwner, or kFromOwner | kFromArbiter for the arbiter's
// own commands (sent on its own object); every call from the server names
// kFromServer.
#include <limits>

#include "platform/net/Messages.h"

namespace ludo {

namespace {
using namespace netcaps;
// Bounds are doubles because integer and float fields share them; a double holds every int32
// exactly, so the widest range loses nothing.
constexpr double kIntMin = std::numeric_limits<int32_t>::min();
constexpr double kIntMax = std::numeric_limits<int32_t>::max();
// Vec applies this to both signs, so each vector field ranges from -10000 to 10000, directions as
// well as positions.
constexpr double kWorld = 10'000;        // board coordinates, metres from the board's centre
constexpr double kImpulse = 100'000;     // throw strength and torque
constexpr size_t kIpBytes = 64;          // an address as text
constexpr size_t kUrlBytes = 256;        // ip "%" port "%" match index "#" password
constexpr size_t kChatBytes = 256;
constexpr size_t kSpriteBytes = 64;
constexpr size_t kRocketKeyBytes = 32;
constexpr size_t kCustomResourceBytes = 512;
constexpr size_t kPrivateStringBytes = 64;
constexpr int32_t kDiceList = 16;       // collected dice numbers of a turn

// The builders fill a FieldSpec by position: name, type, lowest and highest value, cap, enum mask,
// flags. Zeros only hold a place for settings a type does not use, and trailing ones are left out.
// The enum mask has one bit for each permitted value: 0b10110 sets bits 1, 2 and 4, so it admits
// exactly those values and leaves out 0 and 3. A new enumerator therefore needs its bit added in
// the builder below.
constexpr FieldSpec Int(const char* n, double min, double max) { return {n, FieldType::Int, min, max}; }
// Both limits are inclusive, hence the - 1: four seats give 0..3.
constexpr FieldSpec Seat(const char* n) { return Int(n, 0, kSeats - 1); }
constexpr FieldSpec PieceId(const char* n) { return Int(n, 0, 3); }
constexpr FieldSpec Dice(const char* n) { return Int(n, 1, 6); }
constexpr FieldSpec Turn(const char* n) { return Int(n, 0, kMaxTurnCount); }
constexpr FieldSpec MatchIdx(const char* n) { return Int(n, 0, kMaxMatchIndex); }
constexpr FieldSpec Port(const char* n) { return Int(n, 0, 65535); }
// A string is limited by its cap alone, so the value range stays 0. The cast is written out
// because brace initialisation does not accept an implicit narrowing from size_t.
constexpr FieldSpec Str(const char* n, size_t cap) { return {n, FieldType::String, 0, 0, static_cast<int32_t>(cap)}; }
constexpr FieldSpec Float(const char* n, double min, double max) { return {n, FieldType::Float, min, max}; }
constexpr FieldSpec Vec(const char* n) { return {n, FieldType::Vector, -kWorld, kWorld}; }
// No component of a unit quaternion can leave -1..1.
constexpr FieldSpec Rot(const char* n) { return {n, FieldType::Rotation, -1, 1}; }
// min and max apply to the elements, while cap limits how many there are. The flags add rules
// about the list as a whole and default to none.
constexpr FieldSpec Ints(const char* n, int32_t cap, double min, double max, uint8_t flags = 0) {
  return {n, FieldType::IntList, min, max, cap, 0, flags};
}
// EDiceThrowType: Two_D = 0, Three_D = 1, Stationery = 2.
constexpr FieldSpec DiceThrowType(const char* n) { return {n, FieldType::Enum, 0, 0, 0, 0b111}; }
// ETurnTimerState: None = 0, Dice_Throw = 1, Dice_Throw_Expired = 2, Select_Piece = 3, Select_Piece_Expired = 4.
constexpr FieldSpec TurnTimerState(const char* n) { return {n, FieldType::Enum, 0, 0, 0, 0b11111}; }
// The match command's issuer as the server stamps it: SeatOnTurn = 1, Arbiter = 2, Match = 4.
constexpr FieldSpec CommandIssuer(const char* n) { return {n, FieldType::Enum, 0, 0, 0, 0b10110}; }

// --- field arrays (a Cmd and its relay share one where their fields agree)
constexpr FieldSpec kStartIntialSetup[] = {Int("slots", 2, kSeats), Str("privateString", kPrivateStringBytes)};
constexpr FieldSpec kJoinPrivateLobby[] = {Str("Pass", kPassBytes)};
constexpr FieldSpec kGetGameServer[] = {Port("port"), Str("ip", kIpBytes)};
constexpr FieldSpec kPrivateServerInfo[] = {Port("port"), MatchIdx("MatchIndx"), Str("ip", kIpBytes)};
constexpr FieldSpec kPrivateServerURL[] = {Str("PrivateUrl", kUrlBytes)};
constexpr FieldSpec kConnectedServerPass[] = {Str("conPass", kPassBytes)};
// Neither field sets a range or a cap here, so this row by itself puts no limit on what the two
// structures contain.
constexpr FieldSpec kReceivePlayerInfo[] = {{"pFo", FieldType::PlayerInfo}, {"NI", FieldType::Identity}};
constexpr FieldSpec kProfileData[] = {Str("Name", kNameBytes), Str("PicURL", kPictureBytes),
                                      Int("plrLevel", 0, kMaxPlayerLevel)};
// The list is capped at one profile per seat; index is a seat of its own beside the list.
constexpr FieldSpec kSendProfileData[] = {{"plrProfileInfo", FieldType::ProfileList, 0, 0, kSeats}, Seat("index")};
// The request for custom resources. The answer in kGetCustomResources begins with the same two
// fields, so it names the seat and match it belongs to, and kRecieveCustomResources then needs
// only the seat and the string.
constexpr FieldSpec kSendCustomResources[] = {Seat("currentPlrIndx"), MatchIdx("matchIndex")};
constexpr FieldSpec kGetCustomResources[] = {Seat("currentPlrIndx"), MatchIdx("matchIndex"),
                                             Str("myCustomResourceString", kCustomResourceBytes)};
constexpr FieldSpec kRecieveCustomResources[] = {Seat("plrIndex"), Str("myCustomResourceString", kCustomResourceBytes)};
constexpr FieldSpec kSeatIndex[] = {Seat("index")};
constexpr FieldSpec kBeginMatch[] = {{"match", FieldType::Match}};
// DisconTime accepts any int32, negative values included, with at most one entry per seat, whereas
// curTime must not be below 0.
constexpr FieldSpec kSudoServerUpdates[] = {Int("curTime", 0, kIntMax), Ints("DisconTime", kSeats, kIntMin, kIntMax)};
// Shared by CmdUpdatePlayerTurn and TargetUpdatePlayerTurn, so a change here alters both. diceNum
// has to be a real face, 1..6; 0 is refused.
constexpr FieldSpec kPlayerTurn[] = {Seat("turn"), Dice("diceNum")};
// Describes a whole throw, so the receiver gets the same starting values as the thrower sent.
// thrStrength cannot be negative: the way the die goes is left to thrDirection. The command and
// TargetThrowDice share this array and must keep agreeing field by field.
constexpr FieldSpec kThrowDice[] = {DiceThrowType("DiceThrowType"), Vec("diceLoc"),
                                    Rot("diceRot"),                 Vec("thrDirection"),
                                    Float("thrStrength", 0, kImpulse), Vec("torqueToApply"),
                                    Vec("right")};
// The next three arrays hold the same 0..3 range under different field names:
// CmdMoveSelectedLudoPiece uses pieceIndex, its Rpc uses pieceId, and both messages for a
// disconnected player's piece use pieceid.
constexpr FieldSpec kPieceIndex[] = {PieceId("pieceIndex")};
constexpr FieldSpec kPieceIdArg[] = {PieceId("pieceId")};
constexpr FieldSpec kPieceid[] = {PieceId("pieceid")};
// Used by the two end-turn messages, while the check and its resend use kPlayerTurnCnt, which has
// the same range under another name.
constexpr FieldSpec kTurnArg[] = {Turn("turn")};
constexpr FieldSpec kPlayerTurnCnt[] = {Turn("playerTurnCnt")};
// Two parallel lists: inPos[i] is the position of the piece with key inKeys[i]. A key is seat * 4
// + piece, so piece 1 of seat 2 has key 9. The flag ties the count of inPos to the field just
// before it, so inKeys must stay directly in front.
constexpr FieldSpec kPiecePositions[] = {Ints("inKeys", kPieces, 0, kPieces - 1),
                                         Ints("inPos", kPieces, kMinGlobalPosition, kMaxGlobalPosition,
                                              kSameCountAsPrev)};
// Only the command names the seat whose timer ran out; the messages that use kTurnTimerFor carry
// the timer state alone.
constexpr FieldSpec kTurnTimerEnded[] = {TurnTimerState("turnTimerFor"), Seat("inPlayerTurn")};
constexpr FieldSpec kTurnTimerFor[] = {TurnTimerState("turnTimerFor")};
constexpr FieldSpec kPindex[] = {Seat("pindex")};
constexpr FieldSpec kIdx[] = {Seat("idx")};
constexpr FieldSpec kReconnectingSetup[] = {MatchIdx("MatchIndx"), Str("inConnPass", kPassBytes), Seat("inPlrindx")};
constexpr FieldSpec kInPlrindx[] = {Seat("inPlrindx")};
// The entries of diceNList are faces from 1 to 6, but diceNmb also admits 0, so a reader must not
// take it for a face unchecked. The list may be absent altogether.
constexpr FieldSpec kReconnectedState[] = {Ints("reconnPlrIndx", kSeats, 0, kSeats - 1), Turn("playerTurnCount"),
                                           Ints("diceNList", kDiceList, 1, 6, kMayBeAbsent), Int("diceNmb", 0, 6)};
// The piece lists of kPiecePositions followed by the four fields of kReconnectedState, written out
// again. A changed limit in either of those arrays has to be repeated here, or the two reconnect
// commands will accept different values.
constexpr FieldSpec kReconnectedStateAndPositions[] = {
    Ints("inKeys", kPieces, 0, kPieces - 1),
    Ints("inPos", kPieces, kMinGlobalPosition, kMaxGlobalPosition, kSameCountAsPrev),
    Ints("reconnPlrIndx", kSeats, 0, kSeats - 1),
    Turn("playerTurnCount"),
    Ints("diceNList", kDiceList, 1, 6, kMayBeAbsent),
    Int("diceNmb", 0, 6)};
// Turn count, dice list and dice number have the limits used in kReconnectedState, so values
// accepted from the arbiter also fit when they go out in this message; the match itself comes
// first.
constexpr FieldSpec kUpdateGameState[] = {{"mtch", FieldType::Match}, Turn("playerTurnCount"),
                                          Ints("diceNList", kDiceList, 1, 6, kMayBeAbsent), Int("diceNmb", 0, 6)};
constexpr FieldSpec kEmptyGameState[] = {{"mtch", FieldType::Match}, Int("curTime", 0, kIntMax)};
constexpr FieldSpec kPlrIndex[] = {Seat("plrIndex")};
constexpr FieldSpec kChat[] = {Seat("index"), Str("inChat", kChatBytes)};
constexpr FieldSpec kEmoji[] = {Seat("Playerindex"), Str("sprite", kSpriteBytes), Str("Texture", kSpriteBytes)};
constexpr FieldSpec kRocketKey[] = {Str("rkey", kRocketKeyBytes)};
// Four rows use this array: aiming and launch, each as a command and as its relay. They differ in
// channel, not in content, since a launch must arrive and an aiming update may be lost.
constexpr FieldSpec kAiming[] = {Vec("AimingPosition")};
// A MatchCommand: kind (ThrowDie 0 .. RemoveSeat 5), seat, turnCount, value. The
// value's range here is the union of every kind's (pieceId 0..3, a die 1..6, a
// timer state 2..4, a seat 0..3, moved 0..1); the match checks it per kind.
constexpr FieldSpec kMatchCommand[] = {Int("kind", 0, 5), Seat("seat"), Turn("turnCount"), Int("value", 0, 6)};
// The four fields of kMatchCommand plus the issuer. The command has no such field, so a client has
// no place to state one, and the relay is where it first appears. Keep the shared fields in step,
// or a command that was accepted could fail the limits of its relay.
constexpr FieldSpec kMatchCommandRelay[] = {Int("kind", 0, 5), Seat("seat"), Turn("turnCount"), Int("value", 0, 6),
                                            CommandIssuer("issuer")};

constexpr uint8_t kOwner = kFromOwner;
// Carries the owner bit as well, because the arbiter sends on its own object.
// SendersMatchDirections requires that bit on each row to the server and would reject kFromArbiter
// alone.
constexpr uint8_t kArbiter = kFromOwner | kFromArbiter;
constexpr uint8_t kServer = kFromServer;
constexpr auto R = NetChannel::Reliable;
constexpr auto U = NetChannel::Unreliable;
// For messages without arguments, where the name alone says everything.
constexpr std::span<const FieldSpec> kNone{};

using enum MessageId;
using enum Direction;

// Each row reads id, name, direction, senders, channel, fields. A new message needs an entry in
// LUDO_NET_MESSAGES and a row at the same place here; the three static_asserts below stop the
// build if order, name or sender disagree. They do not compare the field arrays, so a command and
// its relay with separate arrays have to be kept consistent by hand.
constexpr MessageSpec kTable[] = {
    // lobby and match-making
    {CmdStartIntialSetup, "CmdStartIntialSetup", ToServer, kOwner, R, kStartIntialSetup},
    {CmdJoinPrivateLobbyUsingPass, "CmdJoinPrivateLobbyUsingPass", ToServer, kOwner, R, kJoinPrivateLobby},
    {TargetGetGameServer, "TargetGetGameServer", ToOne, kServer, R, kGetGameServer},
    {TargetGetPrivateGameServerInfoFromPass, "TargetGetPrivateGameServerInfoFromPass", ToOne, kServer, R,
     kPrivateServerInfo},
    {TargetMatchNotFount, "TargetMatchNotFount", ToOne, kServer, R, kNone},
    {TargetSearchPrivateMatchAgain, "TargetSearchPrivateMatchAgain", ToOne, kServer, R, kNone},
    {TargetSendPrivateServerURL, "TargetSendPrivateServerURL", ToOne, kServer, R, kPrivateServerURL},
    {TargetConnectedServerPass, "TargetConnectedServerPass", ToOne, kServer, R, kConnectedServerPass},
    {TargetSendPlayerInfo, "TargetSendPlayerInfo", ToOne, kServer, R, kNone},
    {CmdReceivePlayerInfo, "CmdReceivePlayerInfo", ToServer, kOwner, R, kReceivePlayerInfo},
    {TargetGetPlayerProfileData, "TargetGetPlayerProfileData", ToOne, kServer, R, kNone},
    {CmdReceivedPlayerProfileData, "CmdReceivedPlayerProfileData", ToServer, kOwner, R, kProfileData},
    {TargetSendPlayerProfileData, "TargetSendPlayerProfileData", ToOne, kServer, R, kSendProfileData},
    {TargetSendCustomResources, "TargetSendCustomResources", ToOne, kServer, R, kSendCustomResources},
    {CmdGetCustomResources, "CmdGetCustomResources", ToServer, kOwner, R, kGetCustomResources},
    {TargetRecieveCustomResources, "TargetRecieveCustomResources", ToOne, kServer, R, kRecieveCustomResources},
    {RpcSetPlayerIndex, "RpcSetPlayerIndex", ToAll, kServer, R, kSeatIndex},
    {TargetBeginMatch, "TargetBeginMatch", ToOne, kServer, R, kBeginMatch},
    // start of the match
    {TargetSetSudoServerMatch, "TargetSetSudoServerMatch", ToOne, kServer, R, kNone},
    {TargetSetNonSudoServerMatch, "TargetSetNonSudoServerMatch", ToOne, kServer, R, kNone},
    {TargetSetSudoServerMatchUpdates, "TargetSetSudoServerMatchUpdates", ToOne, kServer, R, kSudoServerUpdates},
    {CmdCheckPlayerGameInitialized, "CmdCheckPlayerGameInitialized", ToServer, kArbiter, R, kNone},
    {RpcPlayerGameInitialized, "RpcPlayerGameInitialized", ToOthers, kServer, R, kNone},
    {CmdGameInitialised, "CmdGameInitialised", ToServer, kOwner, R, kNone},
    {TargetGameInitilised, "TargetGameInitilised", ToOne, kServer, R, kNone},
    {TargetCheckGameInitilised, "TargetCheckGameInitilised", ToOne, kServer, R, kNone},
    {CmdServerCheckGameInitilised, "CmdServerCheckGameInitilised", ToServer, kOwner, R, kNone},
    // turns, dice and moves
    {CmdUpdatePlayerTurn, "CmdUpdatePlayerTurn", ToServer, kArbiter, R, kPlayerTurn},
    {TargetUpdatePlayerTurn, "TargetUpdatePlayerTurn", ToOne, kServer, R, kPlayerTurn},
    {CmdPlrsThrowDice, "CmdPlrsThrowDice", ToServer, kOwner, R, kThrowDice},
    {TargetThrowDice, "TargetThrowDice", ToOne, kServer, R, kThrowDice},
    {CmdMoveSelectedLudoPiece, "CmdMoveSelectedLudoPiece", ToServer, kOwner, R, kPieceIndex},
    {RpcMoveSelectedLudoPiece, "RpcMoveSelectedLudoPiece", ToAll, kServer, R, kPieceIdArg},
    {CmdMoveDisconnectedPlayerTurnPiece, "CmdMoveDisconnectedPlayerTurnPiece", ToServer, kOwner, R, kPieceid},
    {RpcMoveDisconnectedPlayerTurnPiece, "RpcMoveDisconnectedPlayerTurnPiece", ToOthers, kServer, R, kPieceid},
    {CmdServerEndTurn, "CmdServerEndTurn", ToServer, kOwner, R, kTurnArg},
    {TargetSudoServerEndTurn, "TargetSudoServerEndTurn", ToOne, kServer, R, kTurnArg},
    {CmdCheckPlayerEndedTurn, "CmdCheckPlayerEndedTurn", ToServer, kArbiter, R, kPlayerTurnCnt},
    {RpcReSendServerEndTurn, "RpcReSendServerEndTurn", ToAll, kServer, R, kPlayerTurnCnt},
    {CmdSetPieceGlobalPositionOnServer, "CmdSetPieceGlobalPositionOnServer", ToServer, kArbiter, R, kPiecePositions},
    {CmdGameEnded, "CmdGameEnded", ToServer, kOwner, R, kNone},
    // turn timer
    {CmdTurnTimerEnded, "CmdTurnTimerEnded", ToServer, kOwner, R, kTurnTimerEnded},
    {TargetTurnTimerEnded, "TargetTurnTimerEnded", ToOne, kServer, R, kTurnTimerFor},
    {CmdTurnTimerEndedCallback, "CmdTurnTimerEndedCallback", ToServer, kOwner, R, kTurnTimerFor},
    {RpcTurnTimerEndedCallback, "RpcTurnTimerEndedCallback", ToOthers, kServer, R, kTurnTimerFor},
    // disconnection and reconnection
    {TargetStartPlayerDisconnectCoolDown, "TargetStartPlayerDisconnectCoolDown", ToOne, kServer, R, kPindex},
    {CmdDisconnectedPlayersTimesUp, "CmdDisconnectedPlayersTimesUp", ToServer, kArbiter, R, kIdx},
    {TargetRemovePlayer, "TargetRemovePlayer", ToOne, kServer, R, kPindex},
    {CmdStartReconnectingSetup, "CmdStartReconnectingSetup", ToServer, kOwner, R, kReconnectingSetup},
    {TargetSetPlayerIndex, "TargetSetPlayerIndex", ToOne, kServer, R, kSeatIndex},
    {TargetGetGameStateInfo, "TargetGetGameStateInfo", ToOne, kServer, R, kInPlrindx},
    {CmdUpdateReconnectedPlayerGameState, "CmdUpdateReconnectedPlayerGameState", ToServer, kArbiter, R,
     kReconnectedState},
    {CmdUpdateReconnectedPlayerGameStateAndPiecePositions, "CmdUpdateReconnectedPlayerGameStateAndPiecePositions",
     ToServer, kArbiter, R, kReconnectedStateAndPositions},
    {TargetUpdateGameState, "TargetUpdateGameState", ToOne, kServer, R, kUpdateGameState},
    {TargetUpdateFromEmptyGameState, "TargetUpdateFromEmptyGameState", ToOne, kServer, R, kEmptyGameState},
    {CmdReconnectUpdateResolved, "CmdReconnectUpdateResolved", ToServer, kOwner, R, kNone},
    {TargetReconnectingPlayerIsInGame, "TargetReconnectingPlayerIsInGame", ToOne, kServer, R, kPlrIndex},
    // chat, emoji and rockets
    {CmdSendChatToOtherPlayers, "CmdSendChatToOtherPlayers", ToServer, kOwner, R, kChat},
    {RpcSendChatToAllPlayers, "RpcSendChatToAllPlayers", ToOthers, kServer, R, kChat},  // the sender showed it
    {CmdSendEmojiesToOtherPlayers, "CmdSendEmojiesToOtherPlayers", ToServer, kOwner, R, kEmoji},
    {RpcSendEmojiesToAllPlayers, "RpcSendEmojiesToAllPlayers", ToOthers, kServer, R, kEmoji},
    {CmdPlayerSelectRocket, "CmdPlayerSelectRocket", ToServer, kOwner, R, kRocketKey},
    {RpcSendRocketSelectionInfo, "RpcSendRocketSelectionInfo", ToOthers, kServer, R, kRocketKey},
    // Aiming updates go several times a second and only the latest counts.
    {CmdPlayerSendRocketAimingInfo, "CmdPlayerSendRocketAimingInfo", ToServer, kOwner, U, kAiming},
    {RpcSendRocketAimingInfo, "RpcSendRocketAimingInfo", ToOthers, kServer, U, kAiming},
    {CmdPlayerSendRocketLaunchInfo, "CmdPlayerSendRocketLaunchInfo", ToServer, kOwner, R, kAiming},
    {RpcSendRocketLaunchInfo, "RpcSendRocketLaunchInfo", ToOthers, kServer, R, kAiming},
    // the match's turn commands
    {CmdMatchCommand, "CmdMatchCommand", ToServer, kOwner, R, kMatchCommand},
    {RpcMatchCommand, "RpcMatchCommand", ToAll, kServer, R, kMatchCommandRelay},
};

// Compares each id with a running index, so two swapped rows fail at the first of them. The final
// count is needed for rows missing at the end: the loop alone would accept a table that merely
// stops early.
constexpr bool RowsInIdOrder() {
  size_t i = 0;
  for (const auto& row : kTable) {
    if (static_cast<size_t>(row.id) != i++) return false;
  }
  return i == kMessageCount;
}
static_assert(RowsInIdOrder(), "one row per message, in the order of LUDO_NET_MESSAGES");

// Expands the message list a second time, now into strings, which gives the names in list order
// for NamesMatchIds to look up by id.
constexpr const char* kDeclaredNames[] = {
#define LUDO_NET_MESSAGE_NAME(name) #name,
    LUDO_NET_MESSAGES(LUDO_NET_MESSAGE_NAME)
#undef LUDO_NET_MESSAGE_NAME
};
// strcmp cannot be used in a constant expression. The loop stops at the first difference or at the
// end of a, and the last comparison is true only if both texts ended together: "Cmd" against
// "CmdX" compares the null with 'X' and fails.
constexpr bool SameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
// Finds a row whose id is right but whose text was mistyped or copied from a neighbour. Using the
// id as an index relies on ids counting up from 0, which RowsInIdOrder checks.
constexpr bool NamesMatchIds() {
  for (const auto& row : kTable) {
    if (!SameText(row.name, kDeclaredNames[static_cast<size_t>(row.id)])) return false;
  }
  return true;
}
static_assert(NamesMatchIds(), "each row's name is its id's name");

// The owner bit must be set exactly on rows to the server, and the server bit exactly on the
// others. A ToServer row with kServer fails the first test; one with both bits passes the first
// and fails the second. kArbiter passes both because it includes the owner bit.
constexpr bool SendersMatchDirections() {
  for (const auto& row : kTable) {
    bool toServer = row.direction == ToServer;
    if (toServer != ((row.senders & kFromOwner) != 0)) return false;
    if (toServer == ((row.senders & kFromServer) != 0)) return false;
  }
  return true;
}
static_assert(SendersMatchDirections(), "commands come from the owner, calls to clients from the server");
}  // namespace

// The span points at a constexpr array with static storage, so callers may keep it for the whole
// run. As the rows are in id order, a message's id is also its index.
std::span<const MessageSpec> MessageTable() { return kTable; }

}  // namespace ludo
