/*
 * Opens an SDL window with an OpenGL context and turns SDL's event queue into calls on TouchInput.
 * Open builds the context in a shared GlContext, whose destructor undoes whatever part was
 * completed. PumpEvents then runs once a frame: it converts mouse and finger positions to Screen's
 * bottom-left pixels, tracks which pointer holds the touch, and refreshes the Screen size.
 * SwapBuffers shows what was drawn.
 */
#include "platform/render/Window.h"

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/input/TouchInput.h"
#include "platform/render/GlContext.h"
#include "platform/render/Screen.h"

namespace ludo {

// The context goes before the window it was made for, and the video subsystem last. SDL counts
// subsystem starts, so this quit pairs with the one successful init in Open.
GlContext::~GlContext() {
  if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

struct Window::Impl {
  std::shared_ptr<GlContext> gl;
  SDL_FingerID primaryFinger = 0;
  bool fingerDown = false;
  bool mouseDown = false;

  // Mouse events arrive in window units with y down, which differ from pixels on high-density
  // displays. In a 540x960 window with a 1080x1920 drawable, (100, 60) becomes (200, 1800).
  Vector2 ToScreen(float windowX, float windowY) const {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(gl->window, &ww, &wh);
    SDL_GL_GetDrawableSize(gl->window, &dw, &dh);
    float x = windowX * static_cast<float>(dw) / static_cast<float>(ww);
    float y = (static_cast<float>(wh) - windowY) * static_cast<float>(dh) / static_cast<float>(wh);
    return {x, y};
  }
  // Finger positions are already fractions of the window, so only the drawable size is needed:
  // (0.25, 0.25) on 1080x1920 becomes (270, 1440).
  Vector2 FingerToScreen(float nx, float ny) const {
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(gl->window, &dw, &dh);
    return {nx * static_cast<float>(dw), (1.0f - ny) * static_cast<float>(dh)};
  }
};

namespace {
// Letters and digits are mapped by offset, so Key must keep A to Z and Digit0 to Digit9 in
// unbroken order. Key::Count stands for a key with no mapping.
Key ToKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
  switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return Key::Count;
  }
}
}  // namespace

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
Window::~Window() = default;

std::unique_ptr<Window> Window::Open(const WindowConfig& config, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
    if (error) *error = why;
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display: ") + SDL_GetError());
  // Created only after the init succeeded, since its destructor quits the subsystem. From here on,
  // an early return through fail releases the window and context made so far.
  auto gl = std::make_shared<GlContext>();
  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, config.multisample ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, config.multisample ? 4 : 0);
  int w = config.width, h = config.height;
  // Only a portrait size is swapped: 540x960 becomes 960x540, while 960x540 stays as it is.
  if (config.landscape && w < h) std::swap(w, h);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  gl->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!gl->window && config.multisample) {
    // Without multisampling (some virtual displays have none).
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    gl->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, w, h, flags);
  }
  if (!gl->window) return fail(std::string("no window: ") + SDL_GetError());
  gl->context = SDL_GL_CreateContext(gl->window);
  if (!gl->context) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(gl->window, static_cast<SDL_GLContext>(gl->context));
  // The swap interval applies to the current context, so this has to follow MakeCurrent.
  SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
  // Asks SDL not to make mouse events from touches; PumpEvents also skips those marked
  // SDL_TOUCH_MOUSEID.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

  auto impl = std::make_unique<Impl>();
  impl->gl = std::move(gl);
  std::unique_ptr<Window> win(new Window(std::move(impl)));
  // Gives the game the real size before the first event pump.
  Screen::SetSize(win->drawableWidth(), win->drawableHeight());
  return win;
}

int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->gl->window, &w, &h);
  return w;
}
int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->gl->window, &w, &h);
  return h;
}

// Empties the whole queue even after a quit event. The result is local to the call, so the caller
// must act on the false when it comes. With a null input, pointer, key and text events are taken
// off the queue and dropped.
bool Window::PumpEvents(TouchInput* input) {
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_MOUSEBUTTONDOWN:
        if (input && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          impl_->mouseDown = true;
          input->Press(impl_->ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        }
        break;
      case SDL_MOUSEBUTTONUP:
        // A release counts only after a press that was passed on, so Press and Release stay paired
        // for the mouse.
        if (input && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
            impl_->mouseDown) {
          impl_->mouseDown = false;
          // Moves first so that the touch ends where the button came up, even if no motion event
          // reported that point.
          input->Move(impl_->ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          input->Release();
        }
        break;
      case SDL_MOUSEMOTION:
        // While a finger holds the touch, mouse motion must not drag it elsewhere.
        if (input && e.motion.which != SDL_TOUCH_MOUSEID && !impl_->fingerDown) {
          Vector2 p = impl_->ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
          if (impl_->mouseDown) input->Move(p); else input->Hover(p);
        }
        break;
      case SDL_FINGERDOWN:
        // Further fingers are ignored until the primary one lifts, and a finger cannot take over
        // from a held mouse button.
        if (input && !impl_->fingerDown && !impl_->mouseDown) {
          impl_->fingerDown = true;
          impl_->primaryFinger = e.tfinger.fingerId;
          input->Press(impl_->FingerToScreen(e.tfinger.x, e.tfinger.y));
        }
        break;
      case SDL_FINGERMOTION:
        if (input && impl_->fingerDown && e.tfinger.fingerId == impl_->primaryFinger)
          input->Move(impl_->FingerToScreen(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERUP:
        if (input && impl_->fingerDown && e.tfinger.fingerId == impl_->primaryFinger) {
          impl_->fingerDown = false;
          input->Move(impl_->FingerToScreen(e.tfinger.x, e.tfinger.y));
          input->Release();
        }
        break;
      case SDL_KEYDOWN:
        // Key repeats from the system are dropped, so holding a key queues a single press.
        if (input && !e.key.repeat) input->QueueKey(ToKey(e.key.keysym.sym), true);
        break;
      case SDL_KEYUP:
        if (input) input->QueueKey(ToKey(e.key.keysym.sym), false);
        break;
      case SDL_TEXTINPUT:
        if (input) input->TypeText(e.text.text);
        break;
      case SDL_WINDOWEVENT:
        if (onPauseChanged && e.window.event == SDL_WINDOWEVENT_MINIMIZED) onPauseChanged(true);
        if (onPauseChanged && e.window.event == SDL_WINDOWEVENT_RESTORED) onPauseChanged(false);
        break;
      default: break;
    }
  }
  // Read after the queue is drained, so a resize handled in this pump already counts for the
  // coming frame.
  Screen::SetSize(drawableWidth(), drawableHeight());
  return open;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(impl_->gl->window); }

std::unique_ptr<RenderDevice> Window::CreateRenderDevice() { return CreateGlRenderDevice(impl_->gl); }

}  // namespace ludo
