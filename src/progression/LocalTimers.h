#pragma once
// The gold pot and the local timer files.
//
// Four small files in the data folder, each one value in a cereal binary archive:
//   "Playergo.dat"                   int32     gold in the pot
//   "PlayerAccumilatedGold.dat"      DateTime  when the pot was last stored
//   "PlayerMainMenuADBlocktime.dat"  float     seconds of the gold advert's block left
//   "PlayerMMads.dat"                DateTime  when the block was stored
// A file is written beside and renamed over the old one, so a crash leaves the old
// value or the new one. A file that cannot be read as its one value (empty, cut
// short, trailing bytes, out of range) is kept aside as "<file>.corrupt-<n>" and
// read as absent; nothing else (the player record above all) is touched.
//
// The pot fills by one gold every ten minutes of wall-clock time, up to 144 (full
// after 24 hours), whether the game runs or not; time counted into the pot is not
// counted again. A clock that went backwards adds nothing and the count starts
// again from the new time. All times are UTC, so a change of time zone or summer
// time neither fills nor empties the pot.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "progression/ProgressionViews.h"

namespace ludo {

class GameObject;

// --- the wall clock, injectable so tests can move it
using WallTime = std::chrono::system_clock::time_point;

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual WallTime Now() const = 0;
  // The clock the game reads: the system's, unless a test put another in place.
  static const WallClock& Current();
  static void Override(const WallClock* clock);  // null: back to the system's
};

// A clock that only moves when told to (tests, tools).
class ManualClock : public WallClock {
 public:
  explicit ManualClock(WallTime start = WallTime(std::chrono::hours(24 * 365 * 54))) : now_(start) {}
  WallTime Now() const override { return now_; }
  void Set(WallTime t) { now_ = t; }
  void Advance(std::chrono::seconds s) { now_ += s; }

 private:
  WallTime now_;
};

// A date-time as stored: ticks of 100 ns since 0001-01-01 and its kind (1: UTC).
struct DateTime {
  static constexpr int32_t kUtc = 1;
  int64_t ticks = 0;
  int32_t kind = 0;
  static DateTime From(WallTime t);
  WallTime ToWallTime() const;
  bool operator==(const DateTime&) const = default;
};

// --- the files
class SaveManagerB : public Component {
 public:
  static constexpr const char* kPotFile = "Playergo.dat";
  static constexpr const char* kPotTimeFile = "PlayerAccumilatedGold.dat";
  static constexpr const char* kAdBlockFile = "PlayerMainMenuADBlocktime.dat";
  static constexpr const char* kAdBlockTimeFile = "PlayerMMads.dat";

  void SaveAccumilatedGoldonAppClosed(int32_t accGold);
  void SaveDateTimeAccumilatedGold();  // stores now
  void SaveMainMenuADBlocktime(float ADBlocktime);
  void SaveDateTimeMMADs();  // stores now
  // Absent (first run) or unreadable (kept aside): none.
  std::optional<int32_t> LoadAccumilatedGoldonAppClosed();
  std::optional<DateTime> LoadDateTimeAccumilatedGold();
  std::optional<float> LoadMainMenuADBlocktime();
  std::optional<DateTime> LoadDateTimeMMADs();

  // The same for any file name (the four above use these).
  static bool WriteInt(const std::string& file, int32_t value);
  static bool WriteFloat(const std::string& file, float value);
  static bool WriteDateTime(const std::string& file, const DateTime& value);
  static std::optional<int32_t> ReadInt(const std::string& file, int32_t lo, int32_t hi);
  static std::optional<float> ReadFloat(const std::string& file, float lo, float hi);
  static std::optional<DateTime> ReadDateTime(const std::string& file);
};

// --- the pot
inline constexpr int32_t kPotLimit = 144;
inline constexpr std::chrono::seconds kPotGoldEvery{600};  // 144 in 24 hours

struct GoldPot {
  int32_t gold = 0;
  WallTime since{};  // the time from which gold still accrues
};
// The pot at `now`.
GoldPot AccrueGoldPot(GoldPot stored, WallTime now);

class DateTimeManager : public Component {
 public:
  int32_t accumulatedGoldOnClosedApp = 0;
  WallTime currentDate{};
  std::chrono::seconds difference{0};  // since the pot was last stored
  // Scene data.
  Ref<GameObject> fullIndicator;  // shown while the pot is full
  TextView piggybankGold_txt;
  SaveManagerB* saveManagerB = nullptr;  // null: one of its own
  ParticleView coinParticles;
  int coinSoundPlays = 0;
  std::function<void()> onPaidOut;  // the scene's coin effect and sound

  bool full() const { return accumulatedGoldOnClosedApp >= kPotLimit; }
  // The pot's button: pays the pot into the gold balance (nothing when empty).
  void GiveGoldAtAppClosed();
  // The application shell: store the pot and the time.
  void OnApplicationPause(bool paused);
  void OnApplicationQuit();

  void Start() override;
  void Update() override;

 private:
  SaveManagerB& files();
  void Store();
  void Show();
  GoldPot pot_;
  bool loaded_ = false;
  SaveManagerB own_;
};

}  // namespace ludo
