/*
 * Builds a WebKit response from a status, a content type, a body and extra headers, and finishes
 * the request with it. finish_with_bytes wraps its string in a memory stream without copying the
 * body and passes it to finish_with_stream, which does the rest. The stream reference is used up
 * on the way, so a caller must not touch it afterwards.
 */
#include "platform/linux/scheme_response.h"

#include <libsoup/soup.h>

namespace tumbleby::platform::linux_desktop {

namespace {

// A status without a case here is sent with its own number but the text of a 500, so a new one
// needs its case.
const char* reason_for(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 416: return "Range Not Satisfiable";
        default: return "Internal Server Error";
    }
}

}  // namespace

void finish_with_stream(WebKitURISchemeRequest* request, int status, std::string_view content_type, GInputStream* stream,
                        gint64 length, const ResponseHeaders& headers) {
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason_for(status));
    // A string_view need not end in a null, which the C calls below rely on.
    const std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    // Replaces a Content-Type given in `headers`, so that just one is sent and it matches the
    // response's own.
    soup_message_headers_replace(soup_headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void finish_with_bytes(WebKitURISchemeRequest* request, int status, std::string_view content_type, std::string bytes,
                       const ResponseHeaders& headers) {
    // Taken before the move below empties `bytes`.
    const gint64 length = static_cast<gint64>(bytes.size());
    // The string lives on the heap because WebKit may read the stream after this function returns;
    // the GBytes deletes it with its last reference.
    auto* owned = new std::string(std::move(bytes));
    GBytes* data = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                              [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    // The stream holds its own reference.
    g_bytes_unref(data);
    finish_with_stream(request, status, content_type, stream, length, headers);
}

}  // namespace tumbleby::platform::linux_desktop
