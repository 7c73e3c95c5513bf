// The online records on the wire: round trips, the exact bytes of each record,
// and malformed input refused without reading past the data.
#include <gtest/gtest.h>

#include <functional>

#include "platform/net/Records.h"

namespace ludo {
namespace {

using Bytes = std::vector<uint8_t>;

// Written with the project's own WireWriter, so these helpers serve to build malformed input. The
// expected bytes of the golden tests are spelled out by hand instead, since a mistake in the
// writer would otherwise appear on both sides of the comparison.
Bytes I32(int32_t v) {
  WireWriter w;
  w.I32(v);
  return w.Take();
}
Bytes Str(std::string_view s) {
  WireWriter w;
  w.String(s);
  return w.Take();
}
// Joins pieces as they are and adds no count or length, so a test can make a length that lies:
// I32(1000) followed by Str("ab") claims 1000 bytes, yet only Str's own four length bytes and two
// letters come before the next field.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// SampleMatchFields spells out these values by hand, so change the two together. bPrivateMatch and
// DiceSumTotal are left at their defaults, which appear there as 0x00 and as the count -1 of an
// absent list.
Match SampleMatch() {
  Match m;
  m.matchIndex = 3;
  m.privateMatchPass = "ab";
  m.ConnectedPass = "";
  m.gameType = 2;
  m.connectedPlayers = 2;
  m.bFull = true;
  m.bMatchStarted = true;
  // A negative value here pins the two's complement form, FF FF FF FF.
  m.ServerPlr = -1;
  m.playerTurn = 1;
  m.PlayerConnected = std::vector<NetIdentity>{{5}, {6}};
  m.PlayerProfilesInfoes = std::vector<PlayerProfileInfo>{{"A", "", 1}};
  m.PieceGlobalPositions = std::vector<int32_t>{-1, 2};
  m.DisconnectedTime = std::vector<int32_t>{0, 17};
  m.playersCustomResourcesUpdated = 1;
  m.playersProfileDataUpdated = 2;
  return m;
}

// SampleMatch's encoding, field by field, written out by hand: little-endian
// 32-bit ints, strings as a 32-bit byte count and the bytes, lists as a 32-bit
// count (-1 absent), each profile with its own presence flag.
std::vector<std::pair<std::string, Bytes>> SampleMatchFields() {
  // The entries stand in wire order, because MatchBytesWith simply joins them. The names are only
  // lookup keys; "presence" is the flag byte ahead of the record, listed so that a test can
  // replace it too.
  return {
      {"presence", {0x01}},
      {"matchIndex", {0x03, 0x00, 0x00, 0x00}},
      {"privateMatchPass", {0x02, 0x00, 0x00, 0x00, 'a', 'b'}},
      {"ConnectedPass", {0x00, 0x00, 0x00, 0x00}},
      {"gameType", {0x02, 0x00, 0x00, 0x00}},
      {"connectedPlayers", {0x02, 0x00, 0x00, 0x00}},
      {"bPrivateMatch", {0x00}},
      {"bFull", {0x01}},
      {"bMatchStarted", {0x01}},
      {"ServerPlr", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"playerTurn", {0x01, 0x00, 0x00, 0x00}},
      {"PlayerConnected", {0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00}},
      {"PlayerProfilesInfoes",
       {0x01, 0x00, 0x00, 0x00,                      // one profile
        0x01,                                        // present
        0x01, 0x00, 0x00, 0x00, 'A',                 // Name
        0x00, 0x00, 0x00, 0x00,                      // PictureURL
        0x01, 0x00, 0x00, 0x00,                      // playerLevel
        0x00}},                                      // PlayerStatus InLoby
      {"PieceGlobalPositions", {0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00}},
      {"DisconnectedTime", {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00}},
      {"DiceSumTotal", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"playersCustomResourcesUpdated", {0x01, 0x00, 0x00, 0x00}},
      {"playersProfileDataUpdated", {0x02, 0x00, 0x00, 0x00}},
  };
}

// The sample's bytes with one field's bytes replaced (or, with an empty
// `field`, unchanged).
Bytes MatchBytesWith(const std::string& field = {}, const Bytes& replacement = {}) {
  Bytes out;
  // No entry has an empty name, so an empty `field` replaces nothing and counts as found from the
  // start.
  bool found = field.empty();
  for (const auto& [name, bytes] : SampleMatchFields()) {
    const Bytes& use = name == field ? replacement : bytes;
    found |= name == field;
    out.insert(out.end(), use.begin(), use.end());
  }
  // Catches a misspelt field name, which would otherwise hand back the valid sample in place of
  // the malformed bytes a case asked for.
  EXPECT_TRUE(found) << field;
  return out;
}

TEST(RecordsTest, GoldenBytesOfEveryRecord) {
  EXPECT_EQ(EncodeRecord(std::optional<Match>(SampleMatch())), MatchBytesWith());
  // An absent record is its zero presence byte and nothing more.
  EXPECT_EQ(EncodeRecord(std::optional<Match>()), (Bytes{0x00}));

  // The state takes one byte and gameType two, low byte first, so 4 becomes 04 00; the two flags
  // follow with a byte each.
  PlayerInfo info{EPlayerState::Reconnecting, 4, true, true};
  EXPECT_EQ(EncodeRecord(std::optional<PlayerInfo>(info)), (Bytes{0x01, 0x04, 0x04, 0x00, 0x01, 0x01}));

  PlayerProfileInfo profile("Ann", "P1", 7);
  profile.PlayerStatus = EPlayerState::InGame;
  EXPECT_EQ(EncodeRecord(std::optional<PlayerProfileInfo>(profile)),
            (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 'A', 'n', 'n', 0x02, 0x00, 0x00, 0x00, 'P', '1', 0x07, 0x00, 0x00,
                   0x00, 0x01}));

  PlayersCustomResources res("LudoPieces", "P2");
  // Added after LudoPieces but expected before it: the entries go out in key order, not in the
  // order of insertion.
  res.CustomResource["Dice"] = "D1";
  EXPECT_EQ(EncodeRecord(std::optional<PlayersCustomResources>(res)),
            (Bytes{0x01, 0x02, 0x00, 0x00, 0x00,                                           // two entries, key order
                   0x04, 0x00, 0x00, 0x00, 'D', 'i', 'c', 'e', 0x02, 0x00, 0x00, 0x00, 'D', '1',  //
                   0x0A, 0x00, 0x00, 0x00, 'L', 'u', 'd', 'o', 'P', 'i', 'e', 'c', 'e', 's',      //
                   0x02, 0x00, 0x00, 0x00, 'P', '2'}));

  LudoListClientMessage list{"EU", "DE", "Bonn", 2, "c1"};
  EXPECT_EQ(EncodeRecord(std::optional<LudoListClientMessage>(list)),
            (Bytes{0x01, 0x02, 0x00, 0x00, 0x00, 'E', 'U', 0x02, 0x00, 0x00, 0x00, 'D', 'E', 0x04, 0x00, 0x00,
                   0x00, 'B', 'o', 'n', 'n', 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'c', '1'}));
}

template <typename T>
void ExpectRoundTrip(const std::optional<T>& record) {
  std::optional<T> back;
  std::string why;
  // ASSERT leaves only this helper, so the calling test goes on to its next record after a
  // failure. The comparison below is between optionals, so an absent record and a present one full
  // of defaults do not count as equal.
  ASSERT_TRUE(DecodeRecord<T>(EncodeRecord(record), back, &why)) << why;
  EXPECT_EQ(back, record);
}

TEST(RecordsTest, EveryRecordRoundTrips) {
  ExpectRoundTrip(std::optional<Match>(SampleMatch()));
  ExpectRoundTrip(std::optional<Match>(Match{}));  // every list absent
  ExpectRoundTrip(std::optional<Match>());
  // A fuller record with values at the edges: four seats, the largest unsigned id, 16 piece
  // positions (CheckRecordAgreesWithTheReader has 17 refused), and both ends of the int32 range.
  // "Zoë" takes four bytes for its three letters, so a length counted in characters would fail
  // here.
  Match full = SampleMatch();
  full.gameType = 4;
  full.PlayerConnected = std::vector<NetIdentity>{{1}, {2}, {3}, {0xFFFFFFFFu}};
  full.PlayerProfilesInfoes = std::vector<PlayerProfileInfo>(4, PlayerProfileInfo("Zoë", std::string(1024, 'u'), 100'000));
  full.PieceGlobalPositions = std::vector<int32_t>(16, -99);
  full.DisconnectedTime = std::vector<int32_t>{INT32_MIN, -1, 0, INT32_MAX};
  full.DiceSumTotal = std::vector<int32_t>{};  // present but empty is not absent
  ExpectRoundTrip(std::optional<Match>(full));

  // Covers each state while gameType cycles through 2, 3 and 4 and the first flag alternates:
  // state 0 goes with 2 and true, state 1 with 3 and false.
  for (int s = 0; s < kPlayerStateCount; ++s) {
    ExpectRoundTrip(std::optional<PlayerInfo>(PlayerInfo{static_cast<EPlayerState>(s), int16_t(2 + s % 3), s % 2 == 0, true}));
  }
  ExpectRoundTrip(std::optional<PlayerInfo>());
  ExpectRoundTrip(std::optional<PlayerProfileInfo>(PlayerProfileInfo("名前", "OnlineSpLitFr0mH3r#https://x/y.png", 12)));
  ExpectRoundTrip(std::optional<PlayerProfileInfo>());
  PlayersCustomResources res("Dice", "Dices/default");
  res.CustomResource["LudoPieces"] = "Pieces/G_Default";
  res.CustomResource["Rockets"] = "3#Grenade1;";
  ExpectRoundTrip(std::optional<PlayersCustomResources>(res));
  ExpectRoundTrip(std::optional<PlayersCustomResources>(PlayersCustomResources{}));
  ExpectRoundTrip(std::optional<LudoListClientMessage>(LudoListClientMessage{"Asia", "IN", "Pune", 4, "client"}));
}

TEST(RecordsTest, NewProfileIsInLoby) {
  PlayerProfileInfo p("Ann", "OfflineSpLitFr0mH3r#Avatar3", 5);
  // The three-argument constructor takes no state, and SampleMatch relies on this default for the
  // 0x00 that ends its encoded profile.
  EXPECT_EQ(p.PlayerStatus, EPlayerState::InLoby);
  EXPECT_EQ(PlayersCustomResources("Dice", "Dices/default").CustomResource.size(), 1u);
}

TEST(RecordsTest, MalformedMatchIsRefusedWithAReason) {
  // Most cases swap one field of the valid sample and leave the rest in place. The cut at 60 bytes
  // keeps the 46 bytes through PlayerConnected, then the profile count, presence flag, Name and
  // PictureURL (4 + 1 + 5 + 4), so the data ends just before playerLevel. The huge count has only
  // 24 bytes after it, far short of what it promises.
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"no data", {}},
      {"presence byte 2", MatchBytesWith("presence", {0x02})},
      {"cut inside matchIndex", Bytes{0x01, 0x03, 0x00}},
      {"cut after the first list", [] { auto b = MatchBytesWith(); b.resize(60); return b; }()},
      {"negative matchIndex", MatchBytesWith("matchIndex", I32(-1))},
      {"pass over its cap", MatchBytesWith("privateMatchPass", Str(std::string(65, 'p')))},
      {"negative string length", MatchBytesWith("privateMatchPass", I32(-1))},
      {"string runs past the end", MatchBytesWith("privateMatchPass", Cat({I32(1000), Str("ab")}))},
      {"invalid UTF-8", MatchBytesWith("ConnectedPass", Bytes{0x02, 0x00, 0x00, 0x00, 0xC0, 0x80})},
      {"five seats", MatchBytesWith("gameType", I32(5))},
      {"seat on turn 4", MatchBytesWith("playerTurn", I32(4))},
      {"bool byte 7", MatchBytesWith("bFull", {0x07})},
      {"count below -1", MatchBytesWith("PlayerConnected", I32(-2))},
      {"five connected seats", MatchBytesWith("PlayerConnected", Cat({I32(5), I32(1), I32(2), I32(3), I32(4), I32(5)}))},
      {"count past the end", MatchBytesWith("PlayerConnected", I32(3))},
      {"huge count", MatchBytesWith("PieceGlobalPositions", I32(INT32_MAX))},
      {"global position 100", MatchBytesWith("PieceGlobalPositions", Cat({I32(1), I32(100)}))},
      {"absent profile in the list",
       MatchBytesWith("PlayerProfilesInfoes", Cat({I32(1), Bytes{0x00}}))},
      {"profile state 5",
       MatchBytesWith("PlayerProfilesInfoes", Cat({I32(1), Bytes{0x01}, Str("A"), Str(""), I32(1), Bytes{0x05}}))},
      {"negative dice sum", MatchBytesWith("DiceSumTotal", Cat({I32(1), I32(-6)}))},
      {"trailing garbage", Cat({MatchBytesWith(), Bytes{0x00}})},
  };
  for (const auto& c : cases) {
    std::optional<Match> out;
    std::string why;
    EXPECT_FALSE(DecodeRecord<Match>(c.bytes, out, &why)) << c.what;
    // A refusal has to explain itself too; the wording is left open so that messages can change
    // freely.
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(RecordsTest, MalformedSmallRecordsAreRefused) {
  auto refusedInfo = [](Bytes b) {
    std::optional<PlayerInfo> out;
    // The reason argument can be left out, and these small cases check the refusal alone.
    return !DecodeRecord<PlayerInfo>(b, out);
  };
  EXPECT_TRUE(refusedInfo({0x01, 0x05, 0x04, 0x00, 0x00, 0x00}));  // EPlayerState 5
  EXPECT_TRUE(refusedInfo({0x01, 0x00, 0x01, 0x00, 0x00, 0x00}));  // gameType 1
  // The bytes 04 01 are 0x0104, or 260. The low byte alone would pass as a valid 4, so this fails
  // if the high byte is ignored.
  EXPECT_TRUE(refusedInfo({0x01, 0x00, 0x04, 0x01, 0x00, 0x00}));  // gameType 260
  EXPECT_TRUE(refusedInfo({0x01, 0x00, 0x04, 0x00, 0x00}));        // cut short
  EXPECT_TRUE(refusedInfo({0x00, 0x00}));                          // absent, then a stray byte

  auto refusedResources = [](Bytes b) {
    std::optional<PlayersCustomResources> out;
    return !DecodeRecord<PlayersCustomResources>(b, out);
  };
  // The braces around 0x01 make a one-byte list, not a vector of that size; here it is the
  // presence byte.
  EXPECT_TRUE(refusedResources(Cat({{0x01}, I32(2), Str("Dice"), Str("a"), Str("Dice"), Str("b")})));  // repeated key
  // "Rockets" sorts after "Dice", so a map sent out of key order is refused, not quietly sorted.
  // Together with the repeated key above, this means keys must strictly ascend.
  EXPECT_TRUE(refusedResources(Cat({{0x01}, I32(2), Str("Rockets"), Str("a"), Str("Dice"), Str("b")})));  // order
  // A percent sign in a key is refused, as is a caret in a value on the next line, though lengths
  // and counts are correct in both.
  EXPECT_TRUE(refusedResources(Cat({{0x01}, I32(1), Str("Di%ce"), Str("a")})));
  EXPECT_TRUE(refusedResources(Cat({{0x01}, I32(1), Str("Dice"), Str("a^b")})));
  EXPECT_TRUE(refusedResources(Cat({{0x01}, I32(1), Str(""), Str("a")})));
  // The count -1 means an absent list inside a Match, but this map has no absent form, so it is
  // refused here. An empty map is sent as count 0, as the round trip of a default record shows.
  EXPECT_TRUE(refusedResources(Cat({{0x01}, I32(-1)})));
  EXPECT_TRUE(refusedResources(Cat({{0x01}, I32(9)})));

  std::optional<PlayerProfileInfo> profile;
  // The name is 65 bytes long and everything after it is well formed, so its length is the only
  // thing to refuse. The next line does the same with a level of -1.
  EXPECT_FALSE(DecodeRecord<PlayerProfileInfo>(Cat({{0x01}, Str(std::string(65, 'n')), Str(""), I32(1), {0x00}}), profile));
  EXPECT_FALSE(DecodeRecord<PlayerProfileInfo>(Cat({{0x01}, Str("n"), Str(""), I32(-1), {0x00}}), profile));
}

TEST(RecordsTest, CheckRecordAgreesWithTheReader) {
  // CheckRecord returns the reason as a string, and an empty one means the record is valid. The
  // failing records below break rules the decoding tests also cover: list size, gameType and UTF-8
  // text.
  EXPECT_EQ(CheckRecord(SampleMatch()), "");
  Match bad = SampleMatch();
  bad.PieceGlobalPositions = std::vector<int32_t>(17, 0);
  EXPECT_NE(CheckRecord(bad), "");
  EXPECT_NE(CheckRecord(PlayerInfo{EPlayerState::InLoby, 9, false, false}), "");
  // The byte FF occurs nowhere in valid UTF-8.
  EXPECT_NE(CheckRecord(PlayerProfileInfo(std::string("\xFF"), "", 1)), "");
}

TEST(RecordsTest, Utf8Validation) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  // Mixes sequences of one, two, three and four bytes; the escaped one is U+1F3B2.
  EXPECT_TRUE(IsValidUtf8("Zoë 名前 \xF0\x9F\x8E\xB2"));
  // These bytes would decode to 0x2F, a slash, which has to be written as one byte.
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
  // Decodes to U+D800, the first surrogate, which UTF-8 may not carry.
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  // Decodes to 0x110000, exactly one past the last code point.
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
  // E2 announces three bytes and only two are there.
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));          // cut short
}

}  // namespace
}  // namespace ludo
