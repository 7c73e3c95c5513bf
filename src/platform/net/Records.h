#pragma once
// The online records and their wire encoding (Wire.h for the primitives).
//
// A record travels as a presence flag (bool; false: no record, nothing follows)
// and then its fields in declaration order. A list travels as its 32-bit count
// and its elements, an absent list as the count -1. An element of a list of
// records carries its own presence flag; an absent element is malformed (list
// positions are seat indices and must hold a record). A map travels like a list
// of key, value pairs, in key order; a repeated key is malformed.
//
// Readers check every field against the ranges below and fail, without reading
// past the data, on anything else. Writers write what they are given; the
// message layer checks a record before it sends it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/NetTypes.h"
#include "platform/net/Wire.h"

namespace ludo {

// --- caps and ranges, shared by the readers and the message table
namespace netcaps {
inline constexpr int32_t kSeats = 4;                 // list entries per seat
inline constexpr int32_t kPieces = 16;               // four pieces per seat
inline constexpr int32_t kMaxMatchIndex = 1'000'000;
inline constexpr int32_t kMaxTurnCount = 1'000'000;  // the match's turn serial number
inline constexpr int32_t kMaxPlayerLevel = 100'000;
inline constexpr int32_t kMinGlobalPosition = -99;   // a finished-then-left seat stores the negation
inline constexpr int32_t kMaxGlobalPosition = 99;
inline constexpr size_t kNameBytes = 64;        // player name, UTF-8 bytes
inline constexpr size_t kPictureBytes = 1024;   // picture reference (may hold a web address)
inline constexpr size_t kPassBytes = 64;        // room password, connection pass
inline constexpr size_t kResourceKeyBytes = 32;
inline constexpr size_t kResourceValueBytes = 256;
inline constexpr int32_t kResourceEntries = 8;
inline constexpr size_t kPlaceBytes = 64;       // listing message: continent, country, city
}  // namespace netcaps

// A player's state; one byte on the wire.
enum class EPlayerState : uint8_t { InLoby = 0, InGame = 1, Disconnected = 2, Abandoned = 3, Reconnecting = 4 };
inline constexpr int kPlayerStateCount = 5;
const char* PlayerStateName(EPlayerState state);

// What a client tells the game server about itself (CmdReceivePlayerInfo).
struct PlayerInfo {
  EPlayerState playerState = EPlayerState::InLoby;
  int16_t gameType = 2;  // the seat count asked for, 2..4; 16 bits on the wire
  bool bPrivateMatch = false;
  bool bPlayerInfoUpdated = false;  // the client sets it before sending
  bool operator==(const PlayerInfo&) const = default;
};

// One seat's public profile.
struct PlayerProfileInfo {
  std::string Name;
  std::string PictureURL;  // a picture reference
  int32_t playerLevel = 0;
  EPlayerState PlayerStatus = EPlayerState::InLoby;

  PlayerProfileInfo() = default;
  PlayerProfileInfo(std::string name, std::string picture, int32_t level)
      : Name(std::move(name)), PictureURL(std::move(picture)), playerLevel(level) {}
  bool operator==(const PlayerProfileInfo&) const = default;
};

// One seat's cosmetics: "Dice", "LudoPieces", "Rockets" -> value.
struct PlayersCustomResources {
  std::map<std::string, std::string> CustomResource;

  PlayersCustomResources() = default;
  PlayersCustomResources(std::string resource, std::string path) { CustomResource.emplace(std::move(resource), std::move(path)); }
  bool operator==(const PlayersCustomResources&) const = default;
};

// The match record the game server keeps and sends.
struct Match {
  int32_t matchIndex = 0;
  std::string privateMatchPass = "Unknown";  // placeholder until a room sets one
  std::string ConnectedPass;
  int32_t gameType = 2;  // 2..4 seats
  int32_t connectedPlayers = 0;
  bool bPrivateMatch = false;
  bool bFull = false;
  bool bMatchStarted = false;
  int32_t ServerPlr = 0;
  int32_t playerTurn = 0;  // seat on turn
  std::optional<std::vector<NetIdentity>> PlayerConnected;
  std::optional<std::vector<PlayerProfileInfo>> PlayerProfilesInfoes;
  std::optional<std::vector<int32_t>> PieceGlobalPositions;  // seat * 4 + piece
  std::optional<std::vector<int32_t>> DisconnectedTime;      // per seat, server clock seconds
  std::optional<std::vector<int32_t>> DiceSumTotal;          // per seat
  int32_t playersCustomResourcesUpdated = 0;
  int32_t playersProfileDataUpdated = 0;
  bool operator==(const Match&) const = default;
};

// The listing server's client message (sent on channel 0 when a listing client connects).
struct LudoListClientMessage {
  std::string Continent;
  std::string Country;
  std::string city;
  int32_t NumOfPlayer = 0;  // 0..4
  std::string ClientName;
  bool operator==(const LudoListClientMessage&) const = default;
};

// --- encoding: an absent optional writes the presence flag false.
void WriteRecord(WireWriter& w, const std::optional<PlayerInfo>& r);
void WriteRecord(WireWriter& w, const std::optional<PlayerProfileInfo>& r);
void WriteRecord(WireWriter& w, const std::optional<PlayersCustomResources>& r);
void WriteRecord(WireWriter& w, const std::optional<Match>& r);
void WriteRecord(WireWriter& w, const std::optional<LudoListClientMessage>& r);
void WriteIntList(WireWriter& w, const std::optional<std::vector<int32_t>>& list);
void WriteProfileList(WireWriter& w, const std::optional<std::vector<PlayerProfileInfo>>& list);

// --- decoding: false on malformed input (the reader holds the reason); an
// absent record reads as nullopt.
bool ReadRecord(WireReader& r, std::optional<PlayerInfo>& out);
bool ReadRecord(WireReader& r, std::optional<PlayerProfileInfo>& out);
bool ReadRecord(WireReader& r, std::optional<PlayersCustomResources>& out);
bool ReadRecord(WireReader& r, std::optional<Match>& out);
bool ReadRecord(WireReader& r, std::optional<LudoListClientMessage>& out);
bool ReadIntList(WireReader& r, std::optional<std::vector<int32_t>>& out, int32_t maxCount, int32_t min, int32_t max,
                 std::string_view what);
bool ReadProfileList(WireReader& r, std::optional<std::vector<PlayerProfileInfo>>& out, int32_t maxCount);

// Empty when the record is within every range the readers check, else why not.
std::string CheckRecord(const PlayerInfo& r);
std::string CheckRecord(const PlayerProfileInfo& r);
std::string CheckRecord(const PlayersCustomResources& r);
std::string CheckRecord(const Match& r);
std::string CheckRecord(const LudoListClientMessage& r);

// Reads one whole record from `bytes` (presence flag first, nothing after it).
// Convenience for tools and tests; false with `why` set on malformed input.
template <typename T>
bool DecodeRecord(std::span<const uint8_t> bytes, std::optional<T>& out, std::string* why = nullptr) {
  WireReader r(bytes);
  bool ok = ReadRecord(r, out) && r.ExpectEnd("the record");
  if (!ok && why) *why = r.error();
  return ok;
}
template <typename T>
std::vector<uint8_t> EncodeRecord(const std::optional<T>& record) {
  WireWriter w;
  WriteRecord(w, record);
  return w.Take();
}

}  // namespace ludo
