// Fuzz target: the BSP reader; a tree that loads has every child inside it.
#include <stdint.h>

#include "content/bsp.h"
#include "support/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = FuzzWriteFile("bsp", data, size);
    if (!path) return 0;
    BspTree tree = {};
    if (ReadBspFile(&tree, path)) {
        for (i32 i = 0; i < tree.nodeCount; i++)
            if (tree.nodes[i].frontChild >= tree.nodeCount || tree.nodes[i].backChild >= tree.nodeCount)
                __builtin_trap();
    }
    FreeBspTree(&tree);
    return 0;
}
