#pragma once
// The system clipboard (the desktop's share sheet).
//
// With a window open (SDL's video running) the text goes to the system
// clipboard; without one (headless) there is none, and the text is only kept.
// Either way the last text set is kept here, so headless runs and tests can
// read what would have been copied.
#include <string>

#include "platform/scene/Runtime.h"

namespace ludo {

class Clipboard : public RuntimeSystem {
 public:
  // The runtime's clipboard (added on first use).
  static Clipboard& Of(Runtime& runtime);

  // Copies `text`. True when it reached the system clipboard.
  bool SetText(const std::string& text);
  const std::string& text() const { return text_; }  // the last text set
  int copies() const { return copies_; }             // SetText calls
  bool reachedSystem() const { return reachedSystem_; }  // the last copy reached the system clipboard

  bool WantsFrame(Runtime&) const override { return false; }

 private:
  std::string text_;
  int copies_ = 0;
  bool reachedSystem_ = false;
};

}  // namespace ludo
