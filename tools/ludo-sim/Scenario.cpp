#include "Scenario.h"

#include <nlohmann/json.hpp>
#include <set>

namespace ludo::sim {
namespace {
using nlohmann::json;

[[noreturn]] void Fail(const std::string& key, const std::string& why) {
  throw ScenarioError("key \"" + key + "\": " + why);
}

int Int(const json& v, const std::string& key, int lo, int hi) {
  if (!v.is_number_integer()) Fail(key, "must be an integer");
  auto n = v.get<long long>();
  if (n < lo || n > hi) Fail(key, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
  return static_cast<int>(n);
}

bool ValidGlobalPosition(int seat, int g) {
  // -1 home, 1..52 track, the seat's own end line (61..65 + 10*seat) and finished (66 + 10*seat)
  if (g == -1) return true;
  if (g >= 1 && g <= 52) return true;
  int base = 60 + 10 * seat;
  return g >= base + 1 && g <= base + 6;
}
}  // namespace

Scenario ParseScenario(const std::string& text) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    throw ScenarioError(std::string("not valid JSON: ") + e.what());
  }
  if (!j.is_object()) throw ScenarioError("the scenario must be one JSON object");
  static const std::set<std::string> known = {"seed", "humans", "ais", "stationary_die", "view",
                                              "positions", "dice", "taps", "human", "stop",
                                              "max_sim_seconds", "screen", "fast_clock"};
  for (auto& [key, value] : j.items()) {
    if (!known.count(key)) Fail(key, "unknown key");
  }
  Scenario s;
  if (!j.contains("humans")) Fail("humans", "is required");
  if (!j.contains("ais")) Fail("ais", "is required");
  s.humans = Int(j["humans"], "humans", 0, 4);
  s.ais = Int(j["ais"], "ais", 0, 4);
  if (s.humans + s.ais < 2 || s.humans + s.ais > 4) Fail("ais", "humans + ais must be 2 to 4");
  if (j.contains("seed")) {
    const auto& v = j["seed"];
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 0xFFFFFFFFLL)
      Fail("seed", "must be a non-negative 32-bit integer");
    s.seed = static_cast<unsigned>(v.get<long long>());
  }
  if (j.contains("stationary_die")) {
    if (!j["stationary_die"].is_boolean()) Fail("stationary_die", "must be true or false");
    s.stationaryDie = j["stationary_die"].get<bool>();
  }
  if (j.contains("fast_clock")) {
    if (!j["fast_clock"].is_boolean()) Fail("fast_clock", "must be true or false");
    s.fastClock = j["fast_clock"].get<bool>();
  }
  if (j.contains("view")) {
    const auto& v = j["view"];
    if (v == "2d") s.view3d = false;
    else if (v == "3d") s.view3d = true;
    else Fail("view", "must be \"2d\" or \"3d\"");
  }
  int seats = s.humans + s.ais;
  if (j.contains("positions")) {
    const auto& p = j["positions"];
    if (!p.is_array() || static_cast<int>(p.size()) != seats)
      Fail("positions", "must list 4 global positions for each of the " + std::to_string(seats) + " seats");
    for (int seat = 0; seat < seats; ++seat) {
      const auto& row = p[seat];
      if (!row.is_array() || row.size() != 4) Fail("positions", "each seat needs exactly 4 positions");
      std::array<int, 4> r{};
      for (int k = 0; k < 4; ++k) {
        r[k] = Int(row[k], "positions", -1, 96);
        if (!ValidGlobalPosition(seat, r[k]))
          Fail("positions", "seat " + std::to_string(seat) + " cannot stand on " + std::to_string(r[k]));
      }
      s.positions.push_back(r);
    }
  }
  if (j.contains("dice")) {
    if (!j["dice"].is_array()) Fail("dice", "must be an array of numbers 1 to 6");
    for (auto& d : j["dice"]) s.dice.push_back(Int(d, "dice", 1, 6));
  }
  if (j.contains("taps")) {
    if (!j["taps"].is_array()) Fail("taps", "must be an array of pieceIds 0 to 3");
    for (auto& t : j["taps"]) s.taps.push_back(Int(t, "taps", 0, 3));
  }
  if (j.contains("human")) {
    const auto& h = j["human"];
    if (h == "timer") s.human = Scenario::Human::Timer;
    else if (h == "tap") s.human = Scenario::Human::Tap;
    else Fail("human", "must be \"timer\" or \"tap\"");
  }
  if (j.contains("stop")) {
    const auto& st = j["stop"];
    if (st == "game_end") {
      s.stopAfterTurns.reset();
    } else if (st.is_object() && st.size() == 1 && st.contains("turns")) {
      s.stopAfterTurns = Int(st["turns"], "stop", 1, 1'000'000);
    } else {
      Fail("stop", "must be \"game_end\" or {\"turns\": N}");
    }
  }
  if (j.contains("max_sim_seconds")) {
    const auto& m = j["max_sim_seconds"];
    if (!m.is_number() || m.get<double>() <= 0 || m.get<double>() > 1e7)
      Fail("max_sim_seconds", "must be a positive number of seconds");
    s.maxSimSeconds = m.get<double>();
  }
  if (j.contains("screen")) {
    const auto& sc = j["screen"];
    if (!sc.is_array() || sc.size() != 2) Fail("screen", "must be [width, height]");
    s.screenWidth = Int(sc[0], "screen", 64, 10000);
    s.screenHeight = Int(sc[1], "screen", 64, 10000);
  }
  return s;
}

}  // namespace ludo::sim
