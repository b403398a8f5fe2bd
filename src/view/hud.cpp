// The HUD: the key in hand, the inventory bar and ring, the prompt, the message line and the
// health readout.
#include "view/hud.h"

#include <cmath>

#include "base/scalar.h"
#include "base/strings.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "game/inventory.h"
#include "game/messages.h"
#include "game/player.h"
#include "game/state.h"
#include "render/camera.h"
#include "render/draw2d.h"
#include "render/models.h"

// Draws the flat layer over the finished picture, with timing taken from GameTime and player data
// from Player. The inventory drawing passes its box through InventoryBarBox: DrawInventory fills
// it while the bar is shown, the ring and frame use it at once, and the item in hand reads it on
// later frames as the start of its flight. Because the held item is drawn before the box is
// refreshed, it works from the last box shown. The prompt, message and health readout are
// independent of this and return early when they have nothing to show.
BarBox InventoryBarBox;

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kDegree = 0.017453292f;
constexpr f32 kRingPitch = 0.43633232f;  // 25 degrees
constexpr f32 kHudFov = kPi / 4.0f;

// Index 0 counts as no item, so it gives null like a negative handle or one past the end; callers
// must test the result.
const ItemDefinition* Definition(ResourceHandle item) {
    if (item <= 0 || item >= ItemDefinitions.count) return nullptr;
    return &ItemDefinitions.records[item];
}

Pose TurningPose(f32 x, f32 y, f32 z, f32 pitch) {
    f32 yaw = -2.0f * GameTime;
    Pose pose = {{x, y, z}, sinf(yaw), cosf(yaw), sinf(pitch), cosf(pitch)};
    return pose;
}

void DrawHeldItem(void) {
    const ItemDefinition* def = Definition(HeldItem());
    if (!def || def->iconModel <= 0) return;
    f32 t = (GameTime - Player.heldSince) / 0.3f;
    t = Clamp01KeepNaN(t);
    // Smoothstep eases both ends of the 0.3 second flight: 0.075 s after heldSince, t is 0.25 and
    // s is 0.156. At s = 0 the pose, field of view, scale and offsets equal those of the ring's
    // front model, so the item leaves the bar without a jump; at s = 1 they are the camera's own.
    const f32 s = t * t * (3.0f - 2.0f * t);
    Pose pose = TurningPose(0.0f, 0.0f, 4.0f, (25.0f - 25.0f * s) * kDegree);
    const BarBox& box = InventoryBarBox;
    DrawModelInRect(def->iconModel, &pose, kHudFov + (CurrentFov - kHudFov) * s, 100.0f + (Camera.scale - 100.0f) * s,
                    box.left + (Camera.xOffset - box.left) * s, box.top + (Camera.yOffset - box.top) * s, 0.0f);
}

void DrawRing(void) {
    i32 slots[4];
    f32 angles[4];
    i32 n = RingPlaces(Player.inventoryCount, Player.displayedSelection, slots, angles);
    for (i32 k = 0; k < n; k++) {
        const ItemDefinition* def = Definition(Player.inventory[slots[k]].item);
        if (!def || def->iconModel <= 0) continue;
        f32 a = angles[k];
        // The ring is a circle of radius 4 centred 8 units ahead: angle 0 gives z = 4, a quarter
        // turn x = 4 and z = 8, half a turn z = 12.
        Pose pose = TurningPose(4.0f * sinf(a), 0.0f, 8.0f - 4.0f * cosf(a), kRingPitch);
        DrawModelInRect(def->iconModel, &pose, kHudFov, 100.0f, InventoryBarBox.left, InventoryBarBox.top,
                        0.5f - 0.5f * cosf(a));
    }
}

// The frame's own drawing has no clipping; a screen too small for the whole box (a tiny
// SCREEN_RESOLUTION) gets the same strokes clipped instead of writes outside the picture.
void DrawBarFrame(i32 x0, i32 y0) {
    // The far strokes lie at offset 100, hence the strict comparison. With the box DrawInventory
    // sets, this holds from 101 pixels of width and 132 of height.
    const bool inside = x0 >= 0 && y0 >= 0 && x0 + 100 < FramebufferWidth && y0 + 100 < FramebufferHeight;
    auto outline = [inside](i32 ax, i32 ay, i32 bx, i32 by, u16 colour) {
        if (inside) {
            DrawRectOutline(ax, ay, bx, by, colour);
            return;
        }
        DrawClippedLine(ax, ay, bx, ay, colour);
        DrawClippedLine(ax, by, bx, by, colour);
        DrawClippedLine(ax, ay, ax, by, colour);
        DrawClippedLine(bx, ay, bx, by, colour);
    };
    outline(x0, y0, x0 + 100, y0 + 100, 0xD1CE);
    outline(x0 + 1, y0 + 1, x0 + 99, y0 + 99, 0x9884);
    // Corner brackets, 8 pixels a side.
    const i32 strokes[8][4] = {
        {4, 4, 12, 4},   {4, 4, 4, 12},   {88, 4, 96, 4},   {96, 4, 96, 12},
        {4, 96, 12, 96}, {4, 88, 4, 96},  {88, 96, 96, 96}, {96, 88, 96, 96},
    };
    for (const auto& s : strokes) {
        if (inside)
            DrawLine(x0 + s[0], y0 + s[1], x0 + s[2], y0 + s[3], 0xFFFF);
        else
            DrawClippedLine(x0 + s[0], y0 + s[1], x0 + s[2], y0 + s[3], 0xFFFF);
    }
}

void DrawCaption(i32 y0) {
    i32 slot = SelectedSlot();
    const ItemDefinition* def = slot >= 0 ? Definition(Player.inventory[slot].item) : nullptr;
    // A negative slot is the empty place; a slot whose item has no definition gets a blank caption
    // instead.
    const char* name = slot < 0 ? "<Empty>" : (def ? def->name : "");
    i32 x = FramebufferWidth / 2 - MeasureText(name, -1, &DialogueFont) / 2;
    DrawText(x, y0 - DialogueFont.lineHeight - 8, name, -1, &DialogueFont, 0xFFFF);
}

}  // namespace

i32 RingPlaces(i32 count, f32 displayed, i32 slots[4], f32 angles[4]) {
    if (count <= 0) return 0;
    if (count <= 3) {
        for (i32 i = 0; i < count; i++) {
            slots[i] = i;
            // Spreads the kinds evenly: with 3 kinds and displayed at 1, slots 0, 1 and 2 stand at
            // -120, 0 and 120 degrees.
            angles[i] = ((f32)i - displayed) * 2.0f * kPi / (f32)count;
        }
        return count;
    }
    // Four places a quarter turn apart around the unwrapped selection: the two neighbours
    // stand at the sides and the next one in line waits behind, so every item comes round.
    // Drawn far to near (by the cosine of the angle), since each model clears the depth
    // under its own rectangle.
    const f32 base = floorf(displayed);
    // With 5 kinds and displayed at 4.25, base is 4 and fraction 0.25. The offsets -1 to 2 give
    // slots 3, 4, 0 and 1 at -112.5, -22.5, 67.5 and 157.5 degrees, and sorting returns them as 1,
    // 3, 0, 4.
    const f32 fraction = displayed - base;
    for (i32 k = 0; k < 4; k++) {
        f32 offset = (f32)(k - 1);
        f32 wrapped = fmodf(base + offset, (f32)count);
        // fmodf keeps the sign of its first argument: at displayed 0 the left neighbour comes out
        // as -1 and becomes count - 1.
        if (wrapped < 0.0f) wrapped += (f32)count;
        i32 slot = (i32)wrapped;
        f32 angle = (offset - fraction) * 0.5f * kPi;
        i32 j = k;
        // Insertion sort by rising cosine; the strict comparison keeps equal ones, such as the two
        // sides at rest, in their order.
        for (; j > 0 && cosf(angles[j - 1]) > cosf(angle); j--) {
            slots[j] = slots[j - 1];
            angles[j] = angles[j - 1];
        }
        slots[j] = slot;
        angles[j] = angle;
    }
    return 4;
}

void DrawInventory(void) {
    DrawHeldItem();
    if (!Player.inventoryShown) return;
    InventoryBarBox.size = 100.0f;
    InventoryBarBox.left = (f32)FramebufferWidth * 0.5f - 50.0f;
    InventoryBarBox.top = (f32)(FramebufferHeight - 132);
    DrawRing();
    // On an odd width left ends in .5: the models use the fraction, while the lines and caption
    // need whole pixels.
    i32 x0 = (i32)InventoryBarBox.left, y0 = (i32)InventoryBarBox.top;
    DrawBarFrame(x0, y0);
    DrawCaption(y0);
}

void DrawPrompt(void) {
    if (Player.useTarget < 0 || Player.useTarget >= Entities.count) return;
    const Entity* e = &Entities.records[Player.useTarget];
    if (e->interactionKind == kInteractNone) return;
    const i32 cx = FramebufferWidth / 2, cy = FramebufferHeight / 2;
    DrawClippedLine(cx - 6, cy, cx + 6, cy, 0xFFFF);
    DrawClippedLine(cx, cy - 6, cx, cy + 6, 0xFFFF);
    switch (e->interactionKind) {
    case kInteractTalk:
        DrawText(cx + 8, cy + 8, "[E] Talk", -1, &SystemFont, 0xFFFF);
        break;
    case kInteractDoor: {
        i32 d = e->recordIndex;
        // A door with no valid record reads as closed and offers "[E] Open".
        bool open = d >= 0 && d < Doors.count && Doors.records[d].open;
        DrawText(cx + 8, cy + 8, open ? "[E] Close" : "[E] Open", -1, &SystemFont, 0xFFFF);
        break;
    }
    case kInteractTake: {
        DrawText(cx + 8, cy + 8, "[E] Take", -1, &SystemFont, 0xFFFF);
        const ItemDefinition* def = Definition(e->item);
        if (def) DrawText(cx + 8, cy + 16 + SystemFont.lineHeight, def->name, -1, &SystemFont, 0xFFF0);
        break;
    }
    default:
        break;
    }
}

void DrawMessage(void) {
    const f32 expiry = MessageExpiry();
    // Written as a negation so that a NaN expiry also draws nothing.
    if (!(GameTime <= expiry)) return;
    // Stays at 1 until 0.2 seconds remain; with 0.1 left it is 0.5, which gives level 15 of 31.
    f32 fade = ClampF((expiry - GameTime) / 0.2f, 0.0f, 1.0f);
    i32 level = (i32)(fade * 31.0f);
    DrawText(24, 24, CurrentMessage(), -1, &DialogueFont, FadeColour(level));
}

void DrawHealth(void) {
    if (!(GameTime <= HealthShownUntil)) return;
    if (Player.entity < 0 || Player.entity >= Entities.count) return;
    f32 f = (HealthShownUntil - GameTime) / 0.2f;
    f = Clamp01KeepNaN(f);
    // The longest result, "Health: -2147483648", takes 20 bytes with its terminator.
    char text[24];
    FormatBounded(text, sizeof text, "Health: %d", Entities.records[Player.entity].health);
    DrawText(24, FramebufferHeight - DialogueFont.lineHeight - 24, text, -1, &DialogueFont, FadeColour((i32)(f * 31.0f)));
}
