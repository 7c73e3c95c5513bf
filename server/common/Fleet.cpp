/*
 * Turns fleet messages into bytes and back. EncodeFleet writes the kind byte and then just the
 * fields of that kind, without checking them; DecodeFleet reads the same fields in the same order
 * and enforces the ranges. The two switches must therefore change together.
 */
#include "server/common/Fleet.h"

#include "platform/net/Records.h"
#include "platform/net/Wire.h"

namespace ludo::server {

namespace {
constexpr size_t kIpBytes = 64;
constexpr int32_t kMaxCapacity = 100'000;
}  // namespace

std::vector<uint8_t> EncodeFleet(const FleetMessage& m) {
  WireWriter w;
  w.U8(static_cast<uint8_t>(m.kind));
  switch (m.kind) {
    case FleetKind::Hello:
      w.String(m.ip);
      w.U16(m.port);
      w.I32(m.capacity);
      break;
    case FleetKind::Load:
      w.I32(m.players);
      // No count goes in front: both sides rely on the array's fixed size of three.
      for (int32_t n : m.openSeats) w.I32(n);
      break;
    case FleetKind::RoomOpen:
      w.I32(m.matchIndex);
      w.String(m.password);
      w.I32(m.gameType);
      break;
    case FleetKind::RoomClose:
      w.I32(m.matchIndex);
      break;
  }
  return w.Take();
}

bool DecodeFleet(std::span<const uint8_t> bytes, FleetMessage& out, std::string& why) {
  WireReader r(bytes);
  uint8_t kind = 0;
  // Clears what an earlier message left in `out`; fields of other kinds keep their defaults.
  out = FleetMessage{};
  if (r.U8(kind)) {
    out.kind = static_cast<FleetKind>(kind);
    switch (out.kind) {
      case FleetKind::Hello:
        // Port 0 fits in a u16, so it needs its own test after the reads succeed.
        if (r.String(out.ip, kIpBytes) && r.U16(out.port) && r.IntIn(out.capacity, 1, kMaxCapacity, "capacity") &&
            out.port == 0) {
          r.Fail("port 0");
        }
        break;
      case FleetKind::Load:
        if (r.IntIn(out.players, 0, kMaxCapacity, "players")) {
          for (int32_t& n : out.openSeats) {
            if (!r.IntIn(n, 0, kMaxCapacity, "open seats")) break;
          }
        }
        break;
      case FleetKind::RoomOpen:
        if (r.IntIn(out.matchIndex, 0, netcaps::kMaxMatchIndex, "matchIndex") &&
            r.String(out.password, netcaps::kPassBytes)) {
          r.IntIn(out.gameType, 2, 4, "gameType");
        }
        break;
      case FleetKind::RoomClose:
        r.IntIn(out.matchIndex, 0, netcaps::kMaxMatchIndex, "matchIndex");
        break;
      // A kind such as 9 survives the cast, since the enum has a fixed underlying type, and ends
      // here.
      default:
        r.Fail("unknown fleet message kind " + std::to_string(kind));
    }
  }
  if (r.ok()) r.ExpectEnd("the fleet message");
  if (!r.ok()) why = r.error();
  return r.ok();
}

}  // namespace ludo::server
