// The window menu's About entry and the About box, with the main window made
// from its form resource and the box read from real executables: this test
// program carries the program's version block, and the reader's fixtures
// stand in for other files. Driven with real input events.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/UnitFormAbout.h"
#include "app/UnitMain.h"
#include "core/os.h"
#include "core/ustring.h"
#include "fakeopener.h"
#include "guitest.h"
#include "ui/qt/qtpeers.h"

namespace fs = std::filesystem;
using hm::app::TFormAboutBox;
using hm::app::TFormMain;
using hm::ui::Application;
using hm::ui::qt::WidgetOf;

namespace {

const QString kBoxCaption = QStringLiteral("バージョン情報");

fs::path VersionData() {
    return fs::path(HM_VERSION_TEST_DATA);
}

class AboutBox : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::remove_all(IniDir());
        fs::create_directories(IniDir());
        fs::copy_file(fs::path(HM_APP_TEST_DATA) / "ini" / "work.ini", IniDir() / "command.ini");
    }
    void TearDown() override {
        hm::app::SetVersionFileHook(nullptr);
        delete form_;
        fs::remove_all(IniDir());
    }
    static fs::path IniDir() { return hm::test::ExeDir() / "ini"; }

    void Start() {
        Application->CreateForm(form_);
        form_->ShowFirstTime();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    }
    QWidget* Window() { return hm::ui::qt::WindowOf(*form_); }
    QWidget* Viewport() { return hm::ui::qt::WidgetOf(*form_->ListViewCommands)->viewport(); }

    TFormAboutBox* Box() {
        for (int i = 0; i < form_->ComponentCount(); ++i) {
            if (auto* box = dynamic_cast<TFormAboutBox*>(form_->Components(i)))
                return box;
        }
        return nullptr;
    }
    static bool BoxWindowShown() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == kBoxCaption)
                return true;
        }
        return false;
    }

    // Runs `open`, and `whileOpen` once the About box is up (inside its modal
    // loop). A box that `whileOpen` leaves open is closed and the test fails.
    // Returns whether the box came up.
    bool WithAboutBox(const std::function<void()>& open,
                      const std::function<void(TFormAboutBox&)>& whileOpen) {
        bool opened = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TFormAboutBox* box = Box();
            if (!box || !box->Visible() || !box->Modal())
                return;
            poll.stop();
            opened = true;
            whileOpen(*box);
            if (box->Modal() && box->ModalResult() == hm::ui::mrNone) {
                ADD_FAILURE() << "the box was left open";
                box->SetModalResult(hm::ui::mrCancel);
            }
        });
        poll.start();
        open();
        poll.stop();
        return opened;
    }

    // The right click in the list opens the window menu; Up and Return choose
    // its last entry.
    void ChooseAboutFromTheWindowMenu() {
        QTimer::singleShot(0, [] {
            ASSERT_TRUE(hm::test::WaitFor([] { return QApplication::activePopupWidget(); }));
            QWidget* menu = QApplication::activePopupWidget();
            QTest::keyClick(menu, Qt::Key_Up);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        RightClickInTheList();
    }
    // Through the window, as the platform delivers it: a press of the right
    // button is a context-menu request.
    void RightClickInTheList() {
        QTest::mouseClick(Window()->windowHandle(), Qt::RightButton, {}, QPoint(40, 60));
    }

    static QString Shown(hm::ui::TLabel* label) {
        return qobject_cast<QLabel*>(WidgetOf(*label))->text();
    }
    static std::vector<QString> Captions(TFormAboutBox& box) {
        return {Shown(box.ProductName), Shown(box.Version), Shown(box.Copyright),
                Shown(box.Comments)};
    }
    static void PressOk(TFormAboutBox& box) {
        QTest::mouseClick(WidgetOf(*box.OKButton), Qt::LeftButton);
    }

    hm::test::Recorder recorder_;
    TFormMain* form_ = nullptr;
};

TEST_F(AboutBox, WindowMenuEndsWithOneSeparatorAndAbout) {
    Start();
    auto menu = hm::ui::qt::SystemMenuOf(*form_);
    const auto actions = menu->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_TRUE(actions.at(actions.size() - 2)->isSeparator());
    EXPECT_EQ(actions.back()->text(), QStringLiteral("About..."));
    EXPECT_EQ(hm::ui::qt::SystemCommandOf(actions.back()), 128u);
    EXPECT_TRUE(actions.back()->isEnabled());
    int abouts = 0;
    std::vector<unsigned> system;
    for (QAction* action : actions) {
        abouts += action->text() == QStringLiteral("About...");
        if (!action->isSeparator() && hm::ui::qt::SystemCommandOf(action) >= 0xF000)
            system.push_back(hm::ui::qt::SystemCommandOf(action));
    }
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(system,
              (std::vector<unsigned>{hm::ui::SysCommand::Restore, hm::ui::SysCommand::Minimize,
                                     hm::ui::SysCommand::Maximize, hm::ui::SysCommand::Close}));
}

TEST_F(AboutBox, AnUnreadableCommandFileLeavesTheEntryOut) {
    // A socket in the file's place exists but cannot be opened for reading.
    fs::remove(IniDir() / "command.ini");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (IniDir() / "command.ini").c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    Start();
    ASSERT_EQ(recorder_.boxes.size(), 1u);
    auto menu = hm::ui::qt::SystemMenuOf(*form_);
    for (QAction* action : menu->actions())
        EXPECT_NE(hm::ui::qt::SystemCommandOf(action), 128u);
}

TEST_F(AboutBox, ChosenFromTheWindowMenuItShowsTheProgramsOwnBlockModally) {
    Start();
    const QImage picture(QStringLiteral(HM_ICON_DIR "/about-64.png"));
    const bool opened = WithAboutBox(
        [&] { ChooseAboutFromTheWindowMenu(); },
        [&](TFormAboutBox& box) {
            EXPECT_EQ(
                Captions(box),
                (std::vector<QString>{"製品名：Hollowmere", "バージョン：0.1.0.0",
                                      "(c) Hollowmere Project", "http://hollowmere.example.org/"}));
            QWidget* window = hm::ui::qt::WindowOf(box);
            EXPECT_EQ(window->windowTitle(), kBoxCaption);
            EXPECT_EQ(window->size(), QSize(298, 213));
            EXPECT_EQ(window->minimumSize(), window->maximumSize());
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_NEAR(window->frameGeometry().center().x(), area.center().x(), 3);
            EXPECT_NEAR(window->frameGeometry().center().y(), area.center().y(), 3);

            // Where the form resource puts things.
            EXPECT_EQ(WidgetOf(*box.Panel1)->geometry(), QRect(8, 8, 281, 161));
            EXPECT_EQ(WidgetOf(*box.ProgramIcon)->geometry(), QRect(8, 8, 64, 64));
            EXPECT_EQ(WidgetOf(*box.ProgramIcon)->parentWidget(), WidgetOf(*box.Panel1));
            EXPECT_EQ(WidgetOf(*box.ProductName)->pos(), QPoint(88, 16));
            EXPECT_EQ(WidgetOf(*box.Version)->pos(), QPoint(88, 40));
            EXPECT_EQ(WidgetOf(*box.Copyright)->pos(), QPoint(8, 80));
            EXPECT_EQ(WidgetOf(*box.Comments)->pos(), QPoint(8, 104));
            auto* ok = qobject_cast<QPushButton*>(WidgetOf(*box.OKButton));
            EXPECT_EQ(ok->geometry(), QRect(111, 180, 75, 25));
            EXPECT_EQ(ok->text(), QStringLiteral("OK"));
            EXPECT_TRUE(ok->isDefault());
            EXPECT_EQ(WidgetOf(*box.Comments)->cursor().shape(), Qt::PointingHandCursor);

            // The picture as drawn: every opaque pixel of the artwork.
            const QImage shown = WidgetOf(*box.ProgramIcon)->grab().toImage();
            int wrong = 0;
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    if (qAlpha(picture.pixel(x, y)) == 255 &&
                        shown.pixel(x, y) != picture.pixel(x, y))
                        ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0);

            // Modal: the main window takes no input, so its window menu (and a
            // second box) cannot be reached.
            EXPECT_FALSE(Window()->isEnabled());
            RightClickInTheList();
            QTest::keyClick(Window()->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            // The box is what bringing the program to the front raises, and
            // the tray icon keeps answering.
            EXPECT_EQ(QApplication::activeModalWidget(), window);
            form_->TrayIcon1DblClick(nullptr);
            EXPECT_TRUE(box.Visible());
            EXPECT_FALSE(Window()->isEnabled());
            EXPECT_EQ(QApplication::activeModalWidget(), window);
            PressOk(box);
        });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(recorder_.boxes.empty());
    EXPECT_TRUE(Window()->isEnabled());
    EXPECT_EQ(Box(), nullptr) << "freed as soon as it closed";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(BoxWindowShown());
}

TEST_F(AboutBox, LinesComeFromTheFirstStringTableAndEachStopsAtANul) {
    struct Case {
        const char* file;
        std::vector<QString> captions;
    };
    const std::vector<Case> cases = {
        {"several-tables.exe",
         {"製品名：First product", "バージョン：1.2.3.4", "(c) First maker",
          "http://hollowmere.example.org/"}},
        // Keys the first table lacks: the prefixes alone.
        {"missing-keys.exe",
         {"製品名：", "バージョン：", "(c) ", "http://hollowmere.example.org/"}},
        {"nul-in-value.exe",
         {"製品名：Before", "バージョン：9.8.7.6", "(c) ", "http://hollowmere.example.org/"}},
        {"hollowmere-pe32.exe",
         {"製品名：Hollowmere", "バージョン：0.1.0.0", "(c) Hollowmere Project",
          "http://hollowmere.example.org/"}},
    };
    Start();
    for (const auto& c : cases) {
        const std::u16string path = hm::PathFromNative((VersionData() / c.file).native());
        hm::app::SetVersionFileHook([path] { return path; });
        EXPECT_TRUE(WithAboutBox([&] { form_->WMSysCommand(128); },
                                 [&](TFormAboutBox& box) {
                                     EXPECT_EQ(Captions(box), c.captions) << c.file;
                                     PressOk(box);
                                 }));
    }
    EXPECT_TRUE(recorder_.boxes.empty());
}

TEST_F(AboutBox, AFailedReadIsReportedFirstThenTheBoxShowsItsDesignTimeCaptions) {
    struct Case {
        fs::path file;
        std::u16string message;
    };
    const std::u16string missing = u"/nonexistent/hollowmere";
    const std::u16string folder = hm::PathFromNative(VersionData().native());
    const std::vector<Case> cases = {
        {VersionData() / "no-section.elf", u"File contains no version information."},
        {VersionData() / "not-an-executable.txt", u"File contains no version information."},
        {VersionData() / "bad-signature.exe", u"File contains no version information."},
        {hm::ToUtf8(missing), u"The file " + missing + u" does not exist."},
        {VersionData(), u"The file " + folder + u" does not exist."},
    };
    Start();
    for (const auto& c : cases) {
        const std::u16string path = hm::PathFromNative(c.file.native());
        hm::app::SetVersionFileHook([path] { return path; });
        recorder_.boxes.clear();
        bool boxShownAtError = true;
        hm::ui::SetMessageBoxHook([&](const hm::ui::MessageBoxRequest& r) {
            recorder_.boxes.push_back(r);
            boxShownAtError = BoxWindowShown();
        });
        EXPECT_TRUE(WithAboutBox([&] { form_->WMSysCommand(128); },
                                 [&](TFormAboutBox& box) {
                                     EXPECT_EQ(Captions(box),
                                               (std::vector<QString>{"製品名: ", "バージョン",
                                                                     "Copyright", "コメント"}));
                                     PressOk(box);
                                 }));
        ASSERT_EQ(recorder_.boxes.size(), 1u) << c.file;
        EXPECT_EQ(recorder_.boxes[0].text, c.message) << hm::ToUtf8(recorder_.boxes[0].text);
        EXPECT_EQ(recorder_.boxes[0].caption, u"Hollowmere");
        EXPECT_EQ(recorder_.boxes[0].icon, hm::ui::TMsgDlgIcon::Error);
        EXPECT_FALSE(boxShownAtError) << "the error comes before the box";
    }
}

TEST_F(AboutBox, TheLinkOpensItsCurrentCaptionAndTheBoxStaysOpen) {
    Start();
    WithAboutBox([&] { form_->WMSysCommand(128); },
                 [&](TFormAboutBox& box) {
                     QWidget* link = WidgetOf(*box.Comments);
                     QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
                     EXPECT_TRUE(box.Visible());
                     EXPECT_EQ(box.ModalResult(), hm::ui::mrNone);
                     box.Comments->SetCaption(u"http://elsewhere.example.net/a b?c=1&d");
                     QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
                     // Only a left click opens it.
                     QTest::mouseClick(link, Qt::RightButton, {}, QPoint(2, 2));
                     if (QWidget* popup = QApplication::activePopupWidget())
                         popup->close();
                     ASSERT_EQ(recorder_.shell.size(), 2u);
                     for (const auto& request : recorder_.shell) {
                         EXPECT_EQ(request.verb, hm::ui::ShellVerb::Open);
                         EXPECT_EQ(request.parent, box.Handle());
                     }
                     EXPECT_EQ(recorder_.shell[0].file, u"http://hollowmere.example.org/");
                     EXPECT_EQ(recorder_.shell[1].file, u"http://elsewhere.example.net/a b?c=1&d");
                     EXPECT_NE(box.Handle(), form_->Handle());
                     PressOk(box);
                 });
}

TEST_F(AboutBox, TheLinkReachesXdgOpenAsItsOneArgument) {
    Start();
    hm::ui::SetShellExecuteHook(nullptr);
    hm::test::FakeOpener opener;
    WithAboutBox([&] { form_->WMSysCommand(128); },
                 [&](TFormAboutBox& box) {
                     box.Comments->SetCaption(u"http://hollowmere.example.org/?q=$(id) `x` 'y'");
                     QWidget* link = WidgetOf(*box.Comments);
                     QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
                     EXPECT_TRUE(opener.WaitForCalls(1));
                     PressOk(box);
                 });
    EXPECT_EQ(opener.Calls(), (std::vector<std::vector<std::string>>{
                                  {"http://hollowmere.example.org/?q=$(id) `x` 'y'"}}));
}

TEST_F(AboutBox, EnterClosesThroughOkEscapeDoesNothingTheCloseBoxCancels) {
    struct Case {
        const char* what;
        std::function<void(TFormAboutBox&)> act;
        hm::ui::TModalResult result;  // mrNone: stays open
    };
    auto key = [](Qt::Key k, auto widget) {
        return [k, widget](TFormAboutBox& box) { QTest::keyClick(widget(box), k); };
    };
    auto boxWindow = [](TFormAboutBox& box) { return hm::ui::qt::WindowOf(box); };
    auto okButton = [](TFormAboutBox& box) { return WidgetOf(*box.OKButton); };
    auto link = [](TFormAboutBox& box) { return WidgetOf(*box.Comments); };
    const std::vector<Case> cases = {
        {"Return on the box", key(Qt::Key_Return, boxWindow), hm::ui::mrOk},
        {"Enter on the link", key(Qt::Key_Enter, link), hm::ui::mrOk},
        {"Return on OK", key(Qt::Key_Return, okButton), hm::ui::mrOk},
        {"Space on OK", key(Qt::Key_Space, okButton), hm::ui::mrOk},
        {"Escape on the box", key(Qt::Key_Escape, boxWindow), hm::ui::mrNone},
        {"Escape on OK", key(Qt::Key_Escape, okButton), hm::ui::mrNone},
        {"the close box", [](TFormAboutBox& box) { hm::ui::qt::WindowOf(box)->close(); },
         hm::ui::mrCancel},
        {"Close in the box's window menu",
         [](TFormAboutBox& box) {
             auto menu = hm::ui::qt::SystemMenuOf(box);
             ASSERT_EQ(menu->actions().size(), 1);
             box.WMSysCommand(hm::ui::qt::SystemCommandOf(menu->actions().at(0)));
         },
         hm::ui::mrCancel},
    };
    Start();
    for (const auto& c : cases) {
        WithAboutBox([&] { form_->WMSysCommand(128); },
                     [&](TFormAboutBox& box) {
                         c.act(box);
                         EXPECT_EQ(box.ModalResult(), c.result) << c.what;
                         if (c.result == hm::ui::mrNone) {
                             hm::test::ProcessPostedEvents();
                             EXPECT_TRUE(box.Visible()) << c.what;
                             PressOk(box);
                         }
                     });
        EXPECT_EQ(Box(), nullptr);
        EXPECT_TRUE(Window()->isEnabled());
    }
    EXPECT_TRUE(recorder_.shell.empty());
}

TEST_F(AboutBox, OnlyCommand128OpensTheBoxAndEveryOtherTakesTheInheritedCourse) {
    Start();
    std::vector<unsigned> others = {0, 127, 0x80000080u, 0xFFFFFF80u, 0x10080u, 0xF080};
    for (unsigned id = 129; id <= 143; ++id)
        others.push_back(id);
    for (unsigned id : others) {
        EXPECT_FALSE(WithAboutBox([&] { form_->WMSysCommand(id); },
                                  [&](TFormAboutBox& box) { PressOk(box); }))
            << id;
    }
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_FALSE(Window()->isMaximized());
    EXPECT_TRUE(
        WithAboutBox([&] { form_->WMSysCommand(128); }, [&](TFormAboutBox& box) { PressOk(box); }));

    // The window system's commands behave as they do without the entry.
    form_->WMSysCommand(hm::ui::SysCommand::Maximize);
    EXPECT_TRUE(Window()->isMaximized());
    form_->WMSysCommand(hm::ui::SysCommand::Restore);
    EXPECT_FALSE(Window()->isMaximized());
    // Minimise goes to the application: to the tray where one can bring the
    // window back, else minimised in place.
    form_->WMSysCommand(hm::ui::SysCommand::Minimize);
    EXPECT_TRUE(Application->Minimized());
    EXPECT_EQ(Window()->isVisible(), !form_->TrayIcon1->Shown());
    // The platform reports state changes later: let them arrive before the
    // next command. (On X11 a late report after the restore can minimise the
    // window once more; that is the layer's own matter, not this entry's.)
    hm::test::SyncWithWindowSystem();
    Application->Restore();
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_FALSE(Application->Minimized());
    hm::test::SyncWithWindowSystem();
    QTimer::singleShot(0, [&] { form_->WMSysCommand(hm::ui::SysCommand::Close); });
    Application->Peer().Exec();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(Window()->isVisible());
}

TEST_F(AboutBox, EachChoiceMakesAFreshBoxFilledAnew) {
    Start();
    std::vector<QString> first;
    std::vector<QString> second;
    hm::app::SetVersionFileHook([] { return std::u16string(u"/nonexistent/file"); });
    EXPECT_TRUE(WithAboutBox([&] { ChooseAboutFromTheWindowMenu(); },
                             [&](TFormAboutBox& box) {
                                 first = Captions(box);
                                 PressOk(box);
                             }));
    EXPECT_EQ(Box(), nullptr);
    hm::app::SetVersionFileHook(nullptr);
    EXPECT_TRUE(WithAboutBox([&] { ChooseAboutFromTheWindowMenu(); },
                             [&](TFormAboutBox& box) {
                                 second = Captions(box);
                                 PressOk(box);
                             }));
    EXPECT_EQ(first.at(0), QStringLiteral("製品名: "));
    EXPECT_EQ(second.at(0), QStringLiteral("製品名：Hollowmere"));
    EXPECT_EQ(recorder_.boxes.size(), 1u);
}

}  // namespace
