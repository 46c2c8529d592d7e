// A page process that ends before it has told the window its process id (killed, or crashing,
// within its first moments) makes WebKit end the whole host with a fatal error
// ("readPIDFromPeer: Unexpected short read from PID socket") that no caller can catch: the
// process stops on a breakpoint trap. The host then starts itself again in place, with the
// arguments and the environment it was started with: the same process, a new window whose page
// restores its session, as after a later end of the page's process. Three such starts within a
// minute give up and let the trap end the process.
#pragma once

namespace brunora::shell {

// Called first thing in `run`, with the process's own arguments and before the environment changes.
void startAgainAfterEarlyPageEnd(int argc, char** argv);

}  // namespace brunora::shell
