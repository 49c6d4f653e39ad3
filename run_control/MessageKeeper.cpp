#include "run_control/MessageKeeper.h"

namespace {

const std::string kPrefix = "pelorin: ";

}  // namespace

void MessageKeeper::Keep(const char* s, std::streamsize n) {
    for (std::streamsize i = 0; i < n; ++i) {
        const char c = s[i];
        if (c == '\r') {
            pending.clear();
        } else if (c == '\n') {
            if (pending.compare(0, kPrefix.size(), kPrefix) == 0) {
                lines.push_back(pending);
            }
            pending.clear();
        } else {
            pending += c;
        }
    }
}

MessageKeeper::int_type MessageKeeper::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    Keep(&ch, 1);
    // A standard error that cannot be written (the terminal gone after a hang-up) must not
    // fail the stream: every later message is still kept for the run record.
    target->sputc(ch);
    return c;
}

std::streamsize MessageKeeper::xsputn(const char* s, std::streamsize n) {
    Keep(s, n);
    target->sputn(s, n);
    return n;
}

int MessageKeeper::sync() {
    return target->pubsync();
}
