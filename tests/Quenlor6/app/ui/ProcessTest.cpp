// The Quenlor6 program as the user starts it: a second instance leaves the first one's grid files
// alone, and a termination request still writes the preferences and layouts.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string BuildDir() {
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    return build ? build : "";
}

int CountMainWindows() {
    FILE* pipe = popen("xwininfo -root -tree 2>/dev/null", "r");
    if (!pipe)
        return 0;
    int count = 0;
    std::array<char, 4096> line{};
    while (fgets(line.data(), static_cast<int>(line.size()), pipe))
        if (std::string(line.data()).find("\"Quenlor 6") != std::string::npos)
            ++count;
    pclose(pipe);
    return count;
}

bool WaitForWindows(int count) {
    for (int i = 0; i < 300; ++i) {
        if (CountMainWindows() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

pid_t Start(const std::string& config, const std::string& cache, const std::string& file) {
    const std::string program = BuildDir() + "/bin/Quenlor6";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int Stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
}

TEST(Quenlor6Process, SecondInstanceKeepsGridFilesAndClosingWritesTheFiles) {
    const std::string sample = BuildDir() + "/share/quenlor6/samples/sample.lcp";
    ASSERT_TRUE(fs::exists(sample)) << sample;
    ASSERT_EQ(CountMainWindows(), 0) << "another Quenlor6 runs on this display";
    char pattern[] = "/tmp/quenlor6-process-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string config = root + "/config", cache = root + "/cache";
    fs::create_directories(cache + "/quenlor6");
    std::ofstream(cache + "/quenlor6/1.qnb") << "left from an old run";

    const pid_t first = Start(config, cache, sample);
    ASSERT_TRUE(WaitForWindows(1));
    EXPECT_FALSE(fs::exists(cache + "/quenlor6/1.qnb"));
    std::ofstream(cache + "/quenlor6/2.qnb") << "in use by the first";

    const pid_t second = Start(config, cache, sample);
    const bool secondUp = WaitForWindows(2);
    EXPECT_TRUE(secondUp);
    EXPECT_TRUE(fs::exists(cache + "/quenlor6/2.qnb"));

    EXPECT_EQ(Stop(second), 0);
    EXPECT_EQ(Stop(first), 0);
    EXPECT_TRUE(fs::exists(config + "/quenlor6/Quenlor6.cfg"));
    EXPECT_TRUE(fs::exists(config + "/quenlor6/layouts.json"));
    fs::remove_all(root);
}

} // namespace
