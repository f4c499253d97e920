#pragma once
// Work that must run on the UI thread (web view, window, tray) is posted here
// from any thread; post() only queues and never waits.

#include <functional>

namespace kinetta {

class MainLoop {
public:
    virtual ~MainLoop() = default;
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace kinetta
