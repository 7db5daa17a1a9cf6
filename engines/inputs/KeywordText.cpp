/*
 * Cuts text into lines, words and keyword-value pairs and turns words into numbers, reporting a
 * refusal through a false return. The one-token parsers ParseDouble and ParseInt set the spelling
 * rules; the setting and list readers split with Tokens and hand their words on to them.
 * KeywordLine and the version check rest on Trim. No state is kept between calls, so the functions
 * can be used in any order, with ReadTextFile supplying the text from disk.
 */
#include "engines/inputs/KeywordText.h"
#include "base/TextLines.h"
#include "engines/firescience/RegularInput.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace quenlor::text {

std::string Trim(const std::string& text) {
    // b and e bound a half-open range that shrinks from both ends; all-blank text ends with b == e
    // and gives an empty string. The casts matter because isspace is undefined for negative char
    // values.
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
    return base::SplitTextLines(text);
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
    // from_chars takes no leading '+', so it is stepped over here; a second sign must be refused
    // by hand, or "+-5" would read as -5.
    const char* b = token.data();
    const char* e = b + token.size();
    if (b != e && *b == '+' && ++b != e && (*b == '-' || *b == '+'))
        return false;
    auto [ptr, ec] = std::from_chars(b, e, value);
    // from_chars also reads "inf" and "nan", which isfinite turns away. value may already be
    // changed when false is returned: "40abc" stores 40 first.
    return ec == std::errc() && ptr == e && std::isfinite(value);
}

bool ParseInt(const std::string& token, int& value) {
    const char* b = token.data();
    const char* e = b + token.size();
    if (b != e && *b == '+' && ++b != e && (*b == '-' || *b == '+'))
        return false;
    auto [ptr, ec] = std::from_chars(b, e, value);
    // A number outside int's range sets ec, so "3000000000" is refused rather than wrapped.
    return ec == std::errc() && ptr == e;
}

bool BeginsLikeNumber(const std::string& word) {
    size_t i = 0;
    if (i < word.size() && (word[i] == '-' || word[i] == '+'))
        ++i;
    if (i < word.size() && word[i] == '.')
        ++i;
    return i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]));
}

bool SettingDouble(const std::string& value, double& out) {
    const std::vector<std::string> words = Tokens(value);
    return words.size() == 1 && ParseDouble(words[0], out);
}

bool SettingInt(const std::string& value, int& out) {
    const std::vector<std::string> words = Tokens(value);
    // Parsed into a local, so out keeps its earlier value on refusal.
    int v = 0;
    // Beyond a billion no setting means anything, and a count or time that large would overflow once
    // added to.
    if (words.size() != 1 || !ParseInt(words[0], v) || v > 1000000000 || v < -1000000000)
        return false;
    out = v;
    return true;
}

std::string WithoutNote(const std::string& value) {
    const size_t open = value.find('(');
    // A found bracket means value is not empty, which back() needs. Without a blank before the
    // bracket, as in "name(2)", it belongs to the value and stays.
    if (open == std::string::npos || open == 0 || value.back() != ')' ||
        !std::isspace(static_cast<unsigned char>(value[open - 1])))
        return value;
    return Trim(value.substr(0, open));
}

bool SettingInts(const std::string& value, size_t count, std::vector<int>& out) {
    const std::vector<std::string> words = Tokens(value);
    if (words.size() != count)
        return false;
    // Filled aside, so out is replaced only once all count words have parsed.
    std::vector<int> numbers(count);
    for (size_t i = 0; i < count; ++i)
        if (!ParseInt(words[i], numbers[i]))
            return false;
    out = std::move(numbers);
    return true;
}

bool WholeNumbers(const std::string& line, std::vector<int>& values, std::string* notWhole,
                  size_t* notWholePlace) {
    values.clear();
    for (const std::string& word : Tokens(line)) {
        int v = 0;
        if (!ParseInt(word, v)) {
            if (notWhole)
                *notWhole = word;
            // values holds the words accepted so far: in "5 10 1O" it has two, so the place is 3.
            if (notWholePlace)
                *notWholePlace = values.size() + 1;
            return false;
        }
        values.push_back(v);
    }
    return true;
}

bool IsVersionLine(const std::string& line, const std::string& version) {
    return !line.empty() && !std::isspace(static_cast<unsigned char>(line[0])) && Trim(line) == version;
}

bool KeywordLine(const std::string& line, std::string& key, std::string& value) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    // The split is at the first colon, so later colons stay in the value; ": x" gives an empty
    // key.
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
    // An empty file sets the fail bit on buffer, not on in, and still yields empty text and true.
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

} // namespace quenlor::text
