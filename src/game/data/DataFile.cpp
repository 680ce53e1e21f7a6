/*
 * Stores save files in the persistent directory and protects what is already there. A record being
 * saved is checked against the held paths, then written to a temporary file and renamed into
 * place. A record being loaded is read whole into memory and parsed by the templates in the
 * header, which set a damaged file aside through KeepDamaged or, failing that, call Hold. The held
 * list is static and keyed by full path, so it covers the whole process.
 */
#include "game/data/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "game/data/DataPath.h"

namespace game {

namespace fs = std::filesystem;

namespace {

// Save files are a few hundred bytes; anything far larger is not one of ours.
constexpr std::uintmax_t kMaxFileSize = 64u * 1024u * 1024u;
// Damaged copies kept of one file before the next damaged one is held instead.
constexpr int kMaxKeptCopies = 100;

// A file-size limit otherwise kills the process in the middle of a save (SIGXFSZ), before the
// temporary file is removed; ignored, write() fails with EFBIG and the save fails cleanly.
void IgnoreFileSizeSignal() {
    static const bool ignored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

// Appends a random 32-bit number in hex, such as user.0000beef.tmp for user. The suffix is 13
// characters plus the terminating zero, which fits the 16-byte buffer. The name stays in the
// target's directory because rename cannot move a file across file systems.
std::string TemporaryName(const std::string& path) {
    std::random_device device;
    std::uniform_int_distribution<std::uint32_t> pick;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", pick(device));
    return path + suffix;
}

// Loops because write may accept only part of the data: of 300 bytes it may take 200, and the next
// call then starts at offset 200 for the remaining 100. On failure errno is left for the caller to
// report.
bool WriteFully(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = DataFile::calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string DataFile::GetPath(std::string_view filename) {
    return DataPath::persistentDataPath().value_or(std::string()) + "/" + std::string(filename);
}

bool DataFile::FileExistsAt(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Looks at the entry itself without following a link, so a dangling symbolic link counts as
// present, where FileExistsAt would say no.
bool DataFile::AnythingAt(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

void DataFile::Hold(const std::string& path, std::string_view reason) {
    // A path is listed once; the first reason stays and the warning is not repeated.
    for (const auto& held : _held) {
        if (held.first == path) {
            return;
        }
    }
    _held.emplace_back(path, std::string(reason));
    spdlog::warn("{} is left as it is ({}): nothing is saved over it, the record stays in memory",
                 path, reason);
}

bool DataFile::IsHeld(std::string_view filename) {
    const std::string path = GetPath(filename);
    for (const auto& held : _held) {
        if (held.first == path) {
            return true;
        }
    }
    return false;
}

bool DataFile::RefuseHeld(const std::string& path) {
    for (const auto& [heldPath, reason] : _held) {
        if (heldPath == path) {
            spdlog::warn("not saved over {} ({}); playing on with the record in memory", path,
                         reason);
            return true;
        }
    }
    return false;
}

bool DataFile::Exists(std::string_view filename) {
    return FileExistsAt(GetPath(filename));
}

void DataFile::Delete(std::string_view filename) {
    std::error_code ec;
    fs::remove(GetPath(filename), ec);
}

void DataFile::Save(std::string_view filename, std::string_view text) {
    std::ofstream out(GetPath(filename), std::ios::trunc);
    out << text << '\n';
}

std::string DataFile::Load(std::string_view filename) {
    std::ifstream in(GetPath(filename));
    std::string line;
    if (in) {
        std::getline(in, line);
    }
    return line;
}

bool DataFile::WriteAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    IgnoreFileSizeSignal();
    const std::string temporary = TemporaryName(path);
    // O_EXCL makes the open fail if the name is already taken, so an existing file is not
    // truncated.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        spdlog::warn("couldn't save data to: {} ({})", path, std::strerror(errno));
        return false;
    }
    int error = 0;
    // The flush comes before the rename; otherwise a power loss could leave the new name on a file
    // whose data never reached the disk.
    if (!WriteFully(fd, bytes) || ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && calls.rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        spdlog::warn("couldn't save data to: {} ({})", path, std::strerror(error));
        return false;
    }
    // The rename itself reaches the disk with the directory.
    const std::string directory = fs::path(path).parent_path().string();
    // A bare file name has no parent path, so the current directory is opened. Failure here does
    // not change the result, since the file has already been replaced.
    const int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool DataFile::KeepDamaged(const std::string& path) {
    for (int copy = 0; copy < kMaxKeptCopies; ++copy) {
        const std::string kept =
            path + ".damaged" + (copy == 0 ? std::string() : "." + std::to_string(copy));
        // rename replaces an existing target silently, so a taken name is skipped. The names tried
        // are .damaged, then .damaged.1 up to .damaged.99.
        if (AnythingAt(kept)) {
            continue;
        }
        if (calls.rename(path.c_str(), kept.c_str()) != 0) {
            spdlog::warn("couldn't keep the damaged file {} as {} ({})", path, kept,
                         std::strerror(errno));
            return false;
        }
        spdlog::warn("damaged save file kept as {}", kept);
        return true;
    }
    spdlog::warn("couldn't keep the damaged file {}: {} damaged copies are kept already", path,
                 kMaxKeptCopies);
    return false;
}

bool DataFile::ReadAll(const std::string& path, std::vector<std::uint8_t>& bytes,
                       engine::LoadError& error) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the check
    // for a regular file below then rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = {path, "", "cannot open " + path + ": " + std::strerror(errno)};
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int code = errno;
        ::close(fd);
        error = {path, "",
                 "cannot read " + path + ": " +
                     (S_ISDIR(info.st_mode) ? std::string("it is a directory")
                      : code != 0           ? std::string(std::strerror(code))
                                            : std::string("it is not a regular file"))};
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > kMaxFileSize) {
        ::close(fd);
        error = {path, "",
                 path + " is too large for a save file (" + std::to_string(size) + " bytes)"};
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            error = {path, "", "cannot read " + path + ": " + std::strerror(code)};
            return false;
        }
        // The file ended before the size taken earlier, so it shrank in between; the final resize
        // drops the unread tail.
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return true;
}

engine::LoadError DataFile::ToLoadError(std::string_view file, const nrbf::Fault& fault) {
    engine::LoadError error;
    error.file = std::string(file);
    // npos means the fault has no position and the pointer stays empty; offset 17 gives @17.
    if (fault.offset != nrbf::Error::npos) {
        error.pointer = "@" + std::to_string(fault.offset);
    }
    // The message must not stay empty: Load takes an empty one as no error and would then not set
    // the damaged file aside.
    error.message = fault.message.empty() ? "not a record of this class" : fault.message;
    return error;
}

}  // namespace game
