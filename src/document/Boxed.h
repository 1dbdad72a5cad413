/*
 * boxed_t and lazyList_t each own one unique_ptr that stays null while there is nothing to hold.
 * Their copy constructors and copy assignments allocate a fresh copy of what the other holds, or
 * leave null when it holds nothing. Moves hand the pointer over. lazyList_t allocates its vector
 * only when push_back needs it; clear frees the vector rather than emptying it. Indexing and
 * dereferencing do no checks, so callers test for a value or a size first.
 */
#pragma once

#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillmark::document {

// Members that most records leave empty are kept off the record: one pointer each instead of
// the whole object, so that a large design's records stay small (fewer pages to fault in and
// fewer cache lines per record). Both copy deeply, like the objects they stand for.

// An optional value held on the heap.
template <class T>
class boxed_t
{
public:
    boxed_t() = default;
    // Copying an empty box allocates nothing.
    boxed_t(const boxed_t& other) : m_value(other ? std::make_unique<T>(*other) : nullptr) {}
    boxed_t(boxed_t&&) noexcept = default;
    boxed_t& operator=(const boxed_t& other)
    {
        // On self-assignment the value is kept without a second allocation.
        if (this != &other)
            m_value = other ? std::make_unique<T>(*other) : nullptr;
        return *this;
    }
    boxed_t& operator=(boxed_t&&) noexcept = default;

    // The requires clause leaves boxed_t arguments to the copy and move assignments; a held value
    // is assigned into in place, otherwise one is allocated.
    template <class U = T>
        requires(!std::is_same_v<std::remove_cvref_t<U>, boxed_t>)
    boxed_t& operator=(U&& value)
    {
        if (m_value)
            *m_value = std::forward<U>(value);
        else
            m_value = std::make_unique<T>(std::forward<U>(value));
        return *this;
    }

    explicit operator bool() const { return m_value != nullptr; }
    bool has_value() const { return m_value != nullptr; }
    // Dereferencing an empty box reaches a null pointer: test has_value first.
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return m_value.get(); }
    const T* operator->() const { return m_value.get(); }
    // Returns a copy, not a reference.
    T value_or(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    void reset() { m_value.reset(); }

private:
    std::unique_ptr<T> m_value;
};

// A list whose storage is made when its first element arrives.
template <class T>
class lazyList_t
{
public:
    lazyList_t() = default;
    // Goes through the initializer_list assignment, so an empty list allocates nothing.
    lazyList_t(std::initializer_list<T> items) { *this = items; }
    // A list emptied by eraseIf still has a vector; its copy gets none.
    lazyList_t(const lazyList_t& other)
        : m_items(other.empty() ? nullptr : std::make_unique<std::vector<T>>(*other.m_items))
    {
    }
    lazyList_t(lazyList_t&&) noexcept = default;
    lazyList_t& operator=(const lazyList_t& other)
    {
        if (this != &other)
            m_items = other.empty() ? nullptr : std::make_unique<std::vector<T>>(*other.m_items);
        return *this;
    }
    lazyList_t& operator=(lazyList_t&&) noexcept = default;
    lazyList_t& operator=(std::initializer_list<T> items)
    {
        m_items = items.size() == 0 ? nullptr : std::make_unique<std::vector<T>>(items);
        return *this;
    }

    std::size_t size() const { return m_items ? m_items->size() : 0; }
    bool empty() const { return size() == 0; }
    void clear() { m_items.reset(); }

    template <class U>
    void push_back(U&& item) { items().push_back(std::forward<U>(item)); }

    template <class Predicate>
    void eraseIf(Predicate&& predicate)
    {
        if (m_items)
            std::erase_if(*m_items, std::forward<Predicate>(predicate));
    }

    // No bounds check; a list without storage dereferences null.
    T& operator[](std::size_t i) { return (*m_items)[i]; }
    const T& operator[](std::size_t i) const { return (*m_items)[i]; }
    // Both ends are null without storage, so a range-for over an empty list runs zero times.
    T* begin() { return m_items ? m_items->data() : nullptr; }
    T* end() { return m_items ? m_items->data() + m_items->size() : nullptr; }
    const T* begin() const { return m_items ? m_items->data() : nullptr; }
    const T* end() const { return m_items ? m_items->data() + m_items->size() : nullptr; }

    // Compares only elements, so a list with no storage equals one holding an empty vector.
    friend bool operator==(const lazyList_t& a, const lazyList_t& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i]))
                return false;
        return true;
    }

private:
    // Only push_back reaches this, so storage is made by the first element.
    std::vector<T>& items()
    {
        if (!m_items)
            m_items = std::make_unique<std::vector<T>>();
        return *m_items;
    }

    std::unique_ptr<std::vector<T>> m_items;
};

} // namespace quillmark::document
