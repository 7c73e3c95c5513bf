// The on-screen log and the ping label's text.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "online/OnlineCompanions.h"

namespace ludo {

TEST(PingDisplay, RoundsToTheNearestMillisecondAndAHalfToEven) {
  EXPECT_EQ(PingDisplay::PingText(0), "Ping : 0");
  EXPECT_EQ(PingDisplay::PingText(41.4), "Ping : 41");
  EXPECT_EQ(PingDisplay::PingText(2.5), "Ping : 2");
  EXPECT_EQ(PingDisplay::PingText(3.5), "Ping : 4");
}

TEST(OnScreenLog, KeepsTheLast50LinesAndShowsArbiterLinesOnlyWhenTheyChangeIt) {
  OnScreenLog log;
  log.Add("online: Is Sudo Server = True");  // the remembered role starts true: hidden
  for (int i = 0; i < 60; ++i) log.Add("line " + std::to_string(i));
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), OnScreenLog::kMaxLines);
  EXPECT_EQ(lines.front(), "line 10");
  EXPECT_EQ(lines.back(), "line 59");

  log.Add("online: Is Sudo Server = False");  // shown, role now false
  log.Add("online: Is Sudo Server = False");  // no change: hidden
  log.Add("online: Is Sudo Server = True");   // shown, role true again
  lines = log.Lines();
  EXPECT_EQ(lines[lines.size() - 2], "online: Is Sudo Server = False");
  EXPECT_EQ(lines.back(), "online: Is Sudo Server = True");
  EXPECT_EQ(log.Text().rfind("<size=16><color=black>\nline 12\n", 0), 0u);
  EXPECT_NE(log.Text().find("= True</color></size>"), std::string::npos);
}

TEST(OnScreenLog, TakesLinesFromSeveralThreadsWhileTheTextIsRead) {
  OnScreenLog log;
  std::atomic<int> running{4};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&log, &running, t] {
      for (int i = 0; i < 2000; ++i) log.Add("t" + std::to_string(t) + " " + std::to_string(i));
      --running;
    });
  // Read the whole time the writers write: every text read is one whole list.
  while (running > 0) {
    const std::string text = log.Text();
    if (!text.empty()) {
      EXPECT_NE(text.find("</color></size>"), std::string::npos);
    }
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(log.Lines().size(), OnScreenLog::kMaxLines);
}

}  // namespace ludo
