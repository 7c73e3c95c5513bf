#pragma once
// A small HTTP/1.1 server on 127.0.0.1 only: the login's redirect listener and the
// stand-in provider (tools/ludo-provider) stand on it. One request per connection,
// answered and closed; headers at most 64 KiB, bodies at most 1 MiB, and a client
// that sends nothing for 5 seconds is dropped.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ludo {

struct LoopbackRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;
  std::string query;   // after '?', undecoded
  std::map<std::string, std::string> headers;  // names lower-case
  std::string body;
  // The query's fields, then (for a form body) the body's fields, decoded.
  std::map<std::string, std::string> params;
};

struct LoopbackResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// One accepted connection with its request read; answer it once.
class LoopbackConnection {
 public:
  LoopbackConnection(int fd, LoopbackRequest request) : fd_(fd), request_(std::move(request)) {}
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;
  const LoopbackRequest& request() const { return request_; }
  void Respond(const LoopbackResponse& response);

 private:
  int fd_;
  LoopbackRequest request_;
  bool answered_ = false;
};

// A listening socket on 127.0.0.1.
class LoopbackListener {
 public:
  LoopbackListener() = default;
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Port 0: the system picks a free one. False (with error()) when it cannot listen.
  bool Open(uint16_t port = 0);
  void Close();
  uint16_t port() const { return port_; }
  const std::string& error() const { return error_; }
  // The next connection whose request could be read, or nothing once `timeoutSeconds`
  // have passed or `cancelled` is raised.
  std::unique_ptr<LoopbackConnection> Accept(double timeoutSeconds, const std::atomic<bool>* cancelled = nullptr);

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::string error_;
};

// A threaded server: each connection is answered by `handler` on a thread of its own
// (so a slow answer holds up no other). `stopping` is raised by Stop.
class LoopbackHttpServer {
 public:
  using Handler = std::function<LoopbackResponse(const LoopbackRequest&, const std::atomic<bool>& stopping)>;
  explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {}
  ~LoopbackHttpServer() { Stop(); }
  bool Start(uint16_t port = 0);
  // Stops accepting and joins every connection thread.
  void Stop();
  uint16_t port() const { return listener_.port(); }
  const std::string& error() const { return listener_.error(); }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port()); }

 private:
  void AcceptLoop();
  Handler handler_;
  LoopbackListener listener_;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;  // the accept thread's own; finished ones are joined as it goes
};

}  // namespace ludo
