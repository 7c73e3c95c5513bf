#pragma once
// The screen the game reads: the drawable size in pixels (the window's, or a
// virtual one when headless). Pixel convention: origin bottom-left, y up.
namespace ludo {

class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  // Set by the window every frame; tests and headless tools choose a virtual size.
  // Sizes below 1 are raised to 1.
  static void SetSize(int width, int height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
  }

 private:
  static inline int width_ = 540;
  static inline int height_ = 960;
};

}  // namespace ludo
