// Prints where the running program looks for its command file, for the test
// that runs copies of it from folders of its choosing.
#include <cstdio>

#include "core/commandfile.h"
#include "core/ustring.h"

int main() {
    const std::string path = hm::ToUtf8(hm::CommandFilePath());
    std::fwrite(path.data(), 1, path.size(), stdout);
    return 0;
}
