/*
 * Turns ranking data into label texts and a flag picture for one list row. The static helpers need
 * no row: RankText and ValueText make strings, and Show puts finished strings into whichever
 * labels are linked. The flag goes its own way, through SetCountyrNum to ShowFlag, so filling a
 * row completely takes both calls.
 */
#include "game/screens/ARank.h"

#include "game/core/GameMain.h"
#include "game/ui/OpenUIAniCtrl.h"

#include "engine/assets/Assets.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <cstdio>

// Also copies the country number, without loading the flag again. A new field has to be added here
// by hand.
ARank::ARank(const ARank& other)
    : Component(other), Rank(other.Rank), Nick(other.Nick), ScoreOrStar(other.ScoreOrStar),
      Country(other.Country), Slide(other.Slide), country(other.country) {}

// The number is kept even if the row has no flag image or the picture fails to load.
void ARank::SetCountyrNum(std::int32_t number) {
    country = number;
    if (engine::Image* image = Country.Get()) {
        ShowFlag(*image, number);
    }
}

bool ARank::ShowFlag(engine::Image& image, std::int32_t number) {
    const std::string path = engine::Format(CountryPath, number);
    std::string error;
    auto sprite = engine::Assets::TryLoad<engine::Sprite>(path, error);
    if (!sprite) {
        engine::Log::Warning("ARank: no flag " + path + ": " + error);
        return false;
    }
    image.SetSprite(sprite);
    // White removes any tint the image had, so the flag shows in its own colours.
    image.SetColor({1, 1, 1, 1});
    return true;
}

// 998 reads "998", while 999 and above read NotListed.
std::string ARank::RankText(std::int32_t rank) {
    return rank >= 999 ? std::string(NotListed) : std::to_string(rank);
}

std::string ARank::NumberText(double value) {
    if (!std::isfinite(value)) {
        return "0";
    }
    // Whole values (every score and star total the server keeps) read without a fraction.
    if (std::abs(value) < 1e15 && value == std::floor(value)) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    // 12.5 is printed as "12.50" and loses one zero; 0.001 becomes "0.00", then "0." and, with the
    // point dropped below, "0".
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string ARank::ValueText(double value, bool racing) {
    if (!racing) {
        return NumberText(value);
    }
    // A time that is not finite counts as 0, since llround has no defined result for it; 6123.6
    // rounds to 6124 hundredths.
    return GameMain::ChangeTime(std::isfinite(value) ? std::llround(value) : 0);
}

void ARank::Show(const std::string& rank, std::string_view nick, const std::string& value) {
    if (Rank) {
        Rank->SetText(rank);
    }
    if (Nick) {
        Nick->SetText(std::string(nick));
    }
    if (ScoreOrStar) {
        ScoreOrStar->SetText(value);
    }
}

void ARank::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Rank", Rank);
    engine::Field(visitor, "Nick", Nick);
    engine::Field(visitor, "ScoreOrStar", ScoreOrStar);
    engine::Field(visitor, "Country", Country);
    engine::Field(visitor, "Slide", Slide);
}
