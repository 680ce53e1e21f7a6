// Protocol constants shared by the client and the server: the version, the bounds every
// decoder enforces before it allocates, and the stable names of disconnect causes.
#pragma once

#include <cstdint>
#include <string_view>

namespace service {

// Bumped whenever a message layout changes; a client with another version is refused.
inline constexpr std::uint16_t kProtocolVersion = 2;
inline constexpr std::string_view kApplicationId = "rotorstorm";
inline constexpr std::uint16_t kDefaultPort = 5055;

// Bounds (bytes unless named otherwise). The server refuses any client message longer than
// kMaxClientMessageBytes; server messages (room lists, late-join snapshots) may be longer.
inline constexpr std::size_t kMaxClientMessageBytes = 4096;
inline constexpr std::size_t kMaxServerMessageBytes = 256 * 1024;
inline constexpr std::size_t kMaxStringBytes = 256;
inline constexpr std::size_t kMaxNicknameLength = 24;  // code points, after stripping controls
inline constexpr std::size_t kMaxRoomNameBytes = 64;
inline constexpr std::size_t kMaxValues = 64;       // values in one array (data, arguments)
inline constexpr std::size_t kMaxProperties = 32;   // custom room properties
inline constexpr std::size_t kMaxListItems = 2048;  // rooms in a list, players, state entries
inline constexpr std::size_t kMaxCustomBytes = 64;  // payload of one custom value

// Network view ids. 1..kMaxSceneViewId belong to objects placed in a map scene (the same on
// every client, controlled by the master); the rest are handed out in blocks per client.
inline constexpr std::int16_t kMinViewId = 1;
inline constexpr std::int16_t kMaxViewId = 32767;
inline constexpr std::int16_t kMaxSceneViewId = 999;
inline constexpr int kViewIdBlockSize = 256;

inline constexpr std::uint16_t kDefaultSerializationRate = 10;  // state sends per second

// ENet channels: everything reliable and ordered on one channel (so a sender's commands,
// creations, ownership changes and destroys keep one order); state streams unreliable and
// sequenced on the other.
inline constexpr std::uint8_t kReliableChannel = 0;
inline constexpr std::uint8_t kStateChannel = 1;
inline constexpr std::size_t kChannelCount = 2;

// Why a connection ended. Travels as the ENet disconnect data; 0 (none given) reads as a
// timeout, because a peer that vanished sends nothing.
enum class DisconnectCause : std::uint8_t {
    Timeout = 0,
    InvalidRegion = 1,
    MaxConcurrentUsers = 2,
    ClientRequested = 3,
    VersionMismatch = 4,
    ServerShutdown = 5,
    Other = 6,
};

std::string_view DisconnectCauseName(DisconnectCause cause);
DisconnectCause DisconnectCauseFromWire(std::uint32_t data);

// Failure codes of room operations (OperationFailed.code).
enum class ErrorCode : std::int16_t {
    Ok = 0,
    RoomNotFound = 1,
    RoomFull = 2,
    RoomClosed = 3,
    TooManyRooms = 4,
    AlreadyInRoom = 5,
    NotInRoom = 6,
    InvalidRequest = 7,
    NotConnected = 8,
};

}  // namespace service
