// The BSP file: "PLANES n", "NODES m", n plane lines "nx ny nz d", m node lines
// "plane front back". Plane indices must name a plane and children must be 0 (the walk
// ends) or name a node other than the root slot 0; anything else fails the load. A failure
// logs one line naming the file and the reason; the scene reader's caller then reports the
// scene.
#include "content/bsp.h"

#include <cstdlib>

#include "base/strings.h"
#include "content/loading.h"
#include "core/textreader.h"

void FreeBspTree(BspTree* tree) {
    free(tree->nodes);
    tree->nodes = nullptr;
    tree->nodeCount = 0;
}

static i32 ReadBody(FileReader* reader, void* context, ReadFailure* failure) {
    BspTree* tree = (BspTree*)context;
    char line[kLineCapacity];
    i32 planes = 0, nodes = 0;
    if (!ReadSectionHeader(reader, line, kLineCapacity, "PLANES ", &planes))
        return Refuse(failure, "no \"PLANES n\" line");
    if (!ReadSectionHeader(reader, line, kLineCapacity, "NODES ", &nodes))
        return Refuse(failure, "no \"NODES n\" line after PLANES");
    if (planes < 0 || nodes < 0 || planes > kMaxSectionCount || nodes > kMaxSectionCount)
        return Refuse(failure, "%d planes and %d nodes (at most %d each)", planes, nodes,
                      kMaxSectionCount);
    BspNode* out = nodes ? (BspNode*)calloc((size_t)nodes, sizeof(BspNode)) : nullptr;
    if (nodes && !out) return Refuse(failure, "out of memory");
    f32* scratch = planes ? (f32*)malloc(sizeof(f32) * 4 * (size_t)planes) : nullptr;
    if (planes && !scratch) {
        free(out);
        return Refuse(failure, "out of memory");
    }
    i32 ok = 1;
    for (i32 i = 0; i < planes && ok; i++) {
        f32* p = &scratch[i * 4];
        if (!ReadContentLine(reader, line, kLineCapacity))
            ok = Refuse(failure, "ends after %d of %d planes", i, planes);
        else if (ScanLine(reader, line, "%f %f %f %f", &p[0], &p[1], &p[2], &p[3]) != 4)
            ok = Refuse(failure, "plane %d is not four numbers", i);
    }
    for (i32 i = 0; i < nodes && ok; i++) {
        i32 plane = 0, front = 0, back = 0;
        if (!ReadContentLine(reader, line, kLineCapacity))
            ok = Refuse(failure, "ends after %d of %d nodes", i, nodes);
        else if (ScanLine(reader, line, "%d %d %d", &plane, &front, &back) != 3)
            ok = Refuse(failure, "node %d is not three integers", i);
        else if (plane < 0 || plane >= planes)
            ok = Refuse(failure, "node %d names plane %d of %d", i, plane, planes);
        else if (front < 0 || front >= nodes || back < 0 || back >= nodes)
            ok = Refuse(failure, "node %d has children %d and %d of %d nodes", i, front, back, nodes);
        if (!ok) break;
        BspNode* node = &out[i];
        node->normal[0] = scratch[plane * 4];
        node->normal[1] = scratch[plane * 4 + 1];
        node->normal[2] = scratch[plane * 4 + 2];
        node->offset = scratch[plane * 4 + 3];
        node->frontChild = front;
        node->backChild = back;
    }
    free(scratch);
    if (!ok) {
        free(out);
        return 0;
    }
    tree->nodes = out;
    tree->nodeCount = nodes;
    return 1;
}

i32 ReadBspFile(BspTree* tree, const char* path) {
    FreeBspTree(tree);
    return ReadTextFileNamingFailure("BSP file", path, kReaderCapacityText, ReadBody, tree);
}
