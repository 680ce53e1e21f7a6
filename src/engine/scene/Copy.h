// Copies object trees through the field tables (the engine's one copy routine).
#pragma once

#include <memory>

#include "engine/scene/SceneObject.h"

namespace engine {

class ObjectCopier {
public:
    // A detached copy of `original`'s tree: same names, layers, active flags, local placement,
    // components of the same types with their stored fields copied. References into the
    // original tree are remapped into the copy; all others are kept.
    // The copy's handles belong to `into` (the world or database that will hold it).
    static std::unique_ptr<SceneObject> Copy(const SceneObject& original, ObjectRegistry& into);
    // Copies one value of a described type from src to dst, remapping references to objects
    // that are being copied.
    static void CopyValue(const FieldType& type, void* dst, const void* src);
    // Copies every field of `table` from one owner (component or record) to another.
    static void CopyFields(const FieldTable& table, void* dst, const void* src);

private:
    struct State;
    static SceneObject* CopyNode(const SceneObject& src, ObjectRegistry& into, State& state);
};

}  // namespace engine
