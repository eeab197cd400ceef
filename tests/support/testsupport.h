// Helpers shared by the tests: temporary folders, files, child processes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hm::test {

// The fixture folder tests/data (from HM_TEST_DATA).
std::filesystem::path DataDir();
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

struct ProcessResult {
    int exitCode = -1;  // -1 when killed by a signal
    std::string out;
    std::string err;
};

struct ProcessOptions {
    // Run as an unprivileged user when the tests run as root, so that
    // permission checks apply.
    bool dropRoot = false;
    std::vector<std::string> env;  // NAME=VALUE pairs added to the environment
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

#ifndef _WIN32
// Runs fn in a forked child (as the unprivileged user when dropRoot and
// root); what it writes to its string comes back as out, its result as the
// exit code.
ProcessResult RunInChild(const std::function<int(std::string& out)>& fn, bool dropRoot);
#endif

// Whether permission bits can deny this process anything (not for root).
bool PermissionsApply();
// The unprivileged user that dropRoot switches to.
constexpr unsigned kNobody = 65534;

}  // namespace hm::test
