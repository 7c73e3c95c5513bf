// One seat's arsenal, selection and ready model. See SeatRockets.h for the
// counting rules.
#include "powerups/SeatRockets.h"

#include <algorithm>
#include <cmath>

#include "match/LudoGameMode.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"
#include "powerups/RocketArt.h"
#include "powerups/RocketButtons.h"
#include "powerups/RocketController.h"
#include "powerups/RocketKinds.h"
#include "powerups/RocketLink.h"
#include "powerups/RocketsScripts.h"
#include "seats/PlayerScript.h"

namespace ludo {
namespace {

// True for an empty string too, since all_of holds on an empty range, so InitializeRockets stops
// before parsing either way.
bool Blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Gives a usable table even without a match, so callers need no null check. The per-seat arrays in
// it are unguarded: check the seat index against kSeatCount before indexing, as LoadRocket and
// MakeStand do.
const LudoSpawnPointData& PlacesOf(const LudoGameMode* gm) {
  return gm && gm->ludoSpawnPointData ? *gm->ludoSpawnPointData : LudoSpawnPointData::Default();
}

}  // namespace

// ---------------------------------------------------------------- queries

PlayerScript* SeatRockets::seat() const { return gameObject()->GetComponent<PlayerScript>(); }

LudoGameMode* SeatRockets::Match() const {
  PlayerScript* s = seat();
  return s ? s->_ludoGameMode : nullptr;
}

NetworkManagerLink* SeatRockets::Stock() const {
  LudoGameMode* gm = Match();
  return gm ? gm->NMSvrScript : nullptr;
}

// The cache is mutable so that const queries such as MayAim and Link can fill it. While none is
// held, each call looks again, so a controller that appears later is still found.
RocketController* SeatRockets::Controller() const {
  if (!controller_) controller_ = RocketController::Of(runtime());
  return controller_.Get();
}

int SeatRockets::SeatIndex() const {
  PlayerScript* s = seat();
  return s ? s->_PlayerIndex : -1;
}

// Also true when the match or the seat controller is missing; callers that need either one must
// test for it themselves.
bool SeatRockets::PlayedHere() const {
  LudoGameMode* gm = Match();
  PlayerScript* s = seat();
  return !gm || !s || gm->IsPlayedHere(*s);
}

// Null for another player's seat as well, so a selection received from the network is not sent out
// again by the replica that applies it.
RocketLink* SeatRockets::Link() const {
  LudoGameMode* gm = Match();
  RocketController* c = Controller();
  if (!gm || !gm->bOnline || !c || !c->link || !PlayedHere()) return nullptr;
  return c->link;
}

// Uses find rather than operator[], so asking about an unknown index does not add an empty entry
// to the arsenal.
int SeatRockets::CountOf(int index) const {
  auto it = RocketsAvailable.find(index);
  return it == RocketsAvailable.end() ? 0 : it->second.NumberOfRockets;
}

bool SeatRockets::MayAim(const RocketsScripts& rocket) const {
  if (!rocket.touchable() || CountOf(rocket.RocketsAvailableIndex) <= 0) return false;
  LudoGameMode* gm = Match();
  if (gm && !gm->bOnline) {
    // Every seat spends from the one stock: what is left after the rockets already
    // on their way.
    NetworkManagerLink* nm = Stock();
    RocketController* c = Controller();
    // The stock falls only when a rocket bursts (RocketBlasted), so those in the air must be taken
    // off here. With 2 left in the stock and 2 flying from other seats, left is 0 and the aim is
    // refused, although this seat's entry still says 2.
    const int left = (nm ? nm->RocketCount(rocket.RocketsKey) : CountOf(rocket.RocketsAvailableIndex)) -
                     (c ? c->InFlight(rocket.RocketsKey) : 0);
    if (left <= 0) return false;
  }
  // Online the seat's own count is enough: touchable() above already refuses a second aim while
  // its one ready rocket is being aimed or flying.
  return true;
}

bool SeatRockets::IsBoardPoint(const Vector3& p) {
  // The board's floor is 184 units square round (1.75, -5) with its top at 38.5.
  constexpr float kReach = 100.0f;
  // The floor reaches 92 units from its centre, so a reach of 100 leaves 8 units of margin on each
  // side: x from -98.25 to 101.75, z from -105 to 95.
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::abs(p.x - 1.75f) <= kReach &&
         std::abs(p.z + 5.0f) <= kReach && p.y >= 0.0f && p.y <= 200.0f;
}

// ---------------------------------------------------------------- lifecycle

void SeatRockets::Start() {
  PlayerScript* s = seat();
  if (!s) {
    Log::Warning("rockets: ", gameObject()->name, " has no seat controller");
    return;
  }
  // Wrapping twice would make inner point at this same wrapper, and every forwarded call would
  // then recurse without end. The old control must be stored in inner before it is replaced.
  if (s->throwControl != &throwControl_) {
    throwControl_.owner = this;
    throwControl_.inner = s->throwControl;
    s->throwControl = &throwControl_;
  }
  // Online a seat placed before its player is known (a rejoin places every seat
  // empty) would take the local player's seat for another's: it is built when it
  // is bound (InitializeRockets from the online set-up).
  LudoGameMode* gm = Match();
  const bool awaitsItsPlayer = gm && gm->bOnline && !s->playerObject.Get();
  if (bInitializeOnStart && !awaitsItsPlayer) InitializeRockets();
}

void SeatRockets::OnDestroy() {
  RemoveRockets();
  RemoveRocketsIcons();
  // The buttons are children of the match's RocketUIParent, not of the seat, so they would outlive
  // it. An entry is null while its icon has not arrived.
  for (auto& [index, button] : RocketIcons)
    if (button && !button->destroyed()) runtime().Destroy(button);
  RocketIcons.clear();
  // Put back only while this wrapper is still the installed one; a control set by someone else
  // later is left in place.
  if (PlayerScript* s = seat(); s && s->throwControl == &throwControl_) s->throwControl = throwControl_.inner;
}

// ---------------------------------------------------------------- the arsenal

void SeatRockets::InitializeRockets() {
  LudoGameMode* gm = Match();
  PlayerScript* s = seat();
  // The flag is set only once match and seat are both known, so a call that comes too early can be
  // repeated. After that even an empty arsenal counts as built.
  if (initialised_ || !gm || !s) return;
  initialised_ = true;
  const bool remote = gm->bOnline && !PlayedHere();
  std::string text;
  if (remote) {
    text = s->RocketsAvailable;  // the "Rockets" resource that player sent
  } else if (NetworkManagerLink* nm = Stock()) {
    // The stock is written in the same string form another player's resource has, so one parser
    // serves both cases. Without a stock the text stays empty and nothing is built.
    text = BuildArsenalString(nm->MyRocketsInfo);
  }
  if (Blank(text)) return;
  std::vector<ArsenalEntry> entries = ParseArsenalString(text);
  if (entries.empty()) return;
  int ready = -1;
  for (const ArsenalEntry& e : entries) {
    RocketsAvailable[e.index] = PlayersRocketObjectInfo(e.count, e.key);
    // A kind with none left gets no button; another player's seat shows no buttons here.
    if (!remote && e.count > 0) LoadRocketIcons(e.index, e.key);
    // The first usable entry wins. With counts 0 and 3, a seat played here readies the second kind
    // and gets a button for that one only; a remote seat readies the first, because its count is
    // not tracked here.
    if (ready < 0 && (remote || e.count > 0)) ready = e.index;
  }
  // Made before the model is requested, so that SetReady has a stand to show when the model is
  // delivered. Until then it is hidden.
  MakeStand();
  if (ready >= 0) LoadRocket(RocketsAvailable[ready].RocketKey, ready);
  // All seats share this parent, so the check keeps it to a single menu updater.
  if (!remote && gm->RocketUIParent && !gm->RocketUIParent->GetComponent<RocketSelectionMenuUpdate>())
    gm->RocketUIParent->AddComponent<RocketSelectionMenuUpdate>();
}

void SeatRockets::LoadRocketIcons(int index, const std::string& key) {
  if (RocketIcons.count(index)) return;  // one button per arsenal index
  const RocketAndIconPaths* paths = RocketAndIconAddresses::Default().Find(key);
  if (!paths) {
    Log::Warning("rockets: no icon for '", key, "'");
    return;
  }
  // The null entry also reserves the index: the count() test above sees it, so a second call
  // during the load starts no second button.
  RocketIcons[index] = nullptr;  // made when the icon arrives
  AssetHandle<Sprite> h = AssetLoader::Of(runtime()).LoadAsync<Sprite>(paths->IconAddress);
  iconHandles_.push_back(h);
  // The load can finish after the seat is gone, so the callback holds this reference and not a
  // bare `this`, and tests it first.
  Ref<SeatRockets> alive(this);
  h.OnComplete([alive, index](const AssetHandle<Sprite>& done) {
    SeatRockets* self = alive.Get();
    if (!self || !done.Result()) return;
    LudoGameMode* gm = self->Match();
    if (!gm || !gm->RocketUIParent) return;  // no match screen: no buttons
    const Template tpl = gm->RocketIconUIButton ? gm->RocketIconUIButton : RocketButtonTemplate();
    GameObject* button = self->runtime().Instantiate(tpl, gm->RocketUIParent->transform());
    auto* ui = button->GetComponent<RocketSelectButtonUI>();
    if (!ui) {
      Log::Error("rockets: the button template carries no RocketSelectButtonUI");
      self->runtime().Destroy(button);
      return;
    }
    ui->index_ = index;
    ui->owner = self;
    if (ui->Icon) ui->Icon->sprite = done.Result();
    button->name = "RocketButton" + std::to_string(self->SeatIndex()) + "_" + std::to_string(index);
    button->SetActive(false);  // the menu shows the current seat's
    self->RocketIcons[index] = button;
  });
}

void SeatRockets::LoadRocketIconsFromAvailableRockets() {
  for (const auto& [index, entry] : RocketsAvailable)
    if (entry.NumberOfRockets > 0) LoadRocketIcons(index, entry.RocketKey);
}

// Returns before the model exists: RocketSelectedToLaunch changes only when the load is delivered.
// If another kind is requested meanwhile, the earlier load is dropped, so the last request wins.
void SeatRockets::LoadRocket(const std::string& key, int indx) {
  const RocketAndIconPaths* paths = RocketAndIconAddresses::Default().Find(key);
  if (!paths) {
    Log::Warning("rockets: no model for '", key, "'");
    return;
  }
  modelHandle_.Release();  // a load still on its way is dropped with its delivery
  modelHandle_ = AssetLoader::Of(runtime()).LoadAsync<Template>(paths->RocketAddress);
  Ref<SeatRockets> alive(this);
  modelHandle_.OnComplete([alive, key, indx](const AssetHandle<Template>& done) {
    SeatRockets* self = alive.Get();
    if (!self || !done.Result()) return;
    const int s = self->SeatIndex();
    if (s < 0 || s >= kSeatCount) return;
    const auto& places = PlacesOf(self->Match());
    // The model stands 45 degrees further round than its seat: a seat turned to y = 90 gives 135.
    // MakeStand adds the same 45, so keep the two in step.
    const Vector3 e = places.PlayerRotation[static_cast<size_t>(s)];
    GameObject* model = self->runtime().Instantiate(*done.Result(), places.BoardCorner[static_cast<size_t>(s)],
                                                    math::Euler(e + Vector3{0, 45, 0}));
    auto* rocket = model->GetComponent<RocketsScripts>();
    if (!rocket) {
      Log::Error("rockets: the model of '", key, "' carries no RocketsScripts");
      self->runtime().Destroy(model);
      return;
    }
    // TryAimRocket compares playerScript and playerIndex with the touching seat, so a model
    // without them could not be aimed.
    rocket->playerScript = self->seat();
    rocket->playerIndex = s;
    rocket->RocketsKey = key;
    rocket->RocketsAvailableIndex = indx;
    rocket->arsenal = self;
    rocket->lineColor = places.PieceColor[static_cast<size_t>(s)];
    // Creates the entry when the index is new, hence the key filled in below. Such an entry holds
    // 0 rockets, so MayAim refuses it.
    auto& entry = self->RocketsAvailable[indx];
    if (entry.RocketKey.empty()) entry.RocketKey = key;
    entry.RocketObject = model;
    self->SetReady(rocket);
    if (self->announcePending_) {
      self->announcePending_ = false;
      if (RocketLink* link = self->Link()) link->SelectRocket(s, key);
    }
  });
}

bool SeatRockets::SelectRocket(const std::string& key, int indx) {
  if (!IsRocketKey(key)) {
    Log::Warning("rockets: '", key, "' is not a rocket; selection refused");
    return false;
  }
  RocketsScripts* ready = RocketSelectedToLaunch;
  if (ready && ready->state() == RocketsScripts::State::Spent) ready = nullptr;
  // Tested before touchable(), so choosing the kind that is already being aimed or flying succeeds
  // and changes nothing.
  if (ready && ready->RocketsKey == key) return true;
  if (ready && !ready->touchable()) return false;  // being aimed or flying: it goes first
  if (ready) {
    modelHandle_.Release();
    // The entry must forget the model before it is destroyed, or RemoveRockets would later look at
    // a dead object. Emptying the rocket's arsenal reference leaves it no seat to report to as it
    // goes.
    for (auto& [i, e] : RocketsAvailable)
      if (e.RocketObject == ready->gameObject()) e.RocketObject = nullptr;
    ready->arsenal = Ref<SeatRockets>();
    runtime().Destroy(ready->gameObject());
    SetReady(nullptr);
  }
  LoadRocket(key, indx);
  return true;
}

void SeatRockets::PrepareRocket(int index) {
  auto it = RocketsAvailable.find(index);
  // A press for an unknown or used-up kind does nothing, and the other players are told nothing.
  if (it == RocketsAvailable.end() || it->second.NumberOfRockets <= 0) return;
  const std::string key = it->second.RocketKey;
  SelectRocket(key, index);
  if (RocketLink* link = Link()) link->SelectRocket(SeatIndex(), key);
}

void SeatRockets::RemoveRockets() {
  for (auto& [index, entry] : RocketsAvailable) {
    if (entry.RocketObject && !entry.RocketObject->destroyed()) {
      if (auto* r = entry.RocketObject->GetComponent<RocketsScripts>()) r->arsenal = Ref<SeatRockets>();
      runtime().Destroy(entry.RocketObject);
    }
  }
  // Cleared only after the loop has destroyed the models it points to. initialised_ stays set, so
  // a later InitializeRockets does not rebuild the arsenal.
  RocketsAvailable.clear();
  SetReady(nullptr);
  modelHandle_.Release();
  if (stand && !stand->destroyed()) runtime().Destroy(stand);
  stand = nullptr;
}

void SeatRockets::RemoveRocketsIcons() {
  for (auto& h : iconHandles_) h.Release();
  iconHandles_.clear();
}

// ---------------------------------------------------------------- other players

bool SeatRockets::RpcSendRocketSelectionInfo(const std::string& rkey) {
  if (!IsRocketKey(rkey)) {
    Log::Warning("rockets: seat ", SeatIndex(), " was sent '", rkey, "', not a rocket; refused");
    return false;
  }
  // Another player's selection always lands in arsenal index 0.
  auto& entry = RocketsAvailable[0];
  entry.RocketKey = rkey;
  // A seat whose resource was empty left InitializeRockets before its stand was made, so it is
  // made at the first selection received.
  if (!stand) MakeStand();
  return SelectRocket(rkey, 0);
}

bool SeatRockets::RemoteLaunchRocket(const Vector3& AimingPosition, bool bAiming) {
  if (!IsBoardPoint(AimingPosition)) {
    Log::Warning("rockets: seat ", SeatIndex(), " was sent an aim off the board; refused");
    return false;
  }
  RocketsScripts* rocket = RocketSelectedToLaunch;
  // A point that arrives while the model is still loading is refused, not kept for later.
  if (!rocket || rocket->state() == RocketsScripts::State::Spent) return false;
  rocket->RemoteLaunchRocketInfo(AimingPosition, bAiming);
  return true;
}

void SeatRockets::ReannounceSelection() {
  RocketsScripts* rocket = RocketSelectedToLaunch;
  if (rocket && rocket->state() == RocketsScripts::State::Spent) rocket = nullptr;
  RocketLink* link = Link();
  if (!link) return;
  if (rocket) {
    link->SelectRocket(SeatIndex(), rocket->RocketsKey);
    return;
  }
  // The model is still on its way (a seat built at its binding): told when it stands.
  announcePending_ = modelHandle_.Status() == AssetStatus::Pending;
}

// ---------------------------------------------------------------- counting

int SeatRockets::RocketBlasted(RocketsScripts& rocket) {
  auto it = RocketsAvailable.find(rocket.RocketsAvailableIndex);
  // Another player's rocket spends nothing here, and the answer is at least 1, so a replica is not
  // taken for used up even when its entry says 0.
  if (!PlayedHere()) return it == RocketsAvailable.end() ? 1 : std::max(1, it->second.NumberOfRockets);
  if (it == RocketsAvailable.end()) return 0;
  PlayersRocketObjectInfo& entry = it->second;
  NetworkManagerLink* nm = Stock();
  // The stock is spent before the copies are synced, because they take the stock's new count: from
  // 3, stock and entry both become 2, and the other offline seats then follow to 2.
  if (nm) nm->SpendRocket(entry.RocketKey);  // never below zero
  entry.NumberOfRockets = std::max(0, entry.NumberOfRockets - 1);
  LudoGameMode* gm = Match();
  if (gm && !gm->bOnline) {
    if (RocketController* c = Controller()) c->SyncOfflineCounts(entry.RocketKey);
    else if (nm) FollowStock(entry.RocketKey, nm->RocketCount(entry.RocketKey));
  }
  if (nm) nm->SaveRocketsToCloudSave(true);
  return entry.NumberOfRockets;
}

void SeatRockets::FollowStock(const std::string& key, int count) {
  // Goes through every entry, since a kind may stand at more than one index.
  for (auto& [index, entry] : RocketsAvailable) {
    if (entry.RocketKey != key) continue;
    entry.NumberOfRockets = std::max(0, count);
    if (count > 0) continue;
    // Spent: the button goes, and so does a model of that kind standing ready.
    if (auto b = RocketIcons.find(index); b != RocketIcons.end()) {
      if (b->second && !b->second->destroyed()) runtime().Destroy(b->second);
      RocketIcons.erase(b);
    }
    RocketsScripts* ready = RocketSelectedToLaunch;
    // Only a rocket still standing ready is removed; one being aimed or flying is left to finish.
    if (ready && ready->RocketsKey == key && ready->state() == RocketsScripts::State::Ready) ready->DestroyRocketObject();
  }
}

void SeatRockets::RocketGone(RocketsScripts* rocket) {
  for (auto& [index, entry] : RocketsAvailable)
    if (rocket && entry.RocketObject == rocket->gameObject()) entry.RocketObject = nullptr;
  // If another rocket has become ready meanwhile, it must stay, so the selection is cleared only
  // when it is this one.
  if (RocketSelectedToLaunch == rocket) {
    SetReady(nullptr);
    modelHandle_.Release();
  }
}

// Keeps three things in step: this selection, the seat controller's copy of it and the stand's
// visibility. Change the selection through here only, or they drift apart.
void SeatRockets::SetReady(RocketsScripts* rocket) {
  RocketSelectedToLaunch = rocket;
  if (PlayerScript* s = seat()) s->RocketSelectedToLaunch = rocket ? rocket->gameObject() : nullptr;
  if (stand && !stand->destroyed()) stand->SetActive(rocket != nullptr);
}

void SeatRockets::MakeStand() {
  const int s = SeatIndex();
  if (stand || s < 0 || s >= kSeatCount) return;
  const auto& places = PlacesOf(Match());
  const Vector3 corner = places.BoardCorner[static_cast<size_t>(s)];
  Vector3 at = corner;
  at.y = places.ludoPiecesSpawnPoints[static_cast<size_t>(s)][0].y;  // on the board's surface
  // The template is given the gap between the board's surface and the rocket's corner: a corner at
  // y = 60 over a surface at 38.5 gives 21.5.
  stand = runtime().Instantiate(RocketStandTemplate(places.PieceColor[static_cast<size_t>(s)], corner.y - at.y), at,
                                math::Euler(0, places.PlayerRotation[static_cast<size_t>(s)].y + 45.0f, 0));
  stand->name = "RocketStand" + std::to_string(s);
  stand->SetActive(RocketSelectedToLaunch != nullptr);
}

// ---------------------------------------------------------------- the seat's touch

void SeatRockets::ThrowControl::JuggleDiceUnderFinger(PlayerScript& s) {
  if (inner) inner->JuggleDiceUnderFinger(s);
}

// Without an inner control, direction and strength keep the values the caller passed in.
void SeatRockets::ThrowControl::ComputeThrow(PlayerScript& s, Vector3& direction, float& strength) {
  if (inner) inner->ComputeThrow(s, direction, strength);
}

void SeatRockets::ThrowControl::TCmdThrowDice(PlayerScript& s, const Vector3& direction, float strength) {
  if (inner) inner->TCmdThrowDice(s, direction, strength);
}

bool SeatRockets::ThrowControl::TryAimRocket(PlayerScript& s, GameObject* hit) {
  // The touch may land on a child of the model, so the rocket is looked for upwards from the
  // object hit.
  auto* rocket = hit ? hit->GetComponentInParent<RocketsScripts>() : nullptr;
  // A touch on the seat's own rocket ends here even when the aim is refused; it does not fall
  // through to the die's control. MayAim comes first because AimRocket already starts the aim.
  if (rocket && owner && rocket->playerScript == &s && rocket->playerIndex == s._PlayerIndex)
    return owner->MayAim(*rocket) && rocket->AimRocket();
  return inner ? inner->TryAimRocket(s, hit) : false;
}

}  // namespace ludo
