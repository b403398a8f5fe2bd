// The frame's composition: mouse look, the frame described from the game's state, the
// fallback texture's pulse, the renderer's 3D scene, then the screens and overlays drawn
// over it.
#include "view/view.h"

#include <cmath>

#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "dialogue/dialogue.h"
#include "game/player.h"
#include "game/state.h"
#include "render/draw2d.h"
#include "render/occlusion.h"
#include "render/render.h"
#include "view/debug_views.h"
#include "view/dialogue_screen.h"
#include "view/hud.h"

namespace {

// The eye interpolated by RenderAlpha between the player's previous-tick and current
// positions, raised by the eye height interpolated the same way; the current yaw and pitch.
void DescribeFrame(const Entity* player, FrameDescription* frame) {
    const f32 alpha = RenderAlpha;
    for (i32 k = 0; k < 3; k++)
        frame->eye[k] = player->previousPosition[k] + (player->position[k] - player->previousPosition[k]) * alpha;
    frame->eye[1] -= Player.previousCameraHeight + (Player.cameraHeight - Player.previousCameraHeight) * alpha;
    frame->yaw = player->yaw;
    frame->pitch = player->pitch;
    frame->fov = CurrentFov;
    frame->wireframe = Wireframe;
    frame->showColliders = ShowColliders;
    frame->lightingEnabled = LightingEnabled;
    frame->visibilityUpdate = VisibilityUpdate;
    frame->showAreasAndPortals = ShowAreasAndPortals;
    frame->showOcclusionBuffer = ShowOcclusionBuffer;
    frame->showLuts = ShowLuts;
    frame->showDebugInfo = ShowDebugInfo;
    frame->highlightEntity = Player.useTarget;
    frame->highlightSince = Player.useTargetSince;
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
void DrawDebugOverlays(const FrameDescription* frame) {
    if (frame->showOcclusionBuffer) DrawOcclusionView();
    if (frame->showAreasAndPortals) DrawAreasView();
    if (frame->showColliders) DrawContactsView();
    if (frame->showDebugInfo) DrawDebugText();
    if (frame->showLuts) DrawTablesView();
}

}  // namespace

void RenderFrame(void) {
    if (Player.entity < 0 || Player.entity >= Entities.count || !DepthBuffer) return;
    ApplyMouseLook(Player.entity);
    const Entity* player = &Entities.records[Player.entity];
    FrameDescription frame;
    DescribeFrame(player, &frame);

    // The missing-texture checkerboard pulses with the wall clock.
    if (FallbackTexture >= 0 && FallbackTexture < Textures.count)
        Textures.records[FallbackTexture].fixedLight = (f32)(0.5 + 0.25 * sin(10.0 * WallClock));

    DrawScene(&frame);

    // The dialogue screen takes the place of the death screen and the HUD.
    if (Conversation.active)
        DrawDialogueScreen();
    else if (Player.dead)
        DrawDeathScreen();
    else
        DrawHud();

    DrawDebugOverlays(&frame);
}
