#include "engines/inputs/KeywordText.h"
#include "engines/firescience/RegularInput.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace quenlor::text {

std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string token;
    while (in >> token)
        out.push_back(token);
    return out;
}

bool ParseDouble(const std::string& token, double& value) {
    const char* b = token.data();
    const char* e = b + token.size();
    if (b != e && *b == '+')
        ++b;
    auto [ptr, ec] = std::from_chars(b, e, value);
    return ec == std::errc() && ptr == e && std::isfinite(value);
}

bool ParseInt(const std::string& token, int& value) {
    const char* b = token.data();
    const char* e = b + token.size();
    if (b != e && *b == '+')
        ++b;
    auto [ptr, ec] = std::from_chars(b, e, value);
    return ec == std::errc() && ptr == e;
}

bool LeadingDouble(const std::string& value, double& out) {
    std::istringstream in(value);
    std::string token;
    if (!(in >> token))
        return false;
    return ParseDouble(token, out);
}

bool LeadingInt(const std::string& value, int& out) {
    double v;
    if (!LeadingDouble(value, v) || v != std::floor(v) || std::fabs(v) > 1e9)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool KeywordLine(const std::string& line, std::string& key, std::string& value) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    key = Upper(Trim(line.substr(0, colon)));
    value = Trim(line.substr(colon + 1));
    return true;
}

std::string LinePlace(const std::string& file, size_t index) {
    const std::string number = std::to_string(index + 1);
    return file.empty() ? "Line " + number : file + ", line " + number;
}

std::string ValuePlace(const std::string& file, size_t index, const std::string& key,
                       const std::string& value) {
    return LinePlace(file, index) + ": " + key + ": \"" + value + "\"";
}

bool ReadTextFile(const std::string& path, std::string& text, std::string* why) {
    std::ifstream in;
    std::string reason;
    firescience::OpenRegularInput(in, path, std::ios::in | std::ios::binary, &reason);
    if (!in) {
        if (why)
            *why = firescience::FileFailureText(path, reason);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

} // namespace quenlor::text
