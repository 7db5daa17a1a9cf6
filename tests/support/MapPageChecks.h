#pragma once
// What the download tools' window tests share: the tool started through its own start-up, scripts
// run in its map page, the offline base map's lines in view and the credit link that must leave
// for the desktop's browser.

#include "Terrafetch/ui/WebBrowser.h"
#include "platform/core/Ui.h"
#include "tests/support/WxPump.h"

#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/webview.h>

namespace wxtest {

// Starts a tool's application from its command line; `configure` sets its folders before the
// tool's own start-up runs. False when the start-up fails.
inline bool StartTool(int& argc, char** argv, const std::function<void()>& configure) {
    if (!wxEntryStart(argc, argv))
        return false;
    // A log box would hang a headless run.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    configure();
    if (!wxTheApp->CallOnInit())
        return false;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(FailOnAssert);
    return true;
}

// Runs a script in the tool's page; its value as text, "<failed>" where there is no page to run it.
inline std::string RunPageScript(CWebBrowser* browser, const std::string& script) {
    wxString result;
    if (!browser || !browser->HasWebView() ||
        !browser->GetWebView()->RunScript(wxString::FromUTF8(script), &result))
        return "<failed>";
    return std::string(result.utf8_str());
}

// Runs a script in the page and gives its value as text.
using PageScript = std::function<std::string(const std::string&)>;

// How many lines of a base-map layer ("coast", "states", "borders") cross the map's view, as text.
inline std::string LinesInView(const PageScript& run, const std::string& layer) {
    return run("baseMapLayers." + layer +
               ".getLatLngs().filter(function (l) { return l.length > 1 && "
               "map.getBounds().intersects(L.latLngBounds(l)); }).length");
}

// How the map shows a box (south, west, north, east) fitted with the given padding: "fitted" when
// the box is in view at the zoom of a fit to the box and its nearest offline line, and a coast,
// border or state line crosses the view; else what is wrong.
inline std::string BoxFitState(const PageScript& run, double south, double west, double north, double east,
                               int padding) {
    const std::string box = "L.latLngBounds([" + std::to_string(south) + "," + std::to_string(west) + "],[" +
                            std::to_string(north) + "," + std::to_string(east) + "])";
    const std::string fit =
        run("(function () { var box = " + box + "; var view = " + box + "; var near = nearestBaseMapPoint(" +
            std::to_string(south) + "," + std::to_string(west) + "," + std::to_string(north) + "," +
            std::to_string(east) +
            "); if (near) view.extend(near); var zoom = map.getBoundsZoom(view, false, L.point(" +
            std::to_string(2 * padding) + "," + std::to_string(2 * padding) +
            ")); if (!map.getBounds().contains(box)) return 'box out of view at zoom ' + map.getZoom(); "
            "return map.getZoom() === zoom ? 'fitted' : 'zoom ' + map.getZoom() + ', not ' + zoom; })()");
    if (fit != "fitted")
        return fit;
    for (const char* layer : {"coast", "borders", "states"})
        if (LinesInView(run, layer) != "0")
            return "fitted";
    return "no coast, border or state line in view";
}

// Clicks the page's map credit link; the address handed to the desktop's browser, empty when none
// came. The page is given time to (wrongly) navigate before the call returns.
inline std::string ClickCreditLink(const PageScript& run) {
    platform::ScopedRecordingUi ui;
    run("document.querySelector('.leaflet-control-attribution a').click(); 1");
    std::string opened;
    PumpUntil([&] {
        for (const auto& call : ui->Calls())
            if (call.kind == "ShellOpen")
                opened = call.text;
        return !opened.empty();
    });
    Pump(40);
    return opened;
}

} // namespace wxtest
