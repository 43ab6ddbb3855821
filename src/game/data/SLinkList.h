#pragma once

#include "game/data/SBase.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace OrvelBasic::Common {

/// A doubly linked list of persistent cells whose order survives restarts. Each element is a
/// cell of type T under a key of its own ("{list}_{id}"); the links are stored as texts under
/// "{element}_n" / "{element}_p", the first element under "{list}_Origin" and the next id under
/// "{list}_MaxId". Every change stores the affected keys at once. The list owns its elements.
/// It must be bound (Init) before elements are added. Main thread only.
template <class T>
requires std::derived_from<T, SBase> && std::default_initializable<T>
class SLinkList : public SBase {
public:
    static constexpr std::string_view OriginStrFormat = "{0}_Origin";
    static constexpr std::string_view MaxIdFormat = "{0}_MaxId";
    static constexpr std::string_view KeyFormat = "{0}_{1}";
    static constexpr std::string_view NextFormat = "{0}_n";
    static constexpr std::string_view PreviousFormat = "{0}_p";

    /// One element with its links. Setting a link to a different node stores it at once.
    class Node {
    public:
        Node(StorageBase* storage, std::unique_ptr<T> element) : sb(storage), data(std::move(element)) {}
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        Node* Next() const { return next; }
        /// Stores `n`'s key under "{key}_n", or deletes that key when `n` is null.
        void SetNext(Node* n) {
            if (n != next) {
                next = n;
                StoreLink(NextFormat, n);
            }
        }
        Node* Previous() const { return previous; }
        /// Stores `n`'s key under "{key}_p", or deletes that key when `n` is null.
        void SetPrevious(Node* n) {
            if (n != previous) {
                previous = n;
                StoreLink(PreviousFormat, n);
            }
        }
        /// Sets the link without storing it (loading).
        void InitNext(Node* n) { next = n; }
        void InitPrevious(Node* n) { previous = n; }

        /// The element.
        T& Data() const { return *data; }
        /// The element's key.
        const std::string& Key() const { return data->Key(); }
        /// Deletes the element's stored values and the node's link keys.
        void Delete() {
            data->Delete();
            if (sb) {
                sb->Delete(engine::Format(NextFormat, Key()));
                sb->Delete(engine::Format(PreviousFormat, Key()));
            }
        }

    private:
        void StoreLink(std::string_view format, const Node* n) {
            if (!sb) {
                return;
            }
            std::string linkKey = engine::Format(format, Key());
            if (n) {
                sb->SetSrting(linkKey, n->Key());
            } else {
                sb->Delete(linkKey);
            }
        }

        StorageBase* sb;
        Node* next = nullptr;
        Node* previous = nullptr;
        std::unique_ptr<T> data;
    };

    /// Loads the list (run by Init): walks the stored links from the origin.
    void Read() override {
        Forget();
        if (!sb) {
            return;
        }
        originkey = engine::Format(OriginStrFormat, key);
        MaxIDKey = engine::Format(MaxIdFormat, key);
        m_origin = sb->GetSrting(originkey, std::nullopt);
        maxid = sb->GetInt(MaxIDKey, 0);
        if (!m_origin || m_origin->empty()) {
            return;
        }
        // The walk trusts the links, but a loop (a write cut short, a damaged file) must not
        // hang the game: loading stops at the first key seen twice and that link is dropped.
        std::unordered_set<std::string> seen;
        Node* previousNode = nullptr;
        std::string k = *m_origin;
        while (!k.empty()) {
            if (!seen.insert(k).second) {
                engine::Log::Error(
                    engine::Format("SLinkList {0}: stored links loop back to {1}; loading stops", key, k));
                sb->Delete(engine::Format(NextFormat, previousNode->Key()));
                break;
            }
            auto element = std::make_unique<T>();
            element->Init(*sb, k);
            Node* node = Adopt(std::move(element));
            if (previousNode) {
                previousNode->InitNext(node);
                node->InitPrevious(previousNode);
            } else {
                first = node;
            }
            ++count;
            previousNode = node;
            k = sb->GetSrting(engine::Format(NextFormat, k), std::nullopt).value_or(std::string());
        }
        last = previousNode;
    }

    /// Nothing: every change is stored when it is made.
    void Write() override {}

    /// Deletes every element and every key of the list; the list is empty afterwards.
    void Delete() override {
        for (Node* n = first; n; n = n->Next()) {
            n->Delete();
        }
        if (sb) {
            sb->Delete(originkey);
            sb->Delete(MaxIDKey);
        }
        Forget();
        m_origin.reset();
        maxid = 0;
    }

    /// A new element at the end; null (logged) while the list is unbound.
    T* AddLast() {
        Node* node = NewNode();
        if (!node) {
            return nullptr;
        }
        if (last) {
            last->SetNext(node);
            node->SetPrevious(last);
        } else {
            SetFirst(node);
        }
        last = node;
        ++count;
        return &node->Data();
    }

    /// A new element at the front; null (logged) while the list is unbound.
    T* AddFirst() {
        Node* node = NewNode();
        if (!node) {
            return nullptr;
        }
        if (first) {
            first->SetPrevious(node);
            node->SetNext(first);
        } else {
            last = node;
        }
        SetFirst(node);
        ++count;
        return &node->Data();
    }

    /// Removes the element whose key equals `d`'s key, with its stored values (`d` itself is
    /// destroyed when it belongs to this list). Nothing when there is none.
    void Remove(const T& d) {
        Node* n = FindNode(d);
        if (!n) {
            return;
        }
        TakeOut(n);
        n->Delete();
        Release(n);
    }

    /// The elements in order.
    std::vector<T*> ToList() const {
        std::vector<T*> list;
        list.reserve(static_cast<std::size_t>(count));
        for (Node* n = first; n; n = n->Next()) {
            list.push_back(&n->Data());
        }
        return list;
    }

    /// The first element for which `match(element)` is true, or null.
    template <class Match>
    T* Find(Match&& match) const {
        for (Node* n = first; n; n = n->Next()) {
            if (match(n->Data())) {
                return &n->Data();
            }
        }
        return nullptr;
    }

    /// Calls `action(element)` in order, stopping after the first call that returns false.
    /// The action may remove the element it is given, but no other.
    template <class Action>
    void ForEach(Action&& action) const {
        for (Node* n = first; n;) {
            Node* next = n->Next();
            if (!action(n->Data())) {
                return;
            }
            n = next;
        }
    }

    /// Moves `d` in front of the element at `index` (from 0, counted before the move). Nothing
    /// when `index` is outside 0..Count-1, when either element is missing or both are the same.
    void MoveTo(const T& d, int index) {
        Node* n = FindNode(d);
        Node* t = GetNode(index);
        if (!n || !t || n == t) {
            return;
        }
        TakeOut(n);
        Node* before = t->Previous();
        if (before) {
            before->SetNext(n);
        }
        n->SetPrevious(before);
        n->SetNext(t);
        t->SetPrevious(n);
        if (first == t) {
            SetFirst(n);
        }
        ++count;
    }

    /// Exchanges the positions of two elements; nothing when one is missing.
    void Switch(const T& d1, const T& d2) {
        Node* a = FindNode(d1);
        Node* b = FindNode(d2);
        if (!a || !b || a == b) {
            return;
        }
        if (b->Next() == a) {
            std::swap(a, b);
        }
        Node* aPrev = a->Previous();
        Node* aNext = a->Next();
        Node* bPrev = b->Previous();
        Node* bNext = b->Next();
        if (aNext == b) {
            // Neighbours: ..., a, b, ... becomes ..., b, a, ...
            if (aPrev) {
                aPrev->SetNext(b);
            }
            b->SetPrevious(aPrev);
            b->SetNext(a);
            a->SetPrevious(b);
            a->SetNext(bNext);
            if (bNext) {
                bNext->SetPrevious(a);
            }
        } else {
            if (aPrev) {
                aPrev->SetNext(b);
            }
            b->SetPrevious(aPrev);
            b->SetNext(aNext);
            if (aNext) {
                aNext->SetPrevious(b);
            }
            if (bPrev) {
                bPrev->SetNext(a);
            }
            a->SetPrevious(bPrev);
            a->SetNext(bNext);
            if (bNext) {
                bNext->SetPrevious(a);
            }
        }
        Node* oldFirst = first;
        Node* oldLast = last;
        if (oldFirst == a) {
            SetFirst(b);
        } else if (oldFirst == b) {
            SetFirst(a);
        }
        if (oldLast == a) {
            last = b;
        } else if (oldLast == b) {
            last = a;
        }
    }

    /// The node whose element key equals `d`'s key, or null.
    Node* FindNode(const T& d) const {
        for (Node* n = first; n; n = n->Next()) {
            if (n->Key() == d.Key()) {
                return n;
            }
        }
        return nullptr;
    }

    /// The node at `index` (from 0), or null when `index` is outside 0..Count-1.
    Node* GetNode(int index) const {
        if (index < 0 || index >= count) {
            return nullptr;
        }
        Node* n = first;
        for (int i = 0; i < index; ++i) {
            n = n->Next();
        }
        return n;
    }

    /// Returns the next id and stores the counter increased by 1.
    int MaxID() {
        int id = maxid;
        if (maxid == std::numeric_limits<int>::max()) {
            // Only a damaged counter gets here; wrapping beats overflowing.
            engine::Log::Error(engine::Format("SLinkList {0}: id counter exhausted", key));
            maxid = 0;
        } else {
            ++maxid;
        }
        if (sb) {
            sb->SetInt(MaxIDKey, maxid);
        }
        return id;
    }

    /// A new element bound under "{list}_{MaxID()}"; null (logged) while the list is unbound.
    std::unique_ptr<T> CeartNew() {
        if (!sb) {
            engine::Log::Error("SLinkList: elements cannot be created before Init");
            return nullptr;
        }
        auto element = std::make_unique<T>();
        element->Init(*sb, engine::Format(KeyFormat, key, MaxID()));
        return element;
    }

    int Count() const { return count; }
    Node* First() const { return first; }
    Node* Last() const { return last; }

private:
    /// Makes `n` the first node and stores the origin (deletes it for an empty list).
    void SetFirst(Node* n) {
        if (n == first) {
            return;
        }
        first = n;
        if (n) {
            m_origin = n->Key();
        } else {
            m_origin.reset();
        }
        if (!sb) {
            return;
        }
        if (m_origin) {
            sb->SetSrting(originkey, *m_origin);
        } else {
            sb->Delete(originkey);
        }
    }

    Node* NewNode() {
        std::unique_ptr<T> element = CeartNew();
        return element ? Adopt(std::move(element)) : nullptr;
    }

    Node* Adopt(std::unique_ptr<T> element) {
        nodes.push_back(std::make_unique<Node>(sb, std::move(element)));
        return nodes.back().get();
    }

    void Release(Node* n) {
        auto it =
            std::find_if(nodes.begin(), nodes.end(), [n](const auto& owned) { return owned.get() == n; });
        if (it != nodes.end()) {
            std::swap(*it, nodes.back());
            nodes.pop_back();
        }
    }

    /// Unlinks `n` from its neighbours (stored); `first` and `last` follow. `n` keeps its own links.
    void TakeOut(Node* n) {
        Node* before = n->Previous();
        Node* after = n->Next();
        if (before) {
            before->SetNext(after);
        }
        if (after) {
            after->SetPrevious(before);
        }
        if (first == n) {
            SetFirst(after);
        }
        if (last == n) {
            last = before;
        }
        --count;
    }

    /// Drops the nodes in memory only.
    void Forget() {
        nodes.clear();
        first = nullptr;
        last = nullptr;
        count = 0;
    }

    Node* first = nullptr;
    Node* last = nullptr;
    int count = 0;
    std::string originkey;
    std::optional<std::string> m_origin;
    int maxid = 0;
    std::string MaxIDKey;
    std::vector<std::unique_ptr<Node>> nodes;
};

} // namespace OrvelBasic::Common
