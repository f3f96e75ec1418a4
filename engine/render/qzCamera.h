// The camera every render layer draws through: projection, view, their product and the frustum built
// from it, eye position, near and far distances and look direction. Conventions: matrices are row-major
// and applied to column vectors, view space is left-handed (+z into the screen), depth runs 0 (near) to
// 1 (far); one world unit is 64 pixels of the back buffer.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/render/qzFrustum.h"

class qzCamera {
public:
    static constexpr uint32_t kClassHash = 0x2a38dc99u;
    static constexpr float kPixelsPerUnit = 64.0f;
    // The projection is pulled by this much of a pixel so that texels land on pixel centres.
    static constexpr float kPixelOffset = 0.49f;

    qzCamera();
    virtual ~qzCamera() = default;
    qzCamera(const qzCamera&) = default;
    qzCamera& operator=(const qzCamera&) = default;

    // Once per frame; nothing in the base.
    virtual void Update(float step);
    virtual const Matrix4& ViewMatrix() const { return view; }

    // The projection is orthographic exactly when its [3][3] is 1 (perspective has 0 there).
    bool IsOrthographic() const { return projection.m[3][3] == 1.0f; }

    // Before culling, every frame: view-projection := P' x view, with P' the projection pulled by
    // kPixelOffset of a pixel of the window, then the frustum from the view-projection. A window size of
    // 0 gives no pull.
    void UpdateMatrices(uint32_t windowWidth, uint32_t windowHeight);
    // The same over the render device's window size (1920 x 1080 before there is a device).
    void UpdateMatrices();

    // The projection with its depth term moved so that an object at view distance d gets the depth of
    // distance d + bias while its screen position stays (d: the length of position in view space).
    // Positions where d or d + bias is 0 get the projection unchanged.
    Matrix4 DepthBiasedProjection(float bias, const Vec3& position) const;
    // The depth-biased projection x the view.
    Matrix4 DepthBiasedViewProjection(float bias, const Vec3& position) const;

    qzFrustum frustum;
    Matrix4 projection;
    Matrix4 view;
    Matrix4 viewProjection;
    Matrix4 extra; // identity; not computed here
    Vec3 eye;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    Vec3 look;
};

// The view cone of a perspective camera, for streaming what lies in view: apex, unit axis, the axis
// divided by the sine of the half angle, and the cosine of the half angle.
struct ViewCone {
    Vec3 apex;
    Vec3 axis;
    Vec3 axisOverSine;
    float cosine = 0.0f;

    // The camera's vertical and horizontal half fields of view (the horizontal over the back buffer's
    // aspect) combined and widened by widen, the apex pulled back along the axis by pullBack / sine.
    // An orthographic camera leaves out as it is.
    static void Build(const qzCamera& camera, float widen, float pullBack, ViewCone* out);
};

// (back-buffer width, height, 0) in pixels, or (1920, 1080, 0) while there is no device or it has no
// back-buffer size yet.
Vec3 ScreenSize();
// A point in -1..1 over the back buffer to world units: centred, y up, z 0.
Vec3 ScreenToWorld(float nx, float ny, float nz);
// The pointer position normalised over the window's client area ((-1, 1) top left) to world units,
// corrected for a window whose aspect differs from the back buffer's (the picture is letterboxed): the
// coordinate across the bars is scaled to the picture and clamped to its edge.
Vec3 MouseToWorld(float pointerX, float pointerY, float windowWidth, float windowHeight,
                  float backBufferWidth, float backBufferHeight);
// The same for the input manager's pointer, the main window's client area and the back buffer.
Vec3 MouseToWorld();
