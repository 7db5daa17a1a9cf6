#pragma once
// The local HTTPS stand-in of the geoprocessing service (stub_service.py) for the tests: fresh
// certificates per test process, one stub process per scenario, stopped by its own id.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

namespace stubtest {

inline std::string TestSourceDir() {
    return TERRAFETCH_TEST_DIR;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Removes a folder made for the test process when the process ends.
struct RemoveAtExit {
    explicit RemoveAtExit(std::string folderPath) : folder(std::move(folderPath)) {}
    ~RemoveAtExit() {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
};

// A folder for this process's certificates, made once with openssl.
inline const std::string& CertificateFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "terrafetch_certs_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return std::string();
        const std::string script = TestSourceDir() + "/make-test-certs.sh";
        pid_t pid = 0;
        std::vector<char*> argv{const_cast<char*>("/bin/sh"), const_cast<char*>(script.c_str()),
                                pattern.data(), nullptr};
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0)
            return std::string();
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? pattern : std::string();
    }();
    // Made after the folder and before any stub, so it goes after the stubs have stopped.
    static const RemoveAtExit cleanup(folder);
    return folder;
}

inline std::string CaFile() {
    return CertificateFolder() + "/ca.pem";
}

// One stub process per certificate, started on first use and stopped at exit.
class StubProcess {
public:
    StubProcess(const std::string& certificate, const std::string& zipPath, const std::string& logPath)
        : log(logPath) {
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
        const std::string script = TestSourceDir() + "/stub_service.py";
        const std::string cert = folder + "/" + certificate + ".pem";
        const std::string key = folder + "/server.key";
        std::vector<std::string> args{"python3", script, cert, key, zipPath, logPath};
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

    std::string log;
    pid_t pid = 0;
    int port = 0;
};

// The fixture zip every stub serves, made once per test process.
std::string SharedZip();

inline StubProcess& Stub(const std::string& certificate) {
    static std::map<std::string, std::unique_ptr<StubProcess>> stubs;
    auto& stub = stubs[certificate];
    if (!stub)
        stub = std::make_unique<StubProcess>(certificate, SharedZip(),
                                             CertificateFolder() + "/requests-" + certificate + ".log");
    return *stub;
}

// One run of a scenario on the stub of a certificate: its own path prefix and poll count.
class StubService {
public:
    explicit StubService(const std::string& scenario, const std::string& certificate = "server")
        : process(Stub(certificate)) {
        static int runs = 0;
        prefix = "/" + scenario + "-" + std::to_string(++runs);
    }

    bool Ready() const { return process.port > 0; }
    int Port() const { return process.port; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(process.port); }
    // Paths of this run start here.
    const std::string& Prefix() const { return prefix; }
    // The requests of this run, one "METHOD PATH" a line, the path without the run's prefix.
    std::vector<std::string> Requests() const {
        std::vector<std::string> lines;
        std::ifstream in(process.log);
        for (std::string line; std::getline(in, line);) {
            const size_t space = line.find(' ');
            if (space != std::string::npos && line.compare(space + 1, prefix.size() + 1, prefix + "/") == 0)
                lines.push_back(line.substr(0, space + 1) + line.substr(space + 1 + prefix.size()));
        }
        return lines;
    }

private:
    StubProcess& process;
    std::string prefix;
};

} // namespace stubtest
