// The desktop social-login client against the stand-in provider on loopback: the whole
// OAuth round trip through a fake browser that follows the authorise address, the Graph
// requests and app requests, every scripted failure a clear error with nothing applied,
// the token kept in a 0600 file and out of the log, and the client with no provider.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "Provider.h"
#include "platform/services/GraphSocialLogin.h"
#include "platform/services/HttpClient.h"
#include "platform/services/ScriptedSocialLogin.h"
#include "platform/services/ServiceTasks.h"
#include "platform/services/ServiceTestSupport.h"

namespace ludo {
namespace {

using provider::Failure;
using provider::StandInProvider;

// Runs the real login client against a provider on loopback, with background threads playing the
// browser. The fixture turns each callback call into a blocking one: it starts the request, runs
// frames until the callback has stored a result, and returns a copy. When no callback comes in
// time, this template supplies a result whose error says so, which keeps the helpers from reading
// an empty optional. Client, runtime, browser threads and provider depend on each other, so tests
// drop the client before restarting the runtime, and teardown follows a fixed order. Scripted
// failures are set on the provider just before the call they should hit.
template <typename T>
T Unanswered() {
  T r;
  r.error = "no answer";
  return r;
}

class SocialLoginTest : public testing::ServiceTest {
 protected:
  // The base class comes first because it makes the data folder and the runtime that clients are
  // built on.
  void SetUp() override {
    ServiceTest::SetUp();
    ASSERT_TRUE(provider.Start(0)) << provider.error();
  }
  void TearDown() override {
    // The client was built on *rt, so it has to go before the runtime does.
    client.reset();
    rt.reset();  // ends the service threads before the browser threads are joined
    // Destroying a std::thread that is still joinable terminates the process. The provider is
    // stopped only afterwards, since these threads may still be talking to it.
    for (auto& t : browsers) t.join();
    provider.Stop();
    ServiceTest::TearDown();
  }

  ServiceSettings Settings() {
    ServiceSettings s;
    s.socialProvider = provider.BaseUrl();
    // Both timeouts lie below the 10 seconds of RunUntil, so a stuck request ends as the client's
    // own error and not as a missing answer.
    s.requestTimeoutSeconds = 2.0;
    s.loginTimeoutSeconds = 5.0;
    return s;
  }
  // The browser: asks for the authorise page and follows its redirect to the game's
  // listener, in the background as a real browser would.
  BrowserLauncher FakeBrowser() {
    return [this](const std::string& url) {
      {
        // The lock covers only the list of addresses and is released before the thread is started.
        std::lock_guard lock(mutex);
        opened.push_back(url);
      }
      // The address is captured by value because the thread can outlive the reference passed to
      // the launcher.
      browsers.emplace_back([url] {
        HttpRequest authorise;
        authorise.url = url;
        authorise.timeoutSeconds = 5;
        HttpResponse page = Http::Perform(authorise);
        // Without a redirect there is nothing to follow, and the game's listener is never called.
        if (page.status != 302) return;
        HttpRequest back;
        back.url = page.headers["location"];
        back.timeoutSeconds = 5;
        // The request itself carries the login's outcome to the listener, so the page that comes
        // back is ignored.
        Http::Perform(back);
      });
      // Reports that the browser was opened, without waiting for the login to get anywhere.
      return true;
    };
  }
  // Replaces the current client and waits for Init. The returned reference is good only until the
  // client is reset or this is called again.
  GraphSocialLogin& NewClient(ServiceSettings settings) {
    client = std::make_unique<GraphSocialLogin>(*rt, std::move(settings), FakeBrowser());
    bool done = false;
    client->Init([&] { done = true; });
    EXPECT_FALSE(done) << "completions come in a later frame";
    EXPECT_TRUE(RunUntil([&] { return done; }));
    return *client;
  }
  SocialLoginResult LogIn(GraphSocialLogin& c, const std::vector<std::string>& perms = kSocialReadPermissions) {
    std::optional<SocialLoginResult> result;
    c.LogInWithReadPermissions(perms, [&](const SocialLoginResult& r) { result = r; });
    // Checked before any frame has run: the result must not be delivered from inside the call.
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(RunUntil([&] { return result.has_value(); }));
    return result ? *result : Unanswered<SocialLoginResult>();
  }
  GraphResult Api(GraphSocialLogin& c, const std::string& query) {
    std::optional<GraphResult> result;
    c.API(query, [&](const GraphResult& r) { result = r; });
    EXPECT_TRUE(RunUntil([&] { return result.has_value(); }));
    return result ? *result : Unanswered<GraphResult>();
  }
  // An empty `to` names no recipients and leaves the choice to the provider. The data text holds
  // percent signs, colons and a hash on purpose, as these are altered if the encoding is wrong
  // anywhere on the way.
  AppRequestResult Request(GraphSocialLogin& c, std::vector<std::string> to) {
    std::optional<AppRequestResult> result;
    c.AppRequest("Come play this great game!", to, "https://pawnix.example/%127.0.0.1%7001%3#AB23CD45",
                 "FB INVITATION TEST", [&](const AppRequestResult& r) { result = r; });
    EXPECT_TRUE(RunUntil([&] { return result.has_value(); }));
    return result ? *result : Unanswered<AppRequestResult>();
  }
  std::filesystem::path TokenFile() const { return folder() / GraphSocialLogin::kTokenFile; }
  std::string StoredToken() const {
    std::ifstream in(TokenFile());
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns parse exceptions off. A missing, empty or malformed file then gives
    // a value that is not an object, and the function returns an empty string.
    auto j = nlohmann::json::parse(text.str(), nullptr, false);
    return j.is_object() && j.contains("access_token") ? j["access_token"].get<std::string>() : "";
  }

  StandInProvider provider;
  std::unique_ptr<GraphSocialLogin> client;
  // Guards `opened`, which the launcher appends to.
  std::mutex mutex;
  std::vector<std::string> opened;
  std::vector<std::thread> browsers;
};

TEST_F(SocialLoginTest, LoginRoundTripStoresAPrivateTokenThatNeverReachesTheLog) {
  // Created before the client, so everything logged from Init onwards is searched for the token.
  testing::LogCapture log;
  auto& c = NewClient(Settings());
  ASSERT_TRUE(c.IsInitialized());
  EXPECT_FALSE(c.IsLoggedIn());

  SocialLoginResult r = LogIn(c);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.userId, "10001");
  EXPECT_TRUE(c.IsLoggedIn());
  EXPECT_EQ(c.UserId(), "10001");
  // Only the permissions the game uses were asked for: no "email".
  EXPECT_EQ(provider.authorisedScopes(), std::vector<std::string>{"public_profile,user_friends"});
  EXPECT_EQ(c.GrantedPermissions(), kSocialReadPermissions);

  // The browser was sent to the provider with PKCE (S256) and a state, to a loopback listener.
  ASSERT_EQ(opened.size(), 1u);
  auto query = Http::ParseQuery(opened[0].substr(opened[0].find('?') + 1));
  EXPECT_EQ(query["code_challenge_method"], "S256");
  // A SHA-256 digest is 32 bytes, or 256 bits; at 6 bits per base64url character and without
  // padding that makes 43 characters.
  EXPECT_EQ(query["code_challenge"].size(), 43u);
  EXPECT_GE(query["state"].size(), 20u);
  // Only the beginning is compared because the listener's port follows it.
  EXPECT_TRUE(query["redirect_uri"].starts_with("http://127.0.0.1:"));
  EXPECT_EQ(query["scope"], "public_profile,user_friends");

  struct stat st {};
  ASSERT_EQ(stat(TokenFile().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string token = StoredToken();
  // The length has to be asserted first: find with an empty string returns 0, so a missing token
  // would look like a leaked one below.
  ASSERT_GE(token.size(), 40u);
  EXPECT_EQ(log.All().find(token), std::string::npos);
  EXPECT_EQ(opened[0].find(token), std::string::npos);

  // The next start finds the stored login; once it has expired it is not used.
  client.reset();
  Restart();
  // Nobody logs in during this run, so the state can only come from the token file.
  EXPECT_TRUE(NewClient(Settings()).IsLoggedIn());
  client.reset();
  Restart();
  // Built by hand instead of through NewClient, because the clock must be replaced before Init
  // looks at the stored login.
  client = std::make_unique<GraphSocialLogin>(*rt, Settings(), FakeBrowser());
  // 1 << 40 is 1,099,511,627,776, beyond the stored expiry. The int64_t matters, as shifting a
  // 32-bit int by 40 is undefined.
  client->now = [] { return int64_t{1} << 40; };
  bool done = false;
  client->Init([&] { done = true; });
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_FALSE(client->IsLoggedIn());
  EXPECT_EQ(log.All().find(token), std::string::npos);

  // Logging out forgets the stored token too.
  client.reset();
  Restart();
  auto& again = NewClient(Settings());
  // Back on the ordinary clock the same login works again, so the expired start left the file in
  // place.
  ASSERT_TRUE(again.IsLoggedIn());
  again.LogOut();
  EXPECT_FALSE(again.IsLoggedIn());
  EXPECT_FALSE(std::filesystem::exists(TokenFile()));
  // After the logout a request still completes through its callback, carrying the fixed error
  // text.
  EXPECT_EQ(Api(again, "/me").error, SocialLoginClient::kNotLoggedIn);
}

TEST_F(SocialLoginTest, GraphRequestsAndAppRequests) {
  auto& c = NewClient(Settings());
  ASSERT_TRUE(LogIn(c).ok());

  GraphResult me = Api(c, "/me");
  ASSERT_TRUE(me.ok()) << me.error;
  EXPECT_EQ(me.resultDictionary["name"], "Asha Rao");
  EXPECT_EQ(me.resultDictionary["id"], "10001");

  GraphResult picture = Api(c, "/me/picture?redirect=false");
  ASSERT_TRUE(picture.ok()) << picture.error;
  HttpRequest png;
  // The Graph answer holds only the picture's address; the picture is fetched separately, with a
  // plain request that needs no frames.
  png.url = picture.resultDictionary["data"]["url"].get<std::string>();
  HttpResponse image = Http::Perform(png);
  ASSERT_TRUE(image.ok()) << image.error;
  EXPECT_EQ(image.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  GraphResult friends = Api(c, "/me/friends");
  ASSERT_TRUE(friends.ok()) << friends.error;
  // Asserted before the entries at 0 and 3 are read.
  ASSERT_EQ(friends.resultDictionary["data"].size(), 4u);
  EXPECT_EQ(friends.resultDictionary["summary"]["total_count"], 4);
  EXPECT_EQ(friends.resultDictionary["data"][0]["name"], "Ben Carter");
  // Only the end is compared, since the front of the address depends on where the provider is
  // running.
  EXPECT_TRUE(friends.resultDictionary["data"][3]["picture"]["data"]["url"].get<std::string>().ends_with("/pictures/10005.png"));

  AppRequestResult one = Request(c, {"10002"});
  ASSERT_TRUE(one.ok()) << one.error;
  EXPECT_EQ(one.to, std::vector<std::string>{"10002"});
  AppRequestResult picked = Request(c, {});
  ASSERT_TRUE(picked.ok()) << picked.error;
  // With no recipients named, the result reports who was picked: 4, as many as the friend list
  // has.
  EXPECT_EQ(picked.to.size(), 4u);
  auto sent = provider.appRequests();
  ASSERT_EQ(sent.size(), 2u);
  // Arrives at the provider character for character, percent signs and hash included.
  EXPECT_EQ(sent[0].data, "https://pawnix.example/%127.0.0.1%7001%3#AB23CD45");
  EXPECT_EQ(sent[0].title, "FB INVITATION TEST");
  EXPECT_EQ(sent[0].message, "Come play this great game!");
  EXPECT_NE(one.requestId, picked.requestId);

  // Without the friends permission the provider refuses the friend list: a clear error.
  c.LogOut();
  // Logs in again with fewer permissions, as what was granted belongs to the login and not to the
  // client.
  ASSERT_TRUE(LogIn(c, {"public_profile"}).ok());
  GraphResult refused = Api(c, "/me/friends");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.httpStatus, 403);
  EXPECT_TRUE(refused.resultDictionary.is_null());
}

TEST_F(SocialLoginTest, ALoginThatDoesNotFinishAppliesNothing) {
  struct Case {
    const char* name;
    const char* path;
    const char* kind;
    // Declining is the user's choice and not a fault, so that case expects `cancelled` with an
    // empty error; the others expect an error text and no cancellation.
    bool cancelled;
  };
  const Case cases[] = {
      {"a redirect with a wrong state is refused", "/dialog/oauth", "wrong_state", false},
      {"the user declines", "/dialog/oauth", "deny", true},
      {"the token answer lacks the token", "/oauth/access_token", "missing_field", false},
      {"the token answer is a server error", "/oauth/access_token", "status_500", false},
      {"the token answer is not JSON", "/oauth/access_token", "bad_json", false},
      {"the user answer has a number for the name", "/me", "wrong_type", false},
  };
  // One client serves all the cases, so anything a failed login left behind would show in the next
  // one.
  auto& c = NewClient(Settings());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    provider.Fail(k.path, Failure{k.kind, 1, 0});
    SocialLoginResult r = LogIn(c);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.cancelled, k.cancelled);
    EXPECT_EQ(r.error.empty(), k.cancelled);
    EXPECT_FALSE(c.IsLoggedIn());
    EXPECT_FALSE(c.loginInProgress());
    EXPECT_FALSE(std::filesystem::exists(TokenFile()));
  }
  // A logout while a login runs: the login ends as cancelled and leaves nothing.
  std::optional<SocialLoginResult> late;
  // Called directly because the LogIn helper would wait for the result, and the logout has to come
  // while the login is still running.
  c.LogInWithReadPermissions(kSocialReadPermissions, [&](const SocialLoginResult& r) { late = r; });
  c.LogOut();
  ASSERT_TRUE(RunUntil([&] { return late.has_value(); }));
  EXPECT_TRUE(late->cancelled);
  EXPECT_FALSE(c.IsLoggedIn());
  EXPECT_FALSE(std::filesystem::exists(TokenFile()));
  // A wrong state never reaches the token endpoint.
  EXPECT_EQ(provider.requestsServed("/oauth/access_token"), 5);
  // And the next login, unscripted, goes through.
  EXPECT_TRUE(LogIn(c).ok());
}

TEST_F(SocialLoginTest, EachScriptedFailureIsAClearErrorWithNothingFilledIn) {
  struct Case {
    const char* query;
    const char* kind;
  };
  const Case cases[] = {
      {"/me", "bad_json"},           {"/me", "missing_field"},         {"/me", "wrong_type"},
      {"/me", "status_500"},         {"/me", "slow"},                  {"/me/picture?redirect=false", "missing_field"},
      {"/me/picture?redirect=false", "wrong_type"}, {"/me/friends", "missing_field"}, {"/me/friends", "wrong_type"},
      {"/me/friends", "bad_json"},
  };
  ServiceSettings settings = Settings();
  // Keeps the "slow" case short: the client gives up after half a second.
  settings.requestTimeoutSeconds = 0.5;
  auto& c = NewClient(settings);
  // Has to come before any failure is scripted, since a login asks for /me as well and would use
  // up the failure.
  ASSERT_TRUE(LogIn(c).ok());
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.query) + " " + k.kind);
    // Failures are set by path, so the query part is cut off: "/me/picture?redirect=false" becomes
    // "/me/picture". For "/me", find returns npos and substr keeps the whole text.
    const std::string path = std::string(k.query).substr(0, std::string(k.query).find('?'));
    provider.Fail(path, Failure{k.kind, 1, 3000});
    GraphResult r = Api(c, k.query);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.empty());
    // An answer that fails its check is dropped whole; neither the parsed nor the raw form is
    // passed on.
    EXPECT_TRUE(r.resultDictionary.is_null());
    EXPECT_TRUE(r.rawResult.empty());
    // The failure was one answer: the next one is whole.
    GraphResult next = Api(c, k.query);
    EXPECT_TRUE(next.ok()) << next.error;
  }
  for (const char* kind : {"missing_field", "status_500", "bad_json"}) {
    SCOPED_TRACE(std::string("app request ") + kind);
    provider.Fail("/me/apprequests", Failure{kind, 1, 0});
    AppRequestResult r = Request(c, {"10003"});
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.requestId.empty());
    EXPECT_TRUE(r.to.empty());
  }
}

TEST_F(SocialLoginTest, WithoutAProviderTheClientIsNotInitialised) {
  // Default settings name no provider. Each call below still answers through its callback, and no
  // browser is opened.
  auto& c = NewClient(ServiceSettings{});
  EXPECT_FALSE(c.IsInitialized());
  EXPECT_FALSE(c.IsLoggedIn());
  EXPECT_EQ(LogIn(c).error, SocialLoginClient::kNotInitialised);
  EXPECT_EQ(Api(c, "/me").error, SocialLoginClient::kNotInitialised);
  EXPECT_EQ(Request(c, {"10002"}).error, SocialLoginClient::kNotInitialised);
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(std::filesystem::exists(TokenFile()));
}

// The double keeps the real client's contract: later-frame completions, answers checked whole.
TEST_F(SocialLoginTest, TheScriptedDoubleKeepsTheContract) {
  // Install takes ownership and returns the base type. The cast is valid because the installed
  // object is the one made here, and it gives access to SetAnswer and `queries`.
  auto& fb = static_cast<ScriptedSocialLogin&>(SocialLogin::Install(*rt, std::make_unique<ScriptedSocialLogin>(*rt)));
  EXPECT_EQ(&SocialLogin::Of(*rt), &fb);
  bool init = false;
  fb.Init([&] { init = true; });
  ASSERT_TRUE(RunUntil([&] { return init; }));
  std::optional<SocialLoginResult> login;
  fb.LogInWithReadPermissions(kSocialReadPermissions, [&](const SocialLoginResult& r) { login = r; });
  EXPECT_FALSE(login.has_value());
  ASSERT_TRUE(RunUntil([&] { return login.has_value(); }));
  EXPECT_TRUE(fb.IsLoggedIn());
  fb.SetAnswer("/me", R"({"id":"7","name":"Ann"})");
  fb.SetAnswer("/me/friends", R"({"data":[{"id":"8","name":"Bo"}],"summary":{"total_count":1}})");
  std::optional<GraphResult> me, friends;
  fb.API("/me", [&](const GraphResult& r) { me = r; });
  // Both requests are under way together, and the wait below ends only when each has answered.
  fb.API("/me/friends", [&](const GraphResult& r) { friends = r; });
  ASSERT_TRUE(RunUntil([&] { return me && friends; }));
  EXPECT_EQ(me->resultDictionary["name"], "Ann");
  EXPECT_FALSE(friends->ok());  // the friend has no picture
  EXPECT_TRUE(friends->resultDictionary.is_null());
  // Queries are recorded in call order, including the one whose answer was refused.
  EXPECT_EQ(fb.queries, (std::vector<std::string>{"/me", "/me/friends"}));
}

}  // namespace
}  // namespace ludo
