// Wiring of the match scene into the app: builder, die, seats, camera, timer,
// computer seats, haptics, music and sound effects.
#include "app/MatchWiring.h"

#include "app/MatchSceneHook.h"
#include "app/MenuScenes.h"
#include "app/UiKit.h"
#include "app/match/LudoScene1.h"
#include "dice/DiceBehaviour.h"
#include "dice/MatchDiceBinding.h"
#include "frontend/MatchBadges.h"
#include "frontend/Settings.h"
#include "match/LudoGameMode.h"
#include "match/NetworkManagerLink.h"
#include "online/NetworkManagerSvrsScript.h"
#include "online/OnlineCompanions.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Preferences.h"
#include "powerups/OnlineRockets.h"
#include "progression/CloudSave2.h"
#include "seats/AIBrain.h"
#include "seats/PlayerScript.h"
#include "seats/TurnTimer.h"
#include "seats/camera/MatchCamera.h"

namespace ludo::app {

namespace {

// One chooser for every match: it keeps only its last answer for diagnostics.
AiMoveChooser& Chooser() {
  static AiMoveChooser chooser;
  return chooser;
}

// The match's one-shots (piece moves, cuts, finishes, the die at the centre, the
// stars) go to the running runtime's audio system, in the effects group. The
// match names its clips; they come from the synthesised library.
class MatchEffectsOutput : public SoundOutput {
 public:
  void PlayOneShot(const AudioClip& clip, const Vector3& position, float volume, float pitch,
                   const std::string& /*mixerGroup*/, float spatialBlend) override {
    Runtime* rt = Runtime::Current();
    auto* audio = rt ? rt->GetSystem<AudioSystem>() : nullptr;
    if (!audio) return;
    audio->PlayClipAtPoint(AudioClipLibrary::Standard().Get(clip.name), position, volume,
                           audio->sfxGroup(), pitch, spatialBlend);
  }
};

// The die's own sound source (contact knocks and stationary flips), played where
// the die is.
class DieSound : public Component {
 public:
  DiceSoundSource source;
  void OnCreate() override {
    Ref<GameObject> die(gameObject());
    source.play = [die](const std::string& clip, float pitch, float volume) {
      GameObject* d = die.Get();
      auto* audio = d ? d->runtime().GetSystem<AudioSystem>() : nullptr;
      if (!audio) return;
      audio->PlayClipAtPoint(AudioClipLibrary::Standard().Get(clip), d->transform()->position(),
                             volume, audio->sfxGroup(), pitch, 0.3f);
    };
  }
};

void InstallDieSounds(GameObject& die) {
  auto* dice = die.GetComponent<DiceBehaviour>();
  if (!dice) return;
  auto* sound = die.AddComponent<DieSound>();
  dice->DiceSound = &sound->source;
  dice->HitSounds = {"Knock1", "Knock2", "Knock3", "Knock4"};
  dice->OnDiceCenterSoundClip = "Whoosh";
}


// Online, the badges show every seat's profile as the lobby delivered it.
void BindOnlineBadges(Runtime& rt) {
  auto* badges = rt.FindObjectOfType<SetLudoScenePlayersIconAndName>();
  if (!badges) return;
  Ref<NetworkManagerLink> link(NetworkManagerLink::Find(rt));
  badges->onlineProfiles = [link]() {
    std::vector<BadgeProfile> out;
    auto* nm = dynamic_cast<NetworkManagerSvrsScript*>(link.Get());
    if (!nm) return out;
    for (size_t i = 0; i < nm->PlayerProfilesInfoes.size(); ++i) {
      const PlayerProfileInfo& p = nm->PlayerProfilesInfoes[i];
      auto picture = i < nm->OtherPlayersProfileTexture.size() ? nm->OtherPlayersProfileTexture[i] : nullptr;
      out.push_back(BadgeProfile{p.Name, p.playerLevel, picture});
    }
    return out;
  };
}

// Online, the round trip to the game server shows at the top of the match screen.
void AddPingLabel(Runtime& rt) {
  GameObject* canvas = rt.Find("MatchCanvas");
  auto* nm = NetworkManagerLink::Find(rt);
  if (!canvas || !nm || nm->ConnectedPlayersInMatch() == 0) return;
  // Under the settings button: the lower middle holds the chat button.
  // The gap between the two upper seat panels is 160 units wide.
  Image* pill = ui::Panel(rt, "PingPanel", canvas->transform(), {0.5f, 1}, {0, -180}, {148, 50},
                          Color{0.08f, 0.12f, 0.30f, 0.85f}, 25);
  pill->raycastTarget = false;
  Text* text = ui::Label(rt, "PingText", pill->transform(), {0.5f, 0.5f}, {0, 0}, {144, 46}, "Ping : 0", 26,
                         Color{1, 1, 1, 1}, true);
  text->raycastTarget = false;
  pill->gameObject()->AddComponent<PingDisplay>()->_pingText = text;
  pill->gameObject()->AddComponent<OfflineModeSetting>()->_ping = pill->gameObject();
}

void InstallIntoMatch(LudoGameMode& gm) {
  Runtime& rt = gm.runtime();
  ApplyPlayerCosmetics(rt);
  // The opening sweep ends in the player's stored view (settings: 1 = 2D, 0 = 3D).
  MatchCameraOptions options;
  options.sweepEndsIn2D = Preferences::GetInt(SettingKeys::User2D, 0) == 1;
  InstallMatchCamera(gm, rt.Find("Main Camera"), options);

  auto* timer = gm.gameObject()->AddComponent<TurnTimer>();
  timer->_ludoGameMode = &gm;
  gm.turnTimer = timer;
  if (auto* online = dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(rt));
      online && online->ConnectedPlayersInMatch() > 0) {
    timer->network = online->TimerNetwork();
    OnlineRockets::Install(rt, *online);
  }
  gm.aiPieceChooser = &Chooser();
  if (!gm.StarGainedSoundOnGameEnd) gm.StarGainedSoundOnGameEnd = AudioClipLibrary::Standard().Get("StarGained");
  gm.haptics = HapticFeedbackCaller::InstanceStatic;
  if (!gm.haptics) gm.haptics = rt.FindObjectOfType<HapticFeedbackCaller>();
  AddSceneMusic(rt, 0.45f);  // the menus' loop, a little quieter under the match
  BindOnlineBadges(rt);
  AddPingLabel(rt);
}

}  // namespace

void ApplyPlayerCosmetics(Runtime& rt) {
  auto* nm = NetworkManagerLink::Find(rt);
  if (!nm) return;
  std::string piece = "Pieces/G_Default";
  if (CloudSave2::instance && CloudSave2::instance->myCloudDataLudo) {
    const std::string& chosen = CloudSave2::instance->myCloudDataLudo->playerSelectedPiece;
    if (!chosen.empty() && AssetLoader::Of(rt).Has(chosen)) piece = chosen;
  }
  nm->MyCustomResource["LudoPieces"] = piece;
}

void InstallMatchWiring() {
  SetMatchSceneBuilder(&BuildLudoScene1);
  LudoScene1Installs& installs = Scene1Installs();
  static MatchEffectsOutput effects;
  MatchSoundSource::output = &effects;
  installs.die = [](GameObject& die) {
    if (!die.GetComponent<MatchDiceBinding>()) die.AddComponent<MatchDiceBinding>();
    if (!die.GetComponent<DieSound>()) InstallDieSounds(die);
  };
  installs.seat = [](GameObject& seat) {
    if (auto* player = seat.GetComponent<PlayerScript>()) player->throwControl = &DiceSeatThrowControl::Shared();
  };
  installs.match = [](LudoGameMode& gm) { InstallIntoMatch(gm); };
  LudoGameMode::aiBrainFactory = [](GameObject& owner) -> AiTurnDriver* { return owner.AddComponent<AIBrain>(); };
}

}  // namespace ludo::app
