// scene.xml: the BSP tree, the nested rooms and everything placed in them; portal links.
//
// Each room is read in three passes: its statics first (so they form the room's entity
// range whatever their place in the file), then objects, portals, lights, actors, doors
// and pickups in file order, then its nested rooms, depth first. A nested room's BSP root
// must name a node of the tree, or the scene fails. (A model whose weights name more bones
// than its animation has still loads; drawing shows it unanimated.)
#include "content/scene.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "base/strings.h"
#include "content/animation.h"
#include "content/bsp.h"
#include "content/dialoguescript.h"
#include "content/geometry.h"
#include "content/model.h"
#include "content/resources.h"
#include "core/diagnostics.h"

// Turns the scene's XML tree into records in the global tables. LoadScene parses the file,
// ReadScene loads the BSP tree and takes the outermost area, and ReadRoom fills that area and
// calls itself for nested rooms. The element readers return 1 or 0, and GoOn decides whether a 0
// ends the reading or, during a check, is only reported. Path, callback and missing-tree flag are
// file-level state set around one load, so loads must not overlap. The two link functions work on
// the filled tables and therefore come after loading.
constexpr f32 kDegreesToRadians = 0.017453292f;
constexpr i32 kAttributeScanLength = 128;

// The file being read, for the line that names a refused number.
static const char* ScenePath = "scene.xml";

// While the scene is checked (CheckScene): told of every element read, and a refused
// element does not stop the reading. Null for a start, which stops at the first.
static SceneElementFn SceneElementRead = nullptr;
// Handed back unchanged with each call of SceneElementRead.
static void* SceneElementContext = nullptr;
// The check read no BSP tree, so no room's root node can be judged against it.
static i32 SceneBspMissing = 0;

// After each element: 1 when the reading goes on (always while checking), else ok.
static i32 GoOn(const XmlElement* element, i32 ok) {
    if (!SceneElementRead) return ok;
    SceneElementRead(element, ok, SceneElementContext);
    // While checking, a refused element also yields 1. A caller that needs the real outcome must
    // keep its own ok, as ReadRoom does before it counts a static.
    return 1;
}

// The value and the number are each cut to 60 characters, which keeps a very long attribute from
// filling the log line.
static void NameRefusedNumber(const XmlElement* element, const XmlAttribute* a,
                              const char* number, const char* why) {
    LogError("%s: <%s %s=\"%.60s\">: %.60s %s", ScenePath, element->name, a->name, a->value,
             number, why);
}

// A number attribute. One whose value is not finite fails like one that does not parse,
// with a line naming it.
static i32 ReadNumber(const XmlElement* element, const XmlAttribute* a, f32* value) {
    // Only text that fails to parse gets the second test, which picks out non-finite values for
    // the log. Other malformed text fails without a line from here.
    if (ParseFloat(a->value, -1, value)) return 1;
    if (FloatTextIsNotFinite(a->value, -1))
        NameRefusedNumber(element, a, a->value, "is not a finite number");
    return 0;
}

// ScanBounded over an attribute's value, naming a number it refuses.
static i32 ScanAttribute(const XmlElement* element, const XmlAttribute* a, const char* format, ...) {
    NumberRefusal refusal;
    va_list args;
    va_start(args, format);
    // The result is the number of values stored, so callers compare it with the full count of
    // their format: 12 for portal corners, 6 for a room box. A smaller count means that the list
    // was short or malformed.
    i32 assigned = ScanBoundedList(&refusal, a->value, kAttributeScanLength, format, args);
    va_end(args);
    if (refusal.text[0]) NameRefusedNumber(element, a, refusal.text, refusal.why);
    return assigned;
}

// Attributes are applied in file order and unknown names are skipped. On failure the values
// already stored stay in the entity; CreateEntity deals with that by giving the slot back.
i32 ReadEntityAttributes(const XmlElement* element, i32 entity) {
    for (i32 i = 0; i < element->attributeCount; i++) {
        const XmlAttribute* a = &element->attributes[i];
        Entity* e = &Entities.records[entity];
        f32 value = 0.0f;
        if (XmlNameIs(a->name, "x") || XmlNameIs(a->name, "y") || XmlNameIs(a->name, "z")) {
            if (!ReadNumber(element, a, &value)) return 0;
            // Setting bit 0x20 lowercases an ASCII letter, so 'Z' and 'z' both give index 2 after
            // 'x' is subtracted. Without it an uppercase name would index outside the position
            // array.
            char axis = a->name[0] | 0x20;
            e->position[axis - 'x'] = value;
        } else if (XmlNameIs(a->name, "yaw")) {
            if (!ReadNumber(element, a, &value)) return 0;
            // The file holds degrees and the records hold radians: 90 is stored as about 1.5708.
            e->yaw = value * kDegreesToRadians;
        } else if (XmlNameIs(a->name, "pitch")) {
            if (!ReadNumber(element, a, &value)) return 0;
            e->pitch = value * kDegreesToRadians;
        } else if (XmlNameIs(a->name, "model")) {
            ResourceHandle model = LoadModel(a->value);
            if (model < 0) return 0;
            // Written through the index after the load, in keeping with the rule that record
            // addresses are not held across calls that may add records.
            Entities.records[entity].model = model;
        } else if (XmlNameIs(a->name, "animation")) {
            ResourceHandle animation = LoadAnimation(a->value);
            if (animation < 0) return 0;
            Entities.records[entity].animation = animation;
        }
    }
    return 1;
}

i32 ReadLightAttributes(const XmlElement* element, Light* light) {
    for (i32 i = 0; i < element->attributeCount; i++) {
        const XmlAttribute* a = &element->attributes[i];
        f32 number = 0.0f;
        i32 whole = 0;
        if (XmlNameIs(a->name, "x") || XmlNameIs(a->name, "y") || XmlNameIs(a->name, "z")) {
            if (!ReadNumber(element, a, &number)) return 0;
            light->position[(a->name[0] | 0x20) - 'x'] = number;
        } else if (XmlNameIs(a->name, "radius")) {
            if (!ReadNumber(element, a, &number)) return 0;
            light->radius = number;
        } else if (XmlNameIs(a->name, "brightness")) {
            if (!ReadNumber(element, a, &number)) return 0;
            light->intensity = number;
        } else if (XmlNameIs(a->name, "shadow")) {
            if (!ParseInt(a->value, -1, &whole)) return 0;
            // Any nonzero integer is stored as 1.
            light->directional = whole != 0 ? 1 : 0;
        } else if (XmlNameIs(a->name, "flare")) {
            if (!ParseInt(a->value, -1, &whole)) return 0;
            light->flare = whole;
        } else if (XmlNameIs(a->name, "flicker")) {
            if (!ParseInt(a->value, -1, &whole)) return 0;
            // The cast keeps the low eight bits, so 257 is stored as 1.
            light->lightStyle = (u8)whole;
        }
    }
    return 1;
}

void PortalCentre(const Portal* portal, f32 centre[3]) {
    for (i32 k = 0; k < 3; k++) {
        f32 sum = 0.0f;
        for (i32 c = 0; c < 4; c++) sum += portal->corners[c][k];
        centre[k] = sum * 0.25f;
    }
}

// Takes an entity and reads its attributes; the entity, or -1 (slot given back).
static i32 CreateEntity(const XmlElement* element) {
    i32 entity = AllocateEntity();
    if (entity < 0) return -1;
    if (!ReadEntityAttributes(element, entity)) {
        ReleaseEntity(entity);
        return -1;
    }
    return entity;
}

static i32 ReadPortal(const XmlElement* element, i32 area) {
    i32 index = AllocatePortal();
    if (index < 0) return 0;
    // This pointer stays usable to the end of the function because no other portal is added
    // meanwhile.
    Portal* p = &Portals.records[index];
    for (i32 i = 0; i < element->attributeCount; i++) {
        const XmlAttribute* a = &element->attributes[i];
        if (XmlNameIs(a->name, "points")) {
            // The corners are filled as one run of floats, x, y, z for each corner, so corner 1
            // starts at c[3] and corner 3 at c[9].
            f32* c = &p->corners[0][0];
            if (ScanAttribute(element, a, "%f,%f,%f %f,%f,%f %f,%f,%f %f,%f,%f",
                            &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9],
                            &c[10], &c[11]) != 12) {
                ReleasePortal(index);
                return 0;
            }
        } else if (XmlNameIs(a->name, "closed")) {
            // The presence of the attribute closes the portal; its value is not read.
            p->closed = 1;
        }
    }
    // -1 means no door, as 0 would name the first door in the table. LinkDoorsToPortals fills it
    // in later.
    p->door = -1;
    PortalCentre(p, p->centre);
    f32 u[3], v[3];
    for (i32 k = 0; k < 3; k++) {
        u[k] = p->corners[1][k] - p->corners[0][k];
        v[k] = p->corners[2][k] - p->corners[0][k];
    }
    // The cross product of the edges from corner 0 to corners 1 and 2. Corners (0,0,2), (1,0,2),
    // (1,1,2), (0,1,2) give u = (1,0,0), v = (1,1,0) and n = (0,0,1). Listing the corners in the
    // opposite order flips the normal; the fourth corner affects only the centre.
    f32 n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    f32 squared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // Corners 0, 1 and 2 on one line give a zero vector. It is left at zero, since dividing by its
    // length would produce NaN.
    if (squared > 0.0f) {
        f32 length = sqrtf(squared);
        for (i32 k = 0; k < 3; k++) n[k] /= length;
    }
    for (i32 k = 0; k < 3; k++) p->normal[k] = n[k];
    // Points on the plane satisfy normal . p + planeOffset = 0; the example above, with its centre
    // at z = 2, gives -2. The sign is the reverse of BspNode, where the offset is subtracted.
    p->planeOffset = -(n[0] * p->centre[0] + n[1] * p->centre[1] + n[2] * p->centre[2]);
    // Counted only once the portal is complete, so a refused one does not lengthen the area's
    // range.
    Areas.records[area].portalCount += 1;
    return 1;
}

static i32 ReadLight(const XmlElement* element, i32 area) {
    i32 dynamic = 0;
    // The list has to be known before a record is appended, so the attributes are searched for
    // "flicker" first. Its presence alone makes the light dynamic, whatever its value.
    for (i32 i = 0; i < element->attributeCount; i++)
        if (XmlNameIs(element->attributes[i].name, "flicker")) dynamic = 1;
    i32 index = dynamic ? AddDynamicLight() : AddStaticLight();
    if (index < 0) return 0;
    Light* light = dynamic ? &DynamicLights.records[index] : &StaticLights.records[index];
    if (!ReadLightAttributes(element, light)) return 0;
    light->area = area;
    return 1;
}

static i32 ReadActor(const XmlElement* element) {
    i32 entity = CreateEntity(element);
    if (entity < 0) return 0;
    i32 actor = AllocateActor();
    if (actor < 0) return 0;
    for (i32 i = 0; i < element->attributeCount; i++) {
        const XmlAttribute* a = &element->attributes[i];
        if (!XmlNameIs(a->name, "dialogue")) continue;
        ResourceHandle dialogue = LoadDialogue(a->value);
        if (dialogue < 0) {
            LogError("Failed to load %s \"%s\"", "dialogue", a->value);
            ReleaseActor(actor);
            return 0;
        }
        Actors.records[actor].dialogue = dialogue;
    }
    Entity* e = &Entities.records[entity];
    // Entity and actor refer to each other by index. The marker tells which table recordIndex
    // belongs to, because doors use the same field.
    e->recordIndex = actor;
    e->actorMarker = kMarkerActor;
    e->interactionKind = kInteractTalk;
    Actors.records[actor].entity = entity;
    return AddUnassignedObject(entity);
}

static i32 ReadDoor(const XmlElement* element) {
    i32 entity = CreateEntity(element);
    if (entity < 0) return 0;
    i32 door = AllocateDoor();
    if (door < 0) return 0;
    Door* d = &Doors.records[door];
    for (i32 i = 0; i < element->attributeCount; i++) {
        const XmlAttribute* a = &element->attributes[i];
        // The number goes straight into the door record, which cannot move here because no door is
        // added during the loop.
        if (XmlNameIs(a->name, "lock") && !ParseInt(a->value, -1, &d->lockId)) {
            ReleaseDoor(door);
            return 0;
        }
    }
    Entity* e = &Entities.records[entity];
    e->recordIndex = door;
    e->actorMarker = kMarkerDoor;
    e->interactionKind = kInteractDoor;
    d->entity = entity;
    // Only a positive lock number locks the door; 0 and negative numbers leave it unlocked.
    d->locked = d->lockId > 0 ? 1 : 0;
    d->open = 0;
    // CreateEntity has already converted the yaw to radians. Giving all three angles the same
    // value starts the door closed and at rest.
    d->closedYaw = e->yaw;
    d->swingStartYaw = e->yaw;
    d->swingTargetYaw = e->yaw;
    return AddUnassignedObject(entity);
}

static i32 ReadPickup(const XmlElement* element) {
    i32 entity = CreateEntity(element);
    if (entity < 0) return 0;
    for (i32 i = 0; i < element->attributeCount; i++) {
        const XmlAttribute* a = &element->attributes[i];
        if (!XmlNameIs(a->name, "item")) continue;
        // This only looks the name up and loads nothing, so the item definitions must be
        // registered before the scene is read, or each pickup that names one is refused.
        ResourceHandle item = FindByName(kKindItemDefinition, a->value);
        if (item < 0) {
            ReleaseEntity(entity);
            return 0;
        }
        Entities.records[entity].item = item;
    }
    Entities.records[entity].interactionKind = kInteractTake;
    return AddUnassignedObject(entity);
}

static i32 ReadRoomAttributes(const XmlElement* element, i32 area) {
    Area* A = &Areas.records[area];
    for (i32 i = 0; i < element->attributeCount; i++) {
        const XmlAttribute* a = &element->attributes[i];
        if (XmlNameIs(a->name, "box")) {
            // Minimum corner first, then maximum. The order is taken as written: a box with its
            // corners exchanged is stored that way.
            if (ScanAttribute(element, a, "%f,%f,%f %f,%f,%f", &A->boxMin[0],
                            &A->boxMin[1], &A->boxMin[2], &A->boxMax[0], &A->boxMax[1],
                            &A->boxMax[2]) != 6)
                return 0;
        } else if (XmlNameIs(a->name, "bsp_node")) {
            if (!ParseInt(a->value, -1, &A->bspRoot)) return 0;
        }
    }
    // Area 0 is never walked; every nested room's walk starts at its root node.
    if (area > 0 && !SceneBspMissing && (A->bspRoot < 0 || A->bspRoot >= Bsp.nodeCount)) return 0;
    return 1;
}

// Areas are addressed by index throughout, because AllocateArea in the last pass may move the
// table and leave a held pointer dangling.
i32 ReadRoom(const XmlElement* element, i32 area) {
    if (!GoOn(element, ReadRoomAttributes(element, area))) return 0;
    // The area's portals are the portalCount entries from here on. Nested rooms are read last, so
    // their portals fall behind this run: if 5 portals exist and this room adds 2, it owns 5 and 6
    // and the first nested room starts at 7.
    Areas.records[area].firstPortal = Portals.count;
    Areas.records[area].portalCount = 0;
    Areas.records[area].firstObject = Entities.count;
    Areas.records[area].objectCount = 0;

    for (i32 c = 0; c < element->childCount; c++) {
        const XmlElement* child = &element->children[c];
        if (!XmlNameIs(child->name, "static")) continue;
        i32 ok = CreateEntity(child) >= 0;
        if (!GoOn(child, ok)) return 0;
        // ok is tested again because GoOn also returns 1 for a refused static while checking, and
        // that one must not lengthen the range.
        if (ok) Areas.records[area].objectCount += 1;
    }

    for (i32 c = 0; c < element->childCount; c++) {
        const XmlElement* child = &element->children[c];
        i32 ok = 1;
        if (XmlNameIs(child->name, "object")) {
            i32 entity = CreateEntity(child);
            // Objects join the unassigned list and are not counted in objectCount, which covers
            // the statics alone.
            ok = entity >= 0 && AddUnassignedObject(entity);
        } else if (XmlNameIs(child->name, "portal")) {
            ok = ReadPortal(child, area);
        } else if (XmlNameIs(child->name, "light")) {
            ok = ReadLight(child, area);
        } else if (XmlNameIs(child->name, "actor")) {
            ok = ReadActor(child);
        } else if (XmlNameIs(child->name, "door")) {
            ok = ReadDoor(child);
        } else if (XmlNameIs(child->name, "pickup")) {
            ok = ReadPickup(child);
        } else {
            // Statics, nested rooms and unknown elements pass by without a report from this loop;
            // the first two have passes of their own.
            continue;
        }
        if (!GoOn(child, ok)) return 0;
    }

    for (i32 c = 0; c < element->childCount; c++) {
        const XmlElement* child = &element->children[c];
        if (!XmlNameIs(child->name, "room")) continue;
        i32 inner = AllocateArea();
        // During a check this fails only when an area cannot be allocated, since GoOn turns
        // refusals into 1. The recursion goes as deep as the rooms are nested.
        if (inner < 0 || !ReadRoom(child, inner)) return 0;
    }
    return 1;
}

static i32 ReadScene(const XmlDocument* document) {
    const XmlElement* root = FindXmlElement(document, "scene");
    if (!root) {
        LogError("<scene/> element not found");
        return 0;
    }
    const XmlAttribute* bsp = FindXmlAttribute(root, "bsp");
    if (!bsp) {
        LogError("<scene/> doesn't have required \"bsp\" attribute");
        if (!GoOn(root, 0)) return 0;
        // Reached only while checking, as a normal start has returned just above. It turns off the
        // root-node test in ReadRoomAttributes, which would otherwise compare against an empty
        // tree.
        SceneBspMissing = 1;
    } else {
        char path[kPathCapacity];
        BuildDataPath(path, nullptr, bsp->value);
        // The name check comes first, so a refused name never reaches ReadBspFile. The tree has to
        // be in Bsp before any room is read, because each nested room's root is compared with
        // Bsp.nodeCount.
        i32 ok = NameStaysInDataDirectory(bsp->value) && ReadBspFile(&Bsp, path);
        if (!ok && !NameStaysInDataDirectory(bsp->value) && SceneElementRead)
            LogError("BSP file \"%s\": leaves the data folder", path);
        if (!GoOn(root, ok)) return 0;
        SceneBspMissing = !ok;
    }
    // The scene element is itself read as the outermost room, so things placed directly in it
    // belong to this area. It gets index 0 when the area table starts empty, which the exemption
    // for area 0 relies on.
    i32 area = AllocateArea();
    if (area < 0) return 0;
    return ReadRoom(root, area);
}

i32 LoadScene(const char* path) {
    XmlDocument document;
    if (!ReadXmlFile(&document, path)) return 0;
    // Borrows the caller's string for log lines. The default is put back before returning, so the
    // pointer does not outlive that string.
    ScenePath = path;
    i32 ok = ReadScene(&document);
    ScenePath = "scene.xml";
    // Runs after success and failure alike, since ReadScene leaves the document to its caller.
    FreeXmlDocument(&document);
    return ok;
}

i32 CheckScene(const char* path, SceneElementFn elementRead, void* context) {
    SceneElementRead = elementRead;
    SceneElementContext = context;
    SceneBspMissing = 0;
    i32 ok = LoadScene(path);
    // Cleared again so that a later LoadScene stops at its first refused element and does not call
    // into a finished check.
    SceneElementRead = nullptr;
    SceneElementContext = nullptr;
    SceneBspMissing = 0;
    return ok;
}

i32 LinkPortals(void) {
    for (i32 a = 0; a < Areas.count; a++) {
        const Area* A = &Areas.records[a];
        for (i32 p = A->firstPortal; p < A->firstPortal + A->portalCount; p++) {
            i32 found = 0;
            for (i32 b = 0; b < Areas.count && !found; b++) {
                // Skipping the portal's own area keeps a portal from being matched with itself.
                if (b == a) continue;
                const Area* B = &Areas.records[b];
                for (i32 q = B->firstPortal; q < B->firstPortal + B->portalCount; q++) {
                    // The lowest-numbered matching area wins: the break leaves this area's
                    // portals, and found ends the loop over areas.
                    if (PortalsMatch(&Portals.records[p], &Portals.records[q], 0.01f)) {
                        Portals.records[p].targetArea = b;
                        found = 1;
                        break;
                    }
                }
            }
            if (!found) {
                Portals.records[p].targetArea = -1;
                // Stops at the first portal without a partner; the portals after it are not
                // visited and keep the target they had.
                return 0;
            }
        }
    }
    return 1;
}

i32 LinkDoorsToPortals(void) {
    for (i32 d = 0; d < Doors.count; d++) {
        // Released slots stay within count, so they have to be skipped here.
        if (!Doors.inUse[d]) continue;
        i32 entity = Doors.records[d].entity;
        if (entity < 0 || entity >= Entities.count) continue;
        const Entity* e = &Entities.records[entity];
        if (e->model < 0 || e->model >= Models.count) continue;
        const Model* m = &Models.records[e->model];
        // Minimum x, y, z followed by maximum x, y, z, so axis k is bounded by box[k] and box[k +
        // 3]. TransformBox then turns the model-space box into a world box in place, using the
        // door's pose at the time of the call.
        f32 box[6] = {m->boxMin[0], m->boxMin[1], m->boxMin[2], m->boxMax[0], m->boxMax[1], m->boxMax[2]};
        Pose pose = MakePose(e->position, e->yaw, e->pitch);
        TransformBox(box, &pose);
        for (i32 p = 0; p < Portals.count; p++) {
            Portal* portal = &Portals.records[p];
            i32 inside = 1;
            for (i32 k = 0; k < 3; k++)
                if (portal->centre[k] < box[k] || portal->centre[k] > box[k + 3]) inside = 0;
            // The search continues after a hit, so one door can take several portals. Where the
            // boxes of two doors contain the same centre, the later door replaces the earlier one.
            // Centres exactly on the box's edge count as inside.
            if (inside) portal->door = d;
        }
    }
    return 1;
}
