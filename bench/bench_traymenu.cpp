// What a StatusNotifierItem host waits for when it reads the tray menu of a
// 5,000-entry catalogue (50 sections of 100): the whole layout at once, as
// most hosts read it, and one submenu as it opens. Run inside
// dbus-run-session: the bus figures are round trips through the daemon,
// marshalling on both ends included.
#include <benchmark/benchmark.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdlib>
#include <memory>
#include <string>

#include "ui/application.h"
#include "ui/menus.h"
#include "ui/qt/qt_traymenu.h"

namespace {

using hm::ui::TMenuItem;
using hm::ui::TPopupMenu;
using hm::ui::qt::TrayMenuModel;

constexpr int kSections = 50;
constexpr int kEntries = 100;

std::unique_ptr<TPopupMenu> Catalogue() {
    auto menu = std::make_unique<TPopupMenu>(nullptr);
    for (int s = 0; s < kSections; ++s) {
        auto* section = new TMenuItem(menu.get());
        section->SetCaption(u"Section_" + std::u16string(1, u'A' + s % 26) + u" & more");
        menu->Items()->Add(section);
        for (int e = 0; e < kEntries; ++e) {
            auto* entry = new TMenuItem(section);
            const std::string n = std::to_string(s * kEntries + e);
            entry->SetCaption(u"Project " + std::u16string(n.begin(), n.end()) +
                              u" ソース - /home/user/projects/p_" +
                              std::u16string(n.begin(), n.end()) + u"/src");
            section->Add(entry);
        }
    }
    return menu;
}

QDBusMessage GetLayout(int parent, int depth) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.example"), QStringLiteral("/MenuBar"),
        QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    call << parent << depth << QStringList();
    return call;
}

// The model and the answer, without the bus: the first read of a fresh menu.
void BM_FirstWholeLayoutInProcess(benchmark::State& state) {
    auto menu = Catalogue();
    for (auto _ : state) {
        TrayMenuModel model(*menu);
        benchmark::DoNotOptimize(model.Exporter().Reply(GetLayout(0, -1)));
    }
}
BENCHMARK(BM_FirstWholeLayoutInProcess)->Unit(benchmark::kMillisecond);

// Marshalling the answer into a message, as the bus connection does.
void BM_MarshalWholeLayout(benchmark::State& state) {
    auto menu = Catalogue();
    TrayMenuModel model(*menu);
    const QDBusMessage reply = model.Exporter().Reply(GetLayout(0, -1));
    const auto layout = reply.arguments().at(1).value<hm::ui::qt::DBusMenuNode>();
    for (auto _ : state) {
        QDBusArgument arg;
        arg << layout;
        benchmark::DoNotOptimize(arg.currentSignature());
    }
}
BENCHMARK(BM_MarshalWholeLayout)->Unit(benchmark::kMillisecond);

// Served on the bus and read from a second connection, as a panel does.
class OnBus {
  public:
    OnBus() : menu_(Catalogue()), model_(*menu_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        service_ = QStringLiteral("org.example.HmBench%1").arg(::getpid());
        ok_ = bus.registerService(service_) &&
              model_.Exporter().Publish(bus, QStringLiteral("/MenuBar"));
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host")));
    }
    ~OnBus() {
        model_.Exporter().Unpublish();
        QDBusConnection::sessionBus().unregisterService(service_);
    }
    bool Ok() const { return ok_ && client_->isConnected(); }
    // One call and its answer, read into the host's own types unless raw.
    int Call(const QString& member, const QList<QVariant>& args, bool raw = false) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service_, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), member);
        call.setArguments(args);
        const QDBusMessage reply = client_->call(call, QDBus::BlockWithGui, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return -1;
        if (member != QLatin1String("GetLayout"))
            return 0;
        if (raw)
            return static_cast<int>(reply.arguments().size());
        hm::ui::qt::DBusMenuLayout layout;
        reply.arguments().at(1).value<QDBusArgument>() >> layout;
        int count = 0;
        for (const auto& level : layout.children)
            count += 1 + static_cast<int>(level.children.size());
        return count;
    }
    TrayMenuModel& Model() { return model_; }
    int SectionId() {
        QDBusMessage reply = client_->call(GetLayoutTo(0, 1), QDBus::BlockWithGui, 5000);
        hm::ui::qt::DBusMenuLayout layout;
        reply.arguments().at(1).value<QDBusArgument>() >> layout;
        return layout.children.value(kSections / 2).id;
    }

  private:
    QDBusMessage GetLayoutTo(int parent, int depth) {
        QDBusMessage call = QDBusMessage::createMethodCall(service_, QStringLiteral("/MenuBar"),
                                                           QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("GetLayout"));
        call << parent << depth << QStringList();
        return call;
    }
    std::unique_ptr<TPopupMenu> menu_;
    TrayMenuModel model_;
    QString service_;
    std::unique_ptr<QDBusConnection> client_;
    bool ok_ = false;
};

void BM_WholeLayoutOverTheBus(benchmark::State& state) {
    OnBus bus;
    if (!bus.Ok()) {
        state.SkipWithError("no session bus: run inside dbus-run-session");
        return;
    }
    for (auto _ : state) {
        if (bus.Call(QStringLiteral("GetLayout"), {0, -1, QStringList()}) !=
            kSections * (kEntries + 1))
            state.SkipWithError("wrong layout");
    }
}
BENCHMARK(BM_WholeLayoutOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();

// The answer as it arrives, not taken apart: what the program and the bus
// cost the host.
void BM_WholeLayoutAnswerOverTheBus(benchmark::State& state) {
    OnBus bus;
    if (!bus.Ok()) {
        state.SkipWithError("no session bus: run inside dbus-run-session");
        return;
    }
    for (auto _ : state) {
        if (bus.Call(QStringLiteral("GetLayout"), {0, -1, QStringList()}, true) != 2)
            state.SkipWithError("no layout");
    }
}
BENCHMARK(BM_WholeLayoutAnswerOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenOneSubmenuOverTheBus(benchmark::State& state) {
    OnBus bus;
    if (!bus.Ok()) {
        state.SkipWithError("no session bus: run inside dbus-run-session");
        return;
    }
    const int section = bus.SectionId();
    for (auto _ : state) {
        // What a host sends as a submenu opens: AboutToShow, then the level.
        if (bus.Call(QStringLiteral("AboutToShow"), {section}) != 0 ||
            bus.Call(QStringLiteral("GetLayout"), {section, 1, QStringList()}) < 0)
            state.SkipWithError("the submenu did not answer");
    }
}
BENCHMARK(BM_OpenOneSubmenuOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    hm::ui::TApplication application;
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
