// The 3-D view without a display: decimation, the mesh's vertices, faces, holes, normals and
// sphere, the light, the arcball and camera, and the options page's rules.

#include "Quenlor6/themes/TerrainView.h"
#include "Quenlor6/themes/TerrainMesh.h"
#include "Quenlor6/themes/TerrainOptions.h"

#include "ThemeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float Eps = 1e-4f;
const float Half = std::sqrt(0.5f);

void ExpectVec(const Vec3& v, float x, float y, float z, float eps = Eps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

Vec3 PositionOf(const TerrainVertex& v) {
    return {v.Position[0], v.Position[1], v.Position[2]};
}

// A source over the whole grid; cells 10 units apart from (0, 0) to the north-east.
TerrainSource WholeGrid(const CTheme& theme, double legendMin = 100, double legendMax = 200) {
    TerrainSource source;
    source.Elevation = &theme;
    source.Rect = {0, 0, theme.Columns - 1, theme.Rows - 1};
    source.West = 0;
    source.South = 0;
    source.East = 10.0 * (theme.Columns - 1);
    source.North = 10.0 * (theme.Rows - 1);
    source.LegendMin = legendMin;
    source.LegendMax = legendMax;
    return source;
}

} // namespace

TEST(TerrainDecimation, KeepsVerticesAndFacesWithinTheLimit) {
    struct Case {
        uint32_t rows, columns, rowStep, columnStep, meshRows, meshColumns;
    };
    const Case cases[] = {
        {1000, 1000, 2, 1, 500, 1000}, {1200, 1500, 2, 2, 600, 750}, {2000, 2000, 3, 3, 666, 666},
        {300, 400, 1, 1, 300, 400},    {1, 5, 1, 1, 1, 5},           {5, 1, 1, 1, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        const TerrainDecimation d = DecimateTerrain(c.rows, c.columns, TerrainVertexLimit);
        EXPECT_EQ(d.RowStep, c.rowStep);
        EXPECT_EQ(d.ColumnStep, c.columnStep);
        EXPECT_EQ(d.MeshRows, c.meshRows);
        EXPECT_EQ(d.MeshColumns, c.meshColumns);
    }
    // 2000 x 2000 draws 884,450 triangles.
    EXPECT_EQ(2u * (666 - 1) * (666 - 1), 884450u);
}

TEST(TerrainDecimation, AHugeAreaDoesNotWrapRound) {
    // 70000 x 70000 cells overflow 32-bit products; the mesh must still fit the limit.
    const TerrainDecimation d = DecimateTerrain(70000, 70000, TerrainVertexLimit);
    EXPECT_LE(uint64_t{d.MeshRows} * d.MeshColumns, uint64_t{TerrainVertexLimit});
    EXPECT_GT(d.MeshRows, 100u);
    EXPECT_GT(d.MeshColumns, 100u);
}

TEST(TerrainMesh, VerticesUvsAndFacesOfAThreeByTwoGrid) {
    ScopedThemeFolder folder;
    // Two rows (north first), three columns.
    auto theme = MakeGrid(2, 3, {100, 110, 120, 130, 140, 150});
    TerrainMesh mesh;
    mesh.Build(WholeGrid(*theme));
    ASSERT_EQ(mesh.MeshRows, 2u);
    ASSERT_EQ(mesh.MeshColumns, 3u);
    ASSERT_EQ(mesh.Vertices.size(), 6u);

    // Column by column; x east from -10, y = h - 150, z south (north row first at 5).
    struct Expected {
        float x, y, z, u, v;
    };
    const Expected expected[] = {{-10, -50, 5, 0, 0},   {-10, -20, 15, 0, 1}, {0, -40, 5, 0.5f, 0},
                                 {0, -10, 15, 0.5f, 1}, {10, -30, 5, 1, 0},   {10, 0, 15, 1, 1}};
    for (size_t n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        ExpectVec(PositionOf(mesh.Vertices[n]), expected[n].x, expected[n].y, expected[n].z);
        EXPECT_FLOAT_EQ(mesh.Vertices[n].Uv[0], expected[n].u);
        EXPECT_FLOAT_EQ(mesh.Vertices[n].Uv[1], expected[n].v);
    }
    EXPECT_EQ(mesh.Faces, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
    EXPECT_EQ(mesh.Attributes, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(mesh.DrawnIndices(), mesh.Faces);

    // Exaggeration scales heights and the legend's middle alike.
    TerrainSource doubled = WholeGrid(*theme);
    doubled.Exaggeration = 2;
    mesh.Build(doubled);
    EXPECT_FLOAT_EQ(mesh.Vertices[0].Position[1], -100.0f);
    EXPECT_FLOAT_EQ(mesh.Vertices[5].Position[1], 0.0f);
}

TEST(TerrainMesh, ACellWithoutElevationLeavesAHole) {
    ScopedThemeFolder folder;
    // A flat 3 x 3 plane whose centre has no elevation.
    auto theme = MakeGrid(3, 3, {500, 500, 500, 500, -9999, 500, 500, 500, 500});
    TerrainMesh mesh;
    mesh.Build(WholeGrid(*theme, 500, 500));
    ASSERT_EQ(mesh.FaceCount(), 8u);
    EXPECT_EQ(mesh.Attributes, (std::vector<uint8_t>{0, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(mesh.DrawnIndices(), (std::vector<uint32_t>{0, 1, 3, 5, 8, 7}));

    // The hole tilts no normal and does not widen the sphere: the plane's corners are 14.1 from
    // its middle.
    for (size_t n = 0; n < mesh.Vertices.size(); ++n) {
        if (n == 4)
            continue;
        SCOPED_TRACE(n);
        const TerrainVertex& v = mesh.Vertices[n];
        ExpectVec({v.Normal[0], v.Normal[1], v.Normal[2]}, 0, 1, 0);
    }
    EXPECT_NEAR(mesh.Radius, std::sqrt(200.0f), 0.01f);
    EXPECT_FLOAT_EQ(mesh.Centre.y, 0.0f);
}

TEST(TerrainMesh, NormalsFollowTheSlopeAndTheSphereHoldsTheSurface) {
    ScopedThemeFolder folder;
    // Rising 10 per 10 units to the east: normals lean west at 45 degrees.
    auto theme = MakeGrid(3, 3, {0, 10, 20, 0, 10, 20, 0, 10, 20});
    TerrainMesh mesh;
    mesh.Build(WholeGrid(*theme, 0, 20));
    for (const TerrainVertex& v : mesh.Vertices)
        ExpectVec({v.Normal[0], v.Normal[1], v.Normal[2]}, -Half, Half, 0);
    for (const TerrainVertex& v : mesh.Vertices)
        EXPECT_LE((PositionOf(v) - Vec3{mesh.Centre.x, 0, mesh.Centre.z}).Length(), mesh.Radius + 0.01f);
}

TEST(TerrainMesh, AnAreaOneCellWideOrHighHasNoFaces) {
    ScopedThemeFolder folder;
    auto theme = MakeGrid(5, 5, std::vector<float>(25, 300));
    for (const CellRect rect : {CellRect{2, 0, 2, 4}, CellRect{0, 3, 4, 3}}) {
        TerrainSource source = WholeGrid(*theme);
        source.Rect = rect;
        TerrainMesh mesh;
        mesh.Build(source);
        EXPECT_EQ(mesh.Vertices.size(), 5u);
        EXPECT_EQ(mesh.FaceCount(), 0u);
        EXPECT_TRUE(mesh.DrawnIndices().empty());
        for (const TerrainVertex& v : mesh.Vertices)
            for (float f : v.Position)
                EXPECT_TRUE(std::isfinite(f));
        EXPECT_GT(mesh.Radius, 0.0f);
    }
    // No elevation theme: an empty mesh.
    TerrainMesh empty;
    empty.Build(TerrainSource{});
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(TerrainLight, ComesFromTheAzimuthAndInclination) {
    // Azimuth 315 (north-west), 75 degrees up: the light travels down towards the south-east.
    const Vec3 d = TerrainLightDirection(315, 75);
    ExpectVec(d, 0.183013f, -0.965926f, 0.183013f);
    // From due east at the horizon it travels west.
    ExpectVec(TerrainLightDirection(90, 0), -1, 0, 0);
    // Straight overhead it falls straight down.
    ExpectVec(TerrainLightDirection(0, 90), 0, -1, 0);
}

TEST(TerrainArcBall, AQuarterTurnDragTurnsTheFrontToTheRight) {
    TerrainArcBall ball;
    ball.Reset();
    ball.SetWindow(200, 100);
    ExpectVec(ball.ScreenToVector(100, 50), 0, 0, 1);
    ExpectVec(ball.ScreenToVector(0, 50), 1, 0, 0);    // x grows to the left
    ExpectVec(ball.ScreenToVector(100, 100), 0, 1, 0); // y grows downwards

    // From the middle to the right edge: a quarter turn about the vertical axis.
    EXPECT_TRUE(ball.LeftDown(100, 50));
    EXPECT_TRUE(ball.Move(200, 50, true, false, false));
    const Quaternion q = ball.Orientation();
    EXPECT_NEAR(q.x, 0, Eps);
    EXPECT_NEAR(q.y, -Half, Eps);
    EXPECT_NEAR(q.z, 0, Eps);
    EXPECT_NEAR(q.w, Half, Eps);
    EXPECT_TRUE(ball.LeftUp());
    // A move without a button changes nothing.
    ball.Move(0, 0, false, false, false);
    EXPECT_NEAR(ball.Orientation().y, -Half, Eps);

    // The point nearest the camera (south, +z in GL) swings to the right (east).
    const TerrainMatrices m = MakeTerrainMatrices({}, 1, ball, 200, 100);
    ExpectVec(m.World.TransformPoint({0, 0, 1}), 1, 0, 0);
}

TEST(TerrainArcBall, DragsFollowTheOrientationAtThePress) {
    TerrainArcBall ball;
    ball.Reset();
    ball.SetWindow(100, 100);
    ball.SetOrientation(Quaternion::FromAxisAngle({1, 0, 0}, TerrainInitialTurnRadians));
    // The initial view lifts the northern edge (GL -z) and tilts it away.
    const TerrainMatrices initial = MakeTerrainMatrices({}, 1, ball, 100, 100);
    ExpectVec(initial.World.TransformPoint({0, 0, -1}), 0, Half, -Half);

    const Quaternion start = ball.Orientation();
    ball.LeftDown(50, 50);
    ball.Move(100, 50, true, false, false);
    const Quaternion turn = TerrainArcBall::FromBallPoints({0, 0, 1}, {-1, 0, 0});
    const Quaternion expected = turn * start;
    EXPECT_NEAR(ball.Orientation().x, expected.x, Eps);
    EXPECT_NEAR(ball.Orientation().y, expected.y, Eps);
    EXPECT_NEAR(ball.Orientation().z, expected.z, Eps);
    EXPECT_NEAR(ball.Orientation().w, expected.w, Eps);
}

TEST(TerrainArcBall, PansAndMovesAlongTheViewingAxis) {
    TerrainArcBall ball;
    ball.Reset();
    ball.SetWindow(200, 100);
    ball.SetTranslationRadius(10);
    // Middle button: 50 pixels right and 20 down.
    ball.OtherDown(100, 50);
    ball.Move(150, 70, false, true, false);
    ExpectVec(ball.Translation(), 5, -4, 0);
    // Right button: 20 pixels down comes towards the camera.
    ball.OtherDown(100, 50);
    ball.Move(100, 70, false, false, true);
    ExpectVec(ball.Translation(), 5, -4, -10);
    const TerrainMatrices m = MakeTerrainMatrices({}, 1, ball, 200, 100);
    ExpectVec(m.World.TransformPoint({0, 0, 0}), 5, -4, 10);
}

TEST(TerrainCamera, FramesTheSphereWithAFortyFiveDegreeField) {
    TerrainArcBall ball;
    ball.Reset();
    const float radius = 100;
    const TerrainMatrices m = MakeTerrainMatrices({30, 0, -20}, radius, ball, 400, 200);
    // The centre lands in the middle of the picture, 3 radii away.
    const Vec3 eye = m.View.TransformPoint(m.World.TransformPoint({30, 0, -20}));
    ExpectVec(eye, 0, 0, -300);
    const Vec3 clip = m.Projection.TransformPoint(eye);
    ExpectVec(clip, 0, 0, clip.z);
    // The near and far planes map to -1 and 1.
    EXPECT_NEAR(m.Projection.TransformPoint({0, 0, -radius / 64}).z, -1, 1e-3);
    EXPECT_NEAR(m.Projection.TransformPoint({0, 0, -radius * 200}).z, 1, 1e-3);
    // A point at 22.5 degrees above the axis is on the top edge; the aspect widens x.
    const float t = std::tan(0.3926991f);
    EXPECT_NEAR(m.Projection.TransformPoint({0, 300 * t, -300}).y, 1, 1e-4);
    EXPECT_NEAR(m.Projection.TransformPoint({600 * t, 0, -300}).x, 1, 1e-4);
}

namespace {

class RecordingTarget : public TerrainOptionsTarget {
public:
    std::vector<std::string> calls;
    TerrainViewSettings settings;
    double vector = 0;

    void SetExaggeration(float value) override {
        calls.push_back("exaggeration");
        settings.Exaggeration = value;
    }
    void SetAmbientColor(uint32_t rgb) override {
        calls.push_back("ambient");
        settings.AmbientColor = rgb;
    }
    void SetBackgroundColor(uint32_t rgb) override {
        calls.push_back("background");
        settings.BackgroundColor = rgb;
    }
    void SetTextureDensity(double value) override {
        calls.push_back("density");
        settings.TextureDensity = value;
    }
    void SetVectorExaggeration(double value) override {
        calls.push_back("vector");
        vector = value;
    }
    void SetAzimuth(float value) override {
        calls.push_back("azimuth");
        settings.Azimuth = value;
    }
    void SetInclination(float value) override {
        calls.push_back("inclination");
        settings.Inclination = value;
    }
    void RestoreDeviceObjects() override { calls.push_back("restore"); }
};

} // namespace

TEST(TerrainOptions, OpensWithTheWindowsSettings) {
    const TerrainOptionsValues v =
        TerrainOptionsRules::Load(TerrainViewSettings{}, 1.0, {1000000, 500, 1000, true});
    EXPECT_EQ(v.Exaggeration, "1");
    EXPECT_EQ(v.Azimuth, "315");
    EXPECT_EQ(v.Inclination, "75");
    EXPECT_EQ(v.BackgroundSwatch, 0xFFB5B5u); // red and blue swapped
    EXPECT_EQ(v.AmbientSwatch, 0x444444u);
    EXPECT_EQ(v.DensityPosition, 400);
    EXPECT_EQ(v.VectorPosition, 100);
    EXPECT_EQ(v.MaxVertices, "1000000");
    EXPECT_EQ(v.Rows, "500");
    EXPECT_EQ(v.Columns, "1000");
    EXPECT_EQ(v.Indices32, "true");
    // A factor the page applied shows back the same position.
    EXPECT_EQ(TerrainOptionsRules::Load({}, 0.29, {}).VectorPosition, 29);
    EXPECT_EQ(TerrainOptionsRules::Load({}, 2.5, {}).VectorPosition, 250);
}

TEST(TerrainOptions, ApplyWritesInOrderAndSwapsColoursBack) {
    TerrainOptionsValues v = TerrainOptionsRules::Load(TerrainViewSettings{}, 1.0, {});
    v.Exaggeration = "2.50";
    v.Azimuth = "90";
    v.Inclination = "30";
    v.BackgroundSwatch = 0x00112233; // COLORREF: red 0x33, blue 0x11
    v.AmbientSwatch = 0x00AABBCC;
    v.DensityPosition = 250;
    v.VectorPosition = 250;
    RecordingTarget target;
    EXPECT_TRUE(TerrainOptionsRules::Apply(v, 1.0f, target));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"exaggeration", "ambient", "background", "density",
                                                      "vector", "azimuth", "inclination", "restore"}));
    EXPECT_FLOAT_EQ(target.settings.Exaggeration, 2.5f);
    EXPECT_EQ(target.settings.BackgroundColor, 0x332211u);
    EXPECT_EQ(target.settings.AmbientColor, 0xCCBBAAu);
    EXPECT_DOUBLE_EQ(target.settings.TextureDensity, 2.5);
    EXPECT_DOUBLE_EQ(target.vector, 2.5);
    EXPECT_FLOAT_EQ(target.settings.Azimuth, 90);
    EXPECT_FLOAT_EQ(target.settings.Inclination, 30);
}

TEST(TerrainOptions, TextThatIsNoNumberStillApplies) {
    TerrainOptionsValues v = TerrainOptionsRules::Load(TerrainViewSettings{}, 1.0, {});
    v.Exaggeration = "lots";
    v.Azimuth = "12x";
    v.Inclination = "up";
    RecordingTarget target;
    EXPECT_FALSE(TerrainOptionsRules::Apply(v, 3.0f, target));
    EXPECT_EQ(target.calls.size(), 8u);
    EXPECT_FLOAT_EQ(target.settings.Exaggeration, 3.0f); // the last valid value
    EXPECT_FLOAT_EQ(target.settings.Azimuth, 12.0f);
    EXPECT_FLOAT_EQ(target.settings.Inclination, 0.0f);
}
