/*
 * Assembles the host context from the embedded texts and starts the application with it.
 * startWithContext runs the creation function on a thread with a larger stack and joins it. It
 * then hands the result to the run function, and each failure becomes kExitFailure with a message
 * on standard error.
 */
#include "host_context.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <optional>

namespace brunora {

HostContext buildContext(std::string_view configText, std::string_view rulesText, PackedTable assets,
                         WindowIcon icon) {
  HostContext context;
  context.config = parseHostConfig(nlohmann::json::parse(configText));
  context.assets = std::make_unique<DocumentTable>(assets);
  context.icon = icon;
  // The rules are constructed from the parsed configuration, so the configuration must be parsed
  // first; either parse throws on malformed text.
  context.rules = std::make_shared<const AccessRules>(nlohmann::json::parse(rulesText), context.config);
  return context;
}

HostContext generatedContext(PackedTable assets) {
  return buildContext(embeddedHostConfig(), embeddedAccessRules(), assets, embeddedWindowIcon());
}

namespace {
struct ContextJob {
  const std::function<HostContext()>* create;
  std::optional<HostContext> result;
  std::string failure;
};

// No exception may leave the thread's entry function, so each one is caught and kept as text; an
// empty result tells the joining thread that creation failed.
void* createContext(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  try {
    job->result = (*job->create)();
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

int fatal(const std::string& text, const char* file, int line) {
  std::cerr << text << " (" << file << ":" << line << ")\n";
  return kExitFailure;
}
}  // namespace

int startWithContext(const std::function<HostContext()>& create, const std::function<int(HostContext)>& run) {
  // job lives on this stack and is read by the thread; the join below keeps it alive until the
  // thread has finished.
  ContextJob job{&create, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, kContextStackSize);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, createContext, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error), __FILE__, __LINE__);
  // "context-create" fits within the 15 characters Linux allows for a thread name.
  pthread_setname_np(thread, "context-create");
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::cerr << "the generated context failed during its creation: " << job.failure << "\n";
    return kExitFailure;
  }
  try {
    return run(std::move(*job.result));
  } catch (const std::exception& e) {
    return fatal(std::string("the application could not be run: ") + e.what(), __FILE__, __LINE__);
  }
}

}  // namespace brunora
