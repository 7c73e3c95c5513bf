#pragma once
// A server and clients in one process on real ENet sockets over loopback,
// pumped step by step. Every wait is bounded in steps and in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/net/NetEndpoint.h"
#include "platform/scene/Runtime.h"

namespace ludo::nettest {

inline constexpr const char* kLoopback = "127.0.0.1";

// A client with its own runtime, as a separate device would have.
struct Device {
  explicit Device(const NetLimits& limits = {}) : client(runtime, limits) {}
  Runtime runtime;
  NetClient client;
  std::vector<DisconnectReason> disconnects;
  int connects = 0;
};

// A raw peer: an ENet host that sends whatever bytes a test gives it, to play a
// client that does not follow the rules.
struct RawPeer {
  explicit RawPeer(const NetLimits& limits = {}) { host.OpenClient(limits); }
  void Connect(uint16_t port) { peer = host.Connect(kLoopback, port); }
  void Pump() {
    host.Service(0, [this](HostEvent& e) {
      if (e.type == HostEvent::Type::Connect) connected = true;
      if (e.type == HostEvent::Type::Disconnect) {
        disconnected = true;
        reason = static_cast<DisconnectReason>(e.data);
      }
      if (e.type == HostEvent::Type::Receive) {
        Packet p;
        std::string why;
        if (DecodePacket(e.bytes, p, why)) {
          if (p.kind == PacketKind::Welcome) connection = p.connection;
          if (p.kind == PacketKind::Spawn && p.connection == connection) ownNetId = p.netId;
          received.push_back(std::move(p));
        }
      }
    });
    host.Flush();
  }
  bool Send(const std::vector<uint8_t>& bytes, NetChannel channel = NetChannel::Reliable) {
    return host.Send(peer, channel, bytes);
  }
  NetHost host;
  PeerId peer = kNoPeer;
  bool connected = false, disconnected = false;
  DisconnectReason reason = DisconnectReason::Requested;
  ConnectionId connection = kNoConnection;
  NetId ownNetId = kNoNetId;
  std::vector<Packet> received;
};

class Loop {
 public:
  void Add(NetEndpoint& e) { steps_.push_back([&e] { e.Service(0); }); }
  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  void Add(RawPeer& p) { steps_.push_back([&p] { p.Pump(); }); }
  // Pumps everything until `done` holds: at most `maxSteps` rounds and 3 s.
  bool Until(const std::function<bool()>& done, int maxSteps = 20'000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int i = 0; i < maxSteps && std::chrono::steady_clock::now() < deadline; ++i) {
      for (auto& s : steps_) s();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return done();
  }
  // Pumps a fixed number of rounds (for "nothing arrives" checks), ~`ms` in all.
  void For(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      for (auto& s : steps_) s();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

 private:
  std::vector<std::function<void()>> steps_;
};

}  // namespace ludo::nettest
