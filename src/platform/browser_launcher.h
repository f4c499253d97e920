#pragma once
// Opens an address in the user's default web browser.

#include <memory>
#include <string>

#include "platform/result.h"

namespace kinetta {

class BrowserLauncher {
  public:
    virtual ~BrowserLauncher() = default;

    // Returns once the launch has been handed to the system, without waiting
    // for the browser; no shell sees the address.
    virtual Status open(const std::string& address) = 0;
};

std::unique_ptr<BrowserLauncher> make_browser_launcher();

}  // namespace kinetta
