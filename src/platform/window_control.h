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

namespace kinetta {

// Lets services built before the shell reach it once it exists. The target is
// set at start-up, before any page command or thread can call through.
class WindowControlRelay final : public WindowControl {
public:
    void connect(WindowControl& target) { target_ = &target; }
    void show_main_window() override {
        if (target_) target_->show_main_window();
    }

private:
    WindowControl* target_ = nullptr;
};

}  // namespace kinetta
