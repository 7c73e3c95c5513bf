#pragma once
// Shared set-up for the economy's tests: the progression fixture (data folder,
// restartable runtime, record manager) with the player's side of the UI recorded
// (the info panel's lines, the guarded confirmation answered by the test) and the
// wall clock in the test's hand.
#include <functional>
#include <string>
#include <vector>

#include "ProgressionTestSupport.h"
#include "progression/EconomyUi.h"
#include "progression/LocalTimers.h"

namespace ludo::testing {

class EconomyTest : public ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    WallClock::Override(&clock);
    EconomyUi::Hooks hooks;
    hooks.info = [this](const std::string& text) { infos.push_back(text); };
    hooks.confirm = [this](const std::string& text, const std::string&, const std::string&, std::function<void()> yes) {
      if (asking) return false;  // the guard: one at a time
      asking = true;
      question = text;
      onYes = std::move(yes);
      return true;
    };
    EconomyUi::Bind(std::move(hooks));
  }
  void TearDown() override {
    EconomyUi::Unbind();
    WallClock::Override(nullptr);
    ProgressionTest::TearDown();
  }
  // The open confirmation's answer.
  void Answer(bool yes) {
    ASSERT_TRUE(asking) << "no confirmation is open";
    asking = false;
    auto action = std::move(onYes);
    onYes = nullptr;
    if (yes && action) action();
  }
  void StartRecord() {
    AddManager();
    Frame(2);
    ASSERT_NE(CloudSave2::instance, nullptr);
  }
  std::string LastInfo() const { return infos.empty() ? std::string() : infos.back(); }

  ManualClock clock;
  std::vector<std::string> infos;
  bool asking = false;
  std::string question;
  std::function<void()> onYes;
};

}  // namespace ludo::testing
