#pragma once
// The stand-in social and update provider: what the desktop game's social login, update
// check and connectivity probe talk to in tests and demos, on 127.0.0.1 only.
//
//   GET  /dialog/oauth        OAuth authorise: auto-approves the scripted user and
//                             redirects to the loopback redirect with code and state
//   POST /oauth/access_token  the code for a token, the PKCE verifier checked (S256)
//   GET  /me, /me/picture?redirect=false, /me/friends    Graph-shaped answers
//   POST /me/apprequests      app requests to friends (recorded)
//   GET  /pictures/<id>.png   a picture per user, drawn by code
//   GET  /latest-version      {"latest_version", "url", "notes"} for the update check
//   GET  /download            the page the update panel points at
//   GET  /                    "ok", for the connectivity probe
//   POST /_control/fail, /_control/clear, GET /_control/apprequests   scripting over HTTP
//
// Scripted failures per path: bad_json, missing_field, wrong_type, status_500, slow
// (answers after delay_ms), and for /dialog/oauth deny (access_denied) and wrong_state.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/services/LoopbackHttp.h"

namespace ludo::provider {

struct ScriptedUser {
  std::string id;
  std::string name;
  std::vector<std::string> friends;  // ids of other scripted users
};

struct ProviderConfig {
  std::string appId = "pawnix-desktop";
  std::vector<ScriptedUser> users = DefaultUsers();
  std::string loginAs;  // the user the authorise step approves (empty: the first)
  std::string latestVersion = "0.2.0";
  std::string downloadUrl;  // empty: this provider's own /download
  std::string notes = "New dice and a smoother 3D view.";
  int64_t tokenLifetimeSeconds = 60 * 24 * 3600;

  static std::vector<ScriptedUser> DefaultUsers();
  // {"users": [{"id", "name", "friends": [...]}], "login_as", "latest_version", ...}
  static bool FromJson(const nlohmann::json& j, ProviderConfig& out, std::string& error);
};

struct Failure {
  std::string kind;  // bad_json, missing_field, wrong_type, status_500, slow, deny, wrong_state
  int count = 1;     // answers it applies to; -1: every one
  int delayMs = 0;   // slow
};

struct AppRequestRecord {
  std::string id;
  std::string from;
  std::string message;
  std::string data;
  std::string title;
  std::vector<std::string> to;
};

class StandInProvider {
 public:
  explicit StandInProvider(ProviderConfig config = {});
  ~StandInProvider();
  bool Start(uint16_t port = 0);
  void Stop();
  uint16_t port() const { return server_.port(); }
  std::string BaseUrl() const { return server_.BaseUrl(); }
  const std::string& error() const { return server_.error(); }

  // Thread-safe scripting and records.
  void Fail(const std::string& path, Failure failure);
  void ClearFailures();
  std::vector<AppRequestRecord> appRequests() const;
  std::vector<std::string> authorisedScopes() const;  // the scope of each approved authorise
  int tokensIssued() const;
  int requestsServed(const std::string& path) const;

  // The picture of a user: a PNG made by code, the same for the same id.
  static std::string PicturePng(const std::string& userId);

 private:
  struct Grant {
    std::string challenge, redirect, userId, scope;
    bool used = false;
  };
  struct Session {
    std::string userId, scope;
    int64_t expiresAt = 0;
  };
  LoopbackResponse Handle(const LoopbackRequest& req, const std::atomic<bool>& stopping);
  LoopbackResponse Authorise(const LoopbackRequest& req, const std::string& failure);
  LoopbackResponse Token(const LoopbackRequest& req);
  LoopbackResponse Graph(const LoopbackRequest& req, const Session& session);
  LoopbackResponse AppRequests(const LoopbackRequest& req, const Session& session);
  LoopbackResponse Control(const LoopbackRequest& req);
  const ScriptedUser* User(const std::string& id) const;
  nlohmann::json PictureOf(const std::string& id) const;

  ProviderConfig config_;
  LoopbackHttpServer server_;
  mutable std::mutex mutex_;
  std::map<std::string, Failure> failures_;
  std::map<std::string, Grant> grants_;      // by code
  std::map<std::string, Session> sessions_;  // by access token
  std::vector<AppRequestRecord> appRequests_;
  std::vector<std::string> scopes_;
  std::map<std::string, int> served_;
  int tokens_ = 0;
};

}  // namespace ludo::provider
