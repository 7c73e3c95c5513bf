#include "platform/ui/Clipboard.h"

#include <SDL.h>

#include "platform/core/Log.h"

namespace ludo {

Clipboard& Clipboard::Of(Runtime& runtime) {
  if (auto* c = runtime.GetSystem<Clipboard>()) return *c;
  return *runtime.AddSystem<Clipboard>();
}

bool Clipboard::SetText(const std::string& text) {
  text_ = text;
  ++copies_;
  reachedSystem_ = false;
  // SDL's clipboard needs its video subsystem, which only a window starts.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    Log::Warning("clipboard: ", SDL_GetError());
    return false;
  }
  reachedSystem_ = true;
  return true;
}

}  // namespace ludo
