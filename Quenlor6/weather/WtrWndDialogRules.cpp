/*
 * Answers the dialog's OK button: it gathers one message per missing path, and with all three
 * given runs the converter and turns its record count into the success or failure message.
 */
#include "Quenlor6/weather/WtrWndDialogRules.h"

#include "Quenlor6/weather/WtrWndConversion.h"
#include "platform/core/CFormat.h"

std::vector<std::string> WtrWndDialogRules::Ok(const Converter& convert, bool& closes) const {
    closes = false;
    std::vector<std::string> messages;
    if (weatherFile.empty())
        messages.emplace_back("A WTR file must be selected");
    if (windFile.empty())
        messages.emplace_back("A WND file must be selected");
    if (destinationFile.empty())
        messages.emplace_back("A destination WXS file must be selected");
    if (!messages.empty())
        return messages;
    // Cleared first, so that a reason left by an earlier conversion on this thread is not shown
    // when the converter is empty or fails without giving one.
    ClearWtrWndFileFailure();
    if (convert && convert(weatherFile, windFile, destinationFile) > 0) {
        closes = true;
        messages.push_back(platform::Format("Successfully generated %s", destinationFile.c_str()));
    } else {
        // Why: a file that could not be read or written, a line that is no record, or no hour.
        const std::string why = WtrWndFileFailure();
        messages.push_back(platform::Format("Failed to generate %s", destinationFile.c_str()) +
                           (why.empty() ? std::string() : "\n\n" + why));
    }
    return messages;
}
