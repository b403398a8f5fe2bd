// The checks a recording's target passes before anything is written.
#include "app/recording/recordtarget.h"

#include <string.h>

#include "app/recording/demofile.h"
#include "base/strings.h"
#include "platform/platform.h"

namespace {

// Decides whether a recording may be written to a path, and gives the first reason found against
// it. CheckRecordTarget starts with the name and kind, then walks up from the resolved path and
// searches down the data directory, and ends with the other guarded files, the existing content
// and the temporary file. Files are compared by device and node, so a link to a guarded file still
// matches, while a missing path matches nothing.
i32 SameFile(const PlatformPathInfo& a, const PlatformPathInfo& b) {
    return a.kind != kPathMissing && b.kind != kPathMissing && a.device == b.device && a.node == b.node;
}

// 1 when the file at path begins as our demos do.
i32 BeginsAsDemo(const char* path) {
    i32 file = PlatformOpenFile(path);
    if (file < 0) return 0;
    u8 magic[sizeof kDemoMagic];
    i32 got = PlatformReadFile(file, magic, (i32)sizeof magic);
    PlatformCloseFile(file);
    // A file shorter than the magic, an empty one included, gives a short read and so counts as
    // not a demo, as does one that cannot be opened.
    return got == (i32)sizeof magic && memcmp(magic, kDemoMagic, sizeof magic) == 0;
}

// Whether any file below a directory is the given file (a hard link to it).
struct LinkSearch {
    const PlatformPathInfo* file;
    const char* directory;
    i32 depth;
    i32 found;
};

void SearchEntry(const char* name, i32 isDirectory, void* context) {
    LinkSearch* s = (LinkSearch*)context;
    if (s->found) return;
    char path[kDemoPathCapacity];
    if (FormatBounded(path, sizeof path, "%s/%s", s->directory, name) != 0) return;
    if (isDirectory) {
        // Bounds the recursion, each level of which keeps a path buffer on the stack: the first
        // directory's entries have depth 0, and directories met at depth 16 are not entered.
        if (s->depth >= 16) return;
        LinkSearch inner = {s->file, path, s->depth + 1, 0};
        PlatformListDirectory(path, SearchEntry, &inner);
        // The inner search has its own record because its directory is this call's path; only the
        // result goes back up.
        s->found = inner.found;
        return;
    }
    PlatformPathInfo info;
    if (PlatformExaminePath(path, &info) && SameFile(info, *s->file)) s->found = 1;
}

// 1 when the resolved path, or any directory above it, is the directory given.
i32 LiesInside(const char* resolved, const PlatformPathInfo& directory) {
    char walk[kDemoPathCapacity];
    if (FormatBounded(walk, sizeof walk, "%s", resolved) != 0) return 0;
    for (size_t n = strlen(walk); n > 0;) {
        PlatformPathInfo info;
        if (PlatformExaminePath(walk, &info) && SameFile(info, directory)) return 1;
        // Up one directory: cut at the last separator, keeping a root's own.
        while (n > 0 && walk[n - 1] != '/' && walk[n - 1] != '\\') n--;
        if (n == 0) break;
        size_t cut = n - 1;
        // From "/a/b" the first cut leaves "/a" and the second "/", whose slash must stay because
        // an empty string names no directory; in "C:\x" the backslash after the colon stays
        // likewise.
        if (cut == 0 || walk[cut - 1] == ':') cut++;
        // A root is cut to itself, so without this the loop would examine it for ever.
        if (cut >= strlen(walk)) break;
        walk[cut] = 0;
        n = cut;
    }
    return 0;
}

i32 Why(char* why, size_t size, const char* text) {
    FormatBounded(why, size, "%s", text);
    return 0;
}

}  // namespace

i32 CheckRecordTarget(const char* path, const RecordGuards* g, char* why, size_t size) {
    if (!path || !path[0]) return Why(why, size, "is empty");
    // sizeof counts the suffix's terminator too, so the temporary name formatted further down fits
    // its buffer.
    if (strlen(path) + sizeof kDemoPartSuffix > kDemoPathCapacity) return Why(why, size, "is too long a name");
    PlatformPathInfo target;
    if (!PlatformExaminePath(path, &target)) return Why(why, size, "cannot be examined");
    if (target.kind == kPathDirectory) return Why(why, size, "is a directory");
    if (target.kind == kPathOther) return Why(why, size, "is not a regular file (a FIFO, device or socket)");

    char resolved[kDemoPathCapacity];
    if (!PlatformResolvePath(path, resolved, (i32)sizeof resolved))
        return Why(why, size, "lies in a directory that does not exist");
    PlatformPathInfo data;
    if (g->dataDirectory && PlatformExaminePath(g->dataDirectory, &data) && data.kind == kPathDirectory) {
        if (LiesInside(resolved, data)) return Why(why, size, "lies inside the game's data directory");
        // A target that lies elsewhere can still be a hard link to a game file, which the walk
        // upwards cannot see; a missing target cannot.
        if (target.kind == kPathFile) {
            LinkSearch search = {&target, g->dataDirectory, 0, 0};
            PlatformListDirectory(g->dataDirectory, SearchEntry, &search);
            if (search.found) return Why(why, size, "is a file of the game's data directory");
        }
    }
    const struct {
        const char* path;
        const char* what;
    } kept[] = {{g->settingsFile, "is the settings file"},
                {g->playPath, "is the demo being played"},
                {g->scriptPath, "is the input script being played"}};
    for (const auto& k : kept) {
        PlatformPathInfo info;
        if (k.path && PlatformExaminePath(k.path, &info) && SameFile(info, target)) return Why(why, size, k.what);
    }
    if (target.kind == kPathFile && !BeginsAsDemo(path)) return Why(why, size, "exists and is not a demo");

    // The temporary file beside it is emptied when taken: only a demo's may be.
    char temporary[kDemoPathCapacity];
    FormatBounded(temporary, sizeof temporary, "%s%s", path, kDemoPartSuffix);
    PlatformPathInfo part;
    if (!PlatformExaminePath(temporary, &part)) return Why(why, size, "has a temporary file that cannot be examined");
    // An empty leftover holds nothing to lose and passes, whereas an empty file at the target
    // itself is refused above.
    if (part.kind == kPathFile && part.size > 0 && !BeginsAsDemo(temporary))
        return Why(why, size, "has a file beside it, named as its temporary file, that is not a demo");
    if (part.kind != kPathMissing && part.kind != kPathFile)
        return Why(why, size, "has something beside it, named as its temporary file, that is not a file");
    return 1;
}
