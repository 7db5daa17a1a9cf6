#pragma once
// "3D Window": the active analysis area's elevation as a lit surface draped with the map, turned
// and moved with the mouse, with its options page and picture save. One per document; the window
// deletes itself when destroyed and clears the document's pointer.

#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/themes/TerrainMesh.h"
#include "Quenlor6/themes/TerrainOptions.h"

#include <functional>
#include <string>

#include <wx/frame.h>

class CQNL4Doc;
class TerrainCanvas;

// Menu 232 of the window. wx takes ids below 32767 only: MenuId gives the id wx sees, moved down
// by 30000 as in the program's other menus.
namespace cmd3d {
inline constexpr int SaveAs = 32935;
inline constexpr int Close = 32910;
inline constexpr int Options = 32900;
inline constexpr int Help = 32909;
constexpr int MenuId(int id) {
    return id - 30000;
}
} // namespace cmd3d

inline constexpr const char* UnableToLoadTextureText = "Unable to load texture.";
inline constexpr const char* UnrecognizedPictureFormatText =
    "Unrecognized image file format specified.\nPlease specify on of the available formats (bmp, jgp, png, "
    "dib)";

// What the window needs of the application: the vector exaggeration factor (lives as long as the
// program) and the help topics.
struct Window3DServices {
    double* VectorExaggeration = nullptr;
    std::function<void(int topic)> ShowHelpTopic;
};

class C3DDialog : public wxFrame, public ModelessWindow, private TerrainOptionsTarget {
public:
    C3DDialog(wxWindow* parent, CQNL4Doc& document, Window3DServices services);
    ~C3DDialog() override;

    // Mesh and texture again from the document; the view keeps its orientation.
    int BuildTerrainMesh();
    // Mesh, texture, light and colours, and the initial orientation (creation, options Apply).
    void RestoreDeviceObjects() override;

    // ModelessWindow: the tree's rebuild, and destruction by the document.
    void Rebuild() override;
    void DestroyWindow() override;

    // Command 32935 with the path chosen; false when nothing was written.
    bool SavePicture(const std::string& path);
    void OnSaveAs();
    // Command 32900: the options sheet (modal).
    void OnOptions();

    CQNL4Doc& GetDocument() const { return document; }
    TerrainCanvas* GetCanvas() const { return canvas; }
    const TerrainViewSettings& GetSettings() const { return settings; }
    const TerrainMesh& GetMesh() const { return mesh; }
    TerrainMeshInfo GetMeshInfo() const;
    double GetVectorExaggeration() const;
    void ShowHelpTopic(int topic) const;

private:
    // TerrainOptionsTarget: the options page writes here.
    void SetExaggeration(float value) override { settings.Exaggeration = value; }
    void SetAmbientColor(uint32_t rgb) override { settings.AmbientColor = rgb; }
    void SetBackgroundColor(uint32_t rgb) override { settings.BackgroundColor = rgb; }
    void SetTextureDensity(double value) override { settings.TextureDensity = value; }
    void SetVectorExaggeration(double value) override;
    void SetAzimuth(float value) override { settings.Azimuth = value; }
    void SetInclination(float value) override { settings.Inclination = value; }
    friend class C3DPropertyPage;

    // The first build waits for the GL context (the window must be on screen).
    bool EnsureBuilt();

    CQNL4Doc& document;
    Window3DServices services;
    TerrainCanvas* canvas = nullptr;
    TerrainViewSettings settings;
    TerrainMesh mesh;
    bool built = false;
    bool errorShown = false;
    bool detached = false; // destroyed: the document is no longer ours to touch
};

// The document's 3-D window: shown when it exists, created otherwise.
void Show3DWindow(CQNL4Doc& document, wxWindow* parent, const Window3DServices& services);
