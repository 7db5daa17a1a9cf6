#pragma once
// Dialog 302 "Edit Atmosphere Grid File": the rows of an atmosphere file in a table (AtmCUG) with
// row commands, Open, Save As and the check. Enter, Escape and the close box ask before dropping
// changes.

#include "Quenlor6/weather/AtmEditRules.h"
#include "Quenlor6/weather/ui/LayoutGrid.h"

#include <functional>
#include <optional>
#include <string>

#include <wx/dialog.h>
#include <wx/grid.h>

class wxChoice;
class wxStaticText;

inline constexpr int IDD_ATM_EDIT = 302;

// The table of the editor.
class AtmCUG : public FontHeightGrid {
public:
    explicit AtmCUG(wxWindow* parent);
};

class CAtmDialog : public wxDialog {
public:
    // pickFile(folder, current name, title) gives the name chosen in the folder.
    using FilePicker = std::function<std::optional<std::string>(
        const std::string& folder, const std::string& name, const std::string& title)>;
    CAtmDialog(wxWindow* parent, AtmEditRules rules, FilePicker pickFile, std::function<void(int)> showHelp,
               GridColumnsLayout* layout);

    AtmEditRules rules;
    AtmCUG* grid;
    wxChoice* unitsBox;
    wxStaticText* periodText;
    wxStaticText* folderText;

    void FillGrid();
    int CurrentRow() const;
    void OnAppendRow();
    void OnInsertRow();
    void OnCopyRow();
    void OnDeleteRow();
    void OnOpen();
    void OnSaveAs();
    void OnCheck();
    void PickGrid(int row, int column);
    void ClearGrid(int row, int column);
    // Enter, Escape and the close box.
    void TryClose();
    void StoreLayout();

private:
    void ShowTexts();
    void OnCellChanged(wxGridEvent& event);
    void OnCellClick(wxGridEvent& event);
    void OnRightClick(wxGridEvent& event);
    void OnRowSize(wxGridSizeEvent& event);

    FilePicker pickFile;
    std::function<void(int)> showHelp;
    GridColumnsLayout* layout;
};

// Opens the editor modally and returns the path it ends with.
std::string EditAtmFile(wxWindow* parent, const std::string& path, const AtmRunContext& run,
                        const platform::OleDateTime& conditioningStart, CAtmDialog::FilePicker pickFile,
                        std::function<void(int)> showHelp, GridColumnsLayout* layout);
