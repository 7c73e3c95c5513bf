/*
 * Answers HTTP requests on loopback as a scripted login, profile, app-request and version service.
 * Each request enters Handle, which counts it, picks up any failure scripted for its path,
 * dispatches it and may then damage the finished answer. A login runs in order: Authorise stores a
 * grant under a new code, Token turns that code into a session under a new access token, and the
 * /me paths need that token. One mutex guards the failures, grants, sessions, records and
 * counters, while the configuration is read without it because it does not change after
 * construction.
 */
#include "Provider.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "platform/services/HttpClient.h"
#include "platform/services/OAuthPkce.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace ludo::provider {
namespace {

using nlohmann::json;

// Authorise refuses the whole request if it asks for a scope outside this set.
const std::set<std::string> kKnownScopes = {"public_profile", "user_friends", "email"};

LoopbackResponse Json(int status, const json& body) { return {status, "application/json", body.dump(), {}}; }
LoopbackResponse Error(int status, const std::string& message, const std::string& type = "OAuthException") {
  return Json(status, {{"error", {{"message", message}, {"type", type}}}});
}

// A missing parameter and an empty one both come back as an empty string, so the callers' empty()
// checks cover both.
std::string Param(const LoopbackRequest& req, const char* key) {
  auto it = req.params.find(key);
  return it == req.params.end() ? std::string() : it->second;
}

// Empty parts are dropped and spaces are kept: "a,,b," gives "a" and "b", and an empty text gives
// an empty list.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // After a trailing comma, start equals the size; substr accepts that position and returns an
  // empty part, which ends the loop.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Wall-clock seconds since the epoch, the unit and clock of Session::expiresAt.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Breaks a good answer the scripted way: the last list element or the leading field
// loses a field (missing_field) or gets a number in place of a string (wrong_type).
void Spoil(const std::string& path, json& answer, const std::string& kind) {
  const bool drop = kind == "missing_field";
  auto spoil = [&](json& object, const char* key) {
    if (drop) object.erase(key);
    else object[key] = 42;
  };
  // A path that is not listed here leaves the answer as it was.
  if (path == "/me") spoil(answer, "name");
  else if (path == "/me/picture") spoil(answer["data"], "url");
  else if (path == "/me/friends" && !answer["data"].empty()) spoil(answer["data"].back(), "id");
  else if (path == "/me/friends") spoil(answer["summary"], "total_count");
  else if (path == "/me/apprequests") spoil(answer, "request");
  else if (path == "/latest-version") spoil(answer, "latest_version");
  else if (path == "/oauth/access_token") spoil(answer, "access_token");
}

}  // namespace

// Each friendship is listed on both sides, because friends are looked up in one user's own list.
// The last two users share a name, so only the id tells them apart.
std::vector<ScriptedUser> ProviderConfig::DefaultUsers() {
  return {{"10001", "Asha Rao", {"10002", "10003", "10004", "10005"}},
          {"10002", "Ben Carter", {"10001"}},
          {"10003", "Chidi Okafor", {"10001"}},
          {"10004", "Ana Silva", {"10001"}},
          {"10005", "Ana Silva", {"10001"}}};
}

// Keys that are present overwrite `out` and absent ones keep its values. The changes are made in
// place, so after a false return `out` may be half updated and should not be used.
bool ProviderConfig::FromJson(const json& j, ProviderConfig& out, std::string& error) {
  if (!j.is_object()) {
    error = "the script is not a JSON object";
    return false;
  }
  try {
    if (j.contains("users")) {
      // Scripted users replace the ones already in `out`, defaults included, instead of adding to
      // them.
      out.users.clear();
      for (const auto& u : j.at("users")) {
        // id and name are required: at() throws when one is missing, and the catch below turns
        // that into the error text.
        ScriptedUser user{u.at("id").get<std::string>(), u.at("name").get<std::string>(), {}};
        if (u.contains("friends")) user.friends = u.at("friends").get<std::vector<std::string>>();
        out.users.push_back(std::move(user));
      }
    }
    if (j.contains("app_id")) out.appId = j.at("app_id").get<std::string>();
    if (j.contains("login_as")) out.loginAs = j.at("login_as").get<std::string>();
    if (j.contains("latest_version")) out.latestVersion = j.at("latest_version").get<std::string>();
    if (j.contains("download_url")) out.downloadUrl = j.at("download_url").get<std::string>();
    if (j.contains("notes")) out.notes = j.at("notes").get<std::string>();
  } catch (const json::exception& e) {
    error = e.what();
    return false;
  }
  // This catches an explicit empty "users" list, which would leave nobody to log in.
  if (out.users.empty()) {
    error = "the script has no users";
    return false;
  }
  return true;
}

StandInProvider::StandInProvider(ProviderConfig config)
    : config_(std::move(config)),
      server_([this](const LoopbackRequest& req, const std::atomic<bool>& stopping) { return Handle(req, stopping); }) {
  // The users are filled in first because the default login takes the first of them.
  if (config_.users.empty()) config_.users = ProviderConfig::DefaultUsers();
  if (config_.loginAs.empty()) config_.loginAs = config_.users.front().id;
}

// The mutex and the maps are declared after server_ and so are destroyed before it. Stopping here
// ends the serving while the state that Handle uses still exists.
StandInProvider::~StandInProvider() { Stop(); }

bool StandInProvider::Start(uint16_t port) { return server_.Start(port); }
void StandInProvider::Stop() { server_.Stop(); }

// A path holds one failure at a time, so a new one replaces the old one and its remaining count.
// Handle matches the path exactly.
void StandInProvider::Fail(const std::string& path, Failure failure) {
  std::lock_guard lock(mutex_);
  failures_[path] = std::move(failure);
}

void StandInProvider::ClearFailures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

// Returns a copy made under the lock, so the caller can walk it while new requests are recorded.
std::vector<AppRequestRecord> StandInProvider::appRequests() const {
  std::lock_guard lock(mutex_);
  return appRequests_;
}

std::vector<std::string> StandInProvider::authorisedScopes() const {
  std::lock_guard lock(mutex_);
  return scopes_;
}

int StandInProvider::tokensIssued() const {
  std::lock_guard lock(mutex_);
  return tokens_;
}

// Counts requests as they arrive, those answered with an error or a scripted failure included. A
// path not yet asked for gives 0 and adds no entry.
int StandInProvider::requestsServed(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = served_.find(path);
  return it == served_.end() ? 0 : it->second;
}

// The pointer refers into config_.users and stays valid for the provider's lifetime, as that
// vector is not changed after the constructor.
const ScriptedUser* StandInProvider::User(const std::string& id) const {
  for (const auto& u : config_.users)
    if (u.id == id) return &u;
  return nullptr;
}

// The 96 by 96 given here must match kSize in PicturePng.
json StandInProvider::PictureOf(const std::string& id) const {
  return {{"data", {{"url", BaseUrl() + "/pictures/" + id + ".png"}, {"width", 96}, {"height", 96},
                    {"is_silhouette", false}}}};
}

// The order matters: failures that replace the whole answer return before the dispatch, while
// those that damage a field wait until the answer exists.
LoopbackResponse StandInProvider::Handle(const LoopbackRequest& req, const std::atomic<bool>& stopping) {
  Failure failure;
  {
    // The lock covers only the count and the lookup, so a slow answer does not hold up other
    // requests while it sleeps.
    std::lock_guard lock(mutex_);
    ++served_[req.path];
    if (auto it = failures_.find(req.path); it != failures_.end()) {
      failure = it->second;
      // With a count of 2, the first request leaves 1, the second reaches 0 and erases the entry,
      // and the third is answered normally. A count of 0 or below is not decremented, so that
      // failure stays until it is replaced or cleared. The copy above is taken first because
      // erasing invalidates the iterator.
      if (it->second.count > 0 && --it->second.count == 0) failures_.erase(it);
    }
  }
  // After the delay the request goes on to its normal answer.
  if (failure.kind == "slow") {
    // Interruptible, so stopping the provider never waits out a scripted delay.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(failure.delayMs);
    while (!stopping && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // These two return before the dispatch, so no code or token is issued and no app request is
  // recorded.
  if (failure.kind == "status_500") return Error(500, "scripted failure", "ServerError");
  if (failure.kind == "bad_json") return {200, "application/json", "{\"data\": [ not json", {}};

  LoopbackResponse answer;
  if (req.path.starts_with("/_control/")) {
    answer = Control(req);
  } else if (req.path == "/") {
    answer = {200, "text/plain", "ok\n", {}};
  } else if (req.path == "/dialog/oauth") {
    // deny and wrong_state take effect inside Authorise; on other paths they use up their count
    // and change nothing.
    answer = Authorise(req, failure.kind);
  } else if (req.path == "/oauth/access_token") {
    answer = req.method == "POST" ? Token(req) : Error(400, "the token endpoint takes POST");
  } else if (req.path == "/latest-version") {
    answer = Json(200, {{"latest_version", config_.latestVersion},
                        {"url", config_.downloadUrl.empty() ? BaseUrl() + "/download" : config_.downloadUrl},
                        {"notes", config_.notes}});
  } else if (req.path == "/download") {
    answer = {200, "text/html",
              "<!doctype html><title>Pawnix</title><h2>Pawnix " + config_.latestVersion +
                  "</h2><p>Build it from the repository: <code>bash scripts/play</code></p>",
              {}};
  } else if (req.path.starts_with("/pictures/") && req.path.ends_with(".png")) {
    // The prefix takes 10 characters and ".png" takes 4. "/pictures/10001.png" has 19, so 5 are
    // kept from position 10: "10001".
    std::string id = req.path.substr(10, req.path.size() - 14);
    answer = User(id) ? LoopbackResponse{200, "image/png", PicturePng(id), {}} : Error(404, "no such picture");
  } else if (req.path.starts_with("/me")) {
    std::string token = Param(req, "access_token");
    // A bearer header wins over the access_token parameter. The lookup key is lower case, so the
    // header map must hold names in that form.
    if (auto it = req.headers.find("authorization"); it != req.headers.end() && it->second.starts_with("Bearer "))
      token = it->second.substr(7);
    Session session;
    {
      std::lock_guard lock(mutex_);
      auto it = sessions_.find(token);
      if (it == sessions_.end() || it->second.expiresAt <= Now()) return Error(401, "invalid or expired access token");
      // The session is copied so that the lock can be released before the call below: AppRequests
      // locks the same non-recursive mutex and would otherwise deadlock.
      session = it->second;
    }
    answer = req.path == "/me/apprequests" ? AppRequests(req, session) : Graph(req, session);
  } else {
    answer = Error(404, "unknown path " + req.path, "GraphMethodException");
  }
  // Only successful JSON is damaged; errors, redirects and pictures pass through. The request has
  // already taken effect by now, so a spoiled token answer still leaves a valid session and a
  // raised token count.
  if ((failure.kind == "missing_field" || failure.kind == "wrong_type") && answer.status == 200 &&
      answer.contentType == "application/json") {
    json j = json::parse(answer.body, nullptr, false);
    if (j.is_object()) {
      Spoil(req.path, j, failure.kind);
      answer.body = j.dump();
    }
  }
  return answer;
}

// Every check runs before a code is made, and a failed one answers 400 directly instead of
// redirecting. The scripted user is approved without a prompt.
LoopbackResponse StandInProvider::Authorise(const LoopbackRequest& req, const std::string& failure) {
  const std::string redirect = Param(req, "redirect_uri");
  // Native apps redirect to a loopback listener on any port (RFC 8252, 7.3).
  if (!redirect.starts_with("http://127.0.0.1:")) return Error(400, "redirect_uri is not a loopback address");
  if (Param(req, "client_id") != config_.appId) return Error(400, "unknown client_id");
  if (Param(req, "response_type") != "code") return Error(400, "response_type must be code");
  // An S256 challenge is a 32-byte SHA-256 digest in unpadded base64url: 256 bits at 6 per
  // character need 43 characters.
  if (Param(req, "code_challenge_method") != "S256" || Param(req, "code_challenge").size() != 43)
    return Error(400, "a PKCE code_challenge with method S256 is required");
  const std::string state = Param(req, "state");
  if (state.empty()) return Error(400, "state is required");
  const std::vector<std::string> scopes = SplitList(Param(req, "scope"));
  for (const auto& s : scopes)
    if (!kKnownScopes.count(s)) return Error(400, "unknown scope " + s);
  // A redirect that already carries a query gets "&", so its own parameters survive.
  const std::string sep = redirect.find('?') == std::string::npos ? "?" : "&";
  auto redirectTo = [&](const std::string& query) {
    return LoopbackResponse{302, "text/plain", "", {{"Location", redirect + sep + query}}};
  };
  // A denial comes after the checks and before the code, so it stores no grant and records no
  // scope.
  if (failure == "deny") return redirectTo("error=access_denied&error_reason=user_denied&state=" + Http::UrlEncode(state));
  const std::string code = OAuth::RandomUrlSafe(24);
  {
    std::lock_guard lock(mutex_);
    // The challenge and redirect are kept so that Token can hold the second step to the values of
    // the first.
    grants_[code] = {Param(req, "code_challenge"), redirect, config_.loginAs, Param(req, "scope"), false};
    scopes_.push_back(Param(req, "scope"));
  }
  // Only the returned state is swapped; the code is real and stored, so a client that ignores the
  // mismatch could still exchange it.
  const std::string sentState = failure == "wrong_state" ? OAuth::RandomUrlSafe(16) : state;
  return redirectTo("code=" + Http::UrlEncode(code) + "&state=" + Http::UrlEncode(sentState));
}

LoopbackResponse StandInProvider::Token(const LoopbackRequest& req) {
  if (Param(req, "grant_type") != "authorization_code") return Error(400, "unsupported grant_type");
  // Held to the end, so that of two requests with the same code only one can find it unused.
  std::lock_guard lock(mutex_);
  auto it = grants_.find(Param(req, "code"));
  // Used grants stay in the map, marked, and a replayed code gets the same answer as an unknown
  // one.
  if (it == grants_.end() || it->second.used) return Error(400, "invalid or used authorisation code");
  Grant& grant = it->second;
  grant.used = true;  // one attempt per code, right or wrong
  if (Param(req, "client_id") != config_.appId) return Error(400, "unknown client_id");
  if (Param(req, "redirect_uri") != grant.redirect) return Error(400, "redirect_uri differs from the authorise step");
  // Hashes the verifier sent now and compares it with the challenge stored by Authorise, which
  // ties the exchange to the client that began the login.
  if (!OAuth::SameSecret(OAuth::ChallengeS256(Param(req, "code_verifier")), grant.challenge))
    return Error(400, "the code_verifier does not match the code_challenge");
  const std::string token = OAuth::RandomUrlSafe(32);
  // The expiry is absolute: the default lifetime of 5184000 seconds is added to the current time,
  // and Handle refuses the token from that second on.
  sessions_[token] = {grant.userId, grant.scope, Now() + config_.tokenLifetimeSeconds};
  ++tokens_;
  return Json(200, {{"access_token", token},
                    {"token_type", "bearer"},
                    {"expires_in", config_.tokenLifetimeSeconds},
                    {"scope", grant.scope}});
}

LoopbackResponse StandInProvider::Graph(const LoopbackRequest& req, const Session& session) {
  const ScriptedUser* me = User(session.userId);
  if (!me) return Error(404, "no such user");
  if (req.path == "/me") return Json(200, {{"id", me->id}, {"name", me->name}});
  if (req.path == "/me/picture") {
    // Only the exact value "false" gives JSON; a missing parameter or another value redirects to
    // the image.
    if (Param(req, "redirect") != "false")
      return {302, "text/plain", "", {{"Location", BaseUrl() + "/pictures/" + me->id + ".png"}}};
    return Json(200, PictureOf(me->id));
  }
  if (req.path == "/me/friends") {
    const std::vector<std::string> granted = SplitList(session.scope);
    // Comparing whole entries of the split scope avoids accepting a longer name that merely
    // contains this one.
    if (std::ranges::find(granted, "user_friends") == granted.end())
      return Error(403, "the user_friends permission was not granted");
    // Starting from an explicit array makes an empty friend list come out as [] and not null.
    json data = json::array();
    for (const auto& id : me->friends) {
      // Friend ids with no matching user are skipped, and total_count counts what is listed: four
      // ids with one unknown give 3.
      if (const ScriptedUser* f = User(id))
        data.push_back({{"id", f->id}, {"name", f->name}, {"picture", PictureOf(f->id)}});
    }
    return Json(200, {{"data", data}, {"summary", {{"total_count", data.size()}}}});
  }
  return Error(404, "unknown path " + req.path, "GraphMethodException");
}

LoopbackResponse StandInProvider::AppRequests(const LoopbackRequest& req, const Session& session) {
  if (req.method != "POST") return Error(400, "app requests are sent with POST");
  const ScriptedUser* me = User(session.userId);
  if (!me) return Error(404, "no such user");
  const std::string message = Param(req, "message");
  if (message.empty()) return Error(400, "message is required");
  std::vector<std::string> to = SplitList(Param(req, "to"));
  // The whole list is checked before anything is recorded, so one id that is not a friend refuses
  // the request for all.
  for (const auto& id : to)
    if (std::ranges::find(me->friends, id) == me->friends.end()) return Error(400, id + " is not a friend");
  if (to.empty()) to = me->friends;  // the dialog's pick: the stand-in's user picks every friend
  // Taken before the id is built, because the id depends on the number of records and two requests
  // must not read the same size.
  std::lock_guard lock(mutex_);
  // Ids run from 900001, then 900002, and stay unique because records are not removed.
  AppRequestRecord record{std::to_string(900000 + appRequests_.size() + 1), me->id, message, Param(req, "data"),
                          Param(req, "title"), to};
  appRequests_.push_back(record);
  return Json(200, {{"request", record.id}, {"to", to}});
}

// Handle calls this with no lock held, which Fail, ClearFailures and appRequests need because each
// takes the mutex itself.
LoopbackResponse StandInProvider::Control(const LoopbackRequest& req) {
  if (req.path == "/_control/fail" && req.method == "POST") {
    // Without a count the failure applies to one answer, and without delay_ms there is no delay.
    Failure f{Param(req, "kind"), 1, 0};
    try {
      // stoi throws both for text that is not a number and for a value too large for int; the
      // catch answers 400 for either.
      if (!Param(req, "count").empty()) f.count = std::stoi(Param(req, "count"));
      if (!Param(req, "delay_ms").empty()) f.delayMs = std::stoi(Param(req, "delay_ms"));
    } catch (const std::exception&) {
      return Error(400, "count and delay_ms are integers");
    }
    static const std::set<std::string> kinds = {"bad_json", "missing_field", "wrong_type", "status_500",
                                                "slow", "deny", "wrong_state"};
    // Unknown kinds are refused here because Handle would silently ignore them while using up
    // their count.
    if (Param(req, "path").empty() || !kinds.count(f.kind)) return Error(400, "a path and a known kind are required");
    Fail(Param(req, "path"), f);
    return Json(200, {{"ok", true}});
  }
  if (req.path == "/_control/clear" && req.method == "POST") {
    ClearFailures();
    return Json(200, {{"ok", true}});
  }
  // The method is not checked, unlike in the two branches above.
  if (req.path == "/_control/apprequests") {
    json list = json::array();
    for (const auto& r : appRequests())
      list.push_back({{"id", r.id}, {"from", r.from}, {"message", r.message}, {"data", r.data}, {"title", r.title},
                      {"to", r.to}});
    return Json(200, list);
  }
  return Error(404, "unknown control " + req.path);
}

std::string StandInProvider::PicturePng(const std::string& userId) {
  constexpr int kSize = 96;
  uint32_t h = 2166136261u;
  // A 32-bit FNV-1a hash of the id; unsigned arithmetic wraps by definition, so an id gives the
  // same colour on every run.
  for (unsigned char c : userId) h = (h ^ c) * 16777619u;
  // Each channel takes different bits of the hash and lies in 70 to 219, below the 250 of the
  // figure, which therefore stands out from its background.
  const unsigned char r = static_cast<unsigned char>(70 + h % 150), g = static_cast<unsigned char>(70 + (h >> 8) % 150),
                      b = static_cast<unsigned char>(70 + (h >> 16) % 150);
  std::vector<unsigned char> pixels(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Measures from pixel centres, so the image is symmetric: x = 0 gives -47.5 and x = 95 gives
      // 47.5.
      float dx = x - kSize / 2.0f + 0.5f, dy = y - kSize / 2.0f + 0.5f;
      float d = std::sqrt(dx * dx + dy * dy);
      unsigned char* p = &pixels[static_cast<size_t>((y * kSize + x) * 4)];
      // y grows downwards, so the head is a circle of radius 16 centred 10 pixels above the
      // middle, and the body one of radius 28 centred 34 below it. The disc has a radius of 44.16.
      bool face = d < kSize * 0.46f, head = std::hypot(dx, dy + 10) < 16, body = std::hypot(dx, dy - 34) < 28;
      // Tested first, so the part of the body that reaches past the disc is cut off, and
      // everything outside the disc is transparent.
      if (!face) {
        p[0] = p[1] = p[2] = 255;
        p[3] = 0;
      } else if (head || body) {
        p[0] = p[1] = p[2] = 250;
        p[3] = 255;
      } else {
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
      }
    }
  }
  std::string png;
  // The callback appends, so the PNG is complete however many pieces the writer passes. The last
  // argument is the row stride in bytes, 96 * 4 = 384.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
      &png, kSize, kSize, 4, pixels.data(), kSize * 4);
  return png;
}

}  // namespace ludo::provider
