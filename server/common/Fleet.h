#pragma once
// The fleet protocol between game servers and the listing server. It runs on its
// own port of the listing server (never the players' port), over the network
// layer's host (NetHost) on the reliable channel, one message per packet:
//
//   byte 0 kind, then (Wire.h encodings)
//   1 Hello     string ip (<= 64 bytes), u16 port (> 0), i32 capacity (seats, 1..100000)
//   2 Load      i32 players (0..capacity), i32 open seats in waiting public matches of 2, 3 and 4 seats
//   3 RoomOpen  i32 matchIndex, string password (<= 64 bytes), i32 gameType (2..4)
//   4 RoomClose i32 matchIndex
//
// A game server sends Hello once per connection, before anything else, then Load
// every heartbeat and RoomOpen / RoomClose as its private rooms come and go.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ludo::server {

enum class FleetKind : uint8_t { Hello = 1, Load = 2, RoomOpen = 3, RoomClose = 4 };

struct FleetMessage {
  FleetKind kind = FleetKind::Load;
  // Hello
  std::string ip;
  uint16_t port = 0;
  int32_t capacity = 0;
  // Load
  int32_t players = 0;
  std::array<int32_t, 3> openSeats{};  // index gameType - 2
  // RoomOpen, RoomClose
  int32_t matchIndex = 0;
  std::string password;
  int32_t gameType = 2;
};

std::vector<uint8_t> EncodeFleet(const FleetMessage& m);
// False with `why` on anything malformed (unknown kind, out of range, bytes left over).
bool DecodeFleet(std::span<const uint8_t> bytes, FleetMessage& out, std::string& why);

}  // namespace ludo::server
