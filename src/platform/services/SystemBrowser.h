#pragma once
// Opening an address for the user in the system browser.
#include <functional>
#include <string>

namespace ludo {

// Opens `url` for the user and returns at once (the page is still being shown); false
// when no browser could be started. The login calls it on a service thread.
using BrowserLauncher = std::function<bool(const std::string& url)>;
// xdg-open in the background.
BrowserLauncher SystemBrowser();

}  // namespace ludo
