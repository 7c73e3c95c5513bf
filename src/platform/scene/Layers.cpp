/*
 * Turns layer names into indexes and bit masks by linear search of one shared table of 32 strings.
 * An empty string marks a free slot, which Define fills and LayerToName returns as it is.
 */
#include "platform/scene/Layers.h"

#include <array>
#include <mutex>

#include "platform/core/Log.h"

namespace ludo {
namespace {
// The project's layer table. Slots 0-5 follow the usual engine layout; the seat
// colours and the game's physics groups come after.
std::array<std::string, Layers::kCount>& Table() {
  static std::array<std::string, Layers::kCount> table = {
      "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI",
      "red", "blue", "green", "yellow", "Dice", "Rocket", "BoardFloor", "Walls", "Pieces",
  };
  return table;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // Without this an empty name would match the unnamed slot 3.
  if (name.empty()) return -1;
  auto& t = Table();
  for (int i = 0; i < kCount; ++i) {
    if (t[i] == name) return i;
  }
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= kCount) return {};
  return Table()[layer];
}

LayerMask Layers::Mask(std::initializer_list<std::string_view> names) {
  LayerMask mask = 0;
  for (auto n : names) {
    int l = NameToLayer(n);
    if (l < 0) {
      Log::Warning("layer mask: unknown layer '", n, "'");
      continue;
    }
    // "red" is slot 6 and "blue" slot 7, so together they give 0xC0.
    mask |= 1u << l;
  }
  return mask;
}

int Layers::Define(std::string_view name) {
  int existing = NameToLayer(name);
  if (existing >= 0) return existing;
  auto& t = Table();
  // Starts at 8, so slot 3 stays unnamed; 15 is the first free slot.
  for (int i = 8; i < kCount; ++i) {
    if (t[i].empty()) {
      t[i] = std::string(name);
      return i;
    }
  }
  return -1;
}

}  // namespace ludo
