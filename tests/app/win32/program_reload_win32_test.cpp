// The built program picks up edits of its command file while it runs: a
// copy of the real executable with a command file beside it, its list read
// from this process as another program would read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builtprogram.h"
#include "testsupport.h"
#include "ui/win32/win32_api.h"
#include "win32test.h"

#include <commctrl.h>

namespace fs = std::filesystem;
namespace w = hm::test::win32;

namespace {

struct Windows {
    DWORD process;
    HWND main = nullptr;
};

BOOL CALLBACK FindMain(HWND hwnd, LPARAM lParam) {
    auto* found = reinterpret_cast<Windows*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (process == found->process && std::wstring_view(name) == L"HollowmereForm" &&
        IsWindowVisible(hwnd))
        found->main = hwnd;
    return TRUE;
}

class ProgramReload : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "ini");
        fs::copy_file(hm::test::BuiltProgramPath(), dir_ / "hollowmere.exe");
    }

    void Start() {
        const std::wstring exe = (dir_ / "hollowmere.exe").wstring();
        std::wstring commandLine = L"\"" + exe + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        ASSERT_TRUE(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &si, &process_));
        Windows found{process_.dwProcessId};
        for (int i = 0; i < 200 && !found.main; ++i) {
            Sleep(50);
            EnumWindows(FindMain, reinterpret_cast<LPARAM>(&found));
        }
        ASSERT_NE(found.main, nullptr);
        const auto lists = w::Children(found.main, L"SysListView32");
        ASSERT_EQ(lists.size(), 1u);
        list_ = lists[0];
    }

    void TearDown() override {
        if (process_.hProcess) {
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, 5000);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }

    // The entries' texts, asked of the control in the program's own memory.
    std::vector<std::wstring> Entries() {
        std::vector<std::wstring> texts;
        const auto count = static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
        constexpr size_t kChars = 512;
        void* remote =
            VirtualAllocEx(process_.hProcess, nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t),
                           MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!remote)
            return texts;
        auto* remoteText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(LVITEMW));
        for (int i = 0; i < count; ++i) {
            LVITEMW item = {};
            item.pszText = remoteText;
            item.cchTextMax = kChars;
            WriteProcessMemory(process_.hProcess, remote, &item, sizeof item, nullptr);
            SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(remote));
            wchar_t text[kChars] = {};
            ReadProcessMemory(process_.hProcess, remoteText, text, sizeof text - sizeof(wchar_t),
                              nullptr);
            texts.emplace_back(text);
        }
        VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
        return texts;
    }

    bool EntriesBecome(const std::vector<std::wstring>& expected) {
        for (int i = 0; i < 200; ++i) {
            if (Entries() == expected)
                return true;
            Sleep(50);
        }
        return false;
    }

    fs::path File() const { return dir_ / "ini" / "command.ini"; }

    hm::test::TempDir dir_;
    PROCESS_INFORMATION process_{};
    HWND list_ = nullptr;
};

TEST_F(ProgramReload, SavedDeletedAndCreatedFilesShowWithoutARestart) {
    hm::test::WriteBytes(File(), "[Old]\r\n/old=Old\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(EntriesBecome({L"Old - /old"}));

    hm::test::WriteBytes(dir_ / "ini" / "command.new", "[New]\r\n/a=A\r\n/b=B\r\n");
    fs::rename(dir_ / "ini" / "command.new", File());
    EXPECT_TRUE(EntriesBecome({L"A - /a", L"B - /b"})) << "written and renamed over";

    hm::test::WriteBytes(File(), "[Same]\r\n/c=C\r\n");
    EXPECT_TRUE(EntriesBecome({L"C - /c"})) << "saved in place";

    fs::remove(File());
    EXPECT_TRUE(EntriesBecome({})) << "deleted";

    hm::test::WriteBytes(File(), "[Back]\r\n/d=D\r\n");
    EXPECT_TRUE(EntriesBecome({L"D - /d"})) << "created";
}

}  // namespace
