/*
 * Turns a LocalSeve into record bytes and back, and moves such bytes to and from disk. Encode and
 * Decode work in memory only, Write and Read on files only, so a caller chains Encode with Write
 * and Read with Decode. Failures come back as false with a message, and output arguments are
 * filled only after the last check has passed. No state is kept between calls.
 */
#include "game/world/RecordFile.h"

#include "protocol/Nrbf.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace {

std::string SystemMessage(int code) {
    return std::error_code(code, std::generic_category()).message();
}

/// Closes the stream on every way out of a function.
struct FileCloser {
    // unique_ptr calls this for a non-null stream only, so a failed fopen needs no special care.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

std::vector<std::uint8_t> RecordFile::Encode(const LocalSeve& seve) {
    Tumbrax::GameShadowRequestList record;
    record.CarID = seve.carId;
    record.by = seve.af;
    return halvex::protocol::WriteNrbf(record);
}

bool RecordFile::Decode(std::span<const std::uint8_t> bytes, LocalSeve& out, std::string& error) {
    halvex::protocol::NrbfLimits limits;
    // The codec gets the same size limit as Read, so bytes that did not come from a file are
    // bounded too.
    limits.maxBytes = kMaxBytes;
    // Decoding goes into a local record, which keeps `out` untouched when the stream or the car
    // number is refused.
    Tumbrax::GameShadowRequestList record;
    if (!halvex::protocol::ReadNrbfAs(bytes, record, error, limits)) {
        return false;
    }
    if (record.CarID < 0 || record.CarID > 255) {
        // A byte on disk can only hold 0..255: anything else is damage, not a car.
        error = "record: car number " + std::to_string(record.CarID) + " is outside 0..255";
        return false;
    }
    // The range check above makes this narrowing lossless; without it 256 would become car 0.
    out.carId = static_cast<std::uint8_t>(record.CarID);
    out.af = std::move(record.by);
    return true;
}

bool RecordFile::Write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                       std::string& error) {
    std::error_code ec;
    // A bare file name has no parent, and creating an empty path would fail, so the step is
    // skipped for it.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            error = "cannot create the folder " + file.parent_path().string() + ": " + ec.message();
            return false;
        }
    }
    // The temporary file sits in the same folder as the target, because a rename can replace a
    // file in one step only within one file system.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        FilePtr f(std::fopen(temp.c_str(), "wb"));
        if (!f) {
            error = "cannot create " + temp.string() + ": " + SystemMessage(errno);
            return false;
        }
        // An empty span may have a null data pointer, so fwrite is not called for it and an empty
        // file results.
        const bool written =
            bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
        bool flushed = written && std::fflush(f.get()) == 0;
#if defined(__unix__) || defined(__APPLE__)
        // The rename below must not reach the disk before the data does.
        flushed = flushed && ::fsync(::fileno(f.get())) == 0;
#endif
        // errno is saved before fclose can change it; EIO stands in when the failed call left
        // errno at 0, so that a failure never passes as code 0.
        int code = flushed ? 0 : (errno != 0 ? errno : EIO);
        // release() gives up ownership first, so FileCloser does not close the stream a second
        // time. The close is checked as well, since it can report a late write error, but an
        // earlier error code takes precedence.
        if (std::fclose(f.release()) != 0 && code == 0) {
            code = errno != 0 ? errno : EIO;
        }
        if (code != 0) {
            error = "cannot write " + temp.string() + ": " + SystemMessage(code);
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // The message is built before the cleanup, because remove() reuses `ec` and would
        // overwrite the reason.
        error = "cannot replace " + file.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool RecordFile::Read(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes,
                      std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // A status that cannot be read is reported in the same way as a missing file.
    if (ec || !std::filesystem::exists(status)) {
        error = "no record file " + file.string();
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = file.string() + " is not a regular file";
        return false;
    }
    FilePtr f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        error = "cannot open " + file.string() + ": " + SystemMessage(errno);
        return false;
    }
    // Read in pieces up to the limit rather than trusting the size, which may change under us.
    std::vector<std::uint8_t> data;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // The size is only a hint for the allocation: it is capped at kMaxBytes, and nothing is
    // reserved when it cannot be read.
    data.reserve(ec ? 0 : static_cast<std::size_t>(std::min<std::uintmax_t>(size, kMaxBytes)));
    std::uint8_t chunk[16384];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, f.get());
        // Checked before the append, so `data` never exceeds the limit. A file of exactly 4194304
        // bytes passes as 256 full chunks and an empty read; one byte more is refused.
        if (data.size() + got > kMaxBytes) {
            error = file.string() + " is larger than " + std::to_string(kMaxBytes) + " bytes";
            return false;
        }
        data.insert(data.end(), chunk, chunk + got);
        // A short count means either the end of the file or a read error; the ferror test after
        // the loop tells them apart.
        if (got < sizeof chunk) {
            break;
        }
    }
    if (std::ferror(f.get())) {
        error = "cannot read " + file.string() + ": " + SystemMessage(errno);
        return false;
    }
    bytes = std::move(data);
    return true;
}
