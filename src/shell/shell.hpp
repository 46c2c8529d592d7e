// The GTK 3 + WebKitGTK shell: window, web view, document scheme, bridge,
// notifications and the automation switch. All decisions live in the core.
#pragma once

namespace brunora::shell {

// Starts the host; answers the process exit code. The only argument looked at
// is "--automation" (set by WebKitWebDriver for tests); others are ignored.
int run(int argc, char** argv);

}  // namespace brunora::shell
