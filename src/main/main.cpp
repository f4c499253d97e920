// Kinetta's entry point: the Linux desktop wired to the host core.
#include <unistd.h>

#include <string>
#include <vector>

#include "main/app_main.h"
#include "platform/linux/gtk_desktop.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    std::string current_folder;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        current_folder = cwd;
        ::free(cwd);
    }
    auto desktop = kinetta::make_gtk_desktop(argc, argv);
    return kinetta::app_main(*desktop, arguments, current_folder, {});
}
