// The first joystick or gamepad, through SDL's joystick interface.
#include <SDL.h>

#include <algorithm>

#include "core/console.h"
#include "platform/input.h"

namespace orbek::platform {
namespace {

// Owns the open handle and the joystick subsystem start that open_joystick made; both are released
// in the destructor.
class SdlJoystick final : public JoystickDevice {
 public:
  explicit SdlJoystick(SDL_Joystick* joystick) : joystick_(joystick) {}
  ~SdlJoystick() override {
    // The handle is closed before the subsystem quits, and the quit balances the SDL_InitSubSystem
    // in open_joystick.
    SDL_JoystickClose(joystick_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  // A copy would close the handle and quit the subsystem twice.
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

  int read(std::int16_t* axes, int count, std::uint32_t& buttons) override {
    // The mask is cleared first, so a detached stick reports no buttons together with -1.
    buttons = 0;
    if (SDL_JoystickGetAttached(joystick_) != SDL_TRUE) return -1;
    // The state is refreshed here so that read() does not depend on the event loop having pumped
    // joystick events.
    SDL_JoystickUpdate();
    // A stick with 6 axes read with count 4 fills 4 entries and returns 4; a negative count or an
    // SDL error reads none.
    const int n = std::clamp(SDL_JoystickNumAxes(joystick_), 0, std::max(count, 0));
    for (int i = 0; i < n; ++i) axes[i] = SDL_JoystickGetAxis(joystick_, i);
    // Buttons past 32 are ignored, so 1u << i stays inside the 32-bit mask.
    const int b = std::clamp(SDL_JoystickNumButtons(joystick_), 0, 32);
    for (int i = 0; i < b; ++i)
      if (SDL_JoystickGetButton(joystick_, i)) buttons |= 1u << i;
    return n;
  }

 private:
  SDL_Joystick* joystick_;
};

}  // namespace

std::unique_ptr<JoystickDevice> open_joystick() {
  // Every failure after a successful init quits the subsystem again, so starts and quits stay
  // paired.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    core::console_print("orbek: joystick subsystem unavailable (%s)\n", SDL_GetError());
    return nullptr;
  }
  const int count = SDL_NumJoysticks();
  if (count < 0) {
    core::console_print("orbek: joystick enumeration failed (%s)\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return nullptr;
  }
  if (count == 0) {
    core::console_print("orbek: no joystick attached\n");
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return nullptr;
  }
  // Only device 0 is opened; the console line below says when there are more.
  SDL_Joystick* joystick = SDL_JoystickOpen(0);
  if (!joystick) {
    core::console_print("orbek: cannot open joystick (%s)\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return nullptr;
  }
  const char* name = SDL_JoystickName(joystick);
  core::console_print("orbek: joystick '%s', %d axes, %d buttons%s\n", name ? name : "", SDL_JoystickNumAxes(joystick),
                      SDL_JoystickNumButtons(joystick), count > 1 ? " (first of several)" : "");
  return std::make_unique<SdlJoystick>(joystick);
}

}  // namespace orbek::platform
