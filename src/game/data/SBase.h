#pragma once

#include "game/data/StorageBase.h"

#include <string>

namespace OrvelBasic::Common {

/// The base of every persistent cell: one stored value (or group of values) under one key.
/// A cell is unbound after construction and bound by Init; it does not own its backend.
/// An unbound cell keeps its value in memory only. Main thread only.
class SBase {
public:
    SBase() = default;
    SBase(const SBase&) = delete;
    SBase& operator=(const SBase&) = delete;

    /// Called by Init once the cell is bound; reads the stored value.
    virtual void OnInit();
    /// Writes the cached value to the backend.
    virtual void Write() = 0;
    /// Replaces the cached value with the stored one.
    virtual void Read() = 0;
    /// Removes the stored value and returns the cell to its default; the cell stays bound.
    virtual void Delete() = 0;

    virtual ~SBase() = default;

    /// Binds the cell to `storage` (not owned, must outlive the cell) and `key`, then OnInit().
    void Init(StorageBase& storage, std::string key);
    /// Flushes the whole backend (not just this cell); nothing while unbound.
    void Save();
    /// The storage key; empty while unbound.
    const std::string& Key() const { return key; }
    /// True once Init has run.
    bool IsBound() const { return sb != nullptr; }

protected:
    StorageBase* sb = nullptr;
    std::string key;
};

} // namespace OrvelBasic::Common
