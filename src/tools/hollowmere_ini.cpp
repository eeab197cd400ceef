// hollowmere-ini [FILE]: shows what Hollowmere reads from a command file, so
// that a user editing it can check the result. Without FILE it reads the file
// the program itself would read, beside this executable.
#include <clocale>
#include <cstdio>
#include <exception>

#include "core/commandfile.h"
#include "core/exceptions.h"
#include "core/inifile.h"
#include "core/ustring.h"
#include "inidump.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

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

int HM_MAIN(int argc, ArgChar** argv) {
    std::setlocale(LC_ALL, "");
#ifdef _WIN32
    // The output is UTF-8 with "\n" line ends on every system.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::u16string first = argc >= 2 ? Argument(argv[1]) : std::u16string();
    if (argc > 2 || (argc == 2 && (first == u"--help" || first == u"-h"))) {
        std::fprintf(argc > 2 ? stderr : stdout, "%s",
                     "usage: hollowmere-ini [FILE]\n"
                     "Prints the sections and entries that Hollowmere reads from FILE\n"
                     "(default: ini/command.ini beside the program) and the catalogue it shows.\n");
        return argc > 2 ? 2 : 0;
    }
    try {
        const std::u16string path = argc == 2 ? first : hm::CommandFilePath();
        const hm::TMemIniFile ini(path);
        const std::string dump = hm::DumpIniFile(ini);
        std::fwrite(dump.data(), 1, dump.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
