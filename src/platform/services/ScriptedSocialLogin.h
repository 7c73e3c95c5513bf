#pragma once
// A scriptable social-login client for tests of the components that drive one. It
// keeps the real client's contract (completions on a later frame, Graph answers
// checked whole or failed, not initialised until Init succeeds) and records every call.
//
//   auto& fb = static_cast<ScriptedSocialLogin&>(
//       SocialLogin::Install(rt, std::make_unique<ScriptedSocialLogin>(rt)));
//   fb.SetAnswer("/me", R"({"id":"7","name":"Ann"})");
//   fb.SetAnswerError("/me/friends", "HTTP 500");
#include <map>
#include <string>
#include <vector>

#include "platform/services/SocialLogin.h"

namespace ludo {

class ScriptedSocialLogin : public SocialLoginClient {
 public:
  explicit ScriptedSocialLogin(Runtime& runtime) : runtime_(runtime) {}

  // --- the script
  bool initSucceeds = true;
  // The next logins' outcome: a user id logs in; `loginError` fails; `loginCancelled` declines.
  std::string loginUserId = "10001";
  std::string loginError;
  bool loginCancelled = false;
  // Starts logged in (a stored login) once Init completes.
  bool storedLogin = false;
  // Raw answer text per query (the part before '?' is matched when the whole query is not).
  void SetAnswer(const std::string& query, const std::string& rawJson);
  void SetAnswerError(const std::string& query, const std::string& error);
  std::string appRequestError;

  // --- what was asked
  struct AppRequestCall {
    std::string message;
    std::vector<std::string> to;
    std::string data;
    std::string title;
  };
  std::vector<std::vector<std::string>> loginRequests;  // the permissions of each login
  std::vector<std::string> queries;
  std::vector<AppRequestCall> appRequests;
  int logOuts = 0;
  int activations = 0;

  // --- SocialLoginClient
  void Init(std::function<void()> onInitComplete) override;
  bool IsInitialized() const override { return initialised_; }
  void ActivateApp() override { ++activations; }
  bool IsLoggedIn() const override { return initialised_ && !userId_.empty(); }
  std::string UserId() const override { return IsLoggedIn() ? userId_ : std::string(); }
  std::vector<std::string> GrantedPermissions() const override { return IsLoggedIn() ? granted_ : std::vector<std::string>{}; }
  void RetrieveLoginStatus(std::function<void(const LoginStatusResult&)> callback) override;
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const SocialLoginResult&)> callback) override;
  void LogOut() override;
  void API(const std::string& query, std::function<void(const GraphResult&)> callback) override;
  void AppRequest(const std::string& message, const std::vector<std::string>& to, const std::string& data,
                  const std::string& title, std::function<void(const AppRequestResult&)> callback) override;

 private:
  struct Answer {
    std::string raw;
    std::string error;
  };
  Runtime& runtime_;
  std::map<std::string, Answer> answers_;
  bool initialised_ = false;
  std::string userId_;
  std::vector<std::string> granted_;
  int requestSerial_ = 0;
};

}  // namespace ludo
