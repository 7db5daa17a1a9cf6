#pragma once
// "Landscape File Generation" (dialog 225): the window over GenerateLcpModel.

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/landscape/GenerateLcpModel.h"

#include <functional>
#include <optional>
#include <string>

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxTextCtrl;
class wxButton;

class CGenerateLCPDialog : public wxDialog {
public:
    // sourcePath: the landscape the opener gives (fixed for the dialog's life); empty for none.
    CGenerateLCPDialog(wxWindow* parent, const std::string& sourcePath);
    GenerateLcpModel& Model() { return model; }
    // Save As to path without the file picker (also what the picker's choice goes through).
    void SaveTo(const std::string& path);
    void Refresh();

private:
    void ReadControls();
    void OnSaveAs();

    GenerateLcpModel model;
    wxTextCtrl* sourceText[8] = {};
    wxButton* browse[8] = {};
    wxCheckBox* useSource[8] = {};
    wxCheckBox* constant[8] = {};
    wxTextCtrl* value[8] = {};
    wxChoice* units[8] = {};
    wxCheckBox* crown = nullptr;
    wxChoice* gridUnits = nullptr;
    wxTextCtrl* description = nullptr;
    wxTextCtrl* latitude = nullptr;
    wxTextCtrl* grid[5] = {}; // columns, rows, X, Y, cell size
    CNumSpinCtrl valueSpin[8];
    CNumSpinCtrl gridSpin[5];
    CNumSpinCtrl latitudeSpin;
    wxTextCtrl* sourceShown = nullptr;
    wxTextCtrl* projectionShown = nullptr;
    wxButton* projectionButton = nullptr;
    wxButton* sourceButton = nullptr;
    wxButton* clearButton = nullptr;
};

// The built landscape's path when the user built one.
std::optional<std::string> ShowGenerateLcpDialog(wxWindow* parent, const std::string& sourcePath);
// Command 32895 and the document's "Properties" through this dialog.
void InstallGenerateLcpDialog(std::function<void(const std::string& path)> openLandscapeInNewDocument);
