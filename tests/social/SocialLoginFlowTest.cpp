// The sharing component's social login against the stand-in provider in this
// process, through the desktop client and a browser that follows the authorise
// address: the identity, the friends, app requests, the stored login, and every
// provider failure a clear failure with nothing of it applied.
#include <gtest/gtest.h>

#include <thread>

#include "Provider.h"
#include "SocialTestSupport.h"
#include "platform/services/GraphSocialLogin.h"
#include "platform/services/HttpClient.h"
#include "platform/services/ServiceTasks.h"

namespace ludo {
namespace {

using provider::Failure;
using provider::StandInProvider;

class SocialLoginFlowTest : public testing::SocialDeviceTest {
 protected:
  void SetUp() override {
    SocialDeviceTest::SetUp();
    ASSERT_TRUE(provider.Start(0)) << provider.error();
  }
  void TearDown() override {
    rt.reset();  // ends the service threads before the browsers are joined
    for (auto& t : browsers) t.join();
    provider.Stop();
    SocialDeviceTest::TearDown();
  }
  void Device() {
    ServiceSettings s;
    s.socialProvider = provider.BaseUrl();
    s.requestTimeoutSeconds = 2.0;
    s.loginTimeoutSeconds = 5.0;
    BrowserLauncher browser = [this](const std::string& url) {
      browsers.emplace_back([url] {
        HttpRequest authorise;
        authorise.url = url;
        authorise.timeoutSeconds = 5;
        HttpResponse page = Http::Perform(authorise);
        if (page.status != 302) return;
        HttpRequest back;
        back.url = page.headers["location"];
        back.timeoutSeconds = 5;
        Http::Perform(back);
      });
      return true;
    };
    NewDevice(std::make_unique<GraphSocialLogin>(*rt, s, browser));
  }
  // Until the login has an outcome and every answer it asked for is in.
  bool Settled() {
    return RunUntil([&] {
      return !outcomes.empty() && !sharing->loginUnderWay() && ServiceTasks::Of(*rt).outstanding() == 0 &&
             (!outcomes.back() || provider.requestsServed("/me/friends") > friendsServed);
    });
  }
  std::string PictureOf(const std::string& id) const { return provider.BaseUrl() + "/pictures/" + id + ".png"; }

  StandInProvider provider;
  std::vector<std::thread> browsers;
  int friendsServed = 0;
};

TEST_F(SocialLoginFlowTest, ALoginBringsTheNamePictureAndFriendsToTheLobbyAndInvitesCarryTheRoom) {
  Device();
  SaveRecord("Guest");
  Install();
  EXPECT_EQ(nm->Name, "Guest");  // the record's until the login's arrive
  EXPECT_EQ(nm->PictureURL, RecordPicture());
  const int syncs = CloudSaveService::Of(*rt).synchronizeRequests();

  sharing->fbLoginCall();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(outcomes, std::vector<bool>{true});
  EXPECT_TRUE(Has(InvitationAndSharingScript::kLoginSucceededText));
  // Only the permissions the game reads were asked for.
  EXPECT_EQ(provider.authorisedScopes(), std::vector<std::string>{"public_profile,user_friends"});

  const std::string picture = "Online" + testing::kPictureSeparator + PictureOf("10001");
  EXPECT_EQ(sharing->Name, "Asha Rao");
  EXPECT_EQ(sharing->PictureUrl, picture);
  EXPECT_TRUE(sharing->usingSocialProfile());
  // The lobby shows the others what the manager holds.
  EXPECT_EQ(nm->Name, "Asha Rao");
  EXPECT_EQ(nm->PictureURL, picture);
  // A new name is kept in the record, saved and synchronised.
  EXPECT_EQ(Record().nameClient, "Asha Rao");
  EXPECT_GT(CloudSaveService::Of(*rt).synchronizeRequests(), syncs);
  // Friends by name; the two of the same name in the answer's order.
  EXPECT_EQ(FriendIds(), (std::vector<std::string>{"10004", "10005", "10002", "10003"}));
  EXPECT_EQ(sharing->fBFriendsDataList[2].Name, "Ben Carter");
  EXPECT_EQ(sharing->fBFriendsDataList[2].PictureUrl, PictureOf("10002"));
  // In the main menu the manager downloads the picture for the header.
  ASSERT_TRUE(RunUntil([&] { return nm->PlayerProfileTexture != nullptr; }));
  EXPECT_EQ(nm->PlayerProfileTexture->width(), 96);

  // App requests: one friend with the room's invitation, or the user's pick with
  // the message alone.
  nm->PrivateMatchInvitationURL = "https://pawnix.app/invite/%127.0.0.1%7001%3#K7QM2XPA";
  sharing->SendFBInvitation({"10002"});
  ASSERT_TRUE(RunUntil([&] { return sharing->invitationsSent == 1; }));
  sharing->SendFBInvitation({});
  ASSERT_TRUE(RunUntil([&] { return sharing->invitationsSent == 2; }));
  auto sent = provider.appRequests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].to, std::vector<std::string>{"10002"});
  EXPECT_EQ(sent[0].data, nm->PrivateMatchInvitationURL);
  EXPECT_EQ(sent[0].message, "Come play this great game!");
  EXPECT_EQ(sent[0].title, "FB INVITATION TEST");
  EXPECT_EQ(sent[1].to.size(), 4u);
  EXPECT_EQ(sent[1].data, "");
  EXPECT_EQ(sent[1].title, "");
  EXPECT_TRUE(Has(InvitationAndSharingScript::kInvitationSentText));
  // A friend the provider refuses: a clear failure.
  sharing->SendFBInvitation({"99999"});
  ASSERT_TRUE(RunUntil([&] { return sharing->invitationsFailed == 1; }));
  EXPECT_TRUE(Has(InvitationAndSharingScript::kInvitationFailedText));

  // The next start uses the stored login: the same identity with no new authorise.
  Restart();
  Device();
  friendsServed = provider.requestsServed("/me/friends");
  Install();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(outcomes, std::vector<bool>{true});
  EXPECT_EQ(nm->PictureURL, picture);
  EXPECT_EQ(sharing->fBFriendsDataList.size(), 4u);
  EXPECT_EQ(provider.authorisedScopes().size(), 1u);

  // A logout: the record's identity again, no friends, and later answers count for nothing.
  sharing->GetUserAndFriendsDataFromFB();  // answers under way
  sharing->FBLogOut();
  ASSERT_TRUE(RunUntil([&] { return ServiceTasks::Of(*rt).outstanding() == 0; }));
  EXPECT_FALSE(SocialLogin::Of(*rt).IsLoggedIn());
  EXPECT_FALSE(sharing->usingSocialProfile());
  EXPECT_EQ(nm->PictureURL, RecordPicture());
  EXPECT_EQ(nm->Name, "Asha Rao");  // the record keeps the last name
  EXPECT_TRUE(sharing->fBFriendsDataList.empty());
}

TEST_F(SocialLoginFlowTest, EachProviderFailureIsAClearFailureWithNothingOfItApplied) {
  // What the player is left with after each failure: logged in or not, and which
  // of the name, the picture and the friends came from the provider.
  struct Case {
    const char* name;
    const char* path;
    const char* kind;
    bool loggedIn, socialName, socialPicture, friends;
  };
  const Case cases[] = {
      {"the user declines", "/dialog/oauth", "deny", false, false, false, false},
      {"a redirect with a wrong state", "/dialog/oauth", "wrong_state", false, false, false, false},
      {"the token endpoint fails", "/oauth/access_token", "status_500", false, false, false, false},
      {"the token answer lacks the token", "/oauth/access_token", "missing_field", false, false, false, false},
      {"the user's answer has a number for the name", "/me", "wrong_type", false, false, false, false},
      {"the picture answer is not JSON", "/me/picture", "bad_json", true, true, false, true},
      {"the picture answer lacks the address", "/me/picture", "missing_field", true, true, false, true},
      {"the friends answer fails", "/me/friends", "status_500", true, true, true, false},
      {"a friend lacks the id", "/me/friends", "missing_field", true, true, true, false},
      {"the friends' count is not a number", "/me/friends", "wrong_type", true, true, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    std::filesystem::remove(folder() / GraphSocialLogin::kTokenFile);
    Device();
    SaveRecord("Mira");
    Install();
    friendsServed = provider.requestsServed("/me/friends");
    provider.Fail(k.path, Failure{k.kind, 1, 0});
    sharing->fbLoginCall();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(outcomes, std::vector<bool>{k.loggedIn});
    EXPECT_EQ(Has(InvitationAndSharingScript::kLoginFailedText), !k.loggedIn);
    EXPECT_EQ(SocialLogin::Of(*rt).IsLoggedIn(), k.loggedIn);
    EXPECT_EQ(nm->Name, k.socialName ? "Asha Rao" : "Mira");
    EXPECT_EQ(Record().nameClient, k.socialName ? "Asha Rao" : "Mira");
    EXPECT_EQ(nm->PictureURL, k.socialPicture ? "Online" + testing::kPictureSeparator + PictureOf("10001")
                                              : RecordPicture());
    EXPECT_EQ(sharing->bFBUserDataReceived, k.socialPicture);
    EXPECT_EQ(sharing->fBFriendsDataList.size(), k.friends ? 4u : 0u);
    if (!k.loggedIn) {
      EXPECT_TRUE(sharing->bUserDataReceivedFromCloudSave);
    }
    provider.ClearFailures();
  }
}

TEST_F(SocialLoginFlowTest, WithoutAProviderTheRecordIsTheIdentityAndALoginFailsAtOnce) {
  NewDevice(std::make_unique<GraphSocialLogin>(*rt, ServiceSettings{}));
  SaveRecord("Mira", "IconsButton (151");
  Install();
  EXPECT_EQ(sharing->Name, "Mira");
  EXPECT_EQ(sharing->PictureUrl, "OfflineSpLitFr0mH3r#IconsButton (151");
  EXPECT_EQ(nm->Name, "Mira");
  EXPECT_EQ(nm->PictureURL, "OfflineSpLitFr0mH3r#IconsButton (151");
  // The link flow takes the record's data once.
  ASSERT_TRUE(sharing->userDataReceived);
  EXPECT_TRUE(sharing->userDataReceived());
  EXPECT_FALSE(sharing->userDataReceived());

  Seconds(0.1);  // the client has said it is not initialised
  outcomes.clear();
  sharing->fbLoginCall();
  Seconds(0.1);
  EXPECT_EQ(outcomes, std::vector<bool>{false});
  EXPECT_TRUE(Has(InvitationAndSharingScript::kLoginUnavailableText));
  EXPECT_FALSE(sharing->loginUnderWay());
  EXPECT_EQ(nm->Name, "Mira");
  EXPECT_TRUE(sharing->fBFriendsDataList.empty());
}

}  // namespace
}  // namespace ludo
