// The host context: configuration, packed documents, window icon, package
// information and access rules, built once per start on its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "access_rules.hpp"
#include "host_config.hpp"
#include "packed_table.hpp"

namespace brunora {

struct WindowIcon {
  int width = 0, height = 0;
  std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// The window icon compiled in from icons/icon.ico (defined by the generated source).
WindowIcon embeddedWindowIcon();

struct HostContext {
  HostConfig config;
  std::unique_ptr<DocumentTable> assets;
  WindowIcon icon;
  std::shared_ptr<const AccessRules> rules;
};

// Builds the context from configuration texts; throws on a malformed constant.
HostContext buildContext(std::string_view configText, std::string_view rulesText, PackedTable assets,
                         WindowIcon icon);

// The context of this executable, from what the build embedded.
HostContext generatedContext(PackedTable assets);

inline constexpr int kExitFailure = 101;

// Start-up: builds the context on a thread of its own with an 8 MiB stack,
// joins it, then runs the application with it. Answers the process exit code:
// 101 when the thread cannot start, the context creation fails or `run` fails
// (throws), otherwise what `run` answers.
int startWithContext(const std::function<HostContext()>& create, const std::function<int(HostContext)>& run);

inline constexpr std::size_t kContextStackSize = 8u * 1024u * 1024u;

}  // namespace brunora
