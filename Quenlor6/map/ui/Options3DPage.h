#pragma once
// "3D Options": exaggeration, colours, light and texture of one 3-D window, alone in a sheet with
// OK, Cancel, Apply and Help. The rules live in TerrainOptionsRules; this binds the controls.

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/themes/TerrainOptions.h"
#include "Quenlor6/themes/ui/ColorControls.h"

#include <memory>

#include <wx/panel.h>
#include <wx/propdlg.h>

class C3DDialog;
class wxSpinButton;
class wxTextCtrl;

namespace id3d {
inline constexpr int ExaggerationEdit = 1025;
inline constexpr int AzimuthEdit = 1026;
inline constexpr int InclinationEdit = 1027;
inline constexpr int DensityEdit = 1028;
inline constexpr int VectorEdit = 1029;
inline constexpr int ExaggerationSpin = 1032;
inline constexpr int AzimuthSpin = 1033;
inline constexpr int InclinationSpin = 1034;
inline constexpr int DensitySpin = 1035;
inline constexpr int VectorSpin = 1036;
inline constexpr int BackgroundSwatch = 1086;
inline constexpr int AmbientSwatch = 1087;
inline constexpr int MaxVerticesEdit = 1207;
inline constexpr int RowsEdit = 1208;
inline constexpr int ColumnsEdit = 1209;
inline constexpr int Indices32Edit = 1210;
} // namespace id3d

class C3DPropertyPage : public wxPanel {
public:
    C3DPropertyPage(wxWindow* parent, C3DDialog& window);
    ~C3DPropertyPage() override;

    TerrainOptionsValues ReadControls() const;
    // Writes the page to the window and redraws it; the standard message when a number edit did
    // not hold a number (the values are applied all the same).
    void Apply();

private:
    C3DDialog& window;
    CNumSpinCtrl exaggerationSpin, azimuthSpin, inclinationSpin;
    wxTextCtrl *exaggerationEdit, *azimuthEdit, *inclinationEdit, *densityEdit, *vectorEdit;
    wxSpinButton *densitySpin, *vectorSpin;
    CColorStatic *backgroundSwatch, *ambientSwatch;
};

class C3DPropertySheet : public wxPropertySheetDialog {
public:
    C3DPropertySheet(wxWindow* parent, C3DDialog& window);
    C3DPropertyPage* GetPage() const { return page; }

private:
    C3DPropertyPage* page = nullptr;
};
