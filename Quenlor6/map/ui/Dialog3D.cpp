/*
 * Shows the 3D window and feeds its canvas from the document: a mesh from the elevation theme and
 * the active area, and a texture rendered from the map over the same bounds. Nothing is built at
 * construction; the first paint or a picture save calls EnsureBuilt, which needs a current GL
 * context. After that Rebuild renews the mesh and texture, and RestoreDeviceObjects also passes on
 * the settings and resets the view. The document holds a plain pointer to the window, which is
 * cleared as soon as the window is closed.
 */
#include "Quenlor6/map/ui/Dialog3D.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/map/ui/Options3DPage.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ui/TerrainCanvas.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace {

enum class PictureFormat { None, Bmp, Jpeg, Png };

// By the path's last three characters, in any case; "dib" is a bitmap too.
PictureFormat PictureFormatOf(const std::string& path) {
    // Without this test size() - 3 would wrap around for a short path and substr would throw.
    if (path.size() < 3)
        return PictureFormat::None;
    std::string ending = path.substr(path.size() - 3);
    // The character goes in as unsigned because std::tolower is undefined for negative values,
    // which bytes of a UTF-8 path can be.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == "bmp" || ending == "dib")
        return PictureFormat::Bmp;
    if (ending == "jpg")
        return PictureFormat::Jpeg;
    if (ending == "png")
        return PictureFormat::Png;
    return PictureFormat::None;
}

} // namespace

C3DDialog::C3DDialog(wxWindow* parent, CQNL4Doc& doc, Window3DServices windowServices)
    : wxFrame(parent, wxID_ANY, "3D Window", wxDefaultPosition, wxSize(676, 588),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      document(doc), services(std::move(windowServices)) {
    auto* file = new wxMenu;
    file->Append(cmd3d::MenuId(cmd3d::SaveAs), "&Save As...", "Save as Image File");
    file->Append(cmd3d::MenuId(cmd3d::Close), "&Close", "Close the 3D Window");
    auto* options = new wxMenu;
    options->Append(cmd3d::MenuId(cmd3d::Options), "&Options", "Edit 3D Options");
    options->Append(cmd3d::MenuId(cmd3d::Help), "&Help", "Display Help");
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(options, "&Options");
    SetMenuBar(bar);
    // Items and handlers must both go through MenuId to match: 32935 becomes 2935 on each side.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnSaveAs(); }, cmd3d::MenuId(cmd3d::SaveAs));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, cmd3d::MenuId(cmd3d::Close));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnOptions(); }, cmd3d::MenuId(cmd3d::Options));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ShowHelpTopic(2); }, cmd3d::MenuId(cmd3d::Help));
    // Closing takes the same way out as destruction by the document, so the document's pointer is
    // cleared in both cases.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { DestroyWindow(); });

    canvas = new TerrainCanvas(this);
    canvas->SetSettings(settings);
    // The first frame builds the mesh once the context can be made current.
    canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        // Several paints can queue this call before the first one runs. The later ones find built
        // set and merely repaint. After a failure built stays false, so the next paint tries
        // again.
        if (!built)
            CallAfter([this] {
                if (EnsureBuilt())
                    canvas->Refresh(false);
            });
        // Lets the canvas's own paint handler run as well.
        event.Skip();
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(canvas, 1, wxEXPAND);
    SetSizer(sizer);
    Show();
}

C3DDialog::~C3DDialog() {
    // The order of the tests matters: once detached, the document may no longer exist and must not
    // be read.
    if (!detached && document.Dialog3D == this)
        document.Dialog3D = nullptr;
}

void C3DDialog::DestroyWindow() {
    // Gone from the document at once: wx deletes the window when idle, and the document may be
    // gone by then.
    if (detached)
        return;
    detached = true;
    if (document.Dialog3D == this)
        document.Dialog3D = nullptr;
    Destroy();
}

// Keeps the orientation the user has turned the view to, since neither the settings nor ResetView
// are involved.
void C3DDialog::Rebuild() {
    if (!built || detached)
        return; // the first frame builds it
    BuildTerrainMesh();
    canvas->Refresh(false);
}

bool C3DDialog::EnsureBuilt() {
    if (built)
        return true;
    if (detached)
        return false;
    if (!canvas->MakeCurrent()) {
        // Said once: the window then shows nothing.
        if (!canvas->GetError().empty() && !errorShown) {
            errorShown = true;
            platform::GetUi().Message(canvas->GetError());
        }
        return false;
    }
    // Set before the build, so a call arriving while the build runs, for instance while its
    // message is open, does not start a second one. It stays set even if the texture could not be
    // rendered.
    built = true;
    RestoreDeviceObjects();
    return true;
}

int C3DDialog::BuildTerrainMesh() {
    const CTheme* elevation = document.GetThemeByType(0);
    const CQuenlor2WorkArea* area = document.ActiveArea;
    TerrainSource source;
    // With no elevation theme or no active area the source keeps its defaults, and the mesh is
    // still built from it and handed to the canvas.
    if (elevation && area) {
        source.Elevation = elevation;
        source.Rect = area->GetThemeRect(elevation);
        source.West = area->West;
        source.North = area->North;
        source.East = area->East;
        source.South = area->South;
        source.LegendMin = area->GetLegendMinByType(0);
        source.LegendMax = area->GetLegendMaxByType(0);
        source.Exaggeration = settings.Exaggeration;
    }
    wxBusyCursor wait;
    mesh.Build(source);
    canvas->SetMesh(mesh);

    // The map as the map view draws it, density pixels per vertex, within the context's limit.
    const int maxSide = std::max(canvas->MaxTextureSize(), 1);
    // The smaller value is picked as a double, so the cast to int stays within maxSide. With a
    // limit of 4096, 300 vertices at density 4 give 1200 pixels, while 2000 vertices would give
    // 8000 and are cut to 4096. Each side is cut on its own, so the picture's proportions can
    // differ from the mesh's.
    const auto side = [&](uint32_t vertices) {
        return static_cast<int>(std::min(static_cast<double>(maxSide), vertices * settings.TextureDensity));
    };
    const int width = side(mesh.MeshColumns);
    const int height = side(mesh.MeshRows);
    RgbImage image;
    if (area && width > 0 && height > 0)
        document.RenderMap(image, area->West, area->North, area->East, area->South,
                           ClientRect{0, 0, width - 1, height - 1});
    // By now the canvas already has the new mesh; only the texture step is skipped. The result is
    // 0 here too, so the message is the only sign of it.
    if (image.IsNull()) {
        platform::GetUi().Message(UnableToLoadTextureText);
        return 0;
    }
    TerrainPicture picture;
    picture.Width = image.Width();
    picture.Height = image.Height();
    picture.Rgb.assign(image.Bits(), image.Bits() + static_cast<size_t>(image.Pitch()) * image.Height());
    canvas->SetTexture(std::move(picture));
    return 0;
}

// BuildTerrainMesh reads the exaggeration and texture density from settings, so new options must
// be stored there before this call. The canvas gets the settings before its view is reset.
void C3DDialog::RestoreDeviceObjects() {
    BuildTerrainMesh();
    canvas->SetSettings(settings);
    canvas->ResetView();
}

TerrainMeshInfo C3DDialog::GetMeshInfo() const {
    TerrainMeshInfo info;
    info.MaxVertices = TerrainVertexLimit;
    info.MeshRows = mesh.MeshRows;
    info.MeshColumns = mesh.MeshColumns;
    info.Indices32 = true;
    return info;
}

// The factor lives outside the window. Without a pointer to it, reading gives the neutral 1.0 and
// SetVectorExaggeration does nothing.
double C3DDialog::GetVectorExaggeration() const {
    return services.VectorExaggeration ? *services.VectorExaggeration : 1.0;
}

void C3DDialog::SetVectorExaggeration(double value) {
    if (services.VectorExaggeration)
        *services.VectorExaggeration = value;
}

// Calling an empty std::function would throw, so a window created without help ignores the
// request.
void C3DDialog::ShowHelpTopic(int topic) const {
    if (services.ShowHelpTopic)
        services.ShowHelpTopic(topic);
}

bool C3DDialog::SavePicture(const std::string& path) {
    // Checked before anything is drawn, so an unknown ending costs no rendering and leaves no
    // file.
    const PictureFormat format = PictureFormatOf(path);
    if (format == PictureFormat::None) {
        platform::GetUi().Message(UnrecognizedPictureFormatText);
        return false;
    }
    TerrainPicture frame;
    // Saving can come before the first paint, so the scene is built here if needed. ReadFrame is
    // not tried when that fails.
    if (!EnsureBuilt() || !canvas->ReadFrame(frame)) {
        platform::GetUi().Message("Unable to draw the 3-D view.");
        return false;
    }
    // The last argument tells wxImage that it does not own the pixels. They stay in frame, which
    // must outlive picture.
    wxImage picture(frame.Width, frame.Height, frame.Rgb.data(), true);
    // The type is passed explicitly, so a "dib" path is written as a bitmap without wx having to
    // know that extension.
    const wxBitmapType type = format == PictureFormat::Jpeg  ? wxBITMAP_TYPE_JPEG
                              : format == PictureFormat::Png ? wxBITMAP_TYPE_PNG
                                                             : wxBITMAP_TYPE_BMP;
    wxLogNull quiet; // the message below says it
    if (!picture.SaveFile(wxString::FromUTF8(path), type)) {
        platform::GetUi().Message("Unable to save " + path);
        return false;
    }
    return true;
}

void C3DDialog::OnSaveAs() {
    platform::FileRequest request;
    request.filter = "Bitmap File (*.bmp)|*.bmp|JPEG File (*.jpg)|*.jpg|PNG File (*.png)|*.png|DIB File "
                     "(*.dib)|*.dib||";
    request.defaultExt = "bmp";
    request.overwritePrompt = true;
    if (const auto path = platform::GetUi().SaveFile(request))
        SavePicture(*path);
}

void C3DDialog::OnOptions() {
    C3DPropertySheet sheet(this, *this);
    sheet.ShowModal();
}

void Show3DWindow(CQNL4Doc& document, wxWindow* parent, const Window3DServices& services) {
    // A null pointer also fails the cast and leads to creation. An existing window keeps the
    // services it was created with; the ones passed now are not used.
    if (auto* window = dynamic_cast<C3DDialog*>(document.Dialog3D)) {
        if (window->IsIconized())
            window->Iconize(false);
        window->Show();
        window->Raise();
        return;
    }
    // The window registers here and clears the pointer itself. wx deletes it after Destroy, so the
    // document must not.
    document.Dialog3D = new C3DDialog(parent, document, services);
}
