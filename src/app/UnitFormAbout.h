// The About box: product name, file version and copyright from the
// executable's own version block, the program's picture and a link to its
// home page.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/trayicon.h"

namespace hm::app {

// The program's home page, shown as the box's link.
inline constexpr std::u16string_view kHomePageUrl = u"http://hollowmere.example.org/";

class TFormAboutBox : public ui::TForm {
  public:
    // Builds the box from its form resource (UnitFormAbout.form.cpp).
    explicit TFormAboutBox(ui::TComponent* AOwner);

    ui::TPanel* Panel1 = nullptr;
    ui::TImage* ProgramIcon = nullptr;
    ui::TLabel* ProductName = nullptr;
    ui::TLabel* Version = nullptr;
    ui::TLabel* Copyright = nullptr;
    ui::TLabel* Comments = nullptr;
    ui::TButton* OKButton = nullptr;

    void FormCreate(ui::TObject* Sender);
    void CommentsClick(ui::TObject* Sender);
};

// The file whose version block the box shows: the running executable. Tests
// point it elsewhere; an empty function puts the executable back.
void SetVersionFileHook(std::function<std::u16string()> hook);

}  // namespace hm::app
