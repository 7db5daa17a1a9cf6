#pragma once
// What the run-sheet program tests share: the user's answers to the progress dialog and to the
// editors an opened file shows, and a shapefile of one point.

#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "tests/Quenlor6/runsetup/PointShapefile.h"
#include "tests/support/ProgramFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace sheettest {

// Presses "Ok" on the progress dialog once the run has ended, or Cancel once `limit` has passed.
// With `picture`, the screen at the end is kept under that name beside the build's test outputs.
class ProgressWatcher : public wxTimer {
public:
    explicit ProgressWatcher(std::optional<std::chrono::minutes> runLimit = std::nullopt,
                             const char* pictureName = nullptr)
        : limit(runLimit), picture(pictureName) {}

    std::string lastStatus;
    bool sawOk = false;
    // How long "Ok" stays unpressed once shown, so that what arrives late shows in lastStatus.
    std::chrono::milliseconds settle{0};
    // The time limit counts from here; a test watching a second run starts it again.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    void Notify() override {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<CUPDialog*>(window);
            if (!dialog || !dialog->IsShown())
                continue;
            lastStatus = dialog->GetStatusText()->GetLabel().utf8_string();
            wxButton* button = dialog->GetCancelButton();
            const bool done = button->GetLabel() == "Ok";
            const bool late = limit && std::chrono::steady_clock::now() - started > *limit;
            if (done && !okSince)
                okSince = std::chrono::steady_clock::now();
            if (done && std::chrono::steady_clock::now() - *okSince < settle)
                continue;
            if ((done || late) && button->IsEnabled()) {
                sawOk = done;
                const char* build = std::getenv("QUENLOR_BUILD_DIR");
                if (done && picture && build)
                    std::system(("import -window root " + std::string(build) + "/tests/" + picture).c_str());
                wxtest::Send(button, wxEVT_BUTTON, button->GetId());
            }
        }
    }

private:
    std::optional<std::chrono::steady_clock::time_point> okSince;
    std::optional<std::chrono::minutes> limit;
    const char* picture;
};

// Opening a moisture file or a weather stream opens its editor; the user closes it unchanged.
class EditorCloser : public wxTimer {
public:
    int closed = 0;
    void Notify() override {
        for (wxWindow* window : wxTopLevelWindows)
            if (window->IsShown() &&
                (dynamic_cast<CEditorDialog*>(window) || dynamic_cast<CWXSEditDialog*>(window))) {
                wxtest::Send(window, wxEVT_BUTTON, wxID_CANCEL);
                ++closed;
                return;
            }
    }
};

// A point shapefile with one point.
inline std::string WritePoint(const std::string& path, double x, double y) {
    return WritePointShapefile(path, x, y);
}

} // namespace sheettest
