// The demo file: what a recorded game read from outside, pass by pass, and how to write
// and read it.
//
// Layout (little-endian throughout, version 1):
//   header   "GWDEMO\r\n" (8 bytes), u32 version, then the settings that decide what the
//            game does and draws: i32 FPS, UPS, width, height; f32 MOUSE_SENSITIVITY_X,
//            MOUSE_SENSITIVITY_Y, FOV; i32 TEXTURE_INTERPOLATION, TEXTURE_DITHERING,
//            LIGHT_FLARES, LIGHT_DITHERING, ENABLE_HEAD_BOBBING; then u64 hash and u32
//            count of the data directory's files.
//   records  one byte of kind, then its body:
//            'P' a pass of the main loop that ran a tick or a frame: f64 WallClock;
//            'T' a tick of that pass: input changes, u64 hash of the game state after it;
//            'F' the frame of that pass: input changes, f32 RenderAlpha, u64 hash of its
//                pixels;
//            'E' the end, last: u32 passes, ticks, frames, then the u64 FNV-1a of every
//                byte of the file before it.
//   input changes: u8 mask; bit 0: u16 count and count pairs (u8 key, u8 value: bits 0-1
//            its KeyState, bit 2 a key-up that came before a tick saw the press);
//            bit 1: f32 MouseWheel; bit 2: f32 MouseDeltaX, MouseDeltaY; bit 3: i32 pointer
//            x, y. Each is the value the input state takes when the tick or frame begins;
//            what is not named keeps the value the replayed game left it at.
//
// Reading checks everything before a single tick is replayed: a damaged, truncated or
// unknown file, or one beyond the limits below, is refused with one message.
#pragma once

#include "base/types.h"

constexpr u32 kDemoVersion = 1;
constexpr u8 kDemoMagic[8] = {'G', 'W', 'D', 'E', 'M', 'O', '\r', '\n'};
// A demo holds at most a day of play and this many bytes.
constexpr f64 kDemoMaxSeconds = 86400.0;
constexpr size_t kDemoMaxBytes = (size_t)256 << 20;
// The largest mouse movement of one frame a demo may hold, in pixels either way.
constexpr f32 kDemoMaxMouseDelta = 1000000.0f;

enum : u8 { kDemoPass = 'P', kDemoTick = 'T', kDemoFrame = 'F', kDemoEnd = 'E' };

// The settings a recorded game depended on; a demo plays only where they are the same.
struct DemoSettings {
    i32 fps;
    i32 ups;
    i32 screenWidth;
    i32 screenHeight;
    f32 mouseSensitivityX;
    f32 mouseSensitivityY;
    f32 fov;
    i32 textureInterpolation;
    i32 textureDithering;
    i32 lightFlares;
    i32 lightDithering;
    i32 enableHeadBobbing;
};

struct DemoHeader {
    u32 version;
    DemoSettings settings;
    u64 dataHash;
    u32 dataFiles;
};

// Everything the simulation and the frame read from the window's input.
struct DemoInput {
    u8 keys[256];
    u8 keyUpPending[256];
    f32 wheel;
    f32 deltaX;
    f32 deltaY;
    i32 pointer[2];
};

// --- writing ----------------------------------------------------------------------------

// Longest path a recording may have (its temporary name adds kDemoPartSuffix).
constexpr size_t kDemoPathCapacity = 4096;
constexpr char kDemoPartSuffix[] = ".part";

struct DemoWriter {
    i32 file;          // -1 when closed
    u8* buffer;        // bytes not yet written
    size_t used;
    size_t capacity;
    u64 checksum;      // FNV-1a of everything so far
    u64 written;       // bytes in the file so far, and in the buffer
    u32 passes;
    u32 ticks;
    u32 frames;
    i32 failed;        // a write failed; the demo is incomplete
    char target[kDemoPathCapacity];     // the name the finished demo takes
    char temporary[kDemoPathCapacity];  // where it is written until then
};

// Creates the temporary file beside path (path + kDemoPartSuffix), held by this process
// alone, and writes the header; path itself is untouched until DemoWriterClose. 1, or 0
// when it cannot be created (*busy 1 when another game is writing it).
i32 DemoWriterOpen(DemoWriter* writer, const char* path, const DemoHeader* header, i32* busy = nullptr);

// The records, in the order the main loop ran them. A tick or frame records the changes
// from `before` (the input as the replayed game will have it) to `now`.
void DemoWritePass(DemoWriter* writer, f64 wallClock);
void DemoWriteTick(DemoWriter* writer, const DemoInput* before, const DemoInput* now, u64 stateHash);
void DemoWriteFrame(DemoWriter* writer, const DemoInput* before, const DemoInput* now,
                    f32 renderAlpha, u64 frameHash);

// Writes the end record, closes the file and renames it over the target. 1 when the whole
// demo was written; else the temporary file is deleted and the target left as it was.
i32 DemoWriterClose(DemoWriter* writer);

// Stops writing: the temporary file is deleted, the target left as it was.
void DemoWriterDiscard(DemoWriter* writer);

// Bytes the demo holds so far.
u64 DemoWriterSize(const DemoWriter* writer);

// --- reading ----------------------------------------------------------------------------

// One record as read.
struct DemoEvent {
    u8 kind;
    f64 wallClock;      // pass
    f32 renderAlpha;    // frame
    u64 hash;           // tick: state; frame: pixels
    // tick and frame: the input changes, applied by DemoApplyChanges
    u8 mask;
    u16 keyCount;
    const u8* keyPairs;
    f32 wheel;
    f32 delta[2];
    i32 pointer[2];
    // end
    u32 passes;
    u32 ticks;
    u32 frames;
};

struct DemoReader {
    const u8* data;
    size_t size;
    size_t position;   // of the next record
    DemoHeader header;
};

// Checks a whole demo held in memory: magic, version, the end record and its checksum,
// then every record (kinds, values, the order of passes, ticks and frames, the limits).
// 1 with reader ready at the first record; 0 with one line in error (no file name).
// checkSum 0 skips the checksum (the fuzz target reaches the records that way).
i32 DemoOpen(DemoReader* reader, const u8* data, size_t size, i32 checkSum, char* error,
             size_t errorSize);

// The next record of an opened demo. 0 after the end record.
i32 DemoNextEvent(DemoReader* reader, DemoEvent* event);

// Puts a tick's or frame's input changes into the input state.
void DemoApplyChanges(const DemoEvent* event, u8* keys, u8* keyUpPending, f32* wheel, f32* deltaX,
                      f32* deltaY, i32* pointer);
