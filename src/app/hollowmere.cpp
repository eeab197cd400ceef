// The program's entry: the application object, the main window, the loop.
#include <clocale>

#include "app/UnitMain.h"
#include "core/messages.h"

namespace {

int Run() {
#ifndef _WIN32
    // Command files without a byte-order mark are read in the locale's
    // character set; the toolkit must not be the one that happens to set it.
    // Windows gives the system's code page directly, and the C library's
    // locale data would only cost start-up time and memory there.
    std::setlocale(LC_ALL, "");
#endif
    hm::ui::TApplication application;
    using hm::ui::Application;

    Application->Initialize();
    Application->SetTitle(std::u16string(hm::kApplicationTitle));
    Application->CreateForm(hm::app::FormMain);
    Application->Run();
    return 0;
}

}  // namespace

#ifdef _WIN32
// The Unicode entry (-municode); the program reads no command line.
int wmain(int, wchar_t**) {
    return Run();
}
#else
int main() {
    return Run();
}
#endif
