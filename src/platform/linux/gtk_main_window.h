#pragma once
// Window "main": a GtkWindow holding the WebKit web view that shows the page
// served from memory at the page origin.

#include <filesystem>
#include <functional>
#include <memory>

#include "context/app_context.h"
#include "platform/main_window.h"
#include "platform/result.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace kinetta {

struct WebViewParts {
    WebKitWebContext* context;
    WebKitUserContentManager* content_manager;
    WebKitWebView* view;
};

// How the view is made: WebDriver runs need automation, and their screenshots
// need GPU compositing, which plain launches go without.
struct WebViewMode {
    bool automation = false;
    bool gpu_compositing = false;
};

// Called once the web view exists and before the page starts loading, so the
// page channel can register its scheme and inject its scripts.
using WebViewAttach = std::function<void(const WebViewParts&, const AppContext&)>;

Result<std::unique_ptr<MainWindow>> make_gtk_main_window(const AppContext& context,
                                                         const std::filesystem::path& data_dir,
                                                         MainWindowEvents events,
                                                         const WebViewAttach& attach,
                                                         WebViewMode mode = {});

// "en-NZ" style language tags from the user's locale, for the web view.
std::string preferred_language_tag();

}  // namespace kinetta
