#pragma once
// How the 3-D view looks at the terrain: the light, the mouse arcball and the world, view and
// projection matrices. Plain math, testable without a display.
//
// The arcball keeps its orientation and translation in the left-handed frame the mouse rules are
// written in (x east, y up, z north, the camera at -z); the matrices turn them into OpenGL's
// right-handed frame (z south) by mirroring z, which leaves the picture unchanged.

#include "Quenlor6/themes/TerrainMath.h"

// Direction the light travels (unit vector, OpenGL frame) for a light standing at the azimuth
// (degrees clockwise from north) and inclination (degrees above the horizon).
Vec3 TerrainLightDirection(float azimuthDegrees, float inclinationDegrees);

class TerrainArcBall {
public:
    // Identity orientation, no translation, no drag.
    void Reset();
    // The window the mouse moves in, and the distance a pan or move across the window covers.
    void SetWindow(int width, int height, float radius = 1.0f);
    void SetTranslationRadius(float radius) { translationRadius = radius; }

    // Mouse input; true when the view changed or may change (the window then repaints).
    bool LeftDown(int x, int y);
    bool LeftUp();
    bool OtherDown(int x, int y); // right or middle button
    bool Move(int x, int y, bool left, bool middle, bool right);
    bool IsDragging() const { return dragging; }

    // Orientation and translation in the left-handed frame.
    const Quaternion& Orientation() const { return orientation; }
    void SetOrientation(const Quaternion& q) { orientation = q; }
    const Vec3& Translation() const { return translation; }

    // A window point on the unit sphere (left-handed frame, x to the left, y down as the mouse
    // rules have them).
    Vec3 ScreenToVector(int x, int y) const;
    // The rotation that takes one unit vector to the other.
    static Quaternion FromBallPoints(const Vec3& from, const Vec3& to);

private:
    int width = 1, height = 1;
    float sphereRadius = 1.0f;
    float translationRadius = 1.0f;
    Quaternion orientation, downOrientation;
    Vec3 downPoint;
    Vec3 translation;
    bool dragging = false;
    int lastX = 0, lastY = 0;
};

// The initial view: a turn of 315 degrees about the x axis, looking down on the terrain at 45
// degrees from the south.
inline constexpr float TerrainInitialTurnRadians = 5.497787f;

struct TerrainMatrices {
    Mat4 World, View, Projection;
};

// World: to the sphere's centre, the arcball's rotation, then its translation. View: from 3 radii
// in front of the centre. Projection: 45 degrees vertical field, planes at radius / 64 and
// radius x 200.
TerrainMatrices MakeTerrainMatrices(const Vec3& centre, float radius, const TerrainArcBall& arcBall,
                                    int width, int height);
