/*
 * Accepts HTTP connections on the loopback address, reads a request from each and sends back a
 * single answer. LoopbackListener waits for a client, ReadRequest parses it, and the result
 * travels with its socket in a LoopbackConnection, which owns both. LoopbackHttpServer repeats
 * this on an accept thread and gives each connection a worker thread that runs the handler. The
 * threads share the stopping_ flag, and Stop raises it before joining.
 */
#include "platform/services/LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/services/HttpClient.h"

namespace ludo {
namespace {

constexpr size_t kMaxHead = 64u << 10;
constexpr size_t kMaxBody = 1u << 20;
constexpr int kIdleMs = 5000;

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Waits up to `ms` for `fd` to be readable; false on timeout or error.
bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int r = poll(&p, 1, ms);
    // A signal restarts the wait with the full time. A hang-up or socket error can also count as
    // readable here; the recv that follows then reports it.
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

std::optional<LoopbackRequest> ReadRequest(int fd) {
  std::string data;
  size_t headEnd = std::string::npos;
  char buffer[4096];
  // Searches the whole buffer after each read, so a blank line split between two reads is still
  // found.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    // The size is checked before reading, so the buffer can pass kMaxHead by up to one 4096-byte
    // read. The idle limit applies to each wait, not to the whole request.
    if (data.size() > kMaxHead || !WaitReadable(fd, kIdleMs)) return std::nullopt;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    data.append(buffer, static_cast<size_t>(n));
  }
  LoopbackRequest req;
  std::string head = data.substr(0, headEnd);
  // The last read may have gone past the head; those bytes are the start of the body.
  std::string body = data.substr(headEnd + 4);
  size_t lineEnd = head.find("\r\n");
  std::string first = head.substr(0, lineEnd);
  size_t s1 = first.find(' '), s2 = first.rfind(' ');
  // The request line needs two separate spaces: "GET /cb?x=7 HTTP/1.1" gives the method "GET" and
  // the target "/cb?x=7".
  if (s1 == std::string::npos || s2 == s1) return std::nullopt;
  req.method = first.substr(0, s1);
  req.target = first.substr(s1 + 1, s2 - s1 - 1);
  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    if (auto colon = line.find(':'); colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      req.headers[Lower(line.substr(0, colon))] = value;
    }
    pos = end + 2;
  }
  size_t length = 0;
  if (auto it = req.headers.find("content-length"); it != req.headers.end()) {
    try {
      // Text that is no number, or too large for the type, throws and refuses the request; "-1"
      // wraps to a huge value and fails the size check below.
      length = std::stoul(it->second);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (length > kMaxBody) return std::nullopt;
  }
  while (body.size() < length) {
    if (!WaitReadable(fd, kIdleMs)) return std::nullopt;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    body.append(buffer, static_cast<size_t>(n));
  }
  // Cuts off whatever came after the declared length. Without a Content-Length the body ends up
  // empty.
  body.resize(length);
  req.body = std::move(body);
  size_t q = req.target.find('?');
  req.path = req.target.substr(0, q);
  req.query = q == std::string::npos ? "" : req.target.substr(q + 1);
  req.params = Http::ParseQuery(req.query);
  auto type = req.headers.find("content-type");
  // Compares only the beginning, so a suffix such as "; charset=utf-8" is accepted. Body fields
  // then replace query fields of the same name.
  if (type != req.headers.end() && Lower(type->second).starts_with("application/x-www-form-urlencoded")) {
    for (auto& [k, v] : Http::ParseQuery(req.body)) req.params[k] = v;
  }
  return req;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

LoopbackConnection::~LoopbackConnection() {
  // A connection dropped without an answer still sends a 500, so the client isn't left with an
  // empty reply. This must come before close.
  if (!answered_) Respond({500, "text/plain", "no answer", {}});
  close(fd_);
}

void LoopbackConnection::Respond(const LoopbackResponse& r) {
  if (answered_) return;
  // Set before sending, so a send that fails halfway is not followed by a second answer from the
  // destructor.
  answered_ = true;
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
  out += "Content-Type: " + r.contentType + "\r\n";
  out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "Connection: close\r\n";
  for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  out += r.body;
  size_t sent = 0;
  while (sent < out.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished client
    // into an error return instead of a SIGPIPE that could end the process.
    ssize_t n = send(fd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  // Ends only the sending side; the descriptor stays open until the destructor closes it.
  shutdown(fd_, SHUT_WR);
}

LoopbackListener::~LoopbackListener() { Close(); }

bool LoopbackListener::Open(uint16_t port) {
  Close();
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  int one = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  socklen_t len = sizeof addr;
  // With port 0 the number is known only after bind, so getsockname reads it back into addr for
  // port_.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // Taken before Close, whose own system call could overwrite errno.
    error_ = std::strerror(errno);
    Close();
    return false;
  }
  port_ = ntohs(addr.sin_port);
  return true;
}

void LoopbackListener::Close() {
  if (fd_ >= 0) close(fd_);
  // The -1 makes a repeated Close harmless and ends the loop in Accept.
  fd_ = -1;
}

std::unique_ptr<LoopbackConnection> LoopbackListener::Accept(double timeoutSeconds, const std::atomic<bool>* cancelled) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // The deadline and the flag are checked between clients, not during ReadRequest, which has its
  // own idle limit.
  while (fd_ >= 0 && !(cancelled && cancelled->load())) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return nullptr;
    // Short slices so a raised cancel flag is seen soon.
    if (!WaitReadable(fd_, static_cast<int>(std::min<long long>(left, 50)))) continue;
    int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // On success the connection takes over the descriptor; otherwise it is closed unanswered and
    // the wait goes on.
    if (auto req = ReadRequest(client)) return std::make_unique<LoopbackConnection>(client, std::move(*req));
    close(client);
  }
  return nullptr;
}

bool LoopbackHttpServer::Start(uint16_t port) {
  // The port is bound before the thread starts, so port() and BaseUrl() are valid once Start
  // returns true.
  if (!listener_.Open(port)) return false;
  stopping_ = false;
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_) {
    // Returns after 0.2 s even without a client, so finished workers are joined on a quiet server
    // too.
    auto connection = listener_.Accept(0.2, &stopping_);
    std::erase_if(workers_, [](Worker& w) {
      if (!w.done->load()) return false;
      w.thread.join();
      return true;
    });
    if (!connection) continue;
    // Shared by the worker and its list entry, so the flag stays put when the vector moves its
    // entries.
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([this, done, c = std::shared_ptr<LoopbackConnection>(std::move(connection))] {
                          // Handlers can run on several threads at once and must guard what they
                          // share. An exception leaving this function would end the process.
                          c->Respond(handler_(c->request(), stopping_));
                          *done = true;
                        }),
                        done});
  }
  // Waits for handlers still running, so a handler that ignores `stopping` holds up Stop.
  for (auto& w : workers_) w.thread.join();
  workers_.clear();
}

void LoopbackHttpServer::Stop() {
  if (!acceptor_.joinable()) return;
  stopping_ = true;
  // Joined before the listener closes, because the accept thread is still using its socket until
  // then.
  acceptor_.join();
  listener_.Close();
}

}  // namespace ludo
