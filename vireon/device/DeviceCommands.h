#pragma once
// The newer recorders' commands in one table: command byte, attempts, the limit of
// consecutive attempts without any reply, and what an accepted reply begins with;
// with the waits and limits of the command protocol around them. The bytes of the
// recognition that comes before any command are in Recognition.h.
#include <chrono>
#include <cstdint>

namespace vireon {

struct CommandRule {
    const char* name;
    uint8_t code;     // the first command byte
    int attempts;     // frames sent at most
    int missLimit;    // consecutive attempts without a reply that end the command
    int acceptFirst;  // the first payload byte of an accepted reply; -1: any reply
};

namespace command {
inline constexpr CommandRule kWake{"wake", 0x60, 5, 2, 1};
inline constexpr CommandRule kInfo{"info", 'a', 10, 2, -1};
inline constexpr CommandRule kSerial{"serial", 'e', 10, 2, -1};
inline constexpr CommandRule kUnlockA{"unlockA", 'u', 10, 2, 'q'};  // followed by access code A
inline constexpr CommandRule kUnlockB{"unlockB", 'v', 10, 2, 'q'};  // followed by access code B
inline constexpr CommandRule kParameters{"params", 'r', 20, 2, -1};
inline constexpr CommandRule kBlock{"block", 's', 10, 5, -1};  // followed by the block number's halves
inline constexpr CommandRule kFinish{"finish", 't', 10, 2, 'q'};

inline constexpr CommandRule kAll[] = {kWake,    kInfo,       kSerial, kUnlockA,
                                       kUnlockB, kParameters, kBlock,  kFinish};
}  // namespace command

// Every reply: 250 ms for its first byte, 250 ms of silence end it, and one that is
// still unfinished after 2000 ms is a data error (far more than the longest reply,
// 10000 bytes, takes at 115200 baud).
inline constexpr std::chrono::milliseconds kReplyWait{250};
inline constexpr std::chrono::milliseconds kReplyTimeLimit{2000};
// A block read that used all its attempts pauses this long before it fails.
inline constexpr std::chrono::milliseconds kBlockGiveUpWait{1000};
// Failed block reads (each followed by a wake) before the download gives up.
inline constexpr int kBlockFailureLimit = 3;
// Connects of a command download, and the pause after each failed one.
inline constexpr int kConnectAttempts = 3;
inline constexpr std::chrono::milliseconds kConnectRetryWait{500};
// Serial line speed of both recorder generations.
inline constexpr int kRecorderBaudRate = 115200;

}  // namespace vireon
