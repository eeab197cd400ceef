// The program's entry: the application object, the main window, the loop.
#include <clocale>

#include "app/UnitMain.h"
#include "core/messages.h"

int main() {
    // Command files without a byte-order mark are read in the locale's
    // character set; the toolkit must not be the one that happens to set it.
    std::setlocale(LC_ALL, "");
    hm::ui::TApplication application;
    using hm::ui::Application;

    Application->Initialize();
    Application->SetTitle(std::u16string(hm::kApplicationTitle));
    Application->CreateForm(hm::app::FormMain);
    Application->Run();
    return 0;
}
