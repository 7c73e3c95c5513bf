#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (a free port) for tests: fixed answers by
// path, one connection per request, served from its own thread until destroyed.
// Unknown paths answer 404.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ludo::testing {

class LocalHttpServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    bool sendLength = true;  // false: no Content-Length, the body ends when the connection closes
    bool never = false;      // read the request and never answer (until ReleaseStalled)
    std::string location;    // sent as Location (redirects)

    static Answer Body(std::string body, std::string type = "application/octet-stream") {
      Answer a;
      a.body = std::move(body);
      a.contentType = std::move(type);
      return a;
    }
    static Answer Unsized(std::string body) {
      Answer a = Body(std::move(body));
      a.sendLength = false;
      return a;
    }
    static Answer Status(int status, std::string body = {}) {
      Answer a = Body(std::move(body), "text/plain");
      a.status = status;
      return a;
    }
    static Answer Redirect(std::string to) {
      Answer a = Status(302);
      a.location = std::move(to);
      return a;
    }
    static Answer Never() {
      Answer a;
      a.never = true;
      return a;
    }
  };

  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  bool ok() const { return listen_ >= 0; }
  uint16_t port() const { return port_; }
  std::string Url(const std::string& path) const;
  void Serve(const std::string& path, Answer answer);

  int requests(const std::string& path) const;
  int stalled() const { return stalled_.load(); }  // connections held without an answer
  void ReleaseStalled() { release_ = true; }

 private:
  void Loop();
  bool Respond(int fd, const std::string& request);

  int listen_ = -1;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> requests_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> release_{false};
  std::atomic<int> stalled_{0};
  std::thread thread_;
};

// PNG bytes of a w x h picture whose top-left pixel is red, top-right green,
// bottom-left blue and everything else white (to check orientation).
std::string PngBytes(int w, int h);

}  // namespace ludo::testing
