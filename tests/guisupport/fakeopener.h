// An xdg-open stand-in, first on PATH while it lives: it writes the
// arguments of every call, NUL-separated, to a file of its own, so tests see
// exactly what the program handed over.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace hm::test {

class FakeOpener {
  public:
    FakeOpener();
    ~FakeOpener();
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The argument lists of the calls so far.
    std::vector<std::vector<std::string>> Calls() const;
    bool WaitForCalls(size_t n) const;

  private:
    std::filesystem::path dir_;
    std::string oldPath_;
};

}  // namespace hm::test
