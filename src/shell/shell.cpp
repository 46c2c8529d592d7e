#include "shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bridge.hpp"
#include "capture_permission.hpp"
#include "command_table.hpp"
#include "dbus_notifier.hpp"
#include "document_server.hpp"
#include "families.hpp"
#include "host_context.hpp"
#include "input_method.hpp"
#include "input_router.hpp"
#include "outside_address.hpp"
#include "page_process.hpp"
#include "start_again.hpp"
#include "start_environment.hpp"

namespace brunora::shell {

namespace {

// The browser name WebKitWebDriver sessions ask for.
constexpr const char* kAutomationName = "brunora-till";
// Fixed for good: the web view's profile, and with it the interface's local
// storage, lives under this folder name whatever the executable is called.
constexpr const char* kProfileFolder = "brunora-till";
// Workers kept waiting for USB work; more start while every one is busy.
constexpr std::size_t kIdleBlockingThreads = 4;

// The interface's page background (its theme's "background"), which the window shows
// from its first frame so that it is never a blank or white rectangle.
constexpr GdkRGBA kPageBackground{0xF4 / 255.0, 0xF4 / 255.0, 0xF4 / 255.0, 1.0};
constexpr const char* kStartupCss =
    "window, overlay { background-color: #F4F4F4; }"
    "label.startup-mark { color: #9A9A9A; font-size: 20px; letter-spacing: 1px; }";

// Until the page has drawn its first content, the window shows the start-up mark over the
// page background. The page tells the host through its own message handler once the
// interface's root holds text and a frame has been painted after it.
constexpr const char* kFirstContentHandler = "brunoraFirstContent";
constexpr const char* kFirstContentScript = R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.brunoraFirstContent;
  if (!handler || window.top !== window) return;
  let seen = false;
  const observer = new MutationObserver(() => {
    const root = document.getElementById("root");
    if (seen || !root || root.textContent.trim() === "") return;
    seen = true;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => handler.postMessage(""), 0));
  });
  observer.observe(document, { childList: true, subtree: true, characterData: true });
})();)JS";


// What the host registers before the context exists (start-up steps 1 to 4).
struct Registrations {
  std::shared_ptr<Notifier> notifier;
  std::function<bool()> setup;
  std::shared_ptr<CommandWork> work;
  Environment startEnvironment;  // as the host was started, before it set its own drawing variables
};

struct Shell {
  HostContext context;
  std::unique_ptr<DocumentServer> documents;
  std::unique_ptr<Bridge> bridge;
  std::shared_ptr<CommandTable> commands;
  GtkWidget* window = nullptr;
  GtkWidget* startupMark = nullptr;  // destroyed once the page has drawn its first content
  WebKitWebView* view = nullptr;
  std::vector<WebKitScriptMessageReply*> unanswered;  // dropped calls stay pending for good
  bool automation = false;
  std::string startAddress;  // the window's page, loaded again when its web process ends
  PageProcessEnds pageEnds;
  Environment startEnvironment;  // what the programs the till opens get
  std::unique_ptr<InputRouter> input;  // the display's input, in its order, to the page
};

// Always queued, never run in place: once the main loop has stopped, a worker
// that finishes late must not answer the page from its own thread.
void postToMainLoop(std::function<void()> work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void serveDocument(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  DocumentResponse answer = shell->documents->serve(webkit_uri_scheme_request_get_uri(request));
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean receiveCall(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  webkit_script_message_reply_ref(reply);
  if (!jsc_value_is_string(message)) {
    shell->unanswered.push_back(reply);
    return TRUE;
  }
  char* text = jsc_value_to_string(message);
  const char* page = webkit_web_view_get_uri(shell->view);
  const WindowConfig& window = shell->context.config.mainWindow();
  const Caller caller{window.label, window.label, page ? page : ""};
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  const bool answered = shell->bridge->receive(text, caller, [reply, js](std::string envelope) {
    JSCValue* value = jsc_value_new_string(js, envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
  g_free(text);
  if (!answered) {
    shell->unanswered.push_back(reply);
    g_object_unref(js);
  }
  return TRUE;
}

Environment currentEnvironment() {
  Environment environment;
  gchar** variables = g_get_environ();
  for (gchar** at = variables; *at; ++at) environment.emplace_back(*at);
  g_strfreev(variables);
  return environment;
}

// Hands an outside address to the desktop's default application for it (GIO's, as the
// desktop's own file manager and browser do), with the environment the host was started with;
// `done` gets null once that application has it, else the failure's text.
void launchOutside(Shell& shell, const std::string& address, Completion done) {
  GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gtk_widget_get_display(shell.window));
  gdk_app_launch_context_set_timestamp(launch, gtk_get_current_event_time());
  for (const EnvironmentChange& change : changesBackTo(shell.startEnvironment, currentEnvironment())) {
    if (change.value) g_app_launch_context_setenv(G_APP_LAUNCH_CONTEXT(launch), change.name.c_str(), change.value->c_str());
    else g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(launch), change.name.c_str());
  }
  g_app_info_launch_default_for_uri_async(
      address.c_str(), G_APP_LAUNCH_CONTEXT(launch), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Completion> done(static_cast<Completion*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*done)(Outcome::success(nullptr));
          return;
        }
        // The address may carry a customer's phone and message: it stays out of the log.
        std::cerr << "brunora-till: no application could open an outside address: " << error->message << "\n";
        std::string text = error->message;
        g_error_free(error);
        (*done)(Outcome::failure(std::move(text)));
      },
      new Completion(std::move(done)));
  g_object_unref(launch);
}

// Outside addresses that a link or window.open asks to show in a new window go to the desktop's
// application for them; nothing else opens.
void openOutside(Shell& shell, WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri == nullptr || !isOutsideAddress(uri)) return;
  launchOutside(shell, uri, [](Outcome) {});
}

// Links and forms: a text, call or mail address goes to the desktop's application whatever its
// target, and the page stays; target="_blank" opens only outside addresses, outside.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const Navigation verdict = decideNavigation(uri ? uri : "");
    if (verdict == Navigation::Load) return FALSE;
    if (verdict == Navigation::OpenOutside) launchOutside(*static_cast<Shell*>(data), uri, [](Outcome) {});
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  openOutside(*static_cast<Shell*>(data),
              webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open: WebKit asks for a new view, which the host never makes.
GtkWidget* createView(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  openOutside(*static_cast<Shell*>(data), action);
  return nullptr;
}

// Camera use for the loyalty desk's QR scanner, decided by the core: the camera alone, for the
// packed origin only. Other permission requests keep WebKit's default answer (refused).
gboolean decidePermission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  const Url& origin = static_cast<Shell*>(data)->context.config.originUrl;
  const char* uri = webkit_web_view_get_uri(view);
  const std::string_view page = uri ? uri : "";
  CaptureVerdict verdict;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const CaptureRequest capture{page, webkit_user_media_permission_is_for_video_device(media) != FALSE,
                                 webkit_user_media_permission_is_for_audio_device(media) != FALSE,
                                 webkit_user_media_permission_is_for_display_device(media) != FALSE};
    verdict = decideCapture(capture, origin);
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    verdict = decideDeviceList(page, origin);
  } else {
    return FALSE;
  }
  if (verdict == CaptureVerdict::Allow) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

void useMockCaptureDevices(WebKitSettings* settings) {
  webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "MockCaptureDevicesPrompt")
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(features);
}

void firstContentShown(WebKitUserContentManager*, gpointer, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (!shell->startupMark) return;
  gtk_widget_destroy(shell->startupMark);
  shell->startupMark = nullptr;
}

// Off the start-up path of a till that draws forms and lists: no GPU compositing, so the host
// process sets up no GL (with a software renderer that loads LLVM: start-up time and some
// fifty megabytes resident). Set before GTK or WebKit reads them.
// (WebKit's web process still opens an EGL display of its own: it cannot run without one.)
void chooseSoftwareDrawing() {
  g_setenv("GDK_GL", "disable", TRUE);                          // GTK: no GLX probe when the display opens
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);        // frames reach the window through shared memory
  g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", TRUE);  // no GPU device to look up over EGL
}

void applyStartupStyle() {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStartupCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

const char* endReason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended by the host";
  }
  return "ended";
}

// The page's web process has ended: the view shows its last frame and takes no input until a
// load starts a new process. The page is loaded again (its session restores itself) unless the
// process keeps ending, when the window says that the till must be restarted.
void pageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  shell->input->pageEnded();
  const auto answer = shell->pageEnds.ended(PageProcessEnds::Clock::now());
  if (answer == PageProcessEnds::Answer::Reload) {
    std::cerr << "brunora-till: the page's web process " << endReason(reason) << "; loading the page again\n";
    webkit_web_view_load_uri(view, shell->startAddress.c_str());
  } else {
    std::cerr << "brunora-till: the page's web process " << endReason(reason)
              << " again within a minute; the till must be restarted\n";
    webkit_web_view_load_html(view, restartPageHtml().c_str(), nullptr);
  }
}

WebKitWebView* automationWebView(WebKitAutomationSession*, gpointer data) { return static_cast<Shell*>(data)->view; }

void automationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kAutomationName);
  const auto& version = static_cast<Shell*>(data)->context.config.package.version;
  webkit_application_info_set_version(info, static_cast<guint64>(version.major), static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automationWebView), data);
}

void setWindowIcon(GtkWindow* window, const WindowIcon& icon) {
  if (icon.width <= 0 || icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) return;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                               icon.width * 4, nullptr, nullptr);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
}

WebKitWebContext* makeWebContext(Shell& shell) {
  const std::string data = std::string(g_get_user_data_dir()) + "/" + kProfileFolder + "/webview";
  const std::string cache = std::string(g_get_user_cache_dir()) + "/" + kProfileFolder + "/webview";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // One page for the whole run: no back-forward page cache, small memory caches.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string& scheme = shell.context.config.originUrl.scheme;
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serveDocument, &shell, nullptr);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                              scheme.c_str());
  if (shell.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automationStarted), &shell);
  }
  return context;
}

int runApplication(HostContext context, const Registrations& registrations, bool automation) {
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
  Shell shell;
  shell.context = std::move(context);
  shell.automation = automation;
  shell.startEnvironment = registrations.startEnvironment;
  const HostConfig& config = shell.context.config;
  const WindowConfig& windowConfig = config.mainWindow();
  const std::string invocationKey = makeInvocationKey();

  // The web process takes most of the start-up (its libraries, its display, then the page): the
  // page's load is asked for first, and everything it does not need to ask for its first document
  // is set up while that process starts. Nothing of it is read before the main loop runs.
  WebKitWebContext* web = makeWebContext(shell);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string handler(kBridgeHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(receiveCall),
                   &shell);
  // The back-end the till was started with (`make run` on another port): the page reads it at run time.
  const char* apiUrl = g_getenv("BRUNORA_API_URL");
  const std::string script =
      pageInitScript(invocationKey, windowConfig.label, windowConfig.label, apiUrl ? apiUrl : "");
  WebKitUserScript* userScript = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, userScript);
  webkit_user_script_unref(userScript);
  webkit_user_content_manager_register_script_message_handler(content, kFirstContentHandler);
  g_signal_connect(content, (std::string("script-message-received::") + kFirstContentHandler).c_str(),
                   G_CALLBACK(firstContentShown), &shell);
  WebKitUserScript* firstContent = webkit_user_script_new(kFirstContentScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, firstContent);
  webkit_user_script_unref(firstContent);
  shell.input = std::make_unique<InputRouter>(content);

  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                            "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(shell.view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Forms and lists draw fastest in software without a compositing pass; nothing of the
  // interface needs WebGL or a GPU canvas.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_web_view_set_background_color(shell.view, &kPageBackground);
  // The camera is opened through getUserMedia; each request is decided in `decidePermission`.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // Window tests stand mock devices in for the machine's; their requests still go through
  // `decidePermission` (the devices change, never the decision).
  if (g_getenv("BRUNORA_MOCK_CAPTURE_DEVICES")) useMockCaptureDevices(settings);
  g_signal_connect(shell.view, "permission-request", G_CALLBACK(decidePermission), &shell);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(decidePolicy), &shell);
  g_signal_connect(shell.view, "create", G_CALLBACK(createView), &shell);
  // The page receives no file drop: a file dropped on the window would replace the till's page.
  gtk_drag_dest_unset(GTK_WIDGET(shell.view));
  g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(pageProcessEnded), &shell);
  shell.input->watch(shell.view);
  useInputMethod(shell.view, [input = shell.input.get()] { input->keyKept(); });
  shell.startAddress = config.origin + "/" + windowConfig.url;
  webkit_web_view_load_uri(shell.view, shell.startAddress.c_str());

  applyStartupStyle();
  shell.documents = std::make_unique<DocumentServer>(*shell.context.assets, config.origin);
  shell.commands = std::make_shared<CommandTable>(registrations.work, std::make_shared<WorkerPool>(kIdleBlockingThreads),
                                                  postToMainLoop);
  std::vector<std::shared_ptr<CommandFamily>> families{std::make_shared<AppFamily>(config),
                                                       std::make_shared<NotificationFamily>(registrations.notifier)};
  shell.bridge = std::make_unique<Bridge>(
      shell.context.rules, invocationKey, std::move(families),
      [commands = shell.commands](std::string_view name, const nlohmann::json& args, Completion done) {
        return commands->dispatch(name, args, std::move(done));
      },
      [&shell](const std::string& address, Completion done) { launchOutside(shell, address, std::move(done)); });

  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(shell.window), windowConfig.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(shell.window), static_cast<int>(windowConfig.width),
                              static_cast<int>(windowConfig.height));
  GtkWidget* overlay = gtk_overlay_new();
  gtk_widget_set_size_request(overlay, static_cast<int>(windowConfig.minWidth),
                              static_cast<int>(windowConfig.minHeight));
  setWindowIcon(GTK_WINDOW(shell.window), shell.context.icon);
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(shell.view));
  shell.startupMark = gtk_label_new(g_get_application_name());
  gtk_style_context_add_class(gtk_widget_get_style_context(shell.startupMark), "startup-mark");
  gtk_widget_set_halign(shell.startupMark, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(shell.startupMark, GTK_ALIGN_CENTER);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), shell.startupMark);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), shell.startupMark, TRUE);
  gtk_container_add(GTK_CONTAINER(shell.window), overlay);
  // Lays the mark out now (the first text layout loads the fonts), so that the window's first
  // frame follows its mapping at once rather than after a blank moment.
  GtkRequisition markSize;
  gtk_widget_get_preferred_size(shell.startupMark, &markSize, nullptr);
  g_signal_connect(shell.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The automation session closes the page through the view.
  g_signal_connect_swapped(shell.view, "close", G_CALLBACK(gtk_widget_destroy), shell.window);

  // The load is under way before the window maps; its first frame is the page background and
  // the start-up mark, and the page's first content replaces them.
  gtk_widget_show_all(shell.window);
  gtk_widget_grab_focus(GTK_WIDGET(shell.view));

  if (registrations.setup && !registrations.setup()) throw std::runtime_error("the setup step failed");
  gtk_main();

  for (WebKitScriptMessageReply* reply : shell.unanswered) webkit_script_message_reply_unref(reply);
  g_object_unref(web);
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  startAgainAfterEarlyPageEnd(argc, argv);
  bool automation = false;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--automation") automation = true;
  Registrations registrations;
  registrations.startEnvironment = currentEnvironment();
  chooseSoftwareDrawing();
  g_set_prgname("brunora-till");
  g_set_application_name("Brunora");

  registrations.notifier = std::make_shared<DbusNotifier>("Brunora");
  registrations.setup = [] { return true; };
  registrations.work = std::shared_ptr<CommandWork>(makePlatformWork());

  return startWithContext([] { return generatedContext(packedDocumentTable()); },
                          [&](HostContext context) { return runApplication(std::move(context), registrations, automation); });
}

}  // namespace brunora::shell
