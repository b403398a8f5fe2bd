// Game start-up and the update tick: loading everything in its fixed order, then the
// function keys, mouse capture, time scale, zoom, previous states, light styles and the
// world update once per tick.
#include "game/game.h"

#include <cmath>
#include <cstring>

#include "audio/audio.h"
#include "base/strings.h"
#include "content/defs.h"
#include "content/font.h"
#include "content/resources.h"
#include "content/scene.h"
#include "content/sound.h"
#include "content/texture.h"
#include "core/clock.h"
#include "core/diagnostics.h"
#include "core/input.h"
#include "core/settings.h"
#include "dialogue/dialogue.h"
#include "game/doors.h"
#include "game/inventory.h"
#include "game/messages.h"
#include "game/player.h"
#include "game/state.h"
#include "platform/platform.h"
#include "render/render.h"

// ---------------------------------------------------------------------------------------
// Start-up

static const char* const kMaterialNames[6] = {"stone", "ground", "wood", "metal", "carpet", "ceramic"};

// The built-in sounds in their fixed order: doors, footsteps by material and variant,
// landings by material, then hurt, death and mantling.
void BuiltInSoundName(i32 index, char* name, i32 capacity) {
    static const char* const kDoors[4] = {"door_opening.wav", "door_closing.wav", "door_locked.wav",
                                          "door_unlock.wav"};
    static const char* const kPlayer[3] = {"pl_hurt01.wav", "pl_death01.wav", "pl_mantle01.wav"};
    if (index < 4)
        FormatBounded(name, capacity, "%s", kDoors[index]);
    else if (index < 28)
        FormatBounded(name, capacity, "pl_step_%s%02d.wav", kMaterialNames[(index - 4) / 4], (index - 4) % 4 + 1);
    else if (index < 34)
        FormatBounded(name, capacity, "pl_land_%s01.wav", kMaterialNames[index - 28]);
    else
        FormatBounded(name, capacity, "%s", kPlayer[index - 34]);
}

// Where built-in sound index goes in NamedSounds, in the order of BuiltInSoundName.
static ResourceHandle* BuiltInSoundSlot(i32 index) {
    NamedSoundTable& s = NamedSounds;
    ResourceHandle* doors[4] = {&s.doorOpening, &s.doorClosing, &s.doorLocked, &s.doorUnlock};
    ResourceHandle* player[3] = {&s.hurt, &s.death, &s.mantle};
    if (index < 4) return doors[index];
    if (index < 28) return &s.steps[(index - 4) / 4][(index - 4) % 4];
    if (index < 34) return &s.land[index - 28];
    return player[index - 34];
}

// Stops at the first that cannot be loaded, as every start-up step does.
static i32 LoadNamedSounds(void) {
    for (i32 i = 0; i < kBuiltInSoundCount; i++) {
        char name[64];
        BuiltInSoundName(i, name, sizeof name);
        ResourceHandle* slot = BuiltInSoundSlot(i);
        *slot = LoadSound(name);
        if (*slot == -1) return 0;
    }
    return 1;
}

// Texture 0: the magenta and black checkerboard that stands in for anything missing.
static i32 MakeFallbackTexture(void) {
    ResourceHandle handle = AllocateTexture();
    if (handle == -1) return 0;
    Texture* texture = &Textures.records[handle];
    if (!MakeCheckerTexture(texture, 64, 64, 8, 0x8000, 0xF81F)) return 0;
    texture->flags = kTextureFixedLight;
    RegisterName(kKindTexture, "fallback", handle);
    FallbackTexture = handle;
    return 1;
}

static i32 LoadBuiltInTextures(void) {
    char name[32];
    for (i32 i = 0; i < 6; i++) {
        FormatBounded(name, sizeof name, "sky_night%02d.png", i + 1);
        SkyTextures[i] = LoadTexture(name);
        if (SkyTextures[i] == -1) return 0;
    }
    CoronaTexture = LoadTexture("corona@a.png");
    if (CoronaTexture == -1) return 0;
    // The renderer draws the sky and the flares with these from now on.
    for (i32 i = 0; i < 6; i++) Assets.skyTextures[i] = SkyTextures[i];
    Assets.coronaTexture = CoronaTexture;
    return 1;
}

static i32 LoadFontFile(Font* font, const char* name) {
    char path[kPathCapacity];
    BuildDataPath(path, "fonts", name);
    return LoadFont(font, path);
}

// Started from another folder (a shortcut, a file manager, a terminal elsewhere) the game
// finds none of its data, and the first loader's "cannot be opened" does not tell the
// player why. Says where it looked and what to do instead.
static i32 DataFolderPresent(void) {
    PlatformPathInfo info;
    // A folder that cannot be examined may still be there: the loaders then say what fails.
    return !PlatformExaminePath(kDataDirectory, &info) || info.kind == kPathDirectory;
}

static void LogMissingDataFolder(void) {
    char where[kPathCapacity];
    if (!PlatformResolvePath(kDataDirectory, where, sizeof where))
        FormatBounded(where, sizeof where, "%s", kDataDirectory);
    LogError("No data folder at %s: run the game from the folder that holds %s and %s, or "
             "start it with ./run.sh",
             where, kDataDirectory, kSettingsFile);
}

static i32 LoadDataFile(i32 (*load)(const char*), const char* name) {
    char path[kPathCapacity];
    FormatBounded(path, sizeof path, "%s/%s", kDataDirectory, name);
    if (load(path)) return 1;
    LogError("Failed to load %s", name);
    return 0;
}

i32 GameStartup(void) {
    if (!OpenAudio(-1, Settings.audioSampleRate, Settings.audioChannels, Settings.audioBits,
                   Settings.audioBufferSize, Settings.audioBufferCount))
        return 0;

    // The DepthBuffer, the occlusion buffer and the look-up tables.
    if (!RenderStartup()) return 0;
    GameTime = 0.0f;
    if (!CreatePlayer()) return 0;
    CurrentFov = Settings.fov * 0.017453292f;

    const i32 dataFolderPresent = DataFolderPresent();
    if (!LoadFontFile(&SystemFont, "font_system.fnt")) {
        // The font's own message stays; the reason for it comes first.
        if (!dataFolderPresent) LogMissingDataFolder();
        return 0;
    }
    if (!LoadFontFile(&DialogueFont, "font_dialogue.fnt")) return 0;
    if (!MakeFallbackTexture()) return 0;
    if (!LoadBuiltInTextures()) return 0;

    // Handle 0 of the model and animation tables means "none".
    if (AllocateModel() == -1) return 0;
    if (AllocateAnimation() == -1) return 0;
    if (!LoadNamedSounds()) return 0;
    // Likewise item definition 0.
    if (AllocateItemDefinition() == -1) return 0;

    if (!LoadDataFile(LoadDefinitions, "defs.xml")) return 0;
    if (!LoadDataFile(LoadScene, "scene.xml")) return 0;
    if (!LinkPortals() || !LinkDoorsToPortals()) {
        LogError("scene.xml has invalid portals");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Light styles

struct LightStyle {
    const char* pattern;
    i32 length;
};

// Styles 1 to 11: ten letters a second, 'a' dark, 'z' brightest.
static const LightStyle kLightStyles[11] = {
    {"mmnmmommommnonmmonqnmmo", 23},
    {"abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba", 51},
    {"mmmmmaaaaammmmmaaaaaabcdefgabcdefg", 34},
    {"mamamamamama", 12},
    {"jklmnopqrstuvwxyzyxwvutsrqponmlkj", 33},
    {"nmonqnmomnmomomno", 17},
    {"mmmaaaabcdefgmmmmaaaammmaamm", 28},
    {"mmmaaammmaaammmabcdefaaaammmmabcdefmmmaaaa", 42},
    {"aaaaaaaazzzzzzzz", 16},
    {"mmamammmmammamamaaamammma", 25},
    {"abcdefghijklmnopqrrqponmlkjihgfedcba", 36},
};

f32 LightStyleValue(const char* pattern, i32 length, f32 time) {
    f32 s = time * 10.0f;
    i32 i = (i32)s;
    i32 a = pattern[i % length] - 'a';
    i32 b = pattern[(i + 1) % length] - 'a';
    return ((f32)(b - a) * (s - (f32)i) + (f32)a) / 26.0f;
}

// ---------------------------------------------------------------------------------------
// The tick

struct SwitchKey {
    u8 key;
    i32* flag;
};

static void FlipSwitches(void) {
    const SwitchKey switches[11] = {
        {VK_F1, &ShowDebugInfo},
        {VK_F2, &Wireframe},
        {VK_F3, &ShowColliders},
        {VK_F4, &ShowAreasAndPortals},
        {VK_F5, &LightingEnabled},
        {VK_F6, &ShowOcclusionBuffer},
        {VK_F7, &ShowLuts},
        {VK_F8, &VisibilityUpdate},
        {VK_F9, &Settings.lightDithering},
        {VK_F10, &Settings.textureInterpolation},
        {VK_F11, &Settings.textureDithering},
    };
    // Only the tick of the key-down acts; holding does not repeat.
    for (const SwitchKey& s : switches) {
        if (KeyState[s.key] != 1) continue;
        *s.flag = *s.flag == 0 ? 1 : 0;
        // The dithering is applied when a texture is decoded, so every texture is decoded
        // again.
        if (s.key == VK_F11) ShowMessage(ReloadTextures());
    }
}

// Mouse capture, slow motion, fast forward and zoom. Returns the wanted field of view.
static f32 ReadControls(void) {
    // The click that captures the mouse does nothing else.
    if (KeyState[VK_LBUTTON] && !MouseCaptured) {
        MouseCaptured = 1;
        KeyState[VK_LBUTTON] = 0;
    }
    // After the click, so that clicking with Escape held leaves the mouse free.
    if (KeyState[VK_ESCAPE]) MouseCaptured = 0;
    if (KeyState[VK_BACK]) TickLength *= 0.25f;
    if (KeyState[VK_ADD]) TickLength *= 10.0f;
    if (KeyState[VK_MBUTTON] || KeyState[(u8)'Z'])
        return (f32)((f64)Settings.fov / 1.5 * 0.01745329238474369);
    return Settings.fov * 0.017453292f;
}

// Drawing interpolates from the state at the start of the tick.
static void CopyPreviousStates(void) {
    for (i32 i = 0; i < Entities.count; i++) {
        Entity* e = &Entities.records[i];
        memcpy(e->previousPosition, e->position, sizeof e->position);
        e->previousYaw = e->yaw;
        e->previousPitch = e->pitch;
    }
    for (i32 i = 0; i < DynamicLights.count; i++) {
        Light* light = &DynamicLights.records[i];
        memcpy(light->previousPosition, light->position, sizeof light->position);
        light->previousIntensity = light->intensity;
        if (light->lightStyle >= 1 && light->lightStyle <= 11) {
            const LightStyle& style = kLightStyles[light->lightStyle - 1];
            light->intensity = LightStyleValue(style.pattern, style.length, GameTime);
        }
    }
}

// The world's share of a tick: the hands while alive, the doors, then the player, who
// also runs while dead.
static void UpdateWorld(void) {
    if (!Player.dead) {
        UpdateUseTarget();
        UpdateInventory();
    }
    UpdateDoors();
    UpdatePlayer(Player.entity);
}

void GameTick(void) {
    FlipSwitches();

    // While a conversation is active none of the controls act and the zoom is released.
    f32 wantedFov = Conversation.active ? Settings.fov * 0.017453292f : ReadControls();

    f32 k = expf(-16.0f * TickLength);
    CurrentFov += (1.0f - k) * (wantedFov - CurrentFov);

    CopyPreviousStates();

    // A conversation holds the world still.
    if (Conversation.active)
        UpdateConversation();
    else
        UpdateWorld();

    // Removed entities give their slots back; the records keep their removed flag.
    for (i32 i = 0; i < Entities.count; i++)
        if (Entities.records[i].removed) ReleaseEntity(i);
}
