// The network manager's seat pictures.
//
// Rules held here:
// - A reference is "Offline" or "Online", "SpLitFr0mH3r#", then an avatar name
//   or a web address. Online pictures are downloaded (PictureDownloader); avatars
//   are loaded through `loadAvatarPicture` at their trimmed address.
// - Whatever goes wrong (a failed download, bytes that are not a picture, an
//   unknown avatar, a reference that does not split) the seat shows
//   FallbackPictureIcon and still counts as done, so the lobby's wait for the
//   pictures ends. The empty-slot picture and the local player's own picture
//   (index -1) never count.
// - A seat counts at most once per profile list (ResetProfilePictureCount), and
//   a result that arrives for a request since replaced is dropped.
#include <string_view>

#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"

namespace ludo {

namespace {
constexpr std::string_view kPictureSeparator = "SpLitFr0mH3r#";
constexpr std::string_view kOfflinePicture = "Offline";
constexpr std::string_view kEmptySlotPicture = "Empty_BG_UI_Icon";

std::vector<std::string> SplitOnSeparator(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t at = text.find(kPictureSeparator, start);
    const size_t end = at == std::string_view::npos ? text.size() : at;
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    if (at == std::string_view::npos) break;
    start = at + kPictureSeparator.size();
  }
  return parts;
}
}  // namespace

std::string NetworkManagerSvrsScript::AvatarIconAddress(std::string_view name) {
  // Trimming every trailing character of " (Clone)" one by one would also eat the
  // end of names such as "Empty_BG_UI_Icon"; the suffix goes as a whole, then the
  // icon's own closing parenthesis.
  auto trimSpaces = [&] {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  };
  for (trimSpaces(); name.ends_with("(Clone)"); trimSpaces()) name.remove_suffix(7);
  if (name.ends_with(")")) name.remove_suffix(1);
  trimSpaces();
  return std::string(name);
}

void NetworkManagerSvrsScript::CallRemotePlayerPic(const std::string& url, int index) {
  if (index < -1 || index >= netcaps::kSeats) {
    Log::Error("online: no seat ", index, " for a picture");
    return;
  }
  if (index >= 0) {
    if (static_cast<int>(OtherPlayersPictureRefs.size()) <= index) OtherPlayersPictureRefs.resize(index + 1);
    if (static_cast<int>(OtherPlayersProfileTexture.size()) <= index) OtherPlayersProfileTexture.resize(index + 1);
    OtherPlayersPictureRefs[index] = url;
  }
  PictureSlot& slot = Slot(index);
  if (slot.reference == url && (slot.pending || slot.done)) {
    // The same picture again (a profile list sent once more): no new load.
    slot.listed = true;
    CountIfDone(index);
    return;
  }
  CancelPicture(slot);
  slot.reference = url;
  slot.serial = ++pictureSerial_;
  slot.pending = true;
  slot.done = false;
  slot.listed = true;
  slot.counted = false;
  slot.counts = index >= 0;
  const uint64_t serial = slot.serial;

  const std::vector<std::string> parts = SplitOnSeparator(url);
  const std::string kind = parts.empty() ? std::string() : parts[0];
  const std::string value = parts.size() > 1 ? parts[1] : std::string();
  if (kind == kOfflinePicture && !value.empty()) {
    if (value == kEmptySlotPicture) {
      slot.counts = false;
      LoadAvatarInto(index, serial, value, false);
    } else {
      LoadAvatarInto(index, serial, AvatarIconAddress(value), true);
    }
    return;
  }
  if (value.empty()) {
    Log::Warning("online: the picture reference '", url.substr(0, 80), "' of seat ", index, " does not split");
    LoadAvatarInto(index, serial, FallbackPictureIcon, false);
    return;
  }
  Ref<NetworkManagerSvrsScript> self(this);
  slot.download = PictureDownloader::Of(runtime()).Download(value, [self, index, serial](const PictureResult& r) {
    if (self) self->PictureDownloaded(index, serial, r);
  });
}

void NetworkManagerSvrsScript::PictureDownloaded(int index, uint64_t serial, const PictureResult& result) {
  if (Slot(index).serial != serial || !Slot(index).pending) return;
  if (result.ok()) {
    PictureArrived(index, serial, result.texture);
    return;
  }
  Log::Warning("online: the picture of seat ", index, " did not download (", result.message, "); showing ",
               FallbackPictureIcon);
  LoadAvatarInto(index, serial, FallbackPictureIcon, false);
}

void NetworkManagerSvrsScript::LoadAvatarInto(int index, uint64_t serial, const std::string& address,
                                              bool fallbackOnFail) {
  if (!loadAvatarPicture) {
    Log::Warning("online: no avatar loader bound; seat ", index, " shows no picture");
    PictureArrived(index, serial, nullptr);
    return;
  }
  Ref<NetworkManagerSvrsScript> self(this);
  auto done = [self, index, serial, address, fallbackOnFail](std::shared_ptr<Texture> texture) {
    if (!self) return;
    if (!texture && fallbackOnFail && address != self->FallbackPictureIcon) {
      Log::Warning("online: no avatar '", address, "' for seat ", index, "; showing ", self->FallbackPictureIcon);
      if (self->Slot(index).serial == serial) self->LoadAvatarInto(index, serial, self->FallbackPictureIcon, false);
      return;
    }
    self->PictureArrived(index, serial, std::move(texture));
  };
  HeldAsset held;
  try {
    held = loadAvatarPicture(address, done);
  } catch (const std::exception& e) {
    Log::Error("online: the avatar '", address, "' could not be loaded: ", e.what());
    PictureArrived(index, serial, nullptr);
    return;
  }
  if (index >= 0) {
    loadedAssets.push_back(held);
  } else {
    loadedPlayerIconAssets.push_back(held);
  }
  if (Slot(index).serial == serial && Slot(index).pending) Slot(index).asset = held;
}

void NetworkManagerSvrsScript::PictureArrived(int index, uint64_t serial, std::shared_ptr<Texture> texture) {
  PictureSlot& slot = Slot(index);
  if (slot.serial != serial || !slot.pending) return;
  slot.pending = false;
  slot.done = true;
  slot.download = {};
  slot.asset = {};
  if (index < 0) {
    if (!texture) return;  // the old picture stays
    PlayerProfileTexture = std::move(texture);
    ++PlayerProfileTextureChanged;
    if (onPlayerProfileTextureChanged) onPlayerProfileTextureChanged();
    return;
  }
  if (static_cast<int>(OtherPlayersProfileTexture.size()) <= index) OtherPlayersProfileTexture.resize(index + 1);
  OtherPlayersProfileTexture[index] = std::move(texture);
  CountIfDone(index);
}

void NetworkManagerSvrsScript::CountIfDone(int index) {
  PictureSlot& slot = Slot(index);
  if (index < 0 || !slot.done || !slot.counts || !slot.listed || slot.counted) return;
  slot.counted = true;
  ++PlayerProfilesDataLoadedCount;
}

void NetworkManagerSvrsScript::ResetProfilePictureCount() {
  PlayerProfilesDataLoadedCount = 0;
  for (int i = 0; i < netcaps::kSeats; ++i) {
    Slot(i).listed = false;
    Slot(i).counted = false;
  }
}

void NetworkManagerSvrsScript::CancelPicture(PictureSlot& slot) {
  slot.download.Cancel();
  slot.download = {};
  if (slot.asset.isValid && slot.asset.isValid() && slot.asset.release) slot.asset.release();
  slot.asset = {};
  slot.pending = false;
}

void NetworkManagerSvrsScript::ClearIconTextureInMemorry(bool bClosing) {
  OtherPlayersProfileTexture.clear();
  for (int i = 0; i < netcaps::kSeats; ++i) {
    CancelPicture(Slot(i));
    Slot(i) = PictureSlot{};
  }
  if (bClosing) {
    CancelPicture(Slot(-1));
    Slot(-1) = PictureSlot{};
    PlayerProfileTexture.reset();
  }
}

int NetworkManagerSvrsScript::picturesLoading() const {
  int n = 0;
  for (const PictureSlot& s : pictures_) n += s.pending ? 1 : 0;
  return n;
}

}  // namespace ludo
