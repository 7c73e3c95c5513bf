#pragma once
// The player's name and picture outside a match.
//
// Picture reference: the kind ("Offline" or "Online"), the separator
// "SpLitFr0mH3r#", then the value: an avatar icon's name (which is its asset
// address once the copy suffix is removed) or a picture's web address.
// "OfflineSpLitFr0mH3r#Empty_BG_UI_Icon" is the empty-slot picture.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/SpriteLibrary.h"
#include "platform/scene/Component.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Widgets.h"

namespace ludo {

inline constexpr const char* kPictureSeparator = "SpLitFr0mH3r#";
inline constexpr const char* kPictureOffline = "Offline";
inline constexpr const char* kPictureOnline = "Online";
inline constexpr const char* kAvatarIconLabel = "playericon";
inline constexpr const char* kEmptyIconName = "Empty_BG_UI_Icon";
inline constexpr const char* kSelectionFrameName = "SelectionFrame";

struct PictureReference {
  std::string kind;   // first part; empty when the text had none
  std::string value;  // second part
  bool IsLocalAvatar() const { return kind == kPictureOffline; }
};
// Splits on the separator, dropping empty parts.
PictureReference ReadPictureReference(std::string_view reference);
std::string OfflinePictureReference(std::string_view iconName);
// The asset address of an icon name: the copy suffix "(Clone)" and the icon's own
// closing parenthesis removed, so "IconsButton (150)(Clone)" and "IconsButton (150)"
// both give "IconsButton (150", and "Empty_BG_UI_Icon" stays as it is.
std::string IconAddress(std::string_view iconName);

// The local player's identity as the client network manager holds it (on the
// "NetworkManagerSvrs" object): `Name`, `PictureURL`, `playerLevel`. Offline, the
// title scene fills them from the record (the stand-in for the social login).
class LocalPlayerProfile : public Component {
 public:
  std::string Name;
  std::string PictureURL;
  int playerLevel = 0;
  // Where the player's own picture (index -1) is shown: the menu header sets it.
  Ref<Image> ownPictureImage;

  // Shows the picture of a reference: index -1 is the player's own (the header).
  // Offline references load the avatar asset (the handle joins the network
  // manager's icon handles); online ones need a picture download.
  void CallRemotePlayerPic(const std::string& reference, int index);
  static LocalPlayerProfile* Find(Runtime& runtime);
  int picturesShown = 0;  // completed picture deliveries
};

// Name caption, entry and the panel asking for a name.
class PlayerNameScript : public Component {
 public:
  Text* playerName_txt = nullptr;
  InputField* playerInputField = nullptr;
  GameObject* setPlayerNamePanel = nullptr;

  void Start() override;
  void SetPlayerName();

 private:
  Routine CheckName();
};

// The avatar chooser: every "playericon" asset as a pressable copy under it, laid
// out in a grid (`columns`, `cellSize`, `spacing`; canvas units).
class PlayerIconSelection : public Component {
 public:
  std::vector<std::shared_ptr<AvatarIcon>> listOfIcons;
  int columns = 5;
  float cellSize = 150.0f;
  float spacing = 24.0f;

  void Start() override;
  bool loaded() const { return loaded_; }
  // Builds one pressable icon (also used by PlayerIconScript's default template).
  static GameObject* CreateIcon(Runtime& runtime, const AvatarIcon& icon, Transform* parent);

 private:
  bool loaded_ = false;
};

class MainmenuPlayerIconSelect : public Component {
 public:
  void PlayerSelectIcon();
  // An object of exactly that name, shown or hidden; null when absent.
  GameObject* FindInActiveObjectByName(const std::string& name) const;
};

// An icon grid made from a list of pictures: one copy of `iconTemplate` per image.
class PlayerIconScript : public Component {
 public:
  Template iconTemplate;
  std::vector<std::shared_ptr<Sprite>> playerSprites;
  std::vector<GameObject*> playerIcon;
  void Start() override;
};

// The player's own picture in the menu header.
class SetPlayerIconOnMainMenu : public Component {
 public:
  static inline SetPlayerIconOnMainMenu* instance = nullptr;
  // Whether the private-room screen exists yet (bound by the online layer).
  std::function<bool()> privateRoomScreenExists;
  Ref<GameObject> avatarChild;  // the avatar created by SetThePlayerIcon

  void OnCreate() override;
  void Start() override;
  void OnDestroy() override;
  void SetPlayerPicInMainMenu();
  void SetThePlayerIcon();
  bool pictureRequested = false;

 private:
  Routine SetPlayerIconPicture();
};

}  // namespace ludo
