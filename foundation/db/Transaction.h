#pragma once

namespace orvane {

class Connection;

// Statements that belong together (a save and its journal row, a counter booking) happen
// whole or not at all: the transaction rolls back unless commit() was reached.
class DbTransaction {
public:
    explicit DbTransaction(Connection &cn);
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

    void commit();

private:
    Connection &m_cn;
    bool m_done = false;
};

} // namespace orvane
