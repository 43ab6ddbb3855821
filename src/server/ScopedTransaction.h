#pragma once

namespace halvex::server {

/// A transaction on one connection of a storage backend that rolls back unless committed. `Conn`
/// runs plain statements with `bool Exec(const char* sql)`; Commit returns only once the database
/// reports the write durable.
template <typename Conn>
class ScopedTransaction {
public:
    ScopedTransaction(Conn& conn, const char* begin) : m_conn(conn), m_open(conn.Exec(begin)) {}
    ~ScopedTransaction() {
        if (m_open) {
            m_conn.Exec("ROLLBACK");
        }
    }
    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;

    bool Open() const { return m_open; }
    bool Commit() {
        if (!m_open) {
            return false;
        }
        m_open = false;
        if (!m_conn.Exec("COMMIT")) {
            m_conn.Exec("ROLLBACK"); // a failed commit may leave the transaction open
            return false;
        }
        return true;
    }

private:
    Conn& m_conn;
    bool m_open;
};

} // namespace halvex::server
