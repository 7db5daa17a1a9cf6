/*
 * Builds a bar with a check box, two number fields with spin buttons and an Apply button, and
 * moves the values between the widgets, the bar's own fields and the bound document.
 * DoDataExchange(false) fills the widgets; DoDataExchange(true) parses both texts and stores them
 * only when both are numbers. The check box and Apply run the same handler, which saves and then
 * has the document redraw its map. ShaderDocument may be null, and then only the bar's own fields
 * change.
 */
#include "Quenlor6/app/ui/ShaderBar.h"

#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "platform/core/Ui.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <wx/sizer.h>
#include <wx/stattext.h>

std::string ShaderFloatText(float value) {
    char text[64];
    // FLT_DIG is 6 significant digits, so 0.1f gives "0.1" and not the longer digits of its double
    // value; a seventh digit is rounded away.
    std::snprintf(text, sizeof text, "%.*g", FLT_DIG, static_cast<double>(value));
    return text;
}

bool ParseShaderFloat(const std::string& text, float& value) {
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t')
        ++start;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(start, &end);
    // strtod also takes "inf" and "nan", hence isfinite. "1e999" sets ERANGE, while "1e39" is a
    // valid double but too large for a float, so it has to fail before the cast below. Empty or
    // blank text leaves end at start.
    if (end == start || errno == ERANGE || !std::isfinite(parsed) || std::fabs(parsed) > FLT_MAX)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Only blanks may follow the number: "12 " passes and "12 m" fails. The output is written
    // after this last check, so a failed call leaves the caller's value alone.
    if (*end != '\0')
        return false;
    value = static_cast<float>(parsed);
    return true;
}

CShaderBar::CShaderBar(wxWindow* parent) : CDialogBarEx(parent, WxId(cmd::ShaderBarWindow)) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    ReliefCheck = new wxCheckBox(this, WxId(cmd::ReliefCheck), "Relief Shading");
    AzimuthEdit =
        new wxTextCtrl(this, WxId(cmd::AzimuthEdit), wxEmptyString, wxDefaultPosition, wxSize(48, -1));
    auto* azimuthSpin = new wxSpinButton(this, WxId(cmd::AzimuthSpin), wxDefaultPosition, wxDefaultSize,
                                         wxSP_VERTICAL | wxSP_ARROW_KEYS);
    IntensityEdit =
        new wxTextCtrl(this, WxId(cmd::IntensityEdit), wxEmptyString, wxDefaultPosition, wxSize(48, -1));
    auto* intensitySpin = new wxSpinButton(this, WxId(cmd::IntensitySpin), wxDefaultPosition, wxDefaultSize,
                                           wxSP_VERTICAL | wxSP_ARROW_KEYS);
    ApplyButton =
        new wxButton(this, WxId(cmd::ApplyButton), "Apply", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    const auto centre = wxALIGN_CENTER_VERTICAL;
    sizer->Add(ReliefCheck, 0, centre | wxLEFT | wxRIGHT, 6);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Azimuth: "), 0, centre | wxLEFT, 4);
    sizer->Add(AzimuthEdit, 0, centre);
    sizer->Add(azimuthSpin, 0, centre);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Intensity:"), 0, centre | wxLEFT, 8);
    sizer->Add(IntensityEdit, 0, centre | wxLEFT, 4);
    sizer->Add(intensitySpin, 0, centre);
    sizer->Add(ApplyButton, 0, centre | wxLEFT | wxRIGHT, 6);
    SetSizerAndFit(sizer);
    SetInitialSize(sizer->GetMinSize());

    AzimuthSpin.Attach(azimuthSpin);
    IntensitySpin.Attach(intensitySpin);
    // Needs the widgets created above, since it writes to them. No document is bound yet, so the
    // members' initial values are shown.
    DoDataExchange(false);
    InitBarControls();

    // Command events travel from a child widget up to its parent, so binding on the bar with the
    // child's id is enough.
    Bind(wxEVT_CHECKBOX, &CShaderBar::OnApply, this, WxId(cmd::ReliefCheck));
    Bind(wxEVT_BUTTON, &CShaderBar::OnApply, this, WxId(cmd::ApplyButton));
}

void CShaderBar::InitBarControls() {
    AzimuthSpin.SetDecimals(0);
    AzimuthSpin.SetTrimTrailingZeros(false);
    AzimuthSpin.SetValueRange(0, 359, 1);
    AzimuthSpin.SetBuddy(AzimuthEdit);
    AzimuthSpin.SetValue(316);

    IntensitySpin.SetDecimals(2);
    IntensitySpin.SetTrimTrailingZeros(false);
    IntensitySpin.SetValueRange(0, 1, 0.01);
    IntensitySpin.SetBuddy(IntensityEdit);
    IntensitySpin.SetValue(0.5);
}

bool CShaderBar::DoDataExchange(bool save) {
    if (!save) {
        if (ShaderDocument) {
            Relief = ShaderDocument->ReliefShading;
            Azimuth = static_cast<float>(ShaderDocument->ReliefAzimuth);
            Intensity = ShaderDocument->ReliefIntensity;
        }
        ReliefCheck->SetValue(Relief != 0);
        // ChangeValue sends no text event, unlike SetValue, so filling the fields is not taken for
        // typing.
        AzimuthEdit->ChangeValue(ShaderFloatText(Azimuth));
        IntensityEdit->ChangeValue(ShaderFloatText(Intensity));
        return true;
    }
    // Both texts go into locals first, so "90" with a bad intensity leaves the stored azimuth as
    // it was too.
    float azimuth = 0, intensity = 0;
    if (!ParseShaderFloat(AzimuthEdit->GetValue().utf8_string(), azimuth)) {
        platform::GetUi().Message("Please enter a number.", "Quenlor 6", platform::MsgButtons::Ok,
                                  platform::MsgIcon::Warning);
        AzimuthEdit->SetFocus();
        return false;
    }
    if (!ParseShaderFloat(IntensityEdit->GetValue().utf8_string(), intensity)) {
        platform::GetUi().Message("Please enter a number.", "Quenlor 6", platform::MsgButtons::Ok,
                                  platform::MsgIcon::Warning);
        IntensityEdit->SetFocus();
        return false;
    }
    Relief = ReliefCheck->GetValue() ? 1 : 0;
    Azimuth = azimuth;
    Intensity = intensity;
    if (ShaderDocument) {
        // Kept with the project: a changed setting marks it modified, so closing asks to save.
        const double truncated = std::trunc(static_cast<double>(Azimuth));
        // The document takes whole degrees: 315.9 becomes 315. Converting a double outside the int
        // range is undefined, so 1e10 is held at INT32_MAX before the cast.
        const int azimuthDegrees = truncated > INT32_MAX   ? INT32_MAX
                                   : truncated < INT32_MIN ? INT32_MIN
                                                           : static_cast<int>(truncated);
        ShaderDocument->SetReliefSettings(Relief, azimuthDegrees, Intensity);
    }
    return true;
}

void CShaderBar::EnableControls(bool enable) {
    if (ReliefCheck->IsEnabled() != enable)
        ReliefCheck->Enable(enable);
    if (ApplyButton->IsEnabled() != enable)
        ApplyButton->Enable(enable);
}

void CShaderBar::OnApply(wxCommandEvent&) {
    if (!DoDataExchange(true))
        return;
    if (ShaderDocument)
        ShaderDocument->RedrawMap();
}
