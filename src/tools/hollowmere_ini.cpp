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

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc > 2 || (argc == 2 && (std::string_view(argv[1]) == "--help" ||
                                   std::string_view(argv[1]) == "-h"))) {
        std::fprintf(argc > 2 ? stderr : stdout,
                     "usage: hollowmere-ini [FILE]\n"
                     "Prints the sections and entries that Hollowmere reads from FILE\n"
                     "(default: ini/command.ini beside the program) and the catalogue it shows.\n");
        return argc > 2 ? 2 : 0;
    }
    try {
        const std::u16string path = argc == 2 ? hm::PathFromNative(argv[1]) : hm::CommandFilePath();
        const hm::TMemIniFile ini(path);
        const std::string dump = hm::DumpIniFile(ini);
        std::fwrite(dump.data(), 1, dump.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
