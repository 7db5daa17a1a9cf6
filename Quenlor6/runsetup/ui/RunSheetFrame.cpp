#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include "Quenlor6/common/ui/MenuPictures.h"
#include "Quenlor6/common/ui/PageFit.h"
#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/runsetup/RunSheetRules.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/window.h>

RunSheetPageWindow::RunSheetPageWindow(wxWindow* parent, RunSheetFrame* owner)
    : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxVSCROLL),
      frame(owner) {
    SetScrollRate(0, 12);
}

wxSize RunSheetPageWindow::DoGetBestSize() const {
    // The whole page, not the scrolled window's minimum, so the sheet opens on all of it where the
    // screen allows. A page taller than its room keeps room for its scroll bar beside its controls:
    // as the bar takes it once shown, else as the system's metric. Never more: boxes measure as wide
    // as they are placed, so a constant extra would widen the sheet at every change of tab.
    wxSize best = wxPanel::DoGetBestSize();
    if (best.y > GetClientSize().y)
        best.x += IsShownOnScreen() ? std::max(0, GetSize().x - GetClientSize().x)
                                    : std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    return best;
}

void RunSheetPageWindow::EnsureControls() {
    if (controlsMade)
        return;
    controlsMade = true;
    MakeControls();
    WatchPresses(this);
}

void RunSheetPageWindow::WatchPresses(wxWindow* window) {
    // The focus a press gives comes while the press is handled; the mark goes once it is.
    const auto mark = [this](wxMouseEvent& event) {
        event.Skip();
        pressed = true;
        CallAfter([this] { pressed = false; });
    };
    for (wxWindow* child : window->GetChildren()) {
        child->Bind(wxEVT_LEFT_DOWN, mark);
        child->Bind(wxEVT_MIDDLE_DOWN, mark);
        child->Bind(wxEVT_RIGHT_DOWN, mark);
        WatchPresses(child);
    }
}

void RunSheetPageWindow::EnsureCreated() {
    if (created)
        return;
    EnsureControls();
    created = true;
    Build();
    Layout();
}

bool RunSheetPageWindow::Layout() {
    // Controls that grew since the page was last sized (boxes placed, pictures given, texts
    // shown) would otherwise be squeezed into the old area, the last of them out of reach. Setting
    // the area lays the page out again, hence the guard.
    if (!fitting && GetSizer()) {
        fitting = true;
        FitInside();
        fitting = false;
    }
    return wxScrolled<wxPanel>::Layout();
}

bool RunSheetPageWindow::ShouldScrollToChildOnFocus(wxWindow* child) {
    if (pressed || wxGetMouseState().ButtonIsDown(wxMOUSE_BTN_ANY))
        return false;
    return wxScrolled<wxPanel>::ShouldScrollToChildOnFocus(child);
}

void RunSheetPageWindow::PageEdited() {
    if (frame)
        frame->OnPageEdited();
}

void RunSheetPageWindow::OnClick(wxButton* button, std::function<void()> edit) {
    button->Bind(wxEVT_BUTTON, [this, edit = std::move(edit)](wxCommandEvent&) {
        edit();
        PageEdited();
    });
}

void RunSheetPageWindow::OnClick(wxRadioButton* radio, std::function<void()> edit) {
    radio->Bind(wxEVT_RADIOBUTTON, [this, edit = std::move(edit)](wxCommandEvent&) {
        edit();
        PageEdited();
    });
}

void RunSheetPageWindow::OnTick(wxCheckBox* box, std::function<void(bool checked)> edit) {
    box->Bind(wxEVT_CHECKBOX, [this, edit = std::move(edit)](wxCommandEvent& event) {
        edit(event.IsChecked());
        PageEdited();
    });
}

void RunSheetPageWindow::OnTyped(std::initializer_list<wxTextCtrl*> edits, std::function<void()> edit) {
    for (wxTextCtrl* control : edits)
        control->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent& event) {
            // Arrows beside the edit follow its text too, or they stay greyed at the old value.
            event.Skip();
            if (filling)
                return;
            edit();
            PageEdited();
        });
}

void RunSheetPageWindow::OnMenu(std::function<void(int id)> command) {
    Bind(wxEVT_MENU, [this, command = std::move(command)](wxCommandEvent& event) {
        command(event.GetId());
        PageEdited();
    });
}

RunSheetFrame::RunSheetFrame(const std::string& caption, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    notebook = new wxNotebook(this, wxID_ANY);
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
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &RunSheetFrame::OnPageChanging, this);
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &RunSheetFrame::OnPageChanged, this);
}

RunSheetFrame::~RunSheetFrame() = default;

void RunSheetFrame::AddPage(wxWindow* page, const std::string& title) {
    notebook->AddPage(page, wxString::FromUTF8(title));
    GrowWhenPagePlaced(this, notebook, page);
}

int RunSheetFrame::GetPageCount() const {
    return static_cast<int>(notebook->GetPageCount());
}

int RunSheetFrame::GetActivePageIndex() const {
    return notebook->GetSelection();
}

wxWindow* RunSheetFrame::GetPageWindow(int index) const {
    return notebook->GetPage(static_cast<size_t>(index));
}

void RunSheetFrame::StartAt(int index) {
    started = true;
    notebook->ChangeSelection(static_cast<size_t>(index));
    ActivatePage(index);
}

void RunSheetFrame::FitEveryPage() {
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<RunSheetPageWindow*>(notebook->GetPage(i))) {
            page->EnsureControls();
            // Measured with the pictures its menu buttons show once it is active.
            GiveMenuPictures(*page);
        }
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        GrowForPage(notebook->GetPage(i));
    Fit();
    // Fit may ask for more than the screen's work area; the pages scroll there.
    GrowForPage(notebook->GetCurrentPage());
    SetMinSize(GetSize());
}

void RunSheetFrame::ActivatePage(int index) {
    if (auto* page = dynamic_cast<RunSheetPageWindow*>(GetPageWindow(index))) {
        page->EnsureCreated();
        page->OnSetActive();
    }
    OnPageActivated(index);
    if (wxWindow* page = GetPageWindow(index))
        GiveMenuPictures(*page);
    // A page built or changed on activation may need more room than the sheet has.
    GrowForPage(GetPageWindow(index));
}

void RunSheetFrame::GrowForPage(wxWindow* page) {
    // Every tab in view, none behind the notebook's scroll arrows: each tab's text with the
    // toolkit's padding and border around it, and the strip's own margins.
    int tabs = 24;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        tabs += notebook->GetTextExtent(notebook->GetPageText(i)).x + 36;
    wxSize need = notebook->GetMinSize();
    need.IncTo(wxSize(tabs, 0));
    notebook->SetMinSize(need);
    ::GrowForPage(this, notebook, page);
}

void RunSheetFrame::OnPageChanging(wxBookCtrlEvent& event) {
    const int leaving = event.GetOldSelection();
    bool keep = false;
    if (leaving >= 0 && leaving < GetPageCount()) {
        auto* page = dynamic_cast<RunSheetPageWindow*>(GetPageWindow(leaving));
        keep = (page && page->IsCreated() && !page->OnKillActive()) || !OnPageLeaving(leaving);
    }
    if (keep) {
        event.Veto();
        // GTK may switch all the same: go back once the switch is done.
        CallAfter([this, leaving] {
            if (notebook->GetSelection() != leaving)
                notebook->ChangeSelection(static_cast<size_t>(leaving));
        });
        return;
    }
    event.Skip();
}

void RunSheetFrame::OnPageChanged(wxBookCtrlEvent& event) {
    if (!started)
        return;
    ActivatePage(event.GetSelection());
}

bool RunSheetFrame::SelectPageIndex(int index) {
    const int before = notebook->GetSelection();
    notebook->SetSelection(static_cast<size_t>(index));
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    return notebook->GetSelection() != before || before == index;
}

void RunSheetFrame::SetLaunchButton(const std::string& text, bool enabled, bool shown) {
    launchButton->SetLabel(wxString::FromUTF8(text));
    launchButton->Enable(enabled);
    if (launchButton->IsShown() != shown) {
        launchButton->Show(shown);
        Layout();
    }
}

void RunSheetFrame::SetStatusTexts(const std::array<std::string, 3>& texts) {
    for (int part = 0; part < 3; ++part)
        if (statusBar->GetStatusText(part) != wxString::FromUTF8(texts[part]))
            statusBar->SetStatusText(wxString::FromUTF8(texts[part]), part);
}

void RunSheetFrame::EnableApply(bool enable) {
    applyButton->Enable(enable);
}

void RunSheetFrame::BeginLaunchWait() {
    wxBeginBusyCursor();
    Disable();
}

void RunSheetFrame::EndLaunchWait() {
    Enable();
    if (wxIsBusy())
        wxEndBusyCursor();
    Raise();
}

int RunSheetFrame::ShowLaunchProgress(
    UPDialogThreadData& data, const std::string& caption,
    const std::function<int(UPDialogThreadData& data, wxWindow* owner)>& scripted) {
    if (scripted)
        return scripted(data, this);
    CUPDialog dialog(this, data, caption, true);
    dialog.DoModal();
    return data.reportedResult.load();
}
