#pragma once
// Window "main" with its web view. Every call is made on the main loop.

#include <functional>

namespace kinetta {

class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual void show() = 0;
    virtual void restore() = 0;  // from the minimised state
    virtual void focus() = 0;    // keyboard focus, which brings it to the front
    virtual void hide() = 0;
};

struct MainWindowEvents {
    // The user asked to close the window; the window stays as it is unless
    // the handler acts (it hides it).
    std::function<void()> close_requested;
};

}  // namespace kinetta
