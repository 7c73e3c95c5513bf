#pragma once
// The social login's widgets: the connect/disconnect button, the friend list
// with one row per friend (picture, name, invite button), the button that shows
// the list, and the player's own social picture and name over the menu's.
//
// Each finds the runtime's sharing component (InvitationAndSharingScript::Find)
// when it needs it; without one, the button and the list do nothing but log.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/services/PictureDownloads.h"
#include "platform/ui/Widgets.h"

namespace ludo {

class InvitationAndSharingScript;

// The connect/disconnect button on its own object. A click makes it
// unpressable until the outcome: logged out, it starts the login; logged in, it
// logs out and, LogOutDelay seconds later, reads "CONNECT" and is pressable.
class FBLogInOutButton : public Component {
 public:
  static constexpr const char* kConnectText = "CONNECT";
  static constexpr const char* kConnectAfterLoginText = "Connect";  // after a failed login
  static constexpr const char* kDisconnectText = "Disconnect";

  Text* DisplayText = nullptr;
  bool bAddButtonListener = true;  // binds the button at its first start
  Button* fbButton = nullptr;      // the button on this object (taken at the first start)
  double LogOutDelay = 2.0;        // real seconds

  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;
  void FB_LogInOut();
  void OnFbLoggedIn(bool success);
  // "Disconnect" while a user is logged in, else "CONNECT".
  void UpdateDisplayText();

 private:
  Routine ILogOut();
  Ref<InvitationAndSharingScript> listenedTo_;
  int listener_ = 0;
};

// One friend's row: the picture (downloaded into the friend's PicTexture the
// first time), the name and the invite button.
class FB_FillFriendListTemplate : public Component {
 public:
  Image* Icon = nullptr;
  Text* PlayerName = nullptr;
  Button* InviteButton = nullptr;
  std::string Id;
  int index = -1;  // in the sharing component's fBFriendsDataList

  // Shows the friend: a picture already downloaded, or a download of `url`
  // (an error leaves the row's icon as it is).
  void InsertPlayerData(int index, const std::string& Name, const std::string& url, const std::string& inId);
  // SendFBInvitation to this friend alone.
  void SendFbInvite();
  void OnDestroy() override;
  bool pictureShown() const { return pictureShown_; }

 private:
  void ShowPicture(std::shared_ptr<Texture> texture);
  PictureDownload download_;
  int inviteListener_ = 0;
  bool pictureShown_ = false;
};

// The friend list: a copy of fbFriendListTemplate per friend of the sharing
// component's list, in its order, rowsPerPage at a time, stacked from the top.
// It follows the list: a new list (or a logout) rebuilds the rows.
class FreindList : public Component {
 public:
  static constexpr const char* kNotConnectedText = "Connect to see your friends who play Pawnix.";
  static constexpr const char* kLoadingText = "Loading your friends...";
  static constexpr const char* kNoFriendsText = "None of your friends plays Pawnix yet.";
  static constexpr const char* kInviteToPlayText = "Invite asks a friend to play. Make a room first to bring them into it.";
  static constexpr const char* kInviteToRoomText = "Invite sends your room to a friend.";

  Template fbFriendListTemplate;  // a row: it holds a FB_FillFriendListTemplate
  std::vector<Ref<GameObject>> fbFriendList;  // the rows shown
  int noOfFriends = 0;
  int rowsPerPage = 5;
  float rowHeight = 150.0f;
  float rowSpacing = 14.0f;
  // Optional: what the list shows about itself, and its page buttons and caption.
  Text* hintText = nullptr;
  Button* previousPageButton = nullptr;
  Button* nextPageButton = nullptr;
  Text* pageText = nullptr;
  int page = 0;

  void Start() override;
  void LateUpdate() override;
  FrameNeed frameNeed() const override;
  void BuildRows();
  void NextPage();
  void PreviousPage();
  int pageCount() const;

 private:
  void UpdateHint();
  int builtFor_ = -1;  // the sharing component's friendListChanges the rows show
  std::string hint_;
};

// Each click of the button on its own object shows or hides FriendListUI.
class ShowFriendListInMainMenu : public Component {
 public:
  Ref<GameObject> FriendListUI;
  void Start() override;
  void ToggleFriendListDisplay();
};

// The player's social picture and name over a menu's own: while the identity is
// the social login's, `picture` is covered by the network manager's own picture
// (its sprite is faded and its other children hidden meanwhile) and `nameLabel`
// reads the identity's name; afterwards both are given back. When its scene
// starts it copies the identity into the network manager (a scene built from the
// record may have replaced it).
class SocialProfileView : public Component {
 public:
  Image* picture = nullptr;
  Text* nameLabel = nullptr;

  void Start() override;
  void LateUpdate() override;
  FrameNeed frameNeed() const override;
  bool showingSocialPicture() const { return covering_; }

 private:
  void Cover(const std::shared_ptr<Texture>& texture);
  void Uncover();
  std::shared_ptr<Texture> Wanted() const;
  Ref<GameObject> overlay_;
  std::shared_ptr<Texture> shown_;
  std::vector<Ref<GameObject>> hidden_;
  float pictureAlpha_ = 1.0f;
  bool covering_ = false;
  bool nameSocial_ = false;
  int seenChanges_ = -1;
};

}  // namespace ludo
