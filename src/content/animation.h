// Animation files: bones, keyframes of absolute bone poses, and loading through the
// animation table.
#pragma once

#include "base/types.h"
#include "content/records.h"

// Reads an animation file into animation (zero-filled by the caller). 1, or 0 with nothing
// left allocated and one logged line naming the file and the reason. An animation that
// loads but cannot be sampled (fewer than two keys, or a last key time of 0) has
// unsampleable set.
i32 ReadAnimationFile(Animation* animation, const char* path);

// Sets both counts and allocates parents, key times and keys (zero-filled). 1, or 0.
i32 AllocateAnimationArrays(Animation* animation, i32 boneCount, i32 keyCount);
void FreeAnimation(Animation* animation);

// Looks the name up, else reads "gloamwick_data/animations/<name>". The handle or -1
// (the reader's one line, if the file was read; nothing for a name leaving the data
// directory).
ResourceHandle LoadAnimation(const char* name);
