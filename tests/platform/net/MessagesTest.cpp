// The message table and its generic encoder and decoder: every message of the
// catalog round-trips at the edges of its ranges, values outside them are
// refused on both sides, and malformed packets are refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "platform/net/Messages.h"
#include "WireBytes.h"

namespace ludo {
namespace {
using nettest::CallBytes;
using nettest::F32;
using nettest::I32;

using Bytes = std::vector<uint8_t>;

// A value for a field, at the low or the high end of its range.
FieldValue Sample(const FieldSpec& f, bool high) {
  switch (f.type) {
    case FieldType::Int: return static_cast<int32_t>(high ? f.max : f.min);
    case FieldType::Enum: {
      // Bit v of enumValues marks v as allowed. The search walks down from 31 or up from 0 to the
      // first set bit: a mask of 0b10110 gives 4 for high and 1 for low. The mask needs at least
      // one set bit, or v would leave the range 0 to 31.
      int32_t v = high ? 31 : 0;
      while (!(f.enumValues & (1u << v))) v += high ? -1 : 1;
      return v;
    }
    case FieldType::Float: return static_cast<float>(high ? f.max : f.min);
    case FieldType::String: return std::string(high ? static_cast<size_t>(f.cap) : 0, 'a');
    case FieldType::Vector: {
      float v = static_cast<float>(high ? f.max : f.min);
      // The middle component is negated so that both signs travel in one vector. This presumes a
      // range symmetric around zero, otherwise -v would fall outside it.
      return Vector3(v, -v, v);
    }
    // Both samples have length 1, as four times 0.5 squared is 1; rotations of other lengths are
    // refused.
    case FieldType::Rotation: return high ? Quaternion(0, 0, 0, -1) : Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    case FieldType::IntList:
      // At the low end a list is absent where its flags permit that; otherwise it holds one
      // element, so the low sample stays valid for lists that must be present.
      if (!high && (f.flags & kMayBeAbsent)) return IntList{};
      // The high end is full in both senses: as many elements as the cap allows, each at the
      // maximum value.
      return IntList(std::vector<int32_t>(high ? static_cast<size_t>(f.cap) : 1, static_cast<int32_t>(high ? f.max : f.min)));
    case FieldType::Identity: return NetIdentity{high ? 0xFFFFFFFFu : 0u};
    case FieldType::PlayerInfo: return std::optional<PlayerInfo>(PlayerInfo{EPlayerState::InLoby, int16_t(high ? 4 : 2), high, true});
    case FieldType::ProfileList:
      return ProfileList(std::vector<PlayerProfileInfo>(high ? static_cast<size_t>(f.cap) : 0, PlayerProfileInfo("n", "p", 3)));
    case FieldType::Match: {
      Match m;
      // The low sample keeps a default-built Match, so the pair covers the record both with and
      // without these totals.
      if (high) m.DiceSumTotal = std::vector<int32_t>{6, 12, 18, 24};
      return std::optional<Match>(m);
    }
  }
  // Reached only for a type outside the cases above; it keeps a value returned on every path.
  return int32_t{0};
}

// Builds a complete message by sampling each field in table order, which is the order in which
// arguments are stored. All fields sit at the same end of their ranges, and tests can then replace
// a single one.
NetMessage SampleMessage(const MessageSpec& row, bool high) {
  std::vector<FieldValue> args;
  for (const auto& f : row.fields) args.push_back(Sample(f, high));
  return NetMessage(row.id, std::move(args));
}

TEST(MessagesTest, TableHoldsEveryMessageOnceWithSendersThatFitItsDirection) {
  const auto table = MessageTable();
  // Asserted first, because the lookups and id checks below assume that the table and the count
  // agree.
  ASSERT_EQ(table.size(), kMessageCount);
  std::set<std::string> names;
  for (const auto& row : table) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    // The addresses are compared, so the lookup must return the table's own row, and
    // MessageTable() must hand out a view of it; a copy would fail here.
    EXPECT_EQ(FindMessage(row.name), &row);
    const std::string name = row.name;
    // The game's naming: Cmd is a command, Rpc a call to every client, Target a call to one.
    if (name.starts_with("Cmd")) {
      EXPECT_EQ(row.direction, Direction::ToServer) << name;
    } else if (name.starts_with("Rpc")) {
      EXPECT_TRUE(row.direction == Direction::ToAll || row.direction == Direction::ToOthers) << name;
    } else {
      EXPECT_TRUE(name.starts_with("Target")) << name;
      EXPECT_EQ(row.direction, Direction::ToOne) << name;
    }
  }
  // Lobby and in-match catalogs, and the match command pair.
  EXPECT_EQ(kMessageCount, 18u + 9u + 14u + 4u + 12u + 10u + 2u);
  // Ids run from 0 to the count minus 1, so the count itself is the first id without a row.
  EXPECT_EQ(FindMessage(uint16_t(kMessageCount)), nullptr);

  // The arbiter's own commands need both bits; RpcMoveDisconnectedPlayerTurnPiece skips its owner.
  EXPECT_EQ(SpecOf(MessageId::CmdUpdatePlayerTurn).senders, kFromOwner | kFromArbiter);
  EXPECT_EQ(SpecOf(MessageId::CmdSetPieceGlobalPositionOnServer).senders, kFromOwner | kFromArbiter);
  EXPECT_EQ(SpecOf(MessageId::CmdMoveSelectedLudoPiece).senders, kFromOwner);
  EXPECT_EQ(SpecOf(MessageId::RpcMoveDisconnectedPlayerTurnPiece).direction, Direction::ToOthers);
  EXPECT_EQ(SpecOf(MessageId::RpcMoveSelectedLudoPiece).direction, Direction::ToAll);
  EXPECT_EQ(SpecOf(MessageId::CmdPlayerSendRocketAimingInfo).channel, NetChannel::Unreliable);
}

TEST(MessagesTest, EveryMessageRoundTripsAtBothEndsOfItsRanges) {
  for (const auto& row : MessageTable()) {
    for (bool high : {false, true}) {
      NetMessage m = SampleMessage(row, high);
      // A sample that breaks its own ranges would make the round trip meaningless, so it is
      // checked before encoding.
      ASSERT_EQ(CheckMessage(m), "") << row.name << (high ? " high" : " low");
      Bytes bytes;
      std::string why;
      ASSERT_TRUE(EncodeCall(42, m, bytes, why)) << why;
      EXPECT_LE(bytes.size(), 64u * 1024u) << row.name << ": a full message must fit a packet";
      Packet p;
      ASSERT_TRUE(DecodePacket(bytes, p, why)) << row.name << ": " << why;
      EXPECT_EQ(p.kind, PacketKind::Call);
      EXPECT_EQ(p.netId, 42u);
      // Kind and object id are compared apart from the message because they travel in the packet
      // header; this comparison covers the id and all arguments.
      EXPECT_EQ(p.message, m) << row.name;
    }
  }
}

TEST(MessagesTest, ValuesOutsideTheirRangesAreRefusedBeforeSending) {
  // Each entry names one field of one message and a value that the field must not accept.
  const struct {
    MessageId id;
    const char* field;
    FieldValue value;
  } cases[] = {
      {MessageId::RpcSetPlayerIndex, "index", int32_t{4}},
      {MessageId::RpcSetPlayerIndex, "index", int32_t{-1}},
      {MessageId::CmdMoveSelectedLudoPiece, "pieceIndex", int32_t{4}},
      {MessageId::CmdUpdatePlayerTurn, "diceNum", int32_t{0}},
      {MessageId::CmdUpdatePlayerTurn, "diceNum", int32_t{7}},
      {MessageId::CmdStartIntialSetup, "slots", int32_t{5}},
      {MessageId::CmdStartIntialSetup, "privateString", std::string(65, 'x')},
      {MessageId::CmdSendChatToOtherPlayers, "inChat", std::string("\xFF\xFE")},
      {MessageId::CmdSetPieceGlobalPositionOnServer, "inKeys", IntList(std::vector<int32_t>{16, 0})},
      {MessageId::CmdSetPieceGlobalPositionOnServer, "inPos", IntList(std::vector<int32_t>{1, 2})},  // count differs
      {MessageId::CmdUpdateReconnectedPlayerGameState, "reconnPlrIndx", IntList{}},  // may not be absent
      {MessageId::CmdUpdateReconnectedPlayerGameState, "diceNList", IntList(std::vector<int32_t>(17, 6))},
      {MessageId::CmdTurnTimerEnded, "turnTimerFor", int32_t{5}},
      {MessageId::CmdPlrsThrowDice, "DiceThrowType", int32_t{3}},
      {MessageId::CmdPlrsThrowDice, "diceRot", Quaternion(2, 0, 0, 0)},
      {MessageId::CmdPlrsThrowDice, "diceRot", Quaternion(0.5f, 0, 0, 0)},
      {MessageId::CmdPlrsThrowDice, "thrStrength", -1.0f},
      {MessageId::CmdPlrsThrowDice, "diceLoc", Vector3(std::numeric_limits<float>::quiet_NaN(), 0, 0)},
      {MessageId::CmdPlayerSendRocketAimingInfo, "AimingPosition", Vector3(0, std::numeric_limits<float>::infinity(), 0)},
      {MessageId::CmdPlayerSendRocketAimingInfo, "AimingPosition", Vector3(0, 0, 20'000)},
      {MessageId::TargetBeginMatch, "match", std::optional<Match>()},  // may not be absent
      {MessageId::CmdReceivePlayerInfo, "pFo", std::optional<PlayerInfo>(PlayerInfo{EPlayerState::InLoby, 7, false, true})},
      {MessageId::TargetSendPlayerProfileData, "plrProfileInfo", ProfileList(std::vector<PlayerProfileInfo>(5))},
      {MessageId::CmdServerEndTurn, "turn", int32_t{-1}},
      {MessageId::CmdServerEndTurn, "turn", int32_t{1'000'001}},
      {MessageId::RpcSetPlayerIndex, "index", std::string("0")},  // wrong type
  };
  for (const auto& c : cases) {
    // The low sample is valid as a whole, so the replaced field is what makes the message fail.
    // For the differing counts it supplies one key, against which two positions do not match.
    NetMessage m = SampleMessage(SpecOf(c.id), false);
    int i = FieldIndex(c.id, c.field);
    // An unknown name gives -1, which the cast below would turn into a huge index, so a misspelt
    // field stops the test here.
    ASSERT_GE(i, 0) << c.field;
    m.args()[static_cast<size_t>(i)] = c.value;
    EXPECT_NE(CheckMessage(m), "") << MessageName(c.id) << "." << c.field;
    Bytes bytes;
    std::string why;
    // The encoder has to refuse on its own account, because a caller may not have run CheckMessage
    // first.
    EXPECT_FALSE(EncodeCall(1, m, bytes, why)) << MessageName(c.id) << "." << c.field;
  }
  // This row has an index field, so an empty argument list is already wrong before any value is
  // looked at.
  NetMessage wrongCount(MessageId::RpcSetPlayerIndex, {});
  EXPECT_NE(CheckMessage(wrongCount), "");
}

// The in-match turn commands travel as a MatchCommand record: kind, seat,
// turnCount, value (the relay adds the issuer the server stamped).
TEST(MessagesTest, MatchCommandRecordTravelsWithItsRangesChecked) {
  auto command = [](int32_t kind, int32_t seat, int32_t turn, int32_t value) {
    return NetMessage(MessageId::CmdMatchCommand, {kind, seat, turn, value});
  };
  EXPECT_EQ(CheckMessage(command(2, 1, 7, 3)), "");  // ChoosePiece(seat 1, turn 7, pieceId 3)
  // The highest kind, the highest seat and a turn of one million are still accepted together.
  EXPECT_EQ(CheckMessage(command(5, 3, 1'000'000, 0)), "");
  EXPECT_EQ(CheckMessage(command(1, 0, 0, 6)), "");  // DieAtRest showing six
  EXPECT_NE(CheckMessage(command(6, 0, 0, 0)), "");  // no such kind
  EXPECT_NE(CheckMessage(command(0, 4, 0, 0)), "");  // no seat 4
  EXPECT_NE(CheckMessage(command(0, 0, -1, 0)), "");
  // A die shows at most six; the same command with value 6 passed above.
  EXPECT_NE(CheckMessage(command(1, 0, 0, 7)), "");
  for (int32_t issuer : {1, 2, 4}) {
    EXPECT_EQ(CheckMessage(NetMessage(MessageId::RpcMatchCommand, {2, 1, 7, 3, issuer})), "") << issuer;
  }
  // The issuer is one of the single values 1, 2 and 4. A plain check for 1 to 4 would let 3
  // through.
  for (int32_t issuer : {0, 3, 5, 8}) {
    EXPECT_NE(CheckMessage(NetMessage(MessageId::RpcMatchCommand, {2, 1, 7, 3, issuer})), "") << issuer;
  }

  // Byte for byte: kind 4 (Call), message id, object id, then four i32s.
  Bytes bytes;
  std::string why;
  // The object id 0x0102 has two different low bytes, so a swapped byte order would show up in the
  // comparison below.
  ASSERT_TRUE(EncodeCall(0x0102, command(2, 1, 7, 3), bytes, why)) << why;
  const auto id = static_cast<uint16_t>(MessageId::CmdMatchCommand);
  // Numbers travel with the low byte first, so 0x0102 becomes 02 01 00 00. The whole packet takes
  // 1 + 2 + 4 + 4 * 4 = 23 bytes.
  EXPECT_EQ(bytes, (Bytes{0x04, uint8_t(id & 0xFF), uint8_t(id >> 8), 0x02, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                          0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}));
}

TEST(MessagesTest, ControlPacketsHaveFixedShapes) {
  Packet p;
  p.kind = PacketKind::Spawn;
  p.connection = 3;
  p.netId = 9;
  // The object id comes before the connection id on the wire, whatever the order of assignment:
  // one byte of kind, then 9 and 3 as four bytes each.
  EXPECT_EQ(EncodePacket(p), (Bytes{0x02, 0x09, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}));
  Packet back;
  std::string why;
  ASSERT_TRUE(DecodePacket(EncodePacket(p), back, why)) << why;
  EXPECT_EQ(back.netId, 9u);
  EXPECT_EQ(back.connection, 3u);
}


TEST(MessagesTest, MalformedPacketsAreRefusedWithAReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Bytes zero = F32(0), one = F32(1);
  // The packets are put together by hand, piece by piece, since the encoder refuses to produce
  // such values. Most differ from a valid packet in one respect: the 33-byte string, for instance,
  // carries all its bytes, so that its cap and not a missing tail is what fails. A count of -1
  // marks an absent list, which makes -2 meaningless.
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty packet", {}},
      {"unknown packet kind", {0x09, 0x00}},
      {"welcome cut short", {0x01, 0x01, 0x00}},
      {"call cut inside its header", {0x04, 0x00}},
      {"message id past the table", CallBytes(static_cast<MessageId>(kMessageCount), 1, {})},
      {"missing argument", CallBytes(MessageId::CmdServerEndTurn, 1, {})},
      {"argument cut short", CallBytes(MessageId::CmdServerEndTurn, 1, {{0x01, 0x00}})},
      {"trailing garbage", CallBytes(MessageId::CmdServerEndTurn, 1, {I32(3), {0xAA}})},
      {"seat out of range", CallBytes(MessageId::RpcSetPlayerIndex, 1, {I32(9)})},
      {"enum out of range", CallBytes(MessageId::CmdTurnTimerEndedCallback, 1, {I32(-1)})},
      {"list count -2", CallBytes(MessageId::CmdSetPieceGlobalPositionOnServer, 1, {I32(-2), I32(-2)})},
      {"list count past the end", CallBytes(MessageId::CmdSetPieceGlobalPositionOnServer, 1, {I32(12), I32(1)})},
      {"lists of different counts",
       CallBytes(MessageId::CmdSetPieceGlobalPositionOnServer, 1, {I32(1), I32(3), I32(2), I32(5), I32(6)})},
      {"absent list that must be present",
       CallBytes(MessageId::CmdSetPieceGlobalPositionOnServer, 1, {I32(-1), I32(-1)})},
      {"string over its cap", CallBytes(MessageId::CmdPlayerSelectRocket, 1, {I32(33), Bytes(33, 'r')})},
      {"string past the end", CallBytes(MessageId::CmdPlayerSelectRocket, 1, {I32(30), Bytes(3, 'r')})},
      {"NaN in a vector", CallBytes(MessageId::CmdPlayerSendRocketAimingInfo, 1, {F32(nan), zero, zero})},
      {"infinity in a vector", CallBytes(MessageId::CmdPlayerSendRocketLaunchInfo, 1, {zero, F32(-inf), zero})},
      {"absent Match", CallBytes(MessageId::TargetBeginMatch, 1, {{0x00}})},
      {"Match with a bad flag", CallBytes(MessageId::TargetBeginMatch, 1, {{0x03}})},
      {"NaN rotation",
       CallBytes(MessageId::CmdPlrsThrowDice, 1,
                 {I32(1), zero, zero, zero, F32(nan), zero, zero, one, zero, zero, zero, one, zero, zero, zero, zero, zero,
                  zero})},
  };
  for (const auto& c : cases) {
    Packet p;
    std::string why;
    EXPECT_FALSE(DecodePacket(c.bytes, p, why)) << c.what;
    // A refusal must also fill in the reason, as that text is what a caller has to go on.
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // The diceNList of the reconnection update may travel absent.
  Packet p;
  std::string why;
  // The first two numbers are a list of one element, 2, and 40 fills the next field. The -1 then
  // stands where the list's count would be and marks it absent, so no elements follow and the last
  // 0 belongs to the next field.
  EXPECT_TRUE(DecodePacket(CallBytes(MessageId::CmdUpdateReconnectedPlayerGameState, 1,
                                     {I32(1), I32(2), I32(40), I32(-1), I32(0)}),
                           p, why))
      << why;
  // Absence has to survive decoding as such.
  EXPECT_FALSE(p.message.Ints(2).has_value());
}

TEST(MessagesTest, TypedAccessByPositionAndName) {
  NetMessage m(MessageId::CmdGetCustomResources, {int32_t{2}, int32_t{11}, std::string("Dice%Dices/default^")});
  // The name resolves to position 1, whose argument is 11, so access by name and by position meet
  // in the same slot.
  EXPECT_EQ(m.Int(static_cast<size_t>(FieldIndex(m.id(), "matchIndex"))), 11);
  EXPECT_EQ(m.String(2), "Dice%Dices/default^");
  // An unknown name is reported as -1, so a caller has to test the result before using it as an
  // index.
  EXPECT_EQ(FieldIndex(m.id(), "nope"), -1);
  EXPECT_EQ(m.String(0), "");  // wrong type: logged, empty
}

}  // namespace
}  // namespace ludo
