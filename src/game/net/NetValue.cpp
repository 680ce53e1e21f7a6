#include "game/net/NetValue.h"

namespace game {

const char* NetTypeName(const NetValue& value) {
    static constexpr const char* names[] = {"bool",
                                            "byte",
                                            "int16",
                                            "int32",
                                            "float",
                                            "string",
                                            "Vector3",
                                            "Quaternion",
                                            "ZoneNetworkData",
                                            "ItemNetworkData",
                                            "BuildNetworkData",
                                            "CharacterNetworkData"};
    static_assert(std::size(names) == std::variant_size_v<NetValue>);
    return names[value.index()];
}

}  // namespace game
