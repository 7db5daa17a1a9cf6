/*
 * Builds and combines rotations and translations and applies them to points. An axis and angle
 * become a Quaternion, quaternions are multiplied to chain rotations, and Mat4::Rotation turns the
 * result into a matrix that can be multiplied with others. In both kinds of product the right-hand
 * operand acts first. Nothing renormalizes a quaternion along the way, so callers that keep
 * multiplying into the same one have to hold it at unit length themselves.
 */
#pragma once
// Small vector, quaternion and matrix types for the 3-D view. Matrices are column-major as OpenGL
// takes them and act on column vectors.

#include <array>
#include <cmath>

struct Vec3 {
    float x = 0, y = 0, z = 0;

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // A zero vector stays zero.
    Vec3 Normalized() const {
        // A NaN length also fails the test below and gives the zero vector.
        const float length = Length();
        return length > 0 ? Vec3{x / length, y / length, z / length} : Vec3{};
    }
};

inline float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The order of the arguments sets the sign: x cross y is (0, 0, 1), y cross x is (0, 0, -1).
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A rotation: vector part (x, y, z) and scalar part w.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    static Quaternion FromAxisAngle(const Vec3& axis, float radians) {
        // Normalizing lets the axis have any length and keeps the result a unit quaternion. A zero
        // axis leaves x, y and z at 0, which Mat4::Rotation turns into the identity.
        const Vec3 n = axis.Normalized();
        const float s = std::sin(radians / 2);
        return {n.x * s, n.y * s, n.z * s, std::cos(radians / 2)};
    }
};

// Hamilton product: the rotation b followed by a.
inline Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

struct Mat4 {
    // The identity; the translation sits in elements 12 to 14, as At(0, 3) is m[3 * 4 + 0].
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
    float At(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }
    const float* Data() const { return m.data(); }

    static Mat4 Translation(const Vec3& t) {
        Mat4 r;
        r.At(0, 3) = t.x;
        r.At(1, 3) = t.y;
        r.At(2, 3) = t.z;
        return r;
    }
    // Needs a unit quaternion, or the matrix scales and skews as well. For 90 degrees about z, zz
    // and wz are both 0.5, so the first column becomes (0, 1, 0) and x turns onto y.
    static Mat4 Rotation(const Quaternion& q) {
        Mat4 r;
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        r.At(0, 0) = 1 - 2 * (yy + zz);
        r.At(0, 1) = 2 * (xy - wz);
        r.At(0, 2) = 2 * (xz + wy);
        r.At(1, 0) = 2 * (xy + wz);
        r.At(1, 1) = 1 - 2 * (xx + zz);
        r.At(1, 2) = 2 * (yz - wx);
        r.At(2, 0) = 2 * (xz - wy);
        r.At(2, 1) = 2 * (yz + wx);
        r.At(2, 2) = 1 - 2 * (xx + yy);
        return r;
    }
    // Translation(t) * Rotation(q) rotates a point first and then moves it; swapped, the offset
    // would be rotated too.
    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += At(row, k) * o.At(k, column);
                r.At(row, column) = sum;
            }
        return r;
    }
    Vec3 TransformPoint(const Vec3& p) const {
        const float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
        // Divides by w for projection matrices; rotations and translations give w = 1 and are
        // unaffected. At w = 0 the coordinates stay undivided.
        const float s = w != 0 ? 1 / w : 1;
        return {(At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3)) * s,
                (At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3)) * s,
                (At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)) * s};
    }
};
