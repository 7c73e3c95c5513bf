// Rockets between online clients: one client fires a rocket by touch and the other
// sees the same selection, aims, flight and blast; a player who drops and comes
// back sees every seat's ready rocket again.
#include "OnlineClients.h"

#include <cstdlib>

namespace ludo::online_test {
namespace {

using OnlineRocketsTest = OnlineClients;

// The "rocket: seat S ..." lines of a printout (from `from` on), in order.
std::vector<std::string> RocketLines(const std::string& text, size_t from = 0) {
  std::vector<std::string> out;
  std::istringstream in(text.substr(std::min(from, text.size())));
  for (std::string l; std::getline(in, l);)
    if (l.rfind("rocket: ", 0) == 0) out.push_back(l);
  return out;
}
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& head) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(head, 0) == 0) out.push_back(l);
  return out;
}
// The point at the end of a line ("... X Y Z").
std::vector<float> PointOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<float> v;
  for (std::string word; in >> word;) {
    char* end = nullptr;
    const float f = std::strtof(word.c_str(), &end);
    if (end && *end == '\0' && end != word.c_str()) v.push_back(f);
  }
  if (v.size() > 3) v.erase(v.begin(), v.end() - 3);  // the seat's number comes first
  return v;
}
void ExpectNear(const std::string& a, const std::string& b) {
  const auto p = PointOf(a), q = PointOf(b);
  ASSERT_EQ(p.size(), 3u) << a;
  ASSERT_EQ(q.size(), 3u) << b;
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(p[i], q[i], 0.25f) << a << " / " << b;
}
std::string Seat(int s) { return "rocket: seat " + std::to_string(s) + " "; }

TEST_F(OnlineRocketsTest, OneClientFiresAndTheOtherSeesTheSameSelectionAimsFlightAndBlast) {
  Start("Ann", With(kPlay, {"--rocket-at-turn", "3"}));
  Start("Bob", kPlay);
  ASSERT_TRUE(AllEnded(400));
  const Client &ann = clients_[0], &bob = clients_[1];
  for (const Client& c : clients_) ASSERT_EQ(c.status, 0) << c.name << ":\n" << c.text << "\n" << ErrorsOf(c);
  const int a = LocalSeat(ann), b = LocalSeat(bob);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const auto mine = RocketLines(ann.text), seen = RocketLines(bob.text);
  SCOPED_TRACE("Ann:\n" + ann.text + "\nBob:\n" + bob.text);

  // Every seat shows its ready rocket on both devices: the stock's first kind.
  for (const auto* lines : {&mine, &seen}) {
    for (int s : {a, b}) {
      const auto ready = Matching(*lines, Seat(s) + "ready ");
      ASSERT_FALSE(ready.empty()) << s;
      EXPECT_EQ(ready.front(), Seat(s) + "ready Grenade1");
    }
  }
  // Buttons only for the seat played on the device.
  EXPECT_EQ(Matching(mine, Seat(a) + "buttons "), std::vector<std::string>{Seat(a) + "buttons Grenade1"});
  EXPECT_TRUE(Matching(mine, Seat(b) + "buttons ").empty());
  EXPECT_TRUE(Matching(seen, Seat(a) + "buttons ").empty());

  // Ann's side: the selection, aim points every 0.5 s of a 1.4 s drag, one launch and its blast.
  const auto selects = Matching(mine, Seat(a) + "selects ");
  ASSERT_EQ(selects.size(), 1u);
  EXPECT_EQ(selects[0], Seat(a) + "selects Grenade1");
  const auto aims = Matching(mine, Seat(a) + "aims ");
  EXPECT_GE(aims.size(), 2u);
  const auto launches = Matching(mine, Seat(a) + "launches at ");
  ASSERT_EQ(launches.size(), 1u);
  const auto flights = Matching(mine, Seat(a) + "flies to "), blasts = Matching(mine, Seat(a) + "blast at ");
  ASSERT_EQ(flights.size(), 1u);
  ASSERT_EQ(blasts.size(), 1u);
  ExpectNear(blasts[0], launches[0]);

  // Bob's side: the same selection and launch, aims that Ann sent, in order, and
  // the replica's flight and blast at the same point.
  EXPECT_EQ(Matching(seen, Seat(a) + "selects "), selects);
  EXPECT_EQ(Matching(seen, Seat(a) + "launches at "), launches);
  const auto seenAims = Matching(seen, Seat(a) + "aims ");
  EXPECT_GE(seenAims.size(), 1u);  // aims travel unreliably
  size_t at = 0;
  for (const auto& l : seenAims) {
    while (at < aims.size() && aims[at] != l) ++at;
    EXPECT_LT(at, aims.size()) << l << " was not sent";
  }
  const auto seenFlights = Matching(seen, Seat(a) + "flies to "), seenBlasts = Matching(seen, Seat(a) + "blast at ");
  ASSERT_EQ(seenFlights.size(), 1u);
  ASSERT_EQ(seenBlasts.size(), 1u);
  ExpectNear(seenFlights[0], flights[0]);
  ExpectNear(seenBlasts[0], blasts[0]);
  // Bob fired nothing; a rocket changes nothing in the match.
  EXPECT_TRUE(Matching(mine, Seat(b) + "selects ").empty());
  EXPECT_TRUE(Matching(seen, Seat(b) + "launches at ").empty());
  ExpectSameMatch(ann, bob);
}

TEST_F(OnlineRocketsTest, ARejoinerSeesEverySeatsReadyRocketAndTheOthersAreToldItsOwn) {
  const std::vector<std::string> play = {"--play", "--time-scale", "4", "--play-timeout", "200"};
  Start("Ann", With(play, {"--rocket-at-turn", "3"}));
  Start("Bob", With(play, {"--drop-at-turn", "12", "--drop-for", "3"}));
  ASSERT_TRUE(AllEnded(300));
  const Client &ann = clients_[0], &bob = clients_[1];
  SCOPED_TRACE("Ann:\n" + ann.text + "\nBob:\n" + bob.text + "\nBob's log:\n" + ErrorsOf(bob));
  const int a = LocalSeat(ann), b = LocalSeat(bob);
  const size_t back = bob.text.find("online: rejoining");
  ASSERT_NE(back, std::string::npos);
  const auto after = RocketLines(bob.text, back);
  // Back in the match, Bob's device stands a rocket at every seat (his own with its
  // buttons, from his stock; Ann's as Ann tells it again) and tells Ann his own.
  for (int s : {a, b}) EXPECT_FALSE(Matching(after, Seat(s) + "ready Grenade1").empty()) << s;
  EXPECT_EQ(Matching(after, Seat(b) + "buttons "), std::vector<std::string>{Seat(b) + "buttons Grenade1"});
  EXPECT_TRUE(Matching(after, Seat(a) + "buttons ").empty());
  EXPECT_FALSE(Matching(after, Seat(a) + "selects Grenade1").empty());
  const size_t dropSeen = ann.text.find("\nturn 12:");
  ASSERT_NE(dropSeen, std::string::npos);
  EXPECT_FALSE(Matching(RocketLines(ann.text, dropSeen), Seat(b) + "selects Grenade1").empty());
  // And the rejoin itself.
  for (const Client& c : clients_) EXPECT_EQ(c.status, 0) << c.name;
  ExpectSameMatch(ann, bob);
}

}  // namespace
}  // namespace ludo::online_test
