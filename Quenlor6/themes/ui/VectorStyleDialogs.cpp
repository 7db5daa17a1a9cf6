/*
 * Builds the modal dialogs that edit how vector overlays are drawn, plus a small control that
 * paints a sample arrow. The point, line and polygon dialogs share one base class: its constructor
 * loads the theme's values into the controls, and OK gathers them, checks them and stores them
 * only if the check gives no message. The perimeter dialog is constructed without a theme, so
 * SetTheme must run before it is shown, and its OK stores without a check. Both work on a theme
 * pointer they do not own, which has to outlive the dialog. Until OK, edits live in the controls
 * alone, so cancelling needs no undo.
 */
#include "Quenlor6/themes/ui/VectorStyleDialogs.h"

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/themes/DashedLine.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/ui/ColorControls.h"
#include "Quenlor6/themes/ui/WxDcCanvas.h"

#include "platform/core/Ui.h"
#include "platform/wx/DialogButtons.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

enum {
    IdTitle = 1025,
    IdAllPerimeters = 1029,
    IdStepMultiple = 1030,
    IdVisible = 1040,
    IdStyleList = 1084,
    IdWidthList = 1085,
    IdSwatch = 1086,
    IdHelp = 1097,
    IdSource = 1103,
    IdShapeList = 1117,
    IdBurnPeriod = 1418,
    IdStepEdit = 1419,
    IdStepSpin = 1420,
    IdFinal = 1421,
};

wxString Wx(const std::string& text) {
    return wxString::FromUTF8(text.c_str());
}

wxChoice* WidthChoice(wxWindow* parent) {
    auto* widths = new wxChoice(parent, IdWidthList);
    // Item i reads i + 1, so index 0 is "1" and index 9 is "10". The dialogs select and read
    // widths by this text, not by index, so a change of wording here changes what is looked up and
    // stored.
    for (int w = 1; w <= 10; ++w)
        widths->Append(wxString::Format("%d", w));
    return widths;
}

// Line styles are also passed to and from the rules as text, so the entries must match the style
// names that the rules hand back on loading.
wxChoice* StyleChoice(wxWindow* parent) {
    auto* styles = new wxChoice(parent, IdStyleList);
    for (const char* name : DashStyleNames)
        styles->Append(name);
    return styles;
}

// The first item that begins with the text (exact names come first in both lists).
void SelectByPrefix(wxChoice* choice, const std::string& text) {
    // A prefix match makes order matter: "1" stops at index 0 and never reaches "10" at index 9.
    // Empty text is a prefix of everything and therefore selects the first item.
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (choice->GetString(i).utf8_string().rfind(text, 0) == 0) {
            choice->SetSelection(static_cast<int>(i));
            return;
        }
    // With no match the old selection is cleared, so a value left from an earlier theme is not
    // stored on OK.
    choice->SetSelection(wxNOT_FOUND);
}

// The kind is taken but not used; the three properties dialogs have the same caption.
const char* DialogTitle(VectorStyleKind) {
    return "Properties";
}

} // namespace

// Properties -----------------------------------------------------------------------------------

CVectorStyleDialog::CVectorStyleDialog(wxWindow* parent, CVectorTheme* vectorTheme, VectorStyleKind styleKind)
    : wxDialog(parent, wxID_ANY, DialogTitle(styleKind)), theme(vectorTheme), kind(styleKind) {
    const bool point = kind == VectorStyleKind::Point;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* names = new wxFlexGridSizer(2, 4, 6);
    names->AddGrowableCol(1);
    names->Add(new wxStaticText(this, wxID_ANY, "Title:"), 0, wxALIGN_CENTER_VERTICAL);
    title = new wxTextCtrl(this, IdTitle, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    names->Add(title, 1, wxEXPAND);
    names->Add(new wxStaticText(this, wxID_ANY, "Source File Name:"), 0, wxALIGN_CENTER_VERTICAL);
    // Read-only because the source is shown for information; ApplyOk does not read it back.
    source = new wxTextCtrl(this, IdSource, wxEmptyString, wxDefaultPosition, wxSize(260, -1), wxTE_READONLY);
    names->Add(source, 1, wxEXPAND);
    top->Add(names, 0, wxEXPAND | wxALL, 8);

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Display Properties");
    // The controls inside the group are children of the static box itself, not of the dialog,
    // which is the parent wxWidgets expects for items of a wxStaticBoxSizer.
    wxWindow* box = group->GetStaticBox();
    visible = new wxCheckBox(box, IdVisible, "Visible");
    group->Add(visible, 0, wxALL, 4);
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    if (point) {
        grid->Add(new wxStaticText(box, wxID_ANY, "Point Shape:"), 0, wxALIGN_CENTER_VERTICAL);
        // The point dialog puts its shape list into the same styles member under another id. Later
        // code must look at kind before it reads styles, since shapes are handled by index and
        // line styles by text.
        styles = new wxChoice(box, IdShapeList);
        for (const char* name : PointShapeNames)
            styles->Append(name);
    } else {
        grid->Add(new wxStaticText(box, wxID_ANY, "Line Style:"), 0, wxALIGN_CENTER_VERTICAL);
        styles = StyleChoice(box);
    }
    grid->Add(styles);
    grid->Add(new wxStaticText(box, wxID_ANY, point ? "Point Width:" : "Line Width:"), 0,
              wxALIGN_CENTER_VERTICAL);
    widths = WidthChoice(box);
    grid->Add(widths);
    grid->Add(new wxStaticText(box, wxID_ANY, "Color:"), 0, wxALIGN_CENTER_VERTICAL);
    swatch = new CColorStatic(box, IdSwatch, 0);
    grid->Add(swatch);
    group->Add(grid, 0, wxALL, 4);
    top->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    // ShowHelp is looked up when Help is pressed, not now, so the owner can assign it after
    // construction; left empty, the button does nothing. Line and polygon dialogs share one topic.
    platform::AddOkCancelHelp(this, top, IdHelp, 6, [this, point] {
        if (ShowHelp)
            ShowHelp(point ? 45 : 46);
    });
    SetSizerAndFit(top);

    if (theme) {
        const VectorStyleValues values = VectorStyleRules::Load(*theme, kind);
        // ChangeValue, unlike SetValue, sends no text event while the dialog is still being
        // filled.
        title->ChangeValue(Wx(values.title));
        source->ChangeValue(Wx(values.source));
        visible->SetValue(values.visible);
        widths->SetStringSelection(Wx(values.widthText));
        // Shapes 0 to 2 are selected by index. A stored 3 or -1 leaves the list without a
        // selection instead of passing an invalid index to wxChoice.
        if (point)
            styles->SetSelection(values.pointShape >= 0 && values.pointShape < 3 ? values.pointShape
                                                                                 : wxNOT_FOUND);
        else
            styles->SetStringSelection(Wx(values.styleName));
        swatch->SetColor(values.colour);
    }

    // A double click inside the swatch's rectangle (the swatch itself passes its clicks on).
    const auto onDoubleClick = [this](wxMouseEvent& event) {
        // The handler serves two windows, and the event position is relative to the one that
        // raised it. Converting to screen coordinates gives one frame in which it can be compared
        // with the swatch's rectangle.
        const wxPoint at =
            static_cast<wxWindow*>(event.GetEventObject())->ClientToScreen(event.GetPosition());
        if (swatch->GetScreenRect().Contains(at))
            PickColour();
    };
    // Mouse events do not travel from a child to its parent in wxWidgets, so the handler is bound
    // to the dialog and to the swatch.
    Bind(wxEVT_LEFT_DCLICK, onDoubleClick);
    swatch->Bind(wxEVT_LEFT_DCLICK, onDoubleClick);
    // The result of ApplyOk decides whether OK may close the dialog; false keeps it open for
    // correction.
    platform::BindOkWhen(this, [this] { return ApplyOk(); });
}

// Changes just the swatch. A cancelled chooser returns no colour and leaves the old one, and the
// theme sees a new colour only through ApplyOk.
void CVectorStyleDialog::PickColour() {
    if (const auto chosen = platform::GetUi().ChooseColour(swatch->GetColor()))
        swatch->SetColor(*chosen);
}

// Collects the controls into a fresh value set, so the theme stays untouched until the whole set
// has passed the check.
bool CVectorStyleDialog::ApplyOk() {
    VectorStyleValues values;
    values.title = title->GetValue().utf8_string();
    values.visible = visible->GetValue();
    values.widthText = widths->GetStringSelection().utf8_string();
    // The point list yields an index, which is wxNOT_FOUND (-1) when nothing is selected; the
    // other dialogs yield the style's text, which is empty in that case. Either goes to the check
    // below as it is.
    if (kind == VectorStyleKind::Point)
        values.pointShape = styles->GetSelection();
    else
        values.styleName = styles->GetStringSelection().utf8_string();
    values.colour = swatch->GetColor();
    // An empty message means the values are accepted. The check also runs without a theme; in that
    // case OK closes and stores nothing.
    const std::string message = VectorStyleRules::Check(values);
    if (!message.empty()) {
        platform::GetUi().Message(message);
        return false;
    }
    if (theme)
        VectorStyleRules::Store(*theme, kind, values);
    return true;
}

CPointVectorPropertiesDialog::CPointVectorPropertiesDialog(wxWindow* parent, CVectorTheme* vectorTheme)
    : CVectorStyleDialog(parent, vectorTheme, VectorStyleKind::Point) {}

CVectorThemePropertiesDialog::CVectorThemePropertiesDialog(wxWindow* parent, CVectorTheme* vectorTheme)
    : CVectorStyleDialog(parent, vectorTheme, VectorStyleKind::Line) {}

CPolyThemePropertiesDialog::CPolyThemePropertiesDialog(wxWindow* parent, CVectorTheme* vectorTheme)
    : CVectorStyleDialog(parent, vectorTheme, VectorStyleKind::Polygon) {}

// The caller receives a newly allocated dialog, or null for a kind without one, so the result has
// to be tested before use. As a wxWindow it should be released with Destroy rather than delete.
CVectorStyleDialog* MakeVectorStyleDialog(wxWindow* parent, CVectorTheme& theme) {
    switch (StyleKindOfTheme(theme)) {
    case VectorStyleKind::Point:
        return new CPointVectorPropertiesDialog(parent, &theme);
    case VectorStyleKind::Line:
        return new CVectorThemePropertiesDialog(parent, &theme);
    case VectorStyleKind::Polygon:
        return new CPolyThemePropertiesDialog(parent, &theme);
    default:
        return nullptr;
    }
}

// Vantrel Perimeters ---------------------------------------------------------------------------

CVantrelPerimetersPropertiesDlg::CVantrelPerimetersPropertiesDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Vantrel Perimeters") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* display = new wxStaticBoxSizer(wxVERTICAL, this, "Display Properties");
    wxWindow* box = display->GetStaticBox();
    visible = new wxCheckBox(box, IdVisible, "Visible");
    display->Add(visible, 0, wxALL, 4);
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    grid->Add(new wxStaticText(box, wxID_ANY, "Color:"), 0, wxALIGN_CENTER_VERTICAL);
    swatch = new CColorStatic(box, IdSwatch, 0);
    grid->Add(swatch);
    grid->Add(new wxStaticText(box, wxID_ANY, "Line Style:"), 0, wxALIGN_CENTER_VERTICAL);
    styles = StyleChoice(box);
    grid->Add(styles);
    grid->Add(new wxStaticText(box, wxID_ANY, "Line Width:"), 0, wxALIGN_CENTER_VERTICAL);
    widths = WidthChoice(box);
    grid->Add(widths);
    display->Add(grid, 0, wxALL, 4);
    top->Add(display, 0, wxEXPAND | wxALL, 8);

    auto* perimeters = new wxStaticBoxSizer(wxVERTICAL, this, "Visible Perimeters");
    wxWindow* pbox = perimeters->GetStaticBox();
    // wxRB_GROUP starts the group and the following three buttons join it, which makes the choice
    // exclusive. The array index is the mode number used by SelectMode, SelectedMode and the
    // stored value, so the order must not change.
    modes[0] = new wxRadioButton(pbox, IdAllPerimeters, "All Perimeters", wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP);
    modes[1] = new wxRadioButton(pbox, IdStepMultiple, "By Vantrel Timestep Multiple");
    modes[2] = new wxRadioButton(pbox, IdBurnPeriod, "By Burn Period");
    modes[3] = new wxRadioButton(pbox, IdFinal, "Final Perimeter Only");
    perimeters->Add(modes[0], 0, wxALL, 3);
    auto* stepRow = new wxBoxSizer(wxHORIZONTAL);
    stepRow->Add(modes[1], 0, wxALIGN_CENTER_VERTICAL);
    // The validator limits which characters can be entered, not the size of the number; the range
    // is applied when ApplyOk reads the box.
    stepEdit = new wxTextCtrl(pbox, IdStepEdit, "1", wxDefaultPosition, wxSize(50, -1), 0,
                              wxTextValidator(wxFILTER_DIGITS));
    stepRow->Add(stepEdit, 0, wxLEFT, 6);
    stepSpin =
        new wxSpinButton(pbox, IdStepSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    AttachNumberArrows(stepSpin, stepEdit, 1, 100);
    stepRow->Add(stepSpin, 0, wxALIGN_CENTER_VERTICAL);
    perimeters->Add(stepRow, 0, wxALL, 3);
    perimeters->Add(modes[2], 0, wxALL, 3);
    perimeters->Add(modes[3], 0, wxALL, 3);
    top->Add(perimeters, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    // Help has no topic here.
    platform::AddOkCancelHelp(this, top, IdHelp, 6, nullptr);
    SetSizerAndFit(top);

    // The lambda copies mode, so each button keeps its own number after the loop ends.
    for (int mode = 0; mode < 4; ++mode)
        modes[mode]->Bind(wxEVT_RADIOBUTTON, [this, mode](wxCommandEvent&) { SelectMode(mode); });
    // Skip lets the swatch's other double-click handling continue after the chooser closes.
    swatch->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        PickColour();
        event.Skip();
    });
    // The event is not skipped, so wxDialog's own OK handling does not run and EndModal here
    // closes the dialog. That ties this class to ShowModal.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            ApplyOk();
            EndModal(wxID_OK);
        },
        wxID_OK);
}

void CVantrelPerimetersPropertiesDlg::SetTheme(CVectorTheme* perimeterTheme) {
    theme = perimeterTheme;
    // A null theme leaves the controls as they are, and ApplyOk will then store nothing.
    if (!theme)
        return;
    const PerimeterStyleValues values = PerimeterStyleRules::Load(*theme);
    visible->SetValue(values.visible);
    SelectByPrefix(widths, values.widthText);
    SelectByPrefix(styles, values.styleName);
    swatch->SetColor(values.colour);
    // ChangeValue raises no text event, so the arrows are synchronised by an explicit call once
    // the new number is in the box.
    stepEdit->ChangeValue(wxString::Format("%d", values.stepMultiple));
    SyncArrows(stepSpin);
    // A stored mode outside 0 to 3 matches none of the buttons.
    for (int mode = 0; mode < 4; ++mode)
        modes[mode]->SetValue(mode == values.mode);
    stepEdit->Enable(PerimeterStyleRules::StepEnabled(values.mode));
    stepSpin->Enable(PerimeterStyleRules::StepEnabled(values.mode));
}

// Serves both the radio buttons and direct calls. SetValue raises no radio event, so the handler
// does not call itself again.
void CVantrelPerimetersPropertiesDlg::SelectMode(int mode) {
    if (mode >= 0 && mode < 4)
        modes[mode]->SetValue(true);
    // Asks for the mode actually selected instead of trusting the argument, so an out-of-range
    // call still leaves the step controls matching the buttons.
    stepEdit->Enable(PerimeterStyleRules::StepEnabled(SelectedMode()));
    stepSpin->Enable(PerimeterStyleRules::StepEnabled(SelectedMode()));
}

// The group lets at most one button be on, so the order of the tests does not matter. Mode 0 is
// the answer when none of the other three is on.
int CVantrelPerimetersPropertiesDlg::SelectedMode() const {
    if (modes[3]->GetValue())
        return 3;
    if (modes[1]->GetValue())
        return 1;
    if (modes[2]->GetValue())
        return 2;
    return 0;
}

void CVantrelPerimetersPropertiesDlg::PickColour() {
    if (const auto chosen = platform::GetUi().ChooseColour(swatch->GetColor()))
        swatch->SetColor(*chosen);
}

void CVantrelPerimetersPropertiesDlg::ApplyOk() {
    if (!theme)
        return;
    PerimeterStyleValues values;
    values.visible = visible->GetValue();
    values.widthText = widths->GetStringSelection().utf8_string();
    values.styleName = styles->GetStringSelection().utf8_string();
    values.colour = swatch->GetColor();
    // Digits alone can still make an empty or too large entry, so the same 1 to 100 limits as the
    // arrows' are given again. The multiple is read in every mode, even while its box is disabled.
    values.stepMultiple = WholeNumberIn(stepEdit, 1, 100, std::clamp(values.stepMultiple, 1, 100));
    values.mode = SelectedMode();
    PerimeterStyleRules::Store(*theme, values);
}

// Vector sample --------------------------------------------------------------------------------

CVectorStatic::CVectorStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE) {
    // wxAutoBufferedPaintDC requires this style. It also stops the separate background erase, so
    // OnPaint is responsible for the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CVectorStatic::OnPaint, this);
}

void CVectorStatic::OnPaint(wxPaintEvent&) {
    // The canvas is declared after the DC and so is destroyed first; its destructor still uses the
    // DC to reset pen, brush and font.
    wxAutoBufferedPaintDC dc(this);
    WxDcCanvas canvas(dc);
    const wxSize size = GetClientSize();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // Packs red into the lowest byte, then green, then blue: red 1, green 2, blue 3 gives
    // 0x030201. This is the layout the canvas unpacks.
    const uint32_t faceRef = static_cast<uint32_t>(face.Red()) | (static_cast<uint32_t>(face.Green()) << 8) |
                             (static_cast<uint32_t>(face.Blue()) << 16);
    // Width and Color are plain public fields read at paint time, so whoever changes them must
    // call Refresh for the change to show.
    DrawVectorArrow(canvas, 0, 0, size.GetWidth(), size.GetHeight(), Width, Color, faceRef);
}
