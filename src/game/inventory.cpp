// The use target, the E action, pickups, the inventory bar and the key in hand.
#include "game/inventory.h"

#include <cmath>

#include "audio/audio.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/input.h"
#include "dialogue/dialogue.h"
#include "game/collision.h"
#include "game/doors.h"
#include "game/messages.h"
#include "game/player.h"
#include "platform/platform.h"

namespace {

constexpr u8 kKeyUse = 'E';
constexpr u8 kKeyPutAway = 'Q';

bool Pressed(u8 key) { return KeyState[key] == 1; }

const Entity* LiveEntity(i32 index) {
    if (index < 0 || index >= Entities.count || !Entities.inUse[index]) return nullptr;
    const Entity* e = &Entities.records[index];
    return e->removed ? nullptr : e;
}

const ItemDefinition* Definition(ResourceHandle item) {
    if (item <= 0 || item >= ItemDefinitions.count) return nullptr;
    return &ItemDefinitions.records[item];
}

// The entity hit by the use ray from the player's eye, if it can be used; else -1.
i32 FindCandidate(void) {
    const Entity* player = LiveEntity(Player.entity);
    if (!player || Player.pathActive == 1) return -1;
    f32 eye[3] = {player->position[0], player->position[1] - Player.cameraHeight, player->position[2]};
    // The frame's mouse look writes the player's yaw and pitch and takes its view direction
    // from them, so these are the angles of the last frame drawn.
    f32 cp = cosf(player->pitch);
    f32 forward[3] = {cp * sinf(player->yaw), sinf(player->pitch), cp * cosf(player->yaw)};
    ContactRecord hit = RayCast(eye, forward, kUseDistance);
    if (!hit.hit) return -1;
    const Entity* e = LiveEntity(hit.entity);
    return e && e->interactionKind != kInteractNone ? hit.entity : -1;
}

// E on a character: the conversation with the actor's dialogue starts here.
void TalkTo(const Entity* e) {
    if (e->recordIndex < 0 || e->recordIndex >= Actors.count || !Actors.inUse[e->recordIndex]) return;
    StartConversation(Actors.records[e->recordIndex].dialogue);
}

// The first of the bar's own actions that applies while it is shown; 1 when it ends this
// tick's inventory work.
bool RunShownBar(void) {
    if (GameTime - Player.inventoryLastAction >= kInventoryBarTime) {
        Player.inventoryShown = 0;
        return true;
    }
    if (Pressed(VK_LBUTTON)) {
        i32 slot = SelectedSlot();
        const ItemDefinition* def = slot >= 0 ? Definition(Player.inventory[slot].item) : nullptr;
        if (def && def->type == kItemKey) {
            Player.heldSlot = slot;
            Player.heldSince = GameTime;
        }
        Player.inventoryShown = 0;
        return true;
    }
    if (Pressed(VK_RBUTTON)) {
        Player.inventoryShown = 0;
        return true;
    }
    Player.displayedSelection +=
        (1.0f - expf(-12.0f * TickLength)) * (Player.targetSelection - Player.displayedSelection);
    return false;
}

void Scroll(void) {
    if (GameTime - Player.inventoryLastAction < kScrollInterval) return;
    i32 direction = 0;
    if (MouseWheel > 0.0f || Pressed(VK_OEM_6)) direction = 1;
    if (MouseWheel < 0.0f || Pressed(VK_OEM_4)) direction -= 1;
    if (direction == 0) return;
    // A hidden bar is only shown by the first notch.
    if (Player.inventoryShown) Player.targetSelection += (f32)direction;
    Player.inventoryLastAction = GameTime;
    Player.inventoryShown = 1;
    ShowHealth();
    Player.heldSlot = -1;
}

void UseHeldItem(void) {
    if (Player.heldSlot < 0) return;
    if (Pressed(VK_RBUTTON) || Pressed(kKeyPutAway)) {
        Player.heldSlot = -1;
        return;
    }
    if (!Pressed(VK_LBUTTON) && !Pressed(kKeyUse)) return;
    const Entity* target = LiveEntity(Player.useTarget);
    if (!target || target->interactionKind != kInteractDoor) return;
    i32 item = HeldItem();
    const ItemDefinition* def = Definition(item);
    if (!def || def->type != kItemKey) return;
    // A key that opened its door goes back into the inventory; any other answer keeps it.
    if (UseKeyOnDoor(target->recordIndex, item) == 1) Player.heldSlot = -1;
}

}  // namespace

void UpdateUseTarget(void) {
    i32 candidate = FindCandidate();
    if (candidate != Player.useTarget) {
        Player.useTarget = candidate;
        Player.useTargetSince = GameTime;
    }
    if (!Pressed(kKeyUse)) return;
    const Entity* e = LiveEntity(Player.useTarget);
    if (!e) return;
    switch (e->interactionKind) {
    case kInteractTalk: TalkTo(e); break;
    case kInteractDoor: UseDoor(e->recordIndex); break;
    case kInteractTake: TakePickup(Player.useTarget); break;
    default: break;
    }
}

void UpdateInventory(void) {
    Scroll();
    if (Player.inventoryShown && RunShownBar()) return;
    UseHeldItem();
}

void TakePickup(i32 entity) {
    if (entity < 0 || entity >= Entities.count || !Entities.inUse[entity]) return;
    Entity* e = &Entities.records[entity];
    if (e->interactionKind != kInteractTake) return;
    i32 slot = 0;
    while (slot < Player.inventoryCount && Player.inventory[slot].item != e->item) slot++;
    if (slot < Player.inventoryCount) {
        Player.inventory[slot].quantity += 1;
    } else if (Player.inventoryCount < kInventoryCapacity) {
        Player.inventory[slot].item = e->item;
        Player.inventory[slot].quantity = 1;
        Player.inventoryCount += 1;
    } else {
        // The pickup stays where it lies.
        ShowMessage("Inventory is full.");
        return;
    }
    SetSelection(slot);
    ShowInventoryBar();
    const ItemDefinition* def = Definition(e->item);
    if (def && def->pickupSound >= 1) StartSound(def->pickupSound);
    e->removed = 1;
}

i32 SelectedSlot(void) {
    const i32 count = Player.inventoryCount;
    if (count <= 0) return -1;
    // Far beyond any slot the float no longer holds whole steps; clamp so the conversion
    // stays defined.
    f32 r = roundf(Player.targetSelection);
    if (r > 1.0e9f) r = 1.0e9f;
    if (r < -1.0e9f) r = -1.0e9f;
    i32 slot = (i32)r;
    return ((slot % count) + count) % count;
}

i32 SetSelection(i32 slot) {
    if (slot < 0 || slot > Player.inventoryCount) return 0;
    Player.targetSelection = Player.displayedSelection = (f32)slot;
    return 1;
}

void ShowInventoryBar(void) {
    Player.inventoryShown = 1;
    Player.inventoryLastAction = GameTime;
}

i32 HeldItem(void) {
    if (Player.heldSlot < 0 || Player.heldSlot >= Player.inventoryCount) return 0;
    return Player.inventory[Player.heldSlot].item;
}
