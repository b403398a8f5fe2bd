// Dialogue scripts as loaded: whole-file reading, the line splitter and the dialogue table.
//
// Splitting: CR or LF ends a physical line and resets the blank count. A '#' where a line
// would begin (start of a physical line, or right after a ':' that ended one) runs to the
// next LF as a comment. Otherwise blanks (space, tab) are counted and the content runs to
// the next CR or LF, or through the first ':', whichever comes first; after a ':' the
// blank count carries on, so text after a colon becomes a deeper line. A file holding a
// NUL byte is refused: the scripts are text.
#include "dialogue/script.h"

#include <cstdlib>
#include <cstring>

#include "content/loading.h"

SlotTable<DialogueScript> Dialogues;

constexpr i32 kLineStep = 128;

i32 ParseScript(DialogueScript* script, char* bytes, u64 size) {
    if (size > 0x7FFFFFFFu) return 0;
    i32 n = (i32)size;
    if (n > 0 && memchr(bytes, 0, (size_t)n)) return 0;
    i32 count = 0, capacity = kLineStep;
    ScriptLine* lines = (ScriptLine*)malloc(sizeof(ScriptLine) * (size_t)capacity);
    if (!lines) return 0;
    i32 i = 0, blanks = 0;
    while (i < n) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            blanks = 0;
            i++;
        } else if (c == '#') {
            while (i < n && bytes[i] != '\n') i++;
        } else {
            while (i < n && (bytes[i] == ' ' || bytes[i] == '\t')) {
                blanks++;
                i++;
            }
            i32 start = i;
            while (i < n && bytes[i] != '\r' && bytes[i] != '\n') {
                i++;
                if (bytes[i - 1] == ':') break;
            }
            if (count == capacity) {
                ScriptLine* grown =
                    (ScriptLine*)realloc(lines, sizeof(ScriptLine) * (size_t)(capacity + kLineStep));
                if (!grown) {
                    free(lines);
                    return 0;
                }
                lines = grown;
                capacity += kLineStep;
            }
            lines[count].indent = (u8)blanks;
            lines[count].start = start;
            lines[count].end = i;
            count++;
        }
    }
    if (count == 0) {
        free(lines);
        lines = nullptr;
    } else {
        ScriptLine* shrunk = (ScriptLine*)realloc(lines, sizeof(ScriptLine) * (size_t)count);
        if (shrunk) lines = shrunk;
    }
    script->text = bytes;
    script->textSize = size;
    script->lineCount = count;
    script->lines = lines;
    return 1;
}

void FreeDialogueScript(DialogueScript* script) {
    free(script->text);
    free(script->lines);
    *script = {};
}

i32 ReadDialogueFile(DialogueScript* script, const char* path) {
    *script = {};
    u8* bytes = nullptr;
    u64 size = 0;
    if (!ReadWholeFile(path, &bytes, &size)) return 0;
    if (!ParseScript(script, (char*)bytes, size)) {
        free(bytes);
        return 0;
    }
    return 1;
}

ResourceHandle LoadDialogue(const char* name) {
    return LoadNamedRecord(&Dialogues, kKindDialogue, "dialogues", name, ReadDialogueFile,
                           FreeDialogueScript, nullptr);
}

void ResetDialogueTable(void) {
    for (i32 i = 0; i < Dialogues.count; i++) FreeDialogueScript(&Dialogues.records[i]);
    ResetSlotTable(&Dialogues);
}
