#pragma once
// Textures drawn by code (RGBA, 8 bits a channel) and sprites cut from them.
// Row 0 is the bottom row, as texture coordinates count v upwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace ludo {

// A rectangle: position of its bottom-left corner and its size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
  bool operator==(const Rect&) const = default;
};

enum class FilterMode { Point, Bilinear };

class Texture {
 public:
  Texture(int width, int height, Color fill = Color{0, 0, 0, 0});
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  std::string name;
  FilterMode filterMode = FilterMode::Bilinear;
  bool repeat = false;  // wrap texture coordinates (else clamp)

  int width() const { return width_; }
  int height() const { return height_; }
  // Out-of-range pixels are ignored on write and read as transparent black.
  void SetPixel(int x, int y, Color c);
  Color GetPixel(int x, int y) const;
  // Blends `c` over the pixel by its alpha (for anti-aliased shapes).
  void BlendPixel(int x, int y, Color c);
  void Fill(Color c);
  const std::vector<uint8_t>& pixels() const { return pixels_; }  // RGBA rows, bottom first
  std::vector<uint8_t>& mutablePixels() { Apply(); return pixels_; }

  // Marks the pixels changed so the renderer uploads them again.
  void Apply();
  uint64_t version() const { return version_; }  // unique across textures

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 0;
};

// A picture inside a texture: a rectangle in pixels and a pivot (0..1).
struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  // A sprite covering the whole texture with a centred pivot.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, std::string name = {});
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect,
                                        std::string name = {});
};

// Writes RGBA rows (bottom row first) as a PNG, top row first in the file.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgbaBottomFirst);
bool WritePng(const std::string& path, const Texture& texture);

}  // namespace ludo
