#pragma once
// Named layers 0..31 (the project's layer table) and masks built from names.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ludo {

using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

class Layers {
 public:
  static constexpr int kCount = 32;
  // -1 for a name that is not in the table.
  static int NameToLayer(std::string_view name);
  // "" for an unnamed layer or an index outside 0..31.
  static std::string LayerToName(int layer);
  // Unknown names are skipped (and logged).
  static LayerMask Mask(std::initializer_list<std::string_view> names);
  static LayerMask MaskOf(int layer) { return layer >= 0 && layer < kCount ? (1u << layer) : 0u; }
  // Names a free slot; returns its index (the existing one if already named, -1 when full).
  static int Define(std::string_view name);
};

}  // namespace ludo
