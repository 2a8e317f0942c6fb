#pragma once

namespace orvane {

// What the parts that fill the main window's areas need to know of the session, in place
// of reading its controls: whether each database link may be used, and whether the
// technician takes calls at this workstation ("Ligado"). The main window answers it from
// its session.
class MainLinks {
public:
    virtual ~MainLinks() = default;
    virtual bool mainServerUp() const = 0;
    virtual bool licServerUp() const = 0;
    virtual bool takesCalls() const = 0;
};

} // namespace orvane
