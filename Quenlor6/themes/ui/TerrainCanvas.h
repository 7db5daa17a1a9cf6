#pragma once
// The 3-D view's drawing surface: an OpenGL 3.3 core context in a wxGLCanvas holding the terrain's
// vertex and index buffers, the map texture and the shaders, with the arcball fed by the mouse.
// Mesh and texture are handed over as data and uploaded at the next frame, so they can be given
// before the window is on screen.

#include "Quenlor6/themes/TerrainMesh.h"
#include "Quenlor6/themes/TerrainOptions.h"
#include "Quenlor6/themes/TerrainView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/glcanvas.h>

// A picture for the texture: RGB bytes, rows from the top, no padding.
struct TerrainPicture {
    std::vector<uint8_t> Rgb;
    int Width = 0;
    int Height = 0;
};

class TerrainCanvas : public wxGLCanvas {
public:
    explicit TerrainCanvas(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~TerrainCanvas() override;

    // Makes the context current; false (with a reason) when no 3.3 core context can be had or
    // the window is not on screen yet.
    bool MakeCurrent();
    const std::string& GetError() const { return error; }

    // The mesh's vertices and drawn faces, and its bounding sphere.
    void SetMesh(const TerrainMesh& mesh);
    // The map picture; an empty picture keeps the texture there is.
    void SetTexture(TerrainPicture picture);
    void SetSettings(const TerrainViewSettings& newSettings) { settings = newSettings; }
    // The largest texture side the context takes; 0 before the context is current.
    int MaxTextureSize();
    int DrawnTriangles() const { return drawnIndexCount / 3; }

    // Arcball reset to the initial orientation for the current size.
    void ResetView();
    TerrainArcBall& ArcBall() { return arcBall; }

    // Draws one frame into the back buffer; swap shows it.
    bool RenderFrame(bool swap);
    // Draws one frame and reads the back buffer: RGB rows from the top.
    bool ReadFrame(TerrainPicture& frame);

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    bool InitGl();
    void Upload();
    void ReleaseGl();
    wxSize PixelSize() const;

    std::unique_ptr<wxGLContext> context;
    bool glReady = false;
    bool glFailed = false;
    std::string error;
    unsigned program = 0, vertexArray = 0, vertexBuffer = 0, indexBuffer = 0, texture = 0;
    int worldLocation = -1, viewProjectionLocation = -1, lightLocation = -1, ambientLocation = -1,
        texturedLocation = -1, samplerLocation = -1;
    int maxTextureSize = 0;
    size_t drawnIndexCount = 0;
    bool hasTexture = false;

    // Waiting for the next frame.
    bool meshPending = false;
    std::vector<TerrainVertex> pendingVertices;
    std::vector<uint32_t> pendingIndices;
    TerrainPicture pendingPicture;

    Vec3 centre;
    float radius = 1.0f;
    TerrainViewSettings settings;
    TerrainArcBall arcBall;
};
