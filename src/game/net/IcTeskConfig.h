#pragma once

#include "game/net/ICConfigBase.h"

#include "engine/core/Fields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace IC::IcTesk {

/// The configuration asset of the maker's analytics service.
class IcTeskConfig : public InformationCollection::ICConfigBase {
public:
    /// "IC.IcTesk.IcTeskMgr".
    std::string_view IcMgrPath() const override { return "IC.IcTesk.IcTeskMgr"; }
    /// isEnabled, TypeID, Url.
    void VisitFields(engine::FieldVisitor& v) override {
        ICConfigBase::VisitFields(v);
        engine::Field(v, "TypeID", TypeID);
        engine::Field(v, "Url", Url);
    }

    std::int32_t TypeID = 0;
    std::string Url; ///< replaced by the analytics address setting when that is set
};

} // namespace IC::IcTesk
