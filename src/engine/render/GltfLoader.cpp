// The glTF backend: the only file that includes tinygltf. tinygltf parses the JSON and the
// binary chunk (through the system nlohmann-json); images are decoded here with the system's
// stb_image, external files come through the caller's reader, and every index, offset and
// count the file gives is checked here before it is used.
#include <stb_image.h>
#include <stb_image_write.h>

#include <fstream>
#include <nlohmann/json.hpp>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_JSON
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/render/Model.h"

namespace engine {

namespace tg = tinygltf;

namespace {

// Limits that keep a hostile file from asking for unbounded memory.
constexpr std::size_t kMaxElements = std::size_t{1} << 22;  // per accessor
constexpr int kMaxImageSide = 8192;
constexpr std::size_t kMaxImagePixels = std::size_t{1} << 24;

// --- reading ------------------------------------------------------------------------------

struct Reader {
    const tg::Model& m;
    const std::string& file;
    std::vector<LoadError>& errors;

    void Error(std::string pointer, std::string message) const {
        errors.push_back({file, std::move(pointer), std::move(message)});
    }
};

// Decodes embedded and external images to RGBA8 with stb_image. A picture that cannot be
// decoded leaves the image empty (the texture becomes the placeholder) instead of failing the
// whole model.
bool DecodeImage(tg::Image* image, const int index, std::string* /*err*/, std::string* warn,
                 int /*reqWidth*/, int /*reqHeight*/, const unsigned char* bytes, int size,
                 void* /*user*/) {
    int w = 0;
    int h = 0;
    int channels = 0;
    const auto fail = [&](const char* why) {
        if (warn != nullptr) {
            *warn += "image " + std::to_string(index) + ": " + why + "\n";
        }
        image->image.clear();
        image->width = image->height = -1;
        return true;
    };
    if (bytes == nullptr || size <= 0 ||
        stbi_info_from_memory(bytes, size, &w, &h, &channels) == 0) {
        return fail("not a readable image");
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
        static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > kMaxImagePixels) {
        return fail("too large");
    }
    stbi_uc* data = stbi_load_from_memory(bytes, size, &w, &h, &channels, 4);
    if (data == nullptr) {
        return fail("not a readable image");
    }
    image->width = w;
    image->height = h;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

// External files: resource-style relative paths only, read through the caller.
struct FsContext {
    const ModelFileReader* reader;
};

bool SafeRelative(const std::string& uri) {
    if (uri.empty() || uri.front() == '/' || uri.find('\\') != std::string::npos ||
        uri.find(':') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= uri.size()) {
        const std::size_t end = uri.find('/', start);
        const std::string part =
            uri.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

bool FsFileExists(const std::string& path, void* user) {
    auto* ctx = static_cast<FsContext*>(user);
    return ctx->reader != nullptr && *ctx->reader && SafeRelative(path);
}

std::string FsExpand(const std::string& path, void* /*user*/) {
    return path;
}

bool FsReadWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                     void* user) {
    auto* ctx = static_cast<FsContext*>(user);
    if (ctx->reader == nullptr || !*ctx->reader || !SafeRelative(path) ||
        !(*ctx->reader)(path, *out)) {
        if (err != nullptr) {
            *err += "cannot read \"" + path + "\"\n";
        }
        return false;
    }
    return true;
}

bool FsWriteWholeFile(std::string* err, const std::string& /*path*/,
                      const std::vector<unsigned char>& /*contents*/, void* /*user*/) {
    if (err != nullptr) {
        *err += "models are not written through the loader\n";
    }
    return false;
}

float ComponentValue(const unsigned char* p, int componentType, bool normalized) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f = 0.0f;
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? static_cast<float>(*p) / 255.0f : static_cast<float>(*p);
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const auto v = static_cast<float>(static_cast<signed char>(*p));
            return normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t v = 0;
            std::memcpy(&v, p, 2);
            return normalized ? static_cast<float>(v) / 65535.0f : static_cast<float>(v);
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            std::int16_t v = 0;
            std::memcpy(&v, p, 2);
            return normalized ? std::max(static_cast<float>(v) / 32767.0f, -1.0f)
                              : static_cast<float>(v);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            std::uint32_t v = 0;
            std::memcpy(&v, p, 4);
            return static_cast<float>(v);
        }
        default:
            return 0.0f;
    }
}

// Where an accessor's elements lie, checked against its buffer view and buffer.
struct AccessorView {
    const unsigned char* data = nullptr;  // null: every element is zero (no buffer view)
    std::size_t count = 0;
    std::size_t stride = 0;
    int components = 0;
    int componentType = 0;
    bool normalized = false;
};

bool ViewAccessor(const Reader& r, int index, const std::string& pointer, AccessorView& out) {
    if (index < 0 || static_cast<std::size_t>(index) >= r.m.accessors.size()) {
        r.Error(pointer, "expected the index of an accessor (there are " +
                             std::to_string(r.m.accessors.size()) + ")");
        return false;
    }
    const tg::Accessor& a = r.m.accessors[static_cast<std::size_t>(index)];
    const std::string at = "/accessors/" + std::to_string(index);
    if (a.sparse.isSparse) {
        r.Error(at + "/sparse", "sparse accessors are not supported");
        return false;
    }
    const int components = tg::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    const int size = tg::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    if (components <= 0 || components > 16 || size <= 0) {
        r.Error(at, "expected a known type and component type");
        return false;
    }
    if (a.count > kMaxElements) {
        r.Error(at + "/count", "expected at most " + std::to_string(kMaxElements) + " elements");
        return false;
    }
    out.count = a.count;
    out.components = components;
    out.componentType = a.componentType;
    out.normalized = a.normalized;
    const std::size_t elementSize =
        static_cast<std::size_t>(components) * static_cast<std::size_t>(size);
    if (a.bufferView < 0) {
        out.data = nullptr;
        out.stride = elementSize;
        return true;
    }
    if (static_cast<std::size_t>(a.bufferView) >= r.m.bufferViews.size()) {
        r.Error(at + "/bufferView", "expected the index of a buffer view");
        return false;
    }
    const tg::BufferView& v = r.m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    const std::string vat = "/bufferViews/" + std::to_string(a.bufferView);
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= r.m.buffers.size()) {
        r.Error(vat + "/buffer", "expected the index of a buffer");
        return false;
    }
    const std::vector<unsigned char>& bytes = r.m.buffers[static_cast<std::size_t>(v.buffer)].data;
    if (v.byteOffset > bytes.size() || v.byteLength > bytes.size() - v.byteOffset) {
        r.Error(vat, "expected the view to lie inside its buffer of " +
                         std::to_string(bytes.size()) + " bytes");
        return false;
    }
    const std::size_t stride = v.byteStride != 0 ? v.byteStride : elementSize;
    if (stride < elementSize) {
        r.Error(vat + "/byteStride", "expected a stride of at least the element size");
        return false;
    }
    if (a.count > 0) {
        const std::size_t last = (a.count - 1) * stride;  // bounded: count and stride are small
        if (a.byteOffset > v.byteLength || last > v.byteLength - a.byteOffset ||
            elementSize > v.byteLength - a.byteOffset - last) {
            r.Error(at, "expected its " + std::to_string(a.count) +
                            " elements to lie inside the buffer view of " +
                            std::to_string(v.byteLength) + " bytes");
            return false;
        }
    }
    out.data = bytes.data() + v.byteOffset + a.byteOffset;
    out.stride = stride;
    return true;
}

// Reads an accessor of `components` numbers per element as floats.
bool ReadFloats(const Reader& r, int index, int components, const std::string& pointer,
                std::vector<float>& out) {
    AccessorView view;
    if (!ViewAccessor(r, index, pointer, view)) {
        return false;
    }
    if (view.components != components) {
        r.Error("/accessors/" + std::to_string(index) + "/type",
                "expected " + std::to_string(components) + " components per element");
        return false;
    }
    const int size = tg::GetComponentSizeInBytes(static_cast<std::uint32_t>(view.componentType));
    out.assign(view.count * static_cast<std::size_t>(components), 0.0f);
    if (view.data == nullptr) {
        return true;
    }
    for (std::size_t i = 0; i < view.count; ++i) {
        const unsigned char* e = view.data + i * view.stride;
        for (int c = 0; c < components; ++c) {
            out[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] =
                ComponentValue(e + c * size, view.componentType, view.normalized);
        }
    }
    return true;
}

bool ReadIndices(const Reader& r, int index, const std::string& pointer,
                 std::vector<std::uint32_t>& out) {
    AccessorView view;
    if (!ViewAccessor(r, index, pointer, view)) {
        return false;
    }
    if (view.components != 1 || (view.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                                 view.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                                 view.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
        r.Error("/accessors/" + std::to_string(index),
                "expected unsigned integer scalars for indices");
        return false;
    }
    out.assign(view.count, 0u);
    if (view.data == nullptr) {
        return true;
    }
    for (std::size_t i = 0; i < view.count; ++i) {
        const unsigned char* e = view.data + i * view.stride;
        if (view.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
            out[i] = *e;
        } else if (view.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            std::uint16_t v = 0;
            std::memcpy(&v, e, 2);
            out[i] = v;
        } else {
            std::memcpy(&out[i], e, 4);
        }
    }
    return true;
}

Vector3 MirrorPoint(float x, float y, float z) {
    return {-x, y, z};
}

Quaternion MirrorRotation(float x, float y, float z, float w) {
    const Quaternion q{x, -y, -z, w};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(len > 1e-6f) || !std::isfinite(len)) {
        return Quaternion::identity();
    }
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

float Finite(double v, float fallback) {
    const auto f = static_cast<float>(v);
    return std::isfinite(f) ? f : fallback;
}

Color ReadColor(const std::vector<double>& v, const Color& fallback) {
    Color c = fallback;
    if (v.size() >= 3) {
        c.r = Finite(v[0], fallback.r);
        c.g = Finite(v[1], fallback.g);
        c.b = Finite(v[2], fallback.b);
    }
    if (v.size() >= 4) {
        c.a = Finite(v[3], fallback.a);
    }
    return c;
}

// A rotation matrix (columns of an orthonormal basis) as a quaternion.
Quaternion FromBasis(const double c[3][3]) {
    const double m00 = c[0][0], m11 = c[1][1], m22 = c[2][2];
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
    const double trace = m00 + m11 + m22;
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s;
        x = (c[1][2] - c[2][1]) / s;
        y = (c[2][0] - c[0][2]) / s;
        z = (c[0][1] - c[1][0]) / s;
    } else if (m00 > m11 && m00 > m22) {
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        w = (c[1][2] - c[2][1]) / s;
        x = 0.25 * s;
        y = (c[1][0] + c[0][1]) / s;
        z = (c[2][0] + c[0][2]) / s;
    } else if (m11 > m22) {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        w = (c[2][0] - c[0][2]) / s;
        x = (c[1][0] + c[0][1]) / s;
        y = 0.25 * s;
        z = (c[2][1] + c[1][2]) / s;
    } else {
        const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        w = (c[0][1] - c[1][0]) / s;
        x = (c[2][0] + c[0][2]) / s;
        y = (c[2][1] + c[1][2]) / s;
        z = 0.25 * s;
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
            static_cast<float>(w)};
}

void ReadNodePlacement(const tg::Node& n, ModelNode& out) {
    if (n.matrix.size() == 16) {
        const auto& m = n.matrix;  // column-major
        double cols[3][3];
        double s[3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                cols[i][j] = m[static_cast<std::size_t>(i * 4 + j)];
            }
            s[i] = std::sqrt(cols[i][0] * cols[i][0] + cols[i][1] * cols[i][1] +
                             cols[i][2] * cols[i][2]);
        }
        const double det = cols[0][0] * (cols[1][1] * cols[2][2] - cols[2][1] * cols[1][2]) -
                           cols[1][0] * (cols[0][1] * cols[2][2] - cols[2][1] * cols[0][2]) +
                           cols[2][0] * (cols[0][1] * cols[1][2] - cols[1][1] * cols[0][2]);
        if (det < 0.0) {
            s[0] = -s[0];
        }
        Quaternion q = Quaternion::identity();
        if (std::abs(s[0]) > 1e-9 && std::abs(s[1]) > 1e-9 && std::abs(s[2]) > 1e-9 &&
            std::isfinite(det)) {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    cols[i][j] /= s[i];
                }
            }
            q = FromBasis(cols);
        }
        out.position = MirrorPoint(Finite(m[12], 0.0f), Finite(m[13], 0.0f), Finite(m[14], 0.0f));
        out.rotation = MirrorRotation(q.x, q.y, q.z, q.w);
        out.scale = {Finite(s[0], 1.0f), Finite(s[1], 1.0f), Finite(s[2], 1.0f)};
        return;
    }
    if (n.translation.size() == 3) {
        out.position = MirrorPoint(Finite(n.translation[0], 0.0f), Finite(n.translation[1], 0.0f),
                                   Finite(n.translation[2], 0.0f));
    }
    if (n.rotation.size() == 4) {
        out.rotation = MirrorRotation(Finite(n.rotation[0], 0.0f), Finite(n.rotation[1], 0.0f),
                                      Finite(n.rotation[2], 0.0f), Finite(n.rotation[3], 1.0f));
    }
    if (n.scale.size() == 3) {
        out.scale = {Finite(n.scale[0], 1.0f), Finite(n.scale[1], 1.0f), Finite(n.scale[2], 1.0f)};
    }
}

std::shared_ptr<Mesh> ReadPrimitive(const Reader& r, const tg::Primitive& p, const std::string& at,
                                    const std::string& meshName) {
    if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) {
        r.Error(at + "/mode", "expected triangles (mode 4)");
        return nullptr;
    }
    auto position = p.attributes.find("POSITION");
    if (position == p.attributes.end()) {
        r.Error(at + "/attributes", "expected a POSITION attribute");
        return nullptr;
    }
    auto mesh = std::make_shared<Mesh>(meshName);
    std::vector<float> v;
    if (!ReadFloats(r, position->second, 3, at + "/attributes/POSITION", v)) {
        return nullptr;
    }
    const std::size_t count = v.size() / 3;
    mesh->vertices.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        mesh->vertices[i] = MirrorPoint(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
    }
    if (auto it = p.attributes.find("NORMAL"); it != p.attributes.end()) {
        if (ReadFloats(r, it->second, 3, at + "/attributes/NORMAL", v) && v.size() == count * 3) {
            mesh->normals.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                mesh->normals[i] = MirrorPoint(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
            }
        } else if (v.size() != count * 3) {
            r.Error(at + "/attributes/NORMAL", "expected one normal per vertex");
        }
    }
    if (auto it = p.attributes.find("TEXCOORD_0"); it != p.attributes.end()) {
        if (ReadFloats(r, it->second, 2, at + "/attributes/TEXCOORD_0", v) &&
            v.size() == count * 2) {
            mesh->uv.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                mesh->uv[i] = {v[i * 2], 1.0f - v[i * 2 + 1]};
            }
        } else if (v.size() != count * 2) {
            r.Error(at + "/attributes/TEXCOORD_0", "expected one coordinate pair per vertex");
        }
    }
    if (auto it = p.attributes.find("COLOR_0"); it != p.attributes.end()) {
        const int n = it->second >= 0 && static_cast<std::size_t>(it->second) < r.m.accessors.size()
                          ? tg::GetNumComponentsInType(static_cast<std::uint32_t>(
                                r.m.accessors[static_cast<std::size_t>(it->second)].type))
                          : 4;
        if ((n == 3 || n == 4) && ReadFloats(r, it->second, n, at + "/attributes/COLOR_0", v) &&
            v.size() == count * static_cast<std::size_t>(n)) {
            mesh->colors.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                const float* c = &v[i * static_cast<std::size_t>(n)];
                mesh->colors[i] = Color(c[0], c[1], c[2], n == 4 ? c[3] : 1.0f);
            }
        }
    }
    if (p.indices >= 0) {
        if (!ReadIndices(r, p.indices, at + "/indices", mesh->triangles)) {
            return nullptr;
        }
    } else {
        mesh->triangles.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            mesh->triangles[i] = static_cast<std::uint32_t>(i);
        }
    }
    if (mesh->triangles.size() % 3 != 0) {
        r.Error(at + "/indices", "expected a whole number of triangles (" +
                                     std::to_string(mesh->triangles.size()) + " indices)");
        return nullptr;
    }
    for (std::size_t i = 0; i < mesh->triangles.size(); ++i) {
        if (mesh->triangles[i] >= count) {
            r.Error(at + "/indices", "index " + std::to_string(mesh->triangles[i]) + " (at " +
                                         std::to_string(i) + ") is past the " +
                                         std::to_string(count) + " vertices");
            return nullptr;
        }
    }
    // The same physical front: counter-clockwise there is clockwise here.
    for (std::size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
        std::swap(mesh->triangles[i + 1], mesh->triangles[i + 2]);
    }
    if (mesh->normals.empty()) {
        mesh->RecalculateNormals();
    }
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Texture> ReadTexture(const Reader& r, int index) {
    const tg::Texture& t = r.m.textures[static_cast<std::size_t>(index)];
    const std::string at = "/textures/" + std::to_string(index);
    const auto placeholder = [&](const std::string& pointer, const std::string& why) {
        r.Error(pointer, why);
        auto p = std::make_shared<Texture>(*Texture::Placeholder());
        p->name = r.file + "#texture" + std::to_string(index);
        return p;
    };
    if (t.source < 0 || static_cast<std::size_t>(t.source) >= r.m.images.size()) {
        return placeholder(at + "/source", "expected the index of an image");
    }
    const tg::Image& img = r.m.images[static_cast<std::size_t>(t.source)];
    const std::string iat = "/images/" + std::to_string(t.source);
    if (img.image.empty() || img.width <= 0 || img.height <= 0 || img.component != 4 ||
        img.bits != 8 || img.image.size() != static_cast<std::size_t>(img.width) * img.height * 4) {
        return placeholder(iat, img.uri.empty()
                                    ? "expected a readable PNG or JPEG image"
                                    : "expected a readable image at \"" + img.uri + "\"");
    }
    // Decoded rows come top first; textures keep them bottom first (v = 0 at the bottom).
    std::vector<std::uint8_t> rgba(img.image.size());
    const std::size_t row = static_cast<std::size_t>(img.width) * 4;
    for (int y = 0; y < img.height; ++y) {
        std::memcpy(rgba.data() + static_cast<std::size_t>(y) * row,
                    img.image.data() + static_cast<std::size_t>(img.height - 1 - y) * row, row);
    }
    auto tex = Texture::FromPixels(img.width, img.height, std::move(rgba));
    tex->name = !t.name.empty() ? t.name : (!img.name.empty() ? img.name : img.uri);
    if (t.sampler >= 0 && static_cast<std::size_t>(t.sampler) < r.m.samplers.size()) {
        const tg::Sampler& s = r.m.samplers[static_cast<std::size_t>(t.sampler)];
        if (s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE) {
            tex->wrapMode = WrapMode::Clamp;
        }
        if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) {
            tex->filterMode = FilterMode::Point;
        } else if (s.minFilter == TINYGLTF_TEXTURE_FILTER_LINEAR) {
            tex->filterMode = FilterMode::Bilinear;
        }
    }
    return tex;
}

void ReadNodes(const Reader& r, Model& model) {
    const std::size_t n = r.m.nodes.size();
    model.nodes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const tg::Node& src = r.m.nodes[i];
        ModelNode& dst = model.nodes[i];
        dst.name = src.name.empty() ? "Node" + std::to_string(i) : src.name;
        ReadNodePlacement(src, dst);
        if (src.mesh >= 0 && static_cast<std::size_t>(src.mesh) < model.meshes.size()) {
            dst.mesh = src.mesh;
        } else if (src.mesh >= 0) {
            r.Error("/nodes/" + std::to_string(i) + "/mesh", "expected the index of a mesh");
        }
    }
    // Parents from the children lists; a node claimed twice, by itself or in a loop keeps
    // only its first parent that does not make a loop.
    for (std::size_t i = 0; i < n; ++i) {
        const auto& kids = r.m.nodes[i].children;
        for (std::size_t k = 0; k < kids.size(); ++k) {
            const int c = kids[k];
            const std::string at = "/nodes/" + std::to_string(i) + "/children/" + std::to_string(k);
            if (c < 0 || static_cast<std::size_t>(c) >= n) {
                r.Error(at, "expected the index of a node");
                continue;
            }
            if (model.nodes[static_cast<std::size_t>(c)].parent != -1) {
                r.Error(at, "node " + std::to_string(c) + " already has a parent");
                continue;
            }
            bool loop = false;
            for (int a = static_cast<int>(i); a != -1;
                 a = model.nodes[static_cast<std::size_t>(a)].parent) {
                if (a == c) {
                    loop = true;
                    break;
                }
            }
            if (loop) {
                r.Error(at, "node " + std::to_string(c) + " would be its own ancestor");
                continue;
            }
            model.nodes[static_cast<std::size_t>(c)].parent = static_cast<int>(i);
            model.nodes[i].children.push_back(c);
        }
    }
    std::vector<int> top;
    const int sceneIndex = r.m.defaultScene >= 0 ? r.m.defaultScene : 0;
    if (static_cast<std::size_t>(sceneIndex) < r.m.scenes.size()) {
        const auto& list = r.m.scenes[static_cast<std::size_t>(sceneIndex)].nodes;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const int c = list[k];
            const std::string at =
                "/scenes/" + std::to_string(sceneIndex) + "/nodes/" + std::to_string(k);
            if (c < 0 || static_cast<std::size_t>(c) >= n) {
                r.Error(at, "expected the index of a node");
            } else if (model.nodes[static_cast<std::size_t>(c)].parent != -1 ||
                       std::find(top.begin(), top.end(), c) != top.end()) {
                r.Error(at, "expected a node without a parent, listed once");
            } else {
                top.push_back(c);
            }
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            if (model.nodes[i].parent == -1) {
                top.push_back(static_cast<int>(i));
            }
        }
    }
    model.roots = std::move(top);
}

void ReadAnimations(const Reader& r, Model& model) {
    for (std::size_t ai = 0; ai < r.m.animations.size(); ++ai) {
        const tg::Animation& a = r.m.animations[ai];
        ModelAnimation out;
        out.name = a.name.empty() ? "Animation" + std::to_string(ai) : a.name;
        for (std::size_t ci = 0; ci < a.channels.size(); ++ci) {
            const tg::AnimationChannel& ch = a.channels[ci];
            const std::string at =
                "/animations/" + std::to_string(ai) + "/channels/" + std::to_string(ci);
            ModelChannel c;
            if (ch.target_path == "translation") {
                c.property = KeyProperty::Position;
            } else if (ch.target_path == "rotation") {
                c.property = KeyProperty::Rotation;
            } else if (ch.target_path == "scale") {
                c.property = KeyProperty::Scale;
            } else {
                continue;  // morph weights: nothing of ours to drive
            }
            if (ch.target_node < 0 ||
                static_cast<std::size_t>(ch.target_node) >= model.nodes.size()) {
                r.Error(at + "/target/node", "expected the index of a node");
                continue;
            }
            if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= a.samplers.size()) {
                r.Error(at + "/sampler", "expected the index of one of the animation's samplers");
                continue;
            }
            const tg::AnimationSampler& s = a.samplers[static_cast<std::size_t>(ch.sampler)];
            const std::string sat =
                "/animations/" + std::to_string(ai) + "/samplers/" + std::to_string(ch.sampler);
            c.node = ch.target_node;
            const bool cubic = s.interpolation == "CUBICSPLINE";
            c.interpolation =
                s.interpolation == "STEP" ? KeyInterpolation::Step : KeyInterpolation::Linear;
            std::vector<float> times;
            std::vector<float> values;
            const int comps = c.property == KeyProperty::Rotation ? 4 : 3;
            if (!ReadFloats(r, s.input, 1, sat + "/input", times) ||
                !ReadFloats(r, s.output, comps, sat + "/output", values)) {
                continue;
            }
            const std::size_t keys = times.size();
            const std::size_t perKey = cubic ? 3 : 1;  // cubic: in-tangent, value, out-tangent
            if (keys == 0 || values.size() != keys * perKey * static_cast<std::size_t>(comps)) {
                r.Error(sat, "expected one output value per key time");
                continue;
            }
            bool ordered = true;
            for (std::size_t k = 0; k < keys; ++k) {
                if (!std::isfinite(times[k]) || times[k] < 0.0f ||
                    (k > 0 && times[k] < times[k - 1])) {
                    ordered = false;
                }
            }
            if (!ordered) {
                r.Error(sat + "/input", "expected finite, increasing key times from 0");
                continue;
            }
            c.times = std::move(times);
            c.values.resize(keys);
            for (std::size_t k = 0; k < keys; ++k) {
                const float* v =
                    &values[(k * perKey + (cubic ? 1 : 0)) * static_cast<std::size_t>(comps)];
                const auto fin = [](float f) { return std::isfinite(f) ? f : 0.0f; };
                if (c.property == KeyProperty::Rotation) {
                    const Quaternion q = MirrorRotation(fin(v[0]), fin(v[1]), fin(v[2]), fin(v[3]));
                    c.values[k] = {q.x, q.y, q.z, q.w};
                } else if (c.property == KeyProperty::Position) {
                    c.values[k] = {-fin(v[0]), fin(v[1]), fin(v[2]), 0.0f};
                } else {
                    c.values[k] = {fin(v[0]), fin(v[1]), fin(v[2]), 0.0f};
                }
            }
            out.channels.push_back(std::move(c));
        }
        model.animations.push_back(std::move(out));
    }
}

std::string BaseName(const std::string& file) {
    std::string stem = std::filesystem::path(file).stem().string();
    return stem.empty() ? "Model" : stem;
}

// --- writing ------------------------------------------------------------------------------

struct Writer {
    tg::Model m;

    Writer() {
        m.buffers.emplace_back();
        m.asset.version = "2.0";
        m.asset.generator = "Rotorstorm";
    }

    int View(const void* data, std::size_t size, int target) {
        auto& bytes = m.buffers[0].data;
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
        tg::BufferView v;
        v.buffer = 0;
        v.byteOffset = bytes.size();
        v.byteLength = size;
        v.target = target;
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
        m.bufferViews.push_back(v);
        return static_cast<int>(m.bufferViews.size()) - 1;
    }

    int Floats(const std::vector<float>& data, int type, int components, bool minMax,
               int target = TINYGLTF_TARGET_ARRAY_BUFFER) {
        tg::Accessor a;
        a.bufferView = View(data.data(), data.size() * sizeof(float), target);
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        a.type = type;
        a.count = data.size() / static_cast<std::size_t>(components);
        if (minMax && a.count > 0) {
            a.minValues.assign(static_cast<std::size_t>(components),
                               std::numeric_limits<double>::max());
            a.maxValues.assign(static_cast<std::size_t>(components),
                               std::numeric_limits<double>::lowest());
            for (std::size_t i = 0; i < data.size(); ++i) {
                const std::size_t c = i % static_cast<std::size_t>(components);
                a.minValues[c] = std::min(a.minValues[c], static_cast<double>(data[i]));
                a.maxValues[c] = std::max(a.maxValues[c], static_cast<double>(data[i]));
            }
        }
        m.accessors.push_back(a);
        return static_cast<int>(m.accessors.size()) - 1;
    }
};

void AppendPng(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* p = static_cast<const unsigned char*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::shared_ptr<Model> LoadModel(std::span<const std::uint8_t> bytes, const std::string& file,
                                 const ModelFileReader& readExternal,
                                 std::vector<LoadError>& errors) {
    tg::Model gm;
    tg::TinyGLTF gltf;
    FsContext fs{&readExternal};
    gltf.SetImageLoader(&DecodeImage, nullptr);
    gltf.SetFsCallbacks({&FsFileExists, &FsExpand, &FsReadWholeFile, &FsWriteWholeFile, &fs});
    std::string err;
    std::string warn;
    bool ok = false;
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
        err = "file too large";
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
        ok = gltf.LoadBinaryFromMemory(&gm, &err, &warn, bytes.data(),
                                       static_cast<unsigned int>(bytes.size()), "");
    } else {
        ok = gltf.LoadASCIIFromString(&gm, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<unsigned int>(bytes.size()), "");
    }
    const auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) {
            s.pop_back();
        }
        std::replace(s.begin(), s.end(), '\n', ';');
        return s;
    };
    if (!ok) {
        errors.push_back({file, "", "expected a glTF 2.0 model (" + trim(err) + ")"});
        return Model::Placeholder(BaseName(file));
    }
    Reader r{gm, file, errors};
    auto model = std::make_shared<Model>();
    model->name = BaseName(file);

    for (std::size_t t = 0; t < gm.textures.size(); ++t) {
        model->textures.push_back(ReadTexture(r, static_cast<int>(t)));
    }
    for (std::size_t i = 0; i < gm.materials.size(); ++i) {
        const tg::Material& src = gm.materials[i];
        ModelMaterial mat;
        mat.name = src.name;
        mat.baseColor = ReadColor(src.pbrMetallicRoughness.baseColorFactor, Color::white());
        mat.emission = ReadColor(src.emissiveFactor, Color::black());
        mat.emission.a = 1.0f;
        mat.transparent = src.alphaMode == "BLEND";
        const int t = src.pbrMetallicRoughness.baseColorTexture.index;
        if (t >= 0 && static_cast<std::size_t>(t) < model->textures.size()) {
            mat.baseColorTexture = t;
        } else if (t >= 0) {
            r.Error("/materials/" + std::to_string(i) + "/pbrMetallicRoughness/baseColorTexture",
                    "expected the index of a texture");
        }
        model->materials.push_back(std::move(mat));
    }
    for (std::size_t i = 0; i < gm.meshes.size(); ++i) {
        const tg::Mesh& src = gm.meshes[i];
        ModelMesh mesh;
        mesh.name = src.name.empty() ? "Mesh" + std::to_string(i) : src.name;
        for (std::size_t p = 0; p < src.primitives.size(); ++p) {
            const tg::Primitive& prim = src.primitives[p];
            const std::string at =
                "/meshes/" + std::to_string(i) + "/primitives/" + std::to_string(p);
            ModelPrimitive out;
            out.mesh = ReadPrimitive(r, prim, at, mesh.name);
            if (!out.mesh) {
                out.mesh = Mesh::Placeholder();
            }
            if (prim.material >= 0 &&
                static_cast<std::size_t>(prim.material) < model->materials.size()) {
                out.material = prim.material;
            } else if (prim.material >= 0) {
                r.Error(at + "/material", "expected the index of a material");
            }
            mesh.primitives.push_back(std::move(out));
        }
        model->meshes.push_back(std::move(mesh));
    }
    ReadNodes(r, *model);
    ReadAnimations(r, *model);
    // tinygltf's own notes (an external file it could not read, ...) follow our pointed ones.
    if (!warn.empty()) {
        errors.push_back({file, "", trim(warn)});
    }
    if (model->roots.empty()) {
        r.Error("/scenes", "expected at least one node to show");
        return Model::Placeholder(model->name);
    }
    return model;
}

std::vector<std::uint8_t> WriteModelGlb(const Model& model) {
    Writer w;
    tg::Model& m = w.m;

    for (const auto& tex : model.textures) {
        tg::Image img;
        img.name = tex ? tex->name : std::string();
        img.mimeType = "image/png";
        std::vector<unsigned char> png;
        if (tex && tex->width() > 0 && tex->height() > 0) {
            // Textures keep rows bottom first; image files store them top first.
            const int wpx = tex->width();
            const int hpx = tex->height();
            std::vector<unsigned char> rows(tex->pixels().size());
            const std::size_t row = static_cast<std::size_t>(wpx) * 4;
            for (int y = 0; y < hpx; ++y) {
                std::memcpy(rows.data() + static_cast<std::size_t>(y) * row,
                            tex->pixels().data() + static_cast<std::size_t>(hpx - 1 - y) * row,
                            row);
            }
            stbi_write_png_to_func(&AppendPng, &png, wpx, hpx, 4, rows.data(), wpx * 4);
        }
        img.bufferView = w.View(png.data(), png.size(), 0);
        m.images.push_back(img);
        tg::Sampler s;
        s.wrapS = s.wrapT = tex && tex->wrapMode == WrapMode::Clamp
                                ? TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE
                                : TINYGLTF_TEXTURE_WRAP_REPEAT;
        const bool point = tex && tex->filterMode == FilterMode::Point;
        s.magFilter = point ? TINYGLTF_TEXTURE_FILTER_NEAREST : TINYGLTF_TEXTURE_FILTER_LINEAR;
        s.minFilter = point ? TINYGLTF_TEXTURE_FILTER_NEAREST
                            : (tex && tex->filterMode == FilterMode::Bilinear
                                   ? TINYGLTF_TEXTURE_FILTER_LINEAR
                                   : TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR);
        m.samplers.push_back(s);
        tg::Texture t;
        t.name = img.name;
        t.source = static_cast<int>(m.images.size()) - 1;
        t.sampler = static_cast<int>(m.samplers.size()) - 1;
        m.textures.push_back(t);
    }
    for (const ModelMaterial& mat : model.materials) {
        tg::Material g;
        g.name = mat.name;
        g.pbrMetallicRoughness.baseColorFactor = {mat.baseColor.r, mat.baseColor.g, mat.baseColor.b,
                                                  mat.baseColor.a};
        g.pbrMetallicRoughness.baseColorTexture.index = mat.baseColorTexture;
        g.pbrMetallicRoughness.metallicFactor = 0.0;
        g.pbrMetallicRoughness.roughnessFactor = 1.0;
        g.emissiveFactor = {mat.emission.r, mat.emission.g, mat.emission.b};
        g.alphaMode = mat.transparent ? "BLEND" : "OPAQUE";
        m.materials.push_back(g);
    }
    for (const ModelMesh& mesh : model.meshes) {
        tg::Mesh g;
        g.name = mesh.name;
        for (const ModelPrimitive& p : mesh.primitives) {
            tg::Primitive gp;
            gp.mode = TINYGLTF_MODE_TRIANGLES;
            gp.material = p.material;
            const Mesh& src = p.mesh ? *p.mesh : *Mesh::Placeholder();
            std::vector<float> f;
            for (const Vector3& v : src.vertices) {
                f.insert(f.end(), {-v.x, v.y, v.z});
            }
            gp.attributes["POSITION"] = w.Floats(f, TINYGLTF_TYPE_VEC3, 3, true);
            if (src.normals.size() == src.vertices.size()) {
                f.clear();
                for (const Vector3& v : src.normals) {
                    f.insert(f.end(), {-v.x, v.y, v.z});
                }
                gp.attributes["NORMAL"] = w.Floats(f, TINYGLTF_TYPE_VEC3, 3, false);
            }
            if (src.uv.size() == src.vertices.size()) {
                f.clear();
                for (const Vector2& v : src.uv) {
                    f.insert(f.end(), {v.x, 1.0f - v.y});
                }
                gp.attributes["TEXCOORD_0"] = w.Floats(f, TINYGLTF_TYPE_VEC2, 2, false);
            }
            if (src.colors.size() == src.vertices.size()) {
                f.clear();
                for (const Color& c : src.colors) {
                    f.insert(f.end(), {c.r, c.g, c.b, c.a});
                }
                gp.attributes["COLOR_0"] = w.Floats(f, TINYGLTF_TYPE_VEC4, 4, false);
            }
            std::vector<std::uint32_t> indices = src.triangles;
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                std::swap(indices[i + 1], indices[i + 2]);
            }
            tg::Accessor ia;
            ia.bufferView =
                w.View(indices.data(), indices.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            ia.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
            ia.type = TINYGLTF_TYPE_SCALAR;
            ia.count = indices.size();
            m.accessors.push_back(ia);
            gp.indices = static_cast<int>(m.accessors.size()) - 1;
            g.primitives.push_back(gp);
        }
        m.meshes.push_back(g);
    }
    for (const ModelNode& n : model.nodes) {
        tg::Node g;
        g.name = n.name;
        g.mesh = n.mesh;
        g.children = n.children;
        g.translation = {-n.position.x, n.position.y, n.position.z};
        g.rotation = {n.rotation.x, -n.rotation.y, -n.rotation.z, n.rotation.w};
        g.scale = {n.scale.x, n.scale.y, n.scale.z};
        m.nodes.push_back(g);
    }
    tg::Scene scene;
    scene.name = model.name;
    scene.nodes = model.roots;
    m.scenes.push_back(scene);
    m.defaultScene = 0;
    for (const ModelAnimation& a : model.animations) {
        tg::Animation g;
        g.name = a.name;
        for (const ModelChannel& c : a.channels) {
            tg::AnimationSampler s;
            s.input = w.Floats(c.times, TINYGLTF_TYPE_SCALAR, 1, true, 0);
            std::vector<float> f;
            for (const Vector4& v : c.values) {
                if (c.property == KeyProperty::Rotation) {
                    f.insert(f.end(), {v.x, -v.y, -v.z, v.w});
                } else if (c.property == KeyProperty::Position) {
                    f.insert(f.end(), {-v.x, v.y, v.z});
                } else {
                    f.insert(f.end(), {v.x, v.y, v.z});
                }
            }
            const bool rot = c.property == KeyProperty::Rotation;
            s.output =
                w.Floats(f, rot ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, rot ? 4 : 3, false, 0);
            s.interpolation = c.interpolation == KeyInterpolation::Step ? "STEP" : "LINEAR";
            g.samplers.push_back(s);
            tg::AnimationChannel ch;
            ch.sampler = static_cast<int>(g.samplers.size()) - 1;
            ch.target_node = c.node;
            ch.target_path =
                c.property == KeyProperty::Position ? "translation" : (rot ? "rotation" : "scale");
            g.channels.push_back(ch);
        }
        m.animations.push_back(g);
    }
    while (m.buffers[0].data.size() % 4 != 0) {
        m.buffers[0].data.push_back(0);
    }
    std::ostringstream out;
    tg::TinyGLTF gltf;
    gltf.WriteGltfSceneToStream(&m, out, false, true);
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

bool SaveModelGlb(const Model& model, const std::filesystem::path& file, std::string& error) {
    const std::vector<std::uint8_t> bytes = WriteModelGlb(model);
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            error = "couldn't write " + tmp.string();
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = "couldn't replace " + file.string() + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

}  // namespace engine
