// Frame set-up and the order of the passes: mouse look, camera, visibility, occlusion, sky,
// models, translucent triangles, flares, then the screens and overlays drawn over them.
#include "render/render.h"

#include <cmath>

#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "dialogue/dialogue.h"
#include "game/player.h"
#include "game/state.h"
#include "render/bands.h"
#include "render/camera.h"
#include "render/draw2d.h"
#include "render/models.h"
#include "render/occlusion.h"
#include "render/order.h"
#include "render/visibility.h"
#include "view/debug_views.h"
#include "view/hud.h"

f32* DepthBuffer;

namespace {

constexpr f32 kPitchLimit = 1.5707964f;

void ApplyMouseLook(Entity* player) {
    if (!MouseCaptured) return;
    player->yaw -= MouseDeltaX * 0.001f * Settings.mouseSensitivityX;
    player->pitch -= MouseDeltaY * 0.001f * Settings.mouseSensitivityY;
    if (player->pitch < -kPitchLimit) player->pitch = -kPitchLimit;
    if (player->pitch > kPitchLimit) player->pitch = kPitchLimit;
}

void SetUpCamera(const Entity* player) {
    const f32 width = (f32)FramebufferWidth, height = (f32)FramebufferHeight;
    Camera.scale = width < height ? width : height;
    Camera.xOffset = (width - Camera.scale) * 0.5f;
    Camera.yOffset = (height - Camera.scale) * 0.5f;
    f32 ratio = width / height;
    Camera.aspectX = ratio > 1.0f ? ratio : 1.0f;
    Camera.aspectY = 1.0f / ratio > 1.0f ? 1.0f / ratio : 1.0f;

    const f32 alpha = RenderAlpha;
    for (i32 k = 0; k < 3; k++)
        Camera.position[k] = player->previousPosition[k] + (player->position[k] - player->previousPosition[k]) * alpha;
    Camera.position[1] -= Player.previousCameraHeight + (Player.cameraHeight - Player.previousCameraHeight) * alpha;

    f32 sy = sinf(player->yaw), cy = cosf(player->yaw);
    f32 sp = sinf(player->pitch), cp = cosf(player->pitch);
    for (i32 k = 0; k < 3; k++) Camera.pose.position[k] = Camera.position[k];
    Camera.pose.sinYaw = sy, Camera.pose.cosYaw = cy;
    Camera.pose.sinPitch = sp, Camera.pose.cosPitch = cp;
    Camera.viewDirection[0] = cp * sy;
    Camera.viewDirection[1] = sp;
    Camera.viewDirection[2] = cp * cy;

    Camera.focal = 1.0f / tanf(CurrentFov * 0.5f);
    SetViewPlanes(Camera.viewPlanes, Camera.aspectX, Camera.aspectY, Camera.focal);
}

// Farthest first; equal keys in no particular order.
i32 CompareTranslucent(const TranslucentTriangle* a, const TranslucentTriangle* b) {
    if (a->key > b->key) return -1;
    if (b->key > a->key) return 1;
    return 0;
}

void SortTranslucent(TranslucentTriangle* items, i32 count) {
    while (count > 1) {
        TranslucentTriangle pivot = items[count / 2];
        i32 i = 0, j = count - 1;
        while (i <= j) {
            while (CompareTranslucent(&items[i], &pivot) < 0) i++;
            while (CompareTranslucent(&items[j], &pivot) > 0) j--;
            if (i <= j) {
                TranslucentTriangle swap = items[i];
                items[i] = items[j];
                items[j] = swap;
                i++;
                j--;
            }
        }
        // Recurse into the smaller side, loop over the larger, so the stack stays shallow.
        if (j + 1 < count - i) {
            SortTranslucent(items, j + 1);
            items += i;
            count -= i;
        } else {
            SortTranslucent(items + i, count - i);
            count = j + 1;
        }
    }
}

void DrawDeathScreen(void) {
    const size_t pixels = (size_t)FramebufferWidth * (size_t)FramebufferHeight;
    for (size_t i = 0; i < pixels; i++) Framebuffer[i] = (u16)(Framebuffer[i] << 10);
    f64 t = (f64)(GameTime - Player.timeMark);
    if (fmod(t, 2.0) > 1.0) {
        i32 width = MeasureText("Dead", -1, &DialogueFont);
        DrawText((FramebufferWidth - width) / 2, (FramebufferHeight - DialogueFont.lineHeight) / 2, "Dead", -1,
                 &DialogueFont, 0xFFFF);
    }
}

void DrawHud(void) {
    DrawInventory();
    DrawPrompt();
    DrawMessage();
    DrawHealth();
}

// Over everything, the HUD included, in this order.
void DrawDebugOverlays(void) {
    if (ShowOcclusionBuffer) DrawOcclusionView();
    if (ShowAreasAndPortals) DrawAreasView();
    if (ShowColliders) DrawContactsView();
    if (ShowDebugInfo) DrawDebugText();
    if (ShowLuts) DrawTablesView();
}

}  // namespace

void RenderFrame(void) {
    if (Player.entity < 0 || Player.entity >= Entities.count || !DepthBuffer) return;
    Entity* player = &Entities.records[Player.entity];
    ApplyMouseLook(player);
    SetUpCamera(player);

    // The DepthBuffer is not cleared here: the occlusion pass clears the floats it borrows
    // before it fills them and again when it is done, and the banded pass clears the rest,
    // each band its own rows, before anything else in the frame reads or writes them.
    Translucents.count = 0;
    if (FallbackTexture >= 0 && FallbackTexture < Textures.count)
        Textures.records[FallbackTexture].fixedLight = (f32)(0.5 + 0.25 * sin(10.0 * WallClock));

    FindVisibleAreas();
    BuildDrawList();
    NoteOccluders();
    for (i32 i = 0; i < DrawList.count; i++)
        DrawOccluders(Entities.records[DrawList.items[i].entity].model, &DrawList.items[i].pose);
    BuildOcclusionBuffer();
    // The triangles and the sky are drawn in screen bands, by RENDER_THREADS threads. The
    // sky goes after the opaque models, into the pixels they left empty (depth still 0),
    // which is the picture of drawing it first and covering it; only with the wire frame or
    // the colliders shown, 2D among the models, does it keep its place before them.
    const i32 skyLast = !Wireframe && !ShowColliders;
    BeginBands();
    ClearDepthInBands(OcclusionRasterFloats());
    if (!skyLast) DrawSkyInBands(0);
    DrawListedModels();
    if (skyLast) DrawSkyInBands(1);
    SortTranslucent(Translucents.triangles, Translucents.count);
    DrawTranslucent();
    FinishBands();
    DrawFlares();

    // The dialogue screen takes the place of the death screen and the HUD.
    if (Conversation.active)
        DrawDialogueScreen();
    else if (Player.dead)
        DrawDeathScreen();
    else
        DrawHud();

    DrawDebugOverlays();
}
