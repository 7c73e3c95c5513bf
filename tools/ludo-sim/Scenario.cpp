/*
 * Turns a scenario's JSON text into a checked Scenario, or throws ScenarioError at the first
 * problem found, so a caller never gets a half-read one. ParseScenario refuses unknown keys, then
 * reads the seat counts, because the later checks on positions, leaves and drops are bounded by
 * them. The helpers take one JSON value or list each, together with the key to blame, and report
 * through Fail. Touches are read once the screen size is known, and the online rules come last,
 * since they judge the scenario as a whole. A key that is left out keeps the default Scenario
 * gives it.
 */
#include "Scenario.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "board/GlobalPosition.h"

namespace ludo::sim {
namespace {
using nlohmann::json;

// Never returns, so code after a failed check can rely on the check having held.
[[noreturn]] void Fail(const std::string& key, const std::string& why) {
  throw ScenarioError("key \"" + key + "\": " + why);
}

// An integer in [lo, hi]. Integers beyond 64 bits arrive as floating-point numbers and
// are refused as non-integers; unsigned ones above the signed range are compared as
// they are (they never wrap to negative values).
long long Integer(const json& v, const std::string& key, long long lo, long long hi) {
  if (!v.is_number_integer()) Fail(key, "must be an integer");
  const std::string range = "must be between " + std::to_string(lo) + " and " + std::to_string(hi);
  // The parser stores a number without a minus sign as unsigned, so this branch takes most input
  // and the signed one below takes negatives.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    // The order matters: a negative hi would turn into a huge unsigned value, so it is tested
    // first, and u is made signed only once it is known to be at most hi. With 0 to 4,
    // 18446744073709551615 fails the second test instead of turning into -1.
    if (hi < 0 || u > static_cast<std::uint64_t>(hi) || static_cast<long long>(u) < lo) Fail(key, range);
    return static_cast<long long>(u);
  }
  auto n = v.get<std::int64_t>();
  if (n < lo || n > hi) Fail(key, range);
  return n;
}

// Both bounds are ints, so the narrowing cannot lose anything.
int Int(const json& v, const std::string& key, int lo, int hi) { return static_cast<int>(Integer(v, key, lo, hi)); }

double Seconds(const json& v, const std::string& key, double lo, double hi) {
  // The type is tested first because get<double> on a string would throw the JSON library's own
  // exception, not a ScenarioError. Both bounds are allowed values.
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi)
    Fail(key, "must be a number of seconds from " + std::to_string(lo) + " to " + std::to_string(hi));
  return v.get<double>();
}

// What the restore placement takes for a piece of `seat`: -1 home, -2 the seat left,
// 1..52 the track, 61..65 + 10 x seat its end line, 66 + 10 x seat finished and
// 67..69 + 10 x seat finished with the seat's rank, and the negated finished values
// (the seat finished and then left).
// The set-up as a whole: a match can reach it and go on from it.
void CheckSetUp(const std::vector<std::array<int, 4>>& positions) {
  // Expects rows whose pieces have each passed IsPlaceable. What is checked here is how the pieces
  // of a seat, and the seats among themselves, fit together.
  const int seats = static_cast<int>(positions.size());
  std::map<int, int> ordinaryOwner;  // ordinary track square -> the seat standing on it
  int playing = 0;
  for (int seat = 0; seat < seats; ++seat) {
    const auto& row = positions[static_cast<size_t>(seat)];
    int finished = 0, left = 0;
    for (int g : row) {
      // Home and left are -1 and -2, while the negated finished values start at -66, so -60 parts
      // the two groups.
      if (g < -60) Fail("positions", "seat " + std::to_string(seat) + " cannot start as a seat that finished and left");
      finished += board::IsFinished(g);
      left += g == board::kSeatLeft;
      // Only ordinary track squares have a single owner. Pieces at home, on an end line or
      // finished are not on the track, and safe squares may be shared.
      if (!board::IsTrack(g) || board::IsSafeSquare(g)) continue;
      auto [it, fresh] = ordinaryOwner.emplace(g, seat);
      // Two pieces of the same seat may stand together: the second emplace finds the square taken,
      // but by its own seat.
      if (!fresh && it->second != seat)
        Fail("positions", "seats " + std::to_string(it->second) + " and " + std::to_string(seat) +
                              " cannot share the ordinary square " + std::to_string(g));
    }
    if (finished == 4) Fail("positions", "seat " + std::to_string(seat) + " cannot start with all four pieces finished");
    // Leaving takes the whole seat, so one to three pieces at -2 is refused.
    if (left != 0 && left != 4)
      Fail("positions", "seat " + std::to_string(seat) + ": a seat that left (-2) has all four pieces at -2");
    // The match's first turn is seat 0's (the device's own seat): it cannot have left.
    if (left == 4 && seat == 0) Fail("positions", "seat 0 cannot have left (-2): the first turn is its");
    // Seats with all four pieces finished were refused above, so a seat that has not left still
    // has a piece to move. Two seats with seat 1 gone give 1 here, which is too few.
    playing += left == 0;
  }
  if (playing < 2) Fail("positions", "at least two seats must still play");
}

// Raw touches: a press, moves and a release per touch, at screen points, in order of time.
std::vector<Scenario::Touch> Touches(const json& list, int width, int height) {
  // Walks the list once with two pieces of state: whether a touch is held, and the time of the
  // entry before. There is one finger, so a second press has to wait for a release.
  const std::string key = "touches";
  if (!list.is_array()) Fail(key, "must be an array of {\"t\": s, \"press\"|\"move\": [x, y]} or {\"t\": s, \"release\": true}");
  std::vector<Scenario::Touch> out;
  bool held = false;
  double last = 0;
  for (const auto& e : list) {
    // With "t" present, a size of 2 means exactly one other key; the branches below check which
    // one it is.
    if (!e.is_object() || !e.contains("t") || e.size() != 2)
      Fail(key, "each touch is {\"t\": seconds, and one of \"press\", \"move\" or \"release\"}");
    Scenario::Touch t;
    t.t = Seconds(e["t"], key, 0.0, 1e7);
    // Equal times pass, so a press and its release may share one instant.
    if (t.t < last) Fail(key, "touches are listed in order of time");
    last = t.t;
    if (e.contains("release")) {
      // The comparison is by type as well as value: 1 or "true" is refused.
      if (e["release"] != true) Fail(key, "\"release\" is true");
      if (!held) Fail(key, "a release needs a touch that is held");
      t.kind = Scenario::Touch::Kind::Release;
      held = false;
    } else {
      const bool press = e.contains("press");
      if (!press && !e.contains("move")) Fail(key, "each touch is a \"press\", a \"move\" or a \"release\"");
      // One test covers both mistakes: press and held both true is a second press, both false is a
      // move with nothing held.
      if (press == held) Fail(key, press ? "a press while a touch is held" : "a move needs a touch that is held");
      const json& p = e[press ? "press" : "move"];
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        Fail(key, "a screen point is [x, y] in pixels");
      t.kind = press ? Scenario::Touch::Kind::Press : Scenario::Touch::Kind::Move;
      t.x = p[0].get<float>();
      t.y = p[1].get<float>();
      // The edges count as on the screen, so x may equal the width.
      if (!(t.x >= 0 && t.x <= width && t.y >= 0 && t.y <= height))
        Fail(key, "a screen point lies on the " + std::to_string(width) + " x " + std::to_string(height) + " screen");
      held = true;
    }
    out.push_back(t);
  }
  return out;
}
// The online keys, and the offline ones an online match has no use for.
void ParseOnline(const json& j, Scenario& s) {
  // Runs after every offline key has been read into s. Its own keys are read only for an online
  // match; otherwise their mere presence is an error.
  if (j.contains("online")) {
    if (!j["online"].is_boolean()) Fail("online", "must be true or false");
    s.online = j["online"].get<bool>();
  }
  static const char* onlineOnly[] = {"link", "drop", "kill_arbiter", "max_real_seconds", "time_scale", "away_limit_s"};
  if (!s.online) {
    // Refusing these offline, instead of ignoring them, shows up a scenario that lacks "online":
    // true.
    for (const char* key : onlineOnly)
      if (j.contains(key)) Fail(key, "is for online matches only (\"online\": true)");
    return;
  }
  // Online, every seat is a client played by touch; the clients draw and script nothing.
  static const char* offlineOnly[] = {"positions", "dice", "taps", "touches", "leave", "human", "stop",
                                      "max_sim_seconds", "screen", "fast_clock", "view", "stationary_die"};
  for (const char* key : offlineOnly)
    if (j.contains(key)) Fail(key, "is for offline matches only (online: see \"drop\", \"kill_arbiter\")");
  if (s.ais != 0) Fail("ais", "must be 0 online: every seat is a player's client (\"humans\" is the seats)");
  // With ais at 0 and the total already held to 2 to 4, this is 2 to 4, so seats - 1 below is a
  // valid highest seat.
  const int seats = s.humans;
  if (j.contains("link")) {
    const json& l = j["link"];
    if (!l.is_object()) Fail("link", "must be an object such as {\"loss\": 0.25, \"delay_ms\": 1000}");
    Scenario::Link link;
    for (auto& [key, v] : l.items()) {
      if (key == "loss" || key == "duplicate" || key == "reorder") {
        if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 1))
          Fail("link", "\"" + key + "\" must be a rate from 0 to 1");
        (key == "loss" ? link.loss : key == "duplicate" ? link.duplicate : link.reorder) = v.get<double>();
      } else if (key == "delay_ms" || key == "jitter_ms") {
        (key == "delay_ms" ? link.delayMs : link.jitterMs) = Int(v, "link", 0, 60'000);
      } else if (key == "seed") {
        // The limit is the largest signed 64-bit value, because Integer returns a long long.
        link.seed = static_cast<unsigned long long>(Integer(v, "link", 0, 0x7FFFFFFFFFFFFFFFLL));
      } else {
        Fail("link", "unknown key \"" + key + "\" (loss, duplicate, reorder, delay_ms, jitter_ms, seed)");
      }
    }
    // Set even for an empty object: "link": {} still puts the proxy in front of the game server,
    // with Link's default values.
    s.link = link;
  }
  if (j.contains("drop")) {
    const json& d = j["drop"];
    if (!d.is_array()) Fail("drop", "must be an array of {\"seat\": S, \"turn\": N[, \"for_s\": S]}");
    std::set<int> dropped;
    for (const json& e : d) {
      // The expected size depends on "for_s", so a stray third key is caught: {"seat": 1, "turn":
      // 5, "x": 1} has 3 members where 2 are expected.
      if (!e.is_object() || !e.contains("seat") || !e.contains("turn") || e.size() != (e.contains("for_s") ? 3u : 2u))
        Fail("drop", "each entry is {\"seat\": S, \"turn\": N} with an optional \"for_s\"");
      Scenario::Drop drop;
      drop.seat = Int(e["seat"], "drop", 0, seats - 1);
      drop.turn = Int(e["turn"], "drop", 1, 1'000'000);
      if (e.contains("for_s")) drop.forSeconds = Seconds(e["for_s"], "drop", 0.0, 3600.0);
      // StartClient adds the drop options once for each entry with its seat, so a second entry
      // would pass them to the same client twice.
      if (!dropped.insert(drop.seat).second) Fail("drop", "one drop a seat (seat " + std::to_string(drop.seat) + ")");
      s.drops.push_back(drop);
    }
  }
  if (j.contains("kill_arbiter")) {
    const json& k = j["kill_arbiter"];
    if (!k.is_object() || k.size() != 1 || !k.contains("turn")) Fail("kill_arbiter", "must be {\"turn\": N}");
    // A lower bound, not an exact turn: KillArbiterIfDue acts once the arbiter's latest printed
    // turn is N or later.
    s.killArbiterAtTurn = Int(k["turn"], "kill_arbiter", 1, 1'000'000);
  }
  if (j.contains("max_real_seconds")) s.maxRealSeconds = Seconds(j["max_real_seconds"], "max_real_seconds", 1.0, 36000.0);
  if (j.contains("time_scale")) {
    const json& t = j["time_scale"];
    if (!t.is_number() || !(t.get<double>() >= 0.25 && t.get<double>() <= 16))
      Fail("time_scale", "must be a number from 0.25 to 16 (game seconds per real second)");
    s.timeScale = t.get<double>();
  }
  // Whole seconds, used both as the game server's disconnect grace and as the clients'
  // --away-limit.
  if (j.contains("away_limit_s")) s.awayLimitSeconds = Int(j["away_limit_s"], "away_limit_s", 5, 3600);
}

}  // namespace

// Only errors from json::parse are translated to ScenarioError. Code after the try block must
// therefore test a value's type before calling get on it, or the library's exception escapes to
// the caller.
Scenario ParseScenario(const std::string& text) {
  json j;
  // The top-level key being read, to name it when a number cannot be read at all.
  std::string readingKey;
  try {
    // Keys of the outermost object arrive at depth 1, so a bad number nested in "link" is still
    // reported under "link". Returning true keeps every value.
    j = json::parse(text, [&](int depth, json::parse_event_t event, json& parsed) {
      if (event == json::parse_event_t::key && depth == 1) readingKey = parsed.get<std::string>();
      return true;
    });
  } catch (const json::out_of_range& e) {
    // {"seed": 1e999} ends here and names "seed". The key is empty when the text has no outer
    // object. This handler has to precede the json::exception one, which is its base class and
    // would take the error first.
    if (!readingKey.empty()) Fail(readingKey, "a number out of range");
    throw ScenarioError(std::string("a number out of range: ") + e.what());
  } catch (const json::exception& e) {
    throw ScenarioError(std::string("not valid JSON: ") + e.what());
  }
  if (!j.is_object()) throw ScenarioError("the scenario must be one JSON object");
  // A new key has to be added here, and also to onlineOnly or offlineOnly in ParseOnline if it
  // suits only one kind of match.
  static const std::set<std::string> known = {"seed", "humans", "ais", "stationary_die", "view",
                                              "positions", "dice", "taps", "touches", "leave", "human", "stop",
                                              "max_sim_seconds", "screen", "fast_clock", "online", "link",
                                              "drop", "kill_arbiter", "max_real_seconds", "time_scale",
                                              "away_limit_s"};
  for (auto& [key, value] : j.items()) {
    if (!known.count(key)) Fail(key, "unknown key");
  }
  Scenario s;
  if (!j.contains("humans")) Fail("humans", "is required");
  if (!j.contains("ais")) Fail("ais", "is required");
  s.humans = Int(j["humans"], "humans", 0, 4);
  s.ais = Int(j["ais"], "ais", 0, 4);
  // Each count may be 0 to 4 alone, but 3 + 2 is refused, and so is 1 + 0.
  if (s.humans + s.ais < 2 || s.humans + s.ais > 4) Fail("ais", "humans + ais must be 2 to 4");
  // The upper limit is 2^32 - 1, so the value fits a 32-bit unsigned.
  if (j.contains("seed")) s.seed = static_cast<unsigned>(Integer(j["seed"], "seed", 0, 0xFFFFFFFFLL));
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
    // Comparing a JSON value with a string does not throw on another type; a number is simply
    // unequal and falls through to Fail.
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
      const auto& row = p[static_cast<size_t>(seat)];
      if (!row.is_array() || row.size() != 4) Fail("positions", "each seat needs exactly 4 positions");
      std::array<int, 4> r{};
      for (size_t k = 0; k < 4; ++k) {
        // A coarse range first; IsPlaceable then applies the rule for this seat. End-line values,
        // for instance, are shifted by 10 a seat: 61 to 65 for seat 0, 71 to 75 for seat 1.
        r[k] = Int(row[k], "positions", -99, 99);
        if (!board::IsPlaceable(seat, r[k]))
          Fail("positions", "seat " + std::to_string(seat) + " cannot stand on " + std::to_string(r[k]));
      }
      s.positions.push_back(r);
    }
    // Needs all the rows, since squares are compared across seats.
    CheckSetUp(s.positions);
  }
  if (j.contains("dice")) {
    if (!j["dice"].is_array()) Fail("dice", "must be an array of numbers 1 to 6");
    for (auto& d : j["dice"]) s.dice.push_back(Int(d, "dice", 1, 6));
  }
  if (j.contains("taps")) {
    if (!j["taps"].is_array()) Fail("taps", "must be an array of pieceIds 0 to 3");
    for (auto& t : j["taps"]) s.taps.push_back(Int(t, "taps", 0, 3));
  }
  if (j.contains("leave")) {
    const auto& l = j["leave"];
    if (!l.is_array()) Fail("leave", "must be an array of {\"seat\": S, \"turn\": N}");
    for (const auto& e : l) {
      if (!e.is_object() || e.size() != 2 || !e.contains("seat") || !e.contains("turn"))
        Fail("leave", "each entry is {\"seat\": S, \"turn\": N}");
      // The seat is bounded by this scenario's own count: with three seats, 0 to 2.
      s.leaves.push_back({Int(e["seat"], "leave", 0, seats - 1), Int(e["turn"], "leave", 1, 1'000'000)});
    }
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
      // "game_end" means no turn limit, which is an empty stopAfterTurns.
      s.stopAfterTurns.reset();
    } else if (st.is_object() && st.size() == 1 && st.contains("turns")) {
      s.stopAfterTurns = Int(st["turns"], "stop", 1, 1'000'000);
    } else {
      Fail("stop", "must be \"game_end\" or {\"turns\": N}");
    }
  }
  if (j.contains("max_sim_seconds")) {
    const auto& m = j["max_sim_seconds"];
    // Zero is refused here, unlike in Seconds, whose lower bound is itself allowed.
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
  // After "screen": the touches' points lie on the screen.
  if (j.contains("touches")) s.touches = Touches(j["touches"], s.screenWidth, s.screenHeight);
  // Comes last because it needs humans and ais. A faulty offline key in an online scenario is thus
  // reported for its own fault first: "dice": [7] fails on the 1 to 6 range before it is refused
  // as offline only.
  ParseOnline(j, s);
  return s;
}

}  // namespace ludo::sim
