/*
 * Computes the light direction, the mouse-driven rotation and translation, and the matrices for
 * drawing the terrain. A press records a starting state, Move updates orientation or translation
 * from it, and MakeTerrainMatrices reads both and mirrors them through ToGl.
 */
#include "Quenlor6/themes/TerrainView.h"

#include <algorithm>

namespace {

constexpr float RadiansPerDegree = 0.017453292f;
constexpr float FieldOfViewRadians = 0.7853982f; // 45 degrees

// The left-handed frame seen in the right-handed one: z mirrored.
Quaternion ToGl(const Quaternion& q) {
    // Mirroring z reverses the sense of turns about x and y but not about z, hence the signs.
    return {-q.x, -q.y, q.z, q.w};
}
Vec3 ToGl(const Vec3& v) {
    return {v.x, v.y, -v.z};
}

} // namespace

// Azimuth 315 and inclination 75 put the light at about (-0.18, 0.97, -0.18), up in the
// north-west; the result is the opposite vector.
Vec3 TerrainLightDirection(float azimuthDegrees, float inclinationDegrees) {
    const float a = azimuthDegrees * RadiansPerDegree;
    const float b = inclinationDegrees * RadiansPerDegree;
    // Towards the light: east sin a, north cos a, both scaled by the horizontal share.
    const Vec3 towardsLight{std::sin(a) * std::cos(b), std::sin(b), -std::cos(a) * std::cos(b)};
    return (towardsLight * -1.0f).Normalized();
}

void TerrainArcBall::Reset() {
    orientation = downOrientation = Quaternion{};
    translation = {};
    dragging = false;
}

void TerrainArcBall::SetWindow(int newWidth, int newHeight, float radius) {
    // At least 1, because ScreenToVector and Move divide by these sizes.
    width = std::max(newWidth, 1);
    height = std::max(newHeight, 1);
    sphereRadius = radius;
}

Vec3 TerrainArcBall::ScreenToVector(int x, int y) const {
    const float halfWidth = static_cast<float>(width) / 2;
    const float halfHeight = static_cast<float>(height) / 2;
    float sx = (halfWidth - static_cast<float>(x)) / (sphereRadius * halfWidth);
    float sy = (static_cast<float>(y) - halfHeight) / (sphereRadius * halfHeight);
    float sz = 0;
    const float mag = sx * sx + sy * sy;
    // Points outside the ball are pulled to its rim, where z is 0. In a 200 x 100 window with
    // radius 1, (150, 50) lies inside and gives (-0.5, 0, 0.87).
    if (mag > 1.0f) {
        const float scale = 1.0f / std::sqrt(mag);
        sx *= scale;
        sy *= scale;
    } else {
        sz = std::sqrt(1.0f - mag);
    }
    return {sx, sy, sz};
}

Quaternion TerrainArcBall::FromBallPoints(const Vec3& from, const Vec3& to) {
    const Vec3 a = from.Normalized();
    // Using the halfway vector yields the sine and cosine of half the angle, as a quaternion
    // needs, without trigonometry: from x to y, the axis is (0, 0, 0.71) and w is 0.71, a turn of
    // 90 degrees.
    const Vec3 half = (a + to.Normalized()).Normalized();
    const Vec3 axis = Cross(a, half);
    return {axis.x, axis.y, axis.z, Dot(a, half)};
}

bool TerrainArcBall::LeftDown(int x, int y) {
    dragging = true;
    downPoint = ScreenToVector(x, y);
    // Move turns from this saved orientation each time, so rounding does not build up during a
    // drag.
    downOrientation = orientation;
    return true;
}

bool TerrainArcBall::LeftUp() {
    dragging = false;
    return true;
}

bool TerrainArcBall::OtherDown(int x, int y) {
    lastX = x;
    lastY = y;
    return true;
}

bool TerrainArcBall::Move(int x, int y, bool left, bool middle, bool right) {
    if (left && dragging) {
        // The orientation at the press, followed by the turn from the press point to here.
        orientation = FromBallPoints(downPoint, ScreenToVector(x, y)) * downOrientation;
    } else if (middle || right) {
        // Last minus current: 20 pixels to the right in a 200 pixel window with radius 50 give dX
        // = -5, and a pan moves x by +10.
        const float dX = static_cast<float>(lastX - x) * translationRadius / static_cast<float>(width);
        const float dY = static_cast<float>(lastY - y) * translationRadius / static_cast<float>(height);
        if (middle)
            translation += Vec3{-2 * dX, 2 * dY, 0};
        else
            translation += Vec3{0, 0, 5 * dY};
        lastX = x;
        lastY = y;
    }
    return true;
}

TerrainMatrices MakeTerrainMatrices(const Vec3& centre, float radius, const TerrainArcBall& arcBall,
                                    int width, int height) {
    TerrainMatrices m;
    // The rightmost factor acts first, so the terrain turns about its own centre.
    m.World = Mat4::Translation(ToGl(arcBall.Translation())) * Mat4::Rotation(ToGl(arcBall.Orientation())) *
              Mat4::Translation(centre * -1.0f);
    // The world puts the sphere's centre at the origin; the camera looks at it from the south.
    m.View = Mat4::Translation({0, 0, -3 * radius});

    const float aspect = static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1));
    // Both planes scale with the radius, which must be above zero, as Build leaves it.
    const float nearPlane = radius * 0.015625f;
    const float farPlane = radius * 200.0f;
    const float f = 1.0f / std::tan(FieldOfViewRadians / 2);
    Mat4& p = m.Projection;
    p.m.fill(0);
    p.At(0, 0) = f / aspect;
    p.At(1, 1) = f;
    p.At(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    p.At(2, 3) = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    p.At(3, 2) = -1;
    return m;
}
