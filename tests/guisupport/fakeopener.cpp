#include "fakeopener.h"

#include <cstdlib>
#include <fstream>

#include "guitest.h"

namespace fs = std::filesystem;

namespace hm::test {

FakeOpener::FakeOpener() {
    char name[] = "/tmp/hm-opener-XXXXXX";
    dir_ = ::mkdtemp(name);
    std::ofstream script(dir_ / "xdg-open");
    script << "#!/bin/sh\n"
           << "f=$(mktemp '" << dir_.string() << "/call.XXXXXX')\n"
           << "printf '%s\\0' \"$@\" > \"$f\" && mv \"$f\" \"$f.done\"\n";
    script.close();
    fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
}

FakeOpener::~FakeOpener() {
    ::setenv("PATH", oldPath_.c_str(), 1);
    fs::remove_all(dir_);
}

std::vector<std::vector<std::string>> FakeOpener::Calls() const {
    std::vector<std::vector<std::string>> calls;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        if (entry.path().extension() != ".done")
            continue;
        const std::string bytes = ReadFile(entry.path());
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
            args.push_back(bytes.substr(start, end - start));
        }
        calls.push_back(args);
    }
    return calls;
}

bool FakeOpener::WaitForCalls(size_t n) const {
    return WaitFor([&] { return Calls().size() >= n; });
}

}  // namespace hm::test
