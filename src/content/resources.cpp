// The process-wide tables of content and world records, the name table and data paths.
#include "content/resources.h"

#include <cstring>

#include "base/strings.h"
#include "content/animation.h"
#include "content/model.h"
#include "content/texture.h"
#include "platform/platform.h"

// Holds the global storage that the content loaders and the world code share, and decides how data
// files are named on disk. A loader takes a slot, fills the record at the returned index and can
// register a name, so that FindByName later leads back to the same record. Paths built here start
// with one process-wide directory prefix. Teardown has two layers: the blocks that content records
// point to are freed first, then the tables that hold those records.
SlotTable<Texture> Textures;
SlotTable<Model> Models;
SlotTable<Animation> Animations;
SlotTable<Sound> Sounds;
SlotTable<Actor> Actors;
SlotTable<Door> Doors;
SlotTable<ItemDefinition> ItemDefinitions;
SlotTable<Entity> Entities;
SlotTable<Area> Areas;
SlotTable<Portal> Portals;
AppendList<Light> StaticLights;
AppendList<Light> DynamicLights;
AppendList<i32> UnassignedObjects;
AppendList<NameEntry> NameTable;
BspTree Bsp;

ResourceHandle AllocateTexture(void) { return TakeSlot(&Textures); }
ResourceHandle AllocateModel(void) { return TakeSlot(&Models); }
ResourceHandle AllocateAnimation(void) { return TakeSlot(&Animations); }
ResourceHandle AllocateSound(void) { return TakeSlot(&Sounds); }
ResourceHandle AllocateActor(void) { return TakeSlot(&Actors); }
ResourceHandle AllocateDoor(void) { return TakeSlot(&Doors); }
ResourceHandle AllocateItemDefinition(void) { return TakeSlot(&ItemDefinitions); }
ResourceHandle AllocateEntity(void) { return TakeSlot(&Entities); }
ResourceHandle AllocateArea(void) { return TakeSlot(&Areas); }
ResourceHandle AllocatePortal(void) { return TakeSlot(&Portals); }

i32 ReleaseTexture(i32 index) { return ReleaseSlot(&Textures, index); }
i32 ReleaseModel(i32 index) { return ReleaseSlot(&Models, index); }
i32 ReleaseAnimation(i32 index) { return ReleaseSlot(&Animations, index); }
i32 ReleaseSound(i32 index) { return ReleaseSlot(&Sounds, index); }
i32 ReleaseActor(i32 index) { return ReleaseSlot(&Actors, index); }
i32 ReleaseDoor(i32 index) { return ReleaseSlot(&Doors, index); }
i32 ReleaseItemDefinition(i32 index) { return ReleaseSlot(&ItemDefinitions, index); }
i32 ReleaseEntity(i32 index) { return ReleaseSlot(&Entities, index); }
i32 ReleasePortal(i32 index) { return ReleaseSlot(&Portals, index); }

i32 AddStaticLight(void) { return AppendRecord(&StaticLights, 64); }
i32 AddDynamicLight(void) { return AppendRecord(&DynamicLights, 16); }

// Returns a success flag and not the new index, unlike the light functions above, so the scene
// readers can hand it on as their own result.
i32 AddUnassignedObject(i32 entity) {
    i32 index = AppendRecord(&UnassignedObjects, 64);
    if (index < 0) return 0;
    UnassignedObjects.records[index] = entity;
    return 1;
}

i32 RegisterName(ResourceKind kind, const char* name, ResourceHandle index) {
    // Tested before AppendRecord, so a refused name leaves no half-filled entry behind. One of the
    // 40 bytes is for the terminator: 39 characters fit, 40 are refused.
    if (strlen(name) >= sizeof(NameEntry::name)) return 0;
    i32 at = AppendRecord(&NameTable, 10);
    if (at < 0) return 0;
    NameEntry* entry = &NameTable.records[at];
    entry->kind = kind;
    strcpy(entry->name, name);
    entry->index = index;
    return 1;
}

// Scans from the oldest entry. The kind is part of the key, so a texture and a model may share a
// name. A name of 40 or more characters matches nothing, because each stored name ends within its
// 40 bytes.
ResourceHandle FindByName(ResourceKind kind, const char* name) {
    for (i32 i = 0; i < NameTable.count; i++) {
        const NameEntry* entry = &NameTable.records[i];
        if (entry->kind == kind && strncmp(entry->name, name, sizeof entry->name) == 0)
            return entry->index;
    }
    return -1;
}

// A prefix rather than a change of the current folder: relative paths from the command
// line and the settings file keep meaning what they meant, and no OS call is needed.
static char DataDirectoryName[200] = "gloamwick_data";

i32 SetDataDirectory(const char* directory) {
    if (!directory || !directory[0]) directory = kDataDirectory;
    // Measured before the copy, so a refused directory leaves the old prefix in force. The longest
    // accepted one, 199 characters, leaves 61 of the 260 path bytes for separators, subdirectory,
    // name and terminator.
    if (strlen(directory) >= sizeof DataDirectoryName) return 0;
    strcpy(DataDirectoryName, directory);
    return 1;
}

const char* DataDirectory(void) { return DataDirectoryName; }

// A null subdirectory drops the middle part with its slash: "scene.xml" becomes
// "gloamwick_data/scene.xml" under the default prefix. The name is not checked here; callers pair
// this with NameStaysInDataDirectory.
void BuildDataPath(char* path, const char* subdirectory, const char* name) {
    if (subdirectory)
        FormatBounded(path, kPathCapacity, "%s/%s/%s", DataDirectoryName, subdirectory, name);
    else
        FormatBounded(path, kPathCapacity, "%s/%s", DataDirectoryName, name);
}

i32 NameStaysInDataDirectory(const char* name) {
    if (name[0] == '/' || name[0] == '\\') return 0;
    // Refuse ".." as a whole component, with either separator.
    const char* p = name;
    // Takes one component per turn. "a/../b" yields "a" and then "..", which is refused; "..a/b"
    // passes because "..a" has three characters. After the last component p rests on the
    // terminator and the loop ends.
    while (*p) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') end++;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return 0;
        p = *end ? end + 1 : end;
    }
    return 1;
}

i32 OpenDataFile(const char* subdirectory, const char* name, char* path) {
    // Built before the name check so that the caller has a path for its message even when no file
    // is opened.
    BuildDataPath(path, subdirectory, name);
    if (!NameStaysInDataDirectory(name)) return -1;
    return PlatformOpenFile(path);
}

void ResetTables(void) {
    ResetSlotTable(&Textures);
    ResetSlotTable(&Models);
    ResetSlotTable(&Animations);
    ResetSlotTable(&Sounds);
    ResetSlotTable(&Actors);
    ResetSlotTable(&Doors);
    ResetSlotTable(&ItemDefinitions);
    ResetSlotTable(&Entities);
    ResetSlotTable(&Areas);
    ResetSlotTable(&Portals);
    ResetAppendList(&StaticLights);
    ResetAppendList(&DynamicLights);
    ResetAppendList(&UnassignedObjects);
    ResetAppendList(&NameTable);
    // The tree is a single record outside the tables, so its node array is freed by hand. Zeroing
    // it makes a second reset free a null pointer, which does nothing.
    free(Bsp.nodes);
    Bsp = {};
}

// The owned blocks must go first, since the pointers to them sit in the records that ResetTables
// discards.
void FreeLoadedContent(void) {
    for (i32 i = 0; i < Textures.count; i++) FreeTexturePixels(&Textures.records[i]);
    for (i32 i = 0; i < Models.count; i++) FreeModel(&Models.records[i]);
    for (i32 i = 0; i < Animations.count; i++) FreeAnimation(&Animations.records[i]);
    for (i32 i = 0; i < Sounds.count; i++) free(Sounds.records[i].data);
    ResetTables();
}
