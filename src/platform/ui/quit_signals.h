// The system's requests to end the program: a desktop sends SIGTERM at logout or shutdown,
// a terminal SIGINT or SIGHUP. Each runs Application::terminate() on the event loop, as the
// Quit command does: the state is saved and the program ends with status 0. A signal that
// comes while the application is already terminating ends the process at once (the
// signal's own default action). The handler does nothing but async-signal-safe work: it
// writes one byte to a pipe that the event loop watches. SIGPIPE, which a write to a server
// that has gone raises (the X server killed, the sound server ended), is ignored: the write
// fails instead, and the connection's own error path ends the program with its state saved
// or reconnects, where the signal's default action would end it at once, unsaved.
#pragma once

namespace pelmo::ui {

// Installs the handlers; after ui_start() (the event loop's application exists), once. A
// signal ignored when the program started (nohup, a shell's background job) stays ignored.
void terminate_on_quit_signals();

// The application tells the handlers whether it is terminating (application.cpp).
void set_terminating_for_quit_signals(bool terminating);

}  // namespace pelmo::ui
