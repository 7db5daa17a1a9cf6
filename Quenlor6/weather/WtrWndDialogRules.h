#pragma once
// The rules of the "Convert Wtr and Wnd files to Wxs File" dialog without its window.

#include <functional>
#include <string>
#include <vector>

struct WtrWndDialogRules {
    std::string weatherFile, windFile, destinationFile;

    // The converter: records written, 0 on failure.
    using Converter =
        std::function<int(const std::string& wtr, const std::string& wnd, const std::string& wxs)>;

    // OK: the messages to show in order; closes is true when the dialog ends with OK. Nothing is
    // converted while a path is missing, and every path stays for another try.
    std::vector<std::string> Ok(const Converter& convert, bool& closes) const;
};
