// The password store over libsecret.
//
// Each call runs its exchanges with the service asynchronously on a main
// context of its own, which it iterates until the answer comes: a timer on
// that context cancels the whole call at its limit. (libsecret's blocking
// calls iterate a private context that no timer of ours could reach, and
// its simple password calls unlock a locked keyring by a prompt, which on
// the game's main thread would wait on the user with the window frozen.)

#include "game/client/password_store.h"

#include <libsecret/secret.h>

#include <string>

#include "core/log.h"
#include "platform/os/os_sdl.h"  // OsFromUtf8: the system's UTF-8 back, surrogate pairs kept

using namespace ZR;

namespace {

// Items carry the schema's name as their "xdg:schema" attribute, so our
// searches never match another program's secrets.
const SecretSchema* AccountSchema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "sorvk.AccountPassword";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

GHashTable* AccountAttributes(const Str& account) {
  return secret_attributes_build(AccountSchema(), "account", ToUtf8(account)(), nullptr);
}

// One call to the service: its own main context, made the thread's default
// while the call lives so that GLib and libsecret answer on it; the
// cancellable that the limit's timer fires; the service once opened; and
// the first failure's reason. Every exchange after a failure is skipped.
//
// GLib runs some exchanges' set-up (the bus connection's) on a worker of
// its shared pool, which would then wait idle 15 s before ending, and could
// end under the leak check's stop of every thread at the program's end: its
// workers end with their task instead.
class ServiceCall {
 public:
  ServiceCall() : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
    g_thread_pool_set_max_unused_threads(0);
    g_main_context_push_thread_default(context_);
    timer_ = g_timeout_source_new(passwordStore::callLimitMs);
    g_source_set_callback(timer_, expire, this, nullptr);
    g_source_attach(timer_, context_);
  }
  // The proxies go first: GLib hands their signal subscriptions' last
  // clean-up to this context, so it runs once more before it goes.
  ~ServiceCall() {
    if (service_) g_object_unref(service_);
    if (bus_) g_object_unref(bus_);
    g_source_destroy(timer_);
    g_source_unref(timer_);
    g_object_unref(cancellable_);
    while (g_main_context_iteration(context_, FALSE)) {}
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  ServiceCall(const ServiceCall&) = delete;
  ServiceCall& operator=(const ServiceCall&) = delete;

  Bool ok() const { return !reason_.is(); }
  const Str& reason() const { return reason_; }
  void fail(CChar8* reason) {
    if (ok()) reason_ = OsFromUtf8(reason);
  }

  // Runs one exchange: start(cancellable, callback, data) begins it, and
  // finish(result, &error) takes its answer once it came. A failure (the
  // limit's cancel too) keeps its reason and cancels what would follow.
  template <typename Start, typename Finish>
  auto run(Start start, Finish finish) {
    GAsyncResult* result = nullptr;
    start(cancellable_, answered, &result);
    while (!result) g_main_context_iteration(context_, TRUE);
    GError* error = nullptr;
    auto answer = finish(result, &error);
    g_object_unref(result);
    if (error) {
      fail(expired_ ? "no answer within the time limit" : error->message);
      g_error_free(error);
      g_cancellable_cancel(cancellable_);
    }
    return answer;
  }

  // The service, with a session open for passing secrets; null on failure.
  SecretService* open() {
    bus_ = run([](GCancellable* c, GAsyncReadyCallback cb, gpointer d) { g_bus_get(G_BUS_TYPE_SESSION, c, cb, d); },
               g_bus_get_finish);
    if (!bus_) return nullptr;
    // GLib's shared bus connection ends the process (SIGTERM) when the bus
    // goes away; the game must outlive the desktop's bus. The service's
    // proxy takes this same connection while we hold it.
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
    service_ = run(
        [](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, c, cb, d);
        },
        secret_service_open_finish);
    return service_;
  }

  // The account's items (the caller frees the list), unlocked or not: no
  // search of ours unlocks (SECRET_SEARCH_UNLOCK would prompt), so a locked
  // item comes back without its secret.
  GList* search(const Str& account, SecretSearchFlags flags) {
    if (!open()) return nullptr;
    g_autoptr(GHashTable) attributes = AccountAttributes(account);
    return run(
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          secret_service_search(service_, AccountSchema(), attributes, flags, c, cb, d);
        },
        [&](GAsyncResult* r, GError** e) { return secret_service_search_finish(service_, r, e); });
  }

 private:
  static void answered(GObject*, GAsyncResult* result, gpointer out) {
    *static_cast<GAsyncResult**>(out) = G_ASYNC_RESULT(g_object_ref(result));
  }
  static gboolean expire(gpointer self) {
    auto* call = static_cast<ServiceCall*>(self);
    call->expired_ = true;
    g_cancellable_cancel(call->cancellable_);
    return G_SOURCE_REMOVE;
  }

  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* timer_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  SecretService* service_ = nullptr;
  Bool expired_ = false;
  Str reason_;
};

// The one log line of a failed call: what the player loses, and the
// service's reason (which never holds the secret or the account name).
void LogFailure(CChar* what, const ServiceCall& call) {
  LogLine(Str(what) + u" (Secret Service: " + call.reason() + u")");
}

} // namespace

bool passwordStore::save(const Str& account, const Str& password) {
  if (!password.is()) return clear(account);
  ServiceCall call;
  SecretService* service = call.open();
  g_autoptr(SecretCollection) keyring = nullptr;
  if (service) {
    keyring = call.run(
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          secret_collection_for_alias(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, c, cb, d);
        },
        secret_collection_for_alias_finish);
    // Making a default keyring, or unlocking it, would prompt.
    if (!keyring) call.fail("no default keyring");
    else if (secret_collection_get_locked(keyring)) call.fail("the keyring is locked");
  }
  if (call.ok()) {
    g_autoptr(GHashTable) attributes = AccountAttributes(account);
    Str8 label = ToUtf8(Str(u"Sorv-K password of ") + account);
    Str8 secret = ToUtf8(password);
    g_autoptr(SecretValue) value = secret_value_new(secret(), secret.length(), "text/plain");
    g_autoptr(SecretItem) item = call.run(
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          secret_item_create(keyring, AccountSchema(), attributes, label(), value, SECRET_ITEM_CREATE_REPLACE, c,
                             cb, d);
        },
        secret_item_create_finish);
    if (!item) call.fail("the keyring took no item");
  }
  if (!call.ok()) LogFailure(u"The password is not remembered, only the account name", call);
  return call.ok();
}

Str passwordStore::load(const Str& account) {
  ServiceCall call;
  GList* items = call.search(account, SECRET_SEARCH_LOAD_SECRETS);  // the first match alone
  if (items && secret_item_get_locked(SECRET_ITEM(items->data))) call.fail("the keyring is locked");
  Str password;
  if (items && call.ok()) {
    g_autoptr(SecretValue) value = secret_item_get_secret(SECRET_ITEM(items->data));
    gsize size = 0;
    CChar8* bytes = value ? secret_value_get(value, &size) : nullptr;
    if (bytes) password = OsFromUtf8(std::string(bytes, size).c_str());
  }
  g_list_free_full(items, g_object_unref);
  if (!call.ok()) LogFailure(u"No remembered password could be read", call);
  return password;
}

bool passwordStore::clear(const Str& account) {
  ServiceCall call;
  GList* items = call.search(account, SECRET_SEARCH_ALL);
  // A locked item cannot go without a prompt: that fails the clear rather
  // than leaving the password behind while saying it is gone.
  for (GList* i = items; i && call.ok(); i = i->next) {
    SecretItem* item = SECRET_ITEM(i->data);
    if (secret_item_get_locked(item)) call.fail("the keyring is locked");
    else call.run([&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) { secret_item_delete(item, c, cb, d); },
                  [&](GAsyncResult* r, GError** e) { return secret_item_delete_finish(item, r, e); });
  }
  g_list_free_full(items, g_object_unref);
  if (!call.ok()) LogFailure(u"The remembered password could not be removed", call);
  return call.ok();
}
