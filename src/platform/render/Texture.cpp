/*
 * Keeps an image as a bottom-first RGBA byte array, cuts sprites from it and writes it out as PNG.
 * SetPixel and BlendPixel change only the bytes, so a caller follows a batch of them with Apply to
 * move the version on; Fill does that itself. Sprites share ownership of their texture.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/Log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace ludo {
namespace {
// Clamps first, so out-of-range colours saturate instead of wrapping; 0.5 becomes 127.5 and rounds
// to 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(math::Clamp01(v) * 255.0f)); }
}  // namespace

// The buffer size is taken from the clamped members, which works because width_ and height_ are
// declared before pixels_.
Texture::Texture(int width, int height, Color fill)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      pixels_(static_cast<size_t>(width_) * height_ * 4) {
  Fill(fill);
}

void Texture::Apply() {
  // One atomic counter serves every texture, so two textures never share a version and a
  // constructed one is past 0.
  static std::atomic<uint64_t> counter{0};
  version_ = ++counter;
}

void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color{0, 0, 0, 0};
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Weights both colours by their alpha, then divides by the combined alpha because pixels are
// stored unpremultiplied. Red at alpha 0.5 over opaque blue gives a = 1 and (0.5, 0, 0.5).
void Texture::BlendPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || c.a <= 0.0f) return;
  Color d = GetPixel(x, y);
  float a = c.a + d.a * (1.0f - c.a);
  auto mix = [&](float s, float t) { return a > 0 ? (s * c.a + t * d.a * (1.0f - c.a)) / a : 0; };
  SetPixel(x, y, Color{mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), a});
}

void Texture::Fill(Color c) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixel(x, y, c);
  Apply();
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, std::string name) {
  Rect r{0, 0, texture ? static_cast<float>(texture->width()) : 0.0f,
         texture ? static_cast<float>(texture->height()) : 0.0f};
  return Create(std::move(texture), r, std::move(name));
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect,
                                       std::string name) {
  auto s = std::make_shared<Sprite>();
  // Must run before the texture is moved from on the next line, as an empty name falls back to the
  // texture's.
  s->name = name.empty() && texture ? texture->name : std::move(name);
  s->texture = std::move(texture);
  s->rect = rect;
  return s;
}

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba) {
  // The file wants the top row first; our rows start at the bottom.
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> flipped(stride * height);
  // With height 3, output row 0 copies source row 2.
  for (int y = 0; y < height; ++y)
    std::copy_n(rgba + stride * (height - 1 - y), stride, flipped.data() + stride * y);
  int ok = stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(stride));
  if (!ok) Log::Error("png: could not write ", path);
  return ok != 0;
}

bool WritePng(const std::string& path, const Texture& t) {
  return WritePng(path, t.width(), t.height(), t.pixels().data());
}

}  // namespace ludo
