/*
 * Writes the shared line for record operations through spdlog at info level.
 */
#include "game/data/DataClass.h"

#include <spdlog/spdlog.h>

namespace game {

void DataClass::Log(std::string_view dataName, std::string_view eventName) {
    spdlog::info("{} -> {}()", dataName, eventName);
}

}  // namespace game
