// The script the shell adds to every page of the window before the page's own
// scripts run. It keeps the invocation key in a closure, so only this script's
// `invoke` can reach the host, and captures the built-ins it relies on before
// the page could replace them.
//
// Page-side contract:
//   window.__BRUNORA_HOST__              true inside the desktop host
//   window.__BRUNORA_API_URL__           the back-end's API address the host was started for, when given
//   window.__BRUNORA_INTERNALS__.invoke  (command, args) -> Promise; rejects with a plain string
//   window.__BRUNORA_INTERNALS__.openOutside  (address) -> Promise, settled once the desktop's
//                                        application has the address; rejects with a plain string
//   window.__BRUNORA_INTERNALS__.metadata.currentWindow.label / currentWebview.label
//   window.Notification                  the host's desktop notifications
#include <string>

#include "bridge.hpp"

namespace brunora {

namespace {
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  const key = @KEY@;
  const apiUrl = @API@;
  if (typeof apiUrl === "string" && apiUrl !== "")
    Object.defineProperty(window, "__BRUNORA_API_URL__", { value: apiUrl, enumerable: false, configurable: false, writable: false });
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[@HANDLER@];
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const freeze = Object.freeze;
  const define = Object.defineProperty;
  const HostPromise = Promise;

  const send = (body) =>
    new HostPromise((resolve, reject) => {
      let message;
      try {
        message = stringify(body());
      } catch (error) {
        reject(String(error));
        return;
      }
      post(message).then(
        (answer) => {
          const envelope = parse(answer);
          if (envelope.ok) resolve(envelope.value);
          else reject(envelope.error);
        },
        (error) => reject(String(error)),
      );
    });
  const invoke = (cmd, args) => send(() => ({ key, cmd: String(cmd), args: args == null ? {} : args }));
  const openOutside = (address) => send(() => ({ key, open: String(address) }));

  const internals = freeze({
    invoke,
    openOutside,
    metadata: freeze({
      currentWindow: freeze({ label: @WINDOW@ }),
      currentWebview: freeze({ windowLabel: @WINDOW@, label: @WEBVIEW@ }),
    }),
  });
  define(window, "__BRUNORA_INTERNALS__", { value: internals, enumerable: false, configurable: false, writable: false });
  define(window, "__BRUNORA_HOST__", { value: true, enumerable: false, configurable: false, writable: false });

  let permission = "default";
  class HostNotification extends EventTarget {
    constructor(title, options) {
      super();
      this.title = String(title);
      this.body = options && options.body != null ? String(options.body) : "";
      this.onclick = null;
      this.onshow = null;
      this.onerror = null;
      this.onclose = null;
      const signal = (type) => {
        const event = new Event(type);
        if (typeof this["on" + type] === "function") this["on" + type](event);
        this.dispatchEvent(event);
      };
      invoke("plugin:notification|notify", { options: { title: this.title, body: this.body } }).then(
        () => signal("show"),
        () => signal("error"),
      );
    }
    static get permission() {
      return permission;
    }
    static requestPermission(callback) {
      return invoke("plugin:notification|request_permission").then((answer) => {
        permission = answer === "granted" || answer === "denied" ? answer : "default";
        if (typeof callback === "function") callback(permission);
        return permission;
      });
    }
    close() {}
  }
  define(window, "Notification", { value: HostNotification, enumerable: false, configurable: true, writable: true });
})();
)JS";

void replaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}
}  // namespace

std::string pageInitScript(std::string_view invocationKey, std::string_view windowLabel,
                           std::string_view webviewLabel, std::string_view apiUrl) {
  std::string script(kScript);
  replaceAll(script, "@KEY@", nlohmann::json(invocationKey).dump());
  replaceAll(script, "@HANDLER@", nlohmann::json(kBridgeHandlerName).dump());
  replaceAll(script, "@WINDOW@", nlohmann::json(windowLabel).dump());
  replaceAll(script, "@WEBVIEW@", nlohmann::json(webviewLabel).dump());
  replaceAll(script, "@API@", apiUrl.empty() ? std::string("null") : nlohmann::json(apiUrl).dump());
  return script;
}

}  // namespace brunora
