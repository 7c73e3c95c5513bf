// How long a reliable message takes across a slow lossy link: our network
// layer's reliable channel against ENet's own reliable packets, both through the
// fault proxy on loopback. A timed run that prints its figures.
//
//   bench_lossy_link [--seconds 60] [--loss 0.25] [--duplicate 0.25] [--delay-ms 1000] [--jitter-ms 100]
//
// A client sends a small numbered message every 100 ms for the given seconds,
// then waits up to a minute for the rest. Printed per transport: messages sent
// and delivered, one-way delivery time (p50, p90, p99, max), and whether the
// connection was dropped.
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "faultproxy/FaultProxy.h"
#include "platform/net/NetHost.h"

namespace {

using Clock = std::chrono::steady_clock;
using ludo::faultproxy::FaultProxy;

// Milliseconds from a to b as a fraction, so the value is negative if b comes first.
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// One transport's run: Run fills it and Print reads it. droppedAtS counts seconds from the start
// of sending, stays empty if the connection held, and is 0 if no connection was made in the first
// place.
struct Result {
  int sent = 0;
  std::vector<double> delivery;  // ms, in arrival order
  std::optional<double> droppedAtS;
};

struct Options {
  double seconds = 60;
  // Filled by position, so the order must follow the fields of LinkFaults. main can override loss,
  // duplicate, delay and jitter; the third and last values stay as they are here.
  ludo::faultproxy::LinkFaults link{0.25, 0.25, 0, 1000, 100, 7};
};

// The timeouts the soak gives a link of this delay.
uint32_t TimeoutMaxMs(const Options& o) { return 10000 + 50 * static_cast<uint32_t>(o.link.delayMs + o.link.jitterMs); }

// Sent as raw bytes, padding included, which works because both ends live in this one process and
// share the layout. For the same reason sentNs, a steady clock reading, can be compared with the
// clock on arrival.
struct Payload {
  int32_t seq;
  int64_t sentNs;
};

// The transport under test, seen through four calls.
struct Transport {
  // Connect is not among these virtual calls: Run is a template and calls it on the concrete type,
  // once the proxy has a port.
  virtual ~Transport() = default;
  virtual bool Open(uint16_t proxyPort, uint16_t& serverPort) = 0;  // serverPort: where the proxy forwards
  virtual bool Connected() = 0;
  virtual void Send(const Payload& p) = 0;
  // Services both ends; each payload the server got, and whether a side saw the connection end.
  virtual void Pump(std::vector<Payload>& got, bool& dropped) = 0;
};

struct Ours : Transport {
  ludo::NetHost server, client;
  ludo::PeerId toServer = ludo::kNoPeer;
  bool up = false;
  ludo::NetLimits limits;
  explicit Ours(const Options& o) {
    // With the default link this gives 10000 + 50 * (1000 + 100) = 65000 ms at most, and a minimum
    // of 19500 ms. Enet uses the same pair, so neither side gains from a more patient timeout.
    limits.timeoutMaxMs = TimeoutMaxMs(o);
    limits.timeoutMinMs = limits.timeoutMaxMs * 3 / 10;
  }
  bool Open(uint16_t, uint16_t& serverPort) override {
    // Port 0 lets the system pick a free port. The one really bound is read back below, because
    // the proxy has to know where to forward.
    if (!server.Listen("127.0.0.1", 0, 4, limits) || !client.OpenClient(limits)) return false;
    serverPort = server.port();
    return true;
  }
  void Connect(uint16_t proxyPort) { toServer = client.Connect("127.0.0.1", proxyPort); }
  bool Connected() override { return up; }
  void Send(const Payload& p) override {
    client.Send(toServer, ludo::NetChannel::Reliable,
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&p), sizeof p));
  }
  void Pump(std::vector<Payload>& got, bool& dropped) override {
    // Takes what is ready without waiting, so the loop in Run can go on to the proxy, which shares
    // this thread.
    server.Service(0, [&](ludo::HostEvent& e) {
      if (e.type == ludo::HostEvent::Type::Disconnect) dropped = true;
      if (e.type == ludo::HostEvent::Type::Receive && e.bytes.size() == sizeof(Payload)) {
        Payload p;
        // Copied out because the received bytes need not be aligned for a Payload.
        std::memcpy(&p, e.bytes.data(), sizeof p);
        got.push_back(p);
      }
    });
    client.Service(0, [&](ludo::HostEvent& e) {
      // Only the client's own connect event counts: it sends, so it must know that the handshake
      // is complete.
      if (e.type == ludo::HostEvent::Type::Connect) up = true;
      if (e.type == ludo::HostEvent::Type::Disconnect) dropped = true;
    });
  }
};

struct Enet : Transport {
  ENetHost* server = nullptr;
  ENetHost* client = nullptr;
  ENetPeer* peer = nullptr;
  bool up = false;
  uint32_t maxMs, minMs;
  explicit Enet(const Options& o) : maxMs(TimeoutMaxMs(o)), minMs(TimeoutMaxMs(o) * 3 / 10) {}
  ~Enet() override {
    // Open can fail with just one of the two hosts created, hence the separate checks.
    if (client) enet_host_destroy(client);
    if (server) enet_host_destroy(server);
  }
  bool Open(uint16_t, uint16_t& serverPort) override {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    server = enet_host_create(&a, 4, 2, 0, 0);
    client = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!server || !client) return false;
    ENetAddress bound{};
    // The host was bound to port 0, so the real port has to be asked of the socket.
    enet_socket_get_address(server->socket, &bound);
    serverPort = bound.port;
    return true;
  }
  void Connect(uint16_t proxyPort) {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = proxyPort;
    peer = enet_host_connect(client, &a, 2, 0);
    // A limit of 0 keeps ENet's default. Set straight after the connect call, so the longer
    // timeouts already cover the handshake over the slow link.
    enet_peer_timeout(peer, 0, minMs, maxMs);
  }
  bool Connected() override { return up; }
  void Send(const Payload& p) override {
    enet_peer_send(peer, 0, enet_packet_create(&p, sizeof p, ENET_PACKET_FLAG_RELIABLE));
  }
  void Pump(std::vector<Payload>& got, bool& dropped) override {
    ENetEvent e;
    while (enet_host_service(server, &e, 0) > 0) {
      // Timeouts belong to each end's own peer, so the server must set them too, or it would drop
      // the client by ENet's shorter defaults.
      if (e.type == ENET_EVENT_TYPE_CONNECT) enet_peer_timeout(e.peer, 0, minMs, maxMs);
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) dropped = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        if (e.packet->dataLength == sizeof(Payload)) {
          Payload p;
          std::memcpy(&p, e.packet->data, sizeof p);
          got.push_back(p);
        }
        // A received packet belongs to the receiver and is freed whatever its size.
        enet_packet_destroy(e.packet);
      }
    }
    while (enet_host_service(client, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) up = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) dropped = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  }
};

template <typename T>
Result Run(const Options& o) {
  // The hosts open first, then the proxy that forwards to the server's port, then the client
  // connects to the proxy. Each step needs the port from the one before.
  T t(o);
  Result r;
  uint16_t serverPort = 0;
  if (!t.Open(0, serverPort)) {
    std::fprintf(stderr, "cannot open the hosts\n");
    std::exit(1);
  }
  ludo::faultproxy::FaultProxyConfig pc;
  pc.upstreamPort = serverPort;
  pc.link = o.link;
  FaultProxy proxy(pc);
  std::string why;
  if (!proxy.Start(why)) {
    std::fprintf(stderr, "fault proxy: %s\n", why.c_str());
    std::exit(1);
  }
  t.Connect(proxy.port());
  std::vector<Payload> got;
  bool dropped = false;
  // The handshake crosses the lossy link as well and may need several resends, so it gets two
  // minutes.
  const auto connectBy = Clock::now() + std::chrono::seconds(120);
  while (!t.Connected() && !dropped && Clock::now() < connectBy) {
    proxy.Poll(1);
    t.Pump(got, dropped);
  }
  if (!t.Connected()) {
    r.droppedAtS = 0;
    return r;
  }
  const auto start = Clock::now();
  const auto sendUntil = start + std::chrono::duration<double>(o.seconds);
  const auto waitUntil = sendUntil + std::chrono::seconds(60);
  auto nextSend = start;
  while (Clock::now() < waitUntil && !dropped) {
    const auto now = Clock::now();
    if (now < sendUntil && now >= nextSend) {
      t.Send({r.sent++, std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count()});
      // Steps from the planned time, not from now, so a late pass is made up on the next ones and
      // 60 seconds still give about 600 messages.
      nextSend += std::chrono::milliseconds(100);
    }
    proxy.Poll(1);
    // got keeps growing over the whole run; only entries past this mark are new and still need
    // timing.
    const size_t before = got.size();
    t.Pump(got, dropped);
    // One arrival time serves the whole batch, so a delivery time is as fine as one pass of this
    // loop.
    const auto at = Clock::now();
    for (size_t i = before; i < got.size(); ++i) {
      r.delivery.push_back(Ms(Clock::time_point(std::chrono::nanoseconds(got[i].sentNs)), at));
    }
    if (dropped) r.droppedAtS = Ms(start, at) / 1000;
    // Ends the extra minute early once sending is over and as many messages have arrived as were
    // sent.
    if (now >= sendUntil && static_cast<int>(got.size()) >= r.sent) break;
  }
  return r;
}

void Print(const char* name, Result r) {
  std::sort(r.delivery.begin(), r.delivery.end());
  auto pct = [&](double q) {
    if (r.delivery.empty()) return 0.0;
    // The index is q times the count, rounded down and held to the last element. With 10
    // deliveries p50 reads index 5, while p90 and p99 both read index 9, the slowest.
    return r.delivery[std::min(r.delivery.size() - 1, static_cast<size_t>(q * r.delivery.size()))];
  };
  std::printf("%-6s sent %5d  delivered %5zu  p50 %7.0f ms  p90 %7.0f ms  p99 %7.0f ms  max %7.0f ms  %s",
              name, r.sent, r.delivery.size(), pct(0.5), pct(0.9), pct(0.99), r.delivery.empty() ? 0 : r.delivery.back(),
              r.droppedAtS ? "dropped" : "kept");
  if (r.droppedAtS) std::printf(" at %.1f s", *r.droppedAtS);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Arguments are read as name and value pairs, each value parsed as a number.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const double v = std::stod(argv[i + 1]);
    if (k == "--seconds") o.seconds = v;
    else if (k == "--loss") o.link.loss = v;
    else if (k == "--duplicate") o.link.duplicate = v;
    else if (k == "--delay-ms") o.link.delayMs = static_cast<int>(v);
    else if (k == "--jitter-ms") o.link.jitterMs = static_cast<int>(v);
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (enet_initialize() != 0) return 1;
  std::printf("link: loss %.2f, duplicates %.2f, delay %d ms, jitter %d ms; a message every 100 ms for %.0f s\n",
              o.link.loss, o.link.duplicate, o.link.delayMs, o.link.jitterMs, o.seconds);
  // One after the other, each with its own hosts and proxy but the same link settings, so the two
  // do not compete for this thread.
  Print("ours", Run<Ours>(o));
  Print("enet", Run<Enet>(o));
  return 0;
}
