#pragma once
// The social-login client the game talks to (the Facebook-style login of the phone
// build): initialise, activate, login state, login with read permissions, logout,
// Graph-shaped GET requests and app requests.
//
// Contract of every implementation:
// - Calls are made on the main thread. Every completion is delivered on the main thread
//   in a later frame, never inside the call, exactly once (unless the runtime ends first).
// - A Graph answer reaches the caller either whole (`error` empty, `resultDictionary` an
//   object holding every field the game reads, each of the right type) or as a failure
//   (`error` says what was wrong, `resultDictionary` is null): nothing half-filled.
//   Shapes checked: "/me" {id, name}; "/me/picture..." {data: {url}}; "/me/friends..."
//   {data: [{id, name, picture: {data: {url}}}], summary: {total_count}}; any other query
//   an object.
// - Not initialised (no provider configured, or Init not called / not finished): every
//   request fails with kNotInitialised; IsLoggedIn is false.
// - The access token never leaves the client: no result, no log line carries it.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/scene/Runtime.h"

namespace ludo {

// The read permissions the game uses: the name and picture, and the friend list.
inline const std::vector<std::string> kSocialReadPermissions = {"public_profile", "user_friends"};

struct SocialLoginResult {
  std::string error;       // empty on success
  bool cancelled = false;  // the user declined in the browser
  std::string userId;
  std::vector<std::string> grantedPermissions;
  bool ok() const { return error.empty() && !cancelled; }
};

struct LoginStatusResult {
  std::string error;    // the status could not be read
  bool failed = false;  // there is no usable stored login
};

struct GraphResult {
  std::string error;  // empty on success
  long httpStatus = 0;
  std::string rawResult;  // the answer's text as received (empty when nothing arrived)
  nlohmann::json resultDictionary;  // the checked answer; null on failure
  bool ok() const { return error.empty(); }
};

struct AppRequestResult {
  std::string error;
  bool cancelled = false;
  std::string requestId;
  std::vector<std::string> to;
  std::string rawResult;
  bool ok() const { return error.empty() && !cancelled; }
};

class SocialLoginClient {
 public:
  static constexpr const char* kNotInitialised = "not initialised";
  static constexpr const char* kNotLoggedIn = "not logged in";

  virtual ~SocialLoginClient() = default;

  // Reads the stored login, then calls `onInitComplete` (IsInitialized tells the outcome).
  virtual void Init(std::function<void()> onInitComplete) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void ActivateApp() = 0;  // the "app opened" event; logged
  virtual bool IsLoggedIn() const = 0;
  virtual std::string UserId() const = 0;  // empty when logged out
  virtual std::vector<std::string> GrantedPermissions() const = 0;
  // Whether a stored login can be used without asking the user.
  virtual void RetrieveLoginStatus(std::function<void(const LoginStatusResult&)> callback) = 0;
  // Asks for exactly `permissions` (kSocialReadPermissions is what the game needs).
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const SocialLoginResult&)> callback) = 0;
  // Forgets the login on this device (the stored token too) at once; a login under way
  // then ends as cancelled.
  virtual void LogOut() = 0;
  // A Graph GET, e.g. "/me", "/me/picture?redirect=false", "/me/friends".
  virtual void API(const std::string& query, std::function<void(const GraphResult&)> callback) = 0;
  // An app request to `to` (the user's friends' ids; empty: the user picks) carrying `data`.
  virtual void AppRequest(const std::string& message, const std::vector<std::string>& to,
                          const std::string& data, const std::string& title,
                          std::function<void(const AppRequestResult&)> callback) = 0;
};

// The runtime's client. The app installs one at start-up; without one, Of installs the
// desktop client over the data folder's service settings (ServiceSettings::Load).
class SocialLogin : public RuntimeSystem {
 public:
  static SocialLoginClient& Of(Runtime& runtime);
  // Replaces the runtime's client (tests install a ScriptedSocialLogin).
  static SocialLoginClient& Install(Runtime& runtime, std::unique_ptr<SocialLoginClient> client);

  explicit SocialLogin(std::unique_ptr<SocialLoginClient> client) : client_(std::move(client)) {}
  SocialLoginClient& client() { return *client_; }
  bool WantsFrame(Runtime&) const override { return false; }

 private:
  std::unique_ptr<SocialLoginClient> client_;
};

// Checks a Graph answer for the shape its query promises (see above). Empty when it
// holds; otherwise the first fault ("name is missing", "data[2].id is not a string").
std::string CheckGraphAnswer(const std::string& query, const nlohmann::json& answer);

}  // namespace ludo
