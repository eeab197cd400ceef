#include "core/versioninfo.h"

#include <array>
#include <optional>
#include <string>

#include "core/versionfind.h"

namespace hm {

namespace {

using detail::Bytes;
using detail::ReadOnlyFile;
using detail::VersionSource;

#ifdef _WIN32
constexpr std::u16string_view kLineBreak = u"\r\n";
#else
constexpr std::u16string_view kLineBreak = u"\n";
#endif

std::optional<Bytes> FindBlock(VersionSource& source) {
    std::array<unsigned char, 64> head{};
    const size_t headSize = source.ReadUpTo(0, head.data(), head.size());
    if (headSize >= 2 && head[0] == 'M' && head[1] == 'Z') {
        return detail::FindPeBlock(source, head.data(), headSize);
    }
    if (headSize >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
        return detail::FindElfBlock(source, head.data(), headSize);
    }
    return std::nullopt;
}

}  // namespace

std::u16string FileDoesNotExistMessage(std::u16string_view path) {
    return u"The file " + std::u16string(path) + u" does not exist";
}

std::u16string SystemErrorMessage(int code, std::u16string_view systemText) {
    if (code == 0) {
        return u"OS 機能呼び出しの失敗";
    }
    const std::string digits = std::to_string(code);
    return u"システム エラー。コード: " + std::u16string(digits.begin(), digits.end()) + u"。" +
           std::u16string(kLineBreak) + std::u16string(systemText);
}

TJclFileVersionInfo::TJclFileVersionInfo(const std::u16string& fileName) {
    ReadOnlyFile file;
    switch (file.Open(fileName)) {
        case ReadOnlyFile::OpenResult::Opened:
            break;
        case ReadOnlyFile::OpenResult::Absent:
            throw EJclFileVersionInfoError(FileDoesNotExistMessage(fileName));
        case ReadOnlyFile::OpenResult::Failed:
            throw EJclFileVersionInfoError(
                SystemErrorMessage(file.ErrorCode(), detail::SystemErrorText(file.ErrorCode())));
    }
    VersionSource source(file);
    const std::optional<Bytes> block = FindBlock(source);
    if (!block) {
        throw EJclFileVersionInfoError(std::u16string(kNoVersionInfoMessage));
    }
    Parse(*block);
}

}  // namespace hm
