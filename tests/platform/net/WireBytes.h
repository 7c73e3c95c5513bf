#pragma once
// Hand-made packet bytes for tests that feed decoders and hosts what a peer might send.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/net/Messages.h"
#include "platform/net/Wire.h"

namespace ludo::nettest {

using Bytes = std::vector<uint8_t>;

// A call packet: the kind, the message id, the object called on, then the argument bytes.
inline Bytes CallBytes(MessageId id, NetId target, std::initializer_list<Bytes> args) {
  WireWriter w;
  w.U8(static_cast<uint8_t>(PacketKind::Call));
  w.U16(static_cast<uint16_t>(id));
  w.U32(target);
  for (const auto& a : args) w.Raw(a);
  return w.Take();
}
inline Bytes I32(int32_t v) {
  WireWriter w;
  w.I32(v);
  return w.Take();
}
inline Bytes F32(float v) {
  WireWriter w;
  w.Float(v);
  return w.Take();
}

}  // namespace ludo::nettest
