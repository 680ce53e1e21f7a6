// Where the server keeps its leaderboards and the board accounts. An interface, so the boards
// can live in SQLite on one host or in a shared store behind a cluster; the server only talks
// to this.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/protocol/Messages.h"

namespace service {

struct BoardAccount {
    std::string playerId;
    std::string salt;  // hex
    std::string hash;  // hex of the secret's key derived with the salt
};

struct BoardRank {
    std::uint32_t rank = 0;  // 1 for the best
    std::int32_t score = 0;
};

class BoardStore {
public:
    virtual ~BoardStore() = default;
    // False with the reason when the account could not be stored (the id is taken, the disk).
    virtual bool AddAccount(const BoardAccount& account, std::string& error) = 0;
    virtual std::optional<BoardAccount> FindAccount(std::string_view playerId) = 0;
    // Keeps the player's best: a lower score than the stored one changes nothing but the name.
    virtual bool Submit(BoardMode mode, std::string_view playerId, std::string_view name,
                        std::int32_t score, std::string& error) = 0;
    // Best first; equal scores in the order they were reached.
    virtual std::vector<BoardEntry> Top(BoardMode mode, std::size_t count) = 0;
    virtual std::optional<BoardRank> RankOf(BoardMode mode, std::string_view playerId) = 0;
    virtual std::uint32_t Count(BoardMode mode) = 0;
};

// The board file, created with its schema when missing. Null with the reason when the file
// is not a board file of a version this program knows, or cannot be opened.
std::unique_ptr<BoardStore> OpenSqliteBoardStore(const std::string& path, std::string& error);

// "heli-run", "solo", "team" (any case, also "helirun") to the mode; false for anything else.
bool ParseBoardMode(std::string_view text, BoardMode& mode);
std::string_view BoardModeName(BoardMode mode);
bool IsBoardMode(std::uint8_t value);

}  // namespace service
