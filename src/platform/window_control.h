#pragma once
// The one routine that brings window "main" back: show, restore, focus.
// Safe from any thread (it posts to the main loop).

namespace kinetta {

class WindowControl {
  public:
    virtual ~WindowControl() = default;
    virtual void show_main_window() = 0;
};

}  // namespace kinetta
