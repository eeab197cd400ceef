// The Win32 floor: the least a program does to show one window with one
// report-style list view of one column, filled with the lines of
// ini\command.ini beside it (read whole, decoded from UTF-8 at once), ending
// the same way as the program's probe. Built with HM_FLOOR_NOTIFY_ICON, it
// also initialises OLE and puts an icon in the notification area, as the
// program must: what that costs is the shell's, not the program's. Built
// with HM_FLOOR_MENU as well, it shows what the program shows: the list
// holds a group per section and a "value - name" line per entry, and the
// icon's pop-up menu a submenu per section with the same entries, built at
// start.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#ifdef HM_FLOOR_NOTIFY_ICON
#include <ole2.h>
#include <shellapi.h>
#endif

#include <string>
#ifdef HM_FLOOR_MENU
#include <bitset>
#include <string_view>
#endif

#include "idle_probe_win32.h"

namespace {

HWND list = nullptr;
#ifdef HM_FLOOR_MENU
HMENU menu = nullptr;
#endif

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            MoveWindow(list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
#ifdef HM_FLOOR_MENU
        case WM_APP:
            if (LOWORD(lParam) == WM_RBUTTONUP) {
                POINT at;
                GetCursorPos(&at);
                SetForegroundWindow(hwnd);
                TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr);
            }
            return 0;
#endif
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

std::wstring ReadCatalogue() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring file(path, length);
    file.erase(file.find_last_of(L'\\') + 1);
    file += L"ini\\command.ini";
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes(GetFileSize(handle, nullptr), '\0');
    DWORD read = 0;
    ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(handle);
    bytes.resize(read);
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(),
                                                        static_cast<int>(bytes.size()), text.data(),
                                                        static_cast<int>(text.size()))));
    return text;
}

#ifdef HM_FLOOR_MENU
// As the program's menus show a caption: "&" as written, and an access key
// on the first letter or digit that no earlier entry of the level has.
std::wstring MenuCaption(std::wstring_view caption, std::bitset<128>& used) {
    std::wstring shown;
    shown.reserve(caption.size() + 2);
    bool keyed = false;
    for (wchar_t c : caption) {
        const bool alnum =
            (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
        const wchar_t upper = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
        if (!keyed && alnum && !used.test(upper)) {
            used.set(upper);
            keyed = true;
            shown += L'&';
        }
        shown += c;
        if (c == L'&')
            shown += L'&';
    }
    return shown;
}

void AppendMenuEntry(HMENU level, UINT id, std::wstring text, HMENU submenu) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
    info.fType = MFT_STRING;
    info.wID = id;
    info.hSubMenu = submenu;
    info.dwTypeData = text.data();
    InsertMenuItemW(level, static_cast<UINT>(GetMenuItemCount(level)), TRUE, &info);
}

// Sections and name=value lines, nothing more: the file is the benchmark's.
void FillCatalogue(const std::wstring& text) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_GROUPID;
    UINT id = 0;
    std::bitset<128> sectionKeys;
    std::bitset<128> entryKeys;
    std::wstring section;
    HMENU submenu = nullptr;
    const auto endSection = [&] {
        if (section.empty())
            return;
        // A section without entries is a plain entry of the menu.
        if (GetMenuItemCount(submenu) == 0) {
            DestroyMenu(submenu);
            submenu = nullptr;
        }
        AppendMenuEntry(menu, ++id, MenuCaption(section, sectionKeys), submenu);
    };
    for (size_t start = text.empty() || text[0] != 0xFEFF ? 0 : 1; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        if (line.size() > 1 && line.front() == L'[' && line.back() == L']') {
            endSection();
            section = line.substr(1, line.size() - 2);
            submenu = CreatePopupMenu();
            entryKeys.reset();
            std::wstring header = section;
            LVGROUP group = {};
            group.cbSize = sizeof group;
            group.mask = LVGF_HEADER | LVGF_GROUPID | LVGF_ALIGN;
            group.uAlign = LVGA_HEADER_LEFT;
            group.pszHeader = header.data();
            group.iGroupId = ++item.iGroupId;
            ListView_InsertGroup(list, -1, &group);
            continue;
        }
        const size_t equals = line.find(L'=');
        if (section.empty() || equals == 0 || equals == line.npos || equals + 1 == line.size())
            continue;
        std::wstring caption(line.substr(equals + 1));
        caption += L" - ";
        caption += line.substr(0, equals);
        item.pszText = caption.data();
        ListView_InsertItem(list, &item);
        ++item.iItem;
        AppendMenuEntry(submenu, ++id, MenuCaption(caption, entryKeys), nullptr);
    }
    endSection();
}
#else
void FillLines(const std::wstring& text) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    for (size_t start = text.empty() || text[0] != 0xFEFF ? 0 : 1; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        item.pszText = line.data();
        ListView_InsertItem(list, &item);
        ++item.iItem;
        start = end + 1;
    }
}
#endif

}  // namespace

int wmain(int, wchar_t**) {
    hm::bench::ReportWhenIdle([] { PostQuitMessage(0); });
#ifdef HM_FLOOR_NOTIFY_ICON
    OleInitialize(nullptr);
#endif
    HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"Floor";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, L"Floor", L"Floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 417, 299, nullptr, nullptr, instance, nullptr);
    list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                           WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 0, 0, 0, 0,
                           window, nullptr, instance, nullptr);
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 380;
    ListView_InsertColumn(list, 0, &column);

    // Wine's list view lays itself out again after every insert unless told
    // not to draw: 5,000 lines take seconds that way.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    const std::wstring text = ReadCatalogue();
#ifdef HM_FLOOR_MENU
    ListView_EnableGroupView(list, TRUE);
    menu = CreatePopupMenu();
    FillCatalogue(text);
#else
    FillLines(text);
#endif
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
#ifdef HM_FLOOR_NOTIFY_ICON
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    icon.uCallbackMessage = WM_APP;
    icon.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    Shell_NotifyIconW(NIM_ADD, &icon);
#endif
    ShowWindow(window, SW_SHOWDEFAULT);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
