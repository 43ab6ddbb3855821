#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <string_view>

/// One page of a paged list (ScrollViewControllr<T>) showing one record of type T. The list sets
/// `index` and calls the four operations; a concrete page says how it shows them.
template <class T>
class ScrollViewItem : public engine::Component {
public:
    static constexpr std::string_view StaticTypeName() { return "ScrollViewItem"; }

    T m_data{};              ///< the record shown
    std::int32_t index = 0;  ///< position in the list
    bool isSelected = false; ///< the list's current page

    /// Shows `data`.
    virtual void UpdataThisRenderItem(const T& data) = 0;
    /// The list is now centred on page `centredIndex`.
    virtual void UpdataItemIndex(std::int32_t centredIndex) = 0;
    /// This page became the current one.
    virtual void SelectedThisItem() = 0;
    /// This page stopped being the current one.
    virtual void UnSelectedThisItem() = 0;

protected:
    ScrollViewItem() = default;
    /// A copy (instantiation) keeps the record; the list sets index and selection afresh.
    ScrollViewItem(const ScrollViewItem& other) : Component(other), m_data(other.m_data) {}
};
