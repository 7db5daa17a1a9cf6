#pragma once
// The relief-shading bar beside the main toolbar: switches shading of the active project on and
// off and sets the light's azimuth and the intensity.

#include "Quenlor6/common/ui/NumSpinCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/textctrl.h>

class CQNL4Doc;

// A bar of controls with a hook run once its controls exist and hold their first values. A control
// itself, so that it can stand in the toolbar.
class CDialogBarEx : public wxControl {
public:
    CDialogBarEx(wxWindow* parent, wxWindowID id)
        : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE) {}
    virtual void InitBarControls() {}
};

class CShaderBar : public CDialogBarEx {
public:
    explicit CShaderBar(wxWindow* parent);

    // load: document (when bound) to controls; save: controls to document. False when a field
    // does not hold a number (the user was told, nothing changed).
    bool DoDataExchange(bool save);
    void InitBarControls() override;
    // Enables the check box and Apply for a project with an aspect layer.
    void EnableControls(bool enable);

    float Azimuth = 316.0f;
    float Intensity = 0.5f;
    int Relief = 0;
    CQNL4Doc* ShaderDocument = nullptr; // not owned

    wxCheckBox* ReliefCheck = nullptr;
    wxTextCtrl* AzimuthEdit = nullptr;
    wxTextCtrl* IntensityEdit = nullptr;
    wxButton* ApplyButton = nullptr;
    CNumSpinCtrl AzimuthSpin;
    CNumSpinCtrl IntensitySpin;

private:
    void OnApply(wxCommandEvent& event);
};

// The float text the bar's data exchange writes ("315", "0.5").
std::string ShaderFloatText(float value);
// The float the text starts with; false when it is not a number.
bool ParseShaderFloat(const std::string& text, float& value);
