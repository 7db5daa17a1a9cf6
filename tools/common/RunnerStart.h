// How every runner starts and stops: its command line read whole (help on -h or --help, a clear
// refusal of anything it cannot do), its output folder made only once the inputs are read, and the
// messages of a launch that failed or was interrupted.
#pragma once

#include "tools/common/RunnerTerminal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace runner {

// A message as one line: an engine's heading and its detail, on lines of their own for a message
// box, follow one another.
inline std::string OneLine(std::string text) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    for (size_t at; (at = text.find('\n')) != std::string::npos;) {
        const bool ended = at > 0 && std::string_view(".:;").find(text[at - 1]) != std::string_view::npos;
        text.replace(at, 1, ended ? " " : ": ");
    }
    return text;
}

// A message on standard error, on one line; on a terminal it first clears a progress line the run
// may show.
inline void Say(const std::string& text) {
    static const bool terminal = isatty(STDERR_FILENO) == 1;
    std::fprintf(stderr, "%s%s\n", terminal ? "\r\033[K" : "", OneLine(text).c_str());
}

// The options a runner takes (each with the number of values that follow it) and the positional
// arguments after them. Numbers are taken whole or refused with a message naming the option.
class CommandLine {
public:
    enum Outcome { Go, Help, Wrong };

    CommandLine(std::string programName, std::string usageText)
        : program(std::move(programName)), usage(std::move(usageText)) {}

    CommandLine& Option(const std::string& name, int valueCount = 0) {
        known[name] = valueCount;
        return *this;
    }

    // Help when -h or --help is anywhere; Wrong after printing why.
    Outcome Read(int argc, char** argv, size_t fewest, size_t most) {
        for (int i = 1; i < argc; ++i)
            if (std::string a = argv[i]; a == "-h" || a == "--help")
                return Help;
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a.size() < 2 || a[0] != '-' || !std::isnan(Number(a))) {
                positional.push_back(a);
                continue;
            }
            const auto it = known.find(a);
            if (it == known.end()) {
                Refuse("unknown option " + a);
                return Wrong;
            }
            if (given.count(a)) {
                Refuse(a + " is given twice");
                return Wrong;
            }
            if (argc - 1 - i < it->second) {
                Refuse(a + (it->second == 1 ? " needs a value"
                                            : " needs " + std::to_string(it->second) + " values"));
                return Wrong;
            }
            std::vector<std::string>& values = given[a];
            for (int k = 0; k < it->second; ++k)
                values.emplace_back(argv[++i]);
        }
        if (positional.size() < fewest || positional.size() > most) {
            Refuse(positional.size() < fewest ? "too few arguments" : "too many arguments");
            return Wrong;
        }
        return Go;
    }

    bool Has(const std::string& name) const { return given.count(name) != 0; }
    const std::string& Value(const std::string& name, size_t k = 0) const { return given.at(name).at(k); }
    const std::vector<std::string>& Positional() const { return positional; }

    // The text as a whole number from low to high; false after printing the refusal, which names `what`.
    bool WholeNumber(const std::string& text, const std::string& what, long low, long high,
                     long& value) const {
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (ec == std::errc() && ptr == end && value >= low && value <= high)
            return true;
        Refuse(what + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
               ", not \"" + text + "\"");
        return false;
    }
    bool WholeNumber(const std::string& option, long low, long high, long& value) const {
        return WholeNumber(Value(option), option, low, high, value);
    }

    // The option's k-th value as a finite number; false after printing the refusal.
    bool RealNumber(const std::string& option, size_t k, double& value) const {
        value = Number(Value(option, k));
        if (!std::isnan(value))
            return true;
        Refuse(option + " takes numbers, not \"" + Value(option, k) + "\"");
        return false;
    }

    // The option's four values EAST WEST NORTH SOUTH as an area; false after printing the refusal.
    bool Area(const std::string& option, double (&area)[4]) const {
        for (size_t k = 0; k < 4; ++k)
            if (!RealNumber(option, k, area[k]))
                return false;
        if (area[0] > area[1] && area[2] > area[3])
            return true;
        Refuse(option + " takes EAST WEST NORTH SOUTH: east must exceed west and north must exceed south");
        return false;
    }

    // Prints the reason, the usage and where help is; gives the exit code of wrong arguments.
    int Refuse(const std::string& reason) const {
        std::fprintf(stderr, "%s: %s\n%sTry %s --help.\n", program.c_str(), reason.c_str(), usage.c_str(),
                     program.c_str());
        return ExitUsage;
    }

private:
    // NaN unless the whole text is a finite number.
    static double Number(const std::string& text) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        return !text.empty() && end && *end == '\0' && std::isfinite(value) ? value : std::nan("");
    }

    std::string program, usage;
    std::map<std::string, int> known;
    std::map<std::string, std::vector<std::string>> given;
    std::vector<std::string> positional;
};

// The output folder and the files a run writes into it. The folder is made once the inputs are
// read; unless Keep() is called the files are removed when this goes, and with them the folders this
// made, so a failed or interrupted run leaves nothing behind. A folder that was there is left alone.
class Outputs {
public:
    explicit Outputs(std::filesystem::path where) : folder(std::move(where)) {}
    ~Outputs() {
        if (kept)
            return;
        std::error_code ec;
        for (const std::filesystem::path& p : files)
            std::filesystem::remove(p, ec);
        for (const std::filesystem::path& p : made) // innermost first; only while empty
            std::filesystem::remove(p, ec);
    }
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // False after printing why the folder cannot be made.
    bool MakeFolder() {
        std::error_code ec;
        // The nearest part of the path that is there must be a folder.
        for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
            if (std::filesystem::exists(p, ec)) {
                if (std::filesystem::is_directory(p, ec))
                    break;
                Say(p == folder ? "The output folder " + folder.string() + " is a file, not a folder"
                                : "Cannot create the output folder " + folder.string() + ": " + p.string() +
                                      " is a file, not a folder");
                return false;
            }
            if (p == p.parent_path())
                break;
        }
        for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec);
             p = p.parent_path()) {
            made.push_back(p);
            if (p == p.parent_path())
                break;
        }
        std::filesystem::create_directories(folder, ec);
        if (std::filesystem::is_directory(folder, ec))
            return true;
        Say("Cannot create the output folder " + folder.string());
        return false;
    }
    const std::filesystem::path& Folder() const { return folder; }

    // The file of that name in the folder and, for a shapefile, its companions.
    std::filesystem::path Add(const std::string& name) {
        const std::filesystem::path path = folder / name;
        files.push_back(path);
        if (path.extension() == ".shp")
            for (const char* extension : {".shx", ".dbf", ".prj", ".cpg"})
                files.push_back(std::filesystem::path(path).replace_extension(extension));
        return path;
    }
    void Keep() { kept = true; }

private:
    std::filesystem::path folder;
    std::vector<std::filesystem::path> files, made;
    bool kept = false;
};

// An engine's warnings, one a line, each marked as a warning.
inline std::string WarningLines(const char* warnings) {
    std::string text;
    for (std::string_view rest = warnings ? warnings : ""; !rest.empty();) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        if (end > 0)
            text += "Warning: " + std::string(rest.substr(0, end)) + "\n";
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return text;
}

// A failure, after the warnings of the run so far: a line of the inputs file they name may be why.
inline void SayFailure(const std::string& failure, const char* warnings) {
    const std::string lines = WarningLines(warnings);
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find('\n', at);
        Say(lines.substr(at, end - at));
        at = end + 1;
    }
    Say(failure);
}

// After a launch: an interrupt or a failure ends the runner with its message (after the run's
// warnings) and exit code.
inline std::optional<int> LaunchEnd(bool ok, const std::string& failure, const char* warnings = nullptr) {
    if (Interrupted().load()) {
        Say("Interrupted: nothing written.");
        return ExitInterrupted;
    }
    if (!ok) {
        SayFailure(failure, warnings);
        return ExitFailed;
    }
    return std::nullopt;
}

// An interrupt while writing: the outputs begun go with the Outputs that holds them.
inline int InterruptedWhileWriting() {
    Say("Interrupted: the outputs begun are removed.");
    return ExitInterrupted;
}

} // namespace runner
