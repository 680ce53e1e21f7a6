/*
 * Turns square grids of 16-bit samples into terrain heights and moves them between memory and
 * their pair of files. Load reads the JSON description and hands the named sample file to LoadRaw,
 * which derives the resolution from the byte count and passes the result through Validate; Save
 * runs the same check before it writes. World code enters through LoadHeightmap, which asks the
 * world's asset database if there is one and otherwise keeps its own cache in the world. The
 * sampling methods do not check the grid themselves, so they need one that satisfies Validate.
 */
#include "engine/assets/Heightmap.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "engine/assets/Assets.h"

namespace engine {

namespace {

// Upper bound on samples per side. A full grid of 8193 × 8193 is 67,125,249 samples, about 128 MiB
// in memory.
constexpr int kMaxResolution = 8193;

// The finite test is needed beside the comparison because infinity is also above zero. Zero must
// be refused since x and z become the sample spacing that HeightAt divides by.
bool FiniteSize(const Vector3& s) {
    return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && s.x > 0.0f &&
           s.y > 0.0f && s.z > 0.0f;
}

// Heightmaps read by a world that has no asset database, by resource path.
struct HeightmapCache {
    // A null value records a load that failed, which differs from a path that was never asked for.
    std::map<std::string, std::shared_ptr<const Heightmap>, std::less<>> maps;
};

}  // namespace

// Indices outside the grid take the nearest edge sample. With resolution 513, x = 2 and z = 1 read
// index 1 × 513 + 2 = 515; with size.y = 120 a sample of 65535 gives 120 and 0 gives 0.
float Heightmap::SampleHeight(int x, int z) const {
    x = std::clamp(x, 0, resolution - 1);
    z = std::clamp(z, 0, resolution - 1);
    const auto index = static_cast<std::size_t>(z) * static_cast<std::size_t>(resolution) +
                       static_cast<std::size_t>(x);
    return static_cast<float>(samples[index]) / 65535.0f * size.y;
}

// Converts the point to grid units, finds its cell and interpolates on the plane of the one
// triangle that holds it. Three corners decide the result, not four as in bilinear filtering.
// Needs a resolution of at least 2, because the spacing divides by resolution - 1.
float Heightmap::HeightAt(float localX, float localZ) const {
    const float gx = std::clamp(localX / spacingX(), 0.0f, static_cast<float>(resolution - 1));
    const float gz = std::clamp(localZ / spacingZ(), 0.0f, static_cast<float>(resolution - 1));
    // At the far edge gx equals resolution - 1, which has no neighbour beyond it. Holding the cell
    // at resolution - 2 makes the fraction 1 there, so the last sample is still reached exactly.
    const int x = std::min(static_cast<int>(gx), resolution - 2);
    const int z = std::min(static_cast<int>(gz), resolution - 2);
    const float fx = gx - static_cast<float>(x);
    const float fz = gz - static_cast<float>(z);
    const float h00 = SampleHeight(x, z);
    const float h10 = SampleHeight(x + 1, z);
    const float h01 = SampleHeight(x, z + 1);
    const float h11 = SampleHeight(x + 1, z + 1);
    // Each cell is split along its diagonal from (x, z) to (x + 1, z + 1), as the collider is.
    if (fz >= fx) {
        // With h00 = 0, h01 = 20, h11 = 40, fx = 0.25 and fz = 0.75 this gives 0.5 × 20 + 0.25 ×
        // 40 = 20. On the diagonal fx equals fz and both formulas reduce to h00 + fx × (h11 -
        // h00), so the triangles meet without a step.
        return h00 + (fz - fx) * (h01 - h00) + fx * (h11 - h00);
    }
    return h00 + fz * (h11 - h00) + (fx - fz) * (h10 - h00);
}

// Stops at the first rule broken and leaves error untouched on success. The resolution is checked
// first, so the product below is taken only from a value in range.
bool Heightmap::Validate(std::string& error) const {
    if (resolution < 2 || resolution > kMaxResolution) {
        error = "resolution must be from 2 to " + std::to_string(kMaxResolution);
        return false;
    }
    if (samples.size() !=
        static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution)) {
        error = "expected resolution × resolution samples";
        return false;
    }
    if (!FiniteSize(size)) {
        error = "size must be three finite numbers above zero";
        return false;
    }
    return true;
}

std::optional<Heightmap> Heightmap::LoadRaw(const std::filesystem::path& file, const Vector3& size,
                                            LoadError& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = LoadError{file.string(), "", "expected a readable file"};
        return std::nullopt;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // Each sample takes two bytes, so an odd length means the last one is cut off.
    if (bytes.size() % 2 != 0) {
        error = LoadError{file.string(), "", "odd length; expected 16-bit samples"};
        return std::nullopt;
    }
    const std::size_t count = bytes.size() / 2;
    // Rounds the root to the nearest whole number, then squares it to prove the count is a perfect
    // square. A file of 526338 bytes holds 263169 samples and gives 513. An empty file passes this
    // test with side 0 and is turned down by Validate below.
    const auto side = static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(count))));
    if (side * side != count) {
        error = LoadError{file.string(), "",
                          std::to_string(count) + " samples do not make a square heightmap"};
        return std::nullopt;
    }
    Heightmap map;
    map.resolution = static_cast<int>(side);
    map.size = size;
    map.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The low byte comes first: 0x34 followed by 0x12 becomes 0x1234. The bytes are held as
        // unsigned char so that values above 127 do not sign-extend into the high half.
        map.samples[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    std::string why;
    if (!map.Validate(why)) {
        error = LoadError{file.string(), "", why};
        return std::nullopt;
    }
    return map;
}

// Every failure fills error with the file and, for a bad member, its JSON pointer. The description
// is checked before the much larger sample file is opened.
std::optional<Heightmap> Heightmap::Load(const std::filesystem::path& descriptionFile,
                                         LoadError& error) {
    const std::string name = descriptionFile.string();
    std::ifstream in(descriptionFile, std::ios::binary);
    if (!in) {
        error = LoadError{name, "", "expected a readable file"};
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last two arguments turn exceptions off and allow comments in the JSON. Broken text
    // therefore comes back as a discarded value, tested next.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        error = LoadError{name, "", "expected a JSON object"};
        return std::nullopt;
    }
    if (!doc.contains("heightmap") || !doc["heightmap"].is_string()) {
        error = LoadError{name, "/heightmap", "expected the name of the .r16 file"};
        return std::nullopt;
    }
    // A missing size becomes a null value, so it fails the array test and gets the same message as
    // a malformed one.
    const auto& s = doc.contains("size") ? doc["size"] : nlohmann::json();
    if (!s.is_array() || s.size() != 3 || !s[0].is_number() || !s[1].is_number() ||
        !s[2].is_number()) {
        error = LoadError{name, "/size", "expected an array of three numbers"};
        return std::nullopt;
    }
    const Vector3 size{s[0].get<float>(), s[1].get<float>(), s[2].get<float>()};
    // Tested after the conversion to float, since a positive JSON number too small for a float
    // turns into 0. Checking here also lets the message point at /size instead of at the sample
    // file.
    if (!FiniteSize(size)) {
        error = LoadError{name, "/size", "expected finite numbers above zero"};
        return std::nullopt;
    }
    // The sample file is looked up relative to the description's folder, not the working
    // directory. When LoadRaw fails it has already filled error, and the empty map falls through
    // to the return.
    auto map =
        LoadRaw(descriptionFile.parent_path() / doc["heightmap"].get<std::string>(), size, error);
    // The resolution member is optional and only a cross-check, as the sample file's length
    // decides. It must be a JSON integer: 513.0 is refused even when the side is 513.
    if (map && doc.contains("resolution") &&
        (!doc["resolution"].is_number_integer() ||
         doc["resolution"].get<long long>() != map->resolution)) {
        error = LoadError{name, "/resolution",
                          "does not match the samples (" + std::to_string(map->resolution) + ")"};
        return std::nullopt;
    }
    return map;
}

// Validation comes before either file is opened, so an invalid map leaves existing files as they
// were.
bool Heightmap::Save(const std::filesystem::path& descriptionFile, std::string& error) const {
    if (!Validate(error)) {
        error = descriptionFile.string() + ": " + error;
        return false;
    }
    std::filesystem::path raw = descriptionFile;
    raw.replace_extension(".r16");
    std::vector<char> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Splits each sample low byte first, the order in which LoadRaw joins them.
        bytes[2 * i] = static_cast<char>(samples[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(samples[i] >> 8);
    }
    std::ofstream rawOut(raw, std::ios::binary | std::ios::trunc);
    rawOut.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Stores the bare file name, matching how Load resolves it, so the two files can be moved
    // together to another folder.
    nlohmann::json doc = {{"heightmap", raw.filename().string()},
                          {"resolution", resolution},
                          {"size", {size.x, size.y, size.z}}};
    std::ofstream descOut(descriptionFile, std::ios::trunc);
    descOut << doc.dump(2) << "\n";
    if (!rawOut || !descOut) {
        error = descriptionFile.string() + ": cannot be written";
        return false;
    }
    return true;
}

std::shared_ptr<const Heightmap> LoadHeightmap(World& world, const std::string& path) {
    if (AssetDatabase* db = world.Get<AssetDatabase>()) {
        return db->Load<Heightmap>(path);
    }
    auto& cache = world.Ensure<HeightmapCache>().maps;
    if (auto it = cache.find(path); it != cache.end()) {
        return it->second;  // a broken one too: it is reported once
    }
    std::shared_ptr<const Heightmap> map;
    // This message stands for an empty path or a missing file. If the file exists but is broken,
    // Heightmap::Load replaces it with the exact cause.
    LoadError error{path, "", "expected a heightmap at this resource path"};
    const auto file = std::filesystem::path(RS_GENERATED_DIR) / (path + ".json");
    if (!path.empty() && std::filesystem::exists(file)) {
        if (auto loaded = Heightmap::Load(file, error)) {
            map = std::make_shared<const Heightmap>(std::move(*loaded));
        }
    }
    if (!map) {
        spdlog::error("heightmap: {}", error.ToString());
    }
    // Stored even when null, so later calls return early without reading the disk or logging
    // again.
    cache[path] = map;
    return map;
}

// The failure branches return a typed empty pointer, not nullptr, because the lambda's return type
// is deduced and every return must agree.
void RegisterHeightmapLoader(AssetDatabase& db) {
    db.RegisterLoader<Heightmap>([](AssetDatabase& d, const std::string& path) {
        // Heightmaps are made by assetgen into the generated folder; a hand-made one may sit
        // in assets/.
        const std::filesystem::path file = d.FindMediaFile(path, {".json"});
        if (file.empty()) {
            d.Report({path, "", "expected a heightmap (NAME.json with its .r16) here"});
            return std::shared_ptr<Heightmap>();
        }
        LoadError error;
        auto map = Heightmap::Load(file, error);
        if (!map) {
            d.Report(std::move(error));
            return std::shared_ptr<Heightmap>();
        }
        return std::make_shared<Heightmap>(std::move(*map));
    });
}

}  // namespace engine
