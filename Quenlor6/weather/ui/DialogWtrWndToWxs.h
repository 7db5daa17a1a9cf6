#pragma once
// Dialog 315 "Convert Wtr and Wnd files to Wxs File": picks a daily weather file, a wind file
// and a destination stream, and converts on OK.

#include "Quenlor6/weather/WtrWndDialogRules.h"

#include <functional>

#include <wx/dialog.h>

class wxTextCtrl;

inline constexpr int IDD_WTR_WND_TO_WXS = 315;

class CDialogWtrWndToWxs : public wxDialog {
public:
    CDialogWtrWndToWxs(wxWindow* parent, WtrWndDialogRules::Converter convert,
                       std::function<void(int)> showHelp);

    WtrWndDialogRules rules;
    wxTextCtrl* weatherEdit;
    wxTextCtrl* windEdit;
    wxTextCtrl* destinationEdit;

    void PickWeather();
    void PickWind();
    void PickDestination();
    void OnOk();

private:
    void Refresh_();
    WtrWndDialogRules::Converter convert;
    std::function<void(int)> showHelp;
};
