#pragma once
// The measure window: the length of the path the user clicks on the map, or the perimeter and
// the area of the polygon it makes, in the units picked from two lists. Modeless; closing it only
// hides it, and the map goes back to the identify tool.

#include "Quenlor6/document/DocumentHost.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

class CQNL4Doc;
class MapModeTarget;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace measureid {
inline constexpr int Dialog = 353;
inline constexpr int LengthEdit = 1499;
inline constexpr int AreaEdit = 1500;
inline constexpr int AreaLabel = 1501;
inline constexpr int LengthLabel = 1502;
inline constexpr int ClearButton = 1503;
inline constexpr int LengthUnits = 1504;
inline constexpr int AreaUnits = 1329;
inline constexpr int LineRadio = 1029;
inline constexpr int PolygonRadio = 1030;
} // namespace measureid

class CMeasureDialog : public wxDialog {
public:
    // The document's map view is looked up whenever it is needed.
    CMeasureDialog(wxWindow* parent, CQNL4Doc& document);

    void Recompute();
    void OnLine();
    void OnPolygon();
    void OnClear();
    // Close box, "Close" and Escape.
    void OnCancel();

    int PolygonMode = 0; // 0 line (tool 7), 1 polygon (tool 8)
    CQNL4Doc* Document;

    wxTextCtrl* LengthEdit = nullptr;
    wxTextCtrl* AreaEdit = nullptr;
    wxStaticText* LengthLabel = nullptr;
    wxStaticText* AreaLabel = nullptr;
    wxChoice* LengthUnits = nullptr;
    wxChoice* AreaUnits = nullptr;
    wxRadioButton* LineRadio = nullptr;
    wxRadioButton* PolygonRadio = nullptr;

private:
    void ShowAreaControls(bool show);
    void SetMapMode(int mode, bool clearPoints);
};

// What the document keeps of the measure window: the window itself lives as long as the
// document or the main window, whichever goes first.
class MeasureWindow : public ModelessWindow {
public:
    explicit MeasureWindow(CMeasureDialog* dialog) : window(dialog) {}
    ~MeasureWindow() override;
    void Rebuild() override { Refresh(); }
    void Refresh() override;
    void DestroyWindow() override;
    CMeasureDialog* Dialog() const { return window.get(); }

private:
    wxWeakRef<CMeasureDialog> window;
};

// The map view of a document as the pointer-mode commands see it; null without one.
MapModeTarget* GetMapModeTarget(CQNL4Doc& document);

// Command 33036: the measure window of the document, made on first use, in its last mode.
void ShowMeasureWindow(CQNL4Doc& document);
