// Fuzz target: the dialogue line splitter over the input bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "dialogue/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* bytes = (char*)malloc(size ? size : 1);
    if (!bytes) return 0;
    memcpy(bytes, data, size);
    DialogueScript script = {};
    if (!ParseScript(&script, bytes, size)) {
        free(bytes);
        return 0;
    }
    for (i32 i = 0; i < script.lineCount; i++) {
        const ScriptLine& l = script.lines[i];
        if (l.start < 0 || l.start > l.end || (u64)l.end > script.textSize) __builtin_trap();
    }
    FreeDialogueScript(&script);
    return 0;
}
