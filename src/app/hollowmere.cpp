// The program's entry: the application object, the main window, the loop.
#include "app/UnitMain.h"
#include "core/messages.h"

int main() {
    hm::ui::TApplication application;
    using hm::ui::Application;

    Application->Initialize();
    Application->SetTitle(std::u16string(hm::kApplicationTitle));
    Application->CreateForm(hm::app::FormMain);
    Application->Run();
    return 0;
}
