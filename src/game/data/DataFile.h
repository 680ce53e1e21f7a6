// Files in the persistent directory: plain text lines and saved records.
//
// A record is saved by writing a temporary file beside the old one, flushing it to the disk
// and renaming it over the old file, so an interrupted or failed save leaves the previous
// record whole; the failure is logged and the temporary file removed.
//
// A file that cannot be read, or a damaged one that cannot be moved aside, is held: no save
// replaces it for the rest of the process, and the record lives in memory only. Whatever may
// still be rescued is never saved over.
#pragma once

#include <spdlog/spdlog.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Core.h"
#include "nrbf/Binding.h"
#include "nrbf/Safe.h"

namespace game {

struct DataFileCalls {
    int (*rename)(const char* from, const char* to) = &::rename;
    ssize_t (*write)(int fd, const void* data, std::size_t size) = &::write;
};

class DataFile {
public:
    static std::string GetPath(std::string_view filename);
    static bool Exists(std::string_view filename);
    static void Delete(std::string_view filename);
    // Creates or truncates the file and writes the text and one line break.
    static void Save(std::string_view filename, std::string_view text);
    // The first line of the file; empty when the file does not exist.
    static std::string Load(std::string_view filename);

    // Writes the record; false (and a logged warning) when the file could not be replaced or
    // is held.
    template <nrbf::Described T>
    static bool Save(std::string_view filename, const T& data) {
        const std::string path = GetPath(filename);
        if (RefuseHeld(path)) {
            return false;
        }
        return WriteAtomically(path, ToBytes(data));
    }

    // The record in the file; null when the file is missing, and null with the warning
    // "Class loading error : " and the reason when it cannot be read as a T. A damaged file
    // (one that is not a whole record of T, with every member known and none missing) is
    // moved aside to NAME.damaged (NAME.damaged.1 and on when older ones exist), so the fresh
    // record saved next never overwrites what may still be rescued; when it cannot be moved,
    // or the file cannot be read at all (no permission, not a file), it is left alone and held.
    template <nrbf::Described T>
    static std::unique_ptr<T> Load(std::string_view filename) {
        const std::string path = GetPath(filename);
        if (!AnythingAt(path)) {
            return nullptr;
        }
        std::vector<std::uint8_t> bytes;
        engine::LoadError error;
        if (!ReadAll(path, bytes, error)) {
            spdlog::warn("Class loading error : {}", error.message);
            Hold(path, "it could not be read");
            return nullptr;
        }
        std::optional<T> record = FromBytes<T>(bytes, &error, path);
        if (!error.message.empty()) {
            // The reader's own words, which say where in the file it went wrong.
            spdlog::warn("Class loading error : {}", error.message);
            if (!KeepDamaged(path)) {
                Hold(path, "the damaged file could not be kept");
            }
            return nullptr;
        }
        return record ? std::make_unique<T>(std::move(*record)) : nullptr;
    }

    // Keeps every later save from replacing the file (logged once, with the reason).
    static void Hold(const std::string& path, std::string_view reason);
    static bool IsHeld(std::string_view filename);

    // The bytes a save writes.
    template <nrbf::Described T>
    static std::vector<std::uint8_t> ToBytes(const T& data) {
        return nrbf::Save(data, _libraryName);
    }
    // The record in the bytes: nothing when they hold no object, or when they are not a
    // record of T (then `error`, when given, says where and why; `file` names them).
    template <nrbf::Described T>
    static std::optional<T> FromBytes(std::span<const std::uint8_t> bytes,
                                      engine::LoadError* error = nullptr,
                                      std::string_view file = {}) {
        std::optional<T> record;
        nrbf::Fault fault;
        if (!nrbf::TryLoad<T>(bytes, record, fault, {}, nrbf::MemberCheck::Strict)) {
            if (error != nullptr) {
                *error = ToLoadError(file, fault);
            }
            return std::nullopt;
        }
        return record;
    }
    // A fault of the save-file format as the game's load error: the byte offset as "@N".
    static engine::LoadError ToLoadError(std::string_view file, const nrbf::Fault& fault);

    // Replaces the file at path with bytes through a temporary file in the same directory.
    static bool WriteAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
    // The whole file into `bytes`; false (and `error`) when it cannot be read.
    static bool ReadAll(const std::string& path, std::vector<std::uint8_t>& bytes,
                        engine::LoadError& error);

    // The library (assembly) name written with the records' classes.
    static const std::string& libraryName() { return _libraryName; }
    static void SetLibraryName(std::string name) { _libraryName = std::move(name); }

    // Renames the file at path to path + ".damaged", or to the first free of ".damaged.1",
    // ".damaged.2", ..., so an older kept file stays; false (logged) when it cannot be moved.
    static bool KeepDamaged(const std::string& path);

    // The system calls behind saving and keeping; tests replace them to meet a full disk or a
    // read-only folder where they run as root (who may write anywhere).
    static inline DataFileCalls calls;

private:
    static bool FileExistsAt(const std::string& path);
    static bool AnythingAt(const std::string& path);
    // True (and a warning) when path is held.
    static bool RefuseHeld(const std::string& path);

    static inline std::vector<std::pair<std::string, std::string>> _held;  // path, reason

    static inline std::string _libraryName =
        "Rotorstorm, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
};

}  // namespace game
