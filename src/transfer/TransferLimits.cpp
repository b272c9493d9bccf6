/*
 * Holds the limits now in force, one set for answers and one for images, both starting from the
 * built-in values and guarded by one mutex. Readers get a copy, so a replacement affects only
 * limits fetched after it.
 */
#include "transfer/TransferLimits.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// The values follow the order of the struct's fields: bytes, idle time-out, deadline. Swapping the
// two times would still compile.
constexpr TransferLimits kAnswer{TransferLimits::ANSWER_MAX_BYTES, TransferLimits::IDLE_TIMEOUT_MS,
                                 TransferLimits::ANSWER_DEADLINE_MS};
constexpr TransferLimits kImage{TransferLimits::IMAGE_MAX_BYTES, TransferLimits::IDLE_TIMEOUT_MS,
                                TransferLimits::IMAGE_DEADLINE_MS};

// The fetch reads its limits on the worker thread, the windows on theirs.
QMutex mutex;
TransferLimits answerLimits = kAnswer;
TransferLimits imageLimits = kImage;

} // namespace

TransferLimits TransferLimits::answer() {
    QMutexLocker lock(&mutex);
    // The copy is made before the lock is released.
    return answerLimits;
}

TransferLimits TransferLimits::image() {
    QMutexLocker lock(&mutex);
    return imageLimits;
}

void TransferLimits::setAnswerForTesting(const TransferLimits& limits) {
    QMutexLocker lock(&mutex);
    answerLimits = limits;
}

void TransferLimits::setImageForTesting(const TransferLimits& limits) {
    QMutexLocker lock(&mutex);
    imageLimits = limits;
}

void TransferLimits::resetForTesting() {
    QMutexLocker lock(&mutex);
    answerLimits = kAnswer;
    imageLimits = kImage;
}
