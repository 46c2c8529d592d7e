/*
 * Checks that the generated HostContext carries the product identity, the one main window's
 * geometry, options that are off, and a 32-by-32 icon. It also checks that the version and URL
 * parsers reject malformed constants. `startWithContext` must build the context on another thread
 * whose stack is at least kContextStackSize, then run. If building or running throws, it returns
 * kExitFailure, and a failed build means run is never called.
 */
#include <gtest/gtest.h>

#include "host_context.hpp"

namespace brunora {
namespace {

TEST(HostConfig, HoldsTheIdentityAndTheMainWindow) {
  // An empty PackedTable is enough here, since only the generated configuration and icon are
  // checked.
  const HostContext context = generatedContext(PackedTable{});
  const HostConfig& config = context.config;
  EXPECT_EQ(config.productName, "brunora-pos");
  EXPECT_EQ(config.identifier, "com.brunora.pos");
  EXPECT_EQ(config.package.version.text, "0.1.0");
  EXPECT_EQ(config.package.version.minor, 1u);
  EXPECT_EQ(config.package.hostPackage, "app");
  EXPECT_EQ(config.origin, "brunora://localhost");
  EXPECT_EQ(config.devUrl.port, "1420");
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig& w = config.mainWindow();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Brunora \u2014 Caisse");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.minWidth, 1024);
  EXPECT_EQ(w.minHeight, 700);
  EXPECT_FALSE(config.contentSecurityPolicy);
  EXPECT_FALSE(config.freezePrototype);
  EXPECT_FALSE(config.assetProtocol);
  EXPECT_FALSE(config.globalShellObject);
  EXPECT_EQ(config.bundleIcons.size(), 5u);
  EXPECT_EQ(context.icon.width, 32);
  EXPECT_EQ(context.icon.height, 32);
  // 32 × 32 pixels × 4 RGBA bytes = 4096.
  EXPECT_EQ(context.icon.rgba.size(), 4096u);
}

TEST(HostConfig, ChecksItsConstants) {
  EXPECT_THROW(parseSemanticVersion("0.1"), std::invalid_argument);
  // A two-part version and a leading zero are both refused.
  EXPECT_THROW(parseSemanticVersion("0.01.0"), std::invalid_argument);
  // Pre-release and build parts are accepted after the three numbers.
  EXPECT_EQ(parseSemanticVersion("1.2.3-rc.1+b5").patch, 3u);
  EXPECT_THROW(parseUrl("localhost:1420"), std::invalid_argument);
  // The scheme and host are case-folded; the user part and the port stay out of `host`.
  EXPECT_EQ(parseUrl("HTTP://User@Example.com:8080/a?b").host, "example.com");
}

int exitCodeOf(const std::function<HostContext()>& create, const std::function<int(HostContext)>& run) {
  return startWithContext(create, run);
}

TEST(StartUp, BuildsTheContextOnAThreadWithAn8MiBStackThenRuns) {
  std::size_t stack = 0;
  bool sameThread = true;
  const pthread_t main = pthread_self();
  const int code = exitCodeOf(
      [&] {
        pthread_attr_t attributes;
        // `pthread_getattr_np` is a GNU extension, so this test needs glibc.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        sameThread = pthread_equal(pthread_self(), main);
        return generatedContext(PackedTable{});
      },
      [&](HostContext context) {
        EXPECT_EQ(context.config.mainWindow().label, "main");
        return 0;
      });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(sameThread);
  // The builder's thread is a different one, with a stack of at least kContextStackSize.
  EXPECT_GE(stack, kContextStackSize);
}

TEST(StartUp, AFailedContextOrRunEndsWith101BeforeRunning) {
  bool ran = false;
  EXPECT_EQ(exitCodeOf(
                [] {
                  // A configuration giving only `productName` fails to build, so the run callback
                  // must never be called.
                  return buildContext(R"({"productName":"x"})", "{}", PackedTable{}, {});
                },
                [&](HostContext) {
                  ran = true;
                  return 0;
                }),
            kExitFailure);
  EXPECT_FALSE(ran);
  // A throw from the run step also ends in kExitFailure rather than escaping.
  EXPECT_EQ(exitCodeOf([] { return generatedContext(PackedTable{}); },
                       [](HostContext) -> int { throw std::runtime_error("no display"); }),
            kExitFailure);
}

}  // namespace
}  // namespace brunora
