#pragma once
// "Create Raster Theme" (dialog 275): the numeric field of a polygon theme's attribute table and
// the new grid theme's name. Picking a field proposes the theme's name with the field's.

#include <string>

#include <wx/dialog.h>

class CVectorTheme;
class wxChoice;
class wxTextCtrl;

class CCreateRasterThemeDlg : public wxDialog {
public:
    // theme may be null: the field list then stays empty.
    CCreateRasterThemeDlg(wxWindow* parent, const CVectorTheme* theme);

    // The texts of "Field:" and "Name:" after OK, taken as they are.
    std::string Field;
    std::string Name;

    void SelectField(int index);
    wxChoice* FieldList() const { return fieldList; }
    wxTextCtrl* NameEdit() const { return nameEdit; }

private:
    const CVectorTheme* theme;
    wxChoice* fieldList = nullptr;
    wxTextCtrl* nameEdit = nullptr;
};

// Installs the dialog as the document's opener of "Create Raster Theme".
void InstallCreateRasterThemeDialog();
