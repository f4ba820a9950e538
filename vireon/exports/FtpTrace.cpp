#include "vireon/exports/FtpTrace.h"

namespace vireon {

namespace {

// Only the start of a line tells its kind; longer lines (data dumps) are cut here.
constexpr size_t kKeptLineStart = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void FtpTraceScanner::Feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (c == '\n') {
            TakeLine(line_);
            line_.clear();
        } else if (line_.size() < kKeptLineStart) {
            line_.push_back(c);
        }
    }
}

void FtpTraceScanner::TakeLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    constexpr std::string_view kReplyHeader = "<= Recv header";
    constexpr std::string_view kFirstLine = "0000: ";
    if (afterReplyHeader_ && line.substr(0, kFirstLine.size()) == kFirstLine) {
        const std::string_view code = line.substr(kFirstLine.size(), 3);
        if (code.size() == 3 && IsDigit(code[0]) && IsDigit(code[1]) && IsDigit(code[2])) {
            const int value = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
            if (value < static_cast<int>(replies_.size())) replies_.set(static_cast<size_t>(value));
        }
    }
    afterReplyHeader_ = line.substr(0, kReplyHeader.size()) == kReplyHeader;
}

bool FtpTraceScanner::SawReply(int code) const {
    return code >= 0 && code < static_cast<int>(replies_.size()) && replies_.test(static_cast<size_t>(code));
}

}  // namespace vireon
