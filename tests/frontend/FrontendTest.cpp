// Front-end components on a bare runtime: the info panel, the pop-up guard, the
// picture reference, settings against the real mixer and preference store, the
// name and avatar written to the record, the in-match badges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/AppArt.h"
#include "FrontendFixture.h"
#include "frontend/InfoPanel.h"
#include "frontend/ItemCatalogue.h"
#include "frontend/SpriteLibrary.h"
#include "frontend/MatchBadges.h"
#include "frontend/PlayerProfile.h"
#include "frontend/SceneFlow.h"
#include "frontend/Settings.h"
#include "match/LudoGameModeSelectionData.h"
#include "match/NetworkManagerLink.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Headless.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/Preferences.h"
#include "progression/CloudDataPawnix.h"
#include "progression/CloudSave2.h"

namespace ludo {
namespace {

// Adds a runtime with the game's art to the fresh data folder. The runtime is made after the
// folder is set and destroyed before the folder is removed, because components read their stored
// values from it and the record is expected on disk once the runtime has ended.
class FrontendTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    rt = std::make_unique<Runtime>();
    app::RegisterGameArt(*rt);
  }
  void TearDown() override {
    rt.reset();
    DataFolderTest::TearDown();
  }
  // Each call wraps the same runtime in a new loop. The runtime carries the state, so times in
  // successive calls add up: Seconds(59.7) and then Seconds(0.2) bring a component to 59.9 s.
  void Frames(int n) { HeadlessLoop(*rt).RunFrames(n); }
  void Seconds(double s) { HeadlessLoop(*rt).RunGameSeconds(s); }
  // The three components share one object under the name the link defines, so that code looking
  // for the manager by name finds the selection and the profile beside it.
  GameObject* NetworkManager() {
    auto* o = rt->CreateObject(NetworkManagerLink::kObjectName);
    o->AddComponent<NetworkManagerLink>();
    o->AddComponent<LudoGameModeSelectionData>();
    o->AddComponent<LocalPlayerProfile>();
    return o;
  }
  std::unique_ptr<Runtime> rt;
};

TEST_F(FrontendTest, InfoPanelShowsTheLatestLineAndKeepsTheFirstInstance) {
  // Builds a complete panel with its own text and a hidden child, so the two instances share
  // nothing and a message sent to the wrong one would show.
  auto make = [&](const char* name) {
    auto* o = rt->CreateObject(name);
    auto* text = rt->CreateObject("Text", o->transform())->AddComponent<Text>();
    auto* panel = rt->CreateObject("Panel", o->transform());
    panel->SetActive(false);
    return o->AddComponentWith<TextInfoPanelScriptPersistant>([&](TextInfoPanelScriptPersistant& p) {
      p.textInfo = text;
      p.panelActive = panel;
    });
  };
  auto* first = make("Info1");
  // The second panel must not take over the static instance; the messages below still have to
  // reach the first.
  make("Info2");
  ASSERT_EQ(TextInfoPanelScriptPersistant::instance, first);
  TextInfoPanelScriptPersistant::instance->TextInfoControl("Not Enough Gold");
  // Sending the same line twice leaves one copy: the text is replaced, not appended.
  TextInfoPanelScriptPersistant::instance->TextInfoControl("Not Enough Gold");
  EXPECT_EQ(first->textInfo->text, "Not Enough Gold");
  EXPECT_TRUE(first->panelActive->activeSelf());
  first->TextInfoControl("Invalid code");
  EXPECT_EQ(first->textInfo->text, "Invalid code");
  first->HidePanel();
  EXPECT_FALSE(first->panelActive->activeSelf());
}

TEST_F(FrontendTest, PopupAnswersReopenTheGuard) {
  struct Case {
    const char* button;
    bool actionRuns;
  };
  // Both answers must free the guard, but only "yes" may run the action. Each pass builds its own
  // controller and canvas and destroys them at the end, so that the static Instance can point to
  // the next pass's controller.
  for (Case c : {Case{"no", false}, Case{"yes", true}}) {
    SCOPED_TRACE(c.button);
    auto* controller = rt->CreateObject("UI")->AddComponentWith<UIController>([](UIController& u) {
      u.popupTemplate = Template{"Popup", [](GameObject& o) {
        auto* p = o.AddComponent<Popup>();
        auto button = [&](const char* n) { return o.runtime().CreateObject(n, o.transform())->AddComponent<Button>(); };
        p->yes_btn = button("Yes");
        p->no_btn = button("No");
        p->popupText = o.runtime().CreateObject("Msg", o.transform())->AddComponent<Text>();
      }};
    });
    auto* canvas = rt->CreateObject("Canvas");
    ASSERT_EQ(UIController::Instance, controller);
    // True means that a pop-up may be opened. CreatePopup comes while it is true, and the flag is
    // lowered by hand afterwards.
    ASSERT_TRUE(controller->isPopIsThere);
    Popup* popup = controller->CreatePopup();
    ASSERT_NE(popup, nullptr);
    int runs = 0;
    // Init moves the pop-up under the given canvas and takes the "no" caption before the "yes"
    // caption.
    popup->Init(canvas->transform(), "Buy?", "No", "Yes", [&] { ++runs; });
    controller->isPopIsThere = false;  // the caller's guard
    EXPECT_EQ(popup->transform()->parent(), canvas->transform());
    EXPECT_EQ(popup->popupText->text, "Buy?");
    Button* b = std::string(c.button) == "yes" ? popup->yes_btn : popup->no_btn;
    // Both clicks land in the same frame, while the pop-up still exists, so the action has to be
    // limited by the pop-up itself and not by its destruction.
    b->Click();
    b->Click();  // a second click of the same pop-up answers nothing more
    EXPECT_EQ(runs, c.actionRuns ? 1 : 0);
    EXPECT_TRUE(controller->isPopIsThere);
    // Destruction takes effect with the frame, so the search for a remaining pop-up comes after
    // it.
    Frames(1);
    EXPECT_EQ(rt->FindObjectOfType<Popup>(true), nullptr);
    rt->Destroy(controller->gameObject());
    rt->Destroy(canvas);
    Frames(1);
  }
}

TEST_F(FrontendTest, PictureReferencesAndIconAddresses) {
  struct Case {
    const char* reference;
    const char* kind;
    const char* value;
  };
  // A reference is a kind and a value joined by the marker "SpLitFr0mH3r#". In the first case the
  // text before the marker gives "Offline" and the rest gives "IconsButton (150". An empty
  // reference gives two empty strings, not an error.
  const Case cases[] = {
      {"OfflineSpLitFr0mH3r#IconsButton (150", "Offline", "IconsButton (150"},
      {"OnlineSpLitFr0mH3r#https://pics.example/p.png", "Online", "https://pics.example/p.png"},
      {"SpLitFr0mH3r#OfflineSpLitFr0mH3r#Empty_BG_UI_Icon", "Offline", "Empty_BG_UI_Icon"},  // empty parts dropped
      {"", "", ""},
  };
  for (const Case& c : cases) {
    PictureReference r = ReadPictureReference(c.reference);
    EXPECT_EQ(r.kind, c.kind) << c.reference;
    EXPECT_EQ(r.value, c.value) << c.reference;
  }
  // The address is the object's name without the "(Clone)" suffix, any space before it and the
  // final closing bracket: "IconsButton (150) (Clone)" becomes "IconsButton (150". A name without
  // a number passes unchanged.
  EXPECT_EQ(IconAddress("IconsButton (150)(Clone)"), "IconsButton (150");
  EXPECT_EQ(IconAddress("IconsButton (150)"), "IconsButton (150");
  EXPECT_EQ(IconAddress("IconsButton (150) (Clone)"), "IconsButton (150");
  EXPECT_EQ(IconAddress("Empty_BG_UI_Icon"), "Empty_BG_UI_Icon");
  EXPECT_EQ(IconAddress("Empty_BG_UI_Icon(Clone)"), "Empty_BG_UI_Icon");
  // The reference keeps the closing bracket that IconAddress drops, so the two forms of one icon's
  // name are not interchangeable as plain strings.
  EXPECT_EQ(OfflinePictureReference("IconsButton (150)"), "OfflineSpLitFr0mH3r#IconsButton (150)");
}

TEST_F(FrontendTest, SettingsApplyStoredDecibelsToTheMixer) {
  auto& mixer = AudioSystem::Of(*rt).mixer();
  auto build = [&] {
    auto* o = rt->CreateObject("Settings");
    auto slider = [&](const char* n) {
      auto* s = rt->CreateObject(n)->AddComponent<Slider>();
      // The slider works directly in decibels, from -80 for silence up to 0 for full volume, so
      // its value goes to the mixer and the store without conversion.
      s->minValue = -80;
      s->maxValue = 0;
      return s;
    };
    auto* dd = rt->CreateObject("Quality")->AddComponent<Dropdown>();
    // The options are filled before the settings component exists, so that it finds entries to
    // select from when it starts.
    dd->options = QualitySettings::Names();
    Slider* a = slider("Master");
    Slider* b = slider("Fx");
    return o->AddComponentWith<SettingScript>([&](SettingScript& s) {
      s.sliderObj = a;
      s.sliderObjFXVol = b;
      s.graphicQualityDropDown = dd;
    });
  };
  // First run: nothing stored, both at 0 dB and quality 0.
  auto* s = build();
  Frames(1);
  // The start value of 1 lies outside the slider's range, so a call that wrote nothing could not
  // pass for a correct reading.
  float db = 1;
  ASSERT_TRUE(mixer.GetFloat("MasterVolume", db));
  EXPECT_FLOAT_EQ(db, 0.0f);
  EXPECT_FLOAT_EQ(s->sliderObj->value(), 0.0f);
  EXPECT_EQ(s->graphicQualityDropDown->value(), 0);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_EQ(GraphicsQuality::Level(), QualityLevel::High) << "a first run shows the best look";
  // Applying the default must not store it; a missing key still means that the player has never
  // chosen.
  EXPECT_FALSE(Preferences::HasKey("GraphicQualityIndex"));
  // The widgets drive the setters.
  s->sliderObj->SetValue(-12.5f);
  s->sliderObjFXVol->SetValue(-30.0f);
  s->graphicQualityDropDown->SetValue(2);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("AudioLvlSave"), -12.5f);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("AudioLvlSaveFX"), -30.0f);
  EXPECT_EQ(Preferences::GetInt("GraphicQualityIndex"), 2);
  // The quality index runs downwards: 0 is High and 2 is Low.
  EXPECT_EQ(GraphicsQuality::Level(), QualityLevel::Low) << "the dropdown reaches the renderer";
  // A later settings screen (after a restart of the store) starts from the stored values.
  mixer.SetFloat("MasterVolume", 0);
  // Both mixer values are set back to 0, so the -12.5 and -30 read below can only come from the
  // new settings screen.
  mixer.SetFloat("sfxVolume", 0);
  Preferences::Reset();
  auto* again = build();
  Frames(1);
  ASSERT_TRUE(mixer.GetFloat("MasterVolume", db));
  EXPECT_FLOAT_EQ(db, -12.5f);
  ASSERT_TRUE(mixer.GetFloat("sfxVolume", db));
  EXPECT_FLOAT_EQ(db, -30.0f);
  EXPECT_FLOAT_EQ(again->sliderObj->value(), -12.5f);
  EXPECT_EQ(again->graphicQualityDropDown->value(), 2);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
}

TEST_F(FrontendTest, LinearEffectsSliderAndViewPreference) {
  auto& mixer = AudioSystem::Of(*rt).mixer();
  auto* o = rt->CreateObject("Fx");
  auto* fx = o->AddComponent<SFXVolume>();
  struct Case {
    float slider, db;
  };
  // The linear position becomes decibels as 20 * log10(x): 1 gives 0 and 0.1 gives -20. At 0 the
  // logarithm has no finite value, so the result is held at -80.
  for (Case c : {Case{1.0f, 0.0f}, Case{0.1f, -20.0f}, Case{0.0f, -80.0f}}) {
    fx->SetVolume(c.slider);
    float db = 1;
    ASSERT_TRUE(mixer.GetFloat("sfxVolume", db));
    EXPECT_NEAR(db, c.db, 1e-4) << c.slider;
  }
  // This slider only drives the mixer. Unlike the settings screen, it leaves the stored effects
  // volume alone.
  EXPECT_FALSE(Preferences::HasKey("AudioLvlSaveFX"));
  auto* user = o->AddComponent<UserSettings>();
  // The stored view is read when the component starts, so a frame has to pass before User2d is
  // checked; with nothing stored it is 0.
  Frames(1);
  EXPECT_EQ(user->User2d(), 0);
  user->GetSetPlayer2d3dSetting(1);
  EXPECT_EQ(Preferences::GetInt("_User2D"), 1);
  // A component made later sees the choice through the preference store, not through the first
  // component.
  auto* later = rt->CreateObject("Later")->AddComponent<UserSettings>();
  Frames(1);
  EXPECT_EQ(later->User2d(), 1);
}

TEST_F(FrontendTest, MusicReplaysShortlyBeforeTheEnd) {
  auto* o = rt->CreateObject("Sound");
  auto* source = o->AddComponent<AudioSource>();
  auto clip = std::make_shared<AudioClip>();
  clip->name = "Track";
  clip->frequency = 100;
  // At 100 samples a second, 6000 samples make the 60 s that the times below are measured against.
  clip->samples.assign(6000, 0.0f);  // 60 s
  auto* m = o->AddComponentWith<LudoSoundManager>([&](LudoSoundManager& s) {
    s.bgMusic = clip;
    s.bgClip = source;
  });
  // There is no replay at 59.7 s and one by 59.9 s, so the restart falls just before the track's
  // end and leaves no gap.
  Seconds(59.7);
  EXPECT_EQ(m->replays, 0);
  Seconds(0.2);
  EXPECT_EQ(m->replays, 1);
  // The total is now 119.7 s, less than two full track lengths. The second replay has already
  // happened, so the early restart repeats in every round shown here.
  Seconds(59.8);
  EXPECT_EQ(m->replays, 2);
  EXPECT_NE(m->playButtonSource, nullptr);
}

TEST_F(FrontendTest, HapticSetsFollowTheMatchPulses) {
  auto* caller = rt->CreateObject("Haptics")->AddComponent<HapticFeedbackCaller>();
  Frames(1);
  ASSERT_EQ(HapticFeedbackCaller::InstanceStatic, caller);
  HapticsOutput* out = caller;
  // The pulses go through the output interface, while the six is called on the component itself.
  // Both routes must end in the same list of records, in the order of the calls.
  out->Pulse(HapticPulse::Light);
  out->Pulse(HapticPulse::Medium);
  out->Pulse(HapticPulse::Hard);
  caller->PlayFeedbackGotSixFeedback();
  std::vector<std::string> names;
  for (const auto& r : Haptics::Of(*rt).records()) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"light", "medium", "hard", "got-six"}));
}

// A preset played from anywhere (the die's six plays HapticPreset::GotSix) is the
// haptic manager's own set, customised or not.
TEST_F(FrontendTest, HapticPresetsAreTheManagersSets) {
  auto* caller = rt->CreateObject("Haptics")->AddComponent<HapticFeedbackCaller>();
  caller->feedBacksToTrigger_GotSix.name = "six-burst";
  // An empty clip name makes a set silent, which the record's sound flag shows below.
  caller->feedBacksToTrigger_GotSix.soundClip.clear();
  Haptics& haptics = Haptics::Of(*rt);
  haptics.Play(HapticPreset::GotSix);
  EXPECT_EQ(haptics.records().back().name, "got-six") << "before the manager starts: the game's set";
  // The manager offers its own sets when it starts. The same preset therefore gives "got-six"
  // before this frame and the customised "six-burst" after it.
  Frames(1);
  haptics.Play(HapticPreset::GotSix);
  EXPECT_EQ(haptics.records().back().name, "six-burst");
  EXPECT_FALSE(haptics.records().back().sound);
  // A set that was not customised keeps its usual name, so changing one preset leaves the others
  // as they were.
  haptics.Play(HapticPreset::Hard);
  EXPECT_EQ(haptics.records().back().name, "hard");
}

TEST(ItemCatalogue, NamesAndPicturesForEveryKey) {
  // The cases include keys outside the catalogue. A known prefix still gives the kind and a
  // readable name, as "G_Anubis_piece" becomes "Anubis pieces"; an empty item after "Dices/" falls
  // back to the classic die; an unknown prefix gives Other with the bare item name.
  struct Case {
    const char* key;
    const char* name;
    ItemKind kind;
  } cases[] = {
      {"Dices/default", "Classic die", ItemKind::Dice},
      {"Pieces/G_Default", "Classic pieces", ItemKind::Pieces},
      {"Dices/golden", "Golden die", ItemKind::Dice},
      {"Pieces/G_Anubis_piece", "Anubis pieces", ItemKind::Pieces},  // not listed
      {"Pieces/G_sea_horse", "Sea horse pieces", ItemKind::Pieces},
      {"Dices/fire_dice", "Fire die", ItemKind::Dice},
      {"Dices/", "Classic die", ItemKind::Dice},
      {"Rockets/Nuke1", "Nuke1", ItemKind::Other},
  };
  // This runtime is gone by the end of the statement, yet the pictures are found below, because
  // the standard sprite library does not belong to a runtime.
  app::RegisterGameArt(*std::make_unique<Runtime>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ItemCatalogue::DisplayName(c.key), c.name);
    EXPECT_EQ(ItemCatalogue::KindOf(c.key), c.kind);
    // Even the unlisted keys and the one of kind Other must lead to a real picture, so an item can
    // be drawn whatever its key.
    EXPECT_NE(SpriteLibrary::Standard().Get(ItemCatalogue::PictureKey(c.key)), nullptr);
  }
  for (const CatalogueItem* item : ItemCatalogue::ShopItems()) ASSERT_NE(item, nullptr);
}

TEST_F(FrontendTest, NameAndAvatarAreSavedInTheRecordOnDisk) {
  auto* save = rt->CreateObject("CloudSave2")->AddComponent<CloudSave2>();
  auto* nm = NetworkManager();
  auto* profile = nm->GetComponent<LocalPlayerProfile>();
  auto* caption = rt->CreateObject("Caption")->AddComponent<Text>();
  auto* field = rt->CreateObject("Field")->AddComponent<InputField>();
  auto* panel = rt->CreateObject("NamePanel");
  auto* names = rt->CreateObject("Names")->AddComponentWith<PlayerNameScript>([&](PlayerNameScript& s) {
    s.playerName_txt = caption;
    s.playerInputField = field;
    s.setPlayerNamePanel = panel;
  });
  Frames(1);
  EXPECT_EQ(caption->text, "Guest");
  // The panel opens by itself after a delay, so the wait has to be slightly more than a second.
  Seconds(1.1);  // the profile has no name yet: the panel asks for one
  EXPECT_TRUE(panel->activeSelf());
  names->SetPlayerName();  // empty entry: nothing happens
  EXPECT_TRUE(panel->activeSelf());
  field->SetText("Ada");
  names->SetPlayerName();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(profile->Name, "Ada");

  // The icons load over several frames, and the selection frame is found by its name. It starts
  // hidden so that the click can be seen to show it.
  auto* chooser = rt->CreateObject("Chooser")->AddComponent<PlayerIconSelection>();
  auto* frame = rt->CreateObject(kSelectionFrameName);
  frame->AddComponent<RectTransform>();
  frame->SetActive(false);
  Frames(3);
  ASSERT_TRUE(chooser->loaded());
  // Both ends of the avatar range count, hence the + 1.
  EXPECT_EQ(chooser->listOfIcons.size(), static_cast<size_t>(app::kLastAvatar - app::kFirstAvatar + 1));
  GameObject* icon = rt->Find("IconsButton (123)");
  ASSERT_NE(icon, nullptr);
  icon->GetComponent<Button>()->Click();
  EXPECT_TRUE(frame->activeSelf());
  // The one selection frame is moved under the clicked icon, so choosing another icon needs no
  // second frame.
  EXPECT_EQ(frame->transform()->parent(), icon->transform());
  EXPECT_EQ(profile->PictureURL, "OfflineSpLitFr0mH3r#IconsButton (123)");
  // The network manager's object holds the loaded icon assets, so they do not depend on the
  // chooser.
  EXPECT_FALSE(nm->GetComponent<NetworkManagerLink>()->loadedPlayerIconAssets.empty());
  (void)save;
  Frames(2);

  rt.reset();  // the game ends; read what it left on disk
  KeyValueStore disk(DataFolder::File("cloudsave.db"));
  auto text = disk.GetString(CloudSave2::PROFILE_KEY);
  ASSERT_TRUE(text.has_value());
  auto record = CloudDataPawnixFromJson(*text);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->nameClient, "Ada");
  // The record keeps only the icon's name, while the profile's PictureURL holds the full reference
  // with its "Offline" kind. Code that passes one to the other has to convert.
  EXPECT_EQ(record->playerIcon, "IconsButton (123)");
}

TEST_F(FrontendTest, HeaderPictureWaitsForThePrivateRoomScreenAtMostAboutFiveSeconds) {
  rt->CreateObject("CloudSave2")->AddComponent<CloudSave2>();
  auto* profile = NetworkManager()->GetComponent<LocalPlayerProfile>();
  profile->PictureURL = "OfflineSpLitFr0mH3r#Empty_BG_UI_Icon";
  auto* header = rt->CreateObject("Header");
  header->AddComponent<RectTransform>();
  auto* image = header->AddComponent<Image>();
  profile->ownPictureImage = image;
  auto* pic = header->AddComponent<SetPlayerIconOnMainMenu>();
  // At 5.1 s the picture is still waiting and at 5.4 s it has been requested, so the wait ends
  // between the two even though no private room screen ever appears.
  Seconds(5.1);
  EXPECT_FALSE(pic->pictureRequested);
  EXPECT_TRUE(pic->avatarChild);  // the record's avatar shows at once
  Seconds(0.3);
  EXPECT_TRUE(pic->pictureRequested);
  Frames(2);
  // Exactly one picture is shown; the wait must not lead to repeated requests.
  EXPECT_EQ(profile->picturesShown, 1);
  ASSERT_NE(image->sprite, nullptr);
  EXPECT_EQ(image->sprite->name, "Empty_BG_UI_Icon");
}

TEST_F(FrontendTest, OfflineBadgesNumberSeatsInPlayOrder) {
  auto* nm = NetworkManager();
  auto* sel = nm->GetComponent<LudoGameModeSelectionData>();
  nm->GetComponent<LocalPlayerProfile>()->playerLevel = 7;
  sel->GameModeSelector = EGameModeSelector::Offline;
  struct Case {
    int humans, ais;
    std::vector<std::string> names;
  };
  // The order depends on the total number of players, not on how many are human. With two, the
  // second badge is Player 2; with three or four, the second is Player 3 and the third Player 2.
  const Case cases[] = {{1, 1, {"Player 1", "Player 2"}},
                        {2, 1, {"Player 1", "Player 3", "Player 2"}},
                        {1, 3, {"Player 1", "Player 3", "Player 2", "Player 4"}}};
  for (const Case& c : cases) {
    sel->PlayingPlayer = static_cast<int16_t>(c.humans);
    sel->AIs = c.ais;
    auto* o = rt->CreateObject("Badges");
    auto* badges = o->AddComponent<SetLudoScenePlayersIconAndName>();
    // Four badges are built whatever the number of players, so the cases with fewer also cover
    // badges that no one uses.
    for (int i = 0; i < 4; ++i) {
      badges->PlayersNameUI.push_back(rt->CreateObject("Name", o->transform())->AddComponent<Text>());
      badges->PlayersLevelUI.push_back(rt->CreateObject("Level", o->transform())->AddComponent<Text>());
      auto* icon = rt->CreateObject("Icon", o->transform());
      icon->AddComponent<Image>();
      badges->PlayersIconUI.push_back(icon);
    }
    // The badges fill in after a delay: the name is still empty at 1.4 s and set soon after 1.6 s.
    Seconds(1.4);
    EXPECT_EQ(badges->PlayersNameUI[0]->text, "");
    Seconds(0.2);
    Frames(2);
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(badges->PlayersNameUI[i]->text, c.names[i]);
      EXPECT_EQ(badges->PlayersLevelUI[i]->text, "7");
      auto sprite = badges->PlayersIconUI[i]->GetComponent<Image>()->sprite;
      ASSERT_NE(sprite, nullptr);
      // The icon may be any entry of the badge's own row, so the test asks whether it belongs to
      // the row and does not expect one fixed name.
      const auto& row = SetLudoScenePlayersIconAndName::OfflineIconRow(static_cast<int>(i));
      EXPECT_NE(std::find(row.begin(), row.end(), sprite->name), row.end()) << sprite->name;
    }
    // Removing a player writes a single space, not an empty string, to the name and level, and
    // switches the icon object off.
    badges->RemoveDisconnectedPlayerUIDisplayInLudoScene(1);
    EXPECT_EQ(badges->PlayersNameUI[1]->text, " ");
    EXPECT_EQ(badges->PlayersLevelUI[1]->text, " ");
    EXPECT_FALSE(badges->PlayersIconUI[1]->activeSelf());
    // The old badges go before the next case, so that only one set is filled from the changed
    // selection.
    rt->Destroy(o);
    Frames(1);
  }
  // The seats run from 0 to 3; index 4 is past the end and gives an empty name instead of failing.
  EXPECT_EQ(SetLudoScenePlayersIconAndName::SelectPlayerIconOffline(4), "");
}

TEST_F(FrontendTest, LogViewKeepsNewestFirstUnderTheLimit) {
  // The log is static and outlives a test, so it is emptied before counting starts.
  GameModeConsoleView::Replace("");
  for (int i = 0; i < 400; ++i) {
    GameModeConsoleView::Append("line " + std::to_string(i));
    // The limit is checked after each append, so the log may not exceed it even for a moment.
    ASSERT_LE(GameModeConsoleView::Snapshot().size(), 5000u);
  }
  // rfind with position 0 can match only at the very start, so this is a "starts with" test: the
  // newest line comes first and ends with a line break.
  EXPECT_EQ(GameModeConsoleView::Snapshot().rfind("line 399\n", 0), 0u);
}

}  // namespace
}  // namespace ludo
