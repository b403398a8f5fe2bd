// Animation files: bones, keyframes of absolute bone poses, and table loading.
//
// Format: "BONES n", "FRAMES k", a line "HIERARCHY p0 p1 ..." with one parent per bone,
// each after exactly one space (an empty value between two spaces reads as 0), then per
// keyframe a time line and exactly n pose lines "tx ty tz qx qy qz qw". Comment and blank
// lines may stand before the headers, the HIERARCHY line and each time line, never among
// pose lines. A parent is a bone index or negative (a root); a value naming no bone, or a
// HIERARCHY line with fewer values than bones, fails the load. A failure logs one line
// naming the file and the reason; the scene reader's caller then reports the scene.
#include "content/animation.h"

#include <cstdlib>
#include <cstring>

#include "base/strings.h"
#include "content/loading.h"
#include "content/resources.h"
#include "core/textreader.h"

i32 AllocateAnimationArrays(Animation* animation, i32 boneCount, i32 keyCount) {
    animation->boneCount = boneCount;
    animation->keyCount = keyCount;
    size_t bones = boneCount > 0 ? (size_t)boneCount : 0;
    size_t keys = keyCount > 0 ? (size_t)keyCount : 0;
    animation->parents = bones ? (i32*)calloc(bones, sizeof(i32)) : nullptr;
    animation->keyTimes = keys ? (f32*)calloc(keys, sizeof(f32)) : nullptr;
    size_t poses = bones * keys;
    animation->keys = poses ? (BonePose*)calloc(poses, sizeof(BonePose)) : nullptr;
    return (!bones || animation->parents) && (!keys || animation->keyTimes) &&
           (!poses || animation->keys);
}

void FreeAnimation(Animation* animation) {
    free(animation->parents);
    free(animation->keyTimes);
    free(animation->keys);
    *animation = {};
}

static i32 ReadBody(FileReader* reader, void* context, ReadFailure* failure) {
    Animation* animation = (Animation*)context;
    char line[kLineCapacity];
    i32 bones = 0, keys = 0;
    if (!ReadSectionHeader(reader, line, kLineCapacity, "BONES ", &bones))
        return Refuse(failure, "no \"BONES n\" line");
    if (!ReadSectionHeader(reader, line, kLineCapacity, "FRAMES ", &keys))
        return Refuse(failure, "no \"FRAMES n\" line after BONES");
    if (bones < 0 || keys < 0 || (i64)bones * keys > kMaxSectionCount ||
        bones > kMaxSectionCount || keys > kMaxSectionCount)
        return Refuse(failure, "%d bones and %d frames (at most %d poses)", bones, keys,
                      kMaxSectionCount);
    if (!AllocateAnimationArrays(animation, bones, keys)) return Refuse(failure, "out of memory");

    if (!ReadContentLine(reader, line, kLineCapacity) || strncmp(line, "HIERARCHY ", 10) != 0)
        return Refuse(failure, "no \"HIERARCHY\" line after FRAMES");
    const char* at = line;
    for (i32 b = 0; b < bones; b++) {
        const char* space = strchr(at, ' ');
        if (!space) return Refuse(failure, "HIERARCHY holds %d of %d parents", b, bones);
        at = space + 1;
        i32 parent = 0;
        if (!ParseInt(at, -1, &parent))
            return Refuse(failure, "parent of bone %d is not an integer", b);
        if (parent >= bones)
            return Refuse(failure, "bone %d has parent %d of %d bones", b, parent, bones);
        animation->parents[b] = parent;
    }

    for (i32 k = 0; k < keys; k++) {
        if (!ReadContentLine(reader, line, kLineCapacity))
            return Refuse(failure, "ends after %d of %d frames", k, keys);
        if (ScanLine(reader, line, "%f", &animation->keyTimes[k]) != 1)
            return Refuse(failure, "time of frame %d is not a number", k);
        for (i32 b = 0; b < bones; b++) {
            BonePose* p = &animation->keys[(size_t)k * bones + b];
            if (ReadLine(reader, line, kLineCapacity) == 0)
                return Refuse(failure, "frame %d ends after %d of %d poses", k, b, bones);
            if (ScanLine(reader, line, "%f %f %f %f %f %f %f", &p->tx, &p->ty, &p->tz, &p->qx,
                            &p->qy, &p->qz, &p->qw) != 7)
                return Refuse(failure, "pose of bone %d in frame %d is not seven numbers", b, k);
        }
    }
    // Sampling needs two keys and a length to loop over; drawing treats anything less as
    // not animated.
    animation->unsampleable = keys < 2 || animation->keyTimes[keys - 1] == 0.0f;
    return 1;
}

i32 ReadAnimationFile(Animation* animation, const char* path) {
    *animation = {};
    i32 ok = ReadTextFileNamingFailure("Animation file", path, kReaderCapacityText, ReadBody,
                                       animation);
    if (!ok) FreeAnimation(animation);
    return ok;
}

ResourceHandle LoadAnimation(const char* name) {
    return LoadNamedRecord(&Animations, kKindAnimation, "animations", name, ReadAnimationFile,
                           FreeAnimation, nullptr);
}
