#pragma once
// Blocking HTTP requests through libcurl, for service threads (ServiceTasks) only:
// never call these on the main thread. Every request has a timeout, follows no
// redirects unless asked, and gives up early when the cancel flag is raised.
#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ludo {

struct HttpRequest {
  std::string method = "GET";  // GET or POST
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;           // POST
  std::string contentType;    // POST: e.g. application/x-www-form-urlencoded
  double timeoutSeconds = 10.0;
  bool followRedirects = false;
};

struct HttpResponse {
  // Empty when an answer arrived (whatever its status); otherwise what went wrong
  // (refused, timed out, cancelled, malformed address).
  std::string error;
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names lower-case; the last of repeats
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

namespace Http {
HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>* cancelled = nullptr);
// application/x-www-form-urlencoded escaping of one value, and its inverse.
std::string UrlEncode(std::string_view text);
std::string UrlDecode(std::string_view text);
// "a=1&b=2" into pairs (decoded); keys without '=' get an empty value.
std::map<std::string, std::string> ParseQuery(std::string_view query);
std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields);
}  // namespace Http

}  // namespace ludo
