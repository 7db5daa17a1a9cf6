// The detail texts an engine keeps beside its error codes, for the message asked for after a failure.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace quenlor {

class ErrorDetails {
public:
    // Keeps the detail as the last one of the code; returns the code.
    int Fail(int code, const std::string& detail);
    // The code's text with its last detail on a second line (success has none); valid until the
    // next call.
    const char* Message(int code, const char* text, int success);

private:
    std::mutex mutex; // failures are met on the run's threads
    std::map<int, std::string> details;
    std::string message;
};

} // namespace quenlor
