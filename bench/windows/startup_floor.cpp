// The Win32 floor: the least a program does to show one window with one
// report-style list view of one column, filled with the lines of
// ini\command.ini beside it (read whole, decoded from UTF-8 at once), ending
// the same way as the program's probe. Built with HM_FLOOR_NOTIFY_ICON, it
// also initialises OLE and puts an icon in the notification area, as the
// program must: what that costs is the shell's, not the program's.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#ifdef HM_FLOOR_NOTIFY_ICON
#include <ole2.h>
#include <shellapi.h>
#endif

#include <string>

#include "idle_probe_win32.h"

namespace {

HWND list = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            MoveWindow(list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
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
