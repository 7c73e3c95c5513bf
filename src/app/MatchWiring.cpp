// Wiring of the match scene into the app: builder, die, seats, camera, timer,
// computer seats, haptics, music.
#include "app/MatchWiring.h"

#include "app/MatchSceneHook.h"
#include "app/match/LudoScene1.h"
#include "dice/MatchDiceBinding.h"
#include "frontend/Settings.h"
#include "match/LudoGameMode.h"
#include "match/NetworkManagerLink.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Preferences.h"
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

// The match music: the menu's loop, in the music group, restarted by the replay routine.
void AddMatchMusic(Runtime& rt) {
  GameObject* o = rt.CreateObject("SoundManager");
  auto& audio = AudioSystem::Of(rt);
  AudioClipPtr music = AudioClipLibrary::Standard().Get("MusicLoop");
  auto* source = o->AddComponent<AudioSource>();
  source->clip = music;
  source->loop = true;
  source->volume = 0.45f;
  source->outputAudioMixerGroup = audio.musicGroup();
  o->AddComponentWith<LudoSoundManager>([&](LudoSoundManager& s) {
    s.bgMusic = music;
    s.bgClip = source;
    s.playButtonClip = AudioClipLibrary::Standard().Get("Click");
  });
  source->Play();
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
  gm.aiPieceChooser = &Chooser();
  gm.haptics = HapticFeedbackCaller::InstanceStatic;
  if (!gm.haptics) gm.haptics = rt.FindObjectOfType<HapticFeedbackCaller>();
  AddMatchMusic(rt);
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
  installs.die = [](GameObject& die) {
    if (!die.GetComponent<MatchDiceBinding>()) die.AddComponent<MatchDiceBinding>();
  };
  installs.seat = [](GameObject& seat) {
    if (auto* player = seat.GetComponent<PlayerScript>()) player->throwControl = &DiceSeatThrowControl::Shared();
  };
  installs.match = [](LudoGameMode& gm) { InstallIntoMatch(gm); };
  LudoGameMode::aiBrainFactory = [](GameObject& owner) -> AiTurnDriver* { return owner.AddComponent<AIBrain>(); };
}

}  // namespace ludo::app
