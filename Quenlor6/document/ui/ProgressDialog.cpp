#include "Quenlor6/document/ui/ProgressDialog.h"

#include "platform/wx/Termination.h"

#include <glib-object.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {
constexpr int TextId = 1025;
constexpr int BarId = 1068;
CProgressDialog* current = nullptr;

// A window manager may take on the main window only after this one: when the program has just shown
// it (a project opened at start-up, the toolkit waiting for the manager's frame sizes first), or when
// it comes back from an icon. It then goes on top, over the window with Cancel; raised over it again.
gboolean RaiseOverParent(GTypeInstance*, gpointer, gpointer data) {
    auto* dialog = static_cast<CProgressDialog*>(data);
    if (dialog->IsShown()) // raising a window on its way out would show it again
        dialog->Raise();
    return FALSE;
}
} // namespace

CProgressDialog::CProgressDialog(wxWindow* parent)
    : wxDialog(parent, 142, "Quenlor Progress", wxDefaultPosition, wxDefaultSize, wxCAPTION) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    text = new wxTextCtrl(this, TextId, "", wxDefaultPosition, wxSize(FromDIP(340), -1), wxTE_READONLY);
    bar = new wxGauge(this, BarId, 100, wxDefaultPosition, wxSize(FromDIP(340), FromDIP(18)));
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    sizer->Add(text, 0, wxEXPAND | wxALL, FromDIP(10));
    sizer->Add(bar, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));
    sizer->Add(cancel, 0, wxALIGN_CENTER | wxALL, FromDIP(10));
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CProgressDialog::OnCancelButton, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CProgressDialog::OnClose, this);
    CentreOnParent();
    if (parent && parent->GetHandle()) {
        parentWidget = parent->GetHandle();
        parentMapped = g_signal_connect(parentWidget, "map-event", G_CALLBACK(RaiseOverParent), this);
    }
    Show();
    Update();
}

CProgressDialog::~CProgressDialog() {
    if (parentMapped)
        g_signal_handler_disconnect(parentWidget, parentMapped);
}

void CProgressDialog::OnCancel() {
    cancelFlag = 1;
}

void CProgressDialog::OnCancelButton(wxCommandEvent&) {
    OnCancel(); // the window stays until its owner closes it
}

void CProgressDialog::OnClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        OnCancel();
        return;
    }
    Destroy();
}

std::string CProgressDialog::GetShownText() const {
    return text->GetValue().utf8_string();
}

void CProgressDialog::SetText(const std::string& value) {
    fullText = value;
    wxClientDC dc(text);
    dc.SetFont(text->GetFont());
    const int width = text->GetClientSize().GetWidth() - FromDIP(8);
    text->ChangeValue(
        wxControl::Ellipsize(wxString::FromUTF8(value), dc, wxELLIPSIZE_MIDDLE, std::max(width, 20)));
    text->Refresh();
    text->Update();
}

void CProgressDialog::SetPos(int position) {
    if (bar->GetValue() >= position)
        return;
    bar->SetValue(std::min(position, bar->GetRange()));
    bar->Refresh();
    Update();
}

int CProgressDialog::GetPos() const {
    return bar->GetValue();
}

void CProgressDialog::SetRange(int upper) {
    bar->SetRange(std::max(upper, 1));
    bar->SetValue(0);
}

void CProgressDialog::Reset() {
    bar->SetValue(0);
    fullText.clear();
    text->ChangeValue("");
    Refresh();
    Update();
}

bool CProgressDialog::CheckCancel() {
    if (wxTheApp)
        wxTheApp->Yield(true);
    // A termination request stops the work as Cancel does; a save then leaves the old files whole.
    return cancelFlag != 0 || platform::TerminationRequested();
}

ProgressDialogWindow::ProgressDialogWindow() {
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    dialog = new CProgressDialog(parent);
    // Every other window stays disabled while the work runs, so nothing else changes the document.
    disabler = std::make_unique<wxWindowDisabler>(dialog);
    current = dialog;
}

ProgressDialogWindow::~ProgressDialogWindow() {
    disabler.reset();
    if (current == dialog)
        current = nullptr;
    dialog->Destroy();
}

void ProgressDialogWindow::SetCaption(const std::string& caption) {
    dialog->SetTitle(wxString::FromUTF8(caption));
}
void ProgressDialogWindow::SetText(const std::string& text) {
    dialog->SetText(text);
}
void ProgressDialogWindow::SetRange(int upper) {
    dialog->SetRange(upper);
}
void ProgressDialogWindow::SetPos(int position) {
    dialog->SetPos(position);
}
int ProgressDialogWindow::GetPos() const {
    return dialog->GetPos();
}
void ProgressDialogWindow::Reset() {
    dialog->Reset();
}
bool ProgressDialogWindow::CheckCancel() {
    return dialog->CheckCancel();
}

CProgressDialog* ProgressDialogWindow::Current() {
    return current;
}

void InstallProgressDialog() {
    ProgressWindow::Create = [] { return std::make_unique<ProgressDialogWindow>(); };
}
