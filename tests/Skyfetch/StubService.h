#pragma once
// The local HTTPS stand-in of the weather services (stub_service.py) for the tests. Certificates
// come from the landscape tool's test script, made fresh per test process; one stub process per
// certificate, stopped by its own id.

#include "tests/support/HttpsStub.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace skyfetchtest {

using namespace httpsstub;

inline std::string TestDir() {
    return SKYFETCH_TEST_DIR;
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string Fixture(const std::string& name) {
    return ReadText(TestDir() + "/fixtures/" + name);
}

// One stub per certificate, serving the fixtures folder, started on first use and stopped at exit.
inline StubProcess& Stub(const std::string& certificate = "server") {
    return CertificateStub(TestDir() + "/stub_service.py", certificate,
                           [] { return TestDir() + "/fixtures"; });
}

} // namespace skyfetchtest
