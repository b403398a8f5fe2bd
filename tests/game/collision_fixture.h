// Collision geometry for tests, built in memory: triangles, quads and boxes gathered into
// colliders of one model, placed in the world by an Entity.
#pragma once

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "content/resources.h"

typedef std::array<f32, 3> Point;

struct FixtureModel {
    std::vector<f32> positions;
    std::vector<i32> triangles;
    std::vector<ModelCollider> colliders;
    i32 colliderStart = 0;  // first triangle not yet in a collider
};

// Empties the world, with the arrays of its models.
inline void ClearWorld() {
    for (i32 i = 0; i < Models.count; i++) {
        free(Models.records[i].positions);
        free(Models.records[i].triangles);
        free(Models.records[i].colliders);
    }
    ResetTables();
}

// Empties the world and reserves model 0, which means "no model".
inline void ResetWorld() {
    ClearWorld();
    AllocateModel();
}

inline void AddTriangle(FixtureModel* m, Point a, Point b, Point c) {
    for (const Point& p : {a, b, c}) {
        m->triangles.push_back((i32)(m->positions.size() / 3));
        m->positions.insert(m->positions.end(), p.begin(), p.end());
    }
}

// A four-cornered face (corners in order around it), wound so that its face normal points
// along facing.
inline void AddQuad(FixtureModel* m, Point a, Point b, Point c, Point d, Point facing) {
    f32 e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    f32 e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    f32 n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    if (n[0] * facing[0] + n[1] * facing[1] + n[2] * facing[2] < 0.0f) std::swap(b, d);
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

// A solid box with outward faces (y down: the top is the face at lo[1]).
inline void AddBox(FixtureModel* m, Point lo, Point hi) {
    f32 x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    AddQuad(m, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
    AddQuad(m, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0});
    AddQuad(m, {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1});
    AddQuad(m, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
    AddQuad(m, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {-1, 0, 0});
    AddQuad(m, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
}

// Gathers the triangles added since the last collider into one, boxed around its points.
inline void EndCollider(FixtureModel* m, i32 material) {
    ModelCollider c = {};
    c.firstTriangle = m->colliderStart;
    c.endTriangle = (i32)(m->triangles.size() / 3);
    c.material = material;
    for (i32 k = 0; k < 3; k++) {
        c.boxMin[k] = 1e30f;
        c.boxMax[k] = -1e30f;
    }
    for (i32 t = c.firstTriangle * 3; t < c.endTriangle * 3; t++) {
        const f32* p = &m->positions[(size_t)m->triangles[(size_t)t] * 3];
        for (i32 k = 0; k < 3; k++) {
            if (p[k] < c.boxMin[k]) c.boxMin[k] = p[k];
            if (p[k] > c.boxMax[k]) c.boxMax[k] = p[k];
        }
    }
    m->colliders.push_back(c);
    m->colliderStart = c.endTriangle;
}

template <typename T>
T* HeapCopy(const std::vector<T>& v) {
    T* p = (T*)malloc(sizeof(T) * (v.size() ? v.size() : 1));
    if (!v.empty()) memcpy((void*)p, v.data(), sizeof(T) * v.size());
    return p;
}

// Takes a model slot for the fixture and an Entity that places it; the Entity's index.
inline i32 PlaceModel(const FixtureModel& m, Point position = {0, 0, 0}, f32 yaw = 0.0f,
                      f32 pitch = 0.0f) {
    ResourceHandle model = AllocateModel();
    Model* r = &Models.records[model];
    r->pointCount = (i32)(m.positions.size() / 3);
    r->positions = HeapCopy(m.positions);
    r->triangleCount = (i32)(m.triangles.size() / 3);
    r->triangles = HeapCopy(m.triangles);
    r->colliderCount = (i32)m.colliders.size();
    r->colliders = HeapCopy(m.colliders);
    i32 entity = AllocateEntity();
    Entity* e = &Entities.records[entity];
    e->model = model;
    for (i32 k = 0; k < 3; k++) e->position[k] = position[k];
    e->yaw = yaw;
    e->pitch = pitch;
    return entity;
}

// One box as a whole model of one material.
inline i32 PlaceBox(Point lo, Point hi, i32 material = kMaterialStone) {
    FixtureModel m;
    AddBox(&m, lo, hi);
    EndCollider(&m, material);
    return PlaceModel(m);
}
