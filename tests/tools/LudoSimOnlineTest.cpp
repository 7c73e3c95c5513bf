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
  // The events are the arbiter's, one turn line per turn, ending the match: the
  // first client's, until its seat finished and it left the match, then the
  // next holder's.
  ASSERT_FALSE(p.events.empty());
  std::map<int, int> endedAt;
  for (const Json& c : p.summary["clients"])
    endedAt[c["client"].get<int>()] = c["ended_at_turn"].is_null() ? 1 << 30 : c["ended_at_turn"].get<int>();
  int holder = 0, turn = 0;
  for (const Json& e : p.events) {
    if (e["ev"] == "turn") ++turn;
    if (e["client"].get<int>() == holder) continue;
    EXPECT_GE(turn, endedAt[holder]) << "the role moved before its holder's match ended: " << e.dump();
    holder = e["client"].get<int>();
  }
  EXPECT_EQ(Count(p.events, "turn"), p.summary["turns"].get<int>());
  EXPECT_EQ(p.events.back()["ev"], "game_end");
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
  // The events: the first arbiter's up to its death, then the next one's, to the end.
  ASSERT_FALSE(p.events.empty());
  const Json first = p.events.front()["client"];
  EXPECT_EQ(first, p.summary["killed_arbiter"]["seat"]);
  size_t handover = 0;
  while (handover < p.events.size() && p.events[handover]["client"] == first) ++handover;
  ASSERT_LT(handover, p.events.size());
  for (size_t i = handover; i < p.events.size(); ++i) EXPECT_EQ(p.events[i]["client"], p.events[handover]["client"]);
  EXPECT_EQ(Count(p.events, "turn"), p.summary["turns"].get<int>());
  EXPECT_EQ(p.events.back()["ev"], "game_end");
}

}  // namespace
}  // namespace ludo::sim
