// The production hand-over to the desktop: an xdg-open stand-in on PATH
// records what it receives, and a file-manager service on a private session
// bus (when the test run has one) records its requests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/ustring.h"
#include "fakeopener.h"
#include "guitest.h"
#include "ui/qt/qtpeers.h"
#include "ui/shell.h"

namespace fs = std::filesystem;
using hm::test::FakeOpener;
using hm::ui::ShellRequest;
using hm::ui::ShellVerb;

namespace {

// Nothing is left for the program to reap.
bool NoChildren() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

struct OpenerCase {
    ShellVerb verb;
    std::u16string text;
};

TEST(ShellWithoutBus, TheTextReachesXdgOpenAsItsOneArgument) {
    if (QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "runs without a session bus";
    const std::vector<OpenerCase> cases = {
        {ShellVerb::Explore, u"/tmp/with space/100%/ü\\"},
        {ShellVerb::Explore, u"relative folder"},
        {ShellVerb::Explore, u"C:\\Tools"},
        {ShellVerb::Explore, u"$(touch /tmp/hm-pwned); `id` | x > y"},
        {ShellVerb::Explore, u"\"quoted\" 'single'"},
        {ShellVerb::Explore, u""},
        {ShellVerb::Open, u"http://example.invalid/?a=1&b=2"},
    };
    for (const auto& c : cases) {
        FakeOpener opener;
        hm::ui::ShellExecute({0, c.verb, c.text});
        ASSERT_TRUE(opener.WaitForCalls(1)) << hm::ToUtf8(c.text);
        EXPECT_EQ(opener.Calls(), (std::vector<std::vector<std::string>>{{hm::ToUtf8(c.text)}}));
        EXPECT_TRUE(NoChildren());
    }
    EXPECT_FALSE(fs::exists("/tmp/hm-pwned"));
}

// A file manager on the session bus that records ShowFolders.
class FakeFileManager : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.FileManager1\">"
            "<method name=\"ShowFolders\"><arg type=\"as\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("ShowFolders"))
            return false;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(message.arguments().value(0).toStringList());
        }
        connection.send(message.createReply());
        return true;
    }
    std::vector<QStringList> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    std::mutex mutex_;
    std::vector<QStringList> calls_;
};

class ShellDBus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a session bus";
    }
    void Serve() {
        service_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "hm-fake-fm");
        ASSERT_TRUE(service_.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                                   &fileManager_));
        ASSERT_TRUE(service_.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }
    void TearDown() override {
        if (service_.isConnected()) {
            service_.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
            service_.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
            QDBusConnection::disconnectFromBus("hm-fake-fm");
        }
    }
    FakeFileManager fileManager_;
    QDBusConnection service_{QString()};
};

TEST_F(ShellDBus, AnAbsolutePathGoesToTheFileManagerAsAFileUri) {
    Serve();
    FakeOpener opener;
    hm::ui::ShellExecute({0, ShellVerb::Explore, u"/tmp/a b/ü%"});
    ASSERT_TRUE(hm::test::WaitFor([&] { return !fileManager_.Calls().empty(); }));
    EXPECT_EQ(fileManager_.Calls(),
              (std::vector<QStringList>{{QStringLiteral("file:///tmp/a%20b/%C3%BC%25")}}));
    // A successful answer leaves xdg-open out. Once the answer is handled,
    // an opener it started would be ahead of this later one.
    ASSERT_TRUE(hm::test::SyncOverBus(QDBusConnection::sessionBus(), service_.baseService()));
    hm::ui::ShellExecute({0, ShellVerb::Open, u"after"});
    ASSERT_TRUE(opener.WaitForCalls(1));
    EXPECT_EQ(opener.Calls(), (std::vector<std::vector<std::string>>{{"after"}}));
}

TEST_F(ShellDBus, OtherTextsAndTheOpenVerbUseXdgOpen) {
    Serve();
    FakeOpener opener;
    hm::ui::ShellExecute({0, ShellVerb::Explore, u"relative"});
    hm::ui::ShellExecute({0, ShellVerb::Open, u"/tmp"});
    ASSERT_TRUE(opener.WaitForCalls(2));
    EXPECT_TRUE(fileManager_.Calls().empty());
}

TEST_F(ShellDBus, WithoutAFileManagerXdgOpenTakesOver) {
    FakeOpener opener;
    hm::ui::ShellExecute({0, ShellVerb::Explore, u"/tmp/no file manager"});
    ASSERT_TRUE(opener.WaitForCalls(1));
    EXPECT_EQ(opener.Calls(), (std::vector<std::vector<std::string>>{{"/tmp/no file manager"}}));
}

}  // namespace
