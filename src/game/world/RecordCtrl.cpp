/*
 * Maps a record type, chapter and level to a file or asset, and moves runs between there and
 * memory. SeveRecord and GetRecord build the path, then leave the encoding and disk work to
 * RecordFile and log the messages it returns. LoadTeachVideo instead reads through the asset
 * system as a coroutine and delivers its frames to a callback. The data directory is the one piece
 * of shared state, so it should be set before paths are built from it.
 */
#include "game/world/RecordCtrl.h"

#include "game/world/RecordFile.h"

#include "engine/assets/Assets.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/platform/AppOptions.h"

#include <memory>
#include <system_error>

namespace {

constexpr std::string_view kOtherType = "错误：其他类型  ";
constexpr std::string_view kNoRecord = "未获得相应记录";

// A function-local static is constructed on first use, so the slot is ready even for a caller that
// runs during static initialisation.
std::filesystem::path& DataDirSlot() {
    static std::filesystem::path dir;
    return dir;
}

// The formats start with '/': they are appended to the directory's text, as a path joined with
// an absolute part would drop the directory.
std::filesystem::path InDataDir(std::string_view relative) {
    return std::filesystem::path(RecordCtrl::DataDir().string() + std::string(relative));
}

} // namespace

void RecordCtrl::SetDataDir(std::filesystem::path dir) {
    DataDirSlot() = std::move(dir);
}

const std::filesystem::path& RecordCtrl::DataDir() {
    std::filesystem::path& dir = DataDirSlot();
    // The default is stored on first use. A later SetDataDir still replaces it, but paths built
    // earlier keep the old directory.
    if (dir.empty()) {
        dir = engine::DefaultDataDir();
    }
    return dir;
}

std::filesystem::path RecordCtrl::RecordPath(RecordType type, std::int32_t units, std::int32_t level) {
    switch (type) {
    case RecordType::MyMax:
        return InDataDir(engine::Format(MyRecord, units, level));
    case RecordType::Target:
        return InDataDir(engine::Format(TargetRecord, units, level));
    case RecordType::TeachVideo:
        break;
    }
    return {};
}

std::string RecordCtrl::TeachVideoPath(std::int32_t units, std::int32_t level) {
    // Asset paths are relative to the assets folder.
    return engine::Format(TeachVideo, units, level).substr(1);
}

bool RecordCtrl::GreateFolder() {
    bool ok = true;
    for (std::string_view folder : {"/MyRecord", "/TargetRecord", "/TeachVideo"}) {
        const std::filesystem::path dir = InDataDir(folder);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // A creation error short-circuits the test, so ec still holds its reason for the message.
        // The loop carries on after a failure, so the remaining folders are still tried.
        if (ec || !std::filesystem::is_directory(dir, ec)) {
            engine::Log::Error("cannot create the record folder " + dir.string() +
                               (ec ? ": " + ec.message() : std::string()));
            ok = false;
        }
    }
    return ok;
}

bool RecordCtrl::SeveRecord(RecordType type, std::int32_t units, std::int32_t level, std::int32_t carId,
                            const std::optional<std::vector<Tumbrax::AFrameDate>>& data) {
    const std::filesystem::path file = RecordPath(type, units, level);
    // TeachVideo and unknown types have no file in the data directory, so an empty path stands for
    // a wrong type here and in GetRecord.
    if (file.empty()) {
        engine::Log::Error(std::string(kOtherType) + RecordTypeName(type));
        return false;
    }
    if (carId < 0 || carId > 255) {
        // The file keeps a byte: a wider number would come back as another car.
        engine::Log::Error("record " + file.string() + " not written: car number " + std::to_string(carId) +
                           " is outside 0..255");
        return false;
    }
    // The cast cannot lose anything after the range check above.
    const std::vector<std::uint8_t> bytes = RecordFile::Encode({static_cast<std::uint8_t>(carId), data});
    std::string error;
    if (!RecordFile::Write(file, bytes, error)) {
        engine::Log::Error(error);
        return false;
    }
    return true;
}

LocalSeve RecordCtrl::GetRecord(RecordType type, std::int32_t units, std::int32_t level) {
    const std::filesystem::path file = RecordPath(type, units, level);
    if (file.empty()) {
        engine::Log::Error(std::string(kOtherType) + RecordTypeName(type));
        return {};
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    LocalSeve seve;
    if (!RecordFile::Read(file, bytes, error)) {
        engine::Log::Warning(error);
        engine::Log::Warning(kNoRecord);
        return {};
    }
    // Failures return a fresh empty record, not seve, so the result does not depend on what
    // decoding left behind.
    if (!RecordFile::Decode(bytes, seve, error)) {
        engine::Log::Error(file.string() + ": " + error);
        engine::Log::Warning(kNoRecord);
        return {};
    }
    return seve;
}

engine::Routine RecordCtrl::LoadTeachVideo(std::int32_t units, std::int32_t level, TeachVideoAct act) {
    // Shared between the routine and the load callback. Each holds its own reference, so the
    // callback can still write here if the routine is destroyed before the load ends.
    struct Load {
        bool done = false;
        std::shared_ptr<void> asset;
        std::string error;
    };
    const std::string path = TeachVideoPath(units, level);
    auto load = std::make_shared<Load>();
    engine::Assets::LoadAsync(path, engine::AssetType::Any(),
                              [load](std::shared_ptr<void> asset, const std::string& error) {
                                  load->asset = std::move(asset);
                                  load->error = error;
                                  // Set last: once done is true, asset and error are already in
                                  // place.
                                  load->done = true;
                              });
    // A named condition: GCC 12 frees the captures of a lambda written inside a co_await operand
    // once too often.
    const auto loaded = [load] { return load->done; };
    co_await engine::WaitUntil(loaded);

    // Moving the pointer out leaves load->asset empty, so text.reset() below gives up the
    // routine's only reference.
    auto text = std::static_pointer_cast<engine::TextAsset>(std::move(load->asset));
    if (!text) {
        engine::Log::Error("170: " + load->error);
        co_return;
    }
    LocalSeve seve;
    std::string error;
    const std::string_view raw = text->bytes();
    // An empty file counts as decoded and leaves seve at its defaults, so act receives nullopt.
    // Note that raw points into the asset's bytes and must not be used after text.reset().
    const bool decoded =
        raw.empty() ||
        RecordFile::Decode({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()}, seve, error);
    // The bytes are read once: no shared copy is kept for a later replay.
    text.reset();
    // Runs before the decode result is checked, so a damaged asset is released too.
    engine::Assets::ReleaseUnused(path);
    if (!decoded) {
        engine::Log::Error("189: " + error);
        co_return;
    }
    if (act) {
        act(std::move(seve.af));
    }
}
