#pragma once

namespace velmora::devices {

// The stops a job-control shell asks for (Ctrl+Z: SIGTSTP; SIGTTIN, SIGTTOU) and the SIGCONT
// that ends any stop. Stopped as the default action would stop it, the process would keep every
// keyboard grabbed while nobody reads them; instead each signal only writes to a descriptor, and
// the device reader gives the keyboards back before it stops the process itself (SIGSTOP). One
// instance per process; the signals' default actions are back when it goes.
class JobControlStops {
public:
    JobControlStops();
    ~JobControlStops();
    JobControlStops(const JobControlStops&) = delete;
    JobControlStops& operator=(const JobControlStops&) = delete;

    // Readable when a stop was asked for or the process was continued (-1: not installed).
    int fd() const;
    struct Taken {
        bool stopAsked = false;
        bool continued = false;
    };
    // What arrived since the last call.
    Taken take();
    // Stops the process as the shell asked; returns once it is continued.
    static void stopNow();
};

} // namespace velmora::devices
