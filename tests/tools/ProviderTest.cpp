// The stand-in provider on its own: the authorise step's checks, the token endpoint's
// PKCE check and single-use codes, its permissions, pictures drawn per user, and the
// scripting over HTTP the demo uses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Provider.h"
#include "platform/services/HttpClient.h"
#include "platform/services/OAuthPkce.h"

namespace ludo {
namespace {

using provider::StandInProvider;

// Gives each test its own running provider and the calls to drive it over HTTP. Authorise gets a
// code, Exchange turns it into a token, and Token runs both for tests that just need one. Codes,
// tokens and scripted failures live in `p`, so nothing carries over between tests.
class ProviderTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no request goes to a provider that
  // did not start.
  void SetUp() override { ASSERT_TRUE(p.Start(0)) << p.error(); }
  // An empty token sends no Authorization header at all, which is how the tests ask as a stranger.
  HttpResponse Get(const std::string& path, const std::string& token = "") {
    HttpRequest r;
    r.url = p.BaseUrl() + path;
    r.timeoutSeconds = 5;
    if (!token.empty()) r.headers = {{"Authorization", "Bearer " + token}};
    return Http::Perform(r);
  }
  HttpResponse Post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& form,
                    const std::string& token = "") {
    HttpRequest r;
    r.method = "POST";
    r.url = p.BaseUrl() + path;
    r.contentType = "application/x-www-form-urlencoded";
    r.body = Http::FormBody(form);
    r.timeoutSeconds = 5;
    if (!token.empty()) r.headers = {{"Authorization", "Bearer " + token}};
    return Http::Perform(r);
  }
  // The authorise step as a browser sees it: the redirect's query.
  std::map<std::string, std::string> Authorise(const std::string& verifier, const std::string& scope,
                                               const std::string& redirect = "http://127.0.0.1:5000/callback") {
    // Just the S256 hash of the verifier travels in this step; the verifier itself is first sent
    // by Exchange. The state is fixed so that a test can look for it in the answer.
    HttpResponse r = Get("/dialog/oauth?" + Http::FormBody({{"client_id", "pawnix-desktop"},
                                                             {"redirect_uri", redirect},
                                                             {"response_type", "code"},
                                                             {"scope", scope},
                                                             {"state", "s-1"},
                                                             {"code_challenge", OAuth::ChallengeS256(verifier)},
                                                             {"code_challenge_method", "S256"}}));
    last = r;
    // A refusal gives an empty map, and reading q["code"] from it then yields an empty string, not
    // a crash.
    if (r.status != 302) return {};
    const std::string& to = r.headers["location"];
    EXPECT_TRUE(to.starts_with(redirect + "?")) << to;
    return Http::ParseQuery(to.substr(to.find('?') + 1));
  }
  // The redirect_uri repeats Authorise's default, so a code asked for with another redirect would
  // be exchanged under a different address.
  HttpResponse Exchange(const std::string& code, const std::string& verifier) {
    return Post("/oauth/access_token", {{"grant_type", "authorization_code"},
                                        {"code", code},
                                        {"redirect_uri", "http://127.0.0.1:5000/callback"},
                                        {"client_id", "pawnix-desktop"},
                                        {"code_verifier", verifier}});
  }
  // Parsing without exceptions lets a failed exchange end as an empty token. Get and Post then
  // leave the header out, so the failure shows up as an unexpected status in the calling test.
  std::string Token(const std::string& scope) {
    const std::string verifier = OAuth::RandomUrlSafe(32);
    auto q = Authorise(verifier, scope);
    auto answer = nlohmann::json::parse(Exchange(q["code"], verifier).body, nullptr, false);
    return answer.is_object() ? answer.value("access_token", "") : "";
  }

  StandInProvider p;
  HttpResponse last;
};

// Runs four exchanges over two codes, and one of them may succeed: the right verifier on a fresh
// code.
TEST_F(ProviderTest, TheCodeGoesOnlyToTheVerifierThatMadeTheChallengeAndOnlyOnce) {
  const std::string verifier = OAuth::RandomUrlSafe(32);
  auto q = Authorise(verifier, "public_profile,user_friends");
  ASSERT_FALSE(q["code"].empty());
  EXPECT_EQ(q["state"], "s-1");
  // The order matters: the wrong verifier goes first, so the refusal of the right one on the next
  // line shows that a failed attempt spends the code too.
  EXPECT_EQ(Exchange(q["code"], OAuth::RandomUrlSafe(32)).status, 400);
  EXPECT_EQ(Exchange(q["code"], verifier).status, 400) << "a code is spent by its first exchange";

  // The first code is gone by now, so the successful path needs a new one. The same verifier may
  // be used again.
  auto again = Authorise(verifier, "public_profile");
  HttpResponse ok = Exchange(again["code"], verifier);
  ASSERT_EQ(ok.status, 200) << ok.body;
  auto token = nlohmann::json::parse(ok.body);
  EXPECT_EQ(token["scope"], "public_profile");
  EXPECT_EQ(token["token_type"], "bearer");
  EXPECT_EQ(Exchange(again["code"], verifier).status, 400);
  // The three refused exchanges must leave the count alone.
  EXPECT_EQ(p.tokensIssued(), 1);
}

// Each query departs in one respect from the form the provider takes, so a 400 points at that
// respect; the case's name tells which in the failure message.
TEST_F(ProviderTest, TheAuthoriseStepRefusesWhatANativeAppMustNotSend) {
  struct Case {
    const char* name;
    std::string query;
  };
  // A real S256 value, so the "plain PKCE" case is refused for its method and not for a malformed
  // challenge.
  const std::string good = OAuth::ChallengeS256("v");
  const Case cases[] = {
      {"a redirect off loopback", "client_id=pawnix-desktop&redirect_uri=http%3A%2F%2Fexample.com%2Fcb&response_type=code&state=s&code_challenge=" + good + "&code_challenge_method=S256"},
      {"no PKCE", "client_id=pawnix-desktop&redirect_uri=http%3A%2F%2F127.0.0.1%3A5000%2Fcb&response_type=code&state=s"},
      {"plain PKCE", "client_id=pawnix-desktop&redirect_uri=http%3A%2F%2F127.0.0.1%3A5000%2Fcb&response_type=code&state=s&code_challenge=" + good + "&code_challenge_method=plain"},
      {"no state", "client_id=pawnix-desktop&redirect_uri=http%3A%2F%2F127.0.0.1%3A5000%2Fcb&response_type=code&code_challenge=" + good + "&code_challenge_method=S256"},
      {"another app", "client_id=other&redirect_uri=http%3A%2F%2F127.0.0.1%3A5000%2Fcb&response_type=code&state=s&code_challenge=" + good + "&code_challenge_method=S256"},
      {"an unknown permission", "client_id=pawnix-desktop&redirect_uri=http%3A%2F%2F127.0.0.1%3A5000%2Fcb&response_type=code&state=s&scope=user_photos&code_challenge=" + good + "&code_challenge_method=S256"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get("/dialog/oauth?" + c.query).status, 400) << c.name;
  // A refused request must not leave its scope on record either.
  EXPECT_TRUE(p.authorisedScopes().empty());
}

// Walks from no token, through a token with too little permission, to a full one: 401 means
// unknown caller, 403 a known caller without the grant.
TEST_F(ProviderTest, GraphAnswersFollowTheGrantedPermissionsAndPicturesAreDrawnPerUser) {
  EXPECT_EQ(Get("/me").status, 401);
  const std::string profileOnly = Token("public_profile");
  EXPECT_EQ(Get("/me/friends", profileOnly).status, 403);
  const std::string full = Token("public_profile,user_friends");
  auto friends = nlohmann::json::parse(Get("/me/friends", full).body);
  // Fatal, because the next check indexes entries 2 and 3.
  ASSERT_EQ(friends["data"].size(), 4u);
  // Two friends share a name: the game keeps their order, so the stand-in lists both.
  EXPECT_EQ(friends["data"][2]["name"], friends["data"][3]["name"]);

  // Pictures are fetched without a token.
  HttpResponse a = Get("/pictures/10002.png"), b = Get("/pictures/10003.png");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.headers["content-type"], "image/png");
  // The eight bytes of the PNG signature; the length is given explicitly to match the substr.
  EXPECT_EQ(a.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_NE(a.body, b.body);
  // Drawing the same user's picture again must give the same bytes, while the line above wants two
  // users to differ.
  EXPECT_EQ(a.body, StandInProvider::PicturePng("10002"));
  EXPECT_EQ(Get("/pictures/99999.png").status, 404);
  // Without redirect=false the picture address redirects to the image itself.
  HttpResponse redirected = Get("/me/picture", full);
  // The 302 is visible here because Http::Perform hands the redirect back instead of following it.
  EXPECT_EQ(redirected.status, 302);
  EXPECT_TRUE(redirected.headers["location"].ends_with("/pictures/10001.png"));

  EXPECT_EQ(Post("/me/apprequests", {{"message", "hi"}, {"to", "10009"}}, full).status, 400) << "not a friend";
  EXPECT_EQ(Post("/me/apprequests", {{"message", "hi"}, {"to", "10002,10003"}}, full).status, 200);
  // One entry, not two or three: the refused request was not recorded, and two recipients in one
  // call make one request.
  ASSERT_EQ(p.appRequests().size(), 1u);
  EXPECT_EQ(p.appRequests()[0].to, (std::vector<std::string>{"10002", "10003"}));
}

TEST_F(ProviderTest, FailuresScriptedOverHttpApplyToTheirCountOfAnswers) {
  EXPECT_EQ(Get("/").body, "ok\n");
  // With a count of 2 the next two answers fail and the third is the normal one, read below.
  ASSERT_EQ(Post("/_control/fail", {{"path", "/latest-version"}, {"kind", "status_500"}, {"count", "2"}}).status, 200);
  EXPECT_EQ(Get("/latest-version").status, 500);
  EXPECT_EQ(Get("/latest-version").status, 500);
  auto latest = nlohmann::json::parse(Get("/latest-version").body);
  EXPECT_EQ(latest["latest_version"], "0.2.0");
  EXPECT_EQ(latest["url"], p.BaseUrl() + "/download");
  // An unknown kind is refused when it is scripted, not when the path is next asked for.
  EXPECT_EQ(Post("/_control/fail", {{"path", "/me"}, {"kind", "on_fire"}}).status, 400);
  ASSERT_EQ(Post("/_control/fail", {{"path", "/"}, {"kind", "bad_json"}, {"count", "-1"}}).status, 200);
  EXPECT_NE(Get("/").body.find("not json"), std::string::npos);
  // Clear still answers 200 while "/" is failing, so the script on "/" does not reach the control
  // path. It has to come before the last check, which wants the normal answer back.
  EXPECT_EQ(Post("/_control/clear", {}).status, 200);
  EXPECT_EQ(Get("/").body, "ok\n");
}

}  // namespace
}  // namespace ludo
