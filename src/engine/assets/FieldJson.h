// Field values to and from JSON through the field tables (internal to the assets folder).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"

namespace engine::detail {

using Json = nlohmann::json;

// "a/b" -> "/a/b" with JSON pointer escaping of the key.
std::string PointerJoin(const std::string& base, std::string_view key);
std::string PointerJoin(const std::string& base, std::size_t index);

struct ReadContext {
    AssetDatabase* db = nullptr;
    std::string file;
    bool ok = true;
    // A reference by path, resolved once the whole tree exists.
    struct PendingRef {
        Handle* dst;
        const FieldType* type;
        std::string path;
        std::string pointer;
    };
    std::vector<PendingRef> refs;

    void Fail(const std::string& pointer, std::string message);
};

// Reads one value of `type` into dst; false (reported) when the JSON does not fit.
bool ReadValue(const FieldType& type, void* dst, const Json& value, const std::string& pointer,
               ReadContext& ctx);
// Applies the members of a JSON object to the fields of `owner`.
bool ReadFields(const FieldTable& table, void* owner, const Json& object,
                const std::string& pointer, ReadContext& ctx, std::string_view ownerName);

struct WriteContext {
    const SceneObject* root = nullptr;  // paths of in-tree references start here
    const World* world = nullptr;       // set when a whole world is written: paths from scene roots
    const AssetDatabase* db = nullptr;  // names references to template objects by path
};
Json WriteValue(const FieldType& type, const void* src, const WriteContext& ctx);
Json WriteFields(const FieldTable& table, const void* owner, const WriteContext& ctx);
Json WriteNode(const SceneObject& node, const WriteContext& ctx);

}  // namespace engine::detail
