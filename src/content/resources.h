// The process-wide tables of content and world records, the name table and data paths.
//
// The tables are the slot tables and append lists of base/containers.h: slot tables grow
// by 10, each append list by the step noted beside it. Record addresses move when a table
// grows: hold indices, never pointers, across anything that may add a record.
#pragma once

#include "base/containers.h"
#include "base/types.h"
#include "content/records.h"
#include "content/world.h"

enum ResourceKind : u8 {
    kKindTexture = 1,
    kKindModel = 2,
    kKindAnimation = 3,
    kKindSound = 5,
    kKindDialogue = 7,
    kKindItemDefinition = 9,
};

struct NameEntry {
    u8 kind;
    char name[40];
    ResourceHandle index;
};

extern SlotTable<Texture> Textures;
extern SlotTable<Model> Models;
extern SlotTable<Animation> Animations;
extern SlotTable<Sound> Sounds;
extern SlotTable<Actor> Actors;
extern SlotTable<Door> Doors;
extern SlotTable<ItemDefinition> ItemDefinitions;
extern SlotTable<Entity> Entities;
extern SlotTable<Area> Areas;
extern SlotTable<Portal> Portals;
extern AppendList<Light> StaticLights;        // step 64
extern AppendList<Light> DynamicLights;       // step 16
extern AppendList<i32> UnassignedObjects;     // step 64: objects, actors, doors, pickups
extern AppendList<NameEntry> NameTable;       // step 10
extern BspTree Bsp;

ResourceHandle AllocateTexture(void);
ResourceHandle AllocateModel(void);
ResourceHandle AllocateAnimation(void);
ResourceHandle AllocateSound(void);
ResourceHandle AllocateActor(void);
ResourceHandle AllocateDoor(void);
ResourceHandle AllocateItemDefinition(void);
ResourceHandle AllocateEntity(void);
ResourceHandle AllocateArea(void);
ResourceHandle AllocatePortal(void);
i32 ReleaseTexture(i32 index);
i32 ReleaseModel(i32 index);
i32 ReleaseAnimation(i32 index);
i32 ReleaseSound(i32 index);
i32 ReleaseActor(i32 index);
i32 ReleaseDoor(i32 index);
i32 ReleaseItemDefinition(i32 index);
i32 ReleaseEntity(i32 index);
i32 ReleasePortal(i32 index);

i32 AddStaticLight(void);
i32 AddDynamicLight(void);
// 1, or 0 when the list cannot grow.
i32 AddUnassignedObject(i32 entity);

// Appends a name; 1, or 0 when the list cannot grow or the name has 40 characters or more.
i32 RegisterName(ResourceKind kind, const char* name, ResourceHandle index);
// The first entry of that kind and exact (case-sensitive) name, in registration order; -1.
ResourceHandle FindByName(ResourceKind kind, const char* name);

// The data directory every content path starts with, unless SetDataDirectory names
// another.
constexpr const char* kDataDirectory = "gloamwick_data";
constexpr i32 kPathCapacity = 260;

// Makes content paths start with directory (null or empty: kDataDirectory again). 1, or 0
// (nothing changed) when the name leaves no room in a path (200 characters or more).
i32 SetDataDirectory(const char* directory);
// The directory content paths start with now.
const char* DataDirectory(void);

// Builds "<data directory>/<subdirectory>/<name>" into path (kPathCapacity bytes; cut to
// fit).
void BuildDataPath(char* path, const char* subdirectory, const char* name);

// Whether a name from a data file stays inside the data directory: not absolute and no
// ".." component. Names that fail are treated like missing files.
i32 NameStaysInDataDirectory(const char* name);

// Opens "gloamwick_data/<subdirectory>/<name>" for reading after the name check; the file
// handle, or -1. path receives the path built (kPathCapacity bytes).
i32 OpenDataFile(const char* subdirectory, const char* name, char* path);

// Empties every table (tests start each world from nothing). Storage is freed.
void ResetTables(void);

// Frees what the texture, model, animation and sound records own, then ResetTables. The
// game never calls it (content lives to the end); tests that load whole worlds do.
void FreeLoadedContent(void);
