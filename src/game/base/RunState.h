#pragma once

#include <cstddef>
#include <memory>
#include <vector>

/// What one game keeps outside its objects from frame to frame (the map streamers' chains, the
/// task in progress, the recordings, the prize to show, the analytics queue, the save tables):
/// parts of any type, each default-made on its first use. The owner of a game makes its own state
/// current for the game's lifetime, so a second game in the process starts from fresh parts; a
/// component used without a game works on the standalone state, which Reset empties in one call.
/// Main thread only.
class RunState {
public:
    RunState();
    /// Drops the parts (Reset); makes the standalone state current again if this one was.
    ~RunState();
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    /// The state of the game now running, else the standalone one.
    static RunState& Current();
    /// Makes `state` current (null: the standalone one); the owner of a game calls it at the
    /// game's start, and the destructor at its end.
    static void MakeCurrent(RunState* state);

    /// Drops every part, newest first: each is made afresh on its next use (also by a destructor of
    /// a part being dropped).
    void Reset();

    /// The part of type T, default-made on first use; valid until Reset or destruction.
    template <class T>
    T& Get() {
        const std::size_t slot = SlotOf<T>();
        if (slot >= m_parts.size()) {
            m_parts.resize(slot + 1);
        }
        if (!m_parts[slot]) {
            m_parts[slot] = std::make_unique<Holder<T>>();
            m_made.push_back(slot);
        }
        return static_cast<Holder<T>&>(*m_parts[slot]).value;
    }

private:
    struct Part {
        virtual ~Part() = default;
    };
    template <class T>
    struct Holder final : Part {
        T value{};
    };

    /// A number per part type, given out on first use: the index of its slot in every state.
    static std::size_t NextSlot();
    template <class T>
    static std::size_t SlotOf() {
        static const std::size_t slot = NextSlot();
        return slot;
    }

    std::vector<std::unique_ptr<Part>> m_parts; ///< by slot; null until first use
    std::vector<std::size_t> m_made;            ///< slots in the order their parts were made
};
