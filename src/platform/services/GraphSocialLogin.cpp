/*
 * Runs a browser login against a configured provider and then uses the resulting token for Graph
 * reads and app requests. Public methods are called on the main thread, copy what they need into a
 * ServiceTasks job, and the job returns a function that applies or reports the result afterwards.
 * The job bodies RunLogin and RunGraph touch no member, so the client's state needs no lock. Init
 * has to come first: until it has found a provider, requests are refused with kNotInitialised. A
 * token reaches token_ from the stored file or a finished login, and IsLoggedIn tests its expiry
 * on every use.
 */
#include "platform/services/GraphSocialLogin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/HttpClient.h"
#include "platform/services/LoopbackHttp.h"
#include "platform/services/OAuthPkce.h"
#include "platform/services/ServiceTasks.h"
#include "platform/storage/DataFolder.h"

namespace ludo {
namespace {

using nlohmann::json;

// Puts the separator between items, with none at the end: {"a", "b"} and ',' give "a,b", and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& items, char sep) {
  std::string out;
  for (const auto& s : items) {
    if (!out.empty()) out.push_back(sep);
    out += s;
  }
  return out;
}

// Drops empty parts, so "a,,b" gives "a" and "b", and an empty text gives an empty list rather
// than one empty entry.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, sep);)
    if (!part.empty()) out.push_back(part);
  return out;
}

// What a provider's failed answer says, without echoing anything it may carry back.
std::string Failure(const HttpResponse& r) {
  // A transport error means there is no HTTP answer to describe, so it is reported before the
  // status is looked at.
  if (!r.error.empty()) return "the provider could not be reached: " + r.error;
  std::string out = "the provider answered HTTP " + std::to_string(r.status);
  // With exceptions off, a body that is not JSON parses to a discarded value, which is not an
  // object, and the text stops at the status. A 400 whose body is {"error":{"message":"bad code"}}
  // gives "the provider answered HTTP 400: bad code".
  auto j = json::parse(r.body, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_object() && j["error"].contains("message") &&
      j["error"]["message"].is_string())
    out += ": " + j["error"]["message"].get<std::string>();
  return out;
}

const char* kDonePage =
    "<!doctype html><title>Pawnix</title><body style='font-family:sans-serif;text-align:center;padding:3em'>"
    "<h2>You are logged in to Pawnix.</h2><p>You can close this window and return to the game.</p></body>";
const char* kFailedPage =
    "<!doctype html><title>Pawnix</title><body style='font-family:sans-serif;text-align:center;padding:3em'>"
    "<h2>The login did not finish.</h2><p>Return to Pawnix and try again.</p></body>";

// What the service thread hands back to the main thread. The token has meaning only when the
// result is ok, and until it is applied its expiresAt still holds a lifetime in seconds rather
// than a point in time.
struct LoginOutcome {
  SocialLoginResult result;
  GraphSocialLogin::Token token;
};

// The whole login on a service thread; applies nothing.
LoginOutcome RunLogin(const ServiceSettings& settings, const BrowserLauncher& launcher,
                      const std::vector<std::string>& permissions, const std::atomic<bool>& cancelled) {
  LoginOutcome out;
  // Sets the error and returns a copy of the outcome, so each failing step can leave RunLogin in a
  // single statement.
  auto fail = [&](std::string why) {
    out.result.error = std::move(why);
    return out;
  };
  // The listener must be open before the authorise address is built, because the redirect address
  // contains the port the system picked. It also has to be listening by the time the browser is
  // sent off.
  LoopbackListener listener;
  if (!listener.Open(0)) return fail("cannot listen for the login's redirect: " + listener.error());
  // Two separate random values: the verifier stays here until the code exchange and only its S256
  // challenge goes through the browser, while the state travels out and must come back unchanged
  // in the redirect.
  const std::string verifier = OAuth::RandomUrlSafe(32);
  const std::string state = OAuth::RandomUrlSafe(16);
  // Kept in a variable because the code exchange must repeat exactly the redirect_uri that the
  // authorise request named.
  const std::string redirect =
      "http://127.0.0.1:" + std::to_string(listener.port()) + GraphSocialLogin::kRedirectPath;
  const std::string scope = Join(permissions, ',');
  const std::string authorise = settings.socialProvider + "/dialog/oauth?" +
                                Http::FormBody({{"client_id", settings.socialAppId},
                                                {"redirect_uri", redirect},
                                                {"response_type", "code"},
                                                {"scope", scope},
                                                {"state", state},
                                                {"code_challenge", OAuth::ChallengeS256(verifier)},
                                                {"code_challenge_method", "S256"}});
  if (!launcher || !launcher(authorise)) return fail("the browser could not be opened");

  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole wait for the browser. The loop works out the time left on each
  // pass, so stray requests cannot extend it: with 120 seconds allowed and 50 used, the next
  // Accept gets 70.
  const auto end = Clock::now() + std::chrono::duration<double>(settings.loginTimeoutSeconds);
  std::string code;
  for (;;) {
    double left = std::chrono::duration<double>(end - Clock::now()).count();
    auto connection = left > 0 ? listener.Accept(left, &cancelled) : nullptr;
    // No connection means the time ran out or the task was cancelled; the flag tells which of the
    // two to report.
    if (!connection) return fail(cancelled ? "cancelled" : "timed out waiting for the browser");
    const LoopbackRequest& req = connection->request();
    if (req.method != "GET" || req.path != GraphSocialLogin::kRedirectPath) {
      connection->Respond({404, "text/plain", "not found", {}});  // a favicon, a stray tab
      continue;
    }
    // A missing parameter reads as an empty string, so the checks below treat absent and empty
    // alike.
    auto param = [&](const char* key) {
      auto it = req.params.find(key);
      return it == req.params.end() ? std::string() : it->second;
    };
    // The state is compared before the error or the code is looked at, so neither is acted on
    // unless the redirect belongs to this login.
    if (!OAuth::SameSecret(param("state"), state)) {
      // Not the answer to our request (a forged or stale redirect): the login ends.
      connection->Respond({400, "text/html", kFailedPage, {}});
      return fail("the login's redirect carried a wrong state");
    }
    if (!param("error").empty()) {
      connection->Respond({200, "text/html", kFailedPage, {}});
      // A refusal by the user is reported as cancelled with no error text, which lets the caller
      // tell it from a failure. Other error values end as failures.
      if (param("error") == "access_denied") {
        out.result.cancelled = true;
        return out;
      }
      return fail("the provider refused the login: " + param("error"));
    }
    code = param("code");
    if (code.empty()) {
      connection->Respond({400, "text/html", kFailedPage, {}});
      return fail("the login's redirect carried no code");
    }
    connection->Respond({200, "text/html", kDonePage, {}});
    break;
  }

  // The code is traded for a token directly, not through the browser. The verifier goes along so
  // that the provider can hash it and compare the result with the challenge it was given earlier.
  HttpRequest exchange;
  exchange.method = "POST";
  exchange.url = settings.socialProvider + "/oauth/access_token";
  exchange.contentType = "application/x-www-form-urlencoded";
  exchange.body = Http::FormBody({{"grant_type", "authorization_code"},
                                  {"code", code},
                                  {"redirect_uri", redirect},
                                  {"client_id", settings.socialAppId},
                                  {"code_verifier", verifier}});
  exchange.timeoutSeconds = settings.requestTimeoutSeconds;
  HttpResponse answer = Http::Perform(exchange, &cancelled);
  if (!answer.ok()) return fail("the code exchange failed: " + Failure(answer));
  json token = json::parse(answer.body, nullptr, false);
  if (!token.is_object()) return fail("the token answer is not a JSON object");
  // Types are tested before each get, because get throws on a value of the wrong type and this
  // runs inside a service task.
  if (!token.contains("access_token") || !token["access_token"].is_string() ||
      token["access_token"].get<std::string>().empty())
    return fail("the token answer has no access_token string");
  // A token without a usable lifetime is turned down, since IsLoggedIn depends on an expiry time.
  // A lifetime of 0 or one written as the string "3600" fails here.
  if (!token.contains("expires_in") || !token["expires_in"].is_number_integer() ||
      token["expires_in"].get<int64_t>() <= 0)
    return fail("the token answer has no positive integer expires_in");
  if (token.contains("scope") && !token["scope"].is_string()) return fail("the token answer's scope is not a string");
  out.token.accessToken = token["access_token"].get<std::string>();
  out.token.expiresAt = token["expires_in"].get<int64_t>();  // made absolute on the main thread
  // OAuth lets a provider leave out the scope when it granted exactly what was asked, so the
  // requested permissions stand in for a missing one. A scope that is present wins, even if it is
  // shorter than the request.
  out.token.permissions = token.contains("scope") ? Split(token["scope"].get<std::string>(), ',') : permissions;

  // The token answer does not say who logged in, so the user id is read with the new token. If
  // this read fails, the whole login fails and the token is dropped.
  HttpRequest me;
  me.url = settings.socialProvider + "/me?fields=id,name";
  me.headers = {{"Authorization", "Bearer " + out.token.accessToken}};
  me.timeoutSeconds = settings.requestTimeoutSeconds;
  HttpResponse who = Http::Perform(me, &cancelled);
  if (!who.ok()) return fail("reading the logged-in user failed: " + Failure(who));
  json user = json::parse(who.body, nullptr, false);
  // The id is read below without a test of its own, so it relies on CheckGraphAnswer having
  // accepted the answer for "/me".
  if (std::string fault = user.is_discarded() ? "not JSON" : CheckGraphAnswer("/me", user); !fault.empty())
    return fail("the logged-in user's answer is malformed: " + fault);
  out.token.userId = user["id"].get<std::string>();
  out.result.userId = out.token.userId;
  out.result.grantedPermissions = out.token.permissions;
  return out;
}

// Runs on a service thread with copies of the settings and the token. The query is appended to the
// provider address as it stands, so its leading '/' must already have been checked, as API does.
GraphResult RunGraph(const ServiceSettings& settings, const std::string& accessToken, const std::string& query,
                     const std::atomic<bool>& cancelled) {
  GraphResult out;
  HttpRequest req;
  req.url = settings.socialProvider + query;
  req.headers = {{"Authorization", "Bearer " + accessToken}};
  req.timeoutSeconds = settings.requestTimeoutSeconds;
  HttpResponse r = Http::Perform(req, &cancelled);
  // Set before the success test, so a failed result carries the status too.
  out.httpStatus = r.status;
  if (!r.ok()) {
    out.error = Failure(r);
    return out;
  }
  json answer = json::parse(r.body, nullptr, false);
  if (answer.is_discarded()) {
    out.error = "the answer to " + query + " is not JSON";
    return out;
  }
  if (std::string fault = CheckGraphAnswer(query, answer); !fault.empty()) {
    out.error = "the answer to " + query + " is malformed: " + fault;
    return out;
  }
  // The parsed answer owns its own strings, so the body can be moved out after parsing. Both are
  // filled in only once the answer has passed its checks.
  out.rawResult = std::move(r.body);
  out.resultDictionary = std::move(answer);
  return out;
}

// Unix seconds, the default for `now`. The system clock is used because the expiry is stored on
// disk and must still make sense after a restart, which a steady clock's value would not.
int64_t WallClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Writes `text` to `path` readable by the user alone: a fresh file made 0600 beside it,
// flushed, then renamed over the old one.
bool WritePrivateFile(const std::filesystem::path& path, const std::string& text) {
  // The temporary file sits in the same folder as the target, so the rename stays within one file
  // system and can replace the old file in one step.
  std::filesystem::path temp = path;
  temp += ".tmp";
  ::unlink(temp.c_str());
  // O_EXCL makes the open fail if the name exists again after the unlink, so the text never goes
  // into a file that was already there. O_CLOEXEC keeps the descriptor out of programs started by
  // this process.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode given to open is reduced by the process umask; fchmod sets it to exactly 0600 before
  // a byte is written.
  bool ok = ::fchmod(fd, 0600) == 0;
  // A write may take fewer bytes than offered, so the loop continues from where it stopped: if 60
  // of 100 bytes go out first, the next call offers the remaining 40. A result of 0 or less ends
  // the loop as a failure.
  size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  // The close comes first in the expression so that the descriptor is released even when an
  // earlier step failed. The rename waits for flush and close to succeed, so a partly written file
  // never takes the target's name.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  // On failure only the temporary file is removed; the previous file at `path` is left as it was.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

GraphSocialLogin::GraphSocialLogin(Runtime& runtime, ServiceSettings settings, BrowserLauncher launcher)
    : now(WallClock), runtime_(runtime), settings_(std::move(settings)), launcher_(std::move(launcher)) {}

GraphSocialLogin::~GraphSocialLogin() = default;

// Setup happens on the first call only; later calls just deliver their callback. The callback is
// delivered without a provider too, so a caller has to ask IsInitialized whether the login can be
// used.
void GraphSocialLogin::Init(std::function<void()> onInitComplete) {
  if (!initStarted_) {
    initStarted_ = true;
    if (settings_.socialProvider.empty()) {
      Log::Info("social login: no provider configured; the login is off");
    } else {
      LoadStored();
      // Set before the log line below, because IsLoggedIn answers false until it is true, even
      // with a stored token loaded.
      initialised_ = true;
      Log::Info("social login: provider ", settings_.socialProvider, IsLoggedIn() ? " (a stored login)" : "");
    }
  }
  // The delivery holds a weak reference, so if the client is destroyed before it runs, the
  // callback is dropped.
  std::weak_ptr<Life> life = life_;
  ServiceTasks::Of(runtime_).Deliver([life, cb = std::move(onInitComplete)] {
    if (!life.expired() && cb) cb();
  });
}

void GraphSocialLogin::ActivateApp() {
  if (initialised_) Log::Info("social login: app activated");
}

// The expiry second itself no longer counts: with expiresAt 1000 the login holds at 999 and is
// over at 1000. An expired token stays in token_, but the getters and requests treat it as no
// login.
bool GraphSocialLogin::IsLoggedIn() const { return initialised_ && token_ && token_->expiresAt > now(); }

std::string GraphSocialLogin::UserId() const { return IsLoggedIn() ? token_->userId : std::string(); }

std::vector<std::string> GraphSocialLogin::GrantedPermissions() const {
  return IsLoggedIn() ? token_->permissions : std::vector<std::string>{};
}

// The status is taken at the time of the call, not of the delivery. Being logged out sets
// `failed`; a client that is not initialised gets an error instead.
void GraphSocialLogin::RetrieveLoginStatus(std::function<void(const LoginStatusResult&)> callback) {
  LoginStatusResult result;
  if (!initialised_) result.error = kNotInitialised;
  else result.failed = !IsLoggedIn();
  std::weak_ptr<Life> life = life_;
  ServiceTasks::Of(runtime_).Deliver([life, result, cb = std::move(callback)] {
    if (!life.expired() && cb) cb(result);
  });
}

void GraphSocialLogin::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                                std::function<void(const SocialLoginResult&)> callback) {
  std::weak_ptr<Life> life = life_;
  auto& tasks = ServiceTasks::Of(runtime_);
  // One login runs at a time. A second call is answered with an error and leaves the running one
  // undisturbed.
  if (!initialised_ || loginInProgress_) {
    SocialLoginResult refused;
    refused.error = !initialised_ ? kNotInitialised : "a login is already under way";
    tasks.Deliver([life, refused, cb = std::move(callback)] {
      if (!life.expired() && cb) cb(refused);
    });
    return;
  }
  loginInProgress_ = true;
  Log::Info("social login: logging in (", Join(permissions, ','), ")");
  // The job works on copies, and `this` is used only in the returned function after the life
  // check. The current logOuts_ is captured so that a LogOut made meanwhile can be noticed.
  tasks.Post([this, life, settings = settings_, launcher = launcher_, permissions, logOuts = logOuts_,
              cb = std::move(callback)](const std::atomic<bool>& cancelled) mutable -> std::function<void()> {
    LoginOutcome outcome = RunLogin(settings, launcher, permissions, cancelled);
    return [this, life, logOuts, outcome = std::move(outcome), cb = std::move(cb)]() mutable {
      if (life.expired()) return;
      loginInProgress_ = false;
      // If the login started at logOuts 2 and LogOut has since made it 3, the fresh token is
      // discarded and the result becomes cancelled, so a late answer cannot log the player back
      // in.
      if (logOuts != logOuts_ && outcome.result.ok()) {
        outcome.result = SocialLoginResult{};
        outcome.result.cancelled = true;  // the player logged out while it ran
      }
      if (outcome.result.ok()) {
        // Turns the lifetime into a point in time: 3600 received when now() is 1000000 gives
        // 1003600. It has to happen before Store, which saves the absolute value.
        outcome.token.expiresAt += now();
        // Stored first and switched second, so a failed write leaves the previous login in memory
        // untouched.
        if (Store(outcome.token)) {
          token_ = std::make_unique<Token>(std::move(outcome.token));
          Log::Info("social login: logged in as user ", token_->userId);
        } else {
          outcome.result = SocialLoginResult{};
          outcome.result.error = "the login could not be stored in the data folder";
        }
      }
      if (!outcome.result.ok())
        Log::Warning("social login: ", outcome.result.cancelled ? "declined by the user" : outcome.result.error);
      // Comes last, when the state is settled: the callback sees the new login and may start
      // another one, and no member is touched after it.
      if (cb) cb(outcome.result);
    };
  });
}

// Works without a login as well, and counts up regardless so that a login still running is not
// applied. The error code overload keeps remove from throwing.
void GraphSocialLogin::LogOut() {
  ++logOuts_;
  token_.reset();
  std::error_code ec;
  std::filesystem::remove(DataFolder::File(kTokenFile), ec);
  if (initialised_) Log::Info("social login: logged out");
}

void GraphSocialLogin::API(const std::string& query, std::function<void(const GraphResult&)> callback) {
  std::weak_ptr<Life> life = life_;
  auto& tasks = ServiceTasks::Of(runtime_);
  if (!IsLoggedIn() || query.empty() || query.front() != '/') {
    GraphResult refused;
    // The reasons are tested in order of precedence, so a bad query on a client that is not logged
    // in reports the missing login, not the query.
    refused.error = !initialised_ ? kNotInitialised : !IsLoggedIn() ? kNotLoggedIn : "a query starts with '/'";
    tasks.Deliver([life, refused, cb = std::move(callback)] {
      if (!life.expired() && cb) cb(refused);
    });
    return;
  }
  // The token is copied at the time of the call, so a LogOut while the request runs neither stops
  // it nor holds back its answer.
  tasks.Post([life, settings = settings_, accessToken = token_->accessToken, query,
              cb = std::move(callback)](const std::atomic<bool>& cancelled) mutable -> std::function<void()> {
    GraphResult result = RunGraph(settings, accessToken, query, cancelled);
    return [life, result = std::move(result), cb = std::move(cb)] {
      if (life.expired()) return;
      if (!result.ok()) Log::Warning("social login: ", result.error);
      if (cb) cb(result);
    };
  });
}

void GraphSocialLogin::AppRequest(const std::string& message, const std::vector<std::string>& to,
                                  const std::string& data, const std::string& title,
                                  std::function<void(const AppRequestResult&)> callback) {
  std::weak_ptr<Life> life = life_;
  auto& tasks = ServiceTasks::Of(runtime_);
  if (!IsLoggedIn()) {
    AppRequestResult refused;
    refused.error = !initialised_ ? kNotInitialised : kNotLoggedIn;
    tasks.Deliver([life, refused, cb = std::move(callback)] {
      if (!life.expired() && cb) cb(refused);
    });
    return;
  }
  // The message is sent even when empty; the other fields are left out when they have no value.
  std::vector<std::pair<std::string, std::string>> fields = {{"message", message}};
  if (!to.empty()) fields.emplace_back("to", Join(to, ','));
  if (!data.empty()) fields.emplace_back("data", data);
  if (!title.empty()) fields.emplace_back("title", title);
  tasks.Post([life, settings = settings_, accessToken = token_->accessToken, body = Http::FormBody(fields),
              cb = std::move(callback)](const std::atomic<bool>& cancelled) mutable -> std::function<void()> {
    AppRequestResult result;
    HttpRequest req;
    req.method = "POST";
    req.url = settings.socialProvider + "/me/apprequests";
    req.headers = {{"Authorization", "Bearer " + accessToken}};
    req.contentType = "application/x-www-form-urlencoded";
    req.body = body;
    req.timeoutSeconds = settings.requestTimeoutSeconds;
    HttpResponse r = Http::Perform(req, &cancelled);
    // A failed response is not parsed. The null value used in its place is never examined, because
    // the first branch below handles that case.
    json answer = r.ok() ? json::parse(r.body, nullptr, false) : json();
    if (!r.ok()) {
      result.error = "the app request failed: " + Failure(r);
    } else if (!answer.is_object() || !answer.contains("request") || !answer["request"].is_string()) {
      result.error = "the app request's answer has no request id string";
    } else if (!answer.contains("to") || !answer["to"].is_array()) {
      result.error = "the app request's answer has no list of recipients";
    } else {
      // Recipients are gathered aside and moved into the result only when every id is a string.
      // One bad entry rejects the answer, leaving no request id or partial list in the result.
      std::vector<std::string> recipients;
      for (const auto& id : answer["to"]) {
        if (!id.is_string()) {
          result.error = "the app request's answer lists a recipient that is not a string";
          break;
        }
        recipients.push_back(id.get<std::string>());
      }
      if (result.error.empty()) {
        result.requestId = answer["request"].get<std::string>();
        result.to = std::move(recipients);
        result.rawResult = r.body;
      }
    }
    return [life, result = std::move(result), cb = std::move(cb)] {
      if (life.expired()) return;
      if (result.ok()) Log::Info("social login: app request ", result.requestId, " sent to ", result.to.size());
      else Log::Warning("social login: ", result.error);
      if (cb) cb(result);
    };
  });
}

// The provider and app id are saved beside the token so that LoadStored can tell whether it still
// fits the settings. Returns false when there is no data folder path or the write fails.
bool GraphSocialLogin::Store(const Token& token) {
  json j = {{"provider", settings_.socialProvider},
            {"app_id", settings_.socialAppId},
            {"access_token", token.accessToken},
            {"user_id", token.userId},
            {"expires_at", token.expiresAt},
            {"permissions", token.permissions}};
  std::filesystem::path path = DataFolder::File(kTokenFile);
  return !path.empty() && WritePrivateFile(path, j.dump());
}

// Leaves token_ unset unless the file passes every check. A missing file is the ordinary case of
// no stored login and is not logged. A file that is ignored stays on disk until a login replaces
// it or LogOut removes it.
void GraphSocialLogin::LoadStored() {
  std::filesystem::path path = DataFolder::File(kTokenFile);
  std::ifstream in(path);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  json j = json::parse(text.str(), nullptr, false);
  auto str = [&](const char* key) { return j.contains(key) && j[key].is_string(); };
  // The object test comes first and guards the lookups after it. Together with the loop over the
  // permissions, it lets the get calls below read without throwing.
  bool valid = j.is_object() && str("provider") && str("app_id") && str("access_token") && str("user_id") &&
               j.contains("expires_at") && j["expires_at"].is_number_integer() && j.contains("permissions") &&
               j["permissions"].is_array();
  if (valid) {
    for (const auto& p : j["permissions"]) valid = valid && p.is_string();
  }
  if (!valid) {
    Log::Warning("social login: the stored login is unreadable; it is ignored");
    return;
  }
  // A token is good only for the provider and app it was issued to, so changing either setting
  // means logging in again.
  if (j["provider"] != settings_.socialProvider || j["app_id"] != settings_.socialAppId) {
    Log::Info("social login: the stored login is for another provider; it is ignored");
    return;
  }
  auto token = std::make_unique<Token>();
  token->accessToken = j["access_token"].get<std::string>();
  token->userId = j["user_id"].get<std::string>();
  token->expiresAt = j["expires_at"].get<int64_t>();
  token->permissions = j["permissions"].get<std::vector<std::string>>();
  // The same boundary as in IsLoggedIn, so a token accepted here counts as logged in at that
  // moment.
  if (token->expiresAt <= now()) {
    Log::Info("social login: the stored login has expired");
    return;
  }
  token_ = std::move(token);
}

}  // namespace ludo
