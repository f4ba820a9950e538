#pragma once
// Reading curl's "--trace-ascii" output as it streams: which reply codes the FTP
// server sent. A reply is the "0000: <code>" line right after a "<= Recv header"
// line, so bytes of the transferred data that happen to look like a reply do not
// count.
#include <bitset>
#include <string>
#include <string_view>

namespace vireon {

class FtpTraceScanner {
public:
    // Takes the next bytes of the trace, in any pieces.
    void Feed(std::string_view bytes);
    // Whether the server sent a reply with this code (100..599): 230 for an
    // accepted log-on, 226 for a completed transfer.
    bool SawReply(int code) const;

private:
    void TakeLine(std::string_view line);

    std::string line_;  // the start of the line being read (enough to know its kind)
    bool afterReplyHeader_ = false;
    std::bitset<600> replies_;
};

}  // namespace vireon
