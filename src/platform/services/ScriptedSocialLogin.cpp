/*
 * Answers social-login calls from values set beforehand and records what was asked. Completions go
 * through ServiceTasks, not inline. Init and login change the login state inside the delivered
 * task, while status, query and app-request results are worked out at the call and only delivered
 * later. A query made before Init's task has run therefore fails, even though its callback comes
 * after it.
 */
#include "platform/services/ScriptedSocialLogin.h"

#include "platform/services/ServiceTasks.h"

namespace ludo {

void ScriptedSocialLogin::SetAnswer(const std::string& query, const std::string& rawJson) {
  // Replaces an earlier answer or error for the query; the text is not checked until API() uses
  // it.
  answers_[query] = {rawJson, ""};
}

void ScriptedSocialLogin::SetAnswerError(const std::string& query, const std::string& error) {
  answers_[query] = {"", error};
}

void ScriptedSocialLogin::Init(std::function<void()> onInitComplete) {
  ServiceTasks::Of(runtime_).Deliver([this, cb = std::move(onInitComplete)] {
    initialised_ = initSucceeds;
    // The stored login applies only when nobody is logged in, so a second Init keeps the current
    // user.
    if (initialised_ && storedLogin && userId_.empty()) {
      userId_ = loginUserId;
      granted_ = kSocialReadPermissions;
    }
    if (cb) cb();
  });
}

void ScriptedSocialLogin::RetrieveLoginStatus(std::function<void(const LoginStatusResult&)> callback) {
  LoginStatusResult r;
  if (!initialised_) r.error = kNotInitialised;
  else r.failed = !IsLoggedIn();
  ServiceTasks::Of(runtime_).Deliver([r, cb = std::move(callback)] { if (cb) cb(r); });
}

void ScriptedSocialLogin::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                                   std::function<void(const SocialLoginResult&)> callback) {
  loginRequests.push_back(permissions);
  ServiceTasks::Of(runtime_).Deliver([this, permissions, cb = std::move(callback)] {
    // The script is read when the task runs, so values set after the call still count. An error
    // outranks a cancel.
    SocialLoginResult r;
    if (!initialised_) r.error = kNotInitialised;
    else if (!loginError.empty()) r.error = loginError;
    else r.cancelled = loginCancelled;
    if (r.ok()) {
      userId_ = loginUserId;
      granted_ = permissions;
      r.userId = userId_;
      r.grantedPermissions = granted_;
    }
    if (cb) cb(r);
  });
}

// Takes effect at once, but a login still waiting for delivery will log in again.
void ScriptedSocialLogin::LogOut() {
  ++logOuts;
  userId_.clear();
  granted_.clear();
}

void ScriptedSocialLogin::API(const std::string& query, std::function<void(const GraphResult&)> callback) {
  queries.push_back(query);
  GraphResult r;
  if (!initialised_) {
    r.error = kNotInitialised;
  } else if (!IsLoggedIn()) {
    r.error = kNotLoggedIn;
  } else {
    auto it = answers_.find(query);
    // "/me?fields=id" falls back to "/me". Without a '?', substr returns the whole query and the
    // second lookup misses too.
    if (it == answers_.end()) it = answers_.find(query.substr(0, query.find('?')));
    if (it == answers_.end()) {
      r.error = "no answer scripted for " + query;
    } else if (!it->second.error.empty()) {
      r.error = it->second.error;
    } else {
      // With exceptions turned off, bad text gives a discarded value, which becomes an error
      // result.
      auto j = nlohmann::json::parse(it->second.raw, nullptr, false);
      std::string fault = j.is_discarded() ? "not JSON" : CheckGraphAnswer(query, j);
      if (fault.empty()) {
        r.httpStatus = 200;
        r.rawResult = it->second.raw;
        r.resultDictionary = std::move(j);
      } else {
        r.error = "the answer to " + query + " is malformed: " + fault;
      }
    }
  }
  ServiceTasks::Of(runtime_).Deliver([r = std::move(r), cb = std::move(callback)] { if (cb) cb(r); });
}

void ScriptedSocialLogin::AppRequest(const std::string& message, const std::vector<std::string>& to,
                                     const std::string& data, const std::string& title,
                                     std::function<void(const AppRequestResult&)> callback) {
  appRequests.push_back({message, to, data, title});
  AppRequestResult r;
  if (!initialised_) r.error = kNotInitialised;
  else if (!IsLoggedIn()) r.error = kNotLoggedIn;
  else if (!appRequestError.empty()) r.error = appRequestError;
  else {
    // Only successful requests use up a number; the first is "request-1".
    r.requestId = "request-" + std::to_string(++requestSerial_);
    r.to = to;
  }
  ServiceTasks::Of(runtime_).Deliver([r = std::move(r), cb = std::move(callback)] { if (cb) cb(r); });
}

}  // namespace ludo
