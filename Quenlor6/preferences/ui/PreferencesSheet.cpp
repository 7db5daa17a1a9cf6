/*
 * Builds the modal preferences sheet and its application page, and adapts a wxImage to the picture
 * hooks the page's rules call. The application page keeps no values in its controls: handlers
 * change the rules object, and the controls are then redrawn from it. When the dialog opens,
 * TransferDataToWindow initialises the rules and fills the controls; OK runs
 * TransferDataFromWindow, which applies them. The other pages come from a factory kept in one
 * function-local static, so it has to be set before a sheet is constructed, or only the
 * application page appears.
 */
#include "Quenlor6/preferences/ui/PreferencesSheet.h"

#include "Quenlor6/common/ui/PageFit.h"
#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/preferences/ui/PreferencesPages.h"
#include "Quenlor6/settings/AppServices.h"
#include "Quenlor6/settings/AppSettings.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The static is built on the first call, so a factory can be set even while other globals are
// still being initialised.
PreferencesPageFactory& PageFactory() {
    static PreferencesPageFactory factory;
    return factory;
}

wxColour ToColour(uint32_t colour) {
    return wxColour(static_cast<unsigned char>(RedOf(colour)), static_cast<unsigned char>(GreenOf(colour)),
                    static_cast<unsigned char>(BlueOf(colour)));
}

// Shows a path shortened to the edit's width.
void ShowPath(wxTextCtrl* edit, const std::string& path) {
    // The DC measures text for the edit, so the shortened path fits its real width. Eight pixels
    // are held back, and the floor of 40 covers an edit that has hardly any size yet: a client
    // width of 420 gives 412, while 30 gives 40 instead of 22.
    wxClientDC dc(edit);
    const int width = std::max(edit->GetClientSize().GetWidth() - 8, 40);
    // The edit holds only the shortened text, so the real path must come from the rules and not be
    // read back from here. ChangeValue, unlike SetValue, sends no text event.
    edit->ChangeValue(wxControl::Ellipsize(wxString::FromUTF8(path), dc, wxELLIPSIZE_MIDDLE, width));
}

} // namespace

void SetPreferencesPageFactory(PreferencesPageFactory factory) {
    PageFactory() = std::move(factory);
}

// The hooks capture the picture by reference, so it must outlive them and whatever rules object
// they are moved into.
CApplicationPreferencesRules::PictureHooks MakeBackgroundPictureHooks(wxImage& picture,
                                                                      std::function<void()> invalidate) {
    CApplicationPreferencesRules::PictureHooks hooks;
    hooks.IsLoaded = [&picture] { return picture.IsOk(); };
    hooks.Load = [&picture](const std::string& path) {
        // Silences wxWidgets' own error messages until the lambda returns; a file that cannot be
        // loaded is reported only through the false result.
        wxLogNull quiet;
        // Loading into a local image first means a failed load leaves the current picture
        // untouched.
        wxImage loaded;
        if (!loaded.LoadFile(wxString::FromUTF8(path)))
            return false;
        picture = loaded;
        return true;
    };
    // Afterwards IsOk is false, so IsLoaded reports that there is no picture.
    hooks.Destroy = [&picture] { picture.Destroy(); };
    hooks.InvalidateMainWindow = std::move(invalidate);
    hooks.Formats = [] {
        std::vector<PictureFormatInfo> formats;
        // The list holds the image handlers registered with wxWidgets at the time of the call, so
        // formats registered later show up on the next call. The list is untyped, hence the cast
        // of each node's data.
        for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
             node = node->GetNext()) {
            const auto* handler = static_cast<wxImageHandler*>(node->GetData());
            PictureFormatInfo format;
            format.Name = handler->GetName().utf8_string();
            format.Extensions.push_back(handler->GetExtension().utf8_string());
            // The main extension is already first in the list, so an alternative equal to it is
            // skipped.
            for (const wxString& alternative : handler->GetAltExtensions())
                if (alternative != handler->GetExtension())
                    format.Extensions.push_back(alternative.utf8_string());
            formats.push_back(std::move(format));
        }
        return formats;
    };
    return hooks;
}

// Application page ----------------------------------------------------------------------------

CApplicationPreferencesPage::CApplicationPreferencesPage(wxWindow* parent, AppSettings& settings,
                                                         CApplicationPreferencesRules::PictureHooks hooks,
                                                         int graphicsMajor, int graphicsMinor)
    : wxPanel(parent, 233), rules(settings, std::move(hooks)), major(graphicsMajor), minor(graphicsMinor) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* storage = new wxStaticBoxSizer(wxHORIZONTAL, this, "Temporary Disk Storage Location:");
    // Read-only, because the path changes only through the button beside it.
    folderEdit = new wxTextCtrl(storage->GetStaticBox(), 1025, wxEmptyString, wxDefaultPosition,
                                wxSize(420, -1), wxTE_READONLY);
    storage->Add(folderEdit, 1, wxALL, 4);
    auto* folderButton =
        new wxButton(storage->GetStaticBox(), 1210, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    storage->Add(folderButton, 0, wxALL, 4);
    sizer->Add(storage, 0, wxEXPAND | wxALL, 6);

    auto* appearance = new wxStaticBoxSizer(wxVERTICAL, this, "Appearance");
    wxWindow* box = appearance->GetStaticBox();
    auto* colourRow = new wxBoxSizer(wxHORIZONTAL);
    colourRow->Add(new wxStaticText(box, wxID_ANY, "Main Window Background Color: "), 0,
                   wxALIGN_CENTER_VERTICAL);
    swatch = new wxPanel(box, 1268, wxDefaultPosition, wxSize(48, 20), wxBORDER_SUNKEN);
    colourRow->Add(swatch, 0, wxLEFT, 6);
    appearance->Add(colourRow, 0, wxALL, 4);
    auto* imageRow = new wxBoxSizer(wxHORIZONTAL);
    useImage = new wxCheckBox(box, 1271, "Use Background Image");
    imageRow->Add(useImage, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    imageEdit = new wxTextCtrl(box, 1269, wxEmptyString, wxDefaultPosition, wxSize(260, -1), wxTE_READONLY);
    imageRow->Add(imageEdit, 1);
    pictureButton = new wxButton(box, 1270, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    imageRow->Add(pictureButton, 0, wxLEFT, 4);
    appearance->Add(imageRow, 0, wxEXPAND | wxALL, 4);
    sizer->Add(appearance, 0, wxEXPAND | wxALL, 6);

    auto* graphicsRow = new wxBoxSizer(wxHORIZONTAL);
    graphicsRow->Add(new wxStaticText(this, wxID_ANY, "3D Graphics Detected:"), 0, wxRIGHT, 6);
    graphicsText = new wxStaticText(this, 1215, "None");
    graphicsRow->Add(graphicsText);
    sizer->Add(graphicsRow, 0, wxALL, 6);
    sizer->Add(
        new wxStaticText(this, wxID_ANY, "(Note: OpenGL 3.3 or later is required for 3D functionality)"), 0,
        wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizerAndFit(sizer);

    folderButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStorageFolder(); });
    // A plain panel sends no button event, so the swatch listens for the mouse press itself.
    swatch->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnSwatchClicked(); });
    useImage->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { OnUseImage(event.IsChecked()); });
    pictureButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPicture(); });
}

// Redraws every control from the rules, except the graphics text. Setting the check box from code
// raises no wxEVT_CHECKBOX, so calling this from OnUseImage does not loop back into it.
void CApplicationPreferencesPage::ShowValues() {
    ShowPath(folderEdit, rules.StorageFolder());
    swatch->SetBackgroundColour(ToColour(rules.BackgroundColor()));
    swatch->Refresh();
    useImage->SetValue(rules.UseBackgroundImage() != 0);
    pictureButton->Enable(rules.IsPictureButtonEnabled());
    ShowPath(imageEdit, rules.BackgroundImagePath());
}

bool CApplicationPreferencesPage::TransferDataToWindow() {
    // Has to come before ShowValues, which reads everything it displays from the rules.
    rules.Init();
    graphicsText->SetLabel(wxString::FromUTF8(GraphicsVersionText(major, minor)));
    ShowValues();
    return true;
}

// The result is true whatever Apply does, so this page does not keep the sheet open on OK.
bool CApplicationPreferencesPage::TransferDataFromWindow() {
    rules.Apply();
    return true;
}

void CApplicationPreferencesPage::OnStorageFolder() {
    // A false result, when nothing was chosen, leaves the shown path alone.
    if (rules.ChooseStorageFolder())
        ShowPath(folderEdit, rules.StorageFolder());
}

void CApplicationPreferencesPage::OnSwatchClicked() {
    if (rules.ChooseBackgroundColor()) {
        swatch->SetBackgroundColour(ToColour(rules.BackgroundColor()));
        swatch->Refresh();
    }
}

void CApplicationPreferencesPage::OnUseImage(bool checked) {
    rules.SetUseBackgroundImage(checked);
    // Refreshes the whole page, since the check box's final state, the picture button and the path
    // are all taken from the rules after the change.
    ShowValues();
}

void CApplicationPreferencesPage::OnPicture() {
    if (rules.ChooseBackgroundImage())
        ShowPath(imageEdit, rules.BackgroundImagePath());
}

// Sheet ---------------------------------------------------------------------------------------

CPreferencesSheet::CPreferencesSheet(wxWindow* parent, const wxString& caption, AppSettings& settings,
                                     CApplicationPreferencesRules::PictureHooks hooks, int initialPage,
                                     const AppServices* appServices, int graphicsMajor, int graphicsMinor)
    : services(appServices) {
    // Every page's TransferDataFromWindow runs on OK.
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    // The base class was default-constructed, so the window first comes into being here, with the
    // extra style already in place.
    Create(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    CreateButtons(wxOK | wxCANCEL | wxHELP);
    wxBookCtrlBase* book = GetBookCtrl();
    for (const PreferencesPageInfo& page : PreferencesSheetPages()) {
        if (page.Kind == PreferencesPageKind::Application) {
            applicationPage = new CApplicationPreferencesPage(book, settings, std::move(hooks), graphicsMajor,
                                                              graphicsMinor);
            book->AddPage(applicationPage, wxString::FromUTF8(page.Title));
        } else if (const PreferencesPageFactory& factory = PageFactory()) {
            // A null page is skipped and leaves no gap, so book indices can differ from positions
            // in PreferencesSheetPages.
            if (wxWindow* window = factory(book, page, settings))
                book->AddPage(window, wxString::FromUTF8(page.Title));
        }
    }
    // The pages build their controls when first shown, after the sheet has its size: measure each
    // page on a copy built aside, so that the sheet opens large enough for the largest.
    wxSize largest = applicationPage ? applicationPage->GetBestSize() : wxSize();
    if (const PreferencesPageFactory& factory = PageFactory())
        for (const PreferencesPageInfo& page : PreferencesSheetPages()) {
            if (page.Kind == PreferencesPageKind::Application)
                continue;
            // The copy's parent is the sheet and not the book, so it does not become a tab.
            wxWindow* copy = factory(this, page, settings);
            if (!copy)
                continue;
            copy->Hide();
            // The copy is never shown, so its controls have to be built explicitly; otherwise the
            // best size would be that of an empty panel. Pages of another class are measured as
            // they are.
            if (auto* lazy = dynamic_cast<LazyPreferencesPage*>(copy))
                lazy->EnsureCreated();
            // Width and height grow separately: pages of 400x300 and 350x500 together give
            // 400x500.
            largest.IncTo(copy->GetBestSize());
            // A child window is deleted at once, so the copy is gone before OK transfers data and
            // cannot write its values into the settings.
            copy->Destroy();
        }
    // CalcSizeFromPage adds the room the book needs around a page, such as its tabs.
    book->SetMinSize(book->CalcSizeFromPage(largest));
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        GrowWhenPagePlaced(this, book, book->GetPage(i));
    // Counts the pages really added; an index out of range leaves the book's current selection.
    if (initialPage >= 0 && static_cast<size_t>(initialPage) < book->GetPageCount())
        book->SetSelection(static_cast<size_t>(initialPage));
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Without services the Help button does nothing, and the sheet stays open either way.
            if (services)
                services->ShowHelpTopic(1);
        },
        wxID_HELP);
    LayoutDialog();
    // Must follow LayoutDialog, which gives the sheet its fitted size; that size then becomes the
    // smallest the user can drag it to.
    SetMinSize(GetSize());
}

bool ShowPreferencesSheet(wxWindow* parent, AppSettings& settings,
                          CApplicationPreferencesRules::PictureHooks hooks, const AppServices* services,
                          int graphicsMajor, int graphicsMinor) {
    CPreferencesSheet sheet(parent, "Preferences", settings, std::move(hooks), 0, services, graphicsMajor,
                            graphicsMinor);
    // ShowModal returns only once the sheet is closed, so the local sheet and the references it
    // holds last long enough. Closing it any other way than OK gives false.
    return sheet.ShowModal() == wxID_OK;
}
