#pragma once

#include "engine/core/Fields.h"

#include <string_view>

namespace InformationCollection {

/// The configuration asset of one analytics adapter: whether it is switched on and which
/// adapter class it makes. Files in the assets folder "InformationCollection" name their class
/// in the member "class"; the rest are the fields below.
class ICConfigBase {
public:
    virtual ~ICConfigBase() = default;
    /// The full class name of the adapter to create for this asset.
    virtual std::string_view IcMgrPath() const = 0;
    /// The asset's fields, for reading it.
    virtual void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "isEnabled", isEnabled); }

    bool isEnabled = false;
};

} // namespace InformationCollection
