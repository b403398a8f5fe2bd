// The demo file: writing it record by record and checking and reading it back.
#include "app/recording/demofile.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/hash.h"
#include "base/strings.h"
#include "platform/platform.h"

// Turns a game's input and state hashes into a byte stream and back. When writing, fields go
// through Put, which fills a buffer, keeps a running checksum and drains into a temporary file
// that takes the target's name in DemoWriterClose. When reading, a Cursor moves over a demo held
// in memory: DemoOpen walks every record once to check it, then DemoNextEvent walks them again for
// replay. The reader and its events point into the caller's bytes, which must outlive them.
static const size_t kHeaderSize = 8 + 4 + 12 * 4 + 8 + 4;
// The kind byte, three u32 counts and the u64 checksum: 21 bytes. With the 72 bytes of header, the
// shortest file DemoOpen goes on to parse has 93.
static const size_t kEndSize = 1 + 12 + 8;
static const size_t kFlushAt = 64 * 1024;

// --- bytes ------------------------------------------------------------------------------

static void StoreU32(u8* p, u32 v) {
    // Shifting instead of copying memory fixes the order on any machine: 0x01020304 is stored as
    // 04 03 02 01.
    for (i32 i = 0; i < 4; i++) p[i] = (u8)(v >> (8 * i));
}
static void StoreU64(u8* p, u64 v) {
    for (i32 i = 0; i < 8; i++) p[i] = (u8)(v >> (8 * i));
}
static u32 LoadU32(const u8* p) {
    u32 v = 0;
    for (i32 i = 3; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}
static u64 LoadU64(const u8* p) {
    u64 v = 0;
    for (i32 i = 7; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}
static u32 BitsOfF32(f32 v) {
    u32 bits;
    memcpy(&bits, &v, 4);
    return bits;
}
static f32 F32OfBits(u32 bits) {
    f32 v;
    memcpy(&v, &bits, 4);
    return v;
}
static u64 BitsOfF64(f64 v) {
    u64 bits;
    memcpy(&bits, &v, 8);
    return bits;
}
static f64 F64OfBits(u64 bits) {
    f64 v;
    memcpy(&v, &bits, 8);
    return v;
}

// --- writing ----------------------------------------------------------------------------

static void Flush(DemoWriter* w) {
    if (w->used == 0) return;
    // A failed write sets failed for good, and used is reset either way, so the lost bytes are not
    // tried again.
    if (w->file < 0 || !PlatformWriteFile(w->file, w->buffer, (i32)w->used)) w->failed = 1;
    w->used = 0;
}

static void Put(DemoWriter* w, const void* bytes, size_t size) {
    if (w->failed) return;
    // Puts in this file are at most 8 bytes and the buffer drains at 64 KiB of its 128, so this
    // branch only matters for a much larger piece.
    if (w->used + size > w->capacity) {
        Flush(w);
        if (size > w->capacity) {
            w->failed = 1;
            return;
        }
    }
    memcpy(w->buffer + w->used, bytes, size);
    w->used += size;
    w->written += size;
    // Summed as bytes enter the buffer, not as they reach the file, so the places where the buffer
    // is flushed do not affect the checksum.
    w->checksum = Fnv1a(w->checksum, bytes, size);
    if (w->used >= kFlushAt) Flush(w);
}

static void PutU8(DemoWriter* w, u8 v) { Put(w, &v, 1); }
static void PutU32(DemoWriter* w, u32 v) {
    u8 b[4];
    StoreU32(b, v);
    Put(w, b, 4);
}
static void PutU64(DemoWriter* w, u64 v) {
    u8 b[8];
    StoreU64(b, v);
    Put(w, b, 8);
}
static void PutI32(DemoWriter* w, i32 v) { PutU32(w, (u32)v); }
static void PutF32(DemoWriter* w, f32 v) { PutU32(w, BitsOfF32(v)); }

i32 DemoWriterOpen(DemoWriter* w, const char* path, const DemoHeader* header, i32* busy) {
    *w = DemoWriter{};
    // Set before the first early return, so that after a failed open DemoWriterClose returns 0 and
    // DemoWriterDiscard has no file to delete.
    w->file = -1;
    if (busy) *busy = 0;
    w->checksum = kFnvOffset;
    // Both names must fit before anything is created; a shortened name would point at a different
    // file.
    if (FormatBounded(w->target, sizeof w->target, "%s", path) != 0 ||
        FormatBounded(w->temporary, sizeof w->temporary, "%s%s", path, kDemoPartSuffix) != 0)
        return 0;
    w->capacity = kFlushAt * 2;
    w->buffer = (u8*)malloc(w->capacity);
    if (!w->buffer) return 0;
    w->file = PlatformCreateFile(w->temporary, busy);
    if (w->file < 0) {
        free(w->buffer);
        w->buffer = nullptr;
        return 0;
    }
    Put(w, kDemoMagic, 8);
    // The version written is this code's own; header->version is not consulted.
    PutU32(w, kDemoVersion);
    const DemoSettings& s = header->settings;
    // The order and widths from here to dataFiles must match the chain of Take calls in DemoOpen
    // and the sum in kHeaderSize.
    PutI32(w, s.fps);
    PutI32(w, s.ups);
    PutI32(w, s.screenWidth);
    PutI32(w, s.screenHeight);
    PutF32(w, s.mouseSensitivityX);
    PutF32(w, s.mouseSensitivityY);
    PutF32(w, s.fov);
    PutI32(w, s.textureInterpolation);
    PutI32(w, s.textureDithering);
    PutI32(w, s.lightFlares);
    PutI32(w, s.lightDithering);
    PutI32(w, s.enableHeadBobbing);
    PutU64(w, header->dataHash);
    PutU32(w, header->dataFiles);
    return 1;
}

void DemoWritePass(DemoWriter* w, f64 wallClock) {
    PutU8(w, kDemoPass);
    PutU64(w, BitsOfF64(wallClock));
    w->passes++;
}

// A key's state and its pending key-up in one byte.
static u8 KeyValue(const DemoInput* input, i32 key) {
    // A key in state 1 with a pending key-up gives 1 | 4 = 5. DemoApplyChanges splits the byte the
    // same way.
    return (u8)((input->keys[key] & 3) | (input->keyUpPending[key] ? 4 : 0));
}

static void PutChanges(DemoWriter* w, const DemoInput* before, const DemoInput* now) {
    // All 256 keys may change at once, and 256 does not fit in a byte.
    u16 keyCount = 0;
    for (i32 k = 0; k < 256; k++)
        if (KeyValue(before, k) != KeyValue(now, k)) keyCount++;
    // Bit-wise, so that a change of sign of a zero is kept as well.
    i32 wheel = BitsOfF32(before->wheel) != BitsOfF32(now->wheel);
    i32 delta = BitsOfF32(before->deltaX) != BitsOfF32(now->deltaX) ||
                BitsOfF32(before->deltaY) != BitsOfF32(now->deltaY);
    i32 pointer = before->pointer[0] != now->pointer[0] || before->pointer[1] != now->pointer[1];
    // A key change together with a pointer move gives 1 | 8 = 9. With no change the mask is 0 and
    // is the only byte written.
    u8 mask = (u8)((keyCount ? 1 : 0) | (wheel ? 2 : 0) | (delta ? 4 : 0) | (pointer ? 8 : 0));
    PutU8(w, mask);
    if (keyCount) {
        u8 count[2] = {(u8)keyCount, (u8)(keyCount >> 8)};
        Put(w, count, 2);
        for (i32 k = 0; k < 256; k++) {
            // This must be the same test as in the counting loop above, or the count would
            // disagree with the pairs that follow it.
            if (KeyValue(before, k) == KeyValue(now, k)) continue;
            u8 pair[2] = {(u8)k, KeyValue(now, k)};
            Put(w, pair, 2);
        }
    }
    if (wheel) PutF32(w, now->wheel);
    if (delta) {
        PutF32(w, now->deltaX);
        PutF32(w, now->deltaY);
    }
    if (pointer) {
        PutI32(w, now->pointer[0]);
        PutI32(w, now->pointer[1]);
    }
}

void DemoWriteTick(DemoWriter* w, const DemoInput* before, const DemoInput* now, u64 stateHash) {
    PutU8(w, kDemoTick);
    PutChanges(w, before, now);
    PutU64(w, stateHash);
    w->ticks++;
}

void DemoWriteFrame(DemoWriter* w, const DemoInput* before, const DemoInput* now,
                    f32 renderAlpha, u64 frameHash) {
    PutU8(w, kDemoFrame);
    PutChanges(w, before, now);
    PutF32(w, renderAlpha);
    PutU64(w, frameHash);
    w->frames++;
}

i32 DemoWriterClose(DemoWriter* w) {
    // Covers a writer that never opened or is already closed. Past this point the file is either
    // committed or discarded.
    if (w->file < 0) return 0;
    PutU8(w, kDemoEnd);
    PutU32(w, w->passes);
    PutU32(w, w->ticks);
    PutU32(w, w->frames);
    // The checksum covers everything before itself, so it is written around Put.
    u8 sum[8];
    // Taken after the end record's kind and counts went through Put, so they are covered too;
    // DemoOpen sums the same size - 8 bytes.
    StoreU64(sum, w->checksum);
    if (!w->failed) {
        if (w->used + 8 > w->capacity) Flush(w);
        memcpy(w->buffer + w->used, sum, 8);
        w->used += 8;
        w->written += 8;
    }
    Flush(w);
    // This flush may be the first write to fail, so failed is looked at only after it. The target
    // is replaced only when every byte was written.
    if (w->failed)
        PlatformDiscardFile(w->file, w->temporary);
    else if (!PlatformCommitFile(w->file, w->temporary, w->target))
        w->failed = 1;
    // Marks the writer closed: a second DemoWriterClose returns 0, and a later DemoWriterDiscard
    // finds neither file nor buffer.
    w->file = -1;
    free(w->buffer);
    w->buffer = nullptr;
    return !w->failed;
}

void DemoWriterDiscard(DemoWriter* w) {
    if (w->file >= 0) PlatformDiscardFile(w->file, w->temporary);
    w->file = -1;
    free(w->buffer);
    w->buffer = nullptr;
}

u64 DemoWriterSize(const DemoWriter* w) { return w->written; }

// --- reading ----------------------------------------------------------------------------

struct Cursor {
    const u8* data;
    size_t size;
    size_t position;
};

static i32 Take(Cursor* c, size_t n, const u8** bytes) {
    // position never passes size, so the subtraction cannot wrap, while position + n could for a
    // large n. On failure the cursor stays where it was.
    if (c->size - c->position < n) return 0;
    *bytes = c->data + c->position;
    c->position += n;
    return 1;
}
static i32 TakeU8(Cursor* c, u8* v) {
    const u8* p;
    if (!Take(c, 1, &p)) return 0;
    *v = *p;
    return 1;
}
static i32 TakeU32(Cursor* c, u32* v) {
    const u8* p;
    if (!Take(c, 4, &p)) return 0;
    *v = LoadU32(p);
    return 1;
}
static i32 TakeU64(Cursor* c, u64* v) {
    const u8* p;
    if (!Take(c, 8, &p)) return 0;
    *v = LoadU64(p);
    return 1;
}
static i32 TakeI32(Cursor* c, i32* v) {
    u32 u;
    if (!TakeU32(c, &u)) return 0;
    *v = (i32)u;
    return 1;
}
static i32 TakeF32(Cursor* c, f32* v) {
    u32 u;
    if (!TakeU32(c, &u)) return 0;
    *v = F32OfBits(u);
    return 1;
}

// The input changes of a tick or frame. 0 when they are cut short or hold a KeyState
// value the game never has.
static i32 TakeChanges(Cursor* c, DemoEvent* e) {
    // A bit above the four known ones is refused, since the length of its data would be unknown
    // and the rest of the record misread.
    if (!TakeU8(c, &e->mask) || (e->mask & ~0x0F)) return 0;
    if (e->mask & 1) {
        const u8* count;
        if (!Take(c, 2, &count)) return 0;
        e->keyCount = (u16)(count[0] | (count[1] << 8));
        // The bytes 00 01 read as 256, the largest count allowed. Zero is refused because
        // PutChanges sets bit 0 only when a key changed.
        if (e->keyCount == 0 || e->keyCount > 256) return 0;
        // keyPairs points into the demo itself; nothing is copied.
        if (!Take(c, (size_t)e->keyCount * 2, &e->keyPairs)) return 0;
        for (i32 i = 0; i < e->keyCount; i++) {
            u8 v = e->keyPairs[2 * i + 1];
            // Only bits 0 to 2 may be set, and state 3 does not exist: 5 passes, 7 and 8 fail.
            if ((v & ~7) || (v & 3) == 3) return 0;
        }
    }
    if ((e->mask & 2) && (!TakeF32(c, &e->wheel) || !isfinite(e->wheel))) return 0;
    // A frame's mouse movement is a few screens at most; a larger one could only turn the
    // view toward infinity.
    if ((e->mask & 4) && (!TakeF32(c, &e->delta[0]) || !TakeF32(c, &e->delta[1]) ||
                          !(fabsf(e->delta[0]) <= kDemoMaxMouseDelta) ||
                          !(fabsf(e->delta[1]) <= kDemoMaxMouseDelta)))
        return 0;
    if ((e->mask & 8) && (!TakeI32(c, &e->pointer[0]) || !TakeI32(c, &e->pointer[1]))) return 0;
    return 1;
}

// One record at the cursor; 0 when it is not a well-formed record.
static i32 TakeEvent(Cursor* c, DemoEvent* e) {
    *e = DemoEvent{};
    // The event was cleared first, so fields its kind does not carry read as zero; a pass has mask
    // 0 and would apply no changes.
    if (!TakeU8(c, &e->kind)) return 0;
    u64 bits;
    switch (e->kind) {
    case kDemoPass:
        if (!TakeU64(c, &bits)) return 0;
        e->wallClock = F64OfBits(bits);
        return 1;
    case kDemoTick:
        return TakeChanges(c, e) && TakeU64(c, &e->hash);
    case kDemoFrame:
        return TakeChanges(c, e) && TakeF32(c, &e->renderAlpha) && TakeU64(c, &e->hash);
    case kDemoEnd:
        // The checksum after the counts is not taken here; both cursors over a demo end 8 bytes
        // before the file does.
        return TakeU32(c, &e->passes) && TakeU32(c, &e->ticks) && TakeU32(c, &e->frames);
    default:
        return 0;
    }
}

static i32 Fail(char* error, size_t size, const char* text) {
    FormatBounded(error, size, "%s", text);
    return 0;
}

i32 DemoOpen(DemoReader* reader, const u8* data, size_t size, i32 checkSum, char* error,
             size_t errorSize) {
    *reader = DemoReader{};
    // Each size test comes before the first read that relies on it, and the earliest one that
    // fails decides the message.
    if (size > kDemoMaxBytes) return Fail(error, errorSize, "longer than a demo may be (256 MiB)");
    if (size < 8 || memcmp(data, kDemoMagic, 8) != 0)
        return Fail(error, errorSize, "not a Gloamwick demo");
    if (size < 12) return Fail(error, errorSize, "truncated (the header is incomplete)");
    u32 version = LoadU32(data + 8);
    // Tested before the end record and checksum, so a demo in another format is reported by its
    // version and not as damaged.
    if (version != kDemoVersion) {
        FormatBounded(error, errorSize, "demo format version %u; this game plays version %u",
                      version, kDemoVersion);
        return 0;
    }
    if (size < kHeaderSize + kEndSize) return Fail(error, errorSize, "truncated (no end record)");
    // The end record closes the file: without it the recording was cut off.
    const u8* end = data + size - kEndSize;
    // Only a quick test of one byte. That a record really starts here is shown later, when the
    // walk ends exactly at c.size.
    if (*end != kDemoEnd) return Fail(error, errorSize, "truncated (no end record)");
    if (checkSum && Fnv1a(kFnvOffset, data, size - 8) != LoadU64(data + size - 8))
        return Fail(error, errorSize, "damaged (its checksum does not match its contents)");

    // Starts after the magic and version, and leaves the checksum out of the size.
    Cursor c = {data, size - 8, 12};
    DemoHeader& h = reader->header;
    h.version = version;
    DemoSettings& s = h.settings;
    u64 dataHash = 0;
    if (!TakeI32(&c, &s.fps) || !TakeI32(&c, &s.ups) || !TakeI32(&c, &s.screenWidth) ||
        !TakeI32(&c, &s.screenHeight) || !TakeF32(&c, &s.mouseSensitivityX) ||
        !TakeF32(&c, &s.mouseSensitivityY) || !TakeF32(&c, &s.fov) ||
        !TakeI32(&c, &s.textureInterpolation) || !TakeI32(&c, &s.textureDithering) ||
        !TakeI32(&c, &s.lightFlares) || !TakeI32(&c, &s.lightDithering) ||
        !TakeI32(&c, &s.enableHeadBobbing) || !TakeU64(&c, &dataHash) ||
        !TakeU32(&c, &h.dataFiles))
        return Fail(error, errorSize, "truncated (the header is incomplete)");
    h.dataHash = dataHash;

    // The loop runs at most a second's ticks and one more in a pass (its lag rule) and at
    // most one frame.
    i64 ups = s.ups >= 1 ? s.ups : 40;
    // With 40 ups this is 42: the 42nd tick of a pass is accepted and the 43rd refused. In i64 the
    // sum cannot overflow, whatever ups the header holds.
    i64 maxTicksPerPass = ups + 2;
    // Remembered so that the reader can return to the first record after this checking walk.
    size_t first = c.position;
    u64 passes = 0, ticks = 0, frames = 0;
    i64 ticksThisPass = 0, framesThisPass = 0;
    f64 lastClock = 0.0;
    DemoEvent e;
    for (;;) {
        size_t at = c.position;
        if (!TakeEvent(&c, &e)) {
            FormatBounded(error, errorSize, "damaged (a bad record at byte %llu)", (unsigned long long)at);
            return 0;
        }
        if (e.kind == kDemoEnd) break;
        if (e.kind == kDemoPass) {
            // Equal times are allowed, only a step back is not. NaN would slip through the
            // comparisons, so isfinite comes first.
            if (!isfinite(e.wallClock) || e.wallClock < lastClock || e.wallClock < 0.0) {
                FormatBounded(error, errorSize, "damaged (time runs backwards at byte %llu)", (unsigned long long)at);
                return 0;
            }
            if (e.wallClock > kDemoMaxSeconds)
                return Fail(error, errorSize, "longer than a demo may be (24 hours of play)");
            lastClock = e.wallClock;
            passes++;
            ticksThisPass = framesThisPass = 0;
            continue;
        }
        // Ticks come before the frame of their pass, and only inside a pass.
        i32 ordered = passes > 0 && framesThisPass == 0 &&
                      (e.kind == kDemoFrame || ticksThisPass < maxTicksPerPass);
        // ordered also carries this value check, so a frame with a NaN or infinite alpha gets the
        // out of order message.
        if (e.kind == kDemoFrame && !isfinite(e.renderAlpha)) ordered = 0;
        if (!ordered) {
            FormatBounded(error, errorSize, "damaged (a record out of order at byte %llu)", (unsigned long long)at);
            return 0;
        }
        if (e.kind == kDemoTick) {
            ticks++;
            ticksThisPass++;
        } else {
            frames++;
            framesThisPass++;
        }
    }
    // An end record in the middle of the file stops the loop early and leaves bytes over, which is
    // caught here.
    if (c.position != c.size) return Fail(error, errorSize, "damaged (bytes after the end record)");
    if (e.passes != passes || e.ticks != ticks || e.frames != frames)
        return Fail(error, errorSize, "damaged (its record counts do not match)");
    // Set only once every check has passed: after a refusal data is still null and DemoNextEvent
    // returns 0.
    reader->data = data;
    reader->size = size - 8;
    reader->position = first;
    return 1;
}

i32 DemoNextEvent(DemoReader* reader, DemoEvent* event) {
    if (!reader->data) return 0;
    // Works on a copy of the position, so a record that cannot be read does not move the reader.
    Cursor c = {reader->data, reader->size, reader->position};
    if (!TakeEvent(&c, event)) return 0;
    reader->position = c.position;
    // The end record is consumed and its event filled in, though the result is 0. Later calls find
    // no bytes left and return 0 as well.
    return event->kind != kDemoEnd;
}

void DemoApplyChanges(const DemoEvent* e, u8* keys, u8* keyUpPending, f32* wheel, f32* deltaX,
                      f32* deltaY, i32* pointer) {
    if (e->mask & 1) {
        for (i32 i = 0; i < e->keyCount; i++) {
            u8 key = e->keyPairs[2 * i], v = e->keyPairs[2 * i + 1];
            // The value 5 sets state 1 and a pending key-up of 1. Keys without a pair are left as
            // they are.
            keys[key] = v & 3;
            keyUpPending[key] = (v >> 2) & 1;
        }
    }
    if (e->mask & 2) *wheel = e->wheel;
    if (e->mask & 4) {
        *deltaX = e->delta[0];
        *deltaY = e->delta[1];
    }
    if (e->mask & 8) {
        pointer[0] = e->pointer[0];
        pointer[1] = e->pointer[1];
    }
}
