// Fuzz target: the model reader; a model that loads is walked through every index it holds.
#include <stdint.h>

#include "content/model.h"
#include "content/resources.h"
#include "support/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = FuzzWriteFile("model", data, size);
    if (!path) return 0;
    Model m;
    if (ReadModelFile(&m, path)) {
        volatile f32 sink = 0.0f;
        for (i32 t = 0; t < m.triangleCount * 3; t++) sink = sink + m.positions[m.triangles[t] * 3];
        for (i32 p = 0; p < m.pointCount && m.weightCount > 0; p++) {
            const ModelWeightRange& r = m.weightRanges[p];
            for (i32 w = r.firstWeight; w < r.firstWeight + r.weightCount; w++) sink = sink + m.weights[w].x;
        }
        FreeModel(&m);
    }
    // Textures named by subsets take slots; start every input from empty tables.
    ResetTables();
    return 0;
}
