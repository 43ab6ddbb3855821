/*
 * Read and Delete run the same VisitFields walk with the visitor in a different mode, so both
 * cover the same list of fields.
 */
#include "game/data/SStruct.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

namespace OrvelBasic::Common {

std::string SStruct::FieldVisitor::FieldKey(std::string_view name) const {
    return engine::Format(ConnctFormat, m_key, name);
}

void SStruct::FieldVisitor::Unsupported(std::string_view name) const {
    engine::Log::Error(engine::Format("{0} no suppot!", name));
}

void SStruct::Read() {
    if (!sb) {
        return;
    }
    // The visitor holds references to the backend and key, so it must not outlive this call.
    FieldVisitor visitor(FieldVisitor::Mode::Read, *sb, key);
    VisitFields(visitor);
}

void SStruct::Delete() {
    if (!sb) {
        return;
    }
    FieldVisitor visitor(FieldVisitor::Mode::Delete, *sb, key);
    VisitFields(visitor);
}

} // namespace OrvelBasic::Common
