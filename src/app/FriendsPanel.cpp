// The friends panel of the main menu: widgets and bindings only.
#include "app/FriendsPanel.h"

#include <string>

#include "app/AppArt.h"
#include "app/UiKit.h"
#include "frontend/PlayerProfile.h"
#include "frontend/ShowPrivateRoom.h"
#include "frontend/SpriteLibrary.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/scene/GameObject.h"
#include "progression/CloudSave2.h"
#include "social/FreindList.h"

namespace ludo::app {
namespace {

using namespace ui;
const Color kTile{0.93f, 0.95f, 0.99f, 1};
const Color kMuted{0.45f, 0.48f, 0.56f, 1};
const Color kSocialBlue{0.26f, 0.40f, 0.70f, 1};
constexpr float kListWidth = 900;
constexpr float kRowHeight = 150;
constexpr float kRowSpacing = 14;
constexpr int kRowsPerPage = 5;

// The record's avatar and name under the social ones (shown when the panel opens).
void ShowRecordProfile(Image* picture, Text* name) {
  auto* save = CloudSave2::instance;
  if (!save || !save->myCloudDataLudo) return;
  if (picture) picture->sprite = SpriteLibrary::Standard().Get(IconAddress(save->myCloudDataLudo->playerIcon));
  if (name) name->text = save->myCloudDataLudo->nameClient;
}

// One friend: the picture (the empty-slot icon until it arrives), the name, Invite.
Template FriendRowTemplate() {
  return Template{"FriendRow", [](GameObject& row) {
    Runtime& rt = row.runtime();
    row.AddComponent<RectTransform>()->Place({0.5f, 1}, {0, 0}, {kListWidth, kRowHeight});
    auto* back = row.AddComponent<Image>();
    back->color = kTile;
    back->cornerRadius = 40;
    back->raycastTarget = false;
    Transform* r = row.transform();
    auto* fill = row.AddComponent<FB_FillFriendListTemplate>();
    fill->Icon = Picture(rt, "FriendPicture", r, {0, 0.5f}, {90, 0}, {116, 116}, kEmptyIconName);
    fill->PlayerName = Label(rt, "FriendName", r, {0, 0.5f}, {390, 0}, {400, 80}, "", 46, Palette::Ink, true,
                             TextAnchor::MiddleLeft);
    fill->InviteButton = TextButton(rt, "FriendInviteButton", r, {1, 0.5f}, {-135, 0}, {230, 100}, "Invite",
                                    Palette::Seat[1], nullptr, 44);
  }};
}

}  // namespace

GameObject* BuildFriendsPanel(Runtime& rt, Transform* canvas) {
  auto* root = Stretched(rt, "FriendsPanel", canvas);
  // The card lies on the shade, so a tap on the card's own space is the shade's too.
  Image* dim = ModalDim(rt, "FriendsPanelDim", root->transform());
  const Vector2 size{1000, 1560};
  auto* card = Panel(rt, "FriendsPanelCard", dim->transform(), {0.5f, 0.5f}, {0, 0}, size, Palette::Card, 60);
  Transform* c = card->transform();
  Label(rt, "FriendsPanelTitle", c, {0.5f, 1}, {0, -95}, {size.x - 80, 110}, "Friends", 72, Palette::Navy, true);

  // Who is playing, and the connect button.
  auto* me = Panel(rt, "FriendsProfileTile", c, {0.5f, 1}, {0, -265}, {kListWidth, 180}, kTile, 50);
  Transform* m = me->transform();
  auto* picture = Node(rt, "FriendsProfilePicture", m, {0, 0.5f}, {95, 0}, {140, 140})->AddComponent<Image>();
  picture->preserveAspect = true;
  picture->raycastTarget = false;
  auto* name = Label(rt, "FriendsProfileName", m, {0, 0.5f}, {365, 0}, {380, 80}, "", 48, Palette::Ink, true,
                     TextAnchor::MiddleLeft);
  auto* connect = TextButton(rt, "FbLogInOutButton", m, {1, 0.5f}, {-165, 0}, {290, 110},
                             FBLogInOutButton::kConnectText, kSocialBlue, nullptr, 42);
  connect->gameObject()->AddComponentWith<FBLogInOutButton>([&](FBLogInOutButton& b) {
    b.DisplayText = connect->transform()->Find("Text")->gameObject()->GetComponent<Text>();
    b.fbButton = connect;
  });
  rt.CreateObject("FriendsProfileView")->AddComponentWith<SocialProfileView>([&](SocialProfileView& v) {
    v.picture = picture;
    v.nameLabel = name;
  });

  // The friends, a page at a time.
  auto* hint = Label(rt, "FriendListHint", c, {0.5f, 1}, {0, -420}, {kListWidth, 100}, "", 38, kMuted);
  const float listHeight = kRowsPerPage * kRowHeight + (kRowsPerPage - 1) * kRowSpacing;
  auto* list = Node(rt, "FriendListContent", c, {0.5f, 1}, {0, -500 - listHeight * 0.5f}, {kListWidth, listHeight});
  auto* previous = TextButton(rt, "FriendListPreviousButton", c, {0.5f, 0}, {-300, 275}, {160, 100}, "<",
                              Palette::Purple, nullptr, 56);
  auto* next = TextButton(rt, "FriendListNextButton", c, {0.5f, 0}, {300, 275}, {160, 100}, ">", Palette::Purple,
                          nullptr, 56);
  auto* page = Label(rt, "FriendListPageText", c, {0.5f, 0}, {0, 275}, {300, 80}, "", 42, Palette::Ink, true);
  list->AddComponentWith<FreindList>([&](FreindList& l) {
    l.fbFriendListTemplate = FriendRowTemplate();
    l.rowsPerPage = kRowsPerPage;
    l.rowHeight = kRowHeight;
    l.rowSpacing = kRowSpacing;
    l.hintText = hint;
    l.previousPageButton = previous;
    l.nextPageButton = next;
    l.pageText = page;
  });
  previous->gameObject()->SetActive(false);
  next->gameObject()->SetActive(false);

  Ref<GameObject> ref(root);
  TextButton(rt, "FriendsPanelCloseButton", c, {0.5f, 0}, {0, 120}, {420, 120}, "Done", Palette::Green, [ref] {
    if (ref) ref->SetActive(false);
  });
  root->SetActive(false);

  // The ways in: the main menu's button, and the private room's (invites carry the room).
  ShowRecordProfile(picture, name);
  Ref<Image> pictureRef(picture);
  Ref<Text> nameRef(name);
  auto opens = [&](Button* button) {
    button->gameObject()->AddComponent<ShowFriendListInMainMenu>()->FriendListUI = root;
    button->onClick.AddListener([pictureRef, nameRef] { ShowRecordProfile(pictureRef.Get(), nameRef.Get()); });
  };
  if (GameObject* mainUI = rt.Find("MainMenuUI"))
    opens(TextButton(rt, "FriendsButton", mainUI->transform(), {0.5f, 0.19f}, {0, 0}, {440, 110}, "Friends",
                     kSocialBlue, nullptr, 50));
  if (GameObject* room = rt.Find("CreateLobby_panel"))
    opens(TextButton(rt, "RoomInviteFriendsButton", room->transform(), {0.5f, 0}, {0, 412}, {560, 84},
                     "Invite friends", kSocialBlue, nullptr, 44));
  // The header and the room choice: the social picture over the avatar (and in
  // the header the social name over the record's).
  GameObject* headerPicture = rt.Find("PlayerPicture");
  GameObject* headerName = rt.Find("PlayerNameText");
  if (headerPicture && headerName) {
    headerPicture->AddComponentWith<SocialProfileView>([&](SocialProfileView& v) {
      v.picture = headerPicture->GetComponent<Image>();
      v.nameLabel = headerName->GetComponent<Text>();
    });
  }
  if (GameObject* roomPicture = rt.Find("PlayerIconUI")) {
    roomPicture->AddComponentWith<SocialProfileView>(
        [&](SocialProfileView& v) { v.picture = roomPicture->GetComponent<Image>(); });
  }
  // The room's seats show a web picture (a social login's) once the manager has it.
  GameObject* roomScreen = rt.Find("PrivateRoomScreen");
  if (ShowPrivateRoom* screen = roomScreen ? roomScreen->GetComponent<ShowPrivateRoom>() : nullptr;
      screen && !screen->seatTexture) {
    Runtime* r = &rt;
    screen->seatTexture = [r](int seat) -> std::shared_ptr<Texture> {
      auto* nm = dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(*r));
      if (!nm || seat < 0) return nullptr;
      const auto at = static_cast<size_t>(seat);
      if (at < nm->OtherPlayersProfileTexture.size() && nm->OtherPlayersProfileTexture[at])
        return nm->OtherPlayersProfileTexture[at];
      // Our own seat before the room's profiles come: the picture the header shows.
      const bool own = at < nm->PlayerProfilesInfoes.size() && nm->PlayerProfilesInfoes[at].PictureURL == nm->PictureURL;
      return own && ReadPictureReference(nm->PictureURL).kind == kPictureOnline ? nm->PlayerProfileTexture : nullptr;
    };
  }
  return root;
}

}  // namespace ludo::app
