/*
 * Runs the two network checks as background tasks and hands each result to the caller's callback.
 * A check copies its arguments into a task for ServiceTasks; the task makes the request and
 * returns a closure that carries the finished result to `done`. An empty address skips the request
 * but still reports through ServiceTasks, so callers handle one kind of completion. The update
 * check accepts an answer only after its fields pass validation, and then the numeric version
 * comparison decides whether an update is offered.
 */
#include "platform/services/UpdateService.h"

#include <nlohmann/json.hpp>
#include <cctype>
#include <sstream>
#include <vector>

#include "platform/services/HttpClient.h"
#include "platform/services/ServiceTasks.h"

#ifndef LUDO_GAME_VERSION
#define LUDO_GAME_VERSION "0.0"
#endif

namespace ludo::UpdateService {
namespace {
std::vector<long> VersionNumbers(const std::string& v) {
  std::vector<long> out;
  std::stringstream in(v);
  for (std::string part; std::getline(in, part, '.');) {
    // A part that is no number, or is too large for a long, counts as 0 and the loop goes on.
    // Leading digits are enough for stol, so "1.x.3b" gives 1, 0, 3.
    try {
      out.push_back(std::stol(part));
    } catch (const std::exception&) {
      out.push_back(0);
    }
  }
  return out;
}
// "1", "1.2", "0.10.3": digits separated by single dots.
bool LooksLikeVersion(const std::string& v) {
  // Tells whether the last character was a digit, so a dot is accepted only right after one:
  // "1..2", ".5", "1." and the empty string all fail.
  bool digit = false;
  for (char c : v) {
    if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
    else if (c == '.' && digit) digit = false;
    else return false;
  }
  return digit;
}
}  // namespace

std::string CurrentVersion() { return LUDO_GAME_VERSION; }

int CompareVersions(const std::string& a, const std::string& b) {
  std::vector<long> x = VersionNumbers(a), y = VersionNumbers(b);
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    // The shorter version is padded with zeros, so "1.2" equals "1.2.0". "0.10" against "0.9" is
    // decided at the second part, 10 over 9.
    long p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

void CheckConnectivity(Runtime& runtime, const std::string& probeUrl, double timeoutSeconds,
                       std::function<void(bool)> done) {
  if (probeUrl.empty()) {
    ServiceTasks::Of(runtime).Deliver([done] { if (done) done(false); });
    return;
  }
  ServiceTasks::Of(runtime).Post([probeUrl, timeoutSeconds, done](const std::atomic<bool>& cancelled) -> std::function<void()> {
    HttpRequest req;
    req.url = probeUrl;
    req.timeoutSeconds = timeoutSeconds;
    HttpResponse r = Http::Perform(req, &cancelled);
    const bool connected = r.error.empty() && r.status >= 200 && r.status < 400;
    return [done, connected] { if (done) done(connected); };
  });
}

void CheckForUpdate(Runtime& runtime, const std::string& updateUrl, const std::string& currentVersion,
                    double timeoutSeconds, std::function<void(const UpdateInfo&)> done) {
  if (updateUrl.empty()) {
    UpdateInfo info;
    info.error = "no update address configured";
    info.currentVersion = currentVersion;
    ServiceTasks::Of(runtime).Deliver([done, info] { if (done) done(info); });
    return;
  }
  ServiceTasks::Of(runtime).Post([updateUrl, currentVersion, timeoutSeconds,
                                  done](const std::atomic<bool>& cancelled) -> std::function<void()> {
    UpdateInfo info;
    info.currentVersion = currentVersion;
    HttpRequest req;
    req.url = updateUrl;
    req.timeoutSeconds = timeoutSeconds;
    HttpResponse r = Http::Perform(req, &cancelled);
    // With exceptions turned off, a malformed body becomes a discarded value, which is_object()
    // rejects below just as it rejects the null used for a failed request.
    auto j = r.ok() ? nlohmann::json::parse(r.body, nullptr, false) : nlohmann::json();
    // Transport and HTTP errors are tested first so the message names the real cause; the field
    // lookups run only once `j` is known to be an object.
    if (!r.error.empty()) {
      info.error = "the update address could not be reached: " + r.error;
    } else if (!r.ok()) {
      info.error = "the update address answered HTTP " + std::to_string(r.status);
    } else if (!j.is_object()) {
      info.error = "the update answer is not a JSON object";
    } else if (!j.contains("latest_version") || !j["latest_version"].is_string() ||
               !LooksLikeVersion(j["latest_version"].get<std::string>())) {
      info.error = "the update answer has no latest_version like 1.2.3";
    } else if (!j.contains("url") || !j["url"].is_string() || j["url"].get<std::string>().empty()) {
      info.error = "the update answer has no url string";
    } else if (j.contains("notes") && !j["notes"].is_string()) {
      info.error = "the update answer's notes are not a string";
    } else {
      info.latestVersion = j["latest_version"].get<std::string>();
      info.url = j["url"].get<std::string>();
      info.notes = j.value("notes", "");
      info.updateAvailable = CompareVersions(info.latestVersion, currentVersion) > 0;
    }
    return [done, info] { if (done) done(info); };
  });
}

}  // namespace ludo::UpdateService
