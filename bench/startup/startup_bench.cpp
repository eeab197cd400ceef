// Start-up benchmark: runs Hollowmere's start-up (empty catalogue and a
// 5,000-entry one) and the toolkit's floor program with the same two files
// (an empty list; the file's lines in one list) side by side, each in a fresh
// process, and reports the median time from process start to "shown and
// idle" and the median peak resident memory, each program against the floor
// with the same file.
//
//   startup_bench [runs [earlier-startup_app]]
//       runs: default 30; QT_QPA_PLATFORM decides the display, offscreen
//       unless set. earlier-startup_app: a startup_app built from other code,
//       run in the same rounds against the same floors. With
//       HM_STARTUP_TRAY_FLOOR set, Hollowmere is measured against floors that
//       show Qt's own tray icon and menu too (run it with a watcher).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Sample {
    double ms = 0;
    double maxRssMiB = 0;
};

// One run: start time before fork, ready time printed by the child.
Sample RunOnce(const fs::path& exe) {
    int out[2];
    if (pipe(out) != 0)
        std::exit(2);
    const long long start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto at = text.find("ready ");
    if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not start cleanly\n", exe.c_str());
        std::exit(1);
    }
    const long long ready = std::stoll(text.substr(at + 6));
    return {static_cast<double>(ready - start) / 1e6,
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A copy of the program in its own folder, beside the catalogue it reads.
fs::path Place(const fs::path& root, const char* name, const fs::path& exe, int entries) {
    const fs::path dir = root / name;
    fs::create_directories(dir / "ini");
    fs::copy_file(exe, dir / exe.filename());
    std::ofstream ini(dir / "ini" / "command.ini", std::ios::binary);
    ini << "\xEF\xBB\xBF";
    for (int i = 0; i < entries; ++i) {
        if (i % 100 == 0)
            ini << "[グループ " << i / 100 << "]\r\n";
        ini << "/home/user/projects/p" << i << "/src=プロジェクト " << i << " のソース\r\n";
    }
    return dir / exe.filename();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    setenv("QT_QPA_PLATFORM", getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "offscreen",
           1);
    char runtime[] = "/tmp/hm-startup-XXXXXX";
    if (!mkdtemp(runtime))
        return 2;
    setenv("XDG_RUNTIME_DIR", runtime, 1);

    const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path root = fs::path(runtime) / "programs";
    struct Program {
        const char* label;
        fs::path exe;
        // The index of the floor it is measured against (itself for a floor).
        size_t floor;
        std::vector<double> ms, rss;
    };
    std::vector<Program> programs = {
        {"Qt floor, empty list", Place(root, "floor-empty", self / "startup_floor", 0), 0, {}, {}},
        {"Hollowmere, empty catalogue", Place(root, "empty", self / "startup_app", 0), 0, {}, {}},
        {"Qt floor, the 5,000-entry file's lines in the list",
         Place(root, "floor-big", self / "startup_floor", 5000),
         2,
         {},
         {}},
        {"Hollowmere, 5,000 entries", Place(root, "big", self / "startup_app", 5000), 2, {}, {}},
    };
    // With a StatusNotifierItem watcher on the bus, the floor that also shows
    // Qt's own tray icon and menu: what the program is measured against there.
    if (getenv("HM_STARTUP_TRAY_FLOOR")) {
        programs.push_back({"Qt floor with its tray icon, empty",
                            Place(root, "tray-empty", self / "startup_floor_tray", 0),
                            programs.size(),
                            {},
                            {}});
        programs[1].floor = programs.size() - 1;
        programs.push_back({"Qt floor with its tray icon, 5,000 lines",
                            Place(root, "tray-big", self / "startup_floor_tray", 5000),
                            programs.size(),
                            {},
                            {}});
        programs[3].floor = programs.size() - 1;
    }
    if (argc > 2) {
        const fs::path earlier = fs::absolute(argv[2]);
        programs.push_back({"earlier build, empty catalogue",
                            Place(root, "earlier-empty", earlier, 0),
                            programs[1].floor,
                            {},
                            {}});
        programs.push_back({"earlier build, 5,000 entries",
                            Place(root, "earlier-big", earlier, 5000),
                            programs[3].floor,
                            {},
                            {}});
    }
    for (auto& p : programs)
        RunOnce(p.exe);  // warm the caches
    // Interleaved, so load from elsewhere falls on all alike.
    for (int i = 0; i < runs; ++i) {
        for (auto& p : programs) {
            const Sample s = RunOnce(p.exe);
            p.ms.push_back(s.ms);
            p.rss.push_back(s.maxRssMiB);
        }
    }
    std::printf("%d runs each, platform %s; medians\n\n", runs, getenv("QT_QPA_PLATFORM"));
    std::printf("| program | start to shown and idle | vs its floor | peak RSS | vs its floor |\n");
    std::printf("|---|---|---|---|---|\n");
    for (auto& p : programs) {
        const double ms = Median(p.ms);
        const double rss = Median(p.rss);
        const Program& floor = programs[p.floor];
        if (&floor == &p) {
            std::printf("| %s | %.1f ms | — | %.1f MiB | — |\n", p.label, ms, rss);
            continue;
        }
        std::printf("| %s | %.1f ms | %+.1f %% | %.1f MiB | %+.1f %% |\n", p.label, ms,
                    (ms / Median(floor.ms) - 1) * 100, rss, (rss / Median(floor.rss) - 1) * 100);
    }
    fs::remove_all(runtime);
    return 0;
}
