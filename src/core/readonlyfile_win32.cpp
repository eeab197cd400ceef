#include "core/readonlyfile.h"

#include <windows.h>

#include <limits>

#include "core/os.h"

namespace hm::detail {

namespace {
HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}
}  // namespace

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ != -1) {
        ::CloseHandle(AsHandle(handle_));
    }
}

ReadOnlyFile::OpenResult ReadOnlyFile::Open(const std::u16string& path) {
    // What reading takes for no file does not exist for the caller; a failure
    // after that is the system's.
    if (!os::IsPresent(path)) {
        return OpenResult::Absent;
    }
    const HANDLE file = ::CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = static_cast<int>(::GetLastError());
        return OpenResult::Failed;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    return OpenResult::Opened;
}

std::optional<size_t> ReadOnlyFile::ReadAt(uint64_t offset, unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        if (offset > std::numeric_limits<uint64_t>::max() - done) {
            break;
        }
        const uint64_t at = offset + done;
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        const size_t left = size - done;
        const DWORD want = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!::ReadFile(AsHandle(handle_), buffer + done, want, &got, &place)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_HANDLE_EOF) {
                break;
            }
            error_ = static_cast<int>(code);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

std::u16string SystemErrorText(int code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::u16string result;
    if (length != 0 && text != nullptr) {
        result.assign(reinterpret_cast<const char16_t*>(text), length);
    }
    ::LocalFree(text);
    // The system's text ends in a line break, which the message does not keep.
    while (!result.empty() && result.back() <= u' ') {
        result.pop_back();
    }
    return result;
}

}  // namespace hm::detail
