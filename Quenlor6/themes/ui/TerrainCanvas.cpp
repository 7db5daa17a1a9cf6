// The core-profile entry points come straight from libGL; wx/glcanvas.h includes GL/gl.h first.
#define GL_GLEXT_PROTOTYPES 1

#include "Quenlor6/themes/ui/TerrainCanvas.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>

#include <wx/dcclient.h>

namespace {

// RenderFrame relies on both choices: the depth buffer hides the farther triangles, and the second
// buffer lets ReadFrame read a frame before it is shown.
wxGLAttributes CanvasAttributes() {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    return attributes;
}

// Per-vertex (Gouraud) lighting: a white directional light and the ambient colour on a white
// material, modulating the map. The light is given in the terrain's own frame, so it stays over
// the land when the user turns it.
const char* const VertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 world;
uniform mat4 viewProjection;
uniform vec3 lightDirection;
uniform vec3 ambient;
out vec3 shade;
out vec2 mapUv;
void main() {
    shade = min(vec3(max(dot(normal, -lightDirection), 0.0)) + ambient, vec3(1.0));
    mapUv = uv;
    gl_Position = viewProjection * world * vec4(position, 1.0);
}
)";

// Without a texture the base is white, so the terrain still appears, shaded by the light alone.
const char* const FragmentShader = R"(#version 330 core
in vec3 shade;
in vec2 mapUv;
uniform sampler2D map;
uniform bool textured;
out vec4 colour;
void main() {
    vec3 base = textured ? texture(map, mapUv).rgb : vec3(1.0);
    colour = vec4(base * shade, 1.0);
}
)";

// Returns 0 on failure, which OpenGL never uses as a shader name, and leaves the compiler's log in
// error. On success the caller owns the shader and has to delete it.
GLuint CompileShader(GLenum kind, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("Shader: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Red is taken from the high byte, so 0xFF8000 gives 1.0, about 0.502 and 0.0. A COLORREF has red
// in the low byte and would come out with red and blue exchanged.
void ColourOf(uint32_t rgb, float out[3]) {
    out[0] = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(rgb & 0xFF) / 255.0f;
}

} // namespace

TerrainCanvas::TerrainCanvas(wxWindow* parent, wxWindowID id)
    : wxGLCanvas(parent, CanvasAttributes(), id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE) {
    wxGLContextAttrs contextAttributes;
    contextAttributes.PlatformDefaults().CoreProfile().OGLVersion(3, 3).EndList();
    context = std::make_unique<wxGLContext>(this, nullptr, &contextAttributes);
    // glFailed is final: MakeCurrent tests it first, so every later frame is refused without
    // another attempt.
    if (!context->IsOK()) {
        glFailed = true;
        error = "Unable to create an OpenGL 3.3 context.";
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &TerrainCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &TerrainCanvas::OnSize, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                            wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION})
        Bind(type, &TerrainCanvas::OnMouse, this);
    // wxWidgets expects a window that captures the mouse to handle losing it. No button-up event
    // may follow, so the left drag is ended here.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { arcBall.LeftUp(); });
    ResetView();
}

// The capture is given back before the window goes. The OpenGL objects can be deleted only while
// their context is current, so they are released here, before the context member is destroyed.
TerrainCanvas::~TerrainCanvas() {
    if (HasCapture())
        ReleaseMouse();
    if (glReady && MakeCurrent())
        ReleaseGl();
}

// Converts the client size to physical pixels, which the viewport and glReadPixels use: 400 by 300
// at a scale of 2 gives 800 by 600. The minimum of 1 keeps a collapsed window from giving a zero
// height or width to the view calculations.
wxSize TerrainCanvas::PixelSize() const {
    const wxSize size = GetClientSize() * GetContentScaleFactor();
    return {std::max(size.x, 1), std::max(size.y, 1)};
}

// Every path to OpenGL goes through here. The window has to be on screen before SetCurrent, and
// the first success also runs InitGl, so the shaders and buffers are made once. A hidden window is
// only a passing refusal and can succeed later, unlike glFailed.
bool TerrainCanvas::MakeCurrent() {
    if (glFailed || !context || !IsShownOnScreen())
        return false;
    if (!SetCurrent(*context))
        return false;
    return glReady || InitGl();
}

// Needs the context to be current. It sets glReady only at its end; a shader that fails to compile
// or link sets glFailed instead, so the work is not repeated at each paint.
bool TerrainCanvas::InitGl() {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, VertexShader, error);
    const GLuint fragment = vertex ? CompileShader(GL_FRAGMENT_SHADER, FragmentShader, error) : 0;
    if (!vertex || !fragment) {
        if (vertex)
            glDeleteShader(vertex);
        glFailed = true;
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked for deletion, so it lives on until the program is deleted
    // and needs no handle of its own.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = "Unable to link the 3-D view's shaders.";
        glDeleteProgram(program);
        program = 0;
        glFailed = true;
        return false;
    }
    worldLocation = glGetUniformLocation(program, "world");
    viewProjectionLocation = glGetUniformLocation(program, "viewProjection");
    lightLocation = glGetUniformLocation(program, "lightDirection");
    ambientLocation = glGetUniformLocation(program, "ambient");
    texturedLocation = glGetUniformLocation(program, "textured");
    samplerLocation = glGetUniformLocation(program, "map");

    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glGenTextures(1, &texture);
    // The vertex array remembers the index buffer and the attribute layout, so drawing later only
    // has to bind it. The GL_ARRAY_BUFFER binding is not part of that state: Upload writes through
    // the one left here, so code that binds another array buffer must put this one back.
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(TerrainVertex));
    // Attributes 0, 1 and 2 match the layout locations in the vertex shader. The stride and
    // offsets come from TerrainVertex, so a change of its field types has to be followed here.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(TerrainVertex, Position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(TerrainVertex, Normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(TerrainVertex, Uv)));
    glBindVertexArray(0);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    maxTextureSize = maxSize;
    glReady = true;
    return true;
}

// Expects the context to be current. Clearing glReady makes a later MakeCurrent build everything
// again.
void TerrainCanvas::ReleaseGl() {
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &indexBuffer);
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
    glReady = false;
}

// Asks for the context on first use, which may also run InitGl. While that fails the answer stays
// 0 and the next call tries again.
int TerrainCanvas::MaxTextureSize() {
    if (!maxTextureSize)
        MakeCurrent();
    return maxTextureSize;
}

// Only stores data, so no context is needed, and a second mesh given before the next frame
// replaces the first. The new centre and radius count at once for the view. No repaint is
// requested here; the caller has to do that.
void TerrainCanvas::SetMesh(const TerrainMesh& mesh) {
    pendingVertices = mesh.Vertices;
    pendingIndices = mesh.DrawnIndices();
    meshPending = true;
    centre = mesh.Centre;
    radius = mesh.Radius;
    arcBall.SetTranslationRadius(radius);
}

void TerrainCanvas::SetTexture(TerrainPicture picture) {
    if (picture.Rgb.empty() || picture.Width <= 0 || picture.Height <= 0)
        return;
    // Rgb has to hold Width * Height * 3 bytes, because Upload passes the pointer on without a
    // length.
    pendingPicture = std::move(picture);
}

// Runs at the start of each frame with the context current, and does nothing unless something is
// pending.
void TerrainCanvas::Upload() {
    if (meshPending) {
        glBindVertexArray(vertexArray);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pendingVertices.size() * sizeof(TerrainVertex)),
                     pendingVertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(pendingIndices.size() * sizeof(uint32_t)), pendingIndices.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
        // Kept because the index list is emptied next, while RenderFrame and DrawnTriangles still
        // need its length.
        drawnIndexCount = pendingIndices.size();
        pendingVertices = {};
        pendingIndices = {};
        meshPending = false;
    }
    if (!pendingPicture.Rgb.empty()) {
        glBindTexture(GL_TEXTURE_2D, texture);
        // Rows are packed without padding. With the default alignment of 4, a picture 5 pixels
        // wide would be read as 16 bytes a row instead of 15 and come out skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, pendingPicture.Width, pendingPicture.Height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, pendingPicture.Rgb.data());
        // The minifying filter below reads the smaller levels, so they have to be rebuilt for each
        // new picture.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A non-empty Rgb is the only mark of a waiting picture, so emptying it keeps the next
        // frame from uploading it again.
        pendingPicture = {};
        hasTexture = true;
    }
}

void TerrainCanvas::ResetView() {
    const wxSize size = PixelSize();
    arcBall.Reset();
    // The arcball works in the same physical pixels that OnMouse passes to it.
    arcBall.SetWindow(size.x, size.y, 1.0f);
    arcBall.SetTranslationRadius(radius);
    arcBall.SetOrientation(Quaternion::FromAxisAngle({1, 0, 0}, TerrainInitialTurnRadians));
}

// Without a mesh it still clears to the background colour and returns true; false means that no
// context could be made current.
bool TerrainCanvas::RenderFrame(bool swap) {
    if (!MakeCurrent())
        return false;
    Upload();
    const wxSize size = PixelSize();
    glViewport(0, 0, size.x, size.y);
    float background[3];
    ColourOf(settings.BackgroundColor, background);
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Both sides of a triangle are drawn, so the land stays visible from below whatever its
    // winding.
    glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (drawnIndexCount) {
        const TerrainMatrices m = MakeTerrainMatrices(centre, radius, arcBall, size.x, size.y);
        // The shader applies the world matrix first, then this product, so the view acts before
        // the projection.
        const Mat4 viewProjection = m.Projection * m.View;
        const Vec3 light = TerrainLightDirection(settings.Azimuth, settings.Inclination);
        float ambient[3];
        ColourOf(settings.AmbientColor, ambient);
        glUseProgram(program);
        glUniformMatrix4fv(worldLocation, 1, GL_FALSE, m.World.Data());
        glUniformMatrix4fv(viewProjectionLocation, 1, GL_FALSE, viewProjection.Data());
        glUniform3f(lightLocation, light.x, light.y, light.z);
        glUniform3fv(ambientLocation, 1, ambient);
        glUniform1i(texturedLocation, hasTexture ? 1 : 0);
        glUniform1i(samplerLocation, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(vertexArray);
        // The null pointer is an offset of 0 into the index buffer that the vertex array holds.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(drawnIndexCount), GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        glUseProgram(0);
    }
    if (swap)
        SwapBuffers();
    return true;
}

// Draws without swapping, because the back buffer's content is undefined once it has been swapped.
// When no frame can be drawn, the picture passed in is left untouched.
bool TerrainCanvas::ReadFrame(TerrainPicture& frame) {
    if (!RenderFrame(false))
        return false;
    const wxSize size = PixelSize();
    std::vector<uint8_t> bottomUp(static_cast<size_t>(size.x) * size.y * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t rowBytes = static_cast<size_t>(size.x) * 3;
    frame.Width = size.x;
    frame.Height = size.y;
    frame.Rgb.resize(bottomUp.size());
    // OpenGL returns the bottom row first. With 3 rows, row 0 of the picture is copied from row 2,
    // row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < size.y; ++y)
        std::copy_n(bottomUp.data() + static_cast<size_t>(size.y - 1 - y) * rowBytes, rowBytes,
                    frame.Rgb.data() + static_cast<size_t>(y) * rowBytes);
    // The frame read is also the one shown.
    SwapBuffers();
    return glGetError() == GL_NO_ERROR;
}

void TerrainCanvas::OnPaint(wxPaintEvent&) {
    // Has to exist even though nothing draws through it; on some platforms the window otherwise
    // stays invalid and is painted again without end.
    wxPaintDC dc(this);
    RenderFrame(true);
}

void TerrainCanvas::OnSize(wxSizeEvent& event) {
    // As on the first show: the initial orientation for the new size.
    ResetView();
    Refresh(false);
    event.Skip();
}

void TerrainCanvas::OnMouse(wxMouseEvent& event) {
    // Event positions are in logical pixels and have to be scaled like PixelSize.
    const wxPoint p = event.GetPosition() * GetContentScaleFactor();
    bool handled = false;
    if (event.LeftDown()) {
        if (!HasCapture())
            CaptureMouse();
        handled = arcBall.LeftDown(p.x, p.y);
    } else if (event.LeftUp()) {
        handled = arcBall.LeftUp();
    } else if (event.MiddleDown() || event.RightDown()) {
        if (!HasCapture())
            CaptureMouse();
        handled = arcBall.OtherDown(p.x, p.y);
    } else if (event.Moving() || event.Dragging()) {
        handled = arcBall.Move(p.x, p.y, event.LeftIsDown(), event.MiddleIsDown(), event.RightIsDown());
    }
    // The capture is held until the last button is up. If left and right are both down and left is
    // released, the drag goes on with right, even outside the window.
    if (HasCapture() && !event.LeftIsDown() && !event.MiddleIsDown() && !event.RightIsDown())
        ReleaseMouse();
    if (handled)
        Refresh(false);
    // Skipped so that default handling, such as taking the focus on a click, still takes place.
    event.Skip();
}
