// The data checker: the start-up loads in their order, going on past each failure, then
// what the loaded content leaves to be found only while playing (jumps without a label,
// portals without a partner), each problem one line.
//
// The loaders report through LogError, which prepends to LastErrorText; the checker empties
// it before each step and turns what the step left there into one line, oldest message
// first. A problem met twice (a model or texture named by several objects) is told once.
#include <cstdlib>
#include <cstring>

#include "base/hash.h"
#include "base/strings.h"
#include "content/defs.h"
#include "content/dialoguescript.h"
#include "content/font.h"
#include "content/geometry.h"
#include "content/resources.h"
#include "content/scene.h"
#include "content/sound.h"
#include "content/texture.h"
#include "content/xml.h"
#include "core/diagnostics.h"
#include "core/settings.h"
#include "game/game.h"
#include "platform/platform.h"

namespace {

constexpr i32 kReportLineSize = 512;

struct Checker {
    CheckReportFn report;
    void* context;
    i32 problems;
    AppendList<u64> told;  // hashes of the reasons already reported, step 16
};

// Reports line unless the same reason was told before.
void Tell(Checker* c, const char* where, const char* reason) {
    u64 hash = Fnv1a(kFnvOffset, reason, strlen(reason));
    for (i32 i = 0; i < c->told.count; i++)
        if (c->told.records[i] == hash) return;
    i32 at = AppendRecord(&c->told, 16);
    if (at >= 0) c->told.records[at] = hash;
    char line[kReportLineSize];
    FormatBounded(line, sizeof line, "%s: %s", where, reason);
    c->problems++;
    c->report(line, c->context);
}

// Ends a step: what it logged (oldest first, joined by "; "), or refusedReason when it
// failed without a word, becomes one line about where. LastErrorText is emptied.
void EndStep(Checker* c, const char* where, i32 ok, const char* refusedReason) {
    char reason[kReportLineSize] = "";
    i32 length = 0;
    // LastErrorText is newest first: walk its lines from the end.
    i32 end = (i32)strlen(LastErrorText);
    while (end > 0) {
        i32 stop = end;
        if (LastErrorText[stop - 1] == '\n') stop--;
        i32 start = stop;
        while (start > 0 && LastErrorText[start - 1] != '\n') start--;
        if (stop > start) {
            FormatBounded(reason + length, sizeof reason - (size_t)length, "%s%.*s",
                          length ? "; " : "", stop - start, LastErrorText + start);
            length = (i32)strlen(reason);
        }
        end = start;
    }
    LastErrorText[0] = 0;
    if (length == 0 && !ok) FormatBounded(reason, sizeof reason, "%s", refusedReason);
    if (reason[0]) Tell(c, where, reason);
}

// "<name a="v" ...>" of an element, cut to fit.
void DescribeElement(const XmlElement* element, char* text, i32 capacity) {
    FormatBounded(text, (size_t)capacity, "<%s", element->name);
    i32 at = (i32)strlen(text);
    for (i32 i = 0; i < element->attributeCount && at < capacity - 1; i++) {
        FormatBounded(text + at, (size_t)(capacity - at), " %s=\"%.40s\"",
                      element->attributes[i].name, element->attributes[i].value);
        at = (i32)strlen(text);
    }
    if (at < capacity - 1) FormatBounded(text + at, (size_t)(capacity - at), ">");
}

struct SceneStep {
    Checker* checker;
    const char* path;
};

void SceneElementDone(const XmlElement* element, i32 ok, void* context) {
    SceneStep* step = (SceneStep*)context;
    char where[kReportLineSize];
    char described[200];
    DescribeElement(element, described, sizeof described);
    FormatBounded(where, sizeof where, "%s: %s", step->path, described);
    EndStep(step->checker, where, ok,
            "not accepted (a number that does not parse, an unknown item or a bad BSP node)");
}

void CheckFonts(Checker* c) {
    static const char* const kFonts[2] = {"font_system.fnt", "font_dialogue.fnt"};
    for (const char* name : kFonts) {
        char path[kPathCapacity];
        BuildDataPath(path, "fonts", name);
        Font font = {};
        i32 ok = LoadFont(&font, path);
        free(font.pixels);
        free(font.blendMap);
        EndStep(c, path, ok, "cannot be read");
    }
}

void CheckBuiltInTextures(Checker* c) {
    ResourceHandle fallback = AllocateTexture();
    if (fallback >= 0 && MakeCheckerTexture(&Textures.records[fallback], 64, 64, 8, 0x8000, 0xF81F))
        RegisterName(kKindTexture, "fallback", fallback);
    char name[32];
    for (i32 i = 0; i <= 6; i++) {
        if (i < 6)
            FormatBounded(name, sizeof name, "sky_night%02d.png", i + 1);
        else
            FormatBounded(name, sizeof name, "corona@a.png");
        char path[kPathCapacity];
        BuildDataPath(path, "textures", name);
        EndStep(c, path, LoadTexture(name) >= 0, "cannot be read as an image");
    }
}

void CheckNamedSounds(Checker* c) {
    for (i32 i = 0; i < kBuiltInSoundCount; i++) {
        char name[64], path[kPathCapacity];
        BuiltInSoundName(i, name, sizeof name);
        BuildDataPath(path, "sounds", name);
        EndStep(c, path, LoadSound(name) >= 0, "cannot be read");
    }
}

// Every item on its own, so that one refused item does not hide the next.
void CheckDefinitions(Checker* c) {
    char path[kPathCapacity];
    BuildDataPath(path, nullptr, "defs.xml");
    XmlDocument document;
    if (!ReadXmlFile(&document, path)) {
        EndStep(c, path, 0, "cannot be opened or is not well-formed XML");
        return;
    }
    const XmlElement* root = FindXmlElement(&document, "defs");
    if (!root) {
        EndStep(c, path, 0, "has no <defs> element");
    } else {
        for (i32 i = 0; i < root->childCount; i++) {
            const XmlElement* element = &root->children[i];
            if (!XmlNameIs(element->name, "item")) continue;
            char where[kReportLineSize], described[200];
            DescribeElement(element, described, sizeof described);
            FormatBounded(where, sizeof where, "%s: %s", path, described);
            EndStep(c, where, ReadItemDefinition(element),
                    "not accepted (a name of 40 characters or more, or a lock that is not a number)");
        }
    }
    FreeXmlDocument(&document);
}

void CheckScene(Checker* c) {
    char path[kPathCapacity];
    BuildDataPath(path, nullptr, "scene.xml");
    SceneStep step = {c, path};
    i32 read = ::CheckScene(path, SceneElementDone, &step);
    EndStep(c, path, read, "cannot be opened or is not well-formed XML");
    if (!read) return;
    // Every portal must have one facing it from another room; a start stops at the first
    // that has none.
    for (i32 a = 0; a < Areas.count; a++) {
        const Area* A = &Areas.records[a];
        for (i32 p = A->firstPortal; p < A->firstPortal + A->portalCount; p++) {
            i32 found = 0;
            for (i32 b = 0; b < Areas.count && !found; b++) {
                if (b == a) continue;
                const Area* B = &Areas.records[b];
                for (i32 q = B->firstPortal; q < B->firstPortal + B->portalCount && !found; q++)
                    found = PortalsMatch(&Portals.records[p], &Portals.records[q], 0.01f);
            }
            if (found) continue;
            const f32* centre = Portals.records[p].centre;
            char reason[160];
            FormatBounded(reason, sizeof reason,
                          "the portal centred at %g,%g,%g of room %d has no portal facing it "
                          "from another room",
                          (double)centre[0], (double)centre[1], (double)centre[2], a);
            Tell(c, path, reason);
        }
    }
}

// A jump whose label is missing quietly ends its block while playing.
void CheckDialogueJumps(Checker* c) {
    for (i32 n = 0; n < NameTable.count; n++) {
        const NameEntry* entry = &NameTable.records[n];
        if (entry->kind != kKindDialogue || entry->index < 0 || entry->index >= Dialogues.count)
            continue;
        const DialogueScript* script = &Dialogues.records[entry->index];
        char path[kPathCapacity];
        BuildDataPath(path, "dialogues", entry->name);
        for (i32 i = 0; i < script->lineCount; i++) {
            const ScriptLine* line = &script->lines[i];
            const char* text = script->text + line->start;
            i32 length = line->end - line->start;
            if (length < 1 || text[0] != '@' || text[length - 1] == ':' || script->targets[i] >= 0)
                continue;
            i32 fileLine = 1;
            for (i32 k = 0; k < line->start; k++) fileLine += script->text[k] == '\n';
            char where[kPathCapacity + 16], reason[160];
            FormatBounded(where, sizeof where, "%s line %d", path, fileLine);
            FormatBounded(reason, sizeof reason, "no label for the jump \"%.*s\"",
                          length > 100 ? 100 : length, text);
            Tell(c, where, reason);
        }
    }
}

void ReportToStdout(const char* line, void* context) {
    (void)context;
    PlatformWriteStdout(line, (i32)strlen(line));
    PlatformWriteStdout("\n", 1);
}

}  // namespace

i32 CheckData(const char* directory, CheckReportFn report, void* context) {
    Checker c = {report, context, 0, {}};
    char previous[200];
    FormatBounded(previous, sizeof previous, "%s", DataDirectory());
    const char* dir = directory && directory[0] ? directory : kDataDirectory;
    PlatformPathInfo info;
    if (!SetDataDirectory(dir)) {
        Tell(&c, dir, "the folder's name is too long");
    } else if (PlatformExaminePath(dir, &info) && info.kind != kPathDirectory) {
        Tell(&c, dir, info.kind == kPathMissing ? "no such folder" : "not a folder");
    } else {
        LastErrorText[0] = 0;
        CheckFonts(&c);
        CheckBuiltInTextures(&c);
        // Handles 0 mean "none", as at a start.
        AllocateModel();
        AllocateAnimation();
        CheckNamedSounds(&c);
        AllocateItemDefinition();
        CheckDefinitions(&c);
        CheckScene(&c);
        CheckDialogueJumps(&c);
    }
    LastErrorText[0] = 0;
    FreeLoadedContent();
    ResetDialogueTable();
    ResetAppendList(&c.told);
    SetDataDirectory(previous);
    return c.problems;
}

i32 CheckDataMain(const char* directory) {
    Settings = DefaultSettings();
    i32 problems = CheckData(directory, ReportToStdout, nullptr);
    if (problems == 0) return 0;
    char summary[kReportLineSize];
    FormatBounded(summary, sizeof summary, "%d problem%s in %s", problems, problems == 1 ? "" : "s",
                  directory && directory[0] ? directory : kDataDirectory);
    ReportToStdout(summary, nullptr);
    return 1;
}
