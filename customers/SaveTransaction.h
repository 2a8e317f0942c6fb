#pragma once

namespace orvane {

class Connection;

// The statements of one record save: all of them or none. Rolled back when it goes out
// of scope uncommitted, so a failure never leaves a half-written record behind.
class SaveTransaction {
public:
    explicit SaveTransaction(Connection &cn);
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction &) = delete;
    SaveTransaction &operator=(const SaveTransaction &) = delete;

    void commit();

private:
    Connection &m_cn;
    bool m_open = true;
};

} // namespace orvane
