#pragma once

#include <QtGlobal>

// How much one HTTP transfer may bring and how long it may take. Every transfer has two clocks:
// the idle time-out (nothing arrives for that long) and the deadline of the whole transfer, so a
// server that sends a byte now and then cannot keep the program waiting as long as it likes.
struct TransferLimits {
    // The service's answers are some kilobytes; a long description stays far below this.
    static constexpr qint64 ANSWER_MAX_BYTES = 4 * 1024 * 1024;
    // The item images are photographs of a few hundred kilobytes.
    static constexpr qint64 IMAGE_MAX_BYTES = 32 * 1024 * 1024;
    static constexpr int IDLE_TIMEOUT_MS = 60 * 1000;
    static constexpr int ANSWER_DEADLINE_MS = 120 * 1000;
    static constexpr int IMAGE_DEADLINE_MS = 300 * 1000;

    qint64 maxBytes = ANSWER_MAX_BYTES;
    int idleTimeoutMs = IDLE_TIMEOUT_MS;
    int deadlineMs = ANSWER_DEADLINE_MS;

    // The limits of the service's answer and of one image, from any thread.
    static TransferLimits answer();
    static TransferLimits image();

    // Replace the limits for a test (small sizes and short clocks); reset brings the program's
    // own back. Not a setting: the program never calls these.
    static void setAnswerForTesting(const TransferLimits& limits);
    static void setImageForTesting(const TransferLimits& limits);
    static void resetForTesting();
};
