#include "Quenlor6/runsetup/ui/RunSheet.h"

#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/runs/QuenlorEngine.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/ui/MttPages.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunOutputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheetLaunch.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

CRunSheet::CRunSheet(const std::string& caption, wxWindow* parent, int first)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      firstPage(first) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    notebook = new wxNotebook(this, wxID_ANY);
    inputsPage = new CRunInputsPage(notebook, this, rules.inputsPage);
    outputsPage = new CRunOutputsPage(notebook, this, rules.outputsPage);
    notebook->AddPage(inputsPage, "Inputs");
    notebook->AddPage(outputsPage, "Fire Behavior Options");
    mttPage = new CTrevassePage(notebook, this, rules.mttPage);
    treatPage = new CTreatPage(notebook, this, rules.treatPage);
    notebook->AddPage(mttPage, "Minimum Travel Time");
    notebook->AddPage(treatPage, "Treatment Optimization Model");
    top->Add(notebook, 1, wxEXPAND | wxALL, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    launchButton = new wxButton(this, RunSheetLaunchId, "Launch");
    launchButton->Hide();
    launchButton->Disable();
    buttons->Add(launchButton, 0, wxRIGHT, 12);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxLEFT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 6);
    applyButton = new wxButton(this, wxID_APPLY, "&Apply");
    applyButton->Disable();
    buttons->Add(applyButton, 0, wxLEFT, 6);
    buttons->Add(new wxButton(this, wxID_HELP, "Help"), 0, wxLEFT, 6);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    statusBar = new wxStatusBar(this, RunSheetStatusBarId, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP);
    statusBar->SetFieldsCount(3);
    top->Add(statusBar, 0, wxEXPAND);
    SetSizer(top);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); }, wxID_APPLY);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, wxID_HELP);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnLaunch(); }, RunSheetLaunchId);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CRunSheet::OnPageChanging, this);
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CRunSheet::OnPageChanged, this);
}

CRunSheet::~CRunSheet() {
    // The pages call into the rules, which go before the base class would destroy the pages.
    DestroyChildren();
    rules.inputsPage.AttachWindow(nullptr, nullptr);
    rules.inputsPage.readPickers = nullptr;
    rules.inputsPage.writePickers = nullptr;
    rules.outputsPage.AttachWindow(nullptr);
    rules.mttPage.AttachWindow(nullptr);
    rules.treatPage.AttachWindow(nullptr);
}

void CRunSheet::SetRun(CRun* run) {
    rules.SetRun(run);
    InitSheetWindow();
}

void CRunSheet::InitSheetWindow() {
    if (initialised || !rules.GetRun())
        return;
    initialised = true;
    // The first page is built now; the others the first time they are shown.
    const RunSheetPage first = firstPage == 1 ? RunSheetPage::Outputs : RunSheetPage::Inputs;
    rules.InitSheet();
    notebook->ChangeSelection(static_cast<size_t>(first));
    ActivatePage(first);
    rules.UpdateStatus();
    SyncFromRules();
    Fit();
    SetMinSize(GetSize());
}

void CRunSheet::ActivatePage(RunSheetPage page) {
    rules.SetActivePage(page);
    if (page == RunSheetPage::Inputs) {
        inputsPage->EnsureCreated();
        rules.inputsPage.OnSetActive();
    } else if (page == RunSheetPage::Outputs) {
        outputsPage->OnSetActive();
    } else if (page == RunSheetPage::Mtt) {
        mttPage->OnSetActive();
    } else if (page == RunSheetPage::Treatment) {
        treatPage->OnSetActive();
    }
    SyncFromRules();
}

void CRunSheet::OnPageChanging(wxBookCtrlEvent& event) {
    const int leaving = event.GetOldSelection();
    if (leaving == static_cast<int>(RunSheetPage::Inputs) && inputsPage->IsCreated()) {
        if (!rules.inputsPage.OnKillActive()) {
            event.Veto();
            // GTK may switch all the same: go back once the switch is done.
            CallAfter([this, leaving] {
                if (notebook->GetSelection() != leaving)
                    notebook->ChangeSelection(static_cast<size_t>(leaving));
            });
            return;
        }
    } else if (leaving == static_cast<int>(RunSheetPage::Outputs) && outputsPage->IsCreated()) {
        rules.outputsPage.TakeData();
    } else if (leaving == static_cast<int>(RunSheetPage::Mtt) && mttPage->IsCreated()) {
        // Leaving a page writes it into the run.
        if (rules.mttPage.IsModified() && rules.mttPage.TakeData())
            rules.mttPage.SaveToRun();
    } else if (leaving == static_cast<int>(RunSheetPage::Treatment) && treatPage->IsCreated()) {
        if (rules.treatPage.IsModified() && rules.treatPage.TakeData())
            rules.treatPage.SaveToRun();
    }
    event.Skip();
}

void CRunSheet::OnPageChanged(wxBookCtrlEvent& event) {
    if (!initialised)
        return;
    ActivatePage(static_cast<RunSheetPage>(event.GetSelection()));
}

bool CRunSheet::SelectPage(RunSheetPage page) {
    const int before = notebook->GetSelection();
    notebook->SetSelection(static_cast<size_t>(page));
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    return notebook->GetSelection() != before || before == static_cast<int>(page);
}

void CRunSheet::SyncFromRules() {
    const LaunchButtonState& button = rules.GetLaunchButton();
    launchButton->SetLabel(wxString::FromUTF8(button.text));
    launchButton->Enable(button.enabled);
    if (launchButton->IsShown() != button.shown) {
        launchButton->Show(button.shown);
        Layout();
    }
    applyButton->Enable(rules.IsAnyPageModified());
    const auto& status = rules.GetStatus();
    for (int part = 0; part < 3; ++part)
        if (statusBar->GetStatusText(part) != wxString::FromUTF8(status[part]))
            statusBar->SetStatusText(wxString::FromUTF8(status[part]), part);
}

void CRunSheet::OnApply() {
    rules.OnApply();
    SyncFromRules();
}

void CRunSheet::OnOK() {
    // A typed value out of its range keeps the sheet open, as on every other dialog.
    if (rules.GetActivePage() == RunSheetPage::Inputs && inputsPage->IsCreated() &&
        !rules.inputsPage.TakeData())
        return;
    rules.OnOK();
    EndModal(wxID_OK);
}

void CRunSheet::OnCancel() {
    rules.OnCancel();
    EndModal(wxID_CANCEL);
}

void CRunSheet::OnLaunch() {
    rules.OnLaunch(*this);
    SyncFromRules();
}

void CRunSheet::OnHelp() {
    const RunSheetPage page = rules.GetActivePage();
    ShowRunSetupHelp(page == RunSheetPage::Outputs     ? 51
                     : page == RunSheetPage::Mtt       ? 44
                     : page == RunSheetPage::Treatment ? 52
                                                       : 50);
}

void CRunSheet::NewEngine(CRun& run) {
    run.NewQuenlor();
}

void CRunSheet::BeginLaunch(CRun& run) {
    wxBeginBusyCursor();
    run.runSheet = this;
    SyncFromRules();
    Disable();
}

void CRunSheet::ClearOutputs(CRun& run) {
    run.ClearOutputs();
    if (RunDocumentLink* link = GetRunDocumentLink(); link && run.document)
        link->ClearOtherRunsDisplayFlags(*run.document, &run);
}

bool CRunSheet::RunProgressDialog(CRun& run) {
    if (QuenlorEngine* engine = run.GetQuenlor())
        engine->ResetQuenlorProgress();
    if (runProgress)
        return runProgress(run, this);
    return RunWithProgressDialog(run, this);
}

void CRunSheet::DeleteEngine(CRun& run) {
    run.progressData = nullptr;
    run.DeleteQuenlor();
}

bool CRunSheet::RunMttProgressDialog(CRun& run, bool tom) {
    if (runMttProgress)
        return runMttProgress(run, tom, this);
    return RunMttWithProgressDialog(run, tom, this);
}

void CRunSheet::EndLaunch(CRun&) {
    Enable();
    if (wxIsBusy())
        wxEndBusyCursor();
    Raise();
}

namespace {

std::function<void(CRunSheet&)>& ShownHandler() {
    static std::function<void(CRunSheet&)> handler;
    return handler;
}

} // namespace

void SetRunSheetShownHandler(std::function<void(CRunSheet& sheet)> handler) {
    ShownHandler() = std::move(handler);
}

int ShowRunSheetModal(CRun& run) {
    // The fire-growth and fire-effects sheets belong to their own set-up.
    if (run.isVantrelRun || run.isSpatialZelomRun)
        return 0;
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    CRunSheet sheet("Run : " + run.name, parent, 0);
    sheet.SetRun(&run);
    if (ShownHandler())
        ShownHandler()(sheet);
    return sheet.ShowModal() == wxID_OK ? 1 : 2;
}

void InstallRunSheetOpener(std::function<void(int topic)> showHelp) {
    if (showHelp)
        GetRunSetupHooks().showHelpTopic = std::move(showHelp);
    GetRunSetupHooks().showRunSheet = [](CRun& run) { return ShowRunSheetModal(run); };
    GetDocDialogHooks().ShowRunSheet = [](CRun& run) { ShowRunSheetModal(run); };
    // The fire-growth and fire-effects sheets install their own answer with their opener.
    if (!GetDocDialogHooks().HasRunSheet)
        GetDocDialogHooks().HasRunSheet = [](int runKind) { return runKind == 0; };
}
