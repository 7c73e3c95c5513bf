/*
 * Measures how long a small message takes to go out and come back over loopback, with both ends
 * living in one process. RawPingPong, RawRelay and LayerRelay each build their own hosts, wait for
 * the connections, then give Time one step that sends and one that pumps. Time runs the rounds
 * strictly one after another, so the samples show latency and not throughput. Summarise reduces
 * the samples to Figures and Print writes them as one row. ENet must be initialised before the raw
 * functions run, and a failed connection or an overlong round ends the process with exit code 1.
 */
#pragma once
// Round-trip timing shared by the network benches: the raw ENet ping-pong and
// two-hop relay, and the smallest relay on the layer (a forwarder), each timed
// with every host pumped from one thread without waiting.
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "platform/net/NetEndpoint.h"
#include "platform/scene/Runtime.h"

namespace ludo::bench {

using SteadyClock = std::chrono::steady_clock;

struct Figures {
  double median, p90, p99, mean;
};

// Takes the samples by value, so sorting leaves the caller's order alone. It needs at least one
// sample.
inline Figures Summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  // Picks an existing sample by rounding the rank down, without interpolating: with 5 samples, p90
  // is at 0.9 * 4 = 3.6, so index 3, the fourth smallest.
  auto at = [&](double q) { return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))]; };
  return {at(0.5), at(0.9), at(0.99), std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size())};
}

inline void Print(const char* what, const Figures& f) {
  std::printf("%-34s median %8.1f us   p90 %8.1f us   p99 %8.1f us   mean %8.1f us\n", what, f.median, f.p90, f.p99,
              f.mean);
}

// Times `rounds` round trips; `send` starts one, `pump` services every host once
// and returns whether the answer came back. Gives up on a round after 1 s.
inline std::vector<double> Time(int rounds, const std::function<void()>& send, const std::function<bool()>& pump) {
  std::vector<double> us;
  us.reserve(static_cast<size_t>(rounds));
  for (int i = 0; i < rounds; ++i) {
    const auto start = SteadyClock::now();
    send();
    while (!pump()) {
      // The limit is looked at only after a pump without an answer, so a pump must not block.
      if (SteadyClock::now() - start > std::chrono::seconds(1)) {
        std::fprintf(stderr, "round trip %d took over a second\n", i);
        std::exit(1);
      }
    }
    us.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
  }
  return us;
}

// --- raw ENet

struct RawHost {
  // Owned here and must not be copied, or two destructors would destroy the same host. The peer
  // belongs to the host and goes with it.
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;  // a client's server
  ~RawHost() {
    if (host) enet_host_destroy(host);
  }
};

inline ENetHost* RawServer(uint16_t& port, size_t peers) {
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  // Port 0 lets the system choose a free port. It is read back from the socket below and handed
  // out through `port`, and the caller owns the returned host.
  a.port = 0;
  ENetHost* h = enet_host_create(&a, peers, 2, 0, 0);
  ENetAddress bound{};
  enet_socket_get_address(h->socket, &bound);
  port = bound.port;
  return h;
}

inline void RawConnect(RawHost& c, ENetHost* server, uint16_t port) {
  c.host = enet_host_create(nullptr, 1, 2, 0, 0);
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = port;
  c.peer = enet_host_connect(c.host, &a, 2, 0);
  bool up = false;
  ENetEvent e;
  // The handshake needs answers from both ends, and this one thread has to service them in turn.
  // Server events are dropped, so nothing the server must act on may arrive while a client
  // connects.
  for (int i = 0; i < 100000 && !up; ++i) {
    while (enet_host_service(server, &e, 0) > 0) {
    }
    while (enet_host_service(c.host, &e, 0) > 0) up |= e.type == ENET_EVENT_TYPE_CONNECT;
  }
  if (!up) {
    std::fprintf(stderr, "raw ENet client did not connect\n");
    std::exit(1);
  }
}

// Only queues the message; a flush or a service call puts it on the wire. ENet copies the bytes
// into the new packet, so a caller may pass on a received packet's data and destroy that packet
// right after.
inline void RawSend(ENetPeer* to, const uint8_t* data, size_t n) {
  enet_peer_send(to, 0, enet_packet_create(data, n, ENET_PACKET_FLAG_RELIABLE));
}

inline std::vector<double> RawPingPong(int rounds) {
  uint16_t port;
  RawHost server;
  server.host = RawServer(port, 1);
  RawHost client;
  RawConnect(client, server.host, port);
  const uint8_t msg[11] = {4, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};  // the size of a layer call with one int
  return Time(
      rounds, [&] { RawSend(client.peer, msg, sizeof msg), enet_host_flush(client.host); },
      [&] {
        ENetEvent e;
        while (enet_host_service(server.host, &e, 0) > 0) {
          if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            RawSend(e.peer, e.packet->data, e.packet->dataLength);
            enet_packet_destroy(e.packet);
          }
        }
        // Sends what is still queued before the client is polled, so the echo can arrive within
        // the same pump.
        enet_host_flush(server.host);
        bool back = false;
        while (enet_host_service(client.host, &e, 0) > 0) {
          if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            back = true;
            enet_packet_destroy(e.packet);
          }
        }
        return back;
      });
}

inline std::vector<double> RawRelay(int rounds) {
  uint16_t port;
  RawHost server;
  server.host = RawServer(port, 2);
  RawHost a, b;
  RawConnect(a, server.host, port);
  RawConnect(b, server.host, port);
  // The server forwards from each of its two peers to the other.
  std::vector<ENetPeer*> peers;
  // A client reports its connection before the server has received the last acknowledgement, so
  // the server may not count both peers as connected yet. All three hosts are serviced until it
  // does.
  for (int round = 0; round < 100000 && peers.size() < 2; ++round) {
    ENetEvent e;
    while (enet_host_service(server.host, &e, 0) > 0) {
    }
    enet_host_service(a.host, &e, 0);
    enet_host_service(b.host, &e, 0);
    // Rebuilt on each pass so that no peer is listed twice. The pointers refer to the server
    // host's own array and stay valid as long as that host.
    peers.clear();
    for (size_t i = 0; i < server.host->peerCount; ++i) {
      if (server.host->peers[i].state == ENET_PEER_STATE_CONNECTED) peers.push_back(&server.host->peers[i]);
    }
  }
  if (peers.size() < 2) {
    std::fprintf(stderr, "raw ENet relay did not connect\n");
    std::exit(1);
  }
  const uint8_t msg[11] = {4, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
  return Time(
      rounds, [&] { RawSend(a.peer, msg, sizeof msg), enet_host_flush(a.host); },
      [&] {
        ENetEvent e;
        while (enet_host_service(server.host, &e, 0) > 0) {
          if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            // With exactly two peers, whichever one did not send is the receiver, so this one line
            // carries both the message to b and its answer to a.
            RawSend(e.peer == peers[0] ? peers[1] : peers[0], e.packet->data, e.packet->dataLength);
            enet_packet_destroy(e.packet);
          }
        }
        enet_host_flush(server.host);
        // b is serviced after the server, so its answer waits for the server's next turn. A round
        // therefore takes at least two pumps: a to server to b in the first, b to server to a in
        // the second.
        while (enet_host_service(b.host, &e, 0) > 0) {
          if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            RawSend(b.peer, e.packet->data, e.packet->dataLength);
            enet_packet_destroy(e.packet);
          }
        }
        enet_host_flush(b.host);
        bool back = false;
        while (enet_host_service(a.host, &e, 0) > 0) {
          if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            back = true;
            enet_packet_destroy(e.packet);
          }
        }
        return back;
      });
}

// --- the layer

inline std::vector<double> LayerRelay(int rounds) {
  // Declared before the server and clients that are built on them, so they are destroyed after
  // them.
  Runtime serverRuntime, aRuntime, bRuntime;
  NetLimits limits;
  limits.messagesPerSecond = 0;  // the rate cap would stop a benchmark that sends as fast as it can
  NetServer server(serverRuntime, limits);
  if (!server.Start("127.0.0.1", 0)) std::exit(1);
  NetClient a(aRuntime), b(bRuntime);
  a.Connect("127.0.0.1", server.port());
  b.Connect("127.0.0.1", server.port());
  auto pumpAll = [&] {
    server.Service(0);
    b.Service(0);
    a.Service(0);
  };
  // Waits until both clients have their local player, which the send step and B's handler use, and
  // until A holds two objects.
  for (int i = 0; i < 200000 && !(a.localPlayer() && b.localPlayer() && a.Objects().size() == 2); ++i) pumpAll();
  if (!a.localPlayer() || !b.localPlayer()) {
    std::fprintf(stderr, "layer clients did not connect\n");
    std::exit(1);
  }
  // The forwarder: a turn-end report goes to the other client.
  server.SetHandler(MessageId::CmdServerEndTurn, [&](const NetCall& c) {
    for (ConnectionId id : server.connections()) {
      if (id != c.from) c.object.SendTarget(NetMessage(MessageId::TargetSudoServerEndTurn, {c.message.Int(0)}), id);
    }
  });
  // B answers every report it is sent; A counts the answers.
  b.SetHandler(MessageId::TargetSudoServerEndTurn, [&](const NetCall& c) {
    b.localPlayer()->SendCommand(NetMessage(MessageId::CmdServerEndTurn, {c.message.Int(0)}));
  });
  int answers = 0;
  a.SetHandler(MessageId::TargetSudoServerEndTurn, [&](const NetCall&) { ++answers; });
  int turn = 0;
  return Time(
      rounds,
      [&] {
        // The number sent cycles through 0 to 999, so the 1001st call sends 0 again.
        a.localPlayer()->SendCommand(NetMessage(MessageId::CmdServerEndTurn, {turn++ % 1000}));
        a.Service(0);
      },
      [&] {
        // Only the change in the count during this pump matters, since answers keeps growing over
        // all rounds.
        const int before = answers;
        pumpAll();
        return answers > before;
      });
}

}  // namespace ludo::bench
