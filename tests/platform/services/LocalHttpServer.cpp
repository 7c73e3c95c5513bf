/*
 * Answers HTTP requests on loopback from one background thread that polls the listening socket and
 * its open connections. Loop gathers bytes for each connection until the blank line that ends the
 * headers, then passes them to Respond, which counts the request, copies the answer for its path
 * and sends it. A connection is closed after its answer, or held when the answer is marked never.
 * Callers and the thread share the two maps under mutex_, and the flags and stalled count as
 * atomics. PngBytes is separate and builds test pictures.
 */
#include "platform/services/LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace ludo::testing {

namespace {
const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}
}  // namespace

// When a socket call fails, listen_ stays -1, so ok() is false and no thread starts.
LocalHttpServer::LocalHttpServer() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname then reads the choice back into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Both fields are written before the thread starts, so Loop can read listen_ without a lock.
  listen_ = fd;
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Loop(); });
}

LocalHttpServer::~LocalHttpServer() {
  // The thread still polls listen_, so it must be joined before the socket is closed. Joinable is
  // false when the constructor gave up early.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_ >= 0) ::close(listen_);
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::Serve(const std::string& path, Answer answer) {
  // Answers may be set or replaced while the server runs; a request already being answered keeps
  // its own copy.
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

int LocalHttpServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(path);
  return it == requests_.end() ? 0 : it->second;
}

// Answers the request read on `fd`; false when the connection is to be held.
bool LocalHttpServer::Respond(int fd, const std::string& request) {
  std::string path = "/";
  // Takes the text between the first two spaces: in "GET /a HTTP/1.1" they sit at 3 and 6, which
  // gives 2 characters from 4, "/a". A query string stays part of the path, and a line without two
  // spaces counts as "/".
  const size_t sp1 = request.find(' ');
  const size_t sp2 = sp1 == std::string::npos ? std::string::npos : request.find(' ', sp1 + 1);
  if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);
  Answer a;
  {
    // The lock covers only the count and the copy, so a slow send doesn't block Serve or
    // requests().
    std::lock_guard lock(mutex_);
    ++requests_[path];
    auto it = answers_.find(path);
    if (it == answers_.end()) {
      a.status = 404;
      a.body = "not here";
      a.contentType = "text/plain";
    } else {
      a = it->second;
    }
  }
  if (a.never) return false;
  std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + Reason(a.status) + "\r\n";
  head += "Content-Type: " + a.contentType + "\r\nConnection: close\r\n";
  // Without a length, the closing of the connection marks the end of the body.
  if (a.sendLength) head += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
  if (!a.location.empty()) head += "Location: " + a.location + "\r\n";
  head += "\r\n";
  const std::string all = head + a.body;
  size_t sent = 0;
  while (sent < all.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns writing to a closed
    // connection into an error instead of a SIGPIPE that would end the process.
    ssize_t n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the client gave up (a size cap): fine
    sent += static_cast<size_t>(n);
  }
  return true;
}

void LocalHttpServer::Loop() {
  struct Conn {
    int fd;
    std::string in;
    bool held = false;
  };
  std::vector<Conn> conns;
  while (!stop_.load()) {
    // exchange reads and clears the flag in one step, so a release applies once, to the
    // connections held at that moment.
    if (release_.exchange(false)) {
      for (auto& c : conns) {
        if (c.held) {
          ::close(c.fd);
          c.fd = -1;
          --stalled_;
        }
      }
      std::erase_if(conns, [](const Conn& c) { return c.fd < 0; });
    }
    // Rebuilt on each pass so that fds[0] is the listener and fds[i] belongs to conns[i - 1].
    std::vector<pollfd> fds;
    fds.push_back({listen_, POLLIN, 0});
    for (auto& c : conns) fds.push_back({c.fd, POLLIN, 0});
    // The 20 ms timeout bounds how long an idle loop takes to notice stop_ or release_.
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      // The listening socket is non-blocking, so a client that left after poll gives -1 here
      // instead of blocking the loop.
      int fd = ::accept(listen_, nullptr, nullptr);
      if (fd >= 0) {
        timeval tv{2, 0};  // a client that stops reading does not hold the server
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // The new connection has no entry in fds yet; the loop below stops at fds.size(), and the
        // next pass polls it.
        conns.push_back({fd, {}});
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      Conn& c = conns[i - 1];
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      // 0 means the client hung up and a negative value an error; a held connection then leaves
      // the stalled count.
      if (n <= 0) {
        if (c.held) --stalled_;
        ::close(c.fd);
        c.fd = -1;
        continue;
      }
      // Bytes on a held connection are read and dropped, or poll would keep reporting them.
      if (c.held) continue;
      c.in.append(buf, static_cast<size_t>(n));
      // Headers may arrive in several pieces, so wait for the blank line.
      if (c.in.find("\r\n\r\n") == std::string::npos) continue;
      if (Respond(c.fd, c.in)) {
        ::close(c.fd);
        c.fd = -1;
      } else {
        c.held = true;
        ++stalled_;
      }
    }
    // Erased only after the loop, because removing entries midway would shift conns against fds.
    std::erase_if(conns, [](const Conn& c) { return c.fd < 0; });
  }
  for (auto& c : conns) ::close(c.fd);
}

std::string PngBytes(int w, int h) {
  // Four bytes per pixel, all 255, give opaque white. Both sides must be at least 1; if one is 1,
  // corners coincide and the later colour wins.
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 255);
  auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  };
  set(0, 0, 255, 0, 0);          // top-left (the file's first row)
  set(w - 1, 0, 0, 255, 0);      // top-right
  set(0, h - 1, 0, 0, 255);      // bottom-left
  std::string out;
  // The callback appends because the writer may deliver its data in pieces; w * 4 is the length of
  // a row in bytes.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, w, h, 4, px.data(), w * 4);
  return out;
}

}  // namespace ludo::testing
