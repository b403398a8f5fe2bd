// The data directory's hash: every file's path and contents, in path order.
#include "app/recording/recording.h"

#include <stdlib.h>
#include <string.h>

#include "base/hash.h"
#include "base/strings.h"
#include "content/loading.h"
#include "platform/platform.h"

namespace {

// Walks a directory tree depth first into one list of relative paths, sorts it, then folds each
// path and a hash of that file's contents into a single 64-bit value. CollectDirectory and
// CollectEntry call each other through the platform's listing callback and share the PathList,
// whose failed flag carries an error from any depth back to DemoDataHash. Sorting keeps the order
// in which the system lists entries out of the result.
constexpr size_t kPathMax = 512;
constexpr i32 kDepthMax = 16;

struct PathList {
    char (*paths)[kPathMax];
    i32 count;
    i32 capacity;
    i32 failed;
};

struct ListContext {
    PathList* list;
    const char* directory;  // as opened
    const char* relative;   // as hashed ("" at the top)
    i32 depth;
};

void CollectEntry(const char* name, i32 isDirectory, void* context);

void CollectDirectory(PathList* list, const char* directory, const char* relative, i32 depth) {
    ListContext c = {list, directory, relative, depth};
    if (!PlatformListDirectory(directory, CollectEntry, &c)) list->failed = 1;
}

void CollectEntry(const char* name, i32 isDirectory, void* context) {
    ListContext* c = (ListContext*)context;
    PathList* list = c->list;
    char relative[kPathMax], full[kPathMax];
    // "a.txt" inside "sub" becomes "sub/a.txt"; at the top no slash is added. A path that does not
    // fit fails the whole hash.
    if (FormatBounded(relative, sizeof relative, "%s%s%s", c->relative, c->relative[0] ? "/" : "", name) ||
        FormatBounded(full, sizeof full, "%s/%s", c->directory, name)) {
        list->failed = 1;
        return;
    }
    if (isDirectory) {
        // The top is depth 0, so a directory 16 levels down is still listed and one below it
        // fails. This bounds the recursion.
        if (c->depth >= kDepthMax) {
            list->failed = 1;
            return;
        }
        CollectDirectory(list, full, relative, c->depth + 1);
        return;
    }
    if (list->count == list->capacity) {
        i32 grown = list->capacity ? list->capacity * 2 : 64;
        // The result goes to a local first: on failure the old block still belongs to the list,
        // and DemoDataHash frees it.
        char(*paths)[kPathMax] = (char(*)[kPathMax])realloc(list->paths, kPathMax * (size_t)grown);
        if (!paths) {
            list->failed = 1;
            return;
        }
        list->paths = paths;
        list->capacity = grown;
    }
    memcpy(list->paths[list->count++], relative, kPathMax);
}

int ComparePaths(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

}  // namespace

i32 DemoDataHash(const char* directory, u64* hash, u32* files) {
    PathList list = {};
    CollectDirectory(&list, directory, "", 0);
    *hash = 0;
    *files = 0;
    if (list.failed) {
        free(list.paths);
        return 0;
    }
    qsort(list.paths, (size_t)list.count, kPathMax, ComparePaths);
    u64 h = kFnvOffset;
    for (i32 i = 0; i < list.count; i++) {
        char full[kPathMax * 2];
        FormatBounded(full, sizeof full, "%s/%s", directory, list.paths[i]);
        // The terminating zero is hashed too, marking where the path ends and the contents' hash
        // begins.
        h = Fnv1a(h, list.paths[i], strlen(list.paths[i]) + 1);
        u8* bytes = nullptr;
        u64 size = 0;
        u64 contents = 0;  // an unreadable file counts as one of no bytes
        if (ReadWholeFile(full, &bytes, &size)) contents = HashBytes(bytes, (size_t)size, size);
        free(bytes);
        u8 le[8];
        for (i32 b = 0; b < 8; b++) le[b] = (u8)(contents >> (8 * b));
        h = Fnv1a(h, le, 8);
    }
    *hash = h;
    *files = (u32)list.count;
    free(list.paths);
    return 1;
}
