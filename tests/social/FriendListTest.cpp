// The social login's answers read whole (the user, the picture, the friends),
// the friend order, the login's waits for its client, and the widgets: the
// connect button, the friend rows with their pictures and invite buttons, and
// the social picture over the menu's own. A scripted client; friends' pictures
// come from the stand-in provider on loopback.
#include <gtest/gtest.h>

#include "Provider.h"
#include "SocialTestSupport.h"
#include "platform/scene/GameObject.h"
#include "platform/services/ScriptedSocialLogin.h"
#include "platform/services/ServiceTasks.h"
#include "social/FreindList.h"

namespace ludo {
namespace {

// Parses without exceptions: text that is not JSON gives a discarded value, so broken answers
// reach the code under test in the same way as good ones.
GraphResult Answer(const std::string& raw) {
  GraphResult r;
  r.rawResult = raw;
  r.resultDictionary = nlohmann::json::parse(raw, nullptr, false);
  return r;
}
// Sets only the error; the text and the parsed answer stay as a new result has them.
GraphResult Failed(const std::string& error) {
  GraphResult r;
  r.error = error;
  return r;
}

// Builds one friend as JSON text. The values go in unescaped, so they must not contain quotes or
// backslashes.
std::string Friend(const std::string& id, const std::string& name) {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","picture":{"data":{"url":"http://127.0.0.1:9/)" + id +
         R"(.png"}}})";
}
// The summary is passed as raw JSON, so that a case can put a number or a wrongly typed count in
// its place.
std::string Friends(const std::string& list, const std::string& summary = R"({"total_count":3})") {
  return R"({"data":[)" + list + R"(],"summary":)" + summary + "}";
}

// A client whose initialisation never finishes.
class NeverInitialised : public ScriptedSocialLogin {
 public:
  using ScriptedSocialLogin::ScriptedSocialLogin;
  // Drops the callback without calling it, so whoever waits for the end of the initialisation
  // waits in vain.
  void Init(std::function<void()>) override {}
};

// A test first builds the device around a client, then installs the menu's scripts on it. What the
// client should answer can be set through the pointer at any time after the device is built.
class FriendListTest : public testing::SocialDeviceTest {
 protected:
  // The pointer is taken before the client is moved into the device, which owns it from then on.
  ScriptedSocialLogin& Scripted() {
    auto client = std::make_unique<ScriptedSocialLogin>(*rt);
    fb = client.get();
    NewDevice(std::move(client));
    return *fb;
  }
  // Not owned. After a Restart it is good again only once Scripted has been called.
  ScriptedSocialLogin* fb = nullptr;
};

TEST_F(FriendListTest, AFriendsAnswerReplacesTheListOnlyWhenReadWhole) {
  Scripted();
  Install();
  // Given in the order 3, 1, 2 and expected as 1, 2, 3, which shows that a good answer is also
  // sorted.
  const std::string good = Friends(Friend("3", "chidi") + "," + Friend("1", "Ana") + "," + Friend("2", "ana"));
  sharing->FriendsFound(Answer(good));
  ASSERT_EQ(FriendIds(), (std::vector<std::string>{"1", "2", "3"}));
  // The number of changes so far. Rewriting the list with the same friends would leave the ids
  // alike but raise this count.
  const int changes = sharing->friendListChanges();

  struct Case {
    const char* name;
    GraphResult result;
  };
  // Several rows put a good friend, Zed, before the broken one. If friends were taken over as they
  // are read, Zed would turn up in the list before the answer was found to be bad.
  const Case cases[] = {
      {"an error", Failed("HTTP 500")},
      {"not JSON", Answer("{\"data\": [")},
      {"a list, not an object", Answer("[1,2]")},
      {"no summary", Answer(R"({"data":[)" + Friend("9", "Zed") + "]}")},
      {"no data", Answer(R"({"summary":{"total_count":1}})")},
      {"a count that is text", Answer(Friends(Friend("9", "Zed"), R"({"total_count":"1"})"))},
      {"a summary that is a number", Answer(Friends(Friend("9", "Zed"), "7"))},
      {"data that is an object", Answer(R"({"data":{"id":"9"},"summary":{"total_count":1}})")},
      {"a name that is a number", Answer(Friends(Friend("9", "Zed") + R"(,{"id":"8","name":8,"picture":{"data":{"url":"u"}}})"))},
      {"a friend without an id", Answer(Friends(Friend("9", "Zed") + R"(,{"name":"Y","picture":{"data":{"url":"u"}}})"))},
      {"a friend without a picture address", Answer(Friends(R"({"id":"8","name":"Y","picture":{"data":{}}})"))},
      {"a picture that is null", Answer(Friends(R"({"id":"8","name":"Y","picture":null})"))},
      {"a friend that is text", Answer(Friends(Friend("9", "Zed") + R"(,"Y")"))},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    sharing->FriendsFound(k.result);
    EXPECT_EQ(FriendIds(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(sharing->friendListChanges(), changes);
  }
  // An empty list is a list: no friends play.
  sharing->FriendsFound(Answer(Friends("", R"({"total_count":0})")));
  EXPECT_TRUE(sharing->fBFriendsDataList.empty());
}

TEST_F(FriendListTest, FriendsSortByNameWithoutCaseAndEqualNamesKeepTheirOrder) {
  Scripted();
  const std::vector<std::pair<std::string, std::string>> given = {
      {"0", "ben"}, {"1", "Ana"}, {"2", "ana"}, {"3", "Chidi"}, {"4", "Ana"}, {"5", ""}, {"6", "Ana Silva"}};
  // Filled directly and not through an answer, so that only the sorting is tested.
  for (const auto& [id, name] : given) sharing->fBFriendsDataList.push_back({name, "", id, nullptr});
  sharing->SortFriendList();
  // The empty name comes first. The three spellings of Ana count as equal and stay in the order
  // given, 1, 2, 4, which only a stable sort promises. Ana Silva follows as the longer name, then
  // ben and Chidi.
  EXPECT_EQ(FriendIds(), (std::vector<std::string>{"5", "1", "2", "4", "6", "0", "3"}));
}

TEST_F(FriendListTest, TheUsersAndThePicturesAnswersApplyWholeOrNotAtAll) {
  Scripted();
  // Saved before Install, so the scripts start out with this name and a bad answer has something
  // to spoil.
  SaveRecord("Mira");
  Install();
  // The count before any answer; the checks below compare against it to see whether a name caused
  // a save.
  const int syncs = CloudSaveService::Of(*rt).synchronizeRequests();
  struct Case {
    const char* name;
    GraphResult result;
  };
  const Case badUsers[] = {
      {"an error", Failed("timed out")},
      {"no name", Answer(R"({"id":"7"})")},
      {"a name that is a number", Answer(R"({"id":"7","name":7})")},
      {"an empty name", Answer(R"({"id":"7","name":""})")},
      {"not JSON", Answer("<html>")},
  };
  for (const Case& k : badUsers) {
    SCOPED_TRACE(k.name);
    sharing->GetUserData(k.result);
    // The name is held in three places, and a bad answer must leave each of them alone.
    EXPECT_EQ(sharing->Name, "Mira");
    EXPECT_EQ(nm->Name, "Mira");
    EXPECT_EQ(Record().nameClient, "Mira");
  }
  // The record's own name again: nothing to save.
  sharing->GetUserData(Answer(R"({"id":"7","name":"Mira"})"));
  EXPECT_EQ(CloudSaveService::Of(*rt).synchronizeRequests(), syncs);
  sharing->GetUserData(Answer(R"({"id":"7","name":"Ann Lee"})"));
  EXPECT_EQ(nm->Name, "Ann Lee");
  EXPECT_EQ(Record().nameClient, "Ann Lee");
  // Exactly one request for one changed name.
  EXPECT_EQ(CloudSaveService::Of(*rt).synchronizeRequests(), syncs + 1);
  // A name longer than the lobby's records carry is cut, never inside a character.
  sharing->GetUserData(Answer(R"({"id":"7","name":")" + std::string(63, 'a') + "\u00e9b\"}"));
  // The é takes two bytes in UTF-8, the 64th and 65th here. A cut after byte 64 would leave half
  // of it, so the name ends after the 63 letters before it.
  EXPECT_EQ(nm->Name, std::string(63, 'a'));

  // The separator case matters because the stored form is the word Online, the separator and then
  // the address. An address holding the separator itself could not be split again correctly.
  const Case badPictures[] = {
      {"an error", Failed("HTTP 500")},
      {"no address", Answer(R"({"data":{}})")},
      {"an address that is a number", Answer(R"({"data":{"url":5}})")},
      {"not a web address", Answer(R"({"data":{"url":"file:///etc/passwd"}})")},
      {"an address holding the separator", Answer(R"({"data":{"url":"http://a.example/SpLitFr0mH3r#x.png"}})")},
      {"an address too long for the lobby",
       Answer(R"({"data":{"url":"http://a.example/)" + std::string(1100, 'x') + R"(.png"}})")},
  };
  for (const Case& k : badPictures) {
    SCOPED_TRACE(k.name);
    // Counted for each case, so that the check below sees only the query this answer led to.
    const size_t asked = fb->queries.size();
    sharing->GetUserPicture(k.result);
    EXPECT_EQ(nm->PictureURL, RecordPicture());
    EXPECT_FALSE(sharing->bFBUserDataReceived);
    EXPECT_FALSE(sharing->usingSocialProfile());
    // The friends are asked for after the picture's answer, whatever it was.
    ASSERT_EQ(fb->queries.size(), asked + 1);
    EXPECT_EQ(fb->queries.back(), "/me/friends");
  }
  sharing->GetUserPicture(Answer(R"({"data":{"url":"https://pics.example/ann.jpg"}})"));
  // The good address is stored behind the Online prefix, which marks it as a picture from the web.
  EXPECT_EQ(nm->PictureURL, "OnlineSpLitFr0mH3r#https://pics.example/ann.jpg");
  EXPECT_TRUE(sharing->bFBUserDataReceived);
}

TEST_F(FriendListTest, TheLoginWaitsForItsClientThenGivesUpAndAnswersOfALoggedOutUserAreDropped) {
  // Asked for in the frame the client starts initialising: the login goes on
  // at the next check, 2 s later.
  Scripted();
  Install();
  sharing->fbLoginCall();
  sharing->fbLoginCall();  // a second press while the first waits: nothing more
  // 1.9 s is just short of the check at 2 s, and the 0.3 s that follow carry the time past it.
  Seconds(1.9);
  EXPECT_TRUE(fb->loginRequests.empty());
  EXPECT_TRUE(sharing->loginUnderWay());
  Seconds(0.3);
  // Two presses, one request: the second found a login already under way.
  ASSERT_EQ(fb->loginRequests.size(), 1u);
  EXPECT_EQ(fb->loginRequests[0], kSocialReadPermissions);
  Seconds(0.2);
  EXPECT_EQ(outcomes, std::vector<bool>{true});

  // Logged out before the user's answers come: they change nothing.
  fb->SetAnswer("/me", R"({"id":"10001","name":"Asha Rao"})");
  fb->SetAnswer("/me/picture", R"({"data":{"url":"http://127.0.0.1:9/10001.png"}})");
  sharing->GetUserAndFriendsDataFromFB();
  // No frame has run since the questions were asked, so their answers can only arrive after the
  // logout.
  sharing->FBLogOut();
  Seconds(0.2);
  EXPECT_NE(sharing->Name, "Asha Rao");
  EXPECT_EQ(nm->PictureURL, RecordPicture());
  EXPECT_FALSE(sharing->bFBUserDataReceived);

  // A client that never initialises: ten checks two seconds apart, then a failure.
  Restart();
  NewDevice(std::make_unique<NeverInitialised>(*rt));
  Install();
  sharing->fbLoginCall();
  // The tenth check falls at 20 s. At 19.9 s nothing may have been reported yet, and 0.2 s later
  // the failure must be there.
  Seconds(19.9);
  EXPECT_TRUE(outcomes.empty());
  Seconds(0.2);
  EXPECT_EQ(outcomes, std::vector<bool>{false});
  EXPECT_TRUE(Has(InvitationAndSharingScript::kLoginUnavailableText));
  EXPECT_FALSE(sharing->loginUnderWay());
  EXPECT_EQ(nm->PictureURL, RecordPicture());

  // A declined login and a refused one each fall back.
  Restart();
  // Only the user's refusal is scripted at first; the provider's error comes with the second
  // login.
  Scripted().loginCancelled = true;
  Install();
  // Lets the client finish initialising, so the presses below don't have to wait for a check two
  // seconds later.
  Seconds(0.1);
  sharing->fbLoginCall();
  Seconds(0.2);
  // Cleared before the error is set, so the second login fails for the provider's reason and not
  // for the user's again.
  fb->loginCancelled = false;
  fb->loginError = "the provider refused the login: server_error";
  sharing->fbLoginCall();
  Seconds(0.2);
  EXPECT_EQ(outcomes, (std::vector<bool>{false, false}));
  // Both logins got as far as the client, so these failures differ from that of the client that
  // never became ready.
  EXPECT_EQ(fb->loginRequests.size(), 2u);
  EXPECT_FALSE(SocialLogin::Of(*rt).IsLoggedIn());
  EXPECT_TRUE(Has(InvitationAndSharingScript::kLoginFailedText));
}

TEST_F(FriendListTest, TheConnectButtonFollowsEachLoginAndLogout) {
  Scripted();
  Install();
  Seconds(0.1);
  auto* object = rt->CreateObject("FbButton");
  auto* button = object->AddComponent<Button>();
  auto* caption = rt->CreateObject("Text", object->transform())->AddComponent<Text>();
  auto* connect = object->AddComponent<FBLogInOutButton>();
  // The caption is connected before the first frame runs, so the button finds it when it first
  // writes its text.
  connect->DisplayText = caption;
  Seconds(0.05);
  EXPECT_EQ(caption->text, "CONNECT");

  button->Click();
  // The button is locked for as long as the login runs, and a second press has no effect.
  EXPECT_FALSE(button->interactable);
  Seconds(0.2);
  EXPECT_EQ(caption->text, "Disconnect");
  EXPECT_TRUE(button->interactable);

  button->Click();  // logs out; two seconds later it reads CONNECT again
  EXPECT_FALSE(SocialLogin::Of(*rt).IsLoggedIn());
  // 1.9 s and then 0.2 s enclose the two seconds during which the button stays locked after a
  // logout.
  Seconds(1.9);
  EXPECT_FALSE(button->interactable);
  Seconds(0.2);
  EXPECT_EQ(caption->text, "CONNECT");
  EXPECT_TRUE(button->interactable);

  fb->loginError = "refused";
  button->Click();
  Seconds(0.2);
  // A failed login is shown as Connect, while the start and a logout show CONNECT. The button must
  // also be unlocked again for another try.
  EXPECT_EQ(caption->text, "Connect");
  EXPECT_TRUE(button->interactable);
}

TEST_F(FriendListTest, FriendRowsShowPicturesPageByPageAndInviteWithTheRoomsUrl) {
  // Pictures are fetched over real HTTP from this server, on a port the system picks, so the
  // addresses are built from its BaseUrl.
  provider::StandInProvider pictures;
  ASSERT_TRUE(pictures.Start(0)) << pictures.error();
  // The client starts out logged in. Nothing in this test presses a button to log in, and the
  // queries still have to be made.
  Scripted().storedLogin = true;
  auto pic = [&](const std::string& id) { return pictures.BaseUrl() + "/pictures/" + id + ".png"; };
  fb->SetAnswer("/me", R"({"id":"10001","name":"Asha Rao"})");
  fb->SetAnswer("/me/picture", R"({"data":{"url":")" + pic("10001") + R"("}})");
  std::string list;
  // Given as Ben, Chidi, Ana, Dee. Sorted, Ana leads and Dee is fourth, which puts the friend
  // without a picture alone on the second page.
  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"10002", "Ben Carter"}, {"10003", "Chidi Okafor"}, {"10004", "Ana Silva"}, {"404", "Dee Gone"}})
    list += std::string(list.empty() ? "" : ",") + R"({"id":")" + id + R"(","name":")" + name +
            R"(","picture":{"data":{"url":")" + pic(id) + R"("}}})";
  fb->SetAnswer("/me/friends", Friends(list, R"({"total_count":4})"));

  // The menu's header: a picture with the menu's avatar under it, and the name.
  auto* header = rt->CreateObject("PlayerPicture");
  auto* headerImage = header->AddComponent<Image>();
  auto* avatar = rt->CreateObject("Avatar", header->transform());
  avatar->AddComponent<Image>();
  auto* headerName = rt->CreateObject("PlayerNameText")->AddComponent<Text>();
  headerName->text = "Guest";
  auto* view = rt->CreateObject("SocialProfile")->AddComponentWith<SocialProfileView>([&](SocialProfileView& v) {
    v.picture = headerImage;
    v.nameLabel = headerName;
  });

  auto* listObject = rt->CreateObject("FriendList");
  listObject->AddComponent<RectTransform>();
  auto* next = rt->CreateObject("Next")->AddComponent<Button>();
  auto* friends = listObject->AddComponentWith<FreindList>([&](FreindList& l) {
    // Four friends at three a page make one full page and one with a single row.
    l.rowsPerPage = 3;
    l.nextPageButton = next;
    // This function builds the contents of each row: an icon, a name and an invite button, which
    // the filling script then reaches through its fields.
    l.fbFriendListTemplate = Template{"FriendRow", [](GameObject& row) {
      Runtime& r = row.runtime();
      row.AddComponent<RectTransform>();
      auto* fill = row.AddComponent<FB_FillFriendListTemplate>();
      fill->Icon = r.CreateObject("Icon", row.transform())->AddComponent<Image>();
      fill->PlayerName = r.CreateObject("Name", row.transform())->AddComponent<Text>();
      fill->InviteButton = r.CreateObject("Invite", row.transform())->AddComponent<Button>();
    }};
  });
  Install();
  // Reads the rows afresh on each call and skips empty entries. Call it again after a page change,
  // because the rows it returned before belong to the old page.
  auto rows = [&] {
    std::vector<FB_FillFriendListTemplate*> out;
    for (const auto& r : friends->fbFriendList)
      if (r) out.push_back(r->GetComponent<FB_FillFriendListTemplate>());
    return out;
  };
  // The downloads take real time, so the test waits for the pictures themselves and not for a
  // fixed number of seconds.
  ASSERT_TRUE(RunUntil([&] {
    auto shown = rows();
    return shown.size() == 3 && shown[0]->pictureShown() && shown[1]->pictureShown() && shown[2]->pictureShown() &&
           view->showingSocialPicture();
  }));
  auto shown = rows();
  EXPECT_EQ(shown[0]->PlayerName->text, "Ana Silva");
  EXPECT_EQ(shown[1]->PlayerName->text, "Ben Carter");
  EXPECT_EQ(shown[2]->PlayerName->text, "Chidi Okafor");
  // Ben is at position 1 in both the list and the page, and the entry and the row's icon share one
  // texture.
  EXPECT_EQ(sharing->fBFriendsDataList[1].PicTexture, shown[1]->Icon->sprite->texture);
  // The header: the name and the social picture over the avatar.
  EXPECT_EQ(headerName->text, "Asha Rao");
  // The avatar is switched off and the menu's own image made fully transparent, so neither shows
  // behind the social picture. The logout below must undo both.
  EXPECT_FALSE(avatar->activeSelf());
  EXPECT_EQ(headerImage->color.a, 0.0f);

  // The next page: the one friend whose picture cannot be had keeps its icon.
  next->Click();
  ASSERT_EQ(rows().size(), 1u);
  auto* gone = rows()[0];
  EXPECT_EQ(gone->PlayerName->text, "Dee Gone");
  // With no download pending, the missing picture has been tried and given up. Checked earlier,
  // the row would look the same merely because it was still waiting.
  ASSERT_TRUE(RunUntil([&] { return PictureDownloader::Of(*rt).pendingCount() == 0; }));
  Seconds(0.1);
  EXPECT_FALSE(gone->pictureShown());
  EXPECT_EQ(gone->Icon->sprite, nullptr);

  // Invite: that friend alone, with the room's invitation.
  nm->PrivateMatchInvitationURL = "https://pawnix.app/invite/%127.0.0.1%7001%3#K7QM2XPA";
  gone->InviteButton->Click();
  ASSERT_EQ(fb->appRequests.size(), 1u);
  // The request names only the friend whose row was pressed and carries the invitation as its
  // data, unchanged.
  EXPECT_EQ(fb->appRequests[0].to, std::vector<std::string>{"404"});
  EXPECT_EQ(fb->appRequests[0].data, nm->PrivateMatchInvitationURL);
  EXPECT_EQ(fb->appRequests[0].message, "Come play this great game!");

  // A logout: no rows, the menu's own picture and the record's name again.
  sharing->FBLogOut();
  Seconds(0.1);
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(view->showingSocialPicture());
  EXPECT_TRUE(avatar->activeSelf());
  EXPECT_EQ(headerImage->color.a, 1.0f);
  // The name comes from the saved record and not from the Guest text the label had at the
  // beginning.
  EXPECT_EQ(headerName->text, Record().nameClient);
}

}  // namespace
}  // namespace ludo
