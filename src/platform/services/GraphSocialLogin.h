#pragma once
// The desktop social-login client: OAuth 2.0 for native apps against a provider at a
// configured address (the stand-in provider, tools/ludo-provider, in tests and demos).
//
// Login: a loopback listener on 127.0.0.1 with a port the system picks, PKCE (S256),
// a random `state`; the authorise address opens in the system browser (xdg-open,
// through the replaceable BrowserLauncher); the redirect's state is checked, the code
// exchanged with the verifier, "/me" read for the user id. Only then is the login
// applied: the token stored in the data folder (file mode 0600) and the state
// switched, in one step on the main thread. Any failure on the way changes nothing.
// Graph GETs and app requests send the token in an Authorization header.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/ServiceSettings.h"
#include "platform/services/SystemBrowser.h"
#include "platform/services/SocialLogin.h"

namespace ludo {


class GraphSocialLogin : public SocialLoginClient {
 public:
  static constexpr const char* kTokenFile = "social_login.json";
  static constexpr const char* kRedirectPath = "/callback";

  GraphSocialLogin(Runtime& runtime, ServiceSettings settings, BrowserLauncher launcher = SystemBrowser());
  ~GraphSocialLogin() override;

  void Init(std::function<void()> onInitComplete) override;
  bool IsInitialized() const override { return initialised_; }
  void ActivateApp() override;
  bool IsLoggedIn() const override;
  std::string UserId() const override;
  std::vector<std::string> GrantedPermissions() const override;
  void RetrieveLoginStatus(std::function<void(const LoginStatusResult&)> callback) override;
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const SocialLoginResult&)> callback) override;
  void LogOut() override;
  void API(const std::string& query, std::function<void(const GraphResult&)> callback) override;
  void AppRequest(const std::string& message, const std::vector<std::string>& to, const std::string& data,
                  const std::string& title, std::function<void(const AppRequestResult&)> callback) override;

  bool loginInProgress() const { return loginInProgress_; }
  // The wall clock in Unix seconds (tests move it to expire a token).
  std::function<int64_t()> now;

  struct Token {
    std::string accessToken;
    std::string userId;
    int64_t expiresAt = 0;
    std::vector<std::string> permissions;
  };

 private:
  struct Life {};  // deliveries hold a weak reference: a client gone means no callback
  bool Store(const Token& token);
  void LoadStored();
  Runtime& runtime_;
  ServiceSettings settings_;
  BrowserLauncher launcher_;
  std::shared_ptr<Life> life_ = std::make_shared<Life>();
  bool initialised_ = false;
  bool initStarted_ = false;
  bool loginInProgress_ = false;
  int logOuts_ = 0;  // a login that finishes after a LogOut is not applied
  std::unique_ptr<Token> token_;
};

}  // namespace ludo
