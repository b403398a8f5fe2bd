// The frame's debug views: areas and portals, contacts, the debug text and the tables.
#include "view/debug_views.h"

#include "base/scalar.h"
#include "base/strings.h"
#include "content/font.h"
#include "content/resources.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/player.h"
#include "game/state.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/debug_draw.h"
#include "render/draw2d.h"
#include "render/tables.h"
#include "render/visibility.h"

const char* BuildDate = __DATE__;

namespace {

constexpr u16 kWhite = 0xFFFF;
constexpr u16 kHighlight = 0xFFF0;
constexpr u16 kAreaBoxColour = 0x0AFA;
constexpr u16 kPortalColour = 0xF81F;
constexpr u16 kScreenRectColour = 0x9FE6;
constexpr u16 kContactDiscColour = 0xFC00;
constexpr u16 kContactColour = 0xFFE0;

// Every line of the views is formatted into a buffer of this size.
constexpr size_t kLineBytes = 100;

const char* YesNo(i32 on) { return on ? "Yes" : "No"; }

const char* MaterialName(i32 material) {
    static const char* const kNames[6] = {"stone", "ground", "wood", "metal", "carpet", "ceramic"};
    return material >= 0 && material < 6 ? kNames[material] : "unknown";
}

inline i32 ClampLineHeight(i32 lh) { return ClampInt(lh, 0, kLargestLineHeight); }

// Screen coordinates far off the screen stay representable (see the line drawing).
inline i32 Truncate(f32 v) { return (i32)ClampF(v, -1.0e9f, 1.0e9f); }

void DrawContact(const ContactRecord* contact) {
    const f32* p = contact->point;
    f32 camera[3];
    ToCameraSpace(p, camera);
    // A point behind the eye whose normal reaches in front would be clipped to the near
    // depth and drawn as a huge disc: such a contact is not in view.
    if (camera[2] < kNearDepth) return;
    // Nor is one seen from a camera or at a point that is not a finite number.
    if (!(camera[0] - camera[0] == 0.0f && camera[1] - camera[1] == 0.0f && camera[2] - camera[2] == 0.0f)) return;
    f32 a[3] = {p[0], p[1], p[2]};
    f32 b[3];
    for (i32 k = 0; k < 3; k++) b[k] = p[k] + 0.1f * contact->normal[k];
    if (!ProjectSegment(a, b)) return;
    i32 sx = Truncate(a[0]), sy = Truncate(a[1]);
    i32 r = TruncateRadius(Camera.scale / a[2] * 0.02f);
    DrawDisc(sx, sy, r, kContactDiscColour);
    DrawCircle(sx, sy, r, kContactColour);
    DrawClippedLine(sx, sy, Truncate(b[0]), Truncate(b[1]), kContactColour);

    char line[kLineBytes];
    const i32 x = sx + 8;
    DrawText(x, sy, "[Contact]", -1, &SystemFont, kWhite);
    FormatBounded(line, sizeof line, "- pos. x=%.1f, y=%.1f, z=%.1f", p[0], p[1], p[2]);
    DrawText(x, sy + 12, line, -1, &SystemFont, kWhite);
    FormatBounded(line, sizeof line, "- norm. x=%.2f, y=%.2f, z=%.2f", contact->normal[0], contact->normal[1],
                  contact->normal[2]);
    DrawText(x, sy + 24, line, -1, &SystemFont, kWhite);
    FormatBounded(line, sizeof line, "- dist. %.6f", contact->distance);
    DrawText(x, sy + 36, line, -1, &SystemFont, kWhite);
}

// The lines of the panel, top to bottom, each placed Lh + 4 below the one before.
struct PanelPen {
    i32 y;
    i32 step;
    void Line(const char* text, u16 colour) {
        DrawText(8, y, text, -1, &SystemFont, colour);
        y += step;
    }
};

}  // namespace

void DrawAreasView(void) {
    for (i32 a = 1; a < Areas.count; a++) {
        const Area* area = &Areas.records[a];
        if (area->visible) DrawWorldBox(area->boxMin, area->boxMax, kAreaBoxColour);
    }
    for (i32 a = 0; a < Areas.count; a++) {
        const Area* area = &Areas.records[a];
        if (!area->visible) continue;
        for (i32 i = 0; i < area->portalCount; i++) {
            i32 index = area->firstPortal + i;
            if (index < 0 || index >= Portals.count) break;
            const Portal* portal = &Portals.records[index];
            for (i32 k = 0; k < 4; k++) DrawWorldLine(portal->corners[k], portal->corners[(k + 1) % 4], kPortalColour);
        }
    }
    if (!VisibilityUpdate) return;
    for (i32 a = 0; a < Areas.count; a++) {
        const Area* area = &Areas.records[a];
        if (!area->visible || a == CameraArea) continue;
        const i32* r = area->screenRect;
        // The traversal keeps these within the screen and non-empty; the outline has no
        // checks of its own.
        if (r[0] < 0 || r[1] < 0 || r[2] > FramebufferWidth || r[3] > FramebufferHeight || r[2] <= r[0] ||
            r[3] <= r[1])
            continue;
        DrawRectOutline(r[0], r[1], r[2] - 1, r[3] - 1, kScreenRectColour);
    }
}

void DrawContactsView(void) {
    i32 count = Player.contactCount;
    if (count > 2) count = 2;
    for (i32 i = 0; i < count; i++) DrawContact(&Player.contacts[i]);
}

void DrawDebugText(void) {
    // The loader keeps SIZE in range; a font record filled otherwise must not overflow the
    // panel's rows either.
    const i32 lh = ClampLineHeight(SystemFont.lineHeight);
    const i32 width = FramebufferWidth, height = FramebufferHeight;
    char line[kLineBytes];

    FormatBounded(line, sizeof line, "Build date: %s", BuildDate);
    DrawText(width - MeasureText(line, -1, &SystemFont) - 8, height - lh - 8, line, -1, &SystemFont, kWhite);

    DrawText(8, 8, "[Player]", -1, &SystemFont, kWhite);
    PanelPen pen = {lh + 12, lh + 4};
    if (Player.entity >= 0 && Player.entity < Entities.count) {
        const Entity* e = &Entities.records[Player.entity];
        const f32* p = e->position;
        if (Player.onGround)
            FormatBounded(line, sizeof line, "- Position: x=%.1f, y=%.1f, z=%.1f", p[0], p[1], p[2]);
        else
            FormatBounded(line, sizeof line, "- Position: x=%.1f, y=%.1f, z=%.1f (in air, vel: %.1f)", p[0], p[1],
                          p[2], Player.verticalSpeed);
        pen.Line(line, kWhite);
        FormatBounded(line, sizeof line, "- Ground level: %.1f (%s)", Player.groundLevel,
                      MaterialName(Player.groundMaterial));
        pen.Line(line, kWhite);
        FormatBounded(line, sizeof line, "- Camera level: %.2f", p[1] - Player.cameraHeight);
        pen.Line(line, kWhite);
    }
    if (CameraArea == 0)
        FormatBounded(line, sizeof line, "- Area: outside");
    else
        FormatBounded(line, sizeof line, "- Area: %d (BSP tree iterations: %d)", CameraArea, BspWalkResult);
    pen.Line(line, kWhite);

    pen.y += 4;
    pen.Line("[Control]", kWhite);
    pen.Line("- [Backspace] Bullet time", KeyState[VK_BACK] ? kHighlight : kWhite);
    pen.Line("- [F1] Toggle debug info", kWhite);
    struct Switch {
        const char* format;
        i32 yes;
        u16 colour;
    };
    // The freeze line reads as the inverse of VisibilityUpdate and stands out while frozen.
    const Switch switches[] = {
        {"- [F2] Wireframe: %s", Wireframe, kWhite},
        {"- [F3] Show colliders: %s", ShowColliders, kWhite},
        {"- [F4] Show areas and portals: %s", ShowAreasAndPortals, kWhite},
        {"- [F5] Fullbright: %s", !LightingEnabled, kWhite},
        {"- [F6] Show occlusion buffer: %s", ShowOcclusionBuffer, kWhite},
        {"- [F7] Show LUTs: %s", ShowLuts, kWhite},
        {"- [F8] Freeze portal culling: %s", !VisibilityUpdate, VisibilityUpdate ? kWhite : kHighlight},
        {"- [F9] Light dithering: %s", Settings.lightDithering, kWhite},
        {"- [F10] Texture filtering: %s", Settings.textureInterpolation, kWhite},
        {"- [F11] Texture dithering: %s", Settings.textureDithering, kWhite},
    };
    for (const Switch& s : switches) {
        FormatBounded(line, sizeof line, s.format, YesNo(s.yes));
        pen.Line(line, s.colour);
    }
}

void DrawTablesView(void) {
    const u8 (*const tables[4])[32] = {Lum, Dim, TmpR, TmpB};
    static const char* const kLabels[4] = {"Lum.", "Dim.", "Tmp. R", "Tmp. B"};
    const i32 width = FramebufferWidth, height = FramebufferHeight;
    for (i32 t = 0; t < 4; t++) {
        for (i32 r = 0; r < 64; r++) {
            const i32 y = 8 + r;
            if (y >= height) break;
            for (i32 c = 0; c < 32; c++) {
                const i32 x = width - 160 + 40 * t + c;
                // A window narrower than the tiles shows what fits.
                if (x < 0 || x >= width) continue;
                Framebuffer[(size_t)y * (size_t)width + (size_t)x] = FadeColour(tables[t][r][c]);
            }
        }
    }
    const i32 y = ClampLineHeight(SystemFont.lineHeight) + 72;
    for (i32 t = 0; t < 4; t++) DrawText(width - 160 + 40 * t, y, kLabels[t], -1, &SystemFont, kWhite);
}
