/*
 * Builds a board with a real die and a recording match, and drives it frame by frame. The
 * constructor links die and match, PlaceForTurn puts the die at its waiting point, and after a
 * throw RunUntilChecked advances the loop until the die has reported its number through
 * DiceCameToRest. Mode flags on the match must be set before PlaceForTurn, which reads them to
 * choose the waiting point.
 */
#include "DiceTestBoard.h"

#include "dice/DiceTemplate.h"
#include "dice/DiceThrowRules.h"
#include "platform/core/Random.h"

namespace ludo::dicetest {

namespace {
const Vector3 kResetPoints[4] = {{75, 90, 70}, {-70, 90, -75}, {75, 90, -75}, {-70, 90, 65}};
const Vector3 kPlayerRotation[4] = {{30, 180, 0}, {30, 0, 0}, {30, -90, 0}, {30, 90, 0}};
}  // namespace

// Masking with 3 keeps the index inside the four rows: seat 4 reads row 0.
Vector3 TestMatch::playerDiceResetPoints(int s) const { return kResetPoints[s & 3]; }
Vector3 TestMatch::PlayerRotation(int s) const { return kPlayerRotation[s & 3]; }
Vector3 TestMatch::PlayerOnTurnRight() const { return math::Euler(PlayerRotation(seat)) * math::kRight; }

void TestMatch::SetWallCollision(bool bCol) {
  for (Collider* w : walls) w->SetEnabled(bCol);
  wallsDisabled_ = !bCol;
  wallSwitches.push_back(bCol);
}

void TestMatch::DiceCameToRest(int number) {
  sidePanel.push_back(number);
  checks.push_back(number);
  checkTimes.push_back(runtime->clock().time());
}

void TestMatch::PlaySFXSound(const std::string& clip, const Vector3&, float pitchMin, float,
                             bool, float volume, float) {
  sfx.push_back({clip, pitchMin, volume, runtime->clock().time()});
}

// The computer throw point with the local seat's default camera values (orbit distance
// 230, highest pitch 70 degrees).
Vector3 TestMatch::CalculateAi3D_DiceThrowLocation() {
  Random& rng = Random::Global();
  float a = rng.Range(35.0f, 75.0f);
  // Steeper angles sit farther out: 35 degrees gives t = 0.5 and, with the default camHeight, a
  // distance of 284.35. From 70 degrees on t stays 1 and the distance equals camHeight.
  float t = math::Clamp01(a / 70.0f);
  float d = math::LerpUnclamped(230.0f, camHeight, t);
  float b = rng.Range(0.0f, 360.0f);
  return math::AngleAxis(b, math::kUp) * (math::AngleAxis(a, math::kForward) * Vector3(d, 0, 0));
}

void TestMatch::Non2DDiceThrow(float& strnth, Vector3& thrDirection) {
  SetWallCollision(false);
  // A computer seat, or another player's turn online, gets a random release point; otherwise
  // lastTouch decides the throw.
  bool randomPoint = aiSeat || (online && !localTurn);
  dice::ThrowValues v =
      dice::Non2DDiceThrow(randomPoint, lastTouch, screen, die->transform()->position());
  strnth = v.strength;
  thrDirection = v.direction;
}

DiceTestBoard::DiceTestBoard(const world::BoardShape& shape) {
  // DiceCameToRest and PlaySFXSound read the clock through this pointer, so it has to be set
  // before the die can report anything.
  match.runtime = &runtime;
  board = world::BuildBoardColliders(runtime, shape);
  match.walls = board.WallColliders();
  GameObject* o = runtime.Instantiate(dice::DiceTemplate(), DiceBehaviour::kCenterSpot,
                                      math::Identity());
  die = o->GetComponent<DiceBehaviour>();
  die->_ludoGameMode = &match;
  match.die = die;
  loop.RunFrames(1);  // Start: the body becomes kinematic
}

void DiceTestBoard::PlaceForTurn(int seat, int number) {
  match.seat = seat;
  die->diceNum = number;
  Quaternion q = dice::RandomPlus45Minus45Rotation();
  Vector3 at;
  // A computed 3D point is used just for a 3D view on this device's own turn; a remote player's
  // die waits at the seat's point.
  if (match.stationery || match.view2D || (match.online && !match.localTurn)) {
    at = match.playerDiceResetPoints(seat) +
         dice::SeatDiagonal(match.PlayerRotation(seat)) * dice::kJuggleRadius;
  } else {
    at = match.CalculateAi3D_DiceThrowLocation();
  }
  die->bDiceAtCenterAfterThrow = false;
  die->RpcResetDiceSize();
  die->RpcSetDicePositionAndQuat(at, q);
  die->StartAutomaticRotationBeforeThow();
}

// The count covers the board's whole life, since checks is not cleared here: a second throw on the
// same board needs count 2. Returns false on timeout.
bool DiceTestBoard::RunUntilChecked(size_t count, double maxGameSeconds) {
  double end = runtime.clock().time() + maxGameSeconds;
  while (match.checks.size() < count && runtime.clock().time() < end) loop.RunFrames(1);
  return match.checks.size() >= count;
}

}  // namespace ludo::dicetest
