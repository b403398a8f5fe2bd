// A fingerprint of the simulation's state after a tick.
#include "game/snapshot.h"

#include <string.h>

#include "base/hash.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/settings.h"
#include "dialogue/dialogue.h"
#include "game/player.h"
#include "game/state.h"

namespace {

// Carries one running hash through successive calls: each Add starts from the value the last one
// left in h, so the order of the calls matters as much as the data.
struct StateHasher {
    u64 h = kFnvOffset;
    template <typename T>
    void Add(const T& value) {
        // Hashes the value's raw bytes, so T has to be a plain scalar: a struct would bring in its
        // padding. Floats count by their bits, which makes 0.0 and -0.0 differ.
        h = Fnv1a(h, &value, sizeof value);
    }
    void AddFloats(const f32* v, i32 n) {
        for (i32 i = 0; i < n; i++) Add(v[i]);
    }
};

}  // namespace

u64 GameStateHash(void) {
    StateHasher s;
    s.Add(GameTime);
    s.Add(TickLength);
    s.Add(CurrentFov);
    // The cast fixes the width at four bytes, whatever type the flag is declared with.
    s.Add((i32)MouseCaptured);
    const i32 switches[11] = {ShowDebugInfo,         Wireframe,           ShowColliders,
                              ShowAreasAndPortals,   LightingEnabled,     ShowOcclusionBuffer,
                              ShowLuts,              VisibilityUpdate,    Settings.lightDithering,
                              Settings.textureInterpolation, Settings.textureDithering};
    for (i32 v : switches) s.Add(v);

    s.Add(Entities.count);
    for (i32 i = 0; i < Entities.count; i++) {
        const Entity& e = Entities.records[i];
        // Removed records are not skipped; whatever their other fields still hold counts too.
        s.Add(e.removed);
        s.AddFloats(e.position, 3);
        s.Add(e.yaw);
        s.Add(e.pitch);
        s.Add(e.model);
        s.Add(e.animation);
        s.Add(e.animationStart);
        s.Add(e.health);
    }
    s.Add(Doors.count);
    for (i32 i = 0; i < Doors.count; i++) {
        const Door& d = Doors.records[i];
        s.Add(d.open);
        s.Add(d.locked);
        s.Add(d.swingTargetYaw);
        s.Add(d.swingStartTime);
    }
    for (i32 i = 0; i < DynamicLights.count; i++) s.Add(DynamicLights.records[i].intensity);

    const PlayerState& p = Player;
    s.Add(p.dead);
    s.Add(p.onGround);
    s.Add(p.crouched);
    s.Add(p.mantling);
    s.Add(p.pathActive);
    s.AddFloats(p.velocity, 3);
    s.Add(p.cameraHeight);
    s.Add(p.headBobPhase);
    s.Add(p.landingDip);
    s.Add(p.verticalSpeed);
    s.Add(p.airTime);
    s.Add(p.groundMaterial);
    s.Add(p.useTarget);
    s.Add(p.inventoryCount);
    // Goes over the full capacity rather than inventoryCount, so values left in unused slots also
    // affect the result.
    for (i32 i = 0; i < kInventoryCapacity; i++) {
        s.Add(p.inventory[i].item);
        s.Add(p.inventory[i].quantity);
    }
    s.Add(p.heldSlot);
    s.Add(p.targetSelection);
    s.Add(CrouchLock);
    s.Add(FootstepCounter);

    const ConversationState& c = Conversation;
    s.Add(c.active);
    s.Add(c.dialogue);
    s.Add(c.phase);
    s.Add(c.phaseStart);
    s.Add(c.choiceCount);
    s.Add(c.selected);
    // A length that is negative, zero or not below kConversationTextSize adds no bytes, which
    // bounds the read.
    s.h = Fnv1a(s.h, c.text, (size_t)(c.textLength > 0 && c.textLength < kConversationTextSize ? c.textLength : 0));
    s.Add(Variables.count);
    for (i32 i = 0; i < Variables.count; i++) {
        const Variable& v = Variables.entries[i];
        // Stops at the terminator, so stale characters behind it do not count.
        s.h = Fnv1a(s.h, v.name, strnlen(v.name, sizeof v.name));
        // Without the separator, name "ab" with value "c" would feed the same bytes as "a" with
        // "bc".
        s.h = Fnv1a(s.h, "=", 1);
        s.h = Fnv1a(s.h, v.value, strnlen(v.value, sizeof v.value));
    }
    return s.h;
}
