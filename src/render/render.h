// The renderer's face: the description of a frame that the composition above fills, the
// built-in textures handed over at start-up, the depth storage every pass shares, and the
// 3D part of a frame. The renderer knows nothing of the game: it draws what it is handed.
//
// Owns: the camera and projection, the rasterizer (and its AVX2 spans), the screen bands,
// lighting and the look-up tables, model drawing and skinning, the sky, flares, the
// visible areas and portals, the occlusion buffer, 2D lines, rectangles and text.
// Includes: base, platform, core and content. Never audio, dialogue, game, view or app:
// what a frame shows arrives in a FrameDescription, the built-in textures in Assets.
// Entry points: RenderStartup (game start-up), DrawScene (the view's RenderFrame), and the
// drawing services below for what is drawn over the scene.
#pragma once

#include "base/types.h"

// What one frame draws, filled every frame above the renderer. DrawScene copies it into
// CurrentFrame, which every pass of the frame reads.
struct FrameDescription {
    f32 eye[3];                 // world eye position (interpolated, eye height applied)
    f32 yaw;                    // radians, the camera's turn
    f32 pitch;                  // radians, larger looks further down
    f32 fov;                    // radians, the field of view in use
    i32 wireframe;              // F2: triangle edges and skeletons among the models
    i32 showColliders;          // F3: collider triangles among the models
    i32 lightingEnabled;        // F5: 0 draws every vertex fully lit
    i32 visibilityUpdate;       // F8: 0 keeps the visible areas found last
    // The overlays drawn over the finished picture (the renderer's own: the occlusion view).
    i32 showAreasAndPortals;    // F4
    i32 showOcclusionBuffer;    // F6
    i32 showLuts;               // F7
    i32 showDebugInfo;          // F1
    // The entity drawn pulsing (the thing the player can use), -1 none, and the GameTime it
    // became so (the pulse's phase).
    i32 highlightEntity;
    f32 highlightSince;
};
extern FrameDescription CurrentFrame;

// The built-in textures the passes draw with, set once at start-up by whoever loads
// them; -1 until then.
struct RenderAssets {
    ResourceHandle skyTextures[6];  // the sky cube's faces
    ResourceHandle coronaTexture;   // the flare sprite
};
extern RenderAssets Assets;

// One f32 per Framebuffer pixel, same indexing: 1/z of the nearest opaque surface, 0 for
// nothing drawn, larger is nearer. Allocated by RenderStartup; cleared every frame. The
// occlusion raster borrows its first (width/2) x (height/2) floats during the frame.
extern f32* DepthBuffer;

// For the Framebuffer's size: allocates the DepthBuffer (zeroed; a repeated start-up frees
// the old one) and the occlusion buffer, and builds the look-up tables. 1, or 0 when the
// storage cannot be had.
i32 RenderStartup(void);

// The 3D part of a frame, in this order: the camera, the visible areas and the DrawList,
// the occluders and the coarse occlusion buffer, the sky, the models, the translucent
// triangles sorted far to near, the flares. Whatever is drawn over the picture comes after.
void DrawScene(const FrameDescription* frame);

// What the composition above draws with besides the scene: the camera's projection, the
// model drawing (the HUD's items), 2D lines and text, the debug drawing, the look-up
// tables, the visible areas and the occlusion buffer (the debug views).
#include "render/camera.h"
#include "render/debug_draw.h"
#include "render/draw2d.h"
#include "render/models.h"
#include "render/occlusion.h"
#include "render/tables.h"
#include "render/visibility.h"
