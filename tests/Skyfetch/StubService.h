#pragma once
// The local HTTPS stand-in of the weather services (stub_service.py) for the tests. Certificates
// come from the landscape tool's test script, made fresh per test process; one stub process per
// certificate, stopped by its own id.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace skyfetchtest {

inline std::string TestDir() {
    return SKYFETCH_TEST_DIR;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string Fixture(const std::string& name) {
    return ReadText(TestDir() + "/fixtures/" + name);
}

struct RemoveAtExit {
    explicit RemoveAtExit(std::string folderPath) : folder(std::move(folderPath)) {}
    ~RemoveAtExit() {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
};

// A folder of this process, removed at exit.
inline std::string MakeTempFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

inline const std::string& CertificateFolder() {
    static const std::string folder = [] {
        std::string dir = MakeTempFolder("skyfetch_certs");
        if (dir.empty())
            return dir;
        const std::string script = TERRAFETCH_TEST_DIR "/make-test-certs.sh";
        pid_t pid = 0;
        std::vector<char*> argv{const_cast<char*>("/bin/sh"), const_cast<char*>(script.c_str()), dir.data(),
                                nullptr};
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0)
            return std::string();
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? dir : std::string();
    }();
    static const RemoveAtExit cleanup(folder);
    return folder;
}

inline std::string CaFile() {
    return CertificateFolder() + "/ca.pem";
}

class StubProcess {
public:
    explicit StubProcess(const std::string& certificate) {
        const std::string folder = CertificateFolder();
        if (folder.empty())
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args{"python3",
                                      TestDir() + "/stub_service.py",
                                      folder + "/" + certificate + ".pem",
                                      folder + "/server.key",
                                      TestDir() + "/fixtures",
                                      folder + "/requests-" + certificate + ".log"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid = 0;
            close(fds[0]);
            return;
        }
        std::FILE* out = fdopen(fds[0], "r");
        char line[64] = {};
        if (out && std::fgets(line, sizeof line, out))
            std::sscanf(line, "PORT %d", &port);
        if (out)
            std::fclose(out);
    }
    ~StubProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    StubProcess(const StubProcess&) = delete;
    StubProcess& operator=(const StubProcess&) = delete;

    std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

    pid_t pid = 0;
    int port = 0;
};

inline StubProcess& Stub(const std::string& certificate = "server") {
    // The certificate folder first, so it is removed after the stubs have stopped.
    CertificateFolder();
    static std::map<std::string, std::unique_ptr<StubProcess>> stubs;
    auto& stub = stubs[certificate];
    if (!stub)
        stub = std::make_unique<StubProcess>(certificate);
    return *stub;
}

} // namespace skyfetchtest
