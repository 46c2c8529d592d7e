// The web view's input method: the display's usual one (GTK's: dead keys, the compose key, or the
// input method the desktop chose), handed to WebKit so that a key that ends a composition reaches
// the page as one key.
//
// A dead key's letter, or a compose sequence's last key, makes GTK's input method end its preedit
// (the "^" shown) and then commit the letter, both within the key's filtering. Given them in that
// order, WebKit sends the page the key twice: once to take the preedit away, once more with the
// letter. The page then runs the key's handlers twice and draws a frame in between, the field
// without its letter, before the one with it. Given the commit first, WebKit puts the letter in
// the preedit's place, in one key event: one keydown, one edit, one frame. What the input method
// says outside a key's filtering (an input method that answers later) goes to WebKit as it comes.
//
// GTK's own simple input method (dead keys, the compose key) shows no preedit in the page: the
// accent, or the compose sequence so far, waits in GTK, and the key that ends it brings the page a
// plain committed letter, as a plain key does. A composition in the page costs WebKit several
// milliseconds a key (its composition's editing, drawn twice over), enough to make those keys
// the slowest to show. An input method module (ibus, fcitx...) keeps its preedit: its candidates
// and the text it converts are shown where they are typed.
#include "input_method.hpp"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the input method said while it filtered a key, in its order.
struct Said {
  enum Kind { PreeditStarted, PreeditChanged, PreeditFinished, Committed } kind;
  std::string text;  // a commit's
};

}  // namespace

extern "C" {
struct BrunoraInputMethod {
  WebKitInputMethodContext parent;
  GtkIMContext* inner;  // the display's input method
  GtkWidget* view;      // a weak pointer: the view owns this context
  bool filtering;
  std::vector<Said>* said;
  std::string* surrounding;  // the text around the caret, as WebKit last gave it
  int caret;                 // in bytes, in `surrounding`
  std::function<void()>* keyKept;
};
struct BrunoraInputMethodClass {
  WebKitInputMethodContextClass parent_class;
};
}

G_DEFINE_TYPE(BrunoraInputMethod, brunora_input_method, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

namespace {

BrunoraInputMethod* self(WebKitInputMethodContext* context) { return reinterpret_cast<BrunoraInputMethod*>(context); }

void tellWebKit(BrunoraInputMethod* method, const Said& said) {
  switch (said.kind) {
    case Said::PreeditStarted: g_signal_emit_by_name(method, "preedit-started"); break;
    case Said::PreeditChanged: g_signal_emit_by_name(method, "preedit-changed"); break;
    case Said::PreeditFinished: g_signal_emit_by_name(method, "preedit-finished"); break;
    case Said::Committed: g_signal_emit_by_name(method, "committed", said.text.c_str()); break;
  }
}

// Whether the input method in use is GTK's simple one, whose preedit the page is not given.
bool preeditHidden(BrunoraInputMethod* method) {
  const char* id = gtk_im_multicontext_get_context_id(GTK_IM_MULTICONTEXT(method->inner));
  return id == nullptr || *id == '\0' || std::strcmp(id, "gtk-im-context-simple") == 0;
}

void hear(BrunoraInputMethod* method, Said said) {
  if (method->filtering) method->said->push_back(std::move(said));
  else if (said.kind == Said::Committed || !preeditHidden(method)) tellWebKit(method, said);
}

void preeditStarted(GtkIMContext*, gpointer data) { hear(static_cast<BrunoraInputMethod*>(data), {Said::PreeditStarted, {}}); }
void preeditChanged(GtkIMContext*, gpointer data) { hear(static_cast<BrunoraInputMethod*>(data), {Said::PreeditChanged, {}}); }
void preeditFinished(GtkIMContext*, gpointer data) { hear(static_cast<BrunoraInputMethod*>(data), {Said::PreeditFinished, {}}); }
void committed(GtkIMContext*, const char* text, gpointer data) {
  hear(static_cast<BrunoraInputMethod*>(data), {Said::Committed, text ? text : ""});
}
gboolean surroundingAsked(GtkIMContext* inner, gpointer data) {
  auto* method = static_cast<BrunoraInputMethod*>(data);
  gtk_im_context_set_surrounding(inner, method->surrounding->c_str(), static_cast<int>(method->surrounding->size()),
                                 method->caret);
  return TRUE;
}
gboolean deleteSurrounding(GtkIMContext*, int offset, int count, gpointer data) {
  g_signal_emit_by_name(data, "delete-surrounding", offset, static_cast<guint>(count));
  return TRUE;
}

// The commits a key made go first, then the preedit's changes in their order: the preedit a commit
// ends is the one it replaces, and one that begins after it is a new composition. GTK's simple
// input method's preedit is not told.
gboolean filterKey(WebKitInputMethodContext* context, GdkEventKey* key) {
  BrunoraInputMethod* method = self(context);
  method->said->clear();
  method->filtering = true;
  const gboolean used = gtk_im_context_filter_keypress(method->inner, key);
  method->filtering = false;
  std::vector<Said> said;
  said.swap(*method->said);
  const bool hidden = preeditHidden(method);
  bool told = false;
  for (const Said& one : said) {
    if (one.kind != Said::Committed) continue;
    tellWebKit(method, one);
    told = true;
  }
  for (const Said& one : said) {
    if (one.kind == Said::Committed || hidden) continue;
    tellWebKit(method, one);
    told = true;
  }
  // A key press GTK's simple input method keeps, telling WebKit nothing, reaches the page as no
  // event at all: nothing will answer it.
  if (used && !told && hidden && key->type == GDK_KEY_PRESS && *method->keyKept) (*method->keyKept)();
  return used;
}

// The preedit's text, where its caret is, and its underlined stretches (in characters).
void preeditOf(WebKitInputMethodContext* context, char** text, GList** underlines, guint* caret) {
  char* preedit = nullptr;
  PangoAttrList* attributes = nullptr;
  int at = 0;
  if (preeditHidden(self(context))) preedit = g_strdup("");
  else gtk_im_context_get_preedit_string(self(context)->inner, &preedit, &attributes, &at);
  if (underlines) {
    *underlines = nullptr;
    PangoAttrIterator* stretch = attributes ? pango_attr_list_get_iterator(attributes) : nullptr;
    if (stretch) {
      do {
        auto* underline = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(stretch, PANGO_ATTR_UNDERLINE));
        if (!underline || underline->value == PANGO_UNDERLINE_NONE) continue;
        int start = 0, end = 0;
        pango_attr_iterator_range(stretch, &start, &end);
        const auto length = static_cast<int>(std::strlen(preedit));
        if (end > length) end = length;
        if (start >= end) continue;
        *underlines = g_list_append(*underlines, webkit_input_method_underline_new(
                                                     static_cast<guint>(g_utf8_pointer_to_offset(preedit, preedit + start)),
                                                     static_cast<guint>(g_utf8_pointer_to_offset(preedit, preedit + end))));
      } while (pango_attr_iterator_next(stretch));
      pango_attr_iterator_destroy(stretch);
    }
  }
  if (attributes) pango_attr_list_unref(attributes);
  if (caret) *caret = static_cast<guint>(at);
  if (text) *text = preedit;
  else g_free(preedit);
}

void focusIn(WebKitInputMethodContext* context) {
  BrunoraInputMethod* method = self(context);
  if (method->view && gtk_widget_get_realized(method->view))
    gtk_im_context_set_client_window(method->inner, gtk_widget_get_window(method->view));
  gtk_im_context_focus_in(method->inner);
}
// An accent waiting in GTK's simple input method is given up when the view loses the focus, as a
// GTK entry gives it up: it would otherwise make a letter of the first key typed on coming back.
void focusOut(WebKitInputMethodContext* context) {
  BrunoraInputMethod* method = self(context);
  if (preeditHidden(method)) gtk_im_context_reset(method->inner);
  gtk_im_context_focus_out(method->inner);
}
void caretArea(WebKitInputMethodContext* context, int x, int y, int width, int height) {
  GdkRectangle area{x, y, width, height};
  gtk_im_context_set_cursor_location(self(context)->inner, &area);
}
void surroundingIs(WebKitInputMethodContext* context, const char* text, guint length, guint caret, guint) {
  BrunoraInputMethod* method = self(context);
  if (!text) method->surrounding->clear();
  else if (length == static_cast<guint>(-1)) method->surrounding->assign(text);
  else method->surrounding->assign(text, length);
  method->caret = static_cast<int>(caret);
}
void reset(WebKitInputMethodContext* context) { gtk_im_context_reset(self(context)->inner); }
void enablePreedit(WebKitInputMethodContext* context, gboolean enabled) {
  gtk_im_context_set_use_preedit(self(context)->inner, enabled);
}

// What the focused field is for (an e-mail, a phone number, a password), for an on-screen keyboard.
void purposeChanged(GObject* object, GParamSpec*, gpointer) {
  auto* context = WEBKIT_INPUT_METHOD_CONTEXT(object);
  GtkInputPurpose purpose = GTK_INPUT_PURPOSE_FREE_FORM;
  switch (webkit_input_method_context_get_input_purpose(context)) {
    case WEBKIT_INPUT_PURPOSE_DIGITS: purpose = GTK_INPUT_PURPOSE_DIGITS; break;
    case WEBKIT_INPUT_PURPOSE_NUMBER: purpose = GTK_INPUT_PURPOSE_NUMBER; break;
    case WEBKIT_INPUT_PURPOSE_PHONE: purpose = GTK_INPUT_PURPOSE_PHONE; break;
    case WEBKIT_INPUT_PURPOSE_URL: purpose = GTK_INPUT_PURPOSE_URL; break;
    case WEBKIT_INPUT_PURPOSE_EMAIL: purpose = GTK_INPUT_PURPOSE_EMAIL; break;
    case WEBKIT_INPUT_PURPOSE_PASSWORD: purpose = GTK_INPUT_PURPOSE_PASSWORD; break;
    default: break;
  }
  g_object_set(self(context)->inner, "input-purpose", purpose, nullptr);
}
void hintsChanged(GObject* object, GParamSpec*, gpointer) {
  auto* context = WEBKIT_INPUT_METHOD_CONTEXT(object);
  const WebKitInputHints hints = webkit_input_method_context_get_input_hints(context);
  unsigned gtk = GTK_INPUT_HINT_NONE;
  if (hints & WEBKIT_INPUT_HINT_SPELLCHECK) gtk |= GTK_INPUT_HINT_SPELLCHECK;
  if (hints & WEBKIT_INPUT_HINT_LOWERCASE) gtk |= GTK_INPUT_HINT_LOWERCASE;
  if (hints & WEBKIT_INPUT_HINT_UPPERCASE_CHARS) gtk |= GTK_INPUT_HINT_UPPERCASE_CHARS;
  if (hints & WEBKIT_INPUT_HINT_UPPERCASE_WORDS) gtk |= GTK_INPUT_HINT_UPPERCASE_WORDS;
  if (hints & WEBKIT_INPUT_HINT_UPPERCASE_SENTENCES) gtk |= GTK_INPUT_HINT_UPPERCASE_SENTENCES;
  if (hints & WEBKIT_INPUT_HINT_INHIBIT_OSK) gtk |= GTK_INPUT_HINT_INHIBIT_OSK;
  g_object_set(self(context)->inner, "input-hints", static_cast<GtkInputHints>(gtk), nullptr);
}

// A press in the page (a click in another field, or elsewhere in this one) gives up an accent
// waiting in GTK's simple input method, before the page gets the press: else the letter typed
// next, wherever it goes, would take the accent typed before the click.
gboolean viewPressed(GtkWidget*, GdkEvent*, gpointer data) {
  auto* method = static_cast<BrunoraInputMethod*>(data);
  if (preeditHidden(method)) gtk_im_context_reset(method->inner);
  return FALSE;
}

void viewUnrealized(GtkWidget*, gpointer data) {
  gtk_im_context_set_client_window(static_cast<BrunoraInputMethod*>(data)->inner, nullptr);
}

}  // namespace

static void brunora_input_method_dispose(GObject* object) {
  auto* method = reinterpret_cast<BrunoraInputMethod*>(object);
  if (method->view) {
    g_signal_handlers_disconnect_by_data(method->view, method);
    g_object_remove_weak_pointer(G_OBJECT(method->view), reinterpret_cast<gpointer*>(&method->view));
    method->view = nullptr;
  }
  if (method->inner) {
    g_signal_handlers_disconnect_by_data(method->inner, method);
    gtk_im_context_set_client_window(method->inner, nullptr);
    g_clear_object(&method->inner);
  }
  G_OBJECT_CLASS(brunora_input_method_parent_class)->dispose(object);
}

static void brunora_input_method_finalize(GObject* object) {
  auto* method = reinterpret_cast<BrunoraInputMethod*>(object);
  delete method->said;
  delete method->surrounding;
  delete method->keyKept;
  G_OBJECT_CLASS(brunora_input_method_parent_class)->finalize(object);
}

static void brunora_input_method_class_init(BrunoraInputMethodClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = brunora_input_method_dispose;
  G_OBJECT_CLASS(klass)->finalize = brunora_input_method_finalize;
  auto* context = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass);
  context->filter_key_event = filterKey;
  context->get_preedit = preeditOf;
  context->notify_focus_in = focusIn;
  context->notify_focus_out = focusOut;
  context->notify_cursor_area = caretArea;
  context->notify_surrounding = surroundingIs;
  context->reset = reset;
  context->set_enable_preedit = enablePreedit;
}

static void brunora_input_method_init(BrunoraInputMethod* method) {
  method->inner = gtk_im_multicontext_new();
  method->view = nullptr;
  method->filtering = false;
  method->said = new std::vector<Said>();
  method->surrounding = new std::string();
  method->caret = 0;
  method->keyKept = new std::function<void()>();
  g_signal_connect(method->inner, "preedit-start", G_CALLBACK(preeditStarted), method);
  g_signal_connect(method->inner, "preedit-changed", G_CALLBACK(preeditChanged), method);
  g_signal_connect(method->inner, "preedit-end", G_CALLBACK(preeditFinished), method);
  g_signal_connect(method->inner, "commit", G_CALLBACK(committed), method);
  g_signal_connect(method->inner, "retrieve-surrounding", G_CALLBACK(surroundingAsked), method);
  g_signal_connect(method->inner, "delete-surrounding", G_CALLBACK(deleteSurrounding), method);
  g_signal_connect(method, "notify::input-purpose", G_CALLBACK(purposeChanged), nullptr);
  g_signal_connect(method, "notify::input-hints", G_CALLBACK(hintsChanged), nullptr);
}

namespace brunora::shell {

void useInputMethod(WebKitWebView* view, std::function<void()> keyKept) {
  auto* method = static_cast<BrunoraInputMethod*>(g_object_new(brunora_input_method_get_type(), nullptr));
  method->view = GTK_WIDGET(view);
  *method->keyKept = std::move(keyKept);
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&method->view));
  g_signal_connect(view, "unrealize", G_CALLBACK(viewUnrealized), method);
  g_signal_connect(view, "button-press-event", G_CALLBACK(viewPressed), method);
  webkit_web_view_set_input_method_context(view, WEBKIT_INPUT_METHOD_CONTEXT(method));
  g_object_unref(method);
}

}  // namespace brunora::shell
