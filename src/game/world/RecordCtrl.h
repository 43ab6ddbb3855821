#pragma once

#include "game/world/LocalSeve.h"
#include "game/world/RecordType.h"
#include "protocol/Tumbrax.h"

#include "engine/core/Routine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The local record files: the player's best run (`MyMax`) and the downloaded run to beat
/// (`Target`) of each racing level, kept in the data directory, and the teaching runs
/// (`TeachVideo`) shipped among the assets. The bytes are RecordFile's. A missing, truncated or
/// corrupt file is logged and reads as no record; it is never deleted or altered by a read, and a
/// failed write keeps the file that was there. Main thread only.
class RecordCtrl {
public:
    RecordCtrl() = delete;

    static constexpr std::string_view MyRecord = "/MyRecord/{0}_{1}.dat";
    static constexpr std::string_view TargetRecord = "/TargetRecord/{0}_{1}.dat";
    static constexpr std::string_view TeachVideo = "/TeachVideo/{0}_{1}.dat";

    /// What LoadTeachVideo hands over: the frames, or nullopt when the record holds none.
    using TeachVideoAct = std::function<void(std::optional<std::vector<Tumbrax::AFrameDate>>)>;

    /// Sets the data directory the record folders live in (the program's --data-dir); until then
    /// engine::DefaultDataDir().
    static void SetDataDir(std::filesystem::path dir);
    /// The data directory in use.
    static const std::filesystem::path& DataDir();

    /// The file of a `MyMax` or `Target` run of chapter `units`, level `level` (both from 0): the
    /// data directory followed by the type's format; empty for any other type.
    static std::filesystem::path RecordPath(RecordType type, std::int32_t units, std::int32_t level);
    /// The asset path of the teaching run of chapter `units`, level `level` ("TeachVideo/0_0.dat").
    static std::string TeachVideoPath(std::int32_t units, std::int32_t level);

    /// Creates "MyRecord", "TargetRecord" and "TeachVideo" in the data directory where missing;
    /// false (logged) when one cannot be made.
    static bool GreateFolder();
    /// Writes the `MyMax` or `Target` run of (`units`, `level`) driven with car `carId` (0..255).
    /// Another type logs "错误：其他类型  " with the type's name and writes nothing; a car number
    /// outside 0..255 or a failed write is logged and keeps the old file. True when written.
    static bool SeveRecord(RecordType type, std::int32_t units, std::int32_t level, std::int32_t carId,
                           const std::optional<std::vector<Tumbrax::AFrameDate>>& data);
    /// The `MyMax` or `Target` run of (`units`, `level`): its car number and frames, or {0, nullopt}
    /// after logging why (another type: "错误：其他类型  "; a missing or unreadable file: the reason,
    /// then "未获得相应记录").
    static LocalSeve GetRecord(RecordType type, std::int32_t units, std::int32_t level);
    /// A routine (start it on a component) that loads the teaching run of (`units`, `level`) from
    /// the assets across frames and calls `act` with its frames (nullopt for an empty file or a run
    /// without frames). A load failure logs "170: " and the reason, a decoding failure "189: " and
    /// the reason; `act` is not called then.
    static engine::Routine LoadTeachVideo(std::int32_t units, std::int32_t level, TeachVideoAct act);
};
