#pragma once
// The addresses and timeouts of the phone services, read once at start-up.
//
// Sources, later ones winning: the defaults below; "services.json" in the data folder
// (keys as the fields, e.g. {"social_provider": "http://127.0.0.1:8931"}); the
// environment: PAWNIX_PROVIDER (one stand-in provider for everything: the social
// provider, its "/latest-version" and "/" as the update and probe addresses),
// PAWNIX_SOCIAL_PROVIDER, PAWNIX_UPDATE_URL, PAWNIX_PROBE_URL.
// An empty address means the service is off: the social login reports "not
// initialised", no update check is made, the probe reports "not connected".
#include <string>

namespace ludo {

struct ServiceSettings {
  std::string socialProvider;           // base address of the OAuth and Graph provider
  std::string socialAppId = "pawnix-desktop";
  std::string updateUrl;                // answers {"latest_version": ..., "url": ...}
  std::string probeUrl;                 // any address answering a plain GET
  double requestTimeoutSeconds = 10.0;  // every HTTP request
  double loginTimeoutSeconds = 180.0;   // waiting for the browser's redirect

  static constexpr const char* kFileName = "services.json";
  // Defaults, then the data folder's file, then the environment.
  static ServiceSettings Load();
  // Fills the fields present in `json` (a malformed file is logged and ignored).
  void MergeJson(const std::string& json);
  void MergeEnvironment();
};

}  // namespace ludo
