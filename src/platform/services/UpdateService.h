#pragma once
// The connectivity probe and the update check, the desktop stand-ins for a phone's
// network check and its store's update service.
//
// Probe: a plain GET of the configured address (ServiceSettings::probeUrl); connected when
// an answer with a 2xx or 3xx status arrives within the timeout. No address: not connected.
// Update check: a GET of ServiceSettings::updateUrl answering
//   {"latest_version": "0.2.0", "url": "<where to get it>", "notes": "<optional>"}
// compared with this build's version (numeric parts, "0.10" after "0.9"). A missing or
// mistyped field, or no address, is a failed check. Completions come on the main thread in
// a later frame (ServiceTasks); callers that may be gone by then check their own Ref.
#include <functional>
#include <string>

#include "platform/scene/Runtime.h"

namespace ludo {

struct UpdateInfo {
  std::string error;  // empty on success
  bool updateAvailable = false;
  std::string currentVersion;
  std::string latestVersion;
  std::string url;
  std::string notes;
  bool ok() const { return error.empty(); }
};

namespace UpdateService {
// This build's version (the project's version).
std::string CurrentVersion();
// <0, 0, >0 as a is older than, the same as, newer than b. Non-numeric parts count as 0.
int CompareVersions(const std::string& a, const std::string& b);
void CheckConnectivity(Runtime& runtime, const std::string& probeUrl, double timeoutSeconds,
                       std::function<void(bool connected)> done);
void CheckForUpdate(Runtime& runtime, const std::string& updateUrl, const std::string& currentVersion,
                    double timeoutSeconds, std::function<void(const UpdateInfo&)> done);
}  // namespace UpdateService

}  // namespace ludo
