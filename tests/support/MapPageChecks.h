#pragma once
// Checks of the download tools' map pages shared by their window tests: the offline base map's
// lines in view and the credit link that must leave for the desktop's browser.

#include "platform/core/Ui.h"
#include "tests/support/WxPump.h"

#include <functional>
#include <string>

namespace wxtest {

// Runs a script in the page and gives its value as text.
using PageScript = std::function<std::string(const std::string&)>;

// How many lines of a base-map layer ("coast", "states", "borders") cross the map's view, as text.
inline std::string LinesInView(const PageScript& run, const std::string& layer) {
    return run("baseMapLayers." + layer +
               ".getLatLngs().filter(function (l) { return l.length > 1 && "
               "map.getBounds().intersects(L.latLngBounds(l)); }).length");
}

// Clicks the page's map credit link; the address handed to the desktop's browser, empty when none
// was within ten seconds. The page is given time to (wrongly) navigate before the call returns.
inline std::string ClickCreditLink(const PageScript& run) {
    platform::ScopedRecordingUi ui;
    run("document.querySelector('.leaflet-control-attribution a').click(); 1");
    std::string opened;
    PumpUntil(
        [&] {
            for (const auto& call : ui->Calls())
                if (call.kind == "ShellOpen")
                    opened = call.text;
            return !opened.empty();
        },
        10);
    Pump(40);
    return opened;
}

} // namespace wxtest
