#pragma once
// A local HTTPS stand-in process (a tool's stub_service.py) for the download tools' tests: fresh
// certificates per test process, made by the landscape tool's test script, and stub processes
// stopped by their own id.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace httpsstub {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Removes a folder made for the test when the holder goes.
struct RemoveAtExit {
    explicit RemoveAtExit(std::string folderPath) : folder(std::move(folderPath)) {}
    ~RemoveAtExit() {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
};

// A new folder of this process under the temporary folder; empty when it cannot be made.
inline std::string MakeTempFolder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// This process's certificates (ca.pem, server.key and one .pem per certificate name), made once.
inline const std::string& CertificateFolder() {
    static const std::string folder = [] {
        std::string dir = MakeTempFolder("stub_certs");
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
    // Made after the folder and before any stub, so it goes after the stubs have stopped.
    static const RemoveAtExit cleanup(folder);
    return folder;
}

inline std::string CaFile() {
    return CertificateFolder() + "/ca.pem";
}

// One python3 stub started with these arguments; it prints "PORT n" once it listens.
class StubProcess {
public:
    explicit StubProcess(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        args.insert(args.begin(), "python3");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            // The stub ends with the test, a crashed one too: left running, it would hold the
            // test's output open and the test runner would wait for it until its time-out.
            if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
                _exit(1);
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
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

// One stub of script per certificate, serving what served names (asked only when the stub is
// started), its requests logged beside the certificates; started on first use, stopped at exit.
inline StubProcess& CertificateStub(const std::string& script, const std::string& certificate,
                                    const std::function<std::string()>& served) {
    // The certificate folder first, so it is removed after the stubs have stopped.
    CertificateFolder();
    static std::map<std::string, std::unique_ptr<StubProcess>> stubs;
    auto& stub = stubs[script + " " + certificate];
    if (!stub) {
        const std::string folder = CertificateFolder();
        stub = std::make_unique<StubProcess>(
            std::vector<std::string>{script, folder + "/" + certificate + ".pem", folder + "/server.key",
                                     served(), folder + "/requests-" + certificate + ".log"});
    }
    return *stub;
}

} // namespace httpsstub
