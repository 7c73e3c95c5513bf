#pragma once
// A UDP fault proxy for loopback tests and soak runs: it listens on a loopback
// port, forwards each client's datagrams to one upstream server and the
// server's answers back, and on the way drops, duplicates, reorders and delays
// them by seeded draws.
//
// Contract:
// - Each client address gets its own upstream socket, so the server sees one
//   peer per client. A flow quiet for `idleMs` is closed.
// - Every datagram takes the same five draws of the link's generator, in
//   arrival order (loss, duplicate, reorder, then the two copies' jitter), so
//   the same seed and the same arrivals give the same faults, and the loss
//   pattern does not move when the other rates change.
// - A datagram is sent `delay_ms` + a uniform jitter in [-jitter_ms, +jitter_ms]
//   (never below 0) after it arrived; a duplicate draws its own jitter; a
//   reordered one is held back a further `ReorderHoldMs()` so the datagrams
//   behind it overtake it. Sends due at the same time leave in arrival order.
// - Single-threaded, no threads of its own: Pump(nowMs) does the work at a
//   clock the caller steps; Poll(timeoutMs) waits on the sockets and pumps at
//   the real monotonic clock.
// - Loopback only (IPv4 127.0.0.0/8 or "localhost"): Start refuses anything else.
#include <cstdint>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ludo::faultproxy {

// The faults of the link, one set for both directions. JSON form:
// {"loss": 0.25, "duplicate": 0.25, "reorder": 0.1, "delay_ms": 1000, "jitter_ms": 100, "seed": 7}
struct LinkFaults {
  double loss = 0;       // probability a datagram is dropped
  double duplicate = 0;  // probability a datagram that is not dropped is sent twice
  double reorder = 0;    // probability a datagram is held back behind later ones
  int delayMs = 0;
  int jitterMs = 0;
  uint64_t seed = 1;

  int ReorderHoldMs() const { return 20 + 2 * jitterMs; }
};
// Reads the JSON form; every key is optional. False, with `why`, on an unknown
// key, a wrong type or a value out of range (rates 0..1, times 0..60000 ms).
bool ParseLink(const nlohmann::json& j, LinkFaults& out, std::string& why);
nlohmann::json ToJson(const LinkFaults& link);

// What one datagram gets. Pure and seeded; the proxy takes one per datagram.
struct Decision {
  bool drop = false;
  bool duplicate = false;
  bool reorder = false;
  int delayMs[2] = {0, 0};  // the first copy's and the duplicate's delay
};
class FaultDecider {
 public:
  explicit FaultDecider(const LinkFaults& link) : link_(link), rng_(link.seed) {}
  Decision Next();

 private:
  double Uniform();  // [0, 1), the same on every platform for a seed
  LinkFaults link_;
  std::mt19937_64 rng_;
};

struct FaultProxyStats {
  uint64_t fromClients = 0, fromServer = 0;  // datagrams received
  uint64_t sent = 0;                          // datagrams sent on (copies included)
  uint64_t dropped = 0, duplicated = 0, reordered = 0;
  uint64_t delayed = 0;                       // copies sent later than they arrived
  uint64_t flowsOpened = 0, flowsClosed = 0;
  uint64_t errors = 0;                        // socket errors and refused flows
};
nlohmann::json ToJson(const FaultProxyStats& stats);

struct FaultProxyConfig {
  std::string listenHost = "127.0.0.1";
  uint16_t listenPort = 0;  // 0: a free port (port())
  std::string upstreamHost = "127.0.0.1";
  uint16_t upstreamPort = 0;
  LinkFaults link;
  int64_t idleMs = 60'000;
  size_t maxFlows = 256;
};

// 127.0.0.0/8 or "localhost".
bool IsLoopback(const std::string& host);

class FaultProxy {
 public:
  explicit FaultProxy(FaultProxyConfig config);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  // Opens the listening socket. False, with `why`, on a non-loopback address or a socket error.
  bool Start(std::string& why);
  void Stop();
  uint16_t port() const { return port_; }

  // Reads every datagram waiting, decides its faults, and sends what is due at `nowMs`.
  void Pump(int64_t nowMs);
  // Waits up to `timeoutMs` for a datagram or the next send due, then pumps at the real clock.
  void Poll(int timeoutMs);
  // The real monotonic clock Poll uses, in milliseconds.
  static int64_t NowMs();
  // The ms until the next send is due (-1: nothing queued).
  int64_t NextDueInMs(int64_t nowMs) const;

  // New faults from the next datagram on; the generator restarts from the link's seed.
  void SetLink(const LinkFaults& link);
  const LinkFaults& link() const { return config_.link; }
  const FaultProxyStats& stats() const { return stats_; }
  size_t flows() const { return flows_.size(); }

 private:
  struct Flow {
    int upstream = -1;     // connected to the server
    uint64_t client = 0;   // the client's address (ip << 16 | port)
    int64_t lastMs = 0;
  };
  struct Pending {
    int64_t dueMs;
    uint64_t order;
    uint64_t client;  // the flow's client address
    bool toServer;    // on the flow's upstream socket; else from the listening one to the client
    std::vector<uint8_t> bytes;
    bool delayed;
    bool operator>(const Pending& o) const { return dueMs != o.dueMs ? dueMs > o.dueMs : order > o.order; }
  };

  void ReadListen(int64_t nowMs);
  void ReadUpstream(Flow& flow, int64_t nowMs);
  void Schedule(uint64_t client, bool toServer, const uint8_t* data, size_t size, int64_t nowMs);
  void SendDue(int64_t nowMs);
  void CloseIdle(int64_t nowMs);
  Flow* FlowFor(uint64_t client, int64_t nowMs);

  FaultProxyConfig config_;
  FaultDecider decider_;
  FaultProxyStats stats_;
  int listen_ = -1;
  uint16_t port_ = 0;
  uint32_t upstreamIp_ = 0;  // host order
  std::map<uint64_t, Flow> flows_;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> queue_;
  uint64_t order_ = 0;
};

}  // namespace ludo::faultproxy
