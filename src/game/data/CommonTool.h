#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Texture;
}

namespace OrvelBasic::Common {

/// Small utilities of the framework: the machine id, digests, texts of the platform, local
/// addresses, random draws and picture resizing. Main thread only.
class CommonTool {
public:
    CommonTool() = delete;

    /// Name of the file in the data folder that keeps this installation's device identifier.
    static constexpr std::string_view kDeviceIdFile = "device-id";

    /// Reads (or creates, on the first run) this installation's device identifier in `dataDir`
    /// and makes the machine id its MD5 text for the rest of the process. The identifier is 32
    /// random hexadecimal digits, never a hardware serial. False (logged) when the folder cannot
    /// keep it: the id then lasts for this process only.
    static bool InitMachineID(const std::filesystem::path& dataDir);
    /// The machine id: 32 lower-case hexadecimal digits. Without InitMachineID, made once from a
    /// random identifier of this process (logged as a warning).
    static const std::string& GetMachineID();
    /// The device identifier kept in `dataDir`, created when missing or malformed; nullopt with
    /// the reason in `error` when it can be neither read nor written.
    static std::optional<std::string> LoadDeviceId(const std::filesystem::path& dataDir, std::string& error);

    /// The MD5 digest of the text's bytes as 32 lower-case hexadecimal digits.
    static std::string GetMD5String(std::string_view strText);
    /// The bytes as ASCII text (bytes above 127 become '?'); with `istrim`, characters not
    /// allowed in file paths (NUL, controls, '"', '<', '>', '|') are trimmed from both ends.
    static std::string ByteToString(std::span<const std::uint8_t> bytes, bool istrim);

    /// The operating system's name and release, e.g. "Linux 6.1.0".
    static std::string GetOsVersion();
    /// The device model text; on a desktop "Desktop" and the processor kind.
    static std::string GetPhoneBrand();
    /// The mobile carrier text; "None" where there is no carrier.
    static std::string GetOperators();

    /// The first IPv4 address of the host name as a number whose bytes, read little-endian, are
    /// the address's bytes in order; nullopt when there is none. May wait for name resolution.
    static std::optional<std::uint32_t> LocalIPUInt();
    /// The same address as dotted text.
    static std::optional<std::string> LocalIPStr();

    /// `count` different integers drawn from [0, value), in draw order.
    static std::vector<std::int32_t> RandomNums(std::int32_t value, std::int32_t count);
    /// `count` different integers drawn from [startv, endv), in draw order. A count above the
    /// size of the range is cut to it (logged); an empty range gives none.
    static std::vector<std::int32_t> RandomNums(std::int32_t startv, std::int32_t endv, std::int32_t count);
    /// An index drawn with the weights in `arr` (negative weights count as 0); -1 for no weights.
    static std::int32_t RandomNumArr(std::span<const std::int32_t> arr);

    /// The picture resized to targetW x targetH by bilinear sampling; the source itself when it
    /// already has that size; null for a null source or an impossible size.
    static std::shared_ptr<engine::Texture> ScaleTexure(const std::shared_ptr<engine::Texture>& source,
                                                        int targetW, int targetH);
    /// Where the line through `point` along `direct` meets the plane; nullopt when the line is
    /// parallel to the plane or the direction is zero.
    static std::optional<engine::Vec3> PointOfLineAndPlane(engine::Vec3 point, engine::Vec3 direct,
                                                           engine::Vec3 planeNormal, engine::Vec3 planePoint);
};

} // namespace OrvelBasic::Common
