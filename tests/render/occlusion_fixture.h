// A small screen, camera and model builder shared by the occlusion, sky and flare tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/framebuffer.h"
#include "content/resources.h"
#include "render/camera.h"
#include "render/occlusion.h"
#include "render/render.h"

// Owns the framebuffer and DepthBuffer storage and points the globals at it.
struct TestScreen {
    std::vector<u16> pixels;
    std::vector<f32> depth;

    void Open(i32 width, i32 height) {
        pixels.assign((size_t)width * height, 0);
        depth.assign((size_t)width * height, 0.0f);
        Framebuffer = pixels.data();
        FramebufferWidth = width;
        FramebufferHeight = height;
        DepthBuffer = depth.data();
        InitOcclusion();
    }
    void Close() {
        Framebuffer = nullptr;
        DepthBuffer = nullptr;
    }
    u16& At(i32 x, i32 y) { return pixels[(size_t)y * FramebufferWidth + x]; }
};

// The frame's camera for the current framebuffer size, built the way the frame builds it.
inline void AimCamera(f32 x, f32 y, f32 z, f32 yaw, f32 pitch, f32 focal = 1.0f) {
    f32 w = (f32)FramebufferWidth, h = (f32)FramebufferHeight;
    Camera = {};
    Camera.position[0] = Camera.pose.position[0] = x;
    Camera.position[1] = Camera.pose.position[1] = y;
    Camera.position[2] = Camera.pose.position[2] = z;
    Camera.pose.sinYaw = sinf(yaw);
    Camera.pose.cosYaw = cosf(yaw);
    Camera.pose.sinPitch = sinf(pitch);
    Camera.pose.cosPitch = cosf(pitch);
    Camera.scale = w < h ? w : h;
    Camera.xOffset = (w - Camera.scale) * 0.5f;
    Camera.yOffset = (h - Camera.scale) * 0.5f;
    Camera.aspectX = w / h > 1.0f ? w / h : 1.0f;
    Camera.aspectY = 1.0f / (w / h) > 1.0f ? 1.0f / (w / h) : 1.0f;
    Camera.focal = focal;
}

inline Pose PoseAt(f32 x, f32 y, f32 z, f32 yaw = 0.0f) {
    Pose p = {};
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    p.sinYaw = sinf(yaw);
    p.cosYaw = cosf(yaw);
    p.sinPitch = 0.0f;
    p.cosPitch = 1.0f;
    return p;
}

// A model made only of occluder quads; the storage stays with the builder.
struct OccluderModel {
    std::vector<f32> positions;
    std::vector<i32> triangles;
    std::vector<f32> normals;
    std::vector<f32> uvs;
    ModelOccluder range = {};
    ModelSubset subset = {};
    ResourceHandle handle = -1;

    // A quad facing the camera (normal toward -z) at depth z, from (x0, y0) to (x1, y1),
    // wound to be drawn, or the other way round when reversed.
    void AddQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, bool reversed = false) {
        i32 base = (i32)positions.size() / 3;
        f32 corners[4][3] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        for (auto& c : corners) positions.insert(positions.end(), c, c + 3);
        i32 order[6] = {0, 3, 2, 0, 2, 1};
        if (reversed) std::swap(order[1], order[2]), std::swap(order[4], order[5]);
        for (i32 k : order) triangles.push_back(base + k);
    }
    // Registers the model; handle 0 stays the empty model, as at start-up. Its triangles are
    // all occluders, and also drawn with the texture when one is given.
    ResourceHandle Register(ResourceHandle texture = -1) {
        if (Models.count == 0) AllocateModel();
        handle = AllocateModel();
        Model* m = &Models.records[handle];
        m->pointCount = (i32)positions.size() / 3;
        m->positions = positions.data();
        m->triangleCount = (i32)triangles.size() / 3;
        m->triangles = triangles.data();
        range.firstTriangle = 0;
        range.endTriangle = m->triangleCount;
        m->occluderCount = 1;
        m->occluders = &range;
        normals.assign(positions.size(), 0.0f);
        uvs.assign(positions.size() / 3 * 2, 0.0f);
        m->normals = normals.data();
        m->uvs = uvs.data();
        for (i32 k = 0; k < 3; k++) {
            m->boxMin[k] = 3.4028235e38f;
            m->boxMax[k] = -3.4028235e38f;
        }
        for (size_t i = 0; i < positions.size(); i++) {
            i32 k = (i32)(i % 3);
            m->boxMin[k] = std::min(m->boxMin[k], positions[i]);
            m->boxMax[k] = std::max(m->boxMax[k], positions[i]);
        }
        if (texture >= 0) {
            subset = {0, m->triangleCount, texture};
            m->subsetCount = 1;
            m->subsets = &subset;
        }
        return handle;
    }
};
