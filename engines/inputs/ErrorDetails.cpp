/*
 * Keeps the last detail text of each error code under one mutex and joins it to the code's fixed
 * text when a message is asked for.
 */
#include "engines/inputs/ErrorDetails.h"

namespace quenlor {

int ErrorDetails::Fail(int code, const std::string& detail) {
    std::lock_guard lock(mutex);
    details[code] = detail;
    return code;
}

const char* ErrorDetails::Message(int code, const char* text, int success) {
    std::lock_guard lock(mutex);
    message = text;
    auto it = details.find(code);
    if (code != success && it != details.end() && !it->second.empty())
        message += "\n" + it->second;
    return message.c_str();
}

} // namespace quenlor
