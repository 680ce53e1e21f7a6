#include "engine/render/Model.h"

namespace engine {

int Model::FindNode(std::string_view path) const {
    if (path.find('/') == std::string_view::npos) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].name == path) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    const std::vector<int>* level = &roots;
    int found = -1;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        const std::string_view part =
            path.substr(start, end == std::string_view::npos ? end : end - start);
        found = -1;
        for (int c : *level) {
            if (nodes[static_cast<std::size_t>(c)].name == part) {
                found = c;
                break;
            }
        }
        if (found < 0 || end == std::string_view::npos) {
            break;
        }
        level = &nodes[static_cast<std::size_t>(found)].children;
        start = end + 1;
    }
    return found;
}

std::string Model::PathOf(int node) const {
    std::vector<const std::string*> names;  // from the node up
    for (int n = node;
         n >= 0 && static_cast<std::size_t>(n) < nodes.size() && names.size() <= nodes.size();
         n = nodes[static_cast<std::size_t>(n)].parent) {
        names.push_back(&nodes[static_cast<std::size_t>(n)].name);
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) {
            path += '/';
        }
        path += **it;
    }
    return path;
}

const ModelAnimation* Model::FindAnimation(std::string_view animationName) const {
    for (const ModelAnimation& a : animations) {
        if (a.name == animationName) {
            return &a;
        }
    }
    return nullptr;
}

std::shared_ptr<Model> Model::Placeholder(const std::string& modelName) {
    auto m = std::make_shared<Model>();
    m->name = modelName;
    m->isPlaceholder = true;
    ModelMaterial mat;
    mat.name = "Placeholder";
    mat.baseColor = Color(1.0f, 0.0f, 1.0f);
    m->materials.push_back(mat);
    m->meshes.push_back({"Placeholder", {{Mesh::Placeholder(), 0}}});
    ModelNode n;
    n.name = modelName;
    n.mesh = 0;
    m->nodes.push_back(n);
    m->roots.push_back(0);
    return m;
}

}  // namespace engine
