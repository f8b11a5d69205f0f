#include "host/net/websockets_loader.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <ev.h>
#include <libwebsockets.h>

namespace host::net {

namespace {

void* websockets = nullptr;
void* event_loop = nullptr;

// Only reached once the library is loaded: every path into it starts with
// a link's connect or a relay's listen, which load it or give up.
void* symbol(void* library, const char* name) {
    void* f = library ? dlsym(library, name) : nullptr;
    if (!f) {
        std::fprintf(stderr, "gloobix: %s is not loaded\n", name);
        std::abort();
    }
    return f;
}

}  // namespace

std::string load_websockets() {
    if (websockets) return "";
    websockets = dlopen(GLOOBIX_WEBSOCKETS_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!websockets) {
        // Read once into a variable, because dlerror clears the message as it returns it and a
        // second call would give null.
        const char* err = dlerror();
        return std::string("cannot load libwebsockets (") + (err ? err : GLOOBIX_WEBSOCKETS_SONAME " not found") +
               "): install the Debian package " GLOOBIX_WEBSOCKETS_PACKAGE;
    }
    return "";
}

bool load_event_loop() {
    if (!event_loop) event_loop = dlopen(GLOOBIX_EV_SONAME, RTLD_NOW | RTLD_LOCAL);
    return event_loop != nullptr;
}

}  // namespace host::net

// Each stand-in has the exact declaration of the library's header, so that
// a mismatch does not compile.
// NOLINTBEGIN(bugprone-macro-parentheses): `params` is a parameter list, not an expression.
#define GLOOBIX_STAND_IN(library, ret, name, params, args, ...)                                               \
    extern "C" ret name params __VA_ARGS__ {                                                                  \
        using Fn = ret(*) params;                                                                             \
        static const Fn fn = reinterpret_cast<Fn>(host::net::symbol(host::net::library, #name)); /* NOLINT */ \
        return fn args;                                                                                       \
    }
// For example, lws_partial_buffered becomes an extern "C" function whose first call looks up
// "lws_partial_buffered" in the websockets handle and whose later calls go straight to the pointer
// found.
#define GLOOBIX_LWS(ret, name, params, args) GLOOBIX_STAND_IN(websockets, ret, name, params, args)

// Each entry gives the parameters twice, with types and then as bare names. Only the first list is
// held against the header: two arguments of the same type swapped in the second would still
// compile.
GLOOBIX_LWS(int, lws_callback_http_dummy,
            (struct lws * wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len),
            (wsi, reason, user, in, len))
GLOOBIX_LWS(int, lws_callback_on_writable, (struct lws * wsi), (wsi))
GLOOBIX_LWS(void, lws_cancel_service, (struct lws_context * context), (context))
GLOOBIX_LWS(struct lws*, lws_client_connect_via_info, (const struct lws_client_connect_info* ccinfo), (ccinfo))
GLOOBIX_LWS(void, lws_close_reason, (struct lws * wsi, enum lws_close_status status, unsigned char* buf, size_t len),
            (wsi, status, buf, len))
GLOOBIX_LWS(void, lws_context_destroy, (struct lws_context * context), (context))
GLOOBIX_LWS(void*, lws_context_user, (struct lws_context * context), (context))
GLOOBIX_LWS(struct lws_context*, lws_create_context, (const struct lws_context_creation_info* info), (info))
GLOOBIX_LWS(struct lws_context*, lws_get_context, (const struct lws* wsi), (wsi))
GLOOBIX_LWS(const char*, lws_get_peer_simple, (struct lws * wsi, char* name, size_t namelen), (wsi, name, namelen))
GLOOBIX_LWS(lws_sockfd_type, lws_get_socket_fd, (struct lws * wsi), (wsi))
GLOOBIX_LWS(struct lws_vhost*, lws_get_vhost_by_name, (struct lws_context * context, const char* name), (context, name))
GLOOBIX_LWS(int, lws_get_vhost_listen_port, (struct lws_vhost * vhost), (vhost))
GLOOBIX_LWS(int, lws_is_final_fragment, (struct lws * wsi), (wsi))
GLOOBIX_LWS(int, lws_partial_buffered, (struct lws * wsi), (wsi))
GLOOBIX_LWS(size_t, lws_remaining_packet_payload, (struct lws * wsi), (wsi))
GLOOBIX_LWS(int, lws_service, (struct lws_context * context, int timeout_ms), (context, timeout_ms))
GLOOBIX_LWS(void, lws_set_log_level, (int level, void (*log_emit_function)(int level, const char* line)),
            (level, log_emit_function))
GLOOBIX_LWS(void, lws_set_timeout, (struct lws * wsi, enum pending_timeout reason, int secs), (wsi, reason, secs))
GLOOBIX_LWS(void, lws_sul_cancel, (lws_sorted_usec_list_t * sul), (sul))
GLOOBIX_LWS(void, lws_sul_schedule,
            (struct lws_context * ctx, int tsi, lws_sorted_usec_list_t* sul, sul_cb_t _cb, lws_usec_t _us),
            (ctx, tsi, sul, _cb, _us))
GLOOBIX_LWS(int, lws_write, (struct lws * wsi, unsigned char* buf, size_t len, enum lws_write_protocol protocol),
            (wsi, buf, len, protocol))

GLOOBIX_STAND_IN(event_loop, struct ev_loop*, ev_loop_new, (unsigned int flags), (flags), noexcept)
GLOOBIX_STAND_IN(event_loop, void, ev_loop_destroy, (struct ev_loop * loop), (loop))
GLOOBIX_STAND_IN(event_loop, int, ev_run, (struct ev_loop * loop, int flags), (loop, flags))
// NOLINTEND(bugprone-macro-parentheses)
