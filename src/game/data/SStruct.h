#pragma once

#include "game/data/SBase.h"
#include "game/data/SDefAttribute.h"
#include "game/data/SFloat.h"
#include "game/data/SInt.h"
#include "game/data/SString.h"

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace OrvelBasic::Common {

/// A record whose public fields are cells. Reading it (through Init) makes one new cell per
/// field under the key "{record key}_{field name}", so nested records nest their keys. The
/// record owns the cells it makes. A concrete record lists its public fields in VisitFields.
class SStruct : public SBase {
public:
    static constexpr std::string_view ConnctFormat = "{0}_{1}";

    /// Walks the fields a record lists; passed to VisitFields.
    class FieldVisitor {
    public:
        /// A cell field: on read it becomes a new cell of type C, bound under "{key}_{name}";
        /// exactly SInt, SFloat and SString take their default from `attribute`. On delete the
        /// cell deletes its stored values.
        template <class C>
        requires std::derived_from<C, SBase>
        void Field(std::string_view name, std::unique_ptr<C>& field,
                   const std::optional<SDefAttribute>& attribute = std::nullopt) {
            if (m_mode == Mode::Delete) {
                if (field) {
                    field->Delete();
                }
                return;
            }
            static_assert(std::default_initializable<C>, "a cell field needs a default constructor");
            auto cell = std::make_unique<C>();
            if (attribute) {
                if constexpr (std::is_same_v<C, SInt>) {
                    cell->SetDef(attribute->intv);
                } else if constexpr (std::is_same_v<C, SFloat>) {
                    cell->SetDef(attribute->floatv);
                } else if constexpr (std::is_same_v<C, SString>) {
                    cell->SetDef(attribute->stringv);
                }
            }
            cell->Init(m_sb, FieldKey(name));
            field = std::move(cell);
        }

        /// A field that is no cell: reported at every read ("{0} no suppot!") and left untouched.
        template <class T>
        void Field(std::string_view name, T& /*field*/,
                   const std::optional<SDefAttribute>& /*attribute*/ = std::nullopt) {
            static_assert(!std::derived_from<T, SBase>, "record cells are held as std::unique_ptr fields");
            if (m_mode == Mode::Read) {
                Unsupported(name);
            }
        }

    private:
        friend class SStruct;
        enum class Mode { Read, Delete };

        FieldVisitor(Mode mode, StorageBase& sb, const std::string& key)
            : m_mode(mode), m_sb(sb), m_key(key) {}
        std::string FieldKey(std::string_view name) const;
        void Unsupported(std::string_view name) const;

        Mode m_mode;
        StorageBase& m_sb;
        const std::string& m_key;
    };

    /// Makes and initialises one cell per listed field (replacing cells made before); nothing while unbound.
    void Read() override;
    /// Nothing: every field cell writes itself when set.
    void Write() override {}
    /// Deletes the stored values of every cell field that has been made.
    void Delete() override;

protected:
    /// Lists the record's public fields in declaration order, one v.Field(name, field[, SDefAttribute])
    /// each; a derived record lists its base's fields where the base declares them.
    virtual void VisitFields(FieldVisitor& v) = 0;
};

} // namespace OrvelBasic::Common
