// The die on a real board with the real physics: every mode arrives at the centre
// showing the drawn number; stationary flips; collected sixes; contact sounds; throws
// requested before the die returned; replays from numbers.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "DiceTestBoard.h"
#include "dice/DiceThrowRules.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"

using namespace ludo;
using namespace ludo::dicetest;

namespace {

enum class Mode { Stationery, Swipe2D, Auto2D, Auto3D, Swipe3D };
const char* Name(Mode m) {
  switch (m) {
    case Mode::Stationery: return "stationery";
    case Mode::Swipe2D: return "swipe2d";
    case Mode::Auto2D: return "auto2d";
    case Mode::Auto3D: return "auto3d";
    case Mode::Swipe3D: return "swipe3d";
  }
  return "";
}

void SetMode(TestMatch& m, Mode mode) {
  m.stationery = mode == Mode::Stationery;
  m.view2D = mode != Mode::Auto3D && mode != Mode::Swipe3D;
  m.aiSeat = mode != Mode::Swipe3D;
}

// Throws the placed die the way the seat, the AI or the turn timer would in `mode`.
// `variant` picks a swipe from a small table.
void Throw(DiceTestBoard& b, Mode mode, int variant) {
  DiceBehaviour* die = b.die;
  TestMatch& m = b.match;
  const Vector3 right = m.PlayerOnTurnRight();
  switch (mode) {
    case Mode::Stationery:  // StationeryDiceJuggleAndThrow offline
      die->RollDice(Vector3(0), 0.0f, Vector3(0), Vector3(0));
      break;
    case Mode::Swipe2D: {
      const float aims[] = {-40.0f, -10.0f, 0.0f, 25.0f, 70.0f};
      const float lengths[] = {30.0f, 90.0f, 150.0f, 200.0f, 60.0f};
      Vector3 F = dice::SeatDiagonal(m.PlayerRotation(m.seat));
      F.y = 0;
      Vector3 o = math::AngleAxis(aims[variant % 5], math::kUp) * math::Normalize(F) *
                  lengths[variant % 5];
      Vector3 torque = math::Cross(math::kUp, o) * 35.0f;
      dice::ThrowValues t =
          dice::ThrowOnRelease2D(o, math::Euler(m.PlayerRotation(m.seat)) * math::kForward);
      die->RollDice(t.direction, t.strength, torque, right);
      break;
    }
    case Mode::Auto2D:
    case Mode::Auto3D:  // the turn timer's automatic throw
      die->DiceThrowingInfo(EDiceThrowType::Stationery, Vector3(0), math::Identity(), Vector3(0),
                            0.0f, Vector3(0), Vector3(0));
      break;
    case Mode::Swipe3D: {
      const Vector2 touches[] = {{270, 200}, {100, 500}, {480, 650}, {300, 900}, {20, 100}};
      m.lastTouch = touches[variant % 5];
      float strength = 0;
      Vector3 dir;
      m.Non2DDiceThrow(strength, dir);
      Vector3 torque = math::Cross(Vector3(12, 30, 0), dir) * 30.0f;
      die->RollDice(dir, strength, torque, right);
      break;
    }
  }
}

float AngleToResting(const Quaternion& q, int number) {
  Quaternion rest;
  dice::RestingRotation(number, rest);
  return math::Angle(q, rest);
}

}  // namespace

// Every mode, every number, a table of seats and seeds: the die ends at the centre spot,
// turned exactly to the drawn number, at the view's centre size, the time scale back to
// 1, and 0.3 s later the move check runs once with that number.
TEST(DiceBehaviour, AlwaysArrivesAtTheCentreShowingTheDrawnNumber) {
  const Mode modes[] = {Mode::Stationery, Mode::Swipe2D, Mode::Auto2D, Mode::Auto3D,
                        Mode::Swipe3D};
  for (Mode mode : modes) {
    for (int number = 1; number <= 6; ++number) {
      for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(testing::Message() << Name(mode) << " number " << number << " variant "
                                        << variant);
        Random::Global().Seed(100u + static_cast<uint32_t>(number * 7 + variant));
        DiceTestBoard b;
        SetMode(b.match, mode);
        int seat = (number + variant) % 4;
        b.PlaceForTurn(seat, number);
        b.loop.RunFrames(3);
        Vector3 start = b.die->transform()->position();
        Throw(b, mode, number + variant);

        double thrownAt = b.runtime.clock().time();
        float travelled = 0;
        bool arrived = false;
        while (!arrived && b.runtime.clock().time() - thrownAt < 15.0) {
          b.loop.RunFrames(1);
          if (!b.die->bDiceAtCenterAfterThrow)
            travelled = std::max(travelled, math::Distance(start, b.die->transform()->position()));
          arrived = !b.match.checks.empty();
        }
        ASSERT_TRUE(arrived);
        EXPECT_EQ(b.match.checks, std::vector<int>{number});
        EXPECT_EQ(b.match.sidePanel, std::vector<int>{number});
        EXPECT_TRUE(math::Approximately(b.die->transform()->position(), DiceBehaviour::kCenterSpot));
        EXPECT_LT(AngleToResting(b.die->transform()->rotation(), number), 0.05f);
        EXPECT_EQ(dice::FaceUp(b.die->transform()->rotation()), number);
        float scale = b.match.view2D ? 900.0f : 700.0f;
        EXPECT_FLOAT_EQ(b.die->transform()->localScale().x, scale);
        EXPECT_FLOAT_EQ(b.runtime.clock().timeScale(), 1.0f);
        EXPECT_TRUE(b.die->bDiceHasReset);
        EXPECT_FALSE(b.die->bDiceRolled);
        EXPECT_TRUE(b.die->rigidBody->isKinematic());
        ASSERT_EQ(b.match.sfx.size(), 1u);  // the arrival sound
        EXPECT_NEAR(b.match.checkTimes[0], b.match.sfx[0].time, 1e-6);  // the rest is reported with its sound
        if (mode == Mode::Stationery) {
          EXPECT_LT(travelled, 1e-3f);  // flips in place
        } else {
          EXPECT_GT(travelled, 10.0f);  // a real flight
          EXPECT_GE(b.die->faceUpAtThrowEnd, 1);
        }
        EXPECT_EQ(b.match.gotSixHaptics, number == 6 ? 1 : 0);
      }
    }
  }
}

// Stationary mode: four flips of 0.15 s in place, each ending on a face's resting
// rotation, the last on the drawn number; a contact sound after each of the first three,
// louder each time, pitch lowered by 0.03 each time.
TEST(DiceBehaviour, StationeryThrowIsFourFlipsEndingOnTheNumber) {
  for (int number : {1, 4, 6}) {
    SCOPED_TRACE(number);
    Random::Global().Seed(static_cast<uint32_t>(number));
    DiceTestBoard b;
    b.match.stationery = true;
    b.die->HitSounds = {"hitA", "hitB"};
    std::vector<SoundPlay> hits;
    b.die->DiceSound->play = [&](const std::string& clip, float pitch, float volume) {
      hits.push_back({clip, pitch, volume, b.runtime.clock().time()});
    };
    b.PlaceForTurn(2, number);
    b.loop.RunFrames(2);
    const Vector3 at = b.die->transform()->position();
    b.die->RollDice(Vector3(0), 0, Vector3(0), Vector3(0));

    std::vector<Quaternion> flipEnds;
    std::vector<double> flipStarts;
    std::vector<double> flipDurations;
    int rolls = 0;
    bool preparing = true;
    while (b.match.checks.empty() && b.runtime.clock().time() < 10) {
      b.loop.RunFrames(1);
      if (b.die->bDiceAtCenterAfterThrow) {
        if (flipEnds.size() < 4) flipEnds.push_back(b.die->DiceValueEndRotation);
        continue;
      }
      EXPECT_TRUE(math::Approximately(b.die->transform()->position(), at));
      if (preparing && !b.die->bStationeryDiceRollStart) {
        flipStarts.push_back(b.runtime.clock().fixedTime());
        preparing = false;
      }
      if (b.die->StationeryDiceRolls != rolls || b.die->bStationeryDiceRollStart) {
        if (!preparing) {
          flipEnds.push_back(b.die->transform()->rotation());
          flipDurations.push_back(b.die->StationeryDiceRollLerpTime);
        }
        preparing = true;
        rolls = b.die->StationeryDiceRolls;
      }
    }
    ASSERT_EQ(flipEnds.size(), 4u);
    for (float d : flipDurations) EXPECT_GE(d, DiceBehaviour::kStationeryFlipSeconds - 1e-4f);
    for (const Quaternion& q : flipEnds) {
      EXPECT_LT(AngleToResting(q, dice::FaceUp(q)), 0.05f);
    }
    EXPECT_EQ(dice::FaceUp(flipEnds.back()), number);
    EXPECT_EQ(b.match.checks, std::vector<int>{number});
    ASSERT_EQ(hits.size(), 3u);
    for (size_t i = 0; i < hits.size(); ++i) {
      EXPECT_FLOAT_EQ(hits[i].volume, 0.25f * static_cast<float>(i + 1));
      EXPECT_NEAR(hits[i].pitch, 1.0f - 0.03f * static_cast<float>(i + 1), 1e-5f);
    }
  }
}

// Real contacts of real throws: a contact makes a sound exactly when no sound was made in
// the 0.15 s before it; each sound is at least 0.3 quieter than the previous one, down to
// the floor of 0.1; pitch drops 0.03 per sound, not below 0.8.
TEST(DiceBehaviour, ContactSoundsAreThrottledAndFadeOut) {
  int skipped = 0, played = 0;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    Random::Global().Seed(seed);
    DiceTestBoard b;
    b.die->HitSounds = {"hitA", "hitB", "hitC"};
    std::vector<double> contacts;
    std::vector<SoundPlay> hits;
    b.die->DiceSound->play = [&](const std::string& clip, float pitch, float volume) {
      hits.push_back({clip, pitch, volume, Time::time()});
    };
    b.die->onBaseDiceCollision = [&](const Contact&) { contacts.push_back(Time::time()); };
    b.PlaceForTurn(static_cast<int>(seed % 4), 3);
    b.die->DiceThrowingInfo(EDiceThrowType::Stationery, Vector3(0), math::Identity(), Vector3(0),
                            0, Vector3(0), Vector3(0));
    ASSERT_TRUE(b.RunUntilChecked());
    ASSERT_FALSE(hits.empty());
    // Replay the rule over the contacts in order.
    double lastSound = -1e9;
    size_t h = 0;
    for (double t : contacts) {
      if (t - lastSound >= DiceBehaviour::kHitSoundInterval - 1e-6) {
        ASSERT_LT(h, hits.size());
        EXPECT_DOUBLE_EQ(hits[h].time, t);
        lastSound = t;
        ++h;
      } else {
        ++skipped;
      }
    }
    EXPECT_EQ(h, hits.size());
    played += static_cast<int>(hits.size());
    EXPECT_LE(hits[0].volume, 0.7f + 1e-6f);
    for (size_t i = 0; i < hits.size(); ++i) {
      EXPECT_GE(hits[i].volume, 0.1f - 1e-6f);
      if (i == 0) continue;
      EXPECT_LE(hits[i].volume, std::max(hits[i - 1].volume - 0.3f, 0.1f) + 1e-6f);
      EXPECT_NEAR(hits[i].pitch, std::max(hits[i - 1].pitch - 0.03f, 0.8f), 1e-5f);
    }
  }
  EXPECT_GT(played, 4);
  EXPECT_GT(skipped, 0);  // the throttle was exercised
}

// A throw requested while the die has not been back at the centre since its last throw
// starts no flight; the steering timeout still ends it at the centre with the number.
TEST(DiceBehaviour, ThrowBeforeTheDieReturnedStartsNoFlightButArrives) {
  for (int number : {2, 6}) {
    DiceTestBoard b;
    b.PlaceForTurn(1, number);
    b.die->bDiceHasReset = false;
    b.die->DiceThrowingInfo(EDiceThrowType::Stationery, Vector3(0), math::Identity(), Vector3(0),
                            0, Vector3(0), Vector3(0));
    const Vector3 start = b.die->PlayerDiceThrowLocation;
    b.loop.RunGameSeconds(1.0);
    EXPECT_TRUE(b.die->rigidBody->isKinematic());
    EXPECT_TRUE(math::Approximately(b.die->transform()->position(), start));
    EXPECT_TRUE(b.die->bDiceRolled);
    ASSERT_TRUE(b.RunUntilChecked(1, 5.0));
    EXPECT_EQ(b.match.checks, std::vector<int>{number});
    EXPECT_TRUE(math::Approximately(b.die->transform()->position(), DiceBehaviour::kCenterSpot));
    EXPECT_EQ(dice::FaceUp(b.die->transform()->rotation()), number);
    EXPECT_TRUE(b.die->bDiceHasReset);
  }
}

// The same throw thrown locally and replayed from its numbers (DiceThrowingInfo with the
// values CmdPlrsThrowDice carries) flies the same path and ends the same way.
TEST(DiceBehaviour, ReplayFromNumbersMatchesTheLocalThrow) {
  struct Sent {
    EDiceThrowType type;
    Vector3 loc, dir, torque, right;
    Quaternion rot;
    float strength;
  };
  for (bool view2D : {true, false}) {
    SCOPED_TRACE(view2D ? "2d" : "3d");
    std::vector<Vector3> localPath, replayPath;
    Sent sent{};
    int localFace = 0;
    {
      Random::Global().Seed(42);
      DiceTestBoard b;
      b.match.view2D = view2D;
      b.PlaceForTurn(3, 5);
      b.loop.RunFrames(4);
      b.die->StopAutomaticRotationBeforeThow();
      Vector3 dir;
      float strength = 0;
      if (view2D) {
        dice::ThrowValues t = dice::ThrowOnRelease2D(Vector3(-40, 0, 90), Vector3(0, 0, 1));
        dir = t.direction;
        strength = t.strength;
      } else {
        b.match.Non2DDiceThrow(strength, dir);
      }
      Vector3 torque(20, -35, 10);
      sent = {view2D ? EDiceThrowType::Two_D : EDiceThrowType::Three_D,
              b.die->transform()->position(), dir, torque, b.match.PlayerOnTurnRight(),
              b.die->transform()->rotation(), strength};
      b.die->RollDice(dir, strength, torque, sent.right);
      while (b.match.checks.empty() && b.runtime.clock().time() < 20) {
        b.loop.RunFrames(1);
        if (b.die->bDiceInMotion) localPath.push_back(b.die->transform()->position());
      }
      localFace = b.die->faceUpAtThrowEnd;
    }
    {
      Random::Global().Seed(7);  // another device's random state
      DiceTestBoard b;
      b.match.view2D = view2D;
      b.match.online = true;
      b.match.localTurn = false;
      b.PlaceForTurn(3, 5);  // every device places the die at the turn start
      b.loop.RunFrames(4);
      b.die->DiceThrowingInfo(sent.type, sent.loc, sent.rot, sent.dir, sent.strength,
                              sent.torque, sent.right);
      EXPECT_TRUE(math::Approximately(b.die->PlayerDiceThrowLocation, sent.loc));
      while (b.match.checks.empty() && b.runtime.clock().time() < 20) {
        b.loop.RunFrames(1);
        if (b.die->bDiceInMotion) replayPath.push_back(b.die->transform()->position());
      }
      EXPECT_EQ(b.die->faceUpAtThrowEnd, localFace);
      EXPECT_EQ(b.match.checks, std::vector<int>{5});
    }
    ASSERT_EQ(localPath.size(), replayPath.size());
    ASSERT_GT(localPath.size(), 10u);
    for (size_t i = 0; i < localPath.size(); ++i)
      ASSERT_TRUE(math::Approximately(localPath[i], replayPath[i], 1e-3f)) << i;
  }
}
