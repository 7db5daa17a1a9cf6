// A basic run of the sample with a flame length, set up and launched through its sheet as a user
// would, for the window tests that need a run's output on the map.
#pragma once

#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "Quenlor6/runsetup/RunOutputsPageRules.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunOutputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "platform/core/Ui.h"
#include "tests/support/ProgramFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/timer.h>

namespace flamerun {

// Closes the input-file editors a sheet opens on the files it is given, and the launch's progress
// window once the run has ended.
class EditorAndProgressCloser : public wxTimer {
public:
    EditorAndProgressCloser() { Start(40); }
    void Notify() override {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* progress = dynamic_cast<CUPDialog*>(window); progress && progress->IsShown()) {
                wxButton* button = progress->GetCancelButton();
                if (button->GetLabel() == "Ok" && button->IsEnabled())
                    wxtest::Send(button, wxEVT_BUTTON, button->GetId());
            } else if ((dynamic_cast<CEditorDialog*>(window) || dynamic_cast<CWXSEditDialog*>(window)) &&
                       window->IsShown()) {
                wxtest::Send(window, wxEVT_BUTTON, wxID_CANCEL);
            }
    }
};

// The sample's fuel moistures and weather stream chosen on the inputs page through its own open
// commands, crown fire by the page's first method.
inline void ChooseSampleInputs(platform::RecordingUi& ui, const std::string& root, CRunInputsPage* page) {
    using wxtest::Send;
    ui.paths.push_back(root + "/samples/sample.fms");
    Send(page, wxEVT_MENU, ID_OPEN_FMS);
    page->crownFireMethod->SetSelection(0);
    Send(page->crownFireMethod, wxEVT_CHOICE, page->crownFireMethod->GetId());
    page->streamRadio->SetValue(true);
    Send(page->streamRadio, wxEVT_RADIOBUTTON, page->streamRadio->GetId());
    ui.paths.push_back(root + "/samples/sample.wxs");
    Send(page, wxEVT_MENU, ID_OPEN_WXS);
}

// The next run sheet to open takes the sample's moistures and stream, ticks Flame Length, launches
// and closes with OK; `launched` is set once it has.
inline void ScriptNextRunSheet(platform::RecordingUi& ui, const std::string& root, bool& launched) {
    using wxtest::Send;
    SetRunSheetShownHandler([&ui, root, &launched](CRunSheet& sheet) {
        sheet.CallAfter([&ui, root, &launched, &sheet] {
            ChooseSampleInputs(ui, root, sheet.inputsPage);
            ASSERT_TRUE(sheet.SelectPage(RunSheetPage::Outputs));
            wxCheckBox* check = sheet.outputsPage->boxes[OutFlameLength];
            check->SetValue(true);
            Send(check, wxEVT_CHECKBOX, check->GetId(), 1);
            Send(&sheet, wxEVT_BUTTON, RunSheetLaunchId);
            launched = true;
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
        });
    });
}

// A basic run with a flame length, made by `newRun` (the user's New Run) and launched through its
// sheet; the editors its inputs open are closed unchanged. True once the sheet launched it.
inline bool LaunchFlameLengthRun(platform::RecordingUi& ui, const std::string& root,
                                 const std::function<void()>& newRun) {
    bool launched = false;
    ScriptNextRunSheet(ui, root, launched);
    {
        EditorAndProgressCloser closer;
        newRun();
        wxtest::Pump(20);
    }
    SetRunSheetShownHandler(nullptr);
    return launched;
}

} // namespace flamerun
