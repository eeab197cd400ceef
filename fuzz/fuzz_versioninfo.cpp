// libFuzzer target: arbitrary bytes as an executable file for the version
// reader. The bytes go into an in-memory file that the reader opens by path,
// so the whole reader runs as it does on a real file. Every outcome but the
// reader's own error is a fault.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/versioninfo.h"

namespace {

int MemoryFile() {
    static const int fd = [] {
        const int made = memfd_create("fuzz_versioninfo", MFD_CLOEXEC);
        if (made < 0) {
            std::abort();
        }
        return made;
    }();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = MemoryFile();
    if (ftruncate(fd, 0) != 0 ||
        (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) {
        std::abort();
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        const hm::TJclFileVersionInfo info(std::u16string(path.begin(), path.end()));
        // Touch every answer, so a bad one shows under the sanitizers.
        size_t total = info.ProductName().size() + info.FileVersion().size() +
                       info.LegalCopyright().size() + info.TableKey().size();
        for (const auto& [key, value] : info.Items()) {
            total += key.size() + value.size();
        }
        if (total > size) {
            std::abort();  // answers cannot hold more text than the file
        }
    } catch (const hm::EJclFileVersionInfoError&) {
    }
    return 0;
}
