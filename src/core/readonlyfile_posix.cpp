#include "core/readonlyfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>

#include "core/os.h"
#include "core/ustring.h"

namespace hm::detail {

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

ReadOnlyFile::OpenResult ReadOnlyFile::Open(const std::u16string& path) {
    // What reading takes for no file does not exist for the caller; a failure
    // after that is the system's.
    if (!os::IsPresent(path)) {
        return OpenResult::Absent;
    }
    const std::string native = PathToNative(path);
    struct stat info {};
    // Non-blocking, so a FIFO cannot hang the reader; regular files ignore it.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error_ = errno;
        return error_ == ENOENT ? OpenResult::Absent : OpenResult::Failed;
    }
    if (::fstat(fd, &info) != 0) {
        error_ = errno;
        ::close(fd);
        return OpenResult::Failed;
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return OpenResult::Absent;
    }
    handle_ = fd;
    return OpenResult::Opened;
}

std::optional<size_t> ReadOnlyFile::ReadAt(uint64_t offset, unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        constexpr auto kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
        if (offset > kMaxOffset || done > kMaxOffset - offset) {
            break;  // beyond the end of any file
        }
        const uint64_t at = offset + done;
        const ssize_t n =
            ::pread(static_cast<int>(handle_), buffer + done, size - done, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = errno;
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

std::u16string SystemErrorText(int code) {
    return FromUtf8(std::system_category().message(code));
}

}  // namespace hm::detail
