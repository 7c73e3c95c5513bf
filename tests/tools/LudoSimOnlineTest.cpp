// ludo-sim online: whole matches of four `ludo --headless --online --play` clients
// against servers on loopback, through a lossy link and with the arbiter killed.
// Each run takes four to seven minutes of real time (a four-seat match is some 300 turns;
// the clients play at time scale 4).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OnlineRunner.h"
#include "Scenario.h"

namespace ludo::sim {
namespace {

using Json = nlohmann::json;

struct Played {
  OnlineResult result;
  std::vector<Json> events;  // every line before the summary
  Json summary;
};

Played Play(const std::string& scenario) {
  Played p;
  std::ostringstream out;
  OnlineOptions options;
  options.ludoPath = LUDO_PATH;
  p.result = RunOnlineScenario(ParseScenario(scenario), out, options);
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) {
    Json j = Json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << line;
    if (j.value("ev", "") == "summary") p.summary = j;
    else p.events.push_back(j);
  }
  return p;
}

int Count(const std::vector<Json>& events, const std::string& ev) {
  int n = 0;
  for (const Json& e : events) n += e.value("ev", "") == ev;
  return n;
}

// Every client that played to its end saw the server's board at every turn start it
// showed, and ended on the server's board.
void ExpectEveryClientAgrees(const Json& summary) {
  for (const Json& c : summary["clients"]) {
    SCOPED_TRACE(c.dump());
    if (c["killed"].get<bool>()) continue;
    EXPECT_EQ(c["exit"], 0);
    EXPECT_EQ(c["turns_differing"], 0);
    EXPECT_GT(c["turns_compared"].get<int>(), 20);
    EXPECT_TRUE(c["agrees"].get<bool>());
  }
}

// The events are the arbiter's, one turn line per turn: the role moves only when
// its holder is killed (`killed`: that client's index, or -1) or its own match
// ended (its seat finished and it left).
void ExpectEventsFollowTheArbiter(const Played& p, int killed = -1) {
  ASSERT_FALSE(p.events.empty());
  std::map<int, int> endedAt;
  for (const Json& c : p.summary["clients"])
    endedAt[c["client"].get<int>()] = c["ended_at_turn"].is_null() ? 1 << 30 : c["ended_at_turn"].get<int>();
  int holder = p.events.front()["client"].get<int>(), turn = 0;
  for (const Json& e : p.events) {
    if (e["ev"] == "turn") ++turn;
    if (e["client"].get<int>() == holder) continue;
    if (holder != killed) {
      EXPECT_GE(turn, endedAt[holder]) << "the role moved before its holder's match ended: " << e.dump();
    }
    holder = e["client"].get<int>();
  }
  EXPECT_EQ(Count(p.events, "turn"), p.summary["turns"].get<int>());
  EXPECT_EQ(p.events.back()["ev"], "game_end");
}

// A six earns the seat another throw (not a third six in a row), whoever
// arbitrates the next turn: the next turn is the same seat's, unless that seat
// finished (its rank comes with the next turn's events at the latest) or is `gone`.
void ExpectEverySixEarnsAnotherThrow(const std::vector<Json>& events, int gone = -1) {
  std::vector<size_t> turns;
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i]["ev"] == "turn") turns.push_back(i);
  int sixesInARow = 0;
  for (size_t k = 0; k + 1 < turns.size(); ++k) {
    const Json& t = events[turns[k]];
    const int seat = t["seat"].get<int>();
    const bool sameAsBefore = k > 0 && events[turns[k - 1]]["seat"] == seat;
    sixesInARow = t["dice"] == 6 ? (sameAsBefore ? sixesInARow + 1 : 1) : 0;
    if (t["dice"] != 6 || sixesInARow >= 3 || seat == gone) continue;
    bool ranked = false;
    const size_t until = k + 2 < turns.size() ? turns[k + 2] : events.size();
    for (size_t i = turns[k]; i < until; ++i) ranked |= events[i]["ev"] == "rank" && events[i]["seat"] == seat;
    if (ranked) continue;
    EXPECT_EQ(events[turns[k + 1]]["seat"], seat) << "turn " << k + 1 << ": a six of seat " << seat
                                                  << " and the next turn is another's: " << events[turns[k + 1]].dump();
  }
}

TEST(LudoSimOnline, FourSeatsThroughALossyLinkAgreeWithTheServerAtEveryTurn) {
  Played p = Play(R"({"online": true, "humans": 4, "ais": 0, "seed": 5,
                      "link": {"loss": 0.1, "duplicate": 0.1, "delay_ms": 30}, "max_real_seconds": 900})");
  SCOPED_TRACE(p.summary.dump());
  EXPECT_TRUE(p.result.gameEnded);
  EXPECT_TRUE(p.result.agree);
  EXPECT_FALSE(p.result.clientFailed);
  EXPECT_EQ(p.summary["clients_differing_turns"], 0);
  ExpectEveryClientAgrees(p.summary);
  std::set<int> seats;
  for (const Json& c : p.summary["clients"]) seats.insert(c["seat"].get<int>());
  EXPECT_EQ(seats, (std::set<int>{0, 1, 2, 3}));
  ExpectEventsFollowTheArbiter(p);
  ExpectEverySixEarnsAnotherThrow(p.events);
  // The link really lost and doubled datagrams.
  EXPECT_GT(p.summary["proxy"]["dropped"].get<int>(), 0);
  EXPECT_GT(p.summary["proxy"]["duplicated"].get<int>(), 0);
}

// The arbiter's client dies at turn 20: the server hands the role to another client,
// whose events follow; the others play the match out on one board with the server.
TEST(LudoSimOnline, AKilledArbiterHandsTheEventsToTheNextArbiter) {
  Played p = Play(R"({"online": true, "humans": 4, "ais": 0, "seed": 7, "kill_arbiter": {"turn": 20},
                      "away_limit_s": 20, "max_real_seconds": 900})");
  SCOPED_TRACE(p.summary.dump());
  EXPECT_TRUE(p.result.gameEnded);
  EXPECT_TRUE(p.result.agree);
  EXPECT_FALSE(p.result.clientFailed);
  ExpectEveryClientAgrees(p.summary);
  ASSERT_TRUE(p.summary["killed_arbiter"].is_object());
  const int killedAt = p.summary["killed_arbiter"]["turn"].get<int>();
  EXPECT_GE(killedAt, 20);
  EXPECT_LE(killedAt, 21);
  // The events: the first arbiter's up to its death, then the next ones', to the end.
  ASSERT_FALSE(p.events.empty());
  const Json first = p.events.front()["client"];
  EXPECT_EQ(first, p.summary["killed_arbiter"]["seat"]);
  ExpectEventsFollowTheArbiter(p, first.get<int>());
  ExpectEverySixEarnsAnotherThrow(p.events, p.summary["killed_arbiter"]["seat"].get<int>());
}

}  // namespace
}  // namespace ludo::sim
