#include "app/UnitFormAbout.h"

#include <memory>

#include "core/os.h"
#include "core/seam.h"
#include "core/versioninfo.h"
#include "ui/shell.h"

namespace hm::app {

namespace {
Seam<std::u16string()> versionFile(&os::ExecutablePath);
}  // namespace

void SetVersionFileHook(std::function<std::u16string()> hook) {
    versionFile.Replace(std::move(hook));
}

void TFormAboutBox::FormCreate(ui::TObject*) {
    // A block that cannot be read leaves every design-time caption in place.
    const auto info = std::make_unique<TJclFileVersionInfo>(versionFile());
    ProductName->SetCaption(u"製品名：" + info->ProductName());
    Version->SetCaption(u"バージョン：" + info->FileVersion());
    Copyright->SetCaption(u"(c) " + info->LegalCopyright());
    Comments->SetCaption(std::u16string(kHomePageUrl));
}

void TFormAboutBox::CommentsClick(ui::TObject*) {
    // Whatever the link shows now is what opens.
    ui::ShellExecute({Handle(), ui::ShellVerb::Open, Comments->Caption()});
}

}  // namespace hm::app
