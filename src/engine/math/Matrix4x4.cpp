/*
 * Builds and applies 4x4 transforms for column vectors: rotation, translation, scale, projection,
 * inverse and products. The factories fill a matrix that starts as all zeros or as the identity,
 * so they write just the elements that differ. Code indexing m directly counts down the columns,
 * which puts the translation in m[12] to m[14]; the (row, column) accessor reaches the same
 * storage. Both determinant() and inverse() start from one set of 2x2 sub-determinants. In a
 * product a * b, b acts on the vector first.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

Matrix4x4 Matrix4x4::identity() {
    Matrix4x4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

// Expects a unit quaternion, since nothing here divides by its length; another length would bring
// in scale and shear. For 90 degrees about y, y and w are both about 0.7071, so r(0, 2) is 1, r(2,
// 0) is -1 and +z turns into +x.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4x4 r = identity();
    r(0, 0) = 1.0f - 2.0f * (y * y + z * z);
    r(0, 1) = 2.0f * (x * y - w * z);
    r(0, 2) = 2.0f * (x * z + w * y);
    r(1, 0) = 2.0f * (x * y + w * z);
    r(1, 1) = 1.0f - 2.0f * (x * x + z * z);
    r(1, 2) = 2.0f * (y * z - w * x);
    r(2, 0) = 2.0f * (x * z - w * y);
    r(2, 1) = 2.0f * (y * z + w * x);
    r(2, 2) = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) {
    Matrix4x4 r = identity();
    r.m[12] = v.x;
    r.m[13] = v.y;
    r.m[14] = v.z;
    return r;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& v) {
    // This starts from zeros, not the identity, so m[15] has to be set below to keep w at 1 for
    // points.
    Matrix4x4 r;
    r.m[0] = v.x;
    r.m[5] = v.y;
    r.m[10] = v.z;
    r.m[15] = 1.0f;
    return r;
}

// Gives the same matrix as Translate * Rotate * Scale without the two full products. Scaling on
// the right multiplies whole columns, so column 0 takes scale.x, column 1 scale.y and column 2
// scale.z.
Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation,
                         const Vector3& scale) {
    Matrix4x4 r = Rotate(rotation);
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= scale.x;
        r(row, 1) *= scale.y;
        r(row, 2) *= scale.z;
    }
    // The translation goes in after the scaling loop and outside the columns it touches, so
    // position is not scaled.
    r.m[12] = position.x;
    r.m[13] = position.y;
    r.m[14] = position.z;
    return r;
}

// Needs a non-zero aspect and zNear different from zFar, as both are divided by. A field of view
// of 90 degrees gives f = 1 / tan(45 degrees) = 1.
Matrix4x4 Matrix4x4::Perspective(float fieldOfView, float aspect, float zNear, float zFar) {
    float f = 1.0f / std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    r(2, 2) = (zFar + zNear) / (zFar - zNear);
    r(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    // Copies view-space z into w, so the later division by w shrinks distant points. With near 1
    // and far 3, row 2 is 2z - 3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1.
    r(3, 2) = 1.0f;
    return r;
}

// Maps each range linearly to -1..1 and leaves w at 1, so size does not depend on depth. With left
// 0 and right 800 the x scale is 0.0025 and the offset -1, which sends 0 to -1 and 800 to 1.
// Opposite edges must differ.
Matrix4x4 Matrix4x4::Orthographic(float left, float right, float bottom, float top, float zNear,
                                  float zFar) {
    Matrix4x4 r = identity();
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = 2.0f / (zFar - zNear);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            r(row, col) = (*this)(col, row);
        }
    }
    return r;
}

namespace {

// The twelve 2x2 sub-determinants both the determinant and the inverse are built from.
struct SubDeterminants {
    // Entries 0 to 5 come from columns 0 and 1, entries 6 to 11 from columns 2 and 3. Entry i and
    // entry 11 - i cover complementary row pairs, which is why determinant() multiplies them
    // together.
    float b[12];
    explicit SubDeterminants(const float* a) {
        b[0] = a[0] * a[5] - a[1] * a[4];
        b[1] = a[0] * a[6] - a[2] * a[4];
        b[2] = a[0] * a[7] - a[3] * a[4];
        b[3] = a[1] * a[6] - a[2] * a[5];
        b[4] = a[1] * a[7] - a[3] * a[5];
        b[5] = a[2] * a[7] - a[3] * a[6];
        b[6] = a[8] * a[13] - a[9] * a[12];
        b[7] = a[8] * a[14] - a[10] * a[12];
        b[8] = a[8] * a[15] - a[11] * a[12];
        b[9] = a[9] * a[14] - a[10] * a[13];
        b[10] = a[9] * a[15] - a[11] * a[13];
        b[11] = a[10] * a[15] - a[11] * a[14];
    }
    float determinant() const {
        return b[0] * b[11] - b[1] * b[10] + b[2] * b[9] + b[3] * b[8] - b[4] * b[7] + b[5] * b[6];
    }
};

}  // namespace

float Matrix4x4::determinant() const {
    return SubDeterminants(m).determinant();
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactor expansion by 2x2 sub-determinants; a singular matrix gives the zero matrix.
    const float* a = m;
    const SubDeterminants sub(m);
    const float* b = sub.b;
    const float det = sub.determinant();
    Matrix4x4 r;
    // Only an exact zero counts as singular. A uniform scale of 0.001 has a determinant of just
    // 1e-9 yet inverts well, so a coarse threshold here would reject usable matrices.
    if (det == 0.0f || !std::isfinite(det)) {
        return r;
    }
    const float inv = 1.0f / det;
    // Each element is a signed 3x3 cofactor, already transposed, divided by the determinant. For a
    // uniform scale of 2, det is 8 and b[11] is 2, so m[0] = 2 * 2 / 8 = 0.5.
    r.m[0] = (a[5] * b[11] - a[6] * b[10] + a[7] * b[9]) * inv;
    r.m[1] = (a[2] * b[10] - a[1] * b[11] - a[3] * b[9]) * inv;
    r.m[2] = (a[13] * b[5] - a[14] * b[4] + a[15] * b[3]) * inv;
    r.m[3] = (a[10] * b[4] - a[9] * b[5] - a[11] * b[3]) * inv;
    r.m[4] = (a[6] * b[8] - a[4] * b[11] - a[7] * b[7]) * inv;
    r.m[5] = (a[0] * b[11] - a[2] * b[8] + a[3] * b[7]) * inv;
    r.m[6] = (a[14] * b[2] - a[12] * b[5] - a[15] * b[1]) * inv;
    r.m[7] = (a[8] * b[5] - a[10] * b[2] + a[11] * b[1]) * inv;
    r.m[8] = (a[4] * b[10] - a[5] * b[8] + a[7] * b[6]) * inv;
    r.m[9] = (a[1] * b[8] - a[0] * b[10] - a[3] * b[6]) * inv;
    r.m[10] = (a[12] * b[4] - a[13] * b[2] + a[15] * b[0]) * inv;
    r.m[11] = (a[9] * b[2] - a[8] * b[4] - a[11] * b[0]) * inv;
    r.m[12] = (a[5] * b[7] - a[4] * b[9] - a[6] * b[6]) * inv;
    r.m[13] = (a[0] * b[9] - a[1] * b[7] + a[2] * b[6]) * inv;
    r.m[14] = (a[13] * b[1] - a[12] * b[3] - a[14] * b[0]) * inv;
    r.m[15] = (a[8] * b[3] - a[9] * b[1] + a[10] * b[0]) * inv;
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    const Matrix4x4& a = *this;
    float x = a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3);
    float y = a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3);
    float z = a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3);
    float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
    // A point with w of 0 has no finite image; it comes back as the zero vector instead of
    // dividing by zero.
    float inv = w != 0.0f ? 1.0f / w : 0.0f;
    return {x * inv, y * inv, z * inv};
}

// Skips row 3, so it agrees with MultiplyPoint only where that row is (0, 0, 0, 1), as in a matrix
// from TRS. Use MultiplyPoint for perspective matrices.
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

// The sums go into a separate result, so assigning the product back to one of its operands works.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) {
                s += a(row, k) * b(k, col);
            }
            r(row, col) = s;
        }
    }
    return r;
}

// Keeps w as computed and leaves the perspective division to the caller. An input w of 1 picks up
// the translation, and 0 ignores it.
Vector4 operator*(const Matrix4x4& a, const Vector4& v) {
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

// The tolerance is absolute for each element. Around 1000, neighbouring floats are already about
// 6e-5 apart, so large translations must match exactly. Closeness does not carry over from one
// pair to the next, so this is no basis for hashing or grouping.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a.m[i] - b.m[i]) > 1e-5f) {
            return false;
        }
    }
    return true;
}

}  // namespace engine
