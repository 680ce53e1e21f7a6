/*
 * Turns field values into JSON and back, driven by type descriptions instead of code per class.
 * ReadFields walks the keys of a JSON object, finds each one in a field table and hands the value
 * to ReadValue, which recurses for records and arrays; WriteNode, WriteFields and WriteValue go
 * the other way for a whole object tree. The ReadContext passed down a read gathers the error flag
 * and the references met on the way, while the WriteContext decides how a reference is spelled.
 * Errors do not stop a read at the first one, so a single pass can report several.
 */
#include "engine/assets/FieldJson.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine::detail {

std::string PointerJoin(const std::string& base, std::string_view key) {
    return json_pointer::Join(base, key);
}

std::string PointerJoin(const std::string& base, std::size_t index) {
    return json_pointer::Join(base, index);
}

// Marks the whole read as failed even when there is no database; in that case the message itself
// is dropped. It does not throw, so each caller must still return false to stop using the value.
void ReadContext::Fail(const std::string& pointer, std::string message) {
    ok = false;
    if (db) {
        db->Report({file, pointer, std::move(message)});
    }
}

namespace {

// Reads exactly n numbers into out. A failure at element i leaves the earlier ones already
// written, so callers with more than one number pass a local array and copy it to the field only
// on success.
bool ReadFloats(const Json& v, float* out, std::size_t n, const std::string& pointer,
                ReadContext& ctx, const char* what) {
    if (!v.is_array() || v.size() != n) {
        ctx.Fail(pointer, fmt::format("expected {}", what));
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) {
            ctx.Fail(PointerJoin(pointer, i), "expected a number");
            return false;
        }
        double d = v[i].get<double>();
        // The check is made on the double, before narrowing: 1e39 is a fine double but beyond the
        // largest float, about 3.4e38, and converting it would be undefined behaviour.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
            ctx.Fail(PointerJoin(pointer, i), "expected a finite number");
            return false;
        }
        out[i] = static_cast<float>(d);
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Accepts #RRGGBB and #RRGGBBAA in either letter case. It reports nothing itself, so that
// ReadValue can answer a bad string with the message that lists all colour forms.
bool ParseHexColor(const std::string& s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
        return false;
    }
    // Alpha starts at 255, which is what a colour with six digits keeps.
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    // i steps over digit pairs and the +1 skips the '#'. For "#FF8000", i = 0 reads FF into
    // bytes[0] (255), i = 2 reads 80 into bytes[1] (128), i = 4 reads 00 into bytes[2], and i = 6
    // ends the loop because 7 < 7 is false. With nine characters i = 6 still runs and fills alpha.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = HexDigit(s[i + 1]);
        int lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        bytes[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    out = Color::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

// Integer limits of a field of `size` bytes.
void IntRange(std::uint8_t size, bool isSigned, std::int64_t& lo, std::uint64_t& hi) {
    // One signed byte gives 8 bits and so -128 to 127; two unsigned bytes give 0 to 65535. Eight
    // bytes are handled apart because shifting a 64-bit one by 64 is undefined and the signed
    // minimum cannot be formed by negating a positive value. The upper limit is unsigned so that
    // it can hold the largest 64-bit unsigned number.
    unsigned bits = size * 8u;
    if (isSigned) {
        lo = bits >= 64 ? std::numeric_limits<std::int64_t>::min()
                        : -(std::int64_t{1} << (bits - 1));
        hi = bits >= 64 ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                        : (std::uint64_t{1} << (bits - 1)) - 1;
    } else {
        lo = 0;
        hi =
            bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    }
}

// Keeps the low bytes of v, so a value too large for the field would be cut: 300 in one byte
// becomes 44. ReadInt therefore checks the range before it calls this. The bytes are copied with
// memcpy because only the size of the field's real type is known here.
void StoreInt(void* dst, std::uint8_t size, std::int64_t v) {
    switch (size) {
        case 1: {
            auto x = static_cast<std::uint8_t>(v);
            std::memcpy(dst, &x, 1);
            break;
        }
        case 2: {
            auto x = static_cast<std::uint16_t>(v);
            std::memcpy(dst, &x, 2);
            break;
        }
        case 4: {
            auto x = static_cast<std::uint32_t>(v);
            std::memcpy(dst, &x, 4);
            break;
        }
        default:
            std::memcpy(dst, &v, 8);
            break;
    }
}

// Counterpart of StoreInt. The signedness decides how the top bit is widened: the byte 0xFF
// becomes -1 for a signed field and 255 for an unsigned one. An unsigned 8-byte value above the
// signed maximum comes back negative with the same bits, and the caller has to cast it back.
std::int64_t LoadInt(const void* src, std::uint8_t size, bool isSigned) {
    switch (size) {
        case 1: {
            std::uint8_t x;
            std::memcpy(&x, src, 1);
            return isSigned ? static_cast<std::int8_t>(x) : x;
        }
        case 2: {
            std::uint16_t x;
            std::memcpy(&x, src, 2);
            return isSigned ? static_cast<std::int16_t>(x) : x;
        }
        case 4: {
            std::uint32_t x;
            std::memcpy(&x, src, 4);
            return isSigned ? static_cast<std::int32_t>(x) : static_cast<std::int64_t>(x);
        }
        default: {
            std::int64_t x;
            std::memcpy(&x, src, 8);
            return x;
        }
    }
}

// Writes the field only after the range check passes. A number with a fraction or exponent, such
// as 3.0, is held by the JSON library as floating point and is refused here even if its value is
// whole.
bool ReadInt(const FieldType& type, void* dst, const Json& v, const std::string& pointer,
             ReadContext& ctx) {
    std::int64_t lo;
    std::uint64_t hi;
    IntRange(type.size, type.isSigned, lo, hi);
    auto fail = [&] {
        ctx.Fail(pointer, fmt::format("expected an integer from {} to {}", lo, hi));
        return false;
    };
    // Must come before the signed test, because is_number_integer is also true for unsigned
    // numbers. Taken as signed, 18446744073709551615 would turn into -1 and slip past the limit.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > hi) {
            return fail();
        }
        // For an 8-byte field the cast may give a negative number, but the bits are unchanged, and
        // those are what StoreInt copies.
        StoreInt(dst, type.size, static_cast<std::int64_t>(u));
        return true;
    }
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        // lo is 0 for unsigned fields, so negative numbers stop at the first test. The s >= 0
        // guard keeps a valid negative value from becoming a huge unsigned one in the comparison
        // with hi.
        if (s < lo || (s >= 0 && static_cast<std::uint64_t>(s) > hi)) {
            return fail();
        }
        StoreInt(dst, type.size, s);
        return true;
    }
    return fail();
}

// Lists the names and their numbers in table order, for example "expected one of Off, On or the
// number of one (0, 1)".
std::string EnumExpectation(const FieldType& type) {
    std::string names;
    std::string numbers;
    for (const EnumName& n : type.enumNames) {
        names += names.empty() ? "" : ", ";
        names += n.name;
        numbers += numbers.empty() ? "" : ", ";
        numbers += std::to_string(n.value);
    }
    return names.empty()
               ? "expected an enumeration value (a number)"
               : fmt::format("expected one of {} or the number of one ({})", names, numbers);
}

}  // namespace

// Reads one value of any kind into dst, which must point to a live object of the type that `type`
// describes, since the casts below are not checked. False means the problem has been reported
// through ctx. Single values are left as they were on failure, but records and arrays may be
// partly filled.
bool ReadValue(const FieldType& type, void* dst, const Json& v, const std::string& pointer,
               ReadContext& ctx) {
    switch (type.kind) {
        case FieldKind::Bool:
            if (!v.is_boolean()) {
                ctx.Fail(pointer, "expected true or false");
                return false;
            }
            *static_cast<bool*>(dst) = v.get<bool>();
            return true;
        case FieldKind::Int:
            return ReadInt(type, dst, v, pointer, ctx);
        case FieldKind::Float:
            if (!v.is_number()) {
                ctx.Fail(pointer, "expected a number");
                return false;
            }
            // The number is wrapped in an array of one to share the finite and float range checks.
            // The test above comes first so that a wrong kind of value is reported at the field
            // and not at an element of the wrapper.
            return ReadFloats(Json::array({v}), static_cast<float*>(dst), 1, pointer, ctx,
                              "a number");
        case FieldKind::String:
            if (!v.is_string()) {
                ctx.Fail(pointer, "expected a string");
                return false;
            }
            *static_cast<std::string*>(dst) = v.get<std::string>();
            return true;
        case FieldKind::Vector2: {
            float f[2];
            if (!ReadFloats(v, f, 2, pointer, ctx, "an array of 2 numbers [x, y]")) {
                return false;
            }
            *static_cast<Vector2*>(dst) = {f[0], f[1]};
            return true;
        }
        case FieldKind::Vector3: {
            float f[3];
            if (!ReadFloats(v, f, 3, pointer, ctx, "an array of 3 numbers [x, y, z]")) {
                return false;
            }
            *static_cast<Vector3*>(dst) = {f[0], f[1], f[2]};
            return true;
        }
        case FieldKind::Vector4: {
            float f[4];
            if (!ReadFloats(v, f, 4, pointer, ctx, "an array of 4 numbers [x, y, z, w]")) {
                return false;
            }
            *static_cast<Vector4*>(dst) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case FieldKind::Quaternion: {
            // Euler angles for people; the four components for what a dump could not say
            // exactly in angles (see WriteValue).
            float f[4] = {};
            const char* what =
                "Euler angles in degrees [pitch, yaw, roll], or a quaternion [x, y, z, w]";
            // Anything but an array of four is read as three numbers, so a wrong shape fails with
            // the message naming both forms. After success v is an array of three or four, which
            // the size test below relies on.
            if (!ReadFloats(v, f, v.is_array() && v.size() == 4 ? 4 : 3, pointer, ctx, what)) {
                return false;
            }
            if (v.size() == 3) {
                *static_cast<Quaternion*>(dst) = Quaternion::Euler(f[0], f[1], f[2]);
                return true;
            }
            Quaternion q(f[0], f[1], f[2], f[3]);
            const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
            // Written as a negated "greater than" so that NaN fails too. The finite test catches
            // large components: 1e20 is a valid float, but its square overflows to infinity.
            if (!(length2 > 1e-12f) || !std::isfinite(length2)) {
                ctx.Fail(pointer, "expected a quaternion of non-zero length");
                return false;
            }
            if (std::fabs(length2 - 1.0f) > 1e-5f) {  // a unit one is kept bit for bit
                // Scales to unit length: [0, 0, 0, 2] has a squared length of 4, so inv is 0.5 and
                // the result is [0, 0, 0, 1].
                const float inv = 1.0f / std::sqrt(length2);
                q = Quaternion(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
            }
            *static_cast<Quaternion*>(dst) = q;
            return true;
        }
        case FieldKind::Color: {
            Color c;
            if (v.is_string() && ParseHexColor(v.get<std::string>(), c)) {
                *static_cast<Color*>(dst) = c;
                return true;
            }
            // The fourth number is the alpha used when only three are given.
            float f[4] = {0, 0, 0, 1};
            // The length is already known to be 3 here, so only an element can be wrong. A string
            // that was not a hex colour goes to the other branch and gets the full message there.
            if (v.is_array() && v.size() == 3) {
                if (!ReadFloats(v, f, 3, pointer, ctx, "")) {
                    return false;
                }
            } else if (!ReadFloats(v, f, 4, pointer, ctx,
                                   "a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB[AA]\"")) {
                return false;
            }
            *static_cast<Color*>(dst) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case FieldKind::Rect: {
            float f[4];
            if (!ReadFloats(v, f, 4, pointer, ctx, "an array of 4 numbers [x, y, width, height]")) {
                return false;
            }
            *static_cast<Rect*>(dst) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case FieldKind::Enum: {
            if (v.is_string()) {
                const auto name = v.get<std::string>();
                for (const EnumName& n : type.enumNames) {
                    if (name == n.name) {
                        StoreInt(dst, type.size, n.value);
                        return true;
                    }
                }
                ctx.Fail(pointer, EnumExpectation(type));
                return false;
            }
            if (v.is_number_integer()) {
                // A number must be one of the named values (an enum without names takes any).
                const bool named =
                    type.enumNames.empty() ||
                    std::any_of(
                        type.enumNames.begin(), type.enumNames.end(), [&v](const EnumName& n) {
                            // An unsigned JSON number is compared as unsigned, and only with
                            // non-negative names. Otherwise 18446744073709551615 would read as -1
                            // and match a name with that value.
                            return v.is_number_unsigned()
                                       ? n.value >= 0 && static_cast<std::uint64_t>(n.value) ==
                                                             v.get<std::uint64_t>()
                                       : n.value == v.get<std::int64_t>();
                        });
                if (!named) {
                    ctx.Fail(pointer, EnumExpectation(type));
                    return false;
                }
                // Goes through ReadInt for its range check, which matters for an enum without
                // names: nothing else there keeps 300 out of a one-byte field.
                FieldType asInt = type;
                asInt.kind = FieldKind::Int;
                return ReadInt(asInt, dst, v, pointer, ctx);
            }
            ctx.Fail(pointer, EnumExpectation(type));
            return false;
        }
        case FieldKind::Ref: {
            auto* h = static_cast<Handle*>(dst);
            if (v.is_null()) {
                *h = {};
                return true;
            }
            if (v.is_object() && v.size() == 1 && v.contains("ref") && v["ref"].is_string()) {
                // The target may sit in a part of the tree not read yet, so the path is queued and
                // the handle is left unwritten. The entry keeps the raw address of the handle and
                // of its type, so neither may move or be destroyed while the entry is in use.
                ctx.refs.push_back({h, &type, v["ref"].get<std::string>(), pointer});
                return true;
            }
            if (v.is_object() && v.size() == 1 && v.contains("template") &&
                v["template"].is_string()) {
                const auto path = v["template"].get<std::string>();
                SceneObject* root = ctx.db ? ctx.db->LoadTemplate(path) : nullptr;
                if (!root) {
                    ctx.Fail(PointerJoin(pointer, "template"),
                             fmt::format("expected the resource path of a template; \"{}\" "
                                         "could not be loaded",
                                         path));
                    return false;
                }
                // The field's type chooses what the handle points to within the template root;
                // null means the root has nothing that fits. The handle then refers to the shared
                // template, not to a copy of it.
                Object* target = type.pick(*root);
                if (!target) {
                    ctx.Fail(
                        PointerJoin(pointer, "template"),
                        fmt::format("template \"{}\" has no component of the field's type", path));
                    return false;
                }
                *h = target->handle();
                return true;
            }
            ctx.Fail(
                pointer,
                fmt::format("expected a reference to an {}: null, {{\"ref\": \"path/in/tree\"}} "
                            "or {{\"template\": \"Resource/Path\"}}",
                            type.refTypeName));
            return false;
        }
        case FieldKind::Asset:
            if (v.is_null()) {
                static_cast<AssetRefBase*>(dst)->SetPath({});
                return true;
            }
            if (!v.is_string()) {
                ctx.Fail(pointer, "expected a resource path (a string) or null");
                return false;
            }
            static_cast<AssetRefBase*>(dst)->SetPath(v.get<std::string>());
            if (ctx.db && type.assetKind) {
                // Loaded now, while the file is read, so no frame ever waits on the disk.
                ctx.db->Resolve(*static_cast<AssetRefBase*>(dst), type.assetKind, ctx.file,
                                pointer);
            }
            return true;
        case FieldKind::Record:
            if (!v.is_object()) {
                ctx.Fail(pointer, "expected an object of field values");
                return false;
            }
            return ReadFields(type.record(), dst, v, pointer, ctx, "record");
        case FieldKind::Array: {
            if (!v.is_array()) {
                ctx.Fail(pointer, "expected an array");
                return false;
            }
            // The array gets its final size before any element is read. Growing it during the loop
            // could move elements whose handle addresses are already queued in ctx.refs.
            type.arrayResize(dst, v.size());
            bool ok = true;
            for (std::size_t i = 0; i < v.size(); ++i) {
                // ReadValue stands to the left of && so that it runs for every element, even after
                // one has failed; the other way round, later errors would go unreported.
                ok = ReadValue(*type.element, type.arrayAt(dst, i), v[i], PointerJoin(pointer, i),
                               ctx) &&
                     ok;
            }
            return ok;
        }
    }
    return false;
}

namespace {
// The numbers of a value already read (a number, or the numbers of an array of them) against
// its field's range.
bool CheckRange(const FieldRange& range, const Json& value, const std::string& pointer,
                ReadContext& ctx) {
    if (value.is_array()) {
        bool ok = true;
        for (std::size_t i = 0; i < value.size(); ++i) {
            ok = CheckRange(range, value[i], PointerJoin(pointer, i), ctx) && ok;
        }
        return ok;
    }
    if (value.is_number() && !range.Contains(value.get<double>())) {
        ctx.Fail(pointer, fmt::format("expected a number {}", range.Describe()));
        return false;
    }
    return true;
}
}  // namespace

// The keys of the JSON object drive the loop, so a field the file does not mention keeps the value
// the owner already had. An unknown key is an error, but the remaining keys are still read.
bool ReadFields(const FieldTable& table, void* owner, const Json& object,
                const std::string& pointer, ReadContext& ctx, std::string_view ownerName) {
    bool ok = true;
    for (const auto& [key, value] : object.items()) {
        const FieldInfo* f = table.Find(key);
        if (!f) {
            ctx.Fail(PointerJoin(pointer, key), fmt::format("expected a field of {}", ownerName));
            ok = false;
            continue;
        }
        const std::string at = PointerJoin(pointer, key);
        if (!ReadValue(*f->type, f->address(owner), value, at, ctx)) {
            ok = false;
        } else if (f->range) {
            ok = CheckRange(*f->range, value, at, ctx) && ok;
        }
    }
    return ok;
}

namespace {

// Path of `target` from the root of a written tree; false when it lies outside.
bool PathFrom(const SceneObject& target, const WriteContext& ctx, std::string& out) {
    std::vector<const std::string*> names;
    const SceneObject* o = &target;
    while (o && o != ctx.root) {
        names.push_back(&o->name());
        o = o->parent();
    }
    // With a root set, the climb must have ended on it; running out of parents means the target
    // lies elsewhere. Without a root, the target must belong to the context's world, and the path
    // then begins with the name of its topmost object.
    if (ctx.root ? o != ctx.root : (ctx.world == nullptr || target.world() != ctx.world)) {
        return false;
    }
    out.clear();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!out.empty()) {
            out.push_back('/');
        }
        out.append(**it);
    }
    // The root itself collects no names and is written as ".".
    if (out.empty()) {
        out.push_back('.');
    }
    return true;
}

// Tries the forms from most to least local: a path in the written tree, then a template path, then
// just a name. A handle that no longer resolves is written as null.
Json WriteRef(const FieldType& type, Handle h, const WriteContext& ctx) {
    (void)type;
    Object* target = Object::Resolve(h);
    if (!target) {
        return nullptr;
    }
    // A component is written as the path of the object that holds it. The path does not say which
    // component was meant; that is left to the field's type on reading.
    const SceneObject* obj = dynamic_cast<const SceneObject*>(target);
    if (!obj) {
        if (auto* c = dynamic_cast<const Component*>(target)) {
            obj = &c->object();
        }
    }
    if (!obj) {
        return nullptr;
    }
    std::string path;
    if (PathFrom(*obj, ctx, path)) {
        return Json{{"ref", path}};
    }
    if (const AssetDatabase* db = ctx.db) {
        // Only a template's root has a path, so a reference to an object deeper inside a template
        // falls through to the last form.
        std::string tpl = db->TemplatePathOf(obj);
        if (!tpl.empty()) {
            return Json{{"template", tpl}};
        }
    }
    // This form only tells a reader of the dump what was referenced. ReadValue does not take it
    // and reports it as a wrong reference.
    return Json{{"external", obj->name()}};
}

}  // namespace

// Mirrors ReadValue kind by kind, and src must likewise point to a value of the described type.
// Writing reports no errors.
Json WriteValue(const FieldType& type, const void* src, const WriteContext& ctx) {
    switch (type.kind) {
        case FieldKind::Bool:
            return *static_cast<const bool*>(src);
        case FieldKind::Int: {
            std::int64_t v = LoadInt(src, type.size, type.isSigned);
            // Undoes the cast made when the value was loaded: without it the largest 64-bit
            // unsigned number would be written as -1.
            if (!type.isSigned && type.size == 8) {
                return static_cast<std::uint64_t>(v);
            }
            return v;
        }
        case FieldKind::Float:
            return *static_cast<const float*>(src);
        case FieldKind::String:
            return *static_cast<const std::string*>(src);
        case FieldKind::Vector2: {
            const auto& v = *static_cast<const Vector2*>(src);
            return Json::array({v.x, v.y});
        }
        case FieldKind::Vector3: {
            const auto& v = *static_cast<const Vector3*>(src);
            return Json::array({v.x, v.y, v.z});
        }
        case FieldKind::Vector4: {
            const auto& v = *static_cast<const Vector4*>(src);
            return Json::array({v.x, v.y, v.z, v.w});
        }
        case FieldKind::Quaternion: {
            // Euler angles, rounded to a ten-thousandth of a degree, when they give back exactly
            // this rotation; else the components. So a dump read back dumps the same, instead
            // of drifting by a float's error on each trip through angles.
            const Quaternion& q = *static_cast<const Quaternion*>(src);
            const Vector3 e = q.eulerAngles();
            auto round = [](float a) {
                double d = std::round(static_cast<double>(a) * 1e4) / 1e4;
                if (d >= 360.0) {
                    d -= 360.0;  // 359.99999 is 0, not 360
                }
                // + 0.0f turns a negative zero into zero.
                return static_cast<float>(d) + 0.0f;
            };
            const Vector3 r(round(e.x), round(e.y), round(e.z));
            const Quaternion back = Quaternion::Euler(r);
            // Exact comparison is intended, since any tolerance would let a dump change the
            // rotation slightly. A quaternion with all signs flipped is the same rotation but
            // fails this test, and so is written as components.
            if (back.x == q.x && back.y == q.y && back.z == q.z && back.w == q.w) {
                return Json::array({r.x, r.y, r.z});
            }
            return Json::array({q.x, q.y, q.z, q.w});
        }
        case FieldKind::Color: {
            const auto& c = *static_cast<const Color*>(src);
            return Json::array({c.r, c.g, c.b, c.a});
        }
        case FieldKind::Rect: {
            const auto& r = *static_cast<const Rect*>(src);
            return Json::array({r.x, r.y, r.width, r.height});
        }
        case FieldKind::Enum: {
            std::int64_t v = LoadInt(src, type.size, type.isSigned);
            // When several names share a value, the first in the table is written. A value without
            // a name is written as its number.
            for (const EnumName& n : type.enumNames) {
                if (n.value == v) {
                    return n.name;
                }
            }
            return v;
        }
        case FieldKind::Ref:
            return WriteRef(type, *static_cast<const Handle*>(src), ctx);
        case FieldKind::Asset: {
            const auto& a = *static_cast<const AssetRefBase*>(src);
            return a.empty() ? Json(nullptr) : Json(a.path());
        }
        case FieldKind::Record:
            return WriteFields(type.record(), src, ctx);
        case FieldKind::Array: {
            Json out = Json::array();
            std::size_t n = type.arraySize(src);
            // The element accessor takes a mutable pointer; the elements are only read here.
            void* s = const_cast<void*>(src);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
            for (std::size_t i = 0; i < n; ++i) {
                out.push_back(WriteValue(*type.element, type.arrayAt(s, i), ctx));
            }
            return out;
        }
    }
    return nullptr;
}

// Writes every field of the table, including those that still hold their defaults, so the result
// does not depend on what the defaults are.
Json WriteFields(const FieldTable& table, const void* owner, const WriteContext& ctx) {
    Json out = Json::object();
    void* o = const_cast<void*>(owner);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    for (const FieldInfo& f : table.fields()) {
        out[f.name] = WriteValue(*f.type, f.address(o), ctx);
    }
    return out;
}

// Writes a node and, by recursion, everything below it. The same ctx goes down to all children, so
// references stay relative to the root of the whole dump and not to the node being written.
Json WriteNode(const SceneObject& node, const WriteContext& ctx) {
    Json out = Json::object();
    out["name"] = node.name();
    // The object's own flag, not the state that results from its parents.
    out["active"] = node.activeSelf();
    out["layer"] = node.layer();
    const Transform& t = node.transform();
    out["position"] = WriteValue(FieldTypeOf<Vector3>(), &t.localPosition(), ctx);
    out["rotation"] = WriteValue(FieldTypeOf<Quaternion>(), &t.localRotation(), ctx);
    out["scale"] = WriteValue(FieldTypeOf<Vector3>(), &t.localScale(), ctx);
    // Components and children are left out when there are none, so a reader must treat a missing
    // key as an empty list.
    if (!node.components().empty()) {
        Json comps = Json::array();
        for (const Component* c : node.components()) {
            Json jc = Json::object();
            jc["type"] = c->type().name;
            jc["enabled"] = c->enabled();
            const void* owner = static_cast<const void*>(c);
            jc["fields"] = WriteFields(c->type().fields, owner, ctx);
            comps.push_back(std::move(jc));
        }
        out["components"] = std::move(comps);
    }
    if (t.childCount() > 0) {
        Json children = Json::array();
        for (const Transform* child : t.children()) {
            children.push_back(WriteNode(child->object(), ctx));
        }
        out["children"] = std::move(children);
    }
    return out;
}

}  // namespace engine::detail
