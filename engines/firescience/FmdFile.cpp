#include "engines/firescience/FmdFile.h"

#include <fstream>
#include <sstream>

namespace firescience {

FmdParseResult ParseFmdText(const std::string&) {
    return {};
}

FmdParseResult ReadFmdFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        FmdParseResult r;
        r.error = "Can't open " + path;
        return r;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ParseFmdText(ss.str());
}

} // namespace firescience
