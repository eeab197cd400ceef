// Hollowmere's own start-up, step for step as the program's entry, ending
// once the main window is shown and the event loop is idle.
#include <QAbstractEventDispatcher>
#include <clocale>

#include "app/UnitMain.h"
#include "core/messages.h"
#include "idle_probe.h"

int main() {
    std::setlocale(LC_ALL, "");
    hm::ui::TApplication application;
    using hm::ui::Application;

    Application->Initialize();
    Application->SetTitle(std::u16string(hm::kApplicationTitle));
    Application->CreateForm(hm::app::FormMain);
    ReportWhenIdle([] { Application->Terminate(); });
    Application->Run();
    return 0;
}
