// Marks the moment a start-up is over: the first time a window of this
// thread is shown and the message queue is empty, "ready" goes to standard
// output (the harness takes the time when it reads it) and the program ends.
#pragma once

#include <windows.h>

namespace hm::bench {

using QuitFunction = void (*)();

inline QuitFunction& ProbeQuit() {
    static QuitFunction quit = nullptr;
    return quit;
}

inline BOOL CALLBACK FindVisible(HWND hwnd, LPARAM found) {
    if (!IsWindowVisible(hwnd))
        return TRUE;
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

// WM_TIMER is the message a queue hands out last, after posted, input and
// paint messages; in its handler, a PeekMessage that finds nothing means the
// loop is about to wait.
inline void CALLBACK ProbeTimer(HWND, UINT, UINT_PTR id, DWORD) {
    bool shown = false;
    EnumThreadWindows(GetCurrentThreadId(), FindVisible, reinterpret_cast<LPARAM>(&shown));
    MSG msg;
    if (!shown || PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
        return;
    KillTimer(nullptr, id);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6, &written, nullptr);
    ProbeQuit()();
}

// Call before the start-up's first step: by the time the loop runs, the
// timer is due, so it fires as soon as the queue has nothing else.
inline void ReportWhenIdle(QuitFunction quit) {
    ProbeQuit() = quit;
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, ProbeTimer);
}

}  // namespace hm::bench
