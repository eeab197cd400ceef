// Hollowmere's own start-up, step for step as the program's entry, ending
// once the main window is shown and the message loop is idle.
#include "app/UnitMain.h"
#include "core/messages.h"
#include "idle_probe_win32.h"

int wmain(int, wchar_t**) {
    hm::bench::ReportWhenIdle([] { hm::ui::Application->Terminate(); });
    hm::ui::TApplication application;
    using hm::ui::Application;

    Application->Initialize();
    Application->SetTitle(std::u16string(hm::kApplicationTitle));
    Application->CreateForm(hm::app::FormMain);
    Application->Run();
    return 0;
}
