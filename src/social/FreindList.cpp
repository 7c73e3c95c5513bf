// The social login's widgets: connect button, friend rows and list, the list's
// toggle, the player's social picture and name.
#include "social/FreindList.h"

#include <algorithm>

#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Runtime.h"
#include "platform/services/SocialLogin.h"
#include "social/InvitationAndSharingScript.h"

namespace ludo {
namespace {

bool LoggedIn(Runtime& rt) { return SocialLogin::Of(rt).IsLoggedIn(); }

// Gives null both when there is no network manager and when it is of another type, so callers need
// just one check.
NetworkManagerSvrsScript* OnlineManager(Runtime& rt) {
  return dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(rt));
}

}  // namespace

// --- the connect button

void FBLogInOutButton::OnEnable() {
  // Before Start there is nothing to refresh, as Start sets the text itself. Later enables catch a
  // login or logout that happened while the button was hidden.
  if (started()) UpdateDisplayText();
}

void FBLogInOutButton::Start() {
  // The flag is cleared so that the click and login listeners are added once.
  if (bAddButtonListener) {
    bAddButtonListener = false;
    if (!fbButton) fbButton = gameObject()->GetComponent<Button>();
    Ref<FBLogInOutButton> self(this);
    if (fbButton) fbButton->onClick.AddListener([self] {
      if (self) self->FB_LogInOut();
    });
    if (auto* sharing = InvitationAndSharingScript::Find(runtime())) {
      // Both the sender and the listener's handle are kept, so OnDestroy removes it from the
      // component it was added to and not from one looked up at that time.
      listenedTo_ = sharing;
      listener_ = sharing->OnFbLoggedIn.AddListener([self](bool ok) {
        if (self) self->OnFbLoggedIn(ok);
      });
    }
  }
  UpdateDisplayText();
}

void FBLogInOutButton::OnDestroy() {
  if (listenedTo_ && listener_) listenedTo_->OnFbLoggedIn.RemoveListener(listener_);
}

void FBLogInOutButton::UpdateDisplayText() {
  if (DisplayText) DisplayText->text = LoggedIn(runtime()) ? kDisconnectText : kConnectText;
}

// The button is locked while a request runs. After a login call OnFbLoggedIn unlocks it; after a
// logout the ILogOut wait does. The check for the sharing component comes first, since without it
// nothing would unlock the button again.
void FBLogInOutButton::FB_LogInOut() {
  auto* sharing = InvitationAndSharingScript::Find(runtime());
  if (!sharing) {
    Log::Warning("social: no sharing component; the connect button does nothing");
    return;
  }
  if (fbButton) fbButton->interactable = false;
  if (!LoggedIn(runtime())) {
    sharing->fbLoginCall();
    return;
  }
  sharing->FBLogOut();
  // An earlier wait is stopped so that it cannot unlock the button before the new delay is over.
  StopRoutine("ILogOut");
  StartRoutine(ILogOut(), "ILogOut");
}

Routine FBLogInOutButton::ILogOut() {
  // Waits in real time, so a paused or slowed game clock does not hold the button locked.
  co_await WaitRealSeconds(LogOutDelay);
  if (DisplayText) DisplayText->text = kConnectText;
  if (fbButton) fbButton->interactable = true;
}

void FBLogInOutButton::OnFbLoggedIn(bool success) {
  if (IsRoutineRunning("ILogOut")) return;  // a logout's own wait says when
  if (DisplayText) DisplayText->text = success ? kDisconnectText : kConnectAfterLoginText;
  if (fbButton) fbButton->interactable = true;
}

// --- one friend's row

void FB_FillFriendListTemplate::InsertPlayerData(int inIndex, const std::string& Name, const std::string& url,
                                                 const std::string& inId) {
  // May be called again on the same row. The invite listener is added once and reads Id when
  // pressed, so it invites the friend shown at that time; a running download is cancelled so its
  // picture does not land on the new friend.
  index = inIndex;
  Id = inId;
  if (PlayerName) PlayerName->text = Name;
  if (InviteButton && !inviteListener_) {
    Ref<FB_FillFriendListTemplate> self(this);
    inviteListener_ = InviteButton->onClick.AddListener([self] {
      if (self) self->SendFbInvite();
    });
  }
  download_.Cancel();
  auto* sharing = InvitationAndSharingScript::Find(runtime());
  if (sharing && index >= 0 && index < static_cast<int>(sharing->fBFriendsDataList.size())) {
    const auto& f = sharing->fBFriendsDataList[static_cast<size_t>(index)];
    // The index alone is not enough: the list may have changed since the row was filled, and the
    // Id confirms that the entry is still this friend.
    if (f.Id == Id && f.PicTexture) {
      ShowPicture(f.PicTexture);
      return;
    }
  }
  Ref<FB_FillFriendListTemplate> self(this);
  // Copies are captured because the row's own Id and index may belong to another friend by the
  // time the download ends.
  const std::string id = Id;
  const int at = index;
  download_ = PictureDownloader::Of(runtime()).Download(url, [self, id, at](const PictureResult& r) {
    if (!self) return;
    if (!r.ok()) {
      Log::Warning("social: the picture of friend ", id, " did not download: ", r.message);
      return;
    }
    // Kept with the friend (when the list still holds that friend there), so a
    // new row shows it without another download.
    if (auto* s = InvitationAndSharingScript::Find(self->runtime());
        s && at >= 0 && at < static_cast<int>(s->fBFriendsDataList.size()) &&
        s->fBFriendsDataList[static_cast<size_t>(at)].Id == id)
      s->fBFriendsDataList[static_cast<size_t>(at)].PicTexture = r.texture;
    self->ShowPicture(r.texture);
  });
}

void FB_FillFriendListTemplate::ShowPicture(std::shared_ptr<Texture> texture) {
  if (!Icon || !texture) return;
  Icon->sprite = Sprite::Create(std::move(texture), "Friend" + Id);
  pictureShown_ = true;
}

void FB_FillFriendListTemplate::SendFbInvite() {
  if (auto* sharing = InvitationAndSharingScript::Find(runtime())) sharing->SendFBInvitation({Id});
}

void FB_FillFriendListTemplate::OnDestroy() { download_.Cancel(); }

// --- the list

void FreindList::Start() {
  Ref<FreindList> self(this);
  if (previousPageButton) previousPageButton->onClick.AddListener([self] {
    if (self) self->PreviousPage();
  });
  if (nextPageButton) nextPageButton->onClick.AddListener([self] {
    if (self) self->NextPage();
  });
  BuildRows();
}

FrameNeed FreindList::frameNeed() const {
  auto* sharing = InvitationAndSharingScript::Find(runtime());
  if (!sharing) return FrameNeed::None;
  // Frames are needed while the rows are out of date, and during a login so that the hint can
  // follow it.
  return sharing->friendListChanges() != builtFor_ || sharing->loginUnderWay() ? FrameNeed::Every : FrameNeed::None;
}

void FreindList::LateUpdate() {
  auto* sharing = InvitationAndSharingScript::Find(runtime());
  if (sharing && sharing->friendListChanges() != builtFor_) {
    // A changed list puts other friends on the old page, so the view starts from the first one.
    page = 0;
    BuildRows();
  }
  UpdateHint();
}

// Division rounded up: 23 friends at 10 a page give (23 + 9) / 10 = 3. An empty list still counts
// as one page, and rowsPerPage below 1 is treated as 1.
int FreindList::pageCount() const {
  const int per = std::max(1, rowsPerPage);
  return std::max(1, (noOfFriends + per - 1) / per);
}

void FreindList::NextPage() {
  if (page + 1 >= pageCount()) return;
  ++page;
  BuildRows();
}

void FreindList::PreviousPage() {
  if (page == 0) return;
  --page;
  BuildRows();
}

// Destroys the old rows and creates those of the current page. The friend count is refreshed
// before the page is clamped, since pageCount depends on it: on the third page of 23 friends, a
// list cut to 5 brings page from 2 to 0.
void FreindList::BuildRows() {
  for (const Ref<GameObject>& row : fbFriendList) {
    if (row) runtime().Destroy(row.Get());
  }
  fbFriendList.clear();
  auto* sharing = InvitationAndSharingScript::Find(runtime());
  // Remembers which state of the list these rows show; LateUpdate compares it and would otherwise
  // rebuild on each run. -1 marks rows built without a sharing component.
  builtFor_ = sharing ? sharing->friendListChanges() : -1;
  noOfFriends = sharing ? static_cast<int>(sharing->fBFriendsDataList.size()) : 0;
  page = std::clamp(page, 0, pageCount() - 1);
  const int per = std::max(1, rowsPerPage);
  if (sharing && fbFriendListTemplate) {
    // The end is cut to the list: page 1 with 10 a page and 14 friends covers 10 to 13, placed in
    // slots 0 to 3.
    for (int i = page * per; i < std::min(noOfFriends, (page + 1) * per); ++i) {
      const auto& f = sharing->fBFriendsDataList[static_cast<size_t>(i)];
      GameObject* row = runtime().Instantiate(fbFriendListTemplate, transform());
      const int slot = i - page * per;
      // Slots go down from the top edge: with a height of 80 and a spacing of 10, the first three
      // are at -40, -130 and -220.
      if (auto* rect = row->GetComponent<RectTransform>())
        rect->Place({0.5f, 1.0f}, {0, -rowHeight * 0.5f - static_cast<float>(slot) * (rowHeight + rowSpacing)},
                    {rect->sizeDelta.x, rowHeight});
      // Passes the index in the whole list, not the slot, because the row uses it to look up the
      // friend's stored picture.
      if (auto* fill = row->GetComponent<FB_FillFriendListTemplate>()) fill->InsertPlayerData(i, f.Name, f.PictureUrl, f.Id);
      fbFriendList.emplace_back(row);
    }
  }
  const bool paged = pageCount() > 1;
  if (previousPageButton) {
    previousPageButton->gameObject()->SetActive(paged);
    previousPageButton->interactable = page > 0;
  }
  if (nextPageButton) {
    nextPageButton->gameObject()->SetActive(paged);
    nextPageButton->interactable = page + 1 < pageCount();
  }
  if (pageText) pageText->text = paged ? std::to_string(page + 1) + " / " + std::to_string(pageCount()) : "";
  UpdateHint();
}

// The order of the tests sets the priority: a login under way comes before "not connected", which
// would also be true at that time, and the friend count matters only once logged in.
void FreindList::UpdateHint() {
  if (!hintText) return;
  auto* sharing = InvitationAndSharingScript::Find(runtime());
  std::string hint;
  if (sharing && sharing->loginUnderWay()) {
    hint = kLoadingText;
  } else if (!LoggedIn(runtime())) {
    hint = kNotConnectedText;
  } else if (noOfFriends == 0) {
    hint = kNoFriendsText;
  } else {
    auto* nm = OnlineManager(runtime());
    hint = nm && !nm->PrivateMatchInvitationURL.empty() ? kInviteToRoomText : kInviteToPlayText;
  }
  // The label is written only when the hint differs from the last one, as this runs on each
  // LateUpdate.
  if (hint != hint_) hintText->text = hint_ = hint;
}

// --- the list's toggle

void ShowFriendListInMainMenu::Start() {
  auto* button = gameObject()->GetComponent<Button>();
  if (!button) return;
  Ref<ShowFriendListInMainMenu> self(this);
  button->onClick.AddListener([self] {
    if (self) self->ToggleFriendListDisplay();
  });
}

void ShowFriendListInMainMenu::ToggleFriendListDisplay() {
  // Flips the list's own active flag, which can be on even while a parent hides it.
  if (FriendListUI) FriendListUI->SetActive(!FriendListUI->activeSelf());
}

// --- the player's social picture and name

void SocialProfileView::Start() {
  if (auto* sharing = InvitationAndSharingScript::Find(runtime()); sharing && sharing->usingSocialProfile())
    sharing->CopyProfileToNetworkManager();
}

// Null means that no social picture is to be shown, and makes LateUpdate uncover the menu's own.
std::shared_ptr<Texture> SocialProfileView::Wanted() const {
  auto* sharing = InvitationAndSharingScript::Find(runtime());
  if (!sharing || !sharing->usingSocialProfile()) return nullptr;
  auto* nm = OnlineManager(runtime());
  return nm ? nm->PlayerProfileTexture : nullptr;
}

FrameNeed SocialProfileView::frameNeed() const {
  auto* sharing = InvitationAndSharingScript::Find(runtime());
  // Without the sharing component a frame is still needed while covering, so that LateUpdate can
  // restore the menu's picture.
  if (!sharing) return covering_ ? FrameNeed::Every : FrameNeed::None;
  // While covering, avatars the menu adds later are hidden as they come.
  if (covering_ || sharing->profileChanges() != seenChanges_ || Wanted() != shown_) return FrameNeed::Every;
  return FrameNeed::None;
}

void SocialProfileView::LateUpdate() {
  auto* sharing = InvitationAndSharingScript::Find(runtime());
  if (sharing && sharing->profileChanges() != seenChanges_) {
    seenChanges_ = sharing->profileChanges();
    // The menu's own caption is left alone until a social name has been shown.
    if (nameLabel && (sharing->usingSocialProfile() || nameSocial_)) nameLabel->text = sharing->Name;
    // Updated after the label, so leaving the social profile writes sharing->Name one last time;
    // later changes then leave the label alone until a social profile is in use again.
    nameSocial_ = sharing->usingSocialProfile();
  }
  std::shared_ptr<Texture> wanted = Wanted();
  if (wanted) Cover(wanted);
  else if (covering_) Uncover();
}

// Shows the texture on an overlay inside the picture and hides the picture's other children. It
// runs repeatedly while covering, so the steps below are written to do their work once or to be
// harmless when repeated.
void SocialProfileView::Cover(const std::shared_ptr<Texture>& texture) {
  if (!picture) return;
  Transform* holder = picture->transform();
  if (!overlay_) {
    GameObject* o = runtime().CreateObject("SocialPicture", holder);
    o->AddComponent<RectTransform>()->Stretch();
    auto* image = o->AddComponent<Image>();
    image->preserveAspect = true;
    // Touches pass through the overlay to whatever lies beneath it.
    image->raycastTarget = false;
    overlay_ = o;
  }
  if (!covering_) {
    // Saved on the first pass only; a second save would store 0 and Uncover could not bring the
    // picture back. Transparency is used because deactivating the picture would hide the overlay,
    // its child, as well.
    pictureAlpha_ = picture->color.a;
    picture->color.a = 0.0f;
    covering_ = true;
  }
  overlay_->SetActive(true);
  overlay_->transform()->SetAsLastSibling();
  for (int i = 0; i < holder->childCount(); ++i) {
    GameObject* child = holder->GetChild(i)->gameObject();
    // Children that are already inactive are not recorded, so Uncover does not switch on something
    // the menu had hidden itself.
    if (child == overlay_.Get() || !child->activeSelf()) continue;
    child->SetActive(false);
    hidden_.emplace_back(child);
  }
  // A new sprite is made only for a different texture, not on each pass.
  if (shown_ != texture) {
    overlay_->GetComponent<Image>()->sprite = Sprite::Create(texture, "SocialPicture");
    shown_ = texture;
  }
}

// Undoes Cover in full but keeps the overlay object for next time. Children destroyed in the
// meantime are skipped, and clearing shown_ makes the next Cover set its sprite afresh.
void SocialProfileView::Uncover() {
  if (overlay_) overlay_->SetActive(false);
  if (picture) picture->color.a = pictureAlpha_;
  for (const Ref<GameObject>& child : hidden_) {
    if (child) child->SetActive(true);
  }
  hidden_.clear();
  shown_.reset();
  covering_ = false;
}

}  // namespace ludo
