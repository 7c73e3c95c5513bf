// libFuzzer harness for the packet decoder: every message of the table with
// its generic argument reader, and the control packets. Accepted input must be
// canonical (re-encoding gives the same bytes) and a decoded call must pass the
// sender-side checks.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/net/Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ludo::Packet packet;
  std::string why;
  if (!ludo::DecodePacket(std::span<const uint8_t>(data, size), packet, why)) {
    if (why.empty()) std::abort();  // every refusal says why
    return 0;
  }
  std::vector<uint8_t> again;
  if (packet.kind == ludo::PacketKind::Call) {
    if (!ludo::EncodeCall(packet.netId, packet.message, again, why)) std::abort();
  } else {
    again = ludo::EncodePacket(packet);
  }
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  return 0;
}
