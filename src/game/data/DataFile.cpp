#include "game/data/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::string TemporaryName(const std::string& path) {
    std::random_device device;
    std::uniform_int_distribution<std::uint32_t> pick;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", pick(device));
    return path + suffix;
}

bool WriteFully(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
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
    const std::string temporary = TemporaryName(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        spdlog::warn("couldn't save data to: {} ({})", path, std::strerror(errno));
        return false;
    }
    int error = 0;
    if (!WriteFully(fd, bytes) || ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        spdlog::warn("couldn't save data to: {} ({})", path, std::strerror(error));
        return false;
    }
    // The rename itself reaches the disk with the directory.
    const std::string directory = fs::path(path).parent_path().string();
    const int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void DataFile::KeepDamaged(const std::string& path) {
    const std::string kept = path + ".damaged";
    std::error_code ec;
    fs::rename(path, kept, ec);
    if (ec) {
        spdlog::warn("couldn't keep the damaged file {} as {} ({})", path, kept, ec.message());
    } else {
        spdlog::warn("damaged save file kept as {}", kept);
    }
}

bool DataFile::ReadAll(const std::string& path, std::vector<std::uint8_t>& bytes,
                       engine::LoadError& error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        error = {path, "", "cannot read " + path + ": " + ec.message()};
        return false;
    }
    if (size > kMaxFileSize) {
        error = {path, "",
                 path + " is too large for a save file (" + std::to_string(size) + " bytes)"};
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = {path, "", "cannot open " + path};
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

engine::LoadError DataFile::ToLoadError(std::string_view file, const nrbf::Fault& fault) {
    engine::LoadError error;
    error.file = std::string(file);
    if (fault.offset != nrbf::Error::npos) {
        error.pointer = "@" + std::to_string(fault.offset);
    }
    error.message = fault.message.empty() ? "not a record of this class" : fault.message;
    return error;
}

}  // namespace game
