#include "commandfile.h"

#include <climits>

#include "exceptions.h"
#include "messages.h"
#include "os.h"
#include "ustring.h"

namespace hm {

namespace {

constexpr size_t kWindowsMaxPath = 260;

[[noreturn]] void InvalidFileName() {
    throw EArgumentException(std::u16string(kInvalidFileNameMessage));
}

[[noreturn]] void PathTooLong() {
    throw EPathTooLongException(std::u16string(kPathTooLongMessage));
}

}  // namespace

std::u16string WindowsCommandFilePath(std::u16string_view exePath) {
    if (exePath.size() >= kWindowsMaxPath && !exePath.starts_with(u"\\\\?\\"))
        PathTooLong();
    const std::u16string_view path = TrimControl(exePath);
    if (path.empty())
        InvalidFileName();
    for (char16_t c : exePath) {
        if (c < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'|')
            InvalidFileName();
    }
    const size_t sep = path.find_last_of(u"\\/");
    std::u16string dir(sep == std::u16string_view::npos ? std::u16string_view()
                                                        : path.substr(0, sep));
    // "C:\app.exe" lives in the root "C:\", not in "C:".
    if (sep != std::u16string_view::npos && sep > 0 && path[sep - 1] == u':') {
        dir = path.substr(0, sep + 1);
    }
    if (dir.empty() || (dir.back() != u'\\' && dir.back() != u'/' && dir.back() != u':')) {
        dir += u'\\';
    }
    return dir + u"ini\\command.ini";
}

std::u16string PosixCommandFilePath(std::u16string_view exePath) {
#ifdef PATH_MAX
    constexpr size_t kMaxPath = PATH_MAX;
#else
    constexpr size_t kMaxPath = 4096;
#endif
    // The system's limit counts bytes, with the terminating NUL.
    if (PathToNative(exePath).size() >= kMaxPath)
        PathTooLong();
    if (TrimControl(exePath).empty() || exePath.find(u'\0') != std::u16string_view::npos) {
        InvalidFileName();
    }
    const size_t sep = exePath.rfind(u'/');
    std::u16string dir(sep == std::u16string_view::npos ? u"." : exePath.substr(0, sep));
    if (dir.empty())
        dir = u"/";
    if (dir.back() != u'/')
        dir += u'/';
    return dir + u"ini/command.ini";
}

std::u16string CommandFilePath() {
#ifdef _WIN32
    return WindowsCommandFilePath(os::ExecutablePath());
#else
    return PosixCommandFilePath(os::ExecutablePath());
#endif
}

}  // namespace hm
