#pragma once
// The local HTTPS stand-in of the geoprocessing service (stub_service.py) for the tests: fresh
// certificates per test process, one stub process per scenario, stopped by its own id.

#include "tests/support/HttpsStub.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace stubtest {

using namespace httpsstub;

inline std::string TestSourceDir() {
    return TERRAFETCH_TEST_DIR;
}

// The fixture zip every stub serves, made once per test process.
std::string SharedZip();

inline std::string RequestLog(const std::string& certificate) {
    return CertificateFolder() + "/requests-" + certificate + ".log";
}

// One stub per certificate, started on first use and stopped at exit.
inline StubProcess& Stub(const std::string& certificate) {
    return CertificateStub(TERRAFETCH_TEST_DIR "/stub_service.py", certificate, [] { return SharedZip(); });
}

// One run of a scenario on the stub of a certificate: its own path prefix and poll count.
class StubService {
public:
    explicit StubService(const std::string& scenario, const std::string& certificate = "server")
        : process(Stub(certificate)), log(RequestLog(certificate)) {
        static int runs = 0;
        prefix = "/" + scenario + "-" + std::to_string(++runs);
    }

    bool Ready() const { return process.port > 0; }
    int Port() const { return process.port; }
    std::string Host() const { return process.Host(); }
    // Paths of this run start here.
    const std::string& Prefix() const { return prefix; }
    // The requests of this run, one "METHOD PATH" a line, the path without the run's prefix.
    std::vector<std::string> Requests() const {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            const size_t space = line.find(' ');
            if (space != std::string::npos && line.compare(space + 1, prefix.size() + 1, prefix + "/") == 0)
                lines.push_back(line.substr(0, space + 1) + line.substr(space + 1 + prefix.size()));
        }
        return lines;
    }

private:
    StubProcess& process;
    std::string log;
    std::string prefix;
};

// Bytes of the regular files under folder other than the file except: what a download left beside it.
inline int64_t BytesBeside(const std::string& folder, const std::string& except) {
    int64_t bytes = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path() != except)
            bytes += static_cast<int64_t>(it->file_size(ec));
    return bytes;
}

} // namespace stubtest
