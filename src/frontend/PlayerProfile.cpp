// Name entry, avatar chooser and the header picture.
#include "frontend/PlayerProfile.h"

#include "match/NetworkManagerLink.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "progression/CloudSave2.h"

namespace ludo {

// Manages the player's name and avatar outside a match: it parses picture references, loads icons
// and stores what the player chooses. A new name or icon goes to the cloud record, the local
// profile and, when present, the online manager, and the record is then saved and synchronised.
// Icons load asynchronously, so each callback first checks that its component still exists and
// that the load succeeded. The header builds its avatar from the record's icon name, while the
// profile's picture reference is loaded separately into ownPictureImage.
PictureReference ReadPictureReference(std::string_view reference) {
  std::vector<std::string> parts;
  const std::string_view sep = kPictureSeparator;
  size_t start = 0;
  // In "OfflineSpLitFr0mH3r#Empty_BG_UI_Icon" the 13-character separator is found at 7, so the
  // kind is 0..7 and the value starts at 20. The <= admits a start equal to the size, after a
  // closing separator; that empty tail is dropped and the loop ends.
  while (start <= reference.size()) {
    size_t at = reference.find(sep, start);
    size_t end = at == std::string_view::npos ? reference.size() : at;
    if (end > start) parts.emplace_back(reference.substr(start, end - start));
    if (at == std::string_view::npos) break;
    start = at + sep.size();
  }
  PictureReference r;
  if (!parts.empty()) r.kind = parts[0];
  if (parts.size() > 1) r.value = parts[1];
  return r;
}

std::string OfflinePictureReference(std::string_view iconName) {
  return std::string(kPictureOffline) + kPictureSeparator + std::string(iconName);
}

std::string IconAddress(std::string_view iconName) {
  // Removing every trailing character of " (Clone)" one by one would also eat the
  // end of names such as "Empty_BG_UI_Icon" ("...Ic"); the suffix goes as a whole,
  // then the icon's own closing parenthesis.
  std::string_view name = iconName;
  auto trimSpaces = [&] {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  };
  // Spaces are trimmed before each test, so repeated suffixes go too: "IconsButton (150)(Clone)
  // (Clone)" loses both copies, then its own parenthesis, giving "IconsButton (150".
  for (trimSpaces(); name.ends_with("(Clone)"); trimSpaces()) name.remove_suffix(7);
  if (name.ends_with(")")) name.remove_suffix(1);
  trimSpaces();
  return std::string(name);
}

namespace {
NetworkManagerLink* NetworkManager(Runtime& rt) { return NetworkManagerLink::Find(rt); }

// The online manager carries the same identity into the lobby.
void MirrorToOnlineManager(Runtime& rt, const LocalPlayerProfile& profile) {
  // The cast gives null both when there is no manager and when the one found is another kind; the
  // names then stay in the local profile only.
  if (auto* nm = dynamic_cast<NetworkManagerSvrsScript*>(NetworkManager(rt))) {
    nm->Name = profile.Name;
    nm->PictureURL = profile.PictureURL;
  }
}

void SaveAndSyncRecord() {
  if (!CloudSave2::instance) return;
  CloudSave2::instance->SaveLiveRecord();
  CloudSave2::instance->Synchronize();
}
}  // namespace

// --- LocalPlayerProfile
LocalPlayerProfile* LocalPlayerProfile::Find(Runtime& runtime) {
  // The profile is looked up on the network manager's object, so it is null when either the object
  // or the component is absent.
  GameObject* o = runtime.Find(NetworkManagerLink::kObjectName);
  return o ? o->GetComponent<LocalPlayerProfile>() : nullptr;
}

// Loads the avatar named by an offline reference, or the empty-slot icon for any other kind. The
// result arrives in the callback, possibly after this call has returned.
void LocalPlayerProfile::CallRemotePlayerPic(const std::string& reference, int index) {
  PictureReference ref = ReadPictureReference(reference);
  if (!ref.IsLocalAvatar()) {
    // Picture downloads come with the social login; until then the empty slot shows.
    Log::Warning("player picture: no download support for '", ref.value, "'");
    ref.value = kEmptyIconName;
  }
  auto handle = AssetLoader::Of(runtime()).LoadAsync<AvatarIcon>(IconAddress(ref.value));
  // The manager's list holds the handle after the local one goes out of scope.
  if (auto* nm = NetworkManager(runtime())) nm->loadedPlayerIconAssets.push_back(HeldAsset::Of(handle));
  Ref<LocalPlayerProfile> self(this);
  handle.OnComplete([self, index](const AssetHandle<AvatarIcon>& h) {
    if (!self || h.Status() != AssetStatus::Succeeded) return;
    // Each successful load is counted, whatever its index; only index -1 places the sprite, and
    // only if an image has been set.
    ++self->picturesShown;
    if (index == -1 && self->ownPictureImage) self->ownPictureImage->sprite = h.Result()->sprite;
  });
}

// --- PlayerNameScript
void PlayerNameScript::Start() {
  if (playerName_txt && CloudSave2::instance && CloudSave2::instance->myCloudDataLudo)
    playerName_txt->text = CloudSave2::instance->myCloudDataLudo->nameClient;
  StartRoutine(CheckName(), "CheckName");
}

// Waits a second before reading the profile, then shows the panel if the name is empty. With no
// profile the panel is hidden, as it is for a player who has a name.
Routine PlayerNameScript::CheckName() {
  co_await WaitSeconds(1.0);
  auto* profile = LocalPlayerProfile::Find(runtime());
  bool ask = profile && profile->Name.empty();
  if (setPlayerNamePanel) setPlayerNamePanel->SetActive(ask);
}

// Empty input changes nothing and leaves the panel open. Otherwise caption, profile and record are
// each updated if present, so a missing one does not stop the others.
void PlayerNameScript::SetPlayerName() {
  if (!playerInputField || playerInputField->text().empty()) return;
  const std::string name = playerInputField->text();
  if (playerName_txt) playerName_txt->text = name;
  if (auto* profile = LocalPlayerProfile::Find(runtime())) {
    profile->Name = name;
    MirrorToOnlineManager(runtime(), *profile);
  }
  if (CloudSave2::instance && CloudSave2::instance->myCloudDataLudo) {
    CloudSave2::instance->myCloudDataLudo->nameClient = name;
    SaveAndSyncRecord();
  }
  if (setPlayerNamePanel) setPlayerNamePanel->SetActive(false);
}

// --- avatar chooser
GameObject* PlayerIconSelection::CreateIcon(Runtime& runtime, const AvatarIcon& icon,
                                            Transform* parent) {
  GameObject* o = runtime.CreateObject(icon.name, parent);
  o->AddComponent<RectTransform>();
  auto* image = o->AddComponent<Image>();
  image->sprite = icon.sprite;
  image->preserveAspect = true;
  auto* button = o->AddComponent<Button>();
  auto* select = o->AddComponent<MainmenuPlayerIconSelect>();
  Ref<MainmenuPlayerIconSelect> ref(select);
  button->onClick.AddListener([ref] {
    if (ref) ref->PlayerSelectIcon();
  });
  return o;
}

// Requests all icons by their label in one load. loaded_ turns true only after a successful load
// has placed them all.
void PlayerIconSelection::Start() {
  auto handle = AssetLoader::Of(runtime()).LoadByLabelAsync<AvatarIcon>(kAvatarIconLabel);
  if (auto* nm = NetworkManager(runtime())) nm->loadedPlayerIconAssets.push_back(HeldAsset::Of(handle));
  Ref<PlayerIconSelection> self(this);
  handle.OnComplete([self](const AssetHandle<AvatarIcon>& h) {
    if (!self || h.Status() != AssetStatus::Succeeded) return;
    int i = 0;
    for (const auto& icon : h.Results()) {
      GameObject* o = CreateIcon(self->runtime(), *icon, self->transform());
      // Icons fill rows from the left. With 5 columns, cells of 150 and spacing 24, the step is
      // 174 and the first column sits at -348, which centres the row on 0. Icon 7 gets column 2,
      // row 1, so x is 0 and y is -24 - 75 - 174 = -273.
      int col = i % self->columns, row = i / self->columns;
      float step = self->cellSize + self->spacing;
      float left = -0.5f * step * static_cast<float>(self->columns - 1);
      o->GetComponent<RectTransform>()->Place({0.5f, 1.0f},
                                              {left + step * static_cast<float>(col),
                                               -self->spacing - self->cellSize * 0.5f - step * static_cast<float>(row)},
                                              {self->cellSize, self->cellSize});
      self->listOfIcons.push_back(icon);
      ++i;
    }
    self->loaded_ = true;
  });
}

// Walks the runtime's whole object list and returns the first match, passing over objects already
// destroyed but still listed.
GameObject* MainmenuPlayerIconSelect::FindInActiveObjectByName(const std::string& name) const {
  for (const auto& o : runtime().objects()) {
    if (!o->destroyed() && o->name == name) return o.get();
  }
  return nullptr;
}

// Marks the pressed icon and stores its object name as the choice. Record and profile are both
// changed before the save, and the header is refreshed last because it reads the icon name back
// from the record.
void MainmenuPlayerIconSelect::PlayerSelectIcon() {
  if (GameObject* frame = FindInActiveObjectByName(kSelectionFrameName)) {
    frame->SetActive(true);
    // One frame serves all icons: moving it under the pressed one takes the mark off the previous
    // choice.
    frame->transform()->SetParent(transform(), false);
    if (auto* rect = frame->GetComponent<RectTransform>()) rect->Stretch();
  }
  const std::string& name = gameObject()->name;
  if (CloudSave2::instance && CloudSave2::instance->myCloudDataLudo)
    CloudSave2::instance->myCloudDataLudo->playerIcon = name;
  if (auto* profile = LocalPlayerProfile::Find(runtime())) {
    profile->PictureURL = OfflinePictureReference(name);
    MirrorToOnlineManager(runtime(), *profile);
  }
  SaveAndSyncRecord();
  // The header shows the new choice at once.
  if (SetPlayerIconOnMainMenu::instance) SetPlayerIconOnMainMenu::instance->SetThePlayerIcon();
}

// --- icon grid
void PlayerIconScript::Start() {
  // A copy whose template has no Image is still added to the list, just without a picture.
  for (const auto& sprite : playerSprites) {
    GameObject* o = runtime().Instantiate(iconTemplate, transform());
    if (auto* image = o->GetComponent<Image>()) image->sprite = sprite;
    playerIcon.push_back(o);
  }
}

// --- header picture
void SetPlayerIconOnMainMenu::OnCreate() {
  // The first header created keeps the role; later ones do not replace it.
  if (!instance) instance = this;
}

void SetPlayerIconOnMainMenu::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SetPlayerIconOnMainMenu::Start() {
  SetThePlayerIcon();
  StartRoutine(SetPlayerIconPicture(), "SetPlayerIconPicture");
}

// Stops a wait already running, so that one request at most is pending; the wait then starts again
// from zero. The name must match the one used in Start.
void SetPlayerIconOnMainMenu::SetPlayerPicInMainMenu() {
  StopRoutine("SetPlayerIconPicture");
  StartRoutine(SetPlayerIconPicture(), "SetPlayerIconPicture");
}

Routine SetPlayerIconOnMainMenu::SetPlayerIconPicture() {
  // Gives up after 26 waits of 0.2 s, about 5.2 s, and requests the picture anyway. An unbound
  // check counts as "not there yet", so the full wait passes.
  for (int waits = 0; !(privateRoomScreenExists && privateRoomScreenExists()) && waits < 26; ++waits)
    co_await WaitSeconds(0.2);
  pictureRequested = true;
  if (auto* profile = LocalPlayerProfile::Find(runtime()))
    profile->CallRemotePlayerPic(profile->PictureURL, -1);
}

void SetPlayerIconOnMainMenu::SetThePlayerIcon() {
  if (!CloudSave2::instance || !CloudSave2::instance->myCloudDataLudo) return;
  std::string address = IconAddress(CloudSave2::instance->myCloudDataLudo->playerIcon);
  auto handle = AssetLoader::Of(runtime()).LoadAsync<AvatarIcon>(address);
  if (auto* nm = NetworkManager(runtime())) nm->loadedPlayerIconAssets.push_back(HeldAsset::Of(handle));
  Ref<SetPlayerIconOnMainMenu> self(this);
  handle.OnComplete([self](const AssetHandle<AvatarIcon>& h) {
    if (!self || h.Status() != AssetStatus::Succeeded) return;
    // The old avatar goes only once its successor has loaded, so a failed load leaves the header
    // as it was.
    if (self->avatarChild) self->runtime().Destroy(self->avatarChild.Get());
    auto icon = h.Result();
    GameObject* o = self->runtime().CreateObject(icon->name, self->transform());
    o->AddComponent<RectTransform>()->Stretch();
    auto* image = o->AddComponent<Image>();
    image->sprite = icon->sprite;
    image->preserveAspect = true;
    // The picture takes no pointer hits, so presses reach what lies beneath it.
    image->raycastTarget = false;
    self->avatarChild = o;
  });
}

}  // namespace ludo
