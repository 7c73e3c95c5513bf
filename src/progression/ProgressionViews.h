#pragma once
// What the progression components show, kept as plain state so tests can read it
// and the UI layer can draw it (a widget binding copies these into its widgets).
#include <string>

namespace ludo {

struct TextView {
  std::string text;
};

struct FillView {
  float fillAmount = 0;  // 0..1
};

// A particle effect stand-in: how often it was stopped/cleared and played.
struct ParticleView {
  int stops = 0;
  int plays = 0;
};

}  // namespace ludo
