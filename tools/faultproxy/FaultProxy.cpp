/*
 * Relays UDP datagrams between clients and one server on IPv4 loopback, losing, doubling, holding
 * back and delaying them at set rates. A datagram read from either side goes through Schedule,
 * which asks the decider for its fate and queues the surviving copies with a due time; SendDue
 * later sends them on. Each client address has its own flow with its own socket to the server, so
 * replies find their way back. Start must succeed before Pump or Poll does anything, and all work
 * happens inside those calls, on the caller's thread.
 */
#include "faultproxy/FaultProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>


namespace ludo::faultproxy {

namespace {

// Larger than the biggest UDP payload over IPv4, so a read does not cut a datagram short.
constexpr size_t kMaxDatagram = 65'536;

// Takes "localhost" or a dotted address and does no name lookup. The whole 127.x.x.x range passes,
// since just the top byte is compared; "::1" or a host name fails.
bool ResolveLoopback(const std::string& host, uint32_t& ipHostOrder) {
  const std::string h = host == "localhost" ? "127.0.0.1" : host;
  in_addr a{};
  if (inet_pton(AF_INET, h.c_str(), &a) != 1) return false;
  ipHostOrder = ntohl(a.s_addr);
  return (ipHostOrder >> 24) == 127;
}

sockaddr_in ToSockaddr(uint64_t address) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(static_cast<uint32_t>(address >> 16));
  sa.sin_port = htons(static_cast<uint16_t>(address & 0xffff));
  return sa;
}

uint64_t FromSockaddr(const sockaddr_in& sa) {
  return (uint64_t{ntohl(sa.sin_addr.s_addr)} << 16) | ntohs(sa.sin_port);
}

// Non-blocking is essential: the read loops run until the socket reports that nothing is left.
// Port 0 lets the system choose. The caller owns the descriptor; -1 means failure.
int OpenUdp(uint32_t bindIp, uint16_t bindPort) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in sa = ToSockaddr((uint64_t{bindIp} << 16) | bindPort);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A missing key succeeds and leaves `out` as it was, so the caller's value acts as the default.
// `out` is written after the checks, not before.
template <typename T>
bool ReadKey(const nlohmann::json& j, const char* key, T lo, T hi, T& out, std::string& why) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_number() || (std::is_integral_v<T> && !it->is_number_integer())) {
    why = std::string(key) + " must be a number";
    return false;
  }
  T v = it->get<T>();
  if (!(v >= lo && v <= hi)) {
    why = std::string(key) + " out of range";
    return false;
  }
  out = v;
  return true;
}

}  // namespace

// Unknown keys are refused, so a misspelt rate does not pass silently as no fault.
bool ParseLink(const nlohmann::json& j, LinkFaults& out, std::string& why) {
  if (!j.is_object()) {
    why = "the link must be a JSON object";
    return false;
  }
  static const char* kKeys[] = {"loss", "duplicate", "reorder", "delay_ms", "jitter_ms", "seed"};
  for (const auto& [key, value] : j.items()) {
    if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; }) ==
        std::end(kKeys)) {
      why = "unknown link key " + key;
      return false;
    }
  }
  // Works on a copy: keys left out keep their current values, and a bad key leaves `out` wholly
  // unchanged, even when earlier keys were fine.
  LinkFaults l = out;
  if (!ReadKey(j, "loss", 0.0, 1.0, l.loss, why) || !ReadKey(j, "duplicate", 0.0, 1.0, l.duplicate, why) ||
      !ReadKey(j, "reorder", 0.0, 1.0, l.reorder, why) || !ReadKey(j, "delay_ms", 0, 60'000, l.delayMs, why) ||
      !ReadKey(j, "jitter_ms", 0, 60'000, l.jitterMs, why) ||
      !ReadKey(j, "seed", uint64_t{0}, UINT64_MAX, l.seed, why)) {
    return false;
  }
  out = l;
  return true;
}

nlohmann::json ToJson(const LinkFaults& l) {
  return {{"loss", l.loss},         {"duplicate", l.duplicate}, {"reorder", l.reorder},
          {"delay_ms", l.delayMs}, {"jitter_ms", l.jitterMs},  {"seed", l.seed}};
}

nlohmann::json ToJson(const FaultProxyStats& s) {
  return {{"from_clients", s.fromClients}, {"from_server", s.fromServer}, {"sent", s.sent},
          {"dropped", s.dropped},          {"duplicated", s.duplicated},  {"reordered", s.reordered},
          {"delayed", s.delayed},          {"flows_opened", s.flowsOpened}, {"flows_closed", s.flowsClosed},
          {"errors", s.errors}};
}

// Keeps 53 of 64 bits, what a double holds exactly, giving a value from 0 up to but not including
// 1. With the `<` tests in Next, a rate of 0 therefore never fires and a rate of 1 always does.
double FaultDecider::Uniform() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

Decision FaultDecider::Next() {
  // Always five draws, whatever the outcome, so one rate's pattern does not depend on another's.
  const double uLoss = Uniform(), uDup = Uniform(), uReorder = Uniform();
  // Braced initialisers run left to right, so the draw order is fixed and a seed repeats its
  // pattern.
  const double j[2] = {Uniform(), Uniform()};
  Decision d;
  d.drop = uLoss < link_.loss;
  d.duplicate = !d.drop && uDup < link_.duplicate;
  d.reorder = !d.drop && uReorder < link_.reorder;
  for (int i = 0; i < 2; ++i) {
    // Spreads the draw evenly over -jitterMs to +jitterMs. With a jitter of 5 there are 11 steps:
    // a draw of 0.5 gives 5 - 5 = 0, and 0.99 gives 10 - 5 = 5. A negative total is cut to 0
    // before the reorder hold is added, so the hold stays whole.
    const int jitter = static_cast<int>(j[i] * (2 * link_.jitterMs + 1)) - link_.jitterMs;
    d.delayMs[i] = std::max(0, link_.delayMs + jitter) + (d.reorder ? link_.ReorderHoldMs() : 0);
  }
  return d;
}

bool IsLoopback(const std::string& host) {
  uint32_t ip = 0;
  return ResolveLoopback(host, ip);
}

FaultProxy::FaultProxy(FaultProxyConfig config) : config_(std::move(config)), decider_(config_.link) {}

FaultProxy::~FaultProxy() { Stop(); }

// Both addresses and the upstream port are checked before a socket is opened. Counters and the
// decider's position carry on across a restart.
bool FaultProxy::Start(std::string& why) {
  Stop();
  uint32_t listenIp = 0;
  if (!ResolveLoopback(config_.listenHost, listenIp)) {
    why = "listen address " + config_.listenHost + " is not IPv4 loopback";
    return false;
  }
  if (!ResolveLoopback(config_.upstreamHost, upstreamIp_)) {
    why = "upstream address " + config_.upstreamHost + " is not IPv4 loopback";
    return false;
  }
  if (config_.upstreamPort == 0) {
    why = "no upstream port";
    return false;
  }
  listen_ = OpenUdp(listenIp, config_.listenPort);
  if (listen_ < 0) {
    why = "cannot bind " + config_.listenHost + ":" + std::to_string(config_.listenPort) + ": " + std::strerror(errno);
    return false;
  }
  // Reads back the bound port, which matters when the configured one is 0.
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  return true;
}

// Queued datagrams are discarded unsent. Calling it again is harmless, as the descriptor is reset
// to -1.
void FaultProxy::Stop() {
  for (auto& [key, flow] : flows_) close(flow.upstream);
  flows_.clear();
  queue_ = {};
  if (listen_ >= 0) close(listen_);
  listen_ = -1;
  port_ = 0;
}

// The new decider starts its draws afresh; datagrams already queued keep their due times.
void FaultProxy::SetLink(const LinkFaults& link) {
  config_.link = link;
  decider_ = FaultDecider(link);
}

int64_t FaultProxy::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// -1 means nothing is queued, which Poll tells apart from 0, due now or overdue.
int64_t FaultProxy::NextDueInMs(int64_t nowMs) const {
  if (queue_.empty()) return -1;
  return std::max<int64_t>(0, queue_.top().dueMs - nowMs);
}

// Returns null, counting an error, when the flow limit is reached or no socket can be had.
FaultProxy::Flow* FaultProxy::FlowFor(uint64_t client, int64_t nowMs) {
  if (auto it = flows_.find(client); it != flows_.end()) return &it->second;
  if (flows_.size() >= config_.maxFlows) {
    ++stats_.errors;
    return nullptr;
  }
  // A separate connected socket makes each client a distinct port to the server, and limits what
  // is received on it to the server's datagrams.
  int fd = OpenUdp(0x7f000001, 0);
  sockaddr_in up = ToSockaddr((uint64_t{upstreamIp_} << 16) | config_.upstreamPort);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&up), sizeof up) != 0) {
    if (fd >= 0) close(fd);
    ++stats_.errors;
    return nullptr;
  }
  ++stats_.flowsOpened;
  return &(flows_[client] = Flow{fd, client, nowMs});
}

void FaultProxy::Schedule(uint64_t client, bool toServer, const uint8_t* data, size_t size, int64_t nowMs) {
  const Decision d = decider_.Next();
  if (d.drop) {
    ++stats_.dropped;
    return;
  }
  if (d.duplicate) ++stats_.duplicated;
  if (d.reorder) ++stats_.reordered;
  // Each copy has its own delay, so a doubled datagram may arrive at two different times. The
  // bytes are copied because the read buffer is reused.
  for (int copy = 0; copy < (d.duplicate ? 2 : 1); ++copy) {
    queue_.push(Pending{nowMs + d.delayMs[copy], order_++, client, toServer,
                        std::vector<uint8_t>(data, data + size), d.delayMs[copy] > 0});
  }
}

void FaultProxy::ReadListen(int64_t nowMs) {
  std::vector<uint8_t> buf(kMaxDatagram);
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(listen_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    // Zero is a valid empty datagram and is relayed; a negative result ends the loop, mostly
    // because nothing is waiting.
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ++stats_.errors;
      return;
    }
    ++stats_.fromClients;
    const uint64_t client = FromSockaddr(from);
    Flow* flow = FlowFor(client, nowMs);
    if (!flow) continue;
    flow->lastMs = nowMs;
    Schedule(client, true, buf.data(), static_cast<size_t>(n), nowMs);
  }
}

void FaultProxy::ReadUpstream(Flow& flow, int64_t nowMs) {
  std::vector<uint8_t> buf(kMaxDatagram);
  for (;;) {
    ssize_t n = recv(flow.upstream, buf.data(), buf.size(), 0);
    if (n < 0) {
      // ECONNREFUSED: the server is not (yet) there; the client's retries will find it.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNREFUSED) ++stats_.errors;
      return;
    }
    ++stats_.fromServer;
    flow.lastMs = nowMs;
    Schedule(flow.client, false, buf.data(), static_cast<size_t>(n), nowMs);
  }
}

void FaultProxy::SendDue(int64_t nowMs) {
  while (!queue_.empty() && queue_.top().dueMs <= nowMs) {
    const Pending& p = queue_.top();
    ssize_t n = -1;
    if (p.toServer) {
      // The flow is looked up again by address, since it may have been closed while the datagram
      // waited. Replies need no flow: they leave through the listening socket.
      if (auto it = flows_.find(p.client); it != flows_.end()) n = send(it->second.upstream, p.bytes.data(), p.bytes.size(), 0);
    } else if (listen_ >= 0) {
      sockaddr_in to = ToSockaddr(p.client);
      n = sendto(listen_, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    if (n == static_cast<ssize_t>(p.bytes.size())) {
      ++stats_.sent;
      if (p.delayed) ++stats_.delayed;
    } else if (!(n < 0 && errno == ECONNREFUSED)) {
      ++stats_.errors;
    }
    // Popped last, because `p` refers to the queue's top element.
    queue_.pop();
  }
}

void FaultProxy::CloseIdle(int64_t nowMs) {
  for (auto it = flows_.begin(); it != flows_.end();) {
    if (nowMs - it->second.lastMs >= config_.idleMs) {
      close(it->second.upstream);
      ++stats_.flowsClosed;
      // erase returns the next flow, so the loop must not advance as well.
      it = flows_.erase(it);
    } else {
      ++it;
    }
  }
}

void FaultProxy::Pump(int64_t nowMs) {
  if (listen_ < 0) return;
  // Reading before sending lets an undelayed datagram pass through in one call. Closing comes
  // last, so traffic just read keeps its flow open.
  ReadListen(nowMs);
  for (auto& [key, flow] : flows_) ReadUpstream(flow, nowMs);
  SendDue(nowMs);
  CloseIdle(nowMs);
}

void FaultProxy::Poll(int timeoutMs) {
  if (listen_ < 0) return;
  std::vector<pollfd> fds;
  fds.push_back({listen_, POLLIN, 0});
  for (auto& [key, flow] : flows_) fds.push_back({flow.upstream, POLLIN, 0});
  // Sleeps no longer than the next due datagram: with a timeout of 100 and one due in 30, it waits
  // 30. Pump runs even when no socket is ready, as queued datagrams may have come due, and takes a
  // fresh clock reading after the wait.
  int64_t wait = timeoutMs;
  if (int64_t due = NextDueInMs(NowMs()); due >= 0) wait = std::min(wait, due);
  ::poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(0, wait)));
  Pump(NowMs());
}

}  // namespace ludo::faultproxy
