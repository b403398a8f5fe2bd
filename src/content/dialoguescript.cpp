// Dialogue scripts as loaded: whole-file reading, the line splitter and the dialogue table.
//
// Splitting: CR or LF ends a physical line and resets the blank count. A '#' where a line
// would begin (start of a physical line, or right after a ':' that ended one) runs to the
// next LF as a comment. Otherwise blanks (space, tab) are counted and the content runs to
// the next CR or LF, or through the first ':', whichever comes first; after a ':' the
// blank count carries on, so text after a colon becomes a deeper line. A file holding a
// NUL byte is refused: the scripts are text.
//
// Jump targets are found once here. A jump runs the first header (from line 0) whose
// content begins with the jump's name; searching the file at every jump a run visits would
// cost lines x jumps, enough for the run's bound to cut long legal scripts short. Sorted by
// content, the headers beginning with a name are one range, and a tree of minima over the
// sorted order gives the first of them by line: O(log headers) compares per jump.
#include "content/dialoguescript.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "content/loading.h"

SlotTable<DialogueScript> Dialogues;

constexpr i32 kLineStep = 128;

namespace {

struct Content {
    const char* text;
    i32 length;
};

Content LineContent(const char* bytes, const ScriptLine* lines, i32 line) {
    return {bytes + lines[line].start, lines[line].end - lines[line].start};
}

bool IsHeader(Content c) { return c.length > 0 && c.text[c.length - 1] == ':'; }

// Byte order, a prefix before what it begins.
i32 Compare(Content a, Content b) {
    i32 n = a.length < b.length ? a.length : b.length;
    i32 order = n ? memcmp(a.text, b.text, (size_t)n) : 0;
    if (order) return order;
    return (a.length > b.length) - (a.length < b.length);
}

bool BeginsWith(Content c, Content prefix) {
    return c.length >= prefix.length && memcmp(c.text, prefix.text, (size_t)prefix.length) == 0;
}

// Fills targets (count entries) with each jump's label line, -1 elsewhere. 0 when the
// scratch cannot be had.
i32 FindTargets(const char* bytes, const ScriptLine* lines, i32 count, i32* targets) {
    i32 headers = 0;
    for (i32 i = 0; i < count; i++) {
        targets[i] = -1;
        if (IsHeader(LineContent(bytes, lines, i))) headers++;
    }
    if (headers == 0) return 1;
    // order: the header lines sorted by content; tree[headers + k] = order[k], and each
    // inner node the smaller line of its two children.
    i32* order = (i32*)malloc(sizeof(i32) * (size_t)headers);
    i32* tree = (i32*)malloc(sizeof(i32) * 2 * (size_t)headers);
    if (!order || !tree) {
        free(order);
        free(tree);
        return 0;
    }
    for (i32 i = 0, k = 0; i < count; i++)
        if (IsHeader(LineContent(bytes, lines, i))) order[k++] = i;
    std::sort(order, order + headers, [&](i32 a, i32 b) {
        i32 c = Compare(LineContent(bytes, lines, a), LineContent(bytes, lines, b));
        return c != 0 ? c < 0 : a < b;
    });
    for (i32 k = 0; k < headers; k++) tree[headers + k] = order[k];
    for (i32 k = headers - 1; k >= 1; k--) tree[k] = std::min(tree[2 * k], tree[2 * k + 1]);

    for (i32 i = 0; i < count; i++) {
        Content jump = LineContent(bytes, lines, i);
        if (jump.length == 0 || jump.text[0] != '@' || IsHeader(jump)) continue;
        Content name = {jump.text + 1, jump.length - 1};
        // [lo, hi): the headers beginning with the name.
        i32 lo = (i32)(std::lower_bound(order, order + headers, name, [&](i32 line, Content n) {
                           return Compare(LineContent(bytes, lines, line), n) < 0;
                       }) - order);
        i32 hi = (i32)(std::partition_point(order + lo, order + headers, [&](i32 line) {
                           return BeginsWith(LineContent(bytes, lines, line), name);
                       }) - order);
        i32 first = count;
        for (i32 l = lo + headers, r = hi + headers; l < r; l >>= 1, r >>= 1) {
            if (l & 1) first = std::min(first, tree[l++]);
            if (r & 1) first = std::min(first, tree[--r]);
        }
        targets[i] = first < count ? first : -1;
    }
    free(order);
    free(tree);
    return 1;
}

}  // namespace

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
    i32* targets = nullptr;
    if (count == 0) {
        free(lines);
        lines = nullptr;
    } else {
        ScriptLine* shrunk = (ScriptLine*)realloc(lines, sizeof(ScriptLine) * (size_t)count);
        if (shrunk) lines = shrunk;
        targets = (i32*)malloc(sizeof(i32) * (size_t)count);
        if (!targets || !FindTargets(bytes, lines, count, targets)) {
            free(targets);
            free(lines);
            return 0;
        }
    }
    script->text = bytes;
    script->textSize = size;
    script->lineCount = count;
    script->lines = lines;
    script->targets = targets;
    return 1;
}

void FreeDialogueScript(DialogueScript* script) {
    free(script->text);
    free(script->lines);
    free(script->targets);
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
