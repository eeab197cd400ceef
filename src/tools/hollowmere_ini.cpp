// hollowmere-ini [FILE]: shows what Hollowmere reads from a command file, so
// that a user editing it can check the result. Without FILE it reads the file
// the program itself would read, beside this executable.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>
#include <string_view>

#include "core/commandfile.h"
#include "core/exceptions.h"
#include "core/inifile.h"
#include "core/ustring.h"
#include "inidump.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

using ArgChar = wchar_t;
std::u16string Argument(const wchar_t* arg) {
    return reinterpret_cast<const char16_t*>(arg);
}
#define HM_MAIN wmain
#else
using ArgChar = char;
std::u16string Argument(const char* arg) {
    return hm::PathFromNative(arg);
}
#define HM_MAIN main
#endif

// Writes UTF-8 text to stdout or stderr. A Windows console is given the text
// as UTF-16, which it shows whatever its code page; files and pipes get the
// UTF-8 bytes.
bool Write(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
    const HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::u16string wide = hm::FromUtf8(text);
        // Older consoles take a limited amount per call; a surrogate pair
        // stays in one piece.
        constexpr size_t kPiece = 8192;
        for (size_t i = 0; i < wide.size();) {
            size_t n = std::min(kPiece, wide.size() - i);
            if (i + n < wide.size() && hm::IsSurrogatePairAt(wide, i + n - 1))
                --n;
            DWORD written = 0;
            if (!::WriteConsoleW(handle, wide.data() + i, static_cast<DWORD>(n), &written,
                                 nullptr) ||
                written == 0) {
                return false;
            }
            i += written;
        }
        return true;
    }
#endif
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

int HM_MAIN(int argc, ArgChar** argv) {
    std::setlocale(LC_ALL, "");
#ifdef _WIN32
    // The output is UTF-8 with "\n" line ends on every system.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::u16string first = argc >= 2 ? Argument(argv[1]) : std::u16string();
    if (argc > 2 || (argc == 2 && (first == u"--help" || first == u"-h"))) {
        Write(argc > 2 ? stderr : stdout,
              "usage: hollowmere-ini [FILE]\n"
              "Prints the sections and entries that Hollowmere reads from FILE\n"
              "(default: ini/command.ini beside the program) and the catalogue it shows.\n");
        return argc > 2 ? 2 : 0;
    }
    try {
        const std::u16string path = argc == 2 ? first : hm::CommandFilePath();
        const hm::TMemIniFile ini(path);
        return Write(stdout, hm::DumpIniFile(ini)) ? 0 : 1;
    } catch (const std::exception& e) {
        Write(stderr, std::string(e.what()) + "\n");
        return 1;
    }
}
