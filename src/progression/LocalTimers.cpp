// The local timer files (cereal binary archives), the wall clock and the gold pot.
#include "progression/LocalTimers.h"

#include <cereal/archives/binary.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/DataFolder.h"
#include "progression/CloudSave2.h"

namespace ludo {

// Keeps gold accruing with wall-clock time across runs, and stores it and the other timer values
// as one value per file. DateTimeManager::Start loads the pot and the time it counts from, Update
// moves both forward through AccrueGoldPot, and pause, quit and payout store them again. File
// access goes through WriteValue and ReadValue, which turn serialization errors into false or an
// empty optional. The time comes from WallClock::Current, so one override moves it for the whole
// pot. Update has no effect until Start has loaded the pot.
template <class Archive>
void serialize(Archive& ar, DateTime& t) {
  // This order is the file layout: 8 bytes of ticks, then 4 bytes of kind. Changing it makes
  // existing timer files unreadable or misread.
  ar(t.ticks, t.kind);
}

// ------------------------------------------------------------------ clock

namespace {
class SystemClock final : public WallClock {
 public:
  WallTime Now() const override { return std::chrono::system_clock::now(); }
};
// Not owned: a clock put here must outlive its use, and null selects the system clock.
const WallClock* gClock = nullptr;

// Ticks of 100 ns from 0001-01-01 to 1970-01-01.
constexpr int64_t kEpochTicks = 621355968000000000LL;
constexpr int64_t kTicksPerSecond = 10'000'000;
// Dates a timer file may hold: 2000-01-01 .. 2200-01-01.
constexpr int64_t kMinTicks = kEpochTicks + 946684800LL * kTicksPerSecond;
constexpr int64_t kMaxTicks = kEpochTicks + 7258118400LL * kTicksPerSecond;
}  // namespace

const WallClock& WallClock::Current() {
  static SystemClock system;
  return gClock ? *gClock : system;
}

void WallClock::Override(const WallClock* clock) { gClock = clock; }

// Microseconds times 10 give ticks of 100 ns: one second after 1970-01-01 is 1,000,000
// microseconds, so 10,000,000 ticks are added to kEpochTicks. Anything finer than a microsecond is
// cut off.
DateTime DateTime::From(WallTime t) {
  const auto since = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  return DateTime{kEpochTicks + since * 10, kUtc};
}

// Reverses From to the microsecond; kind plays no part in the result.
WallTime DateTime::ToWallTime() const {
  return WallTime(
      std::chrono::duration_cast<WallTime::duration>(std::chrono::microseconds((ticks - kEpochTicks) / 10)));
}

// ------------------------------------------------------------------ files

namespace {

// Serializes into a ".new" file beside the target and renames it over the target only after a
// clean flush. On failure the old file stays as it was and the caller gets false.
template <typename T>
bool WriteValue(const std::string& name, const T& value) {
  const auto file = DataFolder::File(name);
  if (file.empty()) return false;
  auto temp = file;
  temp += ".new";
  try {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    {
      cereal::BinaryOutputArchive archive(out);
      archive(value);
    }
    // Buffered bytes may fail only when they reach the disk, so the stream is flushed before its
    // state is tested. Leaving the try block then closes it, ahead of the rename.
    out.flush();
    if (!out) throw std::runtime_error("write failed");
  } catch (const std::exception& e) {
    Log::Error("DateTime file is not Serialized Properly - ", name, ": ", e.what());
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    Log::Error("DateTime file is not Serialized Properly - ", name, ": ", ec.message());
    return false;
  }
  return true;
}

// Takes the first free number: with ".corrupt-1" present the file becomes ".corrupt-2". When 1 to
// 999 are all taken, the file stays where it is.
void KeepAside(const std::filesystem::path& file) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    auto aside = file;
    aside += ".corrupt-" + std::to_string(n);
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(file, aside, ec);
    return;
  }
}

// One value, nothing after it, accepted by `valid`.
template <typename T, typename Valid>
std::optional<T> ReadValue(const std::string& name, Valid valid) {
  const auto file = DataFolder::File(name);
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  // The whole file is read first, so the archive works on memory and the check for leftover bytes
  // is a simple peek.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  T value{};
  std::string why;
  try {
    std::istringstream stream(bytes);
    {
      cereal::BinaryInputArchive archive(stream);
      archive(value);
    }
    // For an int32 file, 3 bytes make the archive throw, 4 are accepted here, and with 5 the peek
    // finds the extra one.
    if (stream.peek() != std::char_traits<char>::eof())
      why = "bytes after the value";
    else if (!valid(value))
      why = "value out of range";
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (why.empty()) return value;
  Log::Error("File is not Serialized properly - ", name, ": ", why, "; kept aside");
  // Closed before the rename, since Windows can refuse to rename a file that is still open.
  in.close();
  KeepAside(file);
  return std::nullopt;
}

}  // namespace

bool SaveManagerB::WriteInt(const std::string& file, int32_t value) { return WriteValue(file, value); }
bool SaveManagerB::WriteFloat(const std::string& file, float value) { return WriteValue(file, value); }
bool SaveManagerB::WriteDateTime(const std::string& file, const DateTime& value) { return WriteValue(file, value); }

// Both bounds are inclusive, and a value outside them sends the file aside just as a damaged one
// would.
std::optional<int32_t> SaveManagerB::ReadInt(const std::string& file, int32_t lo, int32_t hi) {
  return ReadValue<int32_t>(file, [lo, hi](int32_t v) { return v >= lo && v <= hi; });
}
std::optional<float> SaveManagerB::ReadFloat(const std::string& file, float lo, float hi) {
  // The finite test keeps infinity out even if a caller passes infinite bounds.
  return ReadValue<float>(file, [lo, hi](float v) { return std::isfinite(v) && v >= lo && v <= hi; });
}
std::optional<DateTime> SaveManagerB::ReadDateTime(const std::string& file) {
  return ReadValue<DateTime>(file, [](const DateTime& t) {
    return t.ticks >= kMinTicks && t.ticks <= kMaxTicks && t.kind >= 0 && t.kind <= 2;
  });
}

void SaveManagerB::SaveAccumilatedGoldonAppClosed(int32_t accGold) { WriteInt(kPotFile, accGold); }
void SaveManagerB::SaveDateTimeAccumilatedGold() {
  WriteDateTime(kPotTimeFile, DateTime::From(WallClock::Current().Now()));
}
void SaveManagerB::SaveMainMenuADBlocktime(float ADBlocktime) { WriteFloat(kAdBlockFile, ADBlocktime); }
void SaveManagerB::SaveDateTimeMMADs() { WriteDateTime(kAdBlockTimeFile, DateTime::From(WallClock::Current().Now())); }
std::optional<int32_t> SaveManagerB::LoadAccumilatedGoldonAppClosed() { return ReadInt(kPotFile, 0, kPotLimit); }
std::optional<DateTime> SaveManagerB::LoadDateTimeAccumilatedGold() { return ReadDateTime(kPotTimeFile); }
std::optional<float> SaveManagerB::LoadMainMenuADBlocktime() { return ReadFloat(kAdBlockFile, -3.2e7f, 3.2e7f); }
std::optional<DateTime> SaveManagerB::LoadDateTimeMMADs() { return ReadDateTime(kAdBlockTimeFile); }

// ------------------------------------------------------------------ the pot

GoldPot AccrueGoldPot(GoldPot stored, WallTime now) {
  GoldPot pot = stored;
  pot.gold = std::clamp(pot.gold, 0, kPotLimit);
  if (now < stored.since) {  // the clock went backwards: nothing added, counting starts again
    pot.since = now;
    return pot;
  }
  const auto steps = (now - stored.since) / kPotGoldEvery;
  const int64_t room = kPotLimit - pot.gold;
  // With 142 gold, room is 2; after 35 minutes steps is 3, so the pot stops at 144. A full pot has
  // room 0 and lands here on each call, so time spent full is not saved up for later.
  if (steps >= room) {
    pot.gold = kPotLimit;
    pot.since = now;  // full: nothing accrues until it is paid out
  } else {
    // The cast cannot overflow, because steps is below room here and room is at most 144.
    pot.gold += static_cast<int32_t>(steps);
    pot.since = stored.since + steps * kPotGoldEvery;  // the part of ten minutes carries on
  }
  return pot;
}

SaveManagerB& DateTimeManager::files() { return saveManagerB ? *saveManagerB : own_; }

void DateTimeManager::Start() {
  const WallTime now = WallClock::Current().Now();
  SaveManagerB& f = files();
  auto gold = f.LoadAccumilatedGoldonAppClosed();
  auto stamp = f.LoadDateTimeAccumilatedGold();
  // The two files are judged separately: a lost amount starts at 0 but still accrues from a
  // readable time, and a lost time keeps the stored amount.
  pot_.gold = gold.value_or(0);
  // No readable time (first run, a damaged file): nothing accrues before now.
  pot_.since = stamp ? stamp->ToWallTime() : now;
  // Taken before Update, which moves pot_.since forward and would shrink the result to the
  // leftover part.
  difference = std::chrono::duration_cast<std::chrono::seconds>(now - pot_.since);
  loaded_ = true;
  Update();
  // Stored at once: the next start counts from here even if this run ends badly.
  if (!gold || !stamp) Store();
}

void DateTimeManager::Update() {
  // Before Start, pot_.since is still the clock's epoch, and accruing from there would fill the
  // pot at once.
  if (!loaded_) return;
  currentDate = WallClock::Current().Now();
  pot_ = AccrueGoldPot(pot_, currentDate);
  accumulatedGoldOnClosedApp = pot_.gold;
  Show();
}

void DateTimeManager::Show() {
  piggybankGold_txt.text = std::to_string(accumulatedGoldOnClosedApp);
  if (GameObject* sign = fullIndicator.Get()) sign->SetActive(full());
}

// The pot and the time it accrues from (not always now: part of ten minutes may
// already count towards the next gold).
void DateTimeManager::Store() {
  files().SaveAccumilatedGoldonAppClosed(pot_.gold);
  SaveManagerB::WriteDateTime(SaveManagerB::kPotTimeFile, DateTime::From(pot_.since));
}

void DateTimeManager::GiveGoldAtAppClosed() {
  // Brings the pot up to now, so gold earned since the last frame is paid too.
  Update();
  if (accumulatedGoldOnClosedApp <= 0) return;
  CloudSave2* manager = CloudSave2::instance;
  // Checked before anything changes, so the pot remains whole for a later try.
  if (!manager || !manager->myCloudDataLudo) {
    Log::Error("DateTimeManager: no player record; the pot stays");
    return;
  }
  const int32_t paid = accumulatedGoldOnClosedApp;
  // The emptied pot is stored before the gold is added: a crash in between loses
  // the pot rather than paying it twice.
  pot_ = GoldPot{0, WallClock::Current().Now()};
  accumulatedGoldOnClosedApp = 0;
  difference = std::chrono::seconds(0);
  Store();
  manager->myCloudDataLudo->goldClient += paid;
  manager->SaveLiveRecord();
  manager->Synchronize();
  Show();
  ++coinParticles.stops;
  ++coinParticles.plays;
  ++coinSoundPlays;
  if (onPaidOut) onPaidOut();
}

// Runs on leaving and on returning alike; accruing first makes the stored amount and time belong
// together.
void DateTimeManager::OnApplicationPause(bool /*paused: either way*/) {
  Update();
  Store();
}

void DateTimeManager::OnApplicationQuit() {
  Update();
  Store();
}

}  // namespace ludo
