#pragma once

#include <functional>

namespace orvane {

class Connection;
class RequestEditorForm;

// The request editor's lists of customers, end users, request types and technicians are
// filled when the keyboard enters them, not when the window opens: most requests are only
// read. A refill keeps the entry that was chosen.
class RequestEditorLists {
public:
    RequestEditorLists(RequestEditorForm &form, std::function<Connection &()> cn);

    void customers();
    void users();
    void types();
    void technicians();

private:
    RequestEditorForm &m_f;
    std::function<Connection &()> m_cn;
};

} // namespace orvane
