/*
 * Answers the game's HTTP requests: a message handler decodes the body, validates it, calls the
 * storage and encodes the result as a Reply. GameData picks the handler by the message key; the
 * ranking messages are JSON passed through the protocol's byte mapping both ways, while the two
 * race messages are NRBF objects read and written without it. The handlers share no state besides
 * m_storage. Refusals follow one scheme: 400 for content that fails a check, 404 for an unknown
 * key or an absent run, 413 for size and 503 for storage.
 */
#include "server/GameService.h"

#include "protocol/ByteMap.h"
#include "protocol/MessageId.h"
#include "protocol/Nrbf.h"
#include "server/Messages.h"
#include "server/Validation.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>

namespace halvex::server {

namespace {

using protocol::MessageKeyId;

Reply Refuse(int status, std::string reason) {
    Reply r;
    r.status = status;
    r.reason = std::move(reason);
    r.body = r.reason;
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

// The records or the rankings are out of reach for a moment (a database restarting, a lost
// connection): the client may try again, and nothing was acknowledged.
Reply StorageFailure() {
    return Refuse(503, "storage failure");
}

std::string Unmapped(std::string_view body) {
    std::string text(body);
    protocol::MapRecv(std::span<char>(text));
    return text;
}

Reply Binary(const protocol::TumbraxObject& object) {
    Reply r;
    const std::vector<std::uint8_t> bytes = protocol::WriteNrbf(object);
    r.body.assign(bytes.begin(), bytes.end());
    return r;
}

std::span<const std::uint8_t> Bytes(std::string_view body) {
    return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
}

protocol::NrbfLimits BodyLimits() {
    protocol::NrbfLimits l;
    l.maxBytes = limits::kMaxBodyBytes;
    l.maxArrayLength = 2 * limits::kMaxFrames; // a longer run is refused by the run check with a clear reason
    return l;
}

bool ValidPackage(std::string_view package, std::string& why) {
    if (package.size() > limits::kMaxPackageBytes) {
        why = "package name is longer than 256 bytes";
        return false;
    }
    return true;
}

} // namespace

Reply GameService::GameData(std::string_view keyDigits, std::string_view body) {
    std::uint32_t key = 0;
    // The whole text must be a number that fits 32 bits: "20005x" stops early, "4294967296" is out
    // of range and an empty string has no digits, so all three get 404.
    const auto [end, ec] = std::from_chars(keyDigits.data(), keyDigits.data() + keyDigits.size(), key);
    if (ec != std::errc() || end != keyDigits.data() + keyDigits.size() || keyDigits.empty()) {
        return Refuse(404, "unknown message key \"" + std::string(keyDigits) + "\"");
    }
    if (body.size() > limits::kMaxBodyBytes) {
        return Refuse(413, "body of " + std::to_string(body.size()) + " bytes is over the limit");
    }
    // A number without a case leaves the switch and gets the 404 below. The JSON handlers are
    // given an unmapped copy; the two race handlers read the bytes as received.
    switch (static_cast<MessageKeyId>(key)) {
    case MessageKeyId::RacSend:
        return RacSend(body);
    case MessageKeyId::RacSendBack:
        return RacSendBack(body);
    case MessageKeyId::RankSend:
        return RankSend(Unmapped(body));
    case MessageKeyId::RankQuest:
    case MessageKeyId::RacAllRecordRank:
        return RankQuest(key, Unmapped(body));
    case MessageKeyId::RankSendCountryID:
        return Country(Unmapped(body));
    case MessageKeyId::RankSendNickName:
        return NickName(Unmapped(body));
    case MessageKeyId::LevelRank:
    case MessageKeyId::MyLevelRank:
        return LevelRank(key, Unmapped(body));
    }
    return Refuse(404, "unknown message key " + std::to_string(key));
}

// Builds a JSON reply: the key as four bytes, lowest first, then the text, then the mapping over
// both. Key 20005 is 0x4E25, so the bytes before mapping are 25 4E 00 00. The prefix has to be in
// place before MapSend, or it would go out unmapped.
Reply GameService::Json(std::uint32_t key, std::string_view text) {
    Reply r;
    r.body.reserve(4 + text.size());
    for (int i = 0; i < 4; ++i) {
        r.body.push_back(static_cast<char>((key >> (8 * i)) & 0xFF));
    }
    r.body.append(text);
    protocol::MapSend(std::span<char>(r.body));
    return r;
}

Reply GameService::RankSend(std::string_view json) {
    RankUpload upload;
    std::string why;
    if (!ParseRankUpload(json, upload, why)) {
        return Refuse(400, "20005: " + why);
    }
    double best = 0.0;
    // Storage puts the value to report into best; the reply carries that one rather than the
    // uploaded num.
    if (!m_storage.SubmitBest(upload.type, upload.machine, upload.nickName, upload.num, best)) {
        return StorageFailure();
    }
    return Json(20005, RankUploadBackJson(upload.machine, upload.type, best));
}

// Serves two keys with the same query and list; the key is passed along so that the reply begins
// with the one the client sent.
Reply GameService::RankQuest(std::uint32_t key, std::string_view json) {
    RankQuery query;
    std::string why;
    if (!ParseRankQuery(json, query, why)) {
        return Refuse(400, std::to_string(key) + ": " + why);
    }
    RankPage page;
    if (!m_storage.Ranking(query.type, query.machine, limits::kListSize, page)) {
        return StorageFailure();
    }
    return Json(key, RankListJson(page, query.type));
}

Reply GameService::Country(std::string_view json) {
    CountryChange change;
    std::string why;
    if (!ParseCountryChange(json, change, why)) {
        return Refuse(400, "20007: " + why);
    }
    if (!m_storage.SetCountry(change.machine, change.countryId)) {
        return StorageFailure();
    }
    return Json(20007, CountryBackJson(change.machine, change.countryId));
}

Reply GameService::NickName(std::string_view json) {
    NickNameChange change;
    std::string why;
    if (!ParseNickNameChange(json, change, why)) {
        return Refuse(400, "20008: " + why);
    }
    if (!m_storage.SetNickName(change.machine, change.nickName)) {
        return StorageFailure();
    }
    return Json(20008, NickNameBackJson(change.machine, change.nickName));
}

Reply GameService::LevelRank(std::uint32_t key, std::string_view json) {
    LevelQuery query;
    std::string why;
    if (!ParseLevelQuery(json, query, why)) {
        return Refuse(400, std::to_string(key) + ": " + why);
    }
    LevelPage page;
    // rows does double duty: it is the list length asked of the storage, and zero, the MyLevelRank
    // case, also selects MyLevelRankJson below. kListSize must therefore stay above zero.
    const std::size_t rows =
        key == static_cast<std::uint32_t>(MessageKeyId::LevelRank) ? limits::kListSize : 0;
    if (!m_storage.LevelRanking(query.chapter, query.level, query.machine, rows, page)) {
        return StorageFailure();
    }
    return Json(key, rows > 0 ? LevelRankListJson(page, query.chapter, query.level)
                              : MyLevelRankJson(page, query.chapter, query.level));
}

Reply GameService::RacSend(std::string_view body) {
    Tumbrax::GameShadow shadow;
    std::string why;
    if (!protocol::ReadNrbfAs(Bytes(body), shadow, why, BodyLimits())) {
        return Refuse(400, "20009: " + why);
    }
    if (shadow.TypeID != protocol::kGameKind) {
        return Refuse(400, "20009: member TypeID names another game");
    }
    // Evaluation stops at the first failing check, so why holds that check's reason. ValidRun
    // judges the time and the frames together, before either is submitted.
    if (!ValidMachine(shadow.Machine, why) || !ValidPackage(shadow.PackageName, why) ||
        !ValidLevel(shadow.Chapter, shadow.Level, why) || !ValidRun(shadow.GameScore, shadow.by, why)) {
        return Refuse(400, "20009: " + why);
    }
    if (shadow.by) {
        RaceRun run;
        run.machine = shadow.Machine;
        run.chapter = shadow.Chapter;
        run.level = shadow.Level;
        run.carId = shadow.CarID;
        run.time = shadow.GameScore;
        run.frames = std::move(*shadow.by);
        bool improved = false;
        if (!m_storage.SubmitRun(run, improved)) {
            return StorageFailure();
        }
    }
    // A time without frames is never stored (nothing could check it), but is answered.
    LevelPage page;
    // Read after SubmitRun so that the rank can reflect the new run; zero rows, because the reply
    // needs just the player's own entry. A 503 here may follow a submitted run, and a client's
    // retry submits it again.
    if (!m_storage.LevelRanking(shadow.Chapter, shadow.Level, shadow.Machine, 0, page)) {
        return StorageFailure();
    }
    Tumbrax::GameUserChapterRankInfo info;
    // The rank is compared as 64 bits but sent as 32, so 3000000000 goes out as 2147483647 instead
    // of wrapping. A rank of 0 or below counts as unranked and is sent as kNotRanked.
    info.UserRank = page.self.rank > 0
                        ? static_cast<std::int32_t>(std::min<std::int64_t>(page.self.rank, INT32_MAX))
                        : static_cast<std::int32_t>(limits::kNotRanked);
    // A ranked player gets the time from the ranking: with 58.0 there and 61.0 uploaded, the reply
    // says 58.0. An unranked one gets the uploaded time back.
    info.GameScore = page.self.rank > 0 ? page.self.time : shadow.GameScore;
    info.Chapter = shadow.Chapter;
    info.Level = shadow.Level;
    return Binary(info);
}

Reply GameService::RacSendBack(std::string_view body) {
    Tumbrax::GameShadowRequest request;
    std::string why;
    if (!protocol::ReadNrbfAs(Bytes(body), request, why, BodyLimits())) {
        return Refuse(400, "20010: " + why);
    }
    if (!ValidMachine(request.Machine, why) || !ValidPackage(request.PackageName, why) ||
        !ValidLevel(request.Chapter, request.Level, why)) {
        return Refuse(400, "20010: " + why);
    }
    OpponentRun opponent;
    bool found = false;
    // The return value tells whether the storage worked, found whether there is a run; mixing them
    // up would turn a 503 into a 404.
    if (!m_storage.FindOpponent(request.Chapter, request.Level, request.Machine, opponent, found)) {
        return StorageFailure();
    }
    if (!found) {
        Reply r = Refuse(404, "20010: no other player's run of level " + std::to_string(request.Chapter) +
                                  "-" + std::to_string(request.Level) + " yet");
        // The body is blanked but the reason stays. A level that nobody else has run yet is an
        // ordinary case, hence routine.
        r.body.clear();
        r.routine = true;
        return r;
    }
    Tumbrax::GameShadowRequestList list;
    list.Rank = static_cast<std::int32_t>(std::min<std::int64_t>(opponent.rank, INT32_MAX));
    list.Chapter = request.Chapter;
    list.Level = request.Level;
    list.CarID = opponent.run.carId;
    list.by = std::move(opponent.run.frames);
    return Binary(list);
}

Reply GameService::Analytics(std::string_view body) {
    if (body.size() > limits::kMaxBodyBytes) {
        return Refuse(413, "analytics: body of " + std::to_string(body.size()) + " bytes is over the limit");
    }
    const std::string text = Unmapped(body);
    nlohmann::json j;
    std::string why;
    if (!ParseObject(text, j, why)) {
        return Refuse(400, "analytics: " + why);
    }
    const auto mainKey = j.find("MainKey");
    // The order matters: get_ref throws on another type, so is_string has to come first.
    if (mainKey == j.end() || !mainKey->is_string() || mainKey->get_ref<const std::string&>().empty()) {
        return Refuse(400, "analytics: member MainKey is missing or not a non-empty string");
    }
    const auto dic = j.find("Dic");
    if (dic != j.end() && !dic->is_null()) {
        if (!dic->is_object()) {
            return Refuse(400, "analytics: member Dic is not an object");
        }
        for (const auto& [name, value] : dic->items()) {
            if (!value.is_string() && !value.is_null()) {
                return Refuse(400, "analytics: Dic entry \"" + name + "\" is not a string");
            }
        }
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Stores the unmapped text itself, not a re-serialised j, so members that are not checked here
    // are passed on too. The time is the server's wall clock in milliseconds since the epoch.
    if (!m_storage.AppendAnalytics(text, now)) {
        return StorageFailure();
    }
    Reply r;
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

Reply GameService::Health() {
    Reply r;
    r.contentType = "text/plain; charset=utf-8";
    // The first line is the verdict; one line per backend follows, so an operator sees which one failed.
    std::string lines;
    std::string failing;
    // One failing backend is enough for a 503. With a working and b failing, the body is "storage
    // failure", "a: ok" and "b: failing" on three lines, and the reason names just b.
    for (const auto& [name, ok] : m_storage.Backends()) {
        lines += "\n" + name + (ok ? ": ok" : ": failing");
        if (!ok) {
            failing += (failing.empty() ? "" : ", ") + name;
        }
    }
    if (!failing.empty()) {
        r.status = 503;
        r.body = "storage failure" + lines;
        r.reason = "health check: storage failure (" + failing + ")";
        return r;
    }
    r.body = "ok" + lines;
    return r;
}

} // namespace halvex::server
