#pragma once
// The text-file editor, dialog 199 "Edit File": the text of a small input file in a multi-line
// edit without wrapping, with New, Open, Save, Save As, Print, Check Valid and Help buttons. The
// rules live in TextEditorRules.

#include "Quenlor6/weather/TextEditorRules.h"

#include <wx/dialog.h>
#include <wx/print.h>

class wxTextCtrl;
class wxButton;

inline constexpr int IDD_EDITOR = 199;
inline constexpr int IDC_EDITOR_PRINT = 1140;
inline constexpr int IDC_EDITOR_SAVE = 1141;
inline constexpr int IDC_EDITOR_SAVEAS = 1142;
inline constexpr int IDC_EDITOR_TEXT = 1143;
inline constexpr int IDC_EDITOR_CHECKVALID = 1144;
inline constexpr int IDC_EDITOR_NEW = 1145;
inline constexpr int IDC_EDITOR_OPEN = 1146;
inline constexpr int IDC_EDITOR_HELP = 1147;

inline constexpr const char* EditorPrintJobName = "HQV Import Error Log";

// The editor's text laid out on printer pages with a margin of one inch all round.
class EditorPrintout : public wxPrintout {
public:
    explicit EditorPrintout(std::string text);
    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selFrom, int* selTo) override;
    bool OnPrintPage(int page) override;
    int PageCount() const { return static_cast<int>(pages.size()); }

private:
    wxFont PrintFont(wxDC& dc) const;
    std::string text;
    std::vector<std::vector<std::string>> pages;
    int lineHeight = 0;
};

class CEditorDialog : public wxDialog, private TextEditorWindow {
public:
    explicit CEditorDialog(wxWindow* parent);

    // Set by the caller before ShowModal: fileKind, filePath, contents, contentsChanged; read
    // afterwards: filePath, contentsValid.
    TextEditorRules rules;

    wxTextCtrl* textCtrl;
    wxButton* saveButton;

    // Prints the text; with prompt the printer dialog first. Returns the printed page count (0
    // when nothing was printed).
    int PrintText(wxPrintData data, bool prompt);
    // Widens the window so that the longest line of the text shows whole (tabs every eight
    // columns), as far as the screen allows.
    void WidenToLongestLine();

private:
    std::string GetText() const override;
    void SetText(const std::string& text) override;
    void SetTitle(const std::string& title) override;
    void EnableSave(bool enable) override;
    void FocusText() override;
    void SetBusy(bool busy) override;
    void Print() override;

    void OnInit(wxInitDialogEvent& event);
    void OnClose(wxCloseEvent& event);
    void TryClose();
};
