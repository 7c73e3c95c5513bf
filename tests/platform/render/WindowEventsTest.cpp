// Window events the game reacts to besides input: minimising and restoring the
// window stand for the app going to the background and coming back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/render/Window.h"

using namespace ludo;

TEST(WindowEvents, MinimiseAndRestoreReachThePauseListener) {
  WindowConfig config;
  config.width = 64;
  config.height = 64;
  std::string error;
  auto window = Window::Open(config, &error);
  if (!window) GTEST_SKIP() << "no display: " << error;
  std::vector<bool> seen;
  window->onPauseChanged = [&seen](bool paused) { seen.push_back(paused); };
  for (Uint8 ev : {static_cast<Uint8>(SDL_WINDOWEVENT_MINIMIZED), static_cast<Uint8>(SDL_WINDOWEVENT_RESTORED),
                   static_cast<Uint8>(SDL_WINDOWEVENT_MOVED)}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    SDL_PushEvent(&e);
  }
  window->PumpEvents(nullptr);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}
